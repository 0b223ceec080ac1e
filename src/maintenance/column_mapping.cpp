/*
 * Maps the heading row of a key-blank or vehicle sheet to field rules, each rule being an index
 * into the kind's column list. Headings are compared in folded form and looked up in an alias
 * table, built once per kind. Overrides are applied first and fix their columns. The remaining
 * columns then take the rule their alias names, as long as no column holds it yet. A column left
 * without a rule is Unmapped.
 */
#include "maintenance/column_mapping.h"

#include "catalogue/catalogue_menus.h"
#include "sheets/sheet_text.h"
#include "store/catalogue_schema.h"
#include "text/win1252.h"
#include "vehicle/vehicle_texts.h"

#include <QString>

#include <map>
#include <stdexcept>

namespace quintar::maintenance {

namespace {

using Aliases = std::multimap<std::string, int>; // folded name → rule

// Each name is stored twice: once with umlauts spelled out ("Schlüssel" → "schluessel") and once
// plain ("schlussel"). A pair already present under the same rule is skipped. The same folded name
// under a different rule is kept, and RuleOf then finds the name ambiguous.
void AddAlias(Aliases& aliases, const std::string& utf8, int rule)
{
    for (const bool plain : { false, true }) {
        const std::string folded = FoldHeading(utf8, plain);
        // A name with no letters or digits folds to nothing and is not stored.
        if (folded.empty())
            continue;
        const auto [first, last] = aliases.equal_range(folded);
        bool known = false;
        for (auto it = first; it != last; ++it)
            known = known || it->second == rule;
        if (!known)
            aliases.emplace(folded, rule);
    }
}

void AddAlias1252(Aliases& aliases, const char* text1252, int rule)
{
    AddAlias(aliases, sheets::Utf8FromWindows1252(text1252), rule);
}

Aliases KeyBlankAliases()
{
    Aliases aliases;
    // For key blanks, the rule number is the supplier's index. The supplier's field code, display
    // name and menu caption all lead to it.
    for (int s = 0; s < SupplierCount; ++s) {
        const auto index = std::size_t(s);
        AddAlias1252(aliases, Suppliers()[index].fieldCode, s);
        AddAlias1252(aliases, Suppliers()[index].displayName, s);
        AddAlias1252(aliases, SupplierMenuItems()[index].caption, s);
    }
    // These names are ASCII, so they go in directly rather than through the Windows-1252
    // conversion.
    for (const char* picture : { "Bild", "Bildname", "Picture", "Picture name", "Profilbild" })
        AddAlias(aliases, picture, ColumnMapping::PictureName);
    return aliases;
}

Aliases VehicleAliases()
{
    const std::vector<ColumnRule> rules = VehicleColumns();
    Aliases aliases;
    for (std::size_t r = 0; r < rules.size(); ++r)
        AddAlias(aliases, rules[r].name, int(r));
    // Positions in VehicleColumns(): MARKE 0, BJ_VON 1, BJ_BIS 2, TYP 3, the
    // locks 4-8, FZ_TYP 9.
    for (int language = 1; language <= 5; ++language) {
        const vehicle::VehicleCaptions* captions = vehicle::VehicleCaptionsFor(language);
        AddAlias1252(aliases, captions->label1, 0);
        AddAlias1252(aliases, captions->label3, 1);
        AddAlias1252(aliases, captions->label4, 2);
        AddAlias1252(aliases, captions->label2, 3);
        // Lock labels 1 to 5 map to rules 4 to 8, in both their AUTO and MOTORRAD wording. A
        // language that has no such label adds nothing.
        for (int position = 1; position <= 5; ++position)
            for (const char* kind : { "AUTO", "MOTORRAD" })
                if (const auto name = vehicle::LockLabelText(language, position, kind))
                    AddAlias1252(aliases, name->c_str(), 3 + position);
    }
    return aliases;
}

const Aliases& AliasesOf(ListKind kind)
{
    // Function-local statics: each table is built on the first call and reused after that. Any
    // kind other than KeyBlanks gets the vehicle table.
    static const Aliases keyBlanks = KeyBlankAliases();
    static const Aliases vehicles = VehicleAliases();
    return kind == ListKind::KeyBlanks ? keyBlanks : vehicles;
}

// The rule a heading names, or Unmapped; a name two rules share maps to none.
int RuleOf(const Aliases& aliases, const std::string& heading)
{
    // Both folded forms are looked up. If any two hits disagree, the heading is ambiguous and gets
    // no rule. Example: "Bild" gives PictureName in both forms, so it maps to PictureName.
    int found = ColumnMapping::Unmapped;
    for (const bool plain : { false, true }) {
        const auto [first, last] = aliases.equal_range(FoldHeading(heading, plain));
        for (auto it = first; it != last; ++it) {
            if (found != ColumnMapping::Unmapped && found != it->second)
                return ColumnMapping::Unmapped;
            found = it->second;
        }
    }
    return found;
}

bool Taken(const std::vector<int>& fieldOfColumn, int rule)
{
    // Negative rules never count as taken, so any number of columns can be Unmapped.
    return rule >= 0 && std::find(fieldOfColumn.begin(), fieldOfColumn.end(), rule) != fieldOfColumn.end();
}

} // namespace

std::string FoldHeading(const std::string& utf8, bool plainVowels)
{
    // Case folding comes first, so "Ä" has become "ä" before it is replaced.
    QString text = QString::fromUtf8(utf8).toCaseFolded();
    if (!plainVowels)
        text.replace(QChar(0xE4), QStringLiteral("ae"))
            .replace(QChar(0xF6), QStringLiteral("oe"))
            .replace(QChar(0xFC), QStringLiteral("ue"));
    text.replace(QChar(0xDF), QStringLiteral("ss"));
    // Decomposition splits each accented letter into its base letter and a combining mark. The
    // mark then fails the a-z test and is dropped, so "é" → "e", and in plain mode "ü" → "u".
    // Spaces and all other characters are dropped too, so "Picture name" → "picturename".
    text = text.normalized(QString::NormalizationForm_D);
    std::string folded;
    for (const QChar c : text)
        if ((c >= u'a' && c <= u'z') || (c >= u'0' && c <= u'9'))
            folded.push_back(char(c.unicode()));
    return folded;
}

std::vector<std::string> ColumnMapping::unmapped() const
{
    std::vector<std::string> names;
    // Only non-empty headings are listed, in column order.
    for (std::size_t c = 0; c < headings.size(); ++c)
        if (fieldOfColumn[c] == Unmapped && !headings[c].empty())
            names.push_back(headings[c]);
    return names;
}

bool ColumnMapping::any() const
{
    return std::any_of(fieldOfColumn.begin(), fieldOfColumn.end(), [](int rule) { return rule >= 0; });
}

int ColumnMapping::columnOf(int field) const
{
    const auto it = std::find(fieldOfColumn.begin(), fieldOfColumn.end(), field);
    // Gives the first column holding `field`, or -1 if none does.
    return it == fieldOfColumn.end() ? -1 : int(it - fieldOfColumn.begin());
}

ColumnMapping MapColumns(
    ListKind kind, const std::vector<std::string>& headings, const std::vector<ColumnOverride>& overrides)
{
    const std::vector<ColumnRule> rules = ColumnsOf(kind);
    ColumnMapping mapping;
    mapping.headings = headings;
    mapping.fieldOfColumn.assign(headings.size(), ColumnMapping::Unmapped);
    std::vector<bool> fixed(headings.size(), false);
    for (const auto& [heading, code] : overrides) {
        std::size_t column = 0;
        // Each override's heading is matched against the row with the default folding; the first
        // column that matches is used.
        while (column < headings.size() && FoldHeading(headings[column]) != FoldHeading(heading))
            ++column;
        if (column == headings.size())
            throw std::invalid_argument("keine Spalte " + PathText(heading)
                + " in der \xDC"
                  "berschriftenzeile");
        int rule = ColumnMapping::Unmapped;
        // If several rule names match, the last one wins. An empty code or "-" leaves the rule
        // Unmapped, which pins the column to no field.
        for (std::size_t r = 0; r < rules.size(); ++r)
            if (FoldHeading(rules[r].name) == FoldHeading(code))
                rule = int(r);
        if (rule == ColumnMapping::Unmapped && !code.empty() && code != "-")
            throw std::invalid_argument("kein Feld " + PathText(code) + " (Felder: "
                + (kind == ListKind::KeyBlanks ? std::string("ORG ... TAY") : std::string("MARKE ... FZ_TYP"))
                + ", oder - f\xFCr keins)");
        // If another column already holds the rule, that column loses it, so the later override
        // wins.
        if (Taken(mapping.fieldOfColumn, rule))
            mapping.fieldOfColumn[std::size_t(mapping.columnOf(rule))] = ColumnMapping::Unmapped;
        mapping.fieldOfColumn[column] = rule;
        // Fixed columns are skipped by the alias pass, so an override always holds.
        fixed[column] = true;
    }
    const Aliases& aliases = AliasesOf(kind);
    // Columns are taken in order, and the first one that aliases to a rule gets it. Example: with
    // "Bild" and then "Picture", both name PictureName. "Bild" gets the rule and "Picture" stays
    // Unmapped.
    for (std::size_t c = 0; c < headings.size(); ++c) {
        if (fixed[c])
            continue;
        const int rule = RuleOf(aliases, headings[c]);
        if (!Taken(mapping.fieldOfColumn, rule))
            mapping.fieldOfColumn[c] = rule;
    }
    return mapping;
}

} // namespace quintar::maintenance
