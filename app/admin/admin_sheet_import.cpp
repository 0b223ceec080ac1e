/*
 * Turns the import command's arguments into ImportArguments and prints a
 * maintenance::SheetImportReport as text. ParseImportArguments walks the arguments once, hands the
 * three valued options to TakeValue, and sets sheetOptions whenever an option that only a
 * spreadsheet takes appears. PrintSheetReport writes the column mapping, the row counts, one line
 * per issue kind with its first lines, then the conflicts, the moved notes and the sheet notes.
 * Its wording switches between "to add" and "added" depending on dryRun.
 */
#include "admin/admin_sheet_import.h"

#include "admin/admin_support.h"

#include <array>

namespace quintar::admin {

namespace {

using maintenance::RowIssue;

const char* IssueText(RowIssue issue)
{
    // Conflict and Count get no text: PrintSheetReport reports conflicts on their own line, and
    // Count only bounds its loop.
    switch (issue) {
    case RowIssue::NotWindows1252:
        return "a cell holds a character outside Windows-1252";
    case RowIssue::TooLong:
        return "a cell is longer than its field";
    case RowIssue::NothingMapped:
        return "no mapped cell holds anything";
    case RowIssue::KeyTwiceInStore:
        return "its key matches more than one stored row";
    case RowIssue::KeyTwiceInList:
        return "its key came earlier in the list";
    case RowIssue::Conflict:
    case RowIssue::Count:
        break;
    }
    return "";
}

std::string Lines(const maintenance::IssueTally& tally)
{
    std::string text = tally.firstLines.size() == 1 ? " (line " : " (lines ";
    for (std::size_t i = 0; i < tally.firstLines.size(); ++i)
        text += (i ? ", " : "") + std::to_string(tally.firstLines[i]);
    return text + (std::int64_t(tally.firstLines.size()) < tally.rows ? ", ...)" : ")");
}

void PrintMapping(
    const maintenance::SheetImportReport& report, const maintenance::SheetImportOptions& options, std::ostream& out)
{
    const std::vector<maintenance::ColumnRule> rules = maintenance::ColumnsOf(options.kind);
    const maintenance::ColumnMapping& mapping = report.mapping;
    out << "format: " << sheets::FormatName(report.format) << ", headings in line " << report.headingLine << "\n";
    out << "columns:\n";
    for (std::size_t c = 0; c < mapping.headings.size(); ++c) {
        // A non-negative value indexes `rules`, and PictureName gets its own line; any other
        // negative value prints nothing in this loop.
        const int rule = mapping.fieldOfColumn[c];
        if (rule >= 0)
            out << "  " << mapping.headings[c] << " -> " << rules[std::size_t(rule)].name << "\n";
        else if (rule == maintenance::ColumnMapping::PictureName)
            out << "  " << mapping.headings[c] << " -> not stored (pictures are named by the Errebi number)\n";
    }
    const std::vector<std::string> unmapped = mapping.unmapped();
    if (!unmapped.empty()) {
        out << "unmapped columns, ignored:";
        for (std::size_t i = 0; i < unmapped.size(); ++i)
            out << (i ? ", " : " ") << unmapped[i];
        out << "\n";
    }
    // A named key field wins; without one, --update matches by make, type and years; otherwise no
    // matching line is printed.
    if (!report.keyField.empty())
        out << "rows matched by " << report.keyField << "\n";
    else if (options.update)
        out << "rows matched by make, type and years\n";
}

void PrintNotes(const sheets::SheetNotes& notes, std::ostream& out)
{
    if (notes.hiddenRows > 0) {
        out << "hidden rows, read like the others: " << notes.hiddenRows << " (from line";
        for (const std::int64_t line : notes.hiddenLines)
            out << " " << line;
        out << ")\n";
    }
    if (notes.mergedAreas > 0)
        out << "merged cells: " << notes.mergedAreas << " areas, each value read in its first cell only\n";
    if (notes.dateCells > 0)
        out << "dates: " << notes.dateCells << " cells read as YYYY-MM-DD\n";
}

} // namespace

namespace {

// An option that takes a value; a usage message when the value is wrong.
std::optional<std::string> TakeValue(const std::string& option, const std::string& value, ImportArguments& out)
{
    // Any valued option counts as a sheet option, even when its value is then refused.
    out.sheetOptions = true;
    if (option == "--sheet") {
        out.options.sheetName = value;
    } else if (option == "--key") {
        out.options.keyCode = value;
    } else {
        const auto equals = value.find('=');
        // The heading before '=' must not be empty, while the code after it may be; e.g.
        // "Price=PR" adds the pair ("Price", "PR").
        if (equals == std::string::npos || equals == 0)
            return "--column takes HEADING=CODE (CODE - leaves the column out)";
        out.options.overrides.emplace_back(value.substr(0, equals), value.substr(equals + 1));
    }
    return std::nullopt;
}

} // namespace

std::optional<std::string> ParseImportArguments(const std::vector<std::string>& arguments, ImportArguments& out)
{
    for (std::size_t i = 0; i < arguments.size(); ++i) {
        const std::string& argument = arguments[i];
        if (argument == "--commit-per-row") {
            out.commitPerRow = true;
        } else if (argument == "--dry-run") {
            out.options.dryRun = out.sheetOptions = true;
        } else if (argument == "--update") {
            out.options.update = out.sheetOptions = true;
        } else if (argument == "--overwrite") {
            out.options.overwrite = out.sheetOptions = true;
        } else if (argument == "--sheet" || argument == "--key" || argument == "--column") {
            if (i + 1 >= arguments.size())
                return argument + " needs a value";
            if (auto wrong = TakeValue(argument, arguments[++i], out))
                return wrong;
        } else if (argument.rfind("--", 0) == 0 || !out.file.empty()) {
            return "unknown argument \"" + argument + "\"";
        } else {
            out.file = argument;
        }
    }
    if (out.file.empty())
        return "takes one FILE";
    // This is checked after the loop, so the order of --update, --key and --overwrite does not
    // matter.
    if ((out.options.overwrite || !out.options.keyCode.empty()) && !out.options.update)
        return "--key and --overwrite go with --update";
    return std::nullopt;
}

void PrintSheetReport(
    const maintenance::SheetImportReport& report, const maintenance::SheetImportOptions& options, std::ostream& out)
{
    PrintMapping(report, options, out);
    const bool dry = options.dryRun;
    out << "rows read: " << report.rowsRead << "\n"
        << (dry ? "to add: " : "added: ") << report.added << "\n"
        << (dry ? "to update: " : "updated: ") << report.updated << "\n"
        << "unchanged: " << report.unchanged << "\n"
        << "skipped: " << report.skipped << "\n";
    for (std::size_t i = 0; i < std::size_t(RowIssue::Count); ++i) {
        const auto issue = RowIssue(i);
        const maintenance::IssueTally& tally = report.issue(issue);
        // Kinds with no rows are skipped, and Conflict is left for its own line below.
        if (tally.rows == 0 || issue == RowIssue::Conflict)
            continue;
        out << "  " << tally.rows << " because " << IssueText(issue) << Lines(tally) << "\n";
    }
    const maintenance::IssueTally& conflicts = report.issue(RowIssue::Conflict);
    if (conflicts.rows > 0)
        out << "conflicts: " << conflicts.rows << " rows with numbers that differ from the stored ones, "
            << (options.overwrite ? (dry ? "to be replaced" : "replaced") : "kept") << Lines(conflicts) << "\n";
    if (report.notesMoved > 0)
        out << "notes moved with their blank's new number: " << report.notesMoved << "\n";
    PrintNotes(report.notes, out);
}

} // namespace quintar::admin
