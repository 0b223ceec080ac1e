// Drawing a key profile of 160 × 300 pixels onto the image canvas, as the
// catalogue windows do for every newly selected blank.
#include "picture/image_canvas.h"
#include "picture/profile_picture.h"
#include "picture/profile_tiff.h"

#include <benchmark/benchmark.h>

#include <cmath>

namespace {

constexpr int Width = 160;
constexpr int Height = 300;

// A blade cross-section: a filled shape with wavy flanks and three grooves
// cut into it, black on white like the scanned profiles.
std::string KeyProfile(int photometric)
{
    std::vector<bool> black(std::size_t(Width * Height));
    for (int y = 0; y < Height; ++y) {
        const double left = 45 + 12 * std::sin(y / 17.0) + (y % 60 < 8 ? 10 : 0);
        const double right = 118 - 9 * std::sin(y / 23.0);
        for (int x = 0; x < Width; ++x) {
            const bool groove = (x > 70 && x < 78 && y > 30 && y < 240) || (x > 95 && x < 101 && y > 60);
            black[std::size_t(y * Width + x)] = x >= left && x <= right && !groove;
        }
    }
    return quintar::EncodeProfileTiff(Width, Height, black, photometric);
}

// Every byte mixed: no shortcut applies, each black pixel is a point.
std::string Stripes()
{
    std::vector<bool> black(std::size_t(Width * Height));
    for (std::size_t i = 0; i < black.size(); ++i)
        black[i] = i % 2 == 0;
    return quintar::EncodeProfileTiff(Width, Height, black);
}

void Draw(benchmark::State& state, const std::string& picture)
{
    // About the picture box of the catalogue windows.
    quintar::ImageCanvas canvas(217, 321, QColor(0xC0, 0xC0, 0xC0), Qt::black);
    for (auto _ : state) {
        quintar::DrawProfilePicture(canvas, picture);
        benchmark::DoNotOptimize(canvas.image().constBits());
    }
}

void BM_DrawProfile160x300(benchmark::State& state)
{
    Draw(state, KeyProfile(int(state.range(0))));
}
BENCHMARK(BM_DrawProfile160x300)->Arg(0)->Arg(1)->Unit(benchmark::kMicrosecond);

void BM_DrawStripes160x300(benchmark::State& state)
{
    Draw(state, Stripes());
}
BENCHMARK(BM_DrawStripes160x300)->Unit(benchmark::kMicrosecond);

} // namespace

BENCHMARK_MAIN();
