/*
 * Runs the stock subcommands on LAGER.MDB, either in the data folder or on the server.
 * StockCommandMain picks a StockCommand by its first word, and Parse splits the remaining
 * arguments into bare words and the options that command allows. Each command checks its words and
 * values, throwing UsageError, before it opens the store. Reading commands use StockForReading,
 * which returns null when the stock was never made; writing commands use StockForWriting, which
 * creates it first. StockCommandMain turns UsageError, stock::StockInputError and
 * store::StoreError into Fail messages.
 */
#include "admin/admin_maintenance.h"
#include "admin/admin_support.h"

#include "chart/chart.h"
#include "chart/list_chart.h"

#include "finder/number_index.h"
#include "sheets/csv_reader.h"
#include "sheets/sheet_error.h"
#include "shell/startup.h"
#include "stock/equivalents.h"
#include "stock/reorder_list.h"
#include "stock/stock.h"
#include "store/catalogue_schema.h"
#include "store/server_store.h"
#include "text/win1252.h"

#include <QDate>
#include <QGuiApplication>
#include <QRegularExpression>
#include <QString>

#include <filesystem>
#include <iostream>
#include <map>
#include <optional>

namespace quintar::admin {

namespace {

using stock::MoveOutcome;
using stock::Stock;
using stock::StockEntry;

// Bad input on the command line: said, exit 2, nothing written.
class UsageError : public std::runtime_error {
public:
    using std::runtime_error::runtime_error;
};

// The words and options of one stock command.
struct StockArguments {
    std::vector<std::string> words;
    // A map, so an option given twice keeps its last value.
    std::map<std::string, std::string> options;

    bool has(const std::string& option) const { return options.count(option) > 0; }
};

StockArguments Parse(
    const std::vector<std::string>& arguments, std::size_t from, const std::vector<std::string>& allowed)
{
    StockArguments parsed;
    for (std::size_t i = from; i < arguments.size(); ++i) {
        const std::string& word = arguments[i];
        // Only a leading "--" marks an option, so "-5" or "-" is taken as a word.
        if (word.rfind("--", 0) != 0) {
            parsed.words.push_back(word);
            continue;
        }
        // Every allowed option takes exactly one value, which is the next argument whatever it
        // looks like.
        if (std::find(allowed.begin(), allowed.end(), word) == allowed.end())
            throw UsageError("unknown option " + word);
        if (i + 1 >= arguments.size())
            throw UsageError(word + " needs a value");
        parsed.options[word] = arguments[++i];
    }
    return parsed;
}

// A command-line text as the stores keep it; refused when it has a
// character Windows-1252 lacks.
std::string Text1252(const std::string& local, const char* what)
{
    std::string text = PathText(local);
    // This is a round trip: the text is converted to the store's form and back, and any difference
    // means a character was lost.
    if (Utf8(text) != local)
        throw UsageError(std::string(what) + " \"" + local + "\" has a character the stock cannot hold");
    return text;
}

int SupplierOf(const std::string& code)
{
    const int supplier = FindSupplier(code);
    if (supplier < 0)
        throw UsageError("unknown supplier \"" + code + "\"");
    return supplier;
}

// A whole number for `option`; its range is the stock's to check.
int WholeNumber(const std::string& option, const std::string& text)
{
    // One optional leading minus followed by digits is accepted; "", "-", "1-2" and "+3" are
    // refused.
    if (text.empty() || text.find_first_not_of("-0123456789") != std::string::npos
        || text.find('-', 1) != std::string::npos || text == "-")
        throw UsageError(option + " needs a whole number, not \"" + text + "\"");
    // Beyond any count: said as out of range by the stock's own check.
    const bool negative = text[0] == '-';
    const std::string digits = text.substr(negative ? 1 : 0);
    // More than nine digits could overflow stoi, so the value is clamped to ±1000000000 and the
    // stock's own range check reports it; e.g. "12345678901" becomes 1000000000.
    if (digits.size() > 9)
        return negative ? -1000000000 : 1000000000;
    return std::stoi(text);
}

struct Blank {
    int supplier;
    std::string number; // Windows-1252
};

Blank BlankOf(const StockArguments& args, const char* usage)
{
    if (args.words.size() != 2)
        throw UsageError(std::string("stock ") + usage);
    // The supplier is resolved before the number is converted, so an unknown supplier is reported
    // first.
    return { SupplierOf(args.words[0]), Text1252(args.words[1], "the number") };
}

std::string Code(int supplier)
{
    // `supplier` must be an index that FindSupplier returned; no bounds check is made here.
    return Suppliers()[static_cast<std::size_t>(supplier)].fieldCode;
}

std::string Named(const StockEntry& entry)
{
    return Code(entry.supplier) + " " + Utf8(entry.number);
}

// LAGER.MDB when it is there; null when it was never made (no stock yet).
std::unique_ptr<store::Database> StockForReading(const AdminContext& context)
{
    if (context.server.empty()) {
        // Locally, the store file's existence decides; on a server, the movement table's existence
        // does.
        if (!std::filesystem::exists(context.dataDirectory + schema::StockStore))
            return nullptr;
    } else if (!store::ServerTableExists(
                   store::ServerAddress(context.server), schema::StockStore, schema::MovementTableName)) {
        return nullptr;
    }
    return OpenCatalogueStore(context, schema::StockStore);
}

// LAGER.MDB, made as quintar makes it when it is missing.
std::unique_ptr<store::Database> StockForWriting(const AdminContext& context)
{
    if (!context.server.empty()) {
        const store::ServerAddress server(context.server);
        // On a server, the store and its tables are made through CreateStockTables only when the
        // movement table is absent.
        if (!store::ServerTableExists(server, schema::StockStore, schema::MovementTableName))
            store::CreateServerDatabaseIfMissing(
                server, schema::StockStore, schema::MovementTableName, CreateStockTables);
    } else if (!MakeStoreWhenMissing(context.dataDirectory, schema::StockStore, CreateStockTables)) {
        throw store::StoreError("cannot create " + PathText(context.dataDirectory) + schema::StockStore);
    }
    return OpenCatalogueStore(context, schema::StockStore);
}

std::string EntryLine(const StockEntry& entry)
{
    return CsvLine({ Code(entry.supplier), Utf8(entry.number), std::to_string(entry.count), Utf8(entry.place) });
}

int Print(const std::string& out)
{
    std::cout << out << std::flush;
    // The stream's state after the flush tells whether the output reached stdout.
    return std::cout ? 0 : Fail("stock: cannot write the result");
}

int StockFor(const AdminContext& context, const StockArguments& args)
{
    const Blank blank = BlankOf(args, "for needs SUPPLIER NUMBER");
    stock::CheckNumber(blank.number);
    std::unique_ptr<store::Database> db = StockForReading(context);
    // A missing store gives the same message and exit code 1 as finding nothing.
    if (!db)
        return Fail("nothing of " + Code(blank.supplier) + " " + args.words[1] + " or its equivalents in stock", 1);
    Stock held(*db);
    OpenCatalogue catalogue = OpenCatalogueTable(context, schema::KeyBlankStore, schema::KeyBlankTableName);
    // A stale index is brought up to date first, as find does.
    const std::shared_ptr<finder::KeptNumberIndex> index = finder::KeptIndexOf(*catalogue.database);
    // Step runs in slices of 200 ms until it returns true, so this blocks until the index is
    // current.
    while (!index->Step(std::chrono::milliseconds(200))) { }
    const std::vector<StockEntry> found
        = stock::StockedEquivalents(held, index->Entries(), *catalogue.table, blank.supplier, blank.number);
    if (found.empty())
        return Fail("nothing of " + Code(blank.supplier) + " " + args.words[1] + " or its equivalents in stock", 1);
    std::string out = CsvLine({ "supplier_code", "number", "count", "place" });
    for (const StockEntry& entry : found)
        out += EntryLine(entry);
    return Print(out);
}

int StockSet(const AdminContext& context, const StockArguments& args)
{
    const Blank blank = BlankOf(args, "set needs SUPPLIER NUMBER [--count N] [--place TEXT] [--min N]");
    stock::EntryChanges changes;
    if (args.has("--count"))
        changes.count = WholeNumber("--count", args.options.at("--count"));
    if (args.has("--place"))
        changes.place = Text1252(args.options.at("--place"), "the place");
    if (args.has("--min"))
        changes.reorderLevel = WholeNumber("--min", args.options.at("--min"));
    // Checked before the store is made or opened.
    stock::CheckNumber(blank.number);
    // All checks run before StockForWriting, so bad values never create or touch the store.
    if (changes.count)
        stock::CheckCount(*changes.count, "the count");
    if (changes.place)
        stock::CheckPlace(*changes.place);
    if (changes.reorderLevel)
        stock::CheckCount(*changes.reorderLevel, "the reorder level");
    std::unique_ptr<store::Database> db = StockForWriting(context);
    Stock held(*db);
    const StockEntry entry = held.Set(blank.supplier, blank.number, changes);
    std::cout << Named(entry) << ": " << entry.count << " in stock"
              << (entry.place.empty() ? "" : " at " + Utf8(entry.place)) << ", reorder at " << entry.reorderLevel
              << "\n";
    return 0;
}

int StockMove(const AdminContext& context, const StockArguments& args, bool take)
{
    const Blank blank
        = BlankOf(args, take ? "take needs SUPPLIER NUMBER [--count N]" : "receive needs SUPPLIER NUMBER --count N");
    if (!take && !args.has("--count"))
        throw UsageError("stock receive needs --count N");
    // take defaults to a quantity of 1; receive must give --count, as checked above.
    const int quantity = args.has("--count") ? WholeNumber("--count", args.options.at("--count")) : 1;
    stock::CheckNumber(blank.number);
    stock::CheckQuantity(quantity);
    // take only reads, so a missing stock creates no store; receive creates the store when
    // missing.
    std::unique_ptr<store::Database> db = take ? StockForReading(context) : StockForWriting(context);
    const std::string named = Code(blank.supplier) + " " + args.words[1];
    if (!db)
        return Fail(named + " is not in stock: nothing taken", 1);
    Stock held(*db);
    const stock::MoveResult result = take ? held.Take(blank.supplier, blank.number, quantity)
                                          : held.Receive(blank.supplier, blank.number, quantity);
    // NotHeld and TooFew exit with 1, TooMany with 2, and Done falls through to print the new
    // count.
    switch (result.outcome) {
    case MoveOutcome::NotHeld:
        return Fail(named + " is not in stock: nothing taken", 1);
    case MoveOutcome::TooFew:
        return Fail(
            "only " + std::to_string(result.entry.count) + " of " + Named(result.entry) + " in stock: nothing taken",
            1);
    case MoveOutcome::TooMany:
        return Fail(std::to_string(result.entry.count) + " of " + Named(result.entry) + " in stock and "
                + std::to_string(quantity) + " more would pass 99999: nothing received",
            2);
    case MoveOutcome::Done:
        break;
    }
    std::cout << (take ? "took " : "received ") << quantity << " of " << Named(result.entry) << ": "
              << result.entry.count << (take ? " left" : " in stock") << "\n";
    return 0;
}

int StockList(const AdminContext& context, const StockArguments& args)
{
    if (!args.words.empty())
        throw UsageError("stock list takes [--supplier CODE]");
    std::optional<int> supplier;
    if (args.has("--supplier"))
        supplier = SupplierOf(args.options.at("--supplier"));
    std::unique_ptr<store::Database> db = StockForReading(context);
    std::vector<StockEntry> entries;
    if (db) {
        Stock held(*db);
        entries = held.List(supplier);
    }
    if (entries.empty())
        return Fail("no stock entries", 1);
    std::string out = CsvLine({ "supplier_code", "number", "count", "place", "min", "changed" });
    for (const StockEntry& e : entries)
        out += CsvLine({ Code(e.supplier), Utf8(e.number), std::to_string(e.count), Utf8(e.place),
            std::to_string(e.reorderLevel), e.changed });
    return Print(out);
}

// stock reorder [--pdf OUT] [--language N]
int StockReorder(const AdminContext& context, const StockArguments& args)
{
    if (!args.words.empty())
        throw UsageError("stock reorder takes [--pdf OUT] [--language N]");
    const int language
        = args.has("--language") ? WholeNumber("--language", args.options.at("--language")) : SettingLanguage();
    // The language must lie from 1 to 5, whether it came from --language or from SettingLanguage.
    if (language < 1 || language > 5)
        throw UsageError("--language needs 1 (English) to 5 (Spanish)");
    std::unique_ptr<store::Database> db = StockForReading(context);
    std::vector<StockEntry> entries;
    if (db) {
        Stock held(*db);
        entries = held.ReorderEntries();
    }
    if (entries.empty())
        return Fail("nothing at or under its reorder level", 1);
    if (!args.has("--pdf"))
        return Print(stock::ReorderCsv(entries));
    // The Qt application is started only for PDF output; CSV output needs none.
    const std::unique_ptr<QGuiApplication> app = StartGuiApplication();
    const QString path = QString::fromLocal8Bit(args.options.at("--pdf").c_str());
    const chart::WriteResult written = chart::WriteListPdf(
        path, chart::ChartPageLayout(false), stock::ReorderChart(entries, language, QDate::currentDate()));
    if (written.status != chart::WriteStatus::Written)
        return Fail("stock reorder: cannot write " + args.options.at("--pdf") + ": " + written.error.toStdString());
    // No summary goes to stderr when the path is chart::StandardOutputName.
    if (path != QLatin1String(chart::StandardOutputName))
        std::cerr << "wrote the reorder list (" << entries.size() << (entries.size() == 1 ? " entry, " : " entries, ")
                  << written.pages << (written.pages == 1 ? " page" : " pages") << ") to " << args.options.at("--pdf")
                  << "\n";
    return 0;
}

// An ISO 8601 date or time in UTC, as the movements keep theirs.
std::string SinceTime(const std::string& text)
{
    // A date, optionally followed by T and hours:minutes, seconds, one to three fraction digits
    // and a Z. QDate then rejects dates the pattern lets through, such as 2026-02-30.
    static const QRegularExpression iso(QStringLiteral(R"(^\d{4}-\d{2}-\d{2}(T\d{2}:\d{2}(:\d{2}(\.\d{1,3})?)?Z?)?$)"));
    const QString given = QString::fromStdString(text);
    const bool valid = iso.match(given).hasMatch() && QDate::fromString(given.left(10), Qt::ISODate).isValid();
    if (!valid)
        throw UsageError(
            "--since needs an ISO 8601 date or UTC time (2026-12-01 or 2026-12-01T08:30), not \"" + text + "\"");
    // A trailing Z is dropped: "2026-12-01T08:30Z" becomes "2026-12-01T08:30".
    return text.back() == 'Z' ? text.substr(0, text.size() - 1) : text;
}

// stock moves [--since DATE]
int StockMoves(const AdminContext& context, const StockArguments& args)
{
    if (!args.words.empty())
        throw UsageError("stock moves takes [--since DATE]");
    const std::string since = args.has("--since") ? SinceTime(args.options.at("--since")) : "";
    std::unique_ptr<store::Database> db = StockForReading(context);
    std::vector<stock::Movement> moves;
    if (db) {
        Stock held(*db);
        moves = held.Moves(since);
    }
    if (moves.empty())
        return Fail("no stock movements" + (since.empty() ? std::string() : " since " + since), 1);
    std::string out = CsvLine({ "time", "supplier_code", "number", "kind", "change", "count", "host", "user" });
    for (const stock::Movement& m : moves)
        out += CsvLine({ m.time, Code(m.supplier), Utf8(m.number), stock::MoveKindName(m.kind),
            std::to_string(m.change), std::to_string(m.countAfter), Utf8(m.counter.host), Utf8(m.counter.user) });
    return Print(out);
}

// A cell of a stock file (UTF-8) as the stock keeps it; false when it has a
// character Windows-1252 lacks.
bool CellText(const std::string& utf8, std::string& text1252)
{
    const QString cell = QString::fromUtf8(utf8);
    text1252 = FromQString(cell);
    // This is a round trip, as in Text1252: a cell that does not convert back to itself had a
    // character that was lost.
    return ToQString(text1252) == cell;
}

// One line of a stock file: SUPPLIER,NUMBER,COUNT,PLACE,MIN.
Stock::SetLine ImportLine(const std::vector<std::string>& cells)
{
    if (cells.size() != 5)
        throw UsageError("needs five fields, supplier_code,number,count,place,min");
    Stock::SetLine line;
    line.supplier = FindSupplier(cells[0]);
    if (line.supplier < 0)
        throw UsageError("unknown supplier \"" + cells[0] + "\"");
    std::string place;
    // The number is trimmed of blanks but the place is kept as written.
    if (!CellText(TrimBlanks(cells[1]), line.number) || !CellText(cells[3], place))
        throw UsageError("a character the stock cannot hold");
    line.changes.count = WholeNumber("the count", TrimBlanks(cells[2]));
    line.changes.place = place;
    // An empty min cell means 0, while an empty count cell is refused by WholeNumber.
    line.changes.reorderLevel = cells[4].empty() ? 0 : WholeNumber("the reorder level", TrimBlanks(cells[4]));
    stock::CheckNumber(line.number);
    stock::CheckCount(*line.changes.count, "the count");
    stock::CheckPlace(place);
    stock::CheckCount(*line.changes.reorderLevel, "the reorder level");
    return line;
}

// stock import FILE.csv: every line set, all in one transaction, or none.
int StockImport(const AdminContext& context, const StockArguments& args)
{
    if (args.words.size() != 1)
        throw UsageError("stock import needs FILE.csv");
    const std::string& file = args.words[0];
    std::vector<Stock::SetLine> lines;
    try {
        sheets::CsvReader reader(file);
        std::vector<std::string> cells;
        // The heading line must match exactly, in case and order; an empty file fails the same
        // way.
        if (!reader.next(cells)
            || cells != std::vector<std::string> { "supplier_code", "number", "count", "place", "min" })
            return Fail("stock import: " + file
                + ": the first line must be supplier_code,number,count,place,min; "
                  "nothing was imported");
        while (reader.next(cells)) {
            // reader.line() gives the file line of the record just read, so errors point into the
            // file.
            const std::string at = "stock import: " + file + ": line " + std::to_string(reader.line()) + ": ";
            try {
                lines.push_back(ImportLine(cells));
            } catch (const UsageError& error) {
                return Fail(at + error.what() + "; nothing was imported");
            } catch (const stock::StockInputError& error) {
                return Fail(at + Utf8(error.what()) + "; nothing was imported");
            }
        }
    } catch (const sheets::SheetError& error) {
        return Fail("stock import: " + file + ": " + Utf8(error.what()) + "; nothing was imported");
    }
    // The store is opened only after every line has been read and checked, so any bad line leaves
    // the stock as it was.
    std::unique_ptr<store::Database> db = StockForWriting(context);
    Stock held(*db);
    held.SetAll(lines);
    std::cout << "set " << lines.size() << (lines.size() == 1 ? " stock entry" : " stock entries") << " from " << file
              << "\n";
    return 0;
}

using Command = int (*)(const AdminContext&, const StockArguments&);

struct StockCommand {
    const char* word;
    std::vector<std::string> options;
    Command run;
};

const std::vector<StockCommand>& StockCommands()
{
    // Built once on first use; the capture-free lambdas convert to the Command function pointer.
    static const std::vector<StockCommand> commands {
        { "for", {}, StockFor },
        { "set", { "--count", "--place", "--min" }, StockSet },
        { "take", { "--count" }, [](const AdminContext& c, const StockArguments& a) { return StockMove(c, a, true); } },
        { "receive", { "--count" },
            [](const AdminContext& c, const StockArguments& a) { return StockMove(c, a, false); } },
        { "list", { "--supplier" }, StockList },
        { "reorder", { "--pdf", "--language" }, StockReorder },
        { "moves", { "--since" }, StockMoves },
        { "import", {}, StockImport },
    };
    return commands;
}

} // namespace

// stock for|set|take|receive|list|... : the shop's stock in LAGER.MDB.
int StockCommandMain(const AdminContext& context, const std::vector<std::string>& arguments)
{
    if (arguments.empty())
        return Fail("stock needs for, set, take, receive, list, import, reorder or moves");
    // The first argument must equal a command's word exactly; the first match runs.
    for (const StockCommand& command : StockCommands()) {
        if (arguments[0] != command.word)
            continue;
        try {
            // Parsing starts after the command word, with only that command's options allowed.
            return command.run(context, Parse(arguments, 1, command.options));
        } catch (const UsageError& error) {
            return Fail(error.what());
        } catch (const stock::StockInputError& error) {
            return Fail("stock " + arguments[0] + ": " + Utf8(error.what()) + "; nothing was written");
        } catch (const store::StoreError& error) {
            return Fail("stock " + arguments[0] + ": " + Utf8(error.what()));
        }
    }
    // No command matched the first word, so nothing is parsed or opened.
    return Fail("unknown stock command \"" + arguments[0] + "\"");
}

} // namespace quintar::admin
