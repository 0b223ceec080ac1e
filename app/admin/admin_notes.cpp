/*
 * Implements notes export and notes import, moving the per-blank notes to and from a three-column
 * CSV of supplier code, number and note. Export reads the notes in key order and splits each key
 * back into code and number. Import reads and checks the whole file before opening the store. It
 * then adds, keeps or replaces notes within one transaction. Heading serves both as the export's
 * first line and as the first record import requires, so an exported file can be imported again.
 */
#include "admin/admin_server_tools.h"
#include "admin/admin_support.h"

#include "catalogue/blank_details.h"
#include "store/catalogue_schema.h"
#include "store/server_store.h"
#include "store/transaction.h"
#include "text/win1252.h"

#include <filesystem>
#include <fstream>
#include <iostream>
#include <sstream>

namespace quintar::admin {

namespace {

constexpr const char* KeyField = "BEZEICHNUNG";
constexpr const char* TextField = "NOTIZ";
// Import compares its first record with this exact vector, so the header names must match byte for
// byte.
const std::vector<std::string> Heading { "supplier_code", "number", "note" };

// A note key split into its supplier's field code and the plain number;
// false for a key of another form.
bool SplitKey(const std::string& key, std::string& code, std::string& number)
{
    if (key.empty())
        return false;
    // The first byte gives the length of the code. For example, "\x03ABC123" splits into code
    // "ABC" and number "123".
    const auto length = static_cast<unsigned char>(key[0]);
    // The number must be at least one character, so a key with only a code, or with a zero length,
    // is rejected.
    if (length == 0 || key.size() <= 1u + length)
        return false;
    code = key.substr(1, length);
    number = key.substr(1u + length);
    return true;
}

// The records of RFC 4180 CSV (quoted fields may hold commas, quotes and
// line breaks; lines end in LF or CRLF). Throws std::runtime_error naming
// the line of a quote left open.
// NOLINTNEXTLINE(readability-function-cognitive-complexity): older than the check; split it when next changed
std::vector<std::vector<std::string>> ReadCsv(const std::string& text, std::vector<int>& lines)
{
    std::vector<std::vector<std::string>> records;
    // A UTF-8 byte order mark at the very start is skipped; one anywhere else is kept as text.
    std::size_t pos = text.rfind("\xEF\xBB\xBF", 0) == 0 ? 3 : 0; // a byte order mark
    int line = 1;
    while (pos < text.size()) {
        std::vector<std::string> fields(1);
        // lines runs parallel to records and holds each record's starting line for error messages;
        // blank lines are popped again below.
        lines.push_back(line);
        const int start = line;
        bool quoted = false, ended = false;
        for (; pos < text.size() && !ended; ++pos) {
            const char c = text[pos];
            if (quoted) {
                // Inside quotes, a doubled quote stands for one quote character. For example,
                // "b""c" yields b"c.
                if (c == '"' && pos + 1 < text.size() && text[pos + 1] == '"') {
                    fields.back() += '"';
                    ++pos;
                } else if (c == '"') {
                    quoted = false;
                } else {
                    // A line break inside a quoted field stays in the field but still advances the
                    // line count, so later messages name the right line.
                    line += c == '\n';
                    fields.back() += c;
                }
            } else if (c == '"') {
                quoted = true;
            } else if (c == ',') {
                fields.emplace_back();
            } else if (c == '\n') {
                ++line;
                ended = true;
            } else if (c != '\r' || pos + 1 >= text.size() || text[pos + 1] != '\n') {
                fields.back() += c;
            }
        }
        if (quoted)
            throw std::runtime_error("line " + std::to_string(start) + ": a quoted field is not closed");
        // A record that is one empty field, such as an empty line, is not kept.
        if (!(fields.size() == 1 && fields[0].empty())) // blank lines are no records
            records.push_back(std::move(fields));
        else
            lines.pop_back();
    }
    return records;
}

std::unique_ptr<store::Database> OpenNotes(const AdminContext& context, bool makeMissing)
{
    // Only import asks for this. It creates the notes store on the server, or the local file, when
    // it is missing. Export opens the store as it is.
    if (makeMissing) {
        if (!context.server.empty()) {
            store::CreateServerDatabaseIfMissing(store::ServerAddress(context.server), schema::NotesStore,
                schema::NotesTableName, [](store::Database& notes) { CreateNotesTable(notes); });
        } else if (!std::filesystem::exists(context.dataDirectory + schema::NotesStore)) {
            std::unique_ptr<store::Database> made
                = store::Database::CreateDatabase(context.dataDirectory + schema::NotesStore);
            CreateNotesTable(*made);
            made->Close();
        }
    }
    return OpenCatalogueStore(context, schema::NotesStore);
}

int ExportNotes(const AdminContext& context, const std::string& file)
{
    // The whole output is built in memory. A store error therefore returns before the target file
    // is opened or truncated.
    std::string out = CsvLine(Heading);
    std::int64_t count = 0;
    try {
        std::unique_ptr<store::Database> db = OpenNotes(context, false);
        std::unique_ptr<store::Table> notes = db->OpenTable(schema::NotesTableName);
        notes->SetIndex(KeyField);
        for (notes->MoveFirst(); !notes->EOF(); notes->MoveNext()) {
            const std::string key = notes->Text(KeyField);
            const std::string text = notes->Text(TextField);
            std::string code, number;
            // Keys with an empty note are skipped silently and are not counted.
            if (text.empty())
                continue;
            if (!SplitKey(key, code, number)) {
                std::cerr << "quintar-admin: notes export: left out the note under the key \"" << Utf8(key)
                          << "\", which names no blank\n";
                continue;
            }
            // The code and number are converted with Utf8; the note text is written as stored.
            out += CsvLine({ Utf8(code), Utf8(number), text }); // notes are kept as UTF-8
            ++count;
        }
        notes->Close();
        db->Close();
    } catch (const store::StoreError& error) {
        return Fail("notes export: " + Utf8(error.what()));
    }
    if (file == "-") {
        std::cout << out << std::flush;
        return std::cout ? 0 : Fail("notes export: cannot write the notes");
    }
    std::ofstream target(file, std::ios::binary | std::ios::trunc);
    if (!(target << out) || !target.flush())
        return Fail("notes export: cannot write " + file);
    std::cerr << "exported " << count << (count == 1 ? " note" : " notes") << " to " << file << "\n";
    return 0;
}

struct ImportedNote {
    std::string key, code, number, text;
};

// NOLINTNEXTLINE(readability-function-cognitive-complexity): older than the check; split it when next changed
int ImportNotes(const AdminContext& context, const std::string& file, bool overwrite)
{
    std::ifstream in(file, std::ios::binary);
    if (!in)
        return Fail("notes import: cannot read " + file);
    std::stringstream content;
    content << in.rdbuf();
    // Every record is checked before the store is opened. A single bad line fails the import
    // before any note is written.
    std::vector<ImportedNote> notes;
    try {
        std::vector<int> lines;
        const std::vector<std::vector<std::string>> records = ReadCsv(content.str(), lines);
        if (records.empty() || records[0] != Heading)
            throw std::runtime_error("the first line must be supplier_code,number,note");
        for (std::size_t r = 1; r < records.size(); ++r) {
            const std::vector<std::string>& fields = records[r];
            const std::string at = "line " + std::to_string(lines[r]) + ": ";
            if (fields.size() != 3)
                throw std::runtime_error(at + "needs three fields, supplier_code,number,note");
            const int supplier = FindSupplier(fields[0]);
            if (supplier < 0)
                throw std::runtime_error(at + "no supplier \"" + fields[0] + "\"");
            const std::string code = Suppliers()[static_cast<std::size_t>(supplier)].fieldCode;
            // The number must survive conversion to the catalogue's text and back. If Utf8 of the
            // converted number differs from the trimmed field, some character was lost.
            const std::string number = TrimBlanks(PathText(fields[1]));
            if (Utf8(number) != TrimBlanks(fields[1]))
                throw std::runtime_error(
                    at + "the number \"" + fields[1] + "\" has a character the catalogue cannot hold");
            const std::string key = NoteKey(code, number);
            if (key.empty())
                throw std::runtime_error(at + "no number");
            // A key longer than 30 characters is refused.
            if (key.size() > 30)
                throw std::runtime_error(at + "the number \"" + fields[1] + "\" is too long for a note's key");
            if (!fields[2].empty()) // an empty note changes nothing
                notes.push_back({ key, code, number, fields[2] });
        }
    } catch (const std::runtime_error& error) {
        return Fail("notes import: " + file + ": " + error.what() + "; nothing was imported");
    }

    std::int64_t added = 0, same = 0, replaced = 0;
    // These point into notes, which stays alive until the report is printed.
    std::vector<const ImportedNote*> differing;
    try {
        std::unique_ptr<store::Database> db = OpenNotes(context, true);
        std::unique_ptr<store::Table> table = db->OpenTable(schema::NotesTableName);
        table->SetIndex(KeyField);
        // All or nothing.
        store::Transaction importing(*db);
        for (const ImportedNote& note : notes) {
            table->Seek("=", note.key);
            if (table->NoMatch()) {
                table->AddNew();
                table->SetValue(KeyField, note.key);
                table->SetValue(TextField, note.text);
                table->Update();
                ++added;
            } else if (table->Text(TextField) == note.text) {
                ++same;
            } else if (overwrite) {
                table->Edit();
                table->SetValue(TextField, note.text);
                table->Update();
                ++replaced;
            } else {
                // Without --overwrite a different stored text is kept, and the note is listed in
                // the report.
                differing.push_back(&note);
            }
        }
        importing.Commit();
        table->Close();
        db->Close();
    } catch (const store::StoreError& error) {
        return Fail("notes import: " + Utf8(error.what()) + "; nothing was imported");
    }
    std::cout << "added " << added << ", " << same << " already the same";
    if (overwrite)
        std::cout << ", replaced " << replaced;
    std::cout << "\n";
    if (!differing.empty()) {
        std::cout << differing.size() << (differing.size() == 1 ? " note differs" : " notes differ")
                  << " and kept the stored text (--overwrite replaces it):\n";
        for (const ImportedNote* note : differing)
            std::cout << "  " << Utf8(note->code) << " " << Utf8(note->number) << "\n";
    }
    return 0;
}

} // namespace

// notes export FILE | notes import FILE [--overwrite]
int NotesCommand(const AdminContext& context, const std::vector<std::string>& arguments)
{
    // Exactly "export FILE", where "-" means stdout. Otherwise "import FILE", optionally followed
    // by "--overwrite" as the third word and nothing else.
    if (arguments.size() == 2 && arguments[0] == "export")
        return ExportNotes(context, arguments[1]);
    if (arguments.size() >= 2 && arguments.size() <= 3 && arguments[0] == "import"
        && (arguments.size() == 2 || arguments[2] == "--overwrite"))
        return ImportNotes(context, arguments[1], arguments.size() == 3);
    return Fail("notes needs export FILE or import FILE [--overwrite]");
}

} // namespace quintar::admin
