#pragma once

// The key-blank page: blanks in the master supplier's numbering beside the
// same blanks in the target supplier's, and the searches over them.

#include "catalogue/page_model.h"
#include "shell/app_state.h"

#include <optional>
#include <string>

namespace quintar {

// Key blanks page along the master supplier's index from its first numbered
// blank; blanks without a master number stay off the page. A row is the
// master's and the target's plain number.
class KeyBlankPageRules final : public PageRules {
public:
    explicit KeyBlankPageRules(AppState& state)
        : state_(state)
    {
    }
    store::Table* Cursor() const override { return state_.KeyBlanks.table.get(); }
    std::string PageIndex() const override;
    bool SeekStart(store::Table& table) const override { return SeekFirstPage(table); }
    bool SeekFirstPage(store::Table& table) const override;
    PageRow ReadRow(const store::Table& table) const override;
    bool KeepsBlankKeysOff() const override { return true; }

private:
    AppState& state_;
};

// The search text of a search box: trimmed of blanks and upper-cased.
std::string NormalisedSearchText(const std::string& text);

// One continue of the general search: tries the suppliers `from` ... 19 in
// turn, each with its own index, for a blank whose number is exactly `text`.
// Returns the supplier of the first hit with the cursor on that blank and the
// index of that supplier current; nothing when no supplier has the number
// (the index is then the last one tried and the cursor undefined).
std::optional<int> FindInSuppliers(store::Table& keyBlanks, const std::string& text, int from);

} // namespace quintar
