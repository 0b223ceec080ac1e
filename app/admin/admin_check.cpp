/*
 * Implements the check command, which reports line by line on either a folder of SQLite stores or
 * a PostgreSQL server. It exits 0 when nothing is wrong and 1 otherwise. A Report collects the
 * lines and counts problems. CheckFolder and CheckServer each write their own lines, run
 * CheckStores over CheckedStores for row counts, the demo mark and the key-blank number index, and
 * then add what the user may do and who else has the stores. The server path passes CheckStores
 * the stores the server reports as missing or at another schema version, so they are never opened.
 */
#include "admin/admin_server_tools.h"
#include "admin/admin_support.h"

#include "finder/number_index.h"
#include "store/catalogue_schema.h"
#include "store/demo_marker.h"
#include "store/lock_file.h"
#include "store/server_check.h"
#include "store/server_schema.h"

#include <filesystem>
#include <iomanip>
#include <iostream>
#include <optional>
#include <set>

#include <unistd.h>

namespace quintar::admin {

namespace {

// One checked store: its file or store name, the table whose rows are counted, and the word used
// for those rows in the report.
struct StoreOfCheck {
    const char* file;
    const char* table;
    const char* rowsAre;
};

// Also fixes the order of the report's store lines.
constexpr StoreOfCheck CheckedStores[] = { { schema::KeyBlankStore, schema::KeyBlankTableName, "key blanks" },
    { schema::VehicleStore, schema::VehicleTableName, "vehicles" },
    { schema::PictureStore, schema::PictureTableName, "pictures" },
    { schema::NotesStore, schema::NotesTableName, "notes" },
    { schema::StockStore, schema::StockTableName, "stock entries" } };

// The shop's own stores: the first counter that starts makes them.
bool ShopOwn(const std::string& store)
{
    return store == schema::NotesStore || store == schema::StockStore;
}

// Prints aligned report lines and counts those that are problems; finish turns the count into the
// command's exit status.
class Report {
public:
    void line(const std::string& label, const std::string& text)
    {
        // The label is padded to 14 columns so the texts line up; an empty label gives an indented
        // continuation line.
        std::cout << std::left << std::setw(14) << label << text << "\n";
    }
    void problem(const std::string& label, const std::string& text)
    {
        line(label, text);
        ++problems_;
    }
    int finish()
    {
        if (problems_ == 0) {
            std::cout << "all well\n";
            return 0;
        }
        std::cout << problems_ << (problems_ == 1 ? " problem\n" : " problems\n");
        return 1;
    }

private:
    int problems_ = 0;
};

std::string YesNo(bool yes)
{
    return yes ? "yes" : "no";
}

// Rows, the demo mark and the number index of each store that can be opened.
void CheckStores(const AdminContext& context, const std::set<std::string>& skipped, Report& report)
{
    // Each store is opened, counted and closed in turn; a StoreError on one becomes a problem on
    // its line, and the loop goes on to the next store.
    for (const StoreOfCheck& s : CheckedStores) {
        if (skipped.count(s.file))
            continue;
        const bool shopOwn = ShopOwn(s.file);
        // A missing file is looked for beforehand only in folder mode; with a server, missing
        // stores were already reported and are in skipped.
        if (context.server.empty() && !std::filesystem::exists(context.dataDirectory + s.file)) {
            // A missing notes or stock store is only a line, not a counted problem; a missing
            // catalogue store counts.
            if (shopOwn)
                report.line(s.file, "missing: quintar makes it at its first start");
            else
                report.problem(s.file, "missing: quintar-admin create makes it empty");
            continue;
        }
        try {
            std::unique_ptr<store::Database> db = OpenCatalogueStore(context, s.file);
            std::string text;
            {
                // The table lives in its own block, so it is gone before the database is asked for
                // its demo mark and closed.
                std::unique_ptr<store::Table> table = db->OpenTable(s.table);
                text = std::to_string(table->RecordCount()) + " " + s.rowsAre;
            }
            // The demo mark is looked for only in the catalogue stores.
            if (!shopOwn && HasDemoMarker(*db))
                text += " (demo catalogue)";
            if (s.file == std::string(schema::KeyBlankStore)) {
                // Only the key-blank store carries the number index. When the index is not
                // current, the store is closed here, and continue skips the shared Close below.
                if (finder::NumberIndexCurrent(*db)) {
                    report.line(s.file, text + ", number index built");
                } else {
                    db->Close();
                    report.problem(s.file,
                        text
                            + ", number index not built: the next search builds it"
                              " (quintar-admin find 0 does so now)");
                    continue;
                }
            } else {
                report.line(s.file, text);
            }
            db->Close();
        } catch (const store::StoreError& error) {
            report.problem(s.file, Utf8(error.what()));
        }
    }
}

int CheckServer(const AdminContext& context, Report& report)
{
    // If AskServer fails, nothing else can be checked, so the report ends with that one problem.
    const store::ServerAddress server(context.server);
    store::ServerFacts facts;
    try {
        facts = store::AskServer(server);
    } catch (const store::StoreError& error) {
        report.problem("server", Utf8(error.what()));
        return report.finish();
    }
    report.line(
        "server", Utf8(server.Display()) + ": reachable, PostgreSQL " + facts.serverVersion + ", role " + facts.role);
    std::set<std::string> skipped;
    bool versionsMatch = true;
    for (const store::ServerStoreVersion& s : facts.stores) {
        // Version 0 is reported as a missing store, and it is kept out of CheckStores.
        if (s.version == 0) {
            skipped.insert(s.store);
            if (ShopOwn(s.store))
                report.line(s.store, "missing: the first counter that starts makes it");
            else
                report.problem(s.store, "missing: quintar-admin create makes it empty");
        } else if (s.version != store::ServerSchemaVersion) {
            // A store at another schema version is not opened, and the "schema" agreement line is
            // left out.
            skipped.insert(s.store);
            versionsMatch = false;
            report.problem(s.store, Utf8(store::SchemaVersionMessage(server, s.store, s.version)));
        }
    }
    if (versionsMatch)
        report.line("schema", "version " + std::to_string(store::ServerSchemaVersion) + ", as this program's");
    CheckStores(context, skipped, report);

    const std::string may = "read " + YesNo(facts.canRead) + ", write notes " + YesNo(facts.canWriteNotes)
        + ", keep stock " + YesNo(facts.canKeepStock) + ", import " + YesNo(facts.canImport);
    // Import rights are optional for a counter's role; only missing read, notes or stock rights
    // make the role line a problem.
    if (facts.canRead && facts.canWriteNotes && facts.canKeepStock)
        report.line("role", may + (facts.canImport ? "" : " (a counter's role; imports need the maintenance role)"));
    else
        report.problem("role", may + ": a counter needs to read the catalogue, write notes and keep the stock");

    // Sums the connections of every other client for the total line, then lists each client with
    // its own count.
    std::int64_t connections = 0;
    for (const store::OtherConnections& o : facts.others)
        connections += o.connections;
    report.line("sessions",
        std::to_string(connections) + (connections == 1 ? " other connection" : " other connections")
            + " (each counter holds 4)");
    for (const store::OtherConnections& o : facts.others)
        report.line("",
            (o.client.empty() ? std::string("(not shown to this role)") : o.client)
                + (o.program.empty() ? "" : " " + o.program) + ": " + std::to_string(o.connections)
                + (o.connections == 1 ? " connection" : " connections") + " since " + o.since);
    return report.finish();
}

int CheckFolder(const AdminContext& context, Report& report)
{
    const std::string& folder = context.dataDirectory;
    if (!std::filesystem::is_directory(folder)) {
        report.problem("folder", folder + ": missing");
        return report.finish();
    }
    report.line("folder", folder);
    // Who else holds the stores open, before this program does.
    std::set<std::string> holders;
    for (const StoreOfCheck& s : CheckedStores)
        for (const std::string& entry : store::detail::OtherLockEntries(folder + s.file))
            holders.insert(entry);
    CheckStores(context, {}, report);

    // Whether this program could use a store with the given access. An existing file is tested
    // itself; a missing one is tested by whether the folder allows a file to be made there (write
    // and search).
    auto may = [&](const char* file, int mode) {
        const std::string path = folder + file;
        return std::filesystem::exists(path) ? ::access(path.c_str(), mode) == 0
                                             : ::access(folder.c_str(), W_OK | X_OK) == 0;
    };
    // Reading needs each of the three catalogue files to exist and be readable. Importing needs
    // the folder to be writable, and each catalogue file to be readable and writable or able to be
    // made. For a folder without the picture store, read is no while import can still be yes.
    bool read = true, import = ::access(folder.c_str(), W_OK | X_OK) == 0;
    for (const char* file : { schema::KeyBlankStore, schema::VehicleStore, schema::PictureStore }) {
        read = read && ::access((folder + file).c_str(), R_OK) == 0;
        import = import && may(file, R_OK | W_OK);
    }
    const bool notes = may(schema::NotesStore, R_OK | W_OK);
    const bool stock = may(schema::StockStore, R_OK | W_OK);
    const std::string text = "read " + YesNo(read) + ", write notes " + YesNo(notes) + ", keep stock " + YesNo(stock)
        + ", import " + YesNo(import);
    // Lacking import rights alone is not a problem, as in the server's role line.
    if (read && notes && stock)
        report.line("access", text);
    else
        report.problem("access", text);

    // holders is a set, so identical lock entries from several stores count once.
    report.line("programs", std::to_string(holders.size()) + " other programs have the stores open");
    for (const std::string& holder : holders)
        report.line("", "host and process " + holder);
    return report.finish();
}

} // namespace

int CheckCommand(const AdminContext& context, const std::vector<std::string>& arguments)
{
    if (!arguments.empty())
        return Fail("check takes no arguments");
    Report report;
    // check takes no arguments; a non-empty server URI in the context selects CheckServer,
    // otherwise the folder is checked.
    return context.server.empty() ? CheckFolder(context, report) : CheckServer(context, report);
}

} // namespace quintar::admin
