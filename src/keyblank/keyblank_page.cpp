/*
 * Supplies the key-blank page's rules and two search helpers. The rules take the master supplier
 * from the settings to pick the index, seek past BlankKey to reach the first numbered blank, and
 * read each row as two unscrambled numbers, one from the master's field and one from the target's.
 * FindInSuppliers switches the same cursor to one supplier's index after another, looking for an
 * exact number.
 */
#include "keyblank/keyblank_page.h"

#include "store/catalogue_schema.h"
#include "text/scramble.h"
#include "text/win1252.h"

namespace quintar {

namespace {
std::string ReadNumber(const store::Table& keyBlanks, int field)
{
    // If a field cannot be read or unscrambled, the exception becomes an empty number, so one bad
    // field does not stop the page from filling.
    try {
        return UnscrambleText(keyBlanks.Text(field));
    } catch (const std::exception&) {
        return {};
    }
}
} // namespace

std::string KeyBlankPageRules::PageIndex() const
{
    const int master = state_.Settings.MasterSupplier();
    // A master supplier outside 0 ... SupplierCount-1 gives an empty index name.
    return master >= 0 && master < SupplierCount ? Suppliers()[static_cast<std::size_t>(master)].fieldCode : "";
}

bool KeyBlankPageRules::SeekFirstPage(store::Table& table) const
{
    // Seeking strictly past BlankKey skips the blanks without a master number, which keeps them
    // off the page.
    table.Seek(">", BlankKey);
    return !table.NoMatch();
}

PageRow KeyBlankPageRules::ReadRow(const store::Table& table) const
{
    // Supplier numbers serve directly as field numbers: element 0 is the master's number and
    // element 1 the target's.
    return { ReadNumber(table, state_.Settings.MasterSupplier()), ReadNumber(table, state_.Settings.TargetSupplier()) };
}

std::string NormalisedSearchText(const std::string& text)
{
    return UpperCase1252(TrimBlanks(text));
}

std::optional<int> FindInSuppliers(store::Table& keyBlanks, const std::string& text, int from)
{
    const std::string key = ScrambleText(text);
    // The comparison uses the scrambled key after a round trip, so it is made against the same
    // form a field's text unscrambles to.
    const std::string wanted = UnscrambleText(key);
    // A negative `from` starts at supplier 0.
    for (int s = from < 0 ? 0 : from; s < SupplierCount; ++s) {
        keyBlanks.SetIndex(Suppliers()[static_cast<std::size_t>(s)].fieldCode);
        keyBlanks.Seek("=", key);
        if (keyBlanks.NoMatch())
            continue;
        // Only the first blank in this supplier's order is looked at.
        if (UnscrambleText(keyBlanks.Text(s)) == wanted)
            return s;
    }
    return std::nullopt;
}

} // namespace quintar
