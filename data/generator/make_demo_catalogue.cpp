// Writes the sources of the demo catalogue: DEMOKEYS.DBF (key blanks),
// DEMOVEH.DBF (vehicles) and pictures/*.TIF (profiles). All of it is invented
// demo data: the makes are real, every blank number and every model name is
// made up and belongs to no maker's catalogue. The output depends only on
// the seed below, so running it again gives the same files.
//
//   make_demo_catalogue DIR      (DIR is data/ of the source tree)

#include "picture/profile_tiff.h"
#include "store/catalogue_schema.h"

#include <algorithm>
#include <array>
#include <cstdint>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <iostream>
#include <optional>
#include <set>
#include <string>
#include <vector>

namespace fs = std::filesystem;
using quintar::ErrebiSupplier;
using quintar::SupplierCount;

namespace {

// Every draw in main comes from one Random built from this seed, so adding, removing or reordering
// any draw changes all output after it.
constexpr std::uint64_t Seed = 0x5155494E544152ULL; // "QUINTAR"

// splitmix64: the same numbers on every platform and compiler.
class Random {
public:
    explicit Random(std::uint64_t seed)
        : state_(seed)
    {
    }
    std::uint64_t next()
    {
        std::uint64_t z = (state_ += 0x9E3779B97F4A7C15ULL);
        z = (z ^ (z >> 30)) * 0xBF58476D1CE4E5B9ULL;
        z = (z ^ (z >> 27)) * 0x94D049BB133111EBULL;
        return z ^ (z >> 31);
    }
    // Reduces next() modulo the span and adds lo, so range(1, 3) gives 1, 2 or 3; hi must be at
    // least lo.
    int range(int lo, int hi) { return lo + int(next() % std::uint64_t(hi - lo + 1)); } // both included
    // True for about percent calls in 100: chance(0) is never true and chance(100) always is.
    bool chance(int percent) { return range(1, 100) <= percent; }
    // Picks with an even index drawn through range(0, size - 1), so items must not be empty.
    template <typename T> const T& pick(const std::vector<T>& items)
    {
        return items[size_t(range(0, int(items.size()) - 1))];
    }

private:
    // The only state: each next() advances it, so every result depends only on the seed and on how
    // many draws came before.
    std::uint64_t state_;
};

// ---------------------------------------------------------------------------
// dBASE III file writer: character columns, code page 1252.

using Row = std::vector<std::optional<std::string>>;

// One character field: name fills the descriptor's name bytes, and width is both the descriptor's
// length byte and the fixed size of the cell in every record.
struct Column {
    std::string name;
    int width;
};

// Builds the whole file in memory and writes it at once: header, one descriptor per column, a 0x0D
// terminator, fixed-width records, then the 0x1A end marker. Each row needs at least as many
// entries as there are columns.
void WriteDbf(const fs::path& path, const std::vector<Column>& columns, const std::vector<Row>& rows)
{
    // One byte per record for the deletion flag. For the vehicle file this gives 1 + 30 + 4 + 4 +
    // 30 + 5 × 20 + 10 + 10 = 189.
    int recordLength = 1;
    for (const Column& c : columns)
        recordLength += c.width;
    // 32 header bytes, 32 per field descriptor and one terminator byte: the eleven vehicle columns
    // give 32 + 352 + 1 = 385.
    const int headerLength = 32 + 32 * int(columns.size()) + 1;
    // Appends v as two bytes, low byte first.
    auto put16 = [](std::string& s, unsigned v) {
        s += char(v & 0xFF);
        s += char((v >> 8) & 0xFF);
    };

    std::string out;
    out += char(0x03); // dBASE III, no memo
    out += char(124);
    out += char(1);
    out += char(1); // fixed date (2024-01-01): same bytes every run
    // The record count is a 32-bit little-endian number at offset 4, written as its low half and
    // then its high half.
    put16(out, unsigned(rows.size()) & 0xFFFF);
    put16(out, unsigned(rows.size()) >> 16);
    put16(out, unsigned(headerLength));
    put16(out, unsigned(recordLength));
    // Zeros for offsets 12 to 28, which puts the language driver byte at offset 29 and ends the
    // header at 32.
    out.append(17, '\0');
    out += char(0x03); // language driver: Windows ANSI (1252)
    out.append(2, '\0');
    for (const Column& c : columns) {
        std::string d(32, '\0');
        // The name is copied into a zero-filled descriptor. Byte 11 is the type 'C' and byte 16
        // the field length, which must fit in one byte.
        std::copy(c.name.begin(), c.name.end(), d.begin());
        d[11] = 'C';
        d[16] = char(c.width);
        out += d;
    }
    out += char(0x0D);
    for (const Row& row : rows) {
        // A space as the deletion flag marks the record as live.
        out += ' ';
        for (size_t i = 0; i < columns.size(); ++i) {
            std::string cell = row[i].value_or("");
            // An empty optional becomes all spaces, and longer text is cut to the column width.
            cell.resize(size_t(columns[i].width), ' ');
            out += cell;
        }
    }
    out += char(0x1A);
    std::ofstream(path, std::ios::binary) << out;
}

// ---------------------------------------------------------------------------
// Key blanks

struct Family {
    std::string errebiBase; // "QX1234", or "" for blanks without an Errebi number
    bool motorcycle = false;
    // One array per variant, indexed by supplier. An empty string means that supplier has no
    // number for that variant.
    std::vector<std::array<std::string, SupplierCount>> blanks;
};

// Invented prefixes, one per supplier (ERR has its own two).
const std::array<const char*, SupplierCount> Prefix = { "OQ", "BQ", "CQ", "IQ", "", "JQ", "KQ", "YQ", "RQ", "SQ", "LQ",
    "MQ", "GQ", "WQ", "DQ", "NQ", "UQ", "TQ", "VQ", "AQ" };
// How often a supplier has a blank of a family, in percent.
const std::array<int, SupplierCount> Coverage
    = { 50, 80, 60, 55, 0, 75, 45, 40, 35, 90, 30, 40, 25, 30, 20, 25, 30, 20, 25, 30 };
// Picture variants of one Errebi number: the base, then P, P2, ...
const std::vector<std::string> VariantSuffix = { "", "P", "P2", "P3", "P4", "P6", "P12", "P15" };

// Adds families until their variants reach minimumBlanks. A family can hold up to eight variants,
// so the total can pass minimumBlanks by up to seven.
std::vector<Family> MakeFamilies(Random& r, int minimumBlanks)
{
    std::vector<Family> families;
    std::array<int, SupplierCount> counter {};
    for (int s = 0; s < SupplierCount; ++s)
        counter[s] = r.range(100, 300);
    // errebi grows by 1 to 3 for each family, so Errebi bases rise strictly and never repeat.
    int errebi = 100, blanks = 0;
    while (blanks < minimumBlanks) {
        Family f;
        // Every sixth family, at indices 5, 11, 17 and so on, is a motorcycle family with a ZR
        // base instead of QX.
        f.motorcycle = families.size() % 6 == 5;
        errebi += r.range(1, 3);
        // About 4 families in 100 get no Errebi number. Such families get no picture, and none of
        // their blanks enter the vehicle pools.
        if (!r.chance(4))
            f.errebiBase = (f.motorcycle ? "ZR" : "QX") + std::to_string(errebi);
        const int roll = r.range(1, 100);
        // The variant count is one for 30% of families, two for 20% and three for 15%. The rest
        // get 4 to 8, the number of suffixes, so VariantSuffix[v] always exists.
        const int variants = roll <= 30 ? 1 : roll <= 50 ? 2 : roll <= 65 ? 3 : r.range(4, int(VariantSuffix.size()));
        std::array<bool, SupplierCount> covers {};
        std::array<bool, SupplierCount> dashed {};
        for (int s = 0; s < SupplierCount; ++s) {
            // Coverage is decided once per family, and dashing only by supplier index (1, 4, 7,
            // …), so a supplier's numbers look alike across the family and across the catalogue.
            covers[s] = r.chance(Coverage[s]);
            dashed[s] = s % 3 == 1;
            // Every counter advances each family, even for suppliers that do not cover it, so no
            // two families share a number.
            counter[s] += r.range(1, 4);
        }
        for (int v = 0; v < variants; ++v) {
            std::array<std::string, SupplierCount> numbers {};
            if (!f.errebiBase.empty())
                numbers[ErrebiSupplier] = f.errebiBase + VariantSuffix[size_t(v)];
            for (int s = 0; s < SupplierCount; ++s) {
                // The Errebi number was set above. After the base variant, each covering supplier
                // skips a variant with a 15% chance.
                if (s == ErrebiSupplier || !covers[s] || (v > 0 && r.chance(15)))
                    continue;
                // For example, the dashed supplier at index 1 with counter 257 gives "BQ-257" for
                // the base and "BQ-257-2" for variant 2. The undashed index 0 gives "OQ257" and,
                // for variant 2, "OQ257B".
                std::string n = std::string(Prefix[s]) + (dashed[s] ? "-" : "") + std::to_string(counter[s]);
                if (v > 0)
                    n += dashed[s] ? "-" + std::to_string(v) : std::string(1, char('A' + v - 1));
                numbers[s] = n;
            }
            f.blanks.push_back(numbers);
        }
        blanks += variants;
        families.push_back(f);
    }
    return families;
}

// ---------------------------------------------------------------------------
// Vehicles

struct Make {
    std::string name; // Windows-1252
    std::string kind; // AUTO, LKW, MOTORRAD
    // The number of model names to try. Repeated names are dropped, so a make can end up with
    // fewer models.
    int models;
};

// A make listed under two kinds, such as BMW or Volvo, is a separate entry with its own blank pool
// and its own models.
const std::vector<Make> Makes = {
    { "Alfa Romeo", "AUTO", 7 },
    { "Audi", "AUTO", 9 },
    { "BMW", "AUTO", 9 },
    { "Citro\xEBn", "AUTO", 8 },
    { "Dacia", "AUTO", 4 },
    { "Fiat", "AUTO", 10 },
    { "Ford", "AUTO", 10 },
    { "Honda", "AUTO", 7 },
    { "Hyundai", "AUTO", 6 },
    { "Lancia", "AUTO", 5 },
    { "Mazda", "AUTO", 7 },
    { "Mercedes-Benz", "AUTO", 10 },
    { "Mitsubishi", "AUTO", 6 },
    { "Nissan", "AUTO", 8 },
    { "Opel", "AUTO", 10 },
    { "Peugeot", "AUTO", 9 },
    { "Renault", "AUTO", 9 },
    { "Seat", "AUTO", 6 },
    { "\x8Akoda", "AUTO", 6 },
    { "Toyota", "AUTO", 9 },
    { "Volkswagen", "AUTO", 11 },
    { "Volvo", "AUTO", 7 },
    { "DAF", "LKW", 4 },
    { "Iveco", "LKW", 5 },
    { "MAN", "LKW", 5 },
    { "Mercedes-Benz", "LKW", 5 },
    { "Renault", "LKW", 3 },
    { "Scania", "LKW", 4 },
    { "Volvo", "LKW", 4 },
    { "Aprilia", "MOTORRAD", 5 },
    { "BMW", "MOTORRAD", 6 },
    { "Ducati", "MOTORRAD", 5 },
    { "Harley-Davidson", "MOTORRAD", 5 },
    { "Honda", "MOTORRAD", 8 },
    { "Kawasaki", "MOTORRAD", 7 },
    { "KTM", "MOTORRAD", 4 },
    { "Moto Guzzi", "MOTORRAD", 4 },
    { "Suzuki", "MOTORRAD", 7 },
    { "Yamaha", "MOTORRAD", 8 },
};

// Invented model names from syllables.
std::string ModelName(Random& r)
{
    static const std::vector<std::string> first = { "Var", "Tol", "Ser", "Lum", "Kor", "Est", "Mir", "Dal", "Fen",
        "Bro", "Qui", "Zel", "Hav", "Nor", "Ral", "Tav" };
    static const std::vector<std::string> second = { "en", "ia", "o", "ix", "ano", "ura", "el", "is", "ett", "ova" };
    // 16 first and 10 second syllables give 160 base names. About 30% of names get one of three
    // extra endings.
    std::string name = r.pick(first) + r.pick(second);
    if (r.chance(30))
        name += r.pick(std::vector<std::string> { "n", "s", "r" });
    return name;
}

// Motorcycles get 125 to 675 in steps of 50. Lorries get a pair like " 18.360", with 7 to 40
// before the dot and 100 to 480 in tens after it. Cars get one of the listed suffixes, the empty
// one included.
std::string ModelVariant(Random& r, const std::string& kind)
{
    if (kind == "MOTORRAD")
        return " " + std::to_string(r.range(1, 12) * 50 + 75);
    if (kind == "LKW")
        return " " + std::to_string(r.range(7, 40)) + "." + std::to_string(r.range(10, 48) * 10);
    static const std::vector<std::string> variants
        = { "", " Kombi", " Coup\xE9", " Van", " 1.4", " 1.6", " 2.0", " GT", " Cabrio" };
    return r.pick(variants);
}

// Only blanks with an Errebi number enter a pool, so vehicles refer to blanks by Errebi number
// alone.
struct BlankPools {
    std::vector<std::string> car; // Errebi numbers of car and lorry blanks
    std::vector<std::string> motorcycle; // of motorcycle blanks
};

// Makes one row per body per generation per model. The ten cells follow the order of the
// DEMOVEH.DBF columns that main writes: make, first year, last year, type, five lock blanks, then
// the kind.
std::vector<Row> MakeVehicles(Random& r, const BlankPools& pools)
{
    std::vector<Row> rows;
    int missing = 0;
    for (const Make& make : Makes) {
        const bool moto = make.kind == "MOTORRAD";
        const std::vector<std::string>& all = moto ? pools.motorcycle : pools.car;
        // Each make uses a handful of blanks again and again.
        std::vector<std::string> pool;
        // 14 picks with repetition from the kind's pool, which must not be empty.
        for (int i = 0; i < 14; ++i)
            pool.push_back(r.pick(all));
        auto blank = [&]() -> std::string {
            // About 2 locks in 100 get a made-up number. These are QX9007, QX9014 and so on,
            // counted across all makes.
            if (r.chance(2)) // a lock whose blank the catalogue lacks
                return "QX" + std::to_string(9000 + 7 * ++missing);
            return r.pick(pool);
        };
        std::set<std::string> names;
        for (int m = 0; m < make.models; ++m) {
            std::string model = ModelName(r);
            // A repeated name is skipped, not drawn again.
            if (!names.insert(model).second)
                continue;
            // A model starts between 1976 and 2003. Its one to four generations of 2 to 8 years
            // follow back to back and stop once a start passes 2008. No generation ends after
            // 2009.
            int from = r.range(1976, 2003);
            const int generations = r.range(1, 4);
            for (int g = 0; g < generations && from <= 2008; ++g) {
                const int to = std::min(2009, from + r.range(2, 8));
                static const std::array<const char*, 4> generation = { "", " II", " III", " IV" };
                const std::string type = model + generation[size_t(g)];
                const int bodies = r.range(1, 3);
                for (int b = 0; b < bodies; ++b) {
                    Row row(10);
                    row[0] = make.name;
                    row[1] = std::to_string(from);
                    // For the last generation, if it reaches 2007 or later, the end year is left
                    // empty half the time.
                    if (!(g == generations - 1 && to >= 2007 && r.chance(50)))
                        row[2] = std::to_string(to);
                    // Cut to 30 characters, the width of the TYP column.
                    row[3] = (type + ModelVariant(r, make.kind)).substr(0, 30);
                    const std::string ignition = blank();
                    // Six doors in ten share the ignition blank.
                    const std::string door = r.chance(60) ? ignition : blank();
                    row[4] = ignition;
                    row[5] = door;
                    // The three optional lock cells are left empty in 20%, 30%, and (30% for cars,
                    // 50% for motorcycles) of rows. When filled, cells 6 and 8 repeat the door
                    // blank half the time.
                    if (!r.chance(20))
                        row[6] = r.chance(50) ? door : blank();
                    if (!r.chance(30))
                        row[7] = blank();
                    if (!r.chance(moto ? 50 : 30))
                        row[8] = r.chance(50) ? door : blank();
                    row[9] = make.kind;
                    rows.push_back(row);
                }
                // The next generation starts the year after this one ends.
                from = to + 1;
            }
        }
    }
    return rows;
}

// ---------------------------------------------------------------------------
// Profiles: the cross-section of a key blade, grooves milled in from both
// sides, a chamfered tip at the top and a rounded back at the bottom.

std::vector<bool> DrawProfile(Random& r, int& width, int& height)
{
    // Returns a row-major width × height bitmap, with true for black, and passes its size back
    // through width and height.
    width = r.range(50, 90);
    height = r.range(140, 210);
    // width is at least 50, so width - 16 is at least 34 and the range is never empty.
    const int thickness = r.range(20, std::min(36, width - 16));
    const int centre = width / 2 + r.range(-4, 4);
    const int top = r.range(6, 14), bottom = height - r.range(6, 12);
    const int tip = r.range(8, 20);
    // Edges for each row. A right edge of -1 marks a row with no blade, which stays white.
    std::vector<int> left(size_t(height), 0), right(size_t(height), -1);
    for (int y = top; y < bottom; ++y) {
        left[size_t(y)] = centre - thickness / 2;
        right[size_t(y)] = centre + thickness / 2;
        if (y < top + tip) { // chamfer towards the tip
            // With tip 10 and thickness 30, the top row loses 10 × 30 / 24 = 12 pixels on the left
            // and 6 on the right. This falls to 1 and 0 on the last chamfer row, so the left slope
            // is steeper.
            const int cut = (top + tip - y) * thickness / (2 * tip + 4);
            left[size_t(y)] += cut;
            right[size_t(y)] -= cut / 2;
        }
        const int fromBottom = bottom - y;
        // The last four blade rows narrow by 1 to 4 pixels on each side, most at the very last
        // row.
        if (fromBottom < 5) { // rounded back
            left[size_t(y)] += 5 - fromBottom;
            right[size_t(y)] -= 5 - fromBottom;
        }
    }
    auto mill = [&](std::vector<int>& edge, int direction, int count) {
        for (int g = 0; g < count; ++g) {
            const int depth = r.range(3, std::max(3, thickness / 4)); // both sides together leave half the blade
            const int h = r.range(6, 18);
            // Grooves start below the chamfer. When the blade is too short for a groove, max makes
            // both bounds top + tip + 2.
            const int y0 = r.range(top + tip + 2, std::max(top + tip + 2, bottom - h - 8));
            const bool vee = r.chance(50);
            for (int y = y0; y < y0 + h && y < bottom; ++y) {
                // A vee with h = 10 and depth 6 cuts 1 pixel at its first row (6 - 10 × 6 / 11), 6
                // at its middle and 2 at its last. Overlapping grooves add up.
                const int d = vee ? depth - std::abs(2 * (y - y0) - h) * depth / (h + 1) : depth;
                edge[size_t(y)] += direction * d;
            }
        }
    };
    // Grooves push the left edge right and the right edge left.
    mill(left, +1, r.range(2, 4));
    mill(right, -1, r.range(1, 4));
    std::vector<bool> black(size_t(width) * size_t(height), false);
    for (int y = 0; y < height; ++y) {
        if (right[size_t(y)] < 0)
            continue; // above the tip, below the back
        const int l = std::max(0, left[size_t(y)]);
        // The right end is kept at least l + 2, so a blade row stays three pixels wide even where
        // grooves from both sides meet. It is then clamped to the last column.
        const int rr = std::min(width - 1, std::max(right[size_t(y)], l + 2));
        for (int x = l; x <= rr; ++x)
            black[size_t(y) * size_t(width) + size_t(x)] = true;
    }
    return black;
}

} // namespace

int main(int argc, char** argv)
{
    if (argc != 2) {
        std::cerr << "usage: make_demo_catalogue DIR\n";
        return 2;
    }
    const fs::path dir = argv[1];
    Random r(Seed);

    // At least 2100 key blanks.
    const std::vector<Family> families = MakeFamilies(r, 2100);
    std::vector<Row> keyRows;
    BlankPools pools;
    for (const Family& f : families)
        for (const auto& numbers : f.blanks) {
            Row row;
            for (const std::string& n : numbers)
                row.push_back(n.empty() ? std::nullopt : std::optional<std::string>(n));
            row.push_back(std::string("DEMO"));
            keyRows.push_back(row);
            // Each blank with an Errebi number joins the motorcycle or car pool, after its
            // family's kind.
            if (!numbers[ErrebiSupplier].empty())
                (f.motorcycle ? pools.motorcycle : pools.car).push_back(numbers[ErrebiSupplier]);
        }
    std::vector<Column> keyColumns;
    for (const quintar::Supplier& s : quintar::Suppliers())
        keyColumns.push_back({ s.fieldCode, 20 });
    keyColumns.push_back({ "HINWEIS", 10 }); // marks every row as demo data; the import ignores it
    WriteDbf(dir / "DEMOKEYS.DBF", keyColumns, keyRows);

    // The vehicles draw from r after all families, and the pictures after that.
    std::vector<Row> vehicleRows = MakeVehicles(r, pools);
    for (Row& row : vehicleRows)
        row.push_back(std::string("DEMO"));
    WriteDbf(dir / "DEMOVEH.DBF",
        { { "MARKE", 30 }, { "BJ_VON", 4 }, { "BJ_BIS", 4 }, { "TYP", 30 }, { "ZUENDUNG", 20 }, { "TUER_LENK", 20 },
            { "KOFFER_SIT", 20 }, { "TANK", 20 }, { "HAND_HELM", 20 }, { "FZ_TYP", 10 }, { "HINWEIS", 10 } },
        vehicleRows);

    // Pictures for most families, the large ones first, so that most blanks
    // show a profile; the rest show the logo.
    const fs::path pictureDir = dir / "pictures";
    fs::create_directories(pictureDir);
    // Old .TIF files are removed first, so a family that is no longer drawn leaves no picture
    // behind. The extension test is case-sensitive.
    for (const auto& entry : fs::directory_iterator(pictureDir))
        if (entry.path().extension() == ".TIF")
            fs::remove(entry.path());
    int pictures = 0, blanksWithPicture = 0;
    for (const Family& f : families) {
        // Only families with an Errebi base can get a picture, since the file is named by it.
        // Families with three or more variants always get one, the others about 1 in 10.
        const bool drawn = !f.errebiBase.empty() && (f.blanks.size() >= 3 || r.chance(10));
        int width = 0, height = 0;
        const std::vector<bool> black = DrawProfile(r, width, height); // drawn for every family: stable sequence
        if (!drawn)
            continue;
        // EncodeProfileTiff gets 1 for about a quarter of the pictures and 0 for the rest.
        const int photometric = r.chance(25) ? 1 : 0;
        // One file per family, shared by all of its variants.
        std::ofstream(pictureDir / (f.errebiBase + ".TIF"), std::ios::binary)
            << quintar::EncodeProfileTiff(width, height, black, photometric);
        ++pictures;
        blanksWithPicture += int(f.blanks.size());
    }
    // The percentage is rounded down by integer division.
    std::printf("%zu key blanks in %zu families, %zu vehicles, %d pictures (%d%% of the blanks have one)\n",
        keyRows.size(), families.size(), vehicleRows.size(), pictures, 100 * blanksWithPicture / int(keyRows.size()));
    return 0;
}
