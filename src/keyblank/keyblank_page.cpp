#include "keyblank/keyblank_page.h"

#include "store/catalogue_schema.h"
#include "text/scramble.h"
#include "text/win1252.h"

namespace quintar {

namespace {
std::string ReadNumber(const store::Table& keyBlanks, int field)
{
    try {
        return UnscrambleText(keyBlanks.Text(field));
    } catch (const std::exception&) {
        return {};
    }
}
} // namespace

std::vector<PageRow> ReadKeyBlankPage(store::Table& keyBlanks, int masterField, int targetField, int rows)
{
    std::vector<PageRow> page;
    if (keyBlanks.EOF() || keyBlanks.BOF())
        return page;
    const store::Bookmark pageStart = keyBlanks.GetBookmark();
    for (int i = 0; i < rows; ++i) {
        page.push_back({ReadNumber(keyBlanks, masterField), ReadNumber(keyBlanks, targetField)});
        try {
            keyBlanks.MoveNext();
        } catch (const std::exception&) {
            break; // a row we cannot pass ends the page rather than repeating it
        }
        if (keyBlanks.EOF())
            break;
    }
    keyBlanks.SetBookmark(pageStart);
    return page;
}

void StepForward(store::Table& keyBlanks, int count)
{
    for (int i = 0; i < count; ++i) {
        keyBlanks.MoveNext();
        if (keyBlanks.EOF()) {
            keyBlanks.MoveLast();
            return;
        }
    }
}

void StepBack(store::Table& keyBlanks, int count)
{
    for (int i = 0; i < count; ++i) {
        keyBlanks.MovePrevious();
        if (keyBlanks.BOF()) {
            keyBlanks.MoveFirst();
            return;
        }
    }
}

bool SeekFirstNumbered(store::Table& keyBlanks)
{
    keyBlanks.Seek(">", NoNumber);
    return !keyBlanks.NoMatch();
}

std::string NormalisedSearchText(const std::string& text)
{
    return UpperCase1252(TrimBlanks(text));
}

std::optional<int> FindInSuppliers(store::Table& keyBlanks, const std::string& text, int from)
{
    const std::string key = ScrambleText(text);
    const std::string wanted = UnscrambleText(key);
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
