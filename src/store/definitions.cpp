/*
 * Checks table and index definitions before an engine makes them, and turns index field lists into
 * field positions. SplitFieldList parses the semicolon lists that IndexFields and CheckNewIndex
 * both read. CheckNewTable checks each field, then checks each index against a copy holding only
 * the indexes listed before it, so two indexes of the new table with the same name are caught too.
 * Names are compared after Fold, so names that differ only in case count as the same.
 */
#include "store/definitions.h"

#include "text/win1252.h"

namespace quintar::store {

namespace {

// An empty name or one with an embedded NUL byte is rejected.
void CheckName(const std::string& name, const char* what)
{
    if (name.empty() || name.find('\0') != std::string::npos)
        throw StoreError(std::string("Ung\xFCltiger Name f\xFCr ") + what + ": \"" + name + "\"");
}

} // namespace

std::string Fold(const std::string& name)
{
    return UpperCase1252(name);
}

std::vector<std::string> SplitFieldList(const std::string& fields)
{
    std::vector<std::string> out;
    std::size_t start = 0;
    // The `<=` runs the loop once more after the last ';', so a trailing part is taken. For
    // example, "A;;B;" gives the parts "A", "", "B" and "", and only A and B are kept; an empty
    // string yields nothing.
    while (start <= fields.size()) {
        std::size_t end = fields.find(';', start);
        if (end == std::string::npos)
            end = fields.size();
        std::string part = fields.substr(start, end - start);
        const auto first = part.find_first_not_of(' ');
        const auto last = part.find_last_not_of(' ');
        // Only spaces are trimmed, and a part made only of spaces becomes empty and is dropped.
        part = first == std::string::npos ? std::string() : part.substr(first, last - first + 1);
        // Only one leading '+' is removed, and spaces after it are not trimmed again, so "+ TYP"
        // is kept as " TYP".
        if (!part.empty() && part[0] == '+') // ascending, the only order there is
            part.erase(0, 1);
        if (!part.empty())
            out.push_back(part);
        start = end + 1;
    }
    return out;
}

std::vector<int> IndexFields(const TableDef& def, const Index& index)
{
    std::vector<int> positions;
    for (const std::string& f : SplitFieldList(index.Fields))
        positions.push_back(def.FieldIndex(f));
    return positions;
}

void CheckNewTable(const TableDef& def)
{
    CheckName(def.Name, "Tabelle");
    if (def.Fields.empty())
        throw StoreError("Tabelle ohne Felder: " + def.Name);
    for (std::size_t i = 0; i < def.Fields.size(); ++i) {
        const Field& f = def.Fields[i];
        CheckName(f.Name, "Feld");
        // Any lookup result other than the field's own position is taken as a duplicate name.
        if (def.FieldIndex(f.Name) != static_cast<int>(i))
            throw StoreError("Feld doppelt: " + f.Name);
        // Only text and memo fields are accepted, and a text field needs a size from 1 to 255.
        if (f.Type != TypeText && f.Type != TypeMemo)
            throw StoreError("Ung\xFCltiger Feldtyp f\xFCr Feld " + f.Name + ": " + std::to_string(f.Type));
        if (f.Type == TypeText && (f.Size < 1 || f.Size > 255))
            throw StoreError("Ung\xFCltige Feldgr\xF6\xDF"
                             "e f\xFCr Feld "
                + f.Name + ": " + std::to_string(f.Size));
    }
    TableDef made = def;
    made.Indexes.clear();
    for (const Index& index : def.Indexes) {
        CheckNewIndex(made, index);
        made.Indexes.push_back(index);
    }
}

void CheckNewIndex(const TableDef& def, const Index& index)
{
    CheckName(index.Name, "Index");
    // Folded names are compared, so an index name that differs only in case from an existing one
    // is refused.
    for (const Index& existing : def.Indexes)
        if (Fold(existing.Name) == Fold(index.Name))
            throw StoreError("Index existiert bereits: " + index.Name + " (Tabelle " + def.Name + ")");
    const std::vector<std::string> names = SplitFieldList(index.Fields);
    if (names.empty())
        throw StoreError("Index ohne Felder: " + index.Name);
    for (const std::string& n : names)
        if (def.FieldIndex(n) < 0)
            throw StoreError("Feld nicht gefunden: " + n + " (Index " + index.Name + ")", StoreErrorKind::NotFound);
}

} // namespace quintar::store
