/*
 * Turns the chart command line into a chart::ChartRequest and writes the PDF through
 * chart::WriteChartPdf. The arguments are read in two passes. The first pass only looks for
 * --help, so help wins wherever it stands. The second collects option values as text, and each
 * value is then checked and converted in turn, with the first bad one ending the command through
 * Fail. Only when every check passes is the GUI application started and the stores opened, the
 * vehicle and picture stores only when the chart needs them. The write's result status picks the
 * closing message and exit status.
 */
#include "admin/admin_maintenance.h"
#include "admin/admin_support.h"

#include "chart/chart_file.h"
#include "platform/directories.h"
#include "shell/app_state.h"
#include "shell/settings.h"
#include "store/catalogue_schema.h"
#include "text/win1252.h"

#include <QGuiApplication>

#include <algorithm>
#include <cstdlib>
#include <iostream>
#include <memory>
#include <optional>

namespace quintar::admin {

namespace {

// The short form that each usage error appends to its message; ChartHelp is the long form that
// --help prints.
const char* const ChartUsage
    = "chart --from CODE --to CODE[,CODE...] [OPTIONS] OUT.pdf, or chart --vehicles --to CODE [OPTIONS] OUT.pdf "
      "(OUT.pdf - for standard output; chart --help for the options)";

const char* const ChartHelp
    = "usage: quintar-admin chart --from CODE --to CODE[,CODE...] [OPTIONS] OUT.pdf\n"
      "       quintar-admin chart --vehicles --to CODE [OPTIONS] OUT.pdf\n"
      "Writes a cross-reference chart as PDF: the blanks of --from's numbering with their numbers in each\n"
      "--to numbering (up to five, one column each), or the vehicle chart with each lock's blank in --to's\n"
      "numbering. Codes as for lookup: BOE or B\xC3\xB6rkey. OUT.pdf - writes the PDF to standard output.\n"
      "options:\n"
      "  --only-matched        key-blank charts: leave out blanks without a number in any --to numbering\n"
      "  --profiles            a profile thumbnail on every row\n"
      "  --order numbers|stored  numbers: as people read them (BQ-194 before BQ-1003; the default);\n"
      "                        stored: the windows' order\n"
      "  --size A4|A3|letter   the paper (default A4)\n"
      "  --landscape           landscape instead of portrait\n"
      "  --font-size PT        the rows' font size, 6 to 24 points (default 8; 11-12 reads at a metre)\n"
      "  --language N          1 English, 2 German, 3 French, 4 Italian, 5 Spanish (default: the setting)\n"
      "  --help                this text\n";

std::string NameOf(int supplier)
{
    // Indexes Suppliers() directly, so supplier must be a valid index, such as a non-negative
    // result of FindSupplier; every caller here passes one that has already been checked.
    return Utf8(Suppliers()[static_cast<std::size_t>(supplier)].displayName);
}

} // namespace

namespace {

// "SIL,ERR,JMA": the suppliers, or a message.
std::optional<std::string> ParseTargets(const std::string& list, std::vector<int>& targets)
{
    // Walks the list comma by comma and appends each supplier to targets, stopping at the first
    // unknown or repeated code with its message; targets keep the codes read before the error. For
    // "SIL,ERR", the first pass finds the comma at 3 and takes "SIL", begin moves to 4, and the
    // second pass finds no comma and takes the rest, "ERR", then returns no message.
    std::size_t begin = 0;
    while (true) {
        const std::size_t comma = list.find(',', begin);
        const std::string code = list.substr(begin, comma == std::string::npos ? std::string::npos : comma - begin);
        const int supplier = FindSupplier(code);
        if (supplier < 0)
            return "unknown supplier \"" + code + "\"";
        // A code named twice is refused, so each target numbering gets one column.
        if (std::find(targets.begin(), targets.end(), supplier) != targets.end())
            return "--to names " + NameOf(supplier) + " twice";
        targets.push_back(supplier);
        if (comma == std::string::npos)
            return std::nullopt;
        begin = comma + 1;
    }
}

} // namespace

// NOLINTNEXTLINE(readability-function-cognitive-complexity): older than the check; split it when next changed
int ChartCommand(const AdminContext& context, const std::vector<std::string>& arguments)
{
    // Flags that map straight onto the request are set on it at once; valued options are kept as
    // text here and checked after the loop.
    chart::ChartRequest request;
    bool landscape = false;
    chart::PaperSize paper = chart::PaperSize::A4;
    std::string from, to, language, out, order, size, fontSize;
    bool vehicles = false;
    // --help is looked for before anything else, so "chart --bad --help" prints the help instead
    // of failing on --bad.
    for (size_t i = 0; i < arguments.size(); ++i) {
        const std::string& a = arguments[i];
        if (a == "--help" || a == "-h") {
            std::cout << ChartHelp;
            return 0;
        }
    }
    for (size_t i = 0; i < arguments.size(); ++i) {
        const std::string& a = arguments[i];
        // A lone "-" does not count as an option: it falls through to become the output name,
        // which is standard output.
        const bool valued = a == "--from" || a == "--to" || a == "--language" || a == "--order" || a == "--size"
            || a == "--font-size";
        // A valued option in last place has nothing to take, and ++i would step past the end.
        if (valued && i + 1 >= arguments.size())
            return Fail(a + " needs a value; usage: " + ChartUsage);
        if (a == "--from")
            from = arguments[++i];
        else if (a == "--to")
            to = arguments[++i];
        else if (a == "--language")
            language = arguments[++i];
        else if (a == "--order")
            order = arguments[++i];
        else if (a == "--size")
            size = arguments[++i];
        else if (a == "--font-size")
            fontSize = arguments[++i];
        else if (a == "--vehicles")
            vehicles = true;
        else if (a == "--only-matched")
            request.onlyMatched = true;
        else if (a == "--profiles")
            request.profiles = true;
        else if (a == "--landscape")
            landscape = true;
        else if (a.size() > 1 && a[0] == '-')
            return Fail("unknown option " + a + "; usage: " + ChartUsage);
        else if (out.empty())
            out = a;
        else
            return Fail(std::string("chart writes one file; usage: ") + ChartUsage);
    }
    // Needs an output and a --to, and exactly one of --vehicles and --from: vehicles ==
    // !from.empty() is true both for --vehicles given with --from and for neither given.
    // --only-matched is accepted for key-blank charts only.
    if (out.empty() || to.empty() || (vehicles == !from.empty()) || (vehicles && request.onlyMatched))
        return Fail(std::string("usage: ") + ChartUsage);

    request.kind = vehicles ? chart::ChartKind::Vehicles : chart::ChartKind::KeyBlanks;
    // Cleared so the list holds only what ParseTargets appends.
    request.to.clear();
    if (const auto error = ParseTargets(to, request.to))
        return Fail(*error);
    if (vehicles && request.to.size() > 1)
        return Fail("the vehicle chart takes one --to numbering");
    // The limit is chart::MaxTargets; it is checked after parsing, so it counts distinct
    // suppliers.
    if (static_cast<int>(request.to.size()) > chart::MaxTargets)
        return Fail("--to takes up to five numberings");
    if (!vehicles) {
        request.from = FindSupplier(from);
        if (request.from < 0)
            return Fail("unknown supplier \"" + from + "\"");
        // A key-blank chart whose --from is also a --to would translate a numbering into itself.
        if (std::find(request.to.begin(), request.to.end(), request.from) != request.to.end())
            return Fail(
                "--from and --to both name " + NameOf(request.from) + "; a chart translates between two numberings");
    }
    // An empty --order and "numbers" both leave the request's default order.
    if (order == "stored")
        request.order = chart::ChartOrder::Stored;
    else if (!order.empty() && order != "numbers")
        return Fail("--order takes numbers or stored");
    // Upper-cased so that "letter", "Letter" and "a3" are accepted; an empty --size keeps A4.
    const std::string paperName = UpperCase1252(size);
    if (paperName == "A3")
        paper = chart::PaperSize::A3;
    else if (paperName == "LETTER")
        paper = chart::PaperSize::Letter;
    else if (!paperName.empty() && paperName != "A4")
        return Fail("--size takes A4, A3 or letter");
    if (!fontSize.empty()) {
        char* end = nullptr;
        const double points = std::strtod(fontSize.c_str(), &end);
        // strtod must use the whole text, so "8pt" stops at 'p' and fails. The negated range test
        // also fails for NaN, which compares false with both bounds. "10.5" passes and is used as
        // it is.
        if (*end != '\0' || !(points >= chart::MinFontSize && points <= chart::MaxFontSize))
            return Fail("--font-size takes 6 to 24 points");
        request.fontSize = points;
    }
    if (language.empty()) {
        request.language = SettingLanguage();
    } else {
        char* end = nullptr;
        // Base 10 with the whole text used: "3" gives French, while "3x" and "0" fail.
        const long n = std::strtol(language.c_str(), &end, 10);
        if (*end != '\0' || n < 1 || n > 5)
            return Fail("--language takes 1 (English), 2 (German), 3 (French), 4 (Italian) or 5 (Spanish)");
        request.language = static_cast<int>(n);
    }

    // The application is held until the command returns, across the PDF writing, and its version
    // is read only after it has started.
    const std::unique_ptr<QGuiApplication> app = StartGuiApplication();
    request.version = QCoreApplication::applicationVersion();
    // With the chart on standard output, what is said goes to stderr.
    const bool toStandardOutput = out == chart::StandardOutputName;
    std::ostream& said = toStandardOutput ? std::cerr : std::cout;
    try {
        // The chart reads through cursors of its own.
        const std::unique_ptr<store::Database> keyBlanks = OpenCatalogueStore(context, schema::KeyBlankStore);
        // Left null when not needed, so ChartStores carries null for an unused vehicle or picture
        // store.
        std::unique_ptr<store::Database> vehicleStore, pictures;
        if (vehicles)
            vehicleStore = OpenCatalogueStore(context, schema::VehicleStore);
        if (request.profiles)
            pictures = OpenCatalogueStore(context, schema::PictureStore);
        const chart::ChartStores stores { keyBlanks.get(), vehicleStore.get(), pictures.get() };
        // The catalogue date is taken from the opened stores and set on the request before
        // WriteChartPdf reads it.
        request.catalogueDate = chart::CatalogueDate(stores, request);

        // One bar while the rows are read, one while the pages are painted.
        std::optional<ProgressBar> readingBar(std::in_place), pageBar;
        // WriteChartPdf reports reading progress through the last callback and page progress
        // through the one before it. The first page report destroys the reading bar and makes the
        // page bar, so the two bars follow one another. Both callbacks always return true.
        const chart::WriteResult result = chart::WriteChartPdf(
            QString::fromLocal8Bit(out.c_str()), chart::ChartPageLayout(landscape, paper), stores, request,
            [&](int done, int total) {
                readingBar.reset();
                if (!pageBar)
                    pageBar.emplace();
                (*pageBar)(done, total);
                return true;
            },
            [&](std::int64_t done, std::int64_t total) {
                if (readingBar)
                    (*readingBar)(done, total);
                return true;
            });
        // Both bars end here, before any result line is printed.
        readingBar.reset();
        pageBar.reset();
        // Each listed status returns; the final return 2 is reached only for a status value
        // outside the switch.
        switch (result.status) {
        case chart::WriteStatus::Written:
            said << "wrote " << result.pages << (result.pages == 1 ? " page to " : " pages to ")
                 << (toStandardOutput ? std::string("standard output") : out) << "\n";
            return 0;
        case chart::WriteStatus::NothingToPrint:
            // The message depends on the chart: an empty vehicle table, the --only-matched filter,
            // or a lack of --from numbers.
            if (vehicles)
                return Fail("nothing to print: the vehicle table is empty");
            if (request.onlyMatched) {
                std::string names;
                for (std::size_t t = 0; t < request.to.size(); ++t)
                    names += (t == 0 ? "" : t + 1 == request.to.size() ? " or " : ", ") + NameOf(request.to[t]);
                return Fail(
                    "nothing to print: no blank has numbers for both " + NameOf(request.from) + " and " + names);
            }
            return Fail("nothing to print: no blank has a " + NameOf(request.from) + " number");
        case chart::WriteStatus::Cancelled:
            return Fail("cancelled; nothing written");
        case chart::WriteStatus::CannotWrite:
            return Fail("cannot write " + out + ": " + result.error.toLocal8Bit().toStdString());
        }
        return 2;
    } catch (const store::StoreError& e) {
        // A store that cannot be opened or read ends the command with its message.
        return Fail(Utf8(e.what()));
    }
}

} // namespace quintar::admin
