/*
 * Holds the table of quintar-admin commands and RunAdmin. RunAdmin reads the global options,
 * settles on a data folder or a server, picks a table entry and runs it with the remaining
 * arguments. The table is also the usage text, one line per entry, and a command name may have
 * several entries that differ in their first argument word. Before a command that uses files runs,
 * the folder is checked for a network file system. It is then either made with empty stores, for a
 * writing command, or required to hold a catalogue, for one that only reads. With a server set, no
 * data folder is looked for or made.
 */
#include "admin/admin_command.h"
#include "admin/admin_delete.h"
#include "admin/admin_maintenance.h"
#include "admin/admin_server_tools.h"

#include "admin/admin_support.h"
#include "platform/directories.h"
#include "platform/network_mount.h"
#include "shell/data_folder.h"
#include "shell/settings.h"
#include "store/server_address.h"
#include "store/store.h"
#include "text/win1252.h"

#include <filesystem>
#include <iostream>
#include <optional>
#include <stdexcept>

namespace quintar::admin {

const std::vector<AdminCommand>& AdminCommands()
{
    // Built on the first call and returned by reference, so entry addresses stay valid for
    // RunAdmin's pointer. The two trailing values, where given, are usesStores and onlyReads.
    // Entries sharing a name share one run function, which reads its own arguments again.
    static const std::vector<AdminCommand> commands {
        { "create", "", "creates the catalogue stores that are missing, with empty tables", CreateStores },
        { "import-keyblanks",
            "FILE [--sheet NAME] [--column HEADING=CODE]... [--dry-run] [--update [--key CODE] [--overwrite]] "
            "[--commit-per-row]",
            "imports the key blanks of a dBASE, CSV, XLSX or ODS price list (told by content), committed in batches; "
            "CSV, XLSX and ODS columns are mapped by their headings, --dry-run prints the mapping and counts and "
            "writes "
            "nothing, --update merges rows into those with the same number in CODE's numbering",
            ImportKeyBlanksCommand },
        { "import-vehicles",
            "FILE [--sheet NAME] [--column HEADING=CODE]... [--dry-run] [--update [--overwrite]] [--commit-per-row]",
            "imports the vehicles of a dBASE, CSV, XLSX or ODS file, as import-keyblanks; --update matches make, type "
            "and years",
            ImportVehiclesCommand },
        { "import-pictures", "FOLDER",
            "appends every file of the folder as a profile picture; refuses a folder with a file it cannot take",
            ImportPicturesCommand },
        { "export", "keyblanks|vehicles [--format csv|xlsx [OUT]]",
            "writes the table as CSV (UTF-8) to stdout, or as CSV or XLSX to OUT; both read back with the imports",
            ExportCommand, true, true },
        { "lookup", "NUMBER [--supplier CODE]", "prints the key blanks with that number as CSV", LookupCommand, true,
            true },
        { "find", "TEXT [--limit N]",
            "prints the key blanks with a number that is TEXT or begins with it, in any numbering, as CSV "
            "(blanks, \"-\", \".\", \"/\", \"_\" and case do not matter; exit 1 when none)",
            FindCommand, true, true },
        { "render-picture", "NUMBER OUT.png [--size WxH]", "draws the profile of a blank into a PNG file",
            RenderPictureCommand, true, true },
        { "chart",
            "--from CODE --to CODE[,CODE...] [--only-matched] [--profiles] [--order numbers|stored] [--size "
            "A4|A3|letter] "
            "[--landscape] [--font-size PT] [--language N] OUT.pdf",
            "writes the from -> to cross-reference chart as PDF, one column per --to (up to five; codes as for lookup: "
            "BOE or B\xC3\xB6rkey; OUT.pdf - for standard output; chart --help)",
            ChartCommand, true, true },
        { "chart",
            "--vehicles --to CODE [--profiles] [--order numbers|stored] [--size A4|A3|letter] [--landscape] "
            "[--font-size PT] [--language N] OUT.pdf",
            "writes the vehicle chart with each lock's blank in CODE's numbering as PDF", ChartCommand, true, true },
        { "mark-demo", "", "marks QUINTAR.MDB and MOBILARO.MDB as demo catalogue (charts print DEMO)",
            MarkDemoCommand },
        { "set-maintenance-code", "CODE", "writes MaintenanceCode (e.g. 12.34) into MOBILARO.INI",
            SetMaintenanceCodeCommand, false },
        { "delete-keyblanks", "--yes", "empties the key-blank table and compacts QUINTAR.MDB", DeleteKeyBlanksCommand },
        { "delete-vehicles", "--yes", "empties the vehicle table and compacts MOBILARO.MDB", DeleteVehiclesCommand },
        { "delete-pictures", "--yes", "deletes every picture of PICTURE.MDB", DeletePicturesCommand },
        { "push", "--from DIR [--replace]",
            "uploads the catalogue stores of DIR to the server in one transaction; notes are merged", PushCommand,
            false },
        { "pull", "--to DIR",
            "copies the catalogue and the notes (server or folder) into a new or empty folder of stores, with a built "
            "number index",
            PullCommand, true, true },
        { "notes", "export FILE|-", "writes every note as CSV (UTF-8): supplier_code,number,note", NotesCommand, true,
            true },
        { "notes", "import FILE [--overwrite]",
            "adds the notes of such a CSV file that are missing and lists those that differ (--overwrite replaces "
            "them)",
            NotesCommand },
        { "stock", "for SUPPLIER NUMBER",
            "prints the stocked equivalents of that blank in any numbering as CSV: supplier_code,number,count,place "
            "(numbers match as find matches them; exit 1 when none)",
            StockCommandMain, true, true },
        { "stock", "set SUPPLIER NUMBER [--count N] [--place TEXT] [--min N]",
            "sets the count (0-99999), the place (up to 30 characters) or the reorder level of a blank in stock, "
            "making its entry when there is none",
            StockCommandMain },
        { "stock", "take SUPPLIER NUMBER [--count N]",
            "takes one (or N) from the stock; never below 0: exit 1 and nothing taken when too few are left",
            StockCommandMain },
        { "stock", "receive SUPPLIER NUMBER --count N", "adds N delivered blanks to the stock", StockCommandMain },
        { "stock", "list [--supplier CODE]", "prints the stock as CSV: supplier_code,number,count,place,min,changed",
            StockCommandMain, true, true },
        { "stock", "import FILE.csv",
            "sets the stock entries of a CSV file (supplier_code,number,count,place,min; UTF-8 or Windows-1252): all "
            "lines or, when one is bad, none",
            StockCommandMain },
        { "stock", "reorder [--pdf OUT.pdf] [--language N]",
            "prints every entry at or under its reorder level, by maker, as CSV, or writes it as a printed list (PDF)",
            StockCommandMain, true, true },
        { "stock", "moves [--since DATE]",
            "prints the movements (UTC, oldest first) as CSV: time,supplier_code,number,kind,change,count,host,user",
            StockCommandMain, true, true },
        { "check", "",
            "checks the server or folder: reachable, schema version, rows of each store, number index, what the role "
            "may do, other counters; exit 0 when all is well, 1 when not",
            CheckCommand, false },
    };
    return commands;
}

namespace {

void printUsage(std::ostream& out)
{
    // The global options come first, then one line per table entry from AdminCommands, so a new
    // entry appears here with no further change.
    out << "usage: quintar-admin [--data DIR] [--server URI] COMMAND [ARGUMENTS]\n"
           "       quintar-admin --version | --help\n"
           "  --data DIR    folder of the stores (default: the program's folder when it holds\n"
           "                QUINTAR.MDB, else $XDG_DATA_HOME/quintar/, see quintar-admin(1))\n"
           "  --server URI  the stores on a PostgreSQL server, e.g. postgresql://host/quintar\n"
           "                (default: [DATENBANK] SERVER= of MOBILARO.INI; empty: the folder).\n"
           "                No password in the URI: libpq reads it from ~/.pgpass or PGPASSFILE\n"
           "commands:\n";
    // An empty arguments text adds no space, so "create" prints as "  create  " followed by its
    // summary.
    for (const AdminCommand& command : AdminCommands())
        out << "  " << command.name << (command.arguments[0] ? " " : "") << command.arguments << "  " << command.summary
            << "\n";
}

int usage()
{
    // Prints to stderr and gives 2, the usage-error status of AdminCommand::run.
    printUsage(std::cerr);
    return 2;
}

// The user's folder is made with empty stores when it is missing or holds
// none of the stores; never with the demo, so an import never mixes demo
// blanks with real ones.
bool prepareUserFolder(const std::string& directory)
{
    try {
        // The "created" line is printed only when MakeUserFolder returns true. The callback fills
        // the folder with quietly made empty stores and throws when that fails.
        if (MakeUserFolder(directory, [](const std::string& folder) {
                if (!CreateMissingStores(folder, true))
                    throw std::runtime_error("cannot create the empty catalogue stores");
            }))
            std::cerr << "created " << directory << " with empty catalogue stores\n";
        return true;
    } catch (const DataFolderError& error) {
        std::cerr << "quintar-admin: cannot create " << error.folder() << ": " << error.reason() << "\n";
        return false;
    }
}

// The data folder before a command works in it: 0, or the exit status after
// saying why the command cannot run. A command that only reads makes
// nothing; one that writes makes the user's folder with empty stores.
int prepareFolder(const AdminCommand& command, const DataFolder& folder)
{
    std::error_code ec;
    // The error_code form keeps a failing test from throwing; a folder that cannot be examined
    // counts as missing.
    const bool exists = std::filesystem::is_directory(folder.directory, ec);
    // A writing command prepares only the user's folder; any other folder is used as it is. A
    // failed preparation gives exit status 2.
    if (!command.onlyReads)
        return folder.isUserFolder && !prepareUserFolder(folder.directory) ? 2 : 0;
    // A reading command on the user's folder needs a catalogue there, else it is told how to get
    // one; for any other folder, only its existence is required.
    if (folder.isUserFolder && (!exists || CatalogueStoresIn(folder.directory) == CatalogueStores::None))
        return Fail("no catalogue yet in " + folder.directory
            + ": start quintar once to get the demo catalogue there, or run \"quintar-admin create\" and "
              "import price lists");
    if (!exists)
        return Fail("the folder " + folder.directory + " does not exist");
    return 0;
}

} // namespace

// NOLINTNEXTLINE(readability-function-cognitive-complexity): older than the check; split it when next changed
int RunAdmin(const std::vector<std::string>& arguments, const AdminProgram& program)
{
    std::string requested;
    std::size_t next = 0;
    std::optional<std::string> server;
    // --version and --help are options like the others: among them, before the command.
    for (; next < arguments.size() && arguments[next].rfind("--", 0) == 0; next += 2) {
        if (arguments[next] == "--version") {
            std::cout << "quintar-admin " << program.version << "\n";
            return 0;
        }
        if (arguments[next] == "--help") {
            printUsage(std::cout);
            return 0;
        }
        if (arguments[next] != "--data" && arguments[next] != "--server")
            break;
        // A missing or empty value is a usage error.
        if (next + 1 >= arguments.size() || arguments[next + 1].empty())
            return usage();
        (arguments[next] == "--data" ? requested : server.emplace()) = arguments[next + 1];
    }
    // Options with no command after them are a usage error.
    if (next >= arguments.size())
        return usage();
    // As quintar does: the server of MOBILARO.INI unless one is given.
    if (!server)
        server = ServerSetting(WindowsDirectory());
    // Constructing a ServerAddress parses the URI, so a malformed one fails here, before any
    // command runs.
    if (!server->empty()) {
        try {
            store::ServerAddress check(*server);
        } catch (const store::StoreError& error) {
            return Fail(Utf8(error.what()));
        }
    }
    // A command of several entries ("notes export", "notes import") is the
    // entry whose arguments begin with the word given after it, else its first.
    const AdminCommand* found = nullptr;
    // For "notes import f.csv", the first notes entry is remembered; its arguments "export FILE|-"
    // do not begin with "import ", but the second entry's do, so it is chosen. With no word after
    // the name, as for "create", the first entry stays.
    for (const AdminCommand& command : AdminCommands()) {
        if (arguments[next] != command.name)
            continue;
        if (!found)
            found = &command;
        // The added space makes a word match only as a whole first word of the arguments text.
        const std::string given = next + 1 < arguments.size() ? arguments[next + 1] + " " : "";
        if (!given.empty() && std::string(command.arguments).rfind(given, 0) == 0) {
            found = &command;
            break;
        }
    }
    if (found) {
        const AdminCommand& command = *found;
        // With a server set, no data folder is needed or made.
        const bool filesUsed = command.usesStores && server->empty();
        const std::string programDirectory
            = program.programDirectory.empty() ? ProgramDirectory() : program.programDirectory;
        // In server mode, the context gets the directory of a default DataFolder.
        const DataFolder folder = server->empty()
            ? FindDataFolder({ requested, programDirectory, program.developmentDataDirectory })
            : DataFolder();
        if (filesUsed) {
            // SQLite stores on a network file system could be corrupted by a
            // second counter.
            const std::string type = NetworkFileSystemOf(folder.directory);
            // A non-empty type names the network file system holding the folder, and the command
            // is refused.
            if (!type.empty())
                return Fail(Utf8(NetworkFolderMessage(PathText(folder.directory), type)));
            // prepareFolder returns 0 to go on, else the exit status to end with.
            if (const int status = prepareFolder(command, folder))
                return status;
        }
        const AdminContext context { folder.directory, *server };
        // The command sees only the words after its name.
        return command.run(context,
            std::vector<std::string>(arguments.begin() + static_cast<std::ptrdiff_t>(next) + 1, arguments.end()));
    }
    // For an unknown command, the message is followed by the usage text and status 2.
    std::cerr << "quintar-admin: unknown command \"" << arguments[next] << "\"\n";
    return usage();
}

} // namespace quintar::admin
