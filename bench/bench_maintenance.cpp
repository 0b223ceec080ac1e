// Delete-all with rebuild on a large key-blank store, and the picture window's
// import and deletion of a folder of pictures.
//   build/bench/bench_maintenance [--benchmark_filter=...]

#include "maintenance/picture_store.h"
#include "maintenance/rebuild.h"
#include "store/catalogue_schema.h"
#include "support/temp_dir.h"
#include "text/scramble.h"

#include <benchmark/benchmark.h>

#include <filesystem>
#include <fstream>

using namespace quintar;
namespace fs = std::filesystem;

namespace {

// A key-blank store of `rows` blanks, each with a few numbers.
std::string KeyBlankTemplate(const test::TempDir& dir, int rows)
{
    // The template is written once per benchmark run and copied over the store file before each
    // iteration, so every timed deletion starts from the same rows and the same file size.
    const std::string path = dir.file("TEMPLATE.MDB");
    auto db = store::Database::CreateDatabase(path);
    auto table = CreateKeyBlankTable(*db);
    // All `rows` inserts share this one transaction, committed once after the loop.
    db->BeginTrans();
    for (int i = 0; i < rows; ++i) {
        table->AddNew();
        // Only every fourth supplier field holds a number and the rest hold two blanks: for row 3,
        // field 4 gets the scrambled text of N25 (3 × 7 + 4) and field 5 gets two blanks.
        for (int f = 0; f < SupplierCount; ++f)
            table->SetValue(f, f % 4 == 0 ? ScrambleText("N" + std::to_string(i * 7 + f)) : std::string("  "));
        table->Update();
    }
    db->CommitTrans();
    table->Close();
    db->Close();
    return path;
}

void BM_DeleteAllKeyBlanks(benchmark::State& state)
{
    test::TempDir dir;
    const std::string source = KeyBlankTemplate(dir, static_cast<int>(state.range(0)));
    // Each iteration removes the previous copy and copies the template here afresh, so no
    // iteration starts from what the one before left.
    const std::string path = dir.file(schema::KeyBlankStore);
    std::uintmax_t before = 0, after = 0;
    for (auto _ : state) {
        // Copying and opening stay outside the timing; only DropTableAndCompact is measured.
        state.PauseTiming();
        fs::remove(path);
        fs::copy_file(source, path);
        before = fs::file_size(path);
        store::OpenStore store;
        store.database = store::Database::OpenDatabase(path);
        store.table = store.database->OpenTable(schema::KeyBlankTableName);
        store.definition = *store.database->FindTableDef(schema::KeyBlankTableName);
        state.ResumeTiming();

        maintenance::DropTableAndCompact(store, maintenance::Catalogue::KeyBlanks);

        state.PauseTiming();
        store.table->Close();
        store.database->Close();
        // The size is read after both closes, so whatever they write is counted; before and after
        // keep only the last iteration's values, which the counters report in megabytes
        // (52,000,000 bytes shows as 52).
        after = fs::file_size(path);
        state.ResumeTiming();
    }
    state.counters["file_before_MB"] = double(before) / 1e6;
    state.counters["file_after_MB"] = double(after) / 1e6;
}
BENCHMARK(BM_DeleteAllKeyBlanks)->Arg(200000)->Iterations(3)->Unit(benchmark::kMillisecond);

// A folder of `count` pictures of about 2 KB each.
std::string PictureFolder(const test::TempDir& dir, int count)
{
    const std::string folder = dir.file("pictures");
    fs::create_directory(folder);
    // Every file holds the same 2,000 bytes, byte i being i × 31 cut to eight bits: byte 2 is 62,
    // byte 9 is 279 − 256 = 23.
    std::string bytes(2000, '\0');
    for (std::size_t i = 0; i < bytes.size(); ++i)
        bytes[i] = static_cast<char>(i * 31);
    for (int i = 0; i < count; ++i)
        std::ofstream(folder + "/P" + std::to_string(i) + ".TIF", std::ios::binary) << bytes;
    return folder;
}

std::unique_ptr<store::Database> FreshPictureStore(const test::TempDir& dir)
{
    const std::string path = dir.file(schema::PictureStore);
    // Removing the old file first lets each iteration start from an empty picture table.
    fs::remove(path);
    auto db = store::Database::CreateDatabase(path);
    CreatePictureTable(*db);
    return db;
}

void BM_ImportPictureFolder(benchmark::State& state)
{
    test::TempDir dir;
    const std::string folder = PictureFolder(dir, static_cast<int>(state.range(0)));
    for (auto _ : state) {
        state.PauseTiming();
        auto db = FreshPictureStore(dir);
        auto pictures = db->OpenTable(schema::PictureTableName);
        state.ResumeTiming();

        // As the window does it: list the folder, then each file by itself.
        maintenance::ImportPictures(
            folder, maintenance::PictureFileNames(folder), *pictures, maintenance::BadPictureFile::Skip);
        // Setting the NAME index is part of the timed import; unlike the setup in
        // BM_DeleteAllPictures, no transaction is begun around this import.
        pictures->SetIndex("NAME");

        state.PauseTiming();
        pictures->Close();
        db->Close();
        state.ResumeTiming();
    }
    // Items are files: 3 iterations of 2,000 files count 6,000, so the report reads as files per
    // second.
    state.SetItemsProcessed(state.iterations() * state.range(0));
}
BENCHMARK(BM_ImportPictureFolder)->Arg(2000)->Iterations(3)->Unit(benchmark::kMillisecond);

void BM_DeleteAllPictures(benchmark::State& state)
{
    test::TempDir dir;
    const std::string folder = PictureFolder(dir, static_cast<int>(state.range(0)));
    for (auto _ : state) {
        state.PauseTiming();
        auto db = FreshPictureStore(dir);
        auto pictures = db->OpenTable(schema::PictureTableName);
        // Here the import is only setup, run in one transaction and left untimed, so the timing
        // below holds the deletion alone.
        db->BeginTrans();
        maintenance::ImportPictures(
            folder, maintenance::PictureFileNames(folder), *pictures, maintenance::BadPictureFile::Skip);
        db->CommitTrans();
        pictures->SetIndex("NAME");
        state.ResumeTiming();

        maintenance::DeleteAllPictures(*pictures);

        state.PauseTiming();
        pictures->Close();
        db->Close();
        state.ResumeTiming();
    }
    state.SetItemsProcessed(state.iterations() * state.range(0));
}
BENCHMARK(BM_DeleteAllPictures)->Arg(2000)->Iterations(3)->Unit(benchmark::kMillisecond);

} // namespace

// Google Benchmark's own main; no Qt application is made, as nothing in these benchmarks opens a
// window.
BENCHMARK_MAIN();
