/*
 * Parses push's --from and --replace options and sends a data folder's catalogue to the configured
 * server through store::PushToServer. It then prints the report's counts, plus the notes and stock
 * entries that the server kept unchanged.
 */
#include "admin/admin_command.h"
#include "admin/admin_support.h"

#include "finder/number_index.h"
#include "store/server_push.h"

#include <iostream>

namespace quintar::admin {

// push --from DIR [--replace]: the catalogue of a data folder onto the server.
int PushCommand(const AdminContext& context, const std::vector<std::string>& arguments)
{
    std::string from;
    bool replace = false;
    for (std::size_t i = 0; i < arguments.size(); ++i) {
        // `--from` as the last argument leaves `from` empty, which is refused below; a later
        // --from replaces an earlier one.
        if (arguments[i] == "--from")
            from = i + 1 < arguments.size() ? arguments[++i] : "";
        else if (arguments[i] == "--replace")
            replace = true;
        else
            return Fail("push: unknown argument \"" + arguments[i] + "\"");
    }
    if (from.empty())
        return Fail("push needs --from DIR");
    if (context.server.empty())
        return Fail("push needs a server: --server URI, or [DATENBANK] SERVER= in MOBILARO.INI");
    if (from.back() != '/')
        from += '/';
    try {
        const store::ServerAddress server(context.server);
        // The number index goes up current: no counter rebuilds it at its first search.
        const store::PushReport report = store::PushToServer(server, from, replace, [](store::Database& keyBlanks) {
            if (!finder::NumberIndexCurrent(keyBlanks))
                finder::NumberIndexBuilder(keyBlanks).Finish();
        });
        std::cout << report.keyBlanks << " key blanks, " << report.vehicles << " vehicles, " << report.pictures
                  << " pictures and " << report.notesAdded << " notes pushed to " << Utf8(server.Display()) << "\n";
        if (!report.noteConflicts.empty()) {
            std::cout << report.noteConflicts.size() << " notes kept as they are on the server:\n";
            for (const std::string& key : report.noteConflicts)
                std::cout << "  " << Utf8(key.substr(key.empty() ? 0 : 1)) << "\n";
        }
        std::cout << report.stockAdded << " stock entries added\n";
        if (!report.stockConflicts.empty()) {
            std::cout << report.stockConflicts.size() << " stock entries kept as they are on the server:\n";
            for (const std::string& blank : report.stockConflicts)
                std::cout << "  " << Utf8(blank) << "\n";
        }
    } catch (const store::StoreError& error) {
        // A StoreError from parsing the address or from the push ends the command, after any
        // report lines already printed.
        return Fail("push: " + Utf8(error.what()));
    }
    return 0;
}

} // namespace quintar::admin
