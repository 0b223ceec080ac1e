#pragma once

// FinderWindow: one text box, and as the user types every blank whose number
// in any numbering is the text or begins with it (blanks, "-", ".", "/", "_"
// and case aside), with the selected blank's profile beside the list. Enter
// or a double-click chooses a result, Esc closes without one.

#include "finder/finder_sources.h"
#include "finder/number_search.h"

#include <QDialog>
#include <QTimer>

#include <functional>
#include <memory>
#include <optional>

class QLabel;
class QLineEdit;
class QTreeView;

namespace quintar {

class PictureArea;

namespace finder {

class FinderResultModel;

// "&Finden…" in the interface language (1 English … 5 Spanish).
std::string FinderMenuCaption(int language);

// A number found with its first `worn` characters dropped, as the list marks
// it: "(H)U66", "(QX)102".
std::string WornNumberText(const std::string& number, int worn);

// The count line below a full list in the interface language: "… und 1.507
// weitere", "… und mehr als 10.000 weitere" in German.
std::string FurtherResultsText(std::int64_t further, bool capped, int language);

// The heading of the result list's numbering (0), number (1), count (3) and
// stock (4) columns in the interface language; the target's column (2) is
// headed by the target's maker and has none here.
std::string FinderColumnHeading(int column, int language);

// How many blanks the shop holds of a blank and its equivalents; nothing
// when it holds none of them.
using StockHeld = std::function<std::optional<int>(const BlankNumbers& blank)>;

class FinderWindow : public QDialog {
    Q_OBJECT
public:
    // `targetNumbering`: the calling window's target; its numbers stand in
    // the third column. `stockHeld` fills the stock column (none: no such column).
    FinderWindow(
        const FinderSources& sources, int targetNumbering, QWidget* parent = nullptr, StockHeld stockHeld = {});
    ~FinderWindow() override;

    // The result chosen with Enter or a double-click.
    const std::optional<FoundNumber>& Chosen() const { return chosen_; }

    // Runs the search for the text in the box and shows its results.
    void ShowResults();
    int ResultCount() const; // rows shown, the count line aside
    int SelectedResult() const;
    bool Counting() const { return count_ != nullptr; }

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    void MoveSelection(int rows);
    void SelectResult(int row);
    void ShowSelectedPicture();
    void Choose(int row);
    void CountFurther();
    void ReportIndexFailure();

    FinderSources sources_;
    QLineEdit* Text1 = nullptr;
    QLabel* Label1 = nullptr; // "Index wird aufgebaut…" until the index can be read
    QTreeView* List1 = nullptr;
    PictureArea* Picture1 = nullptr;
    std::unique_ptr<FinderResultModel> model_;
    std::optional<FoundNumber> chosen_;
    std::unique_ptr<FurtherCount> count_;
    QTimer countTimer_;
    std::string shownPicture_;
};

} // namespace finder
} // namespace quintar
