#pragma once

// KeyBlankWindow: the key-blank cross-reference catalogue. A page of 17
// blanks in the master supplier's numbering beside the same blanks in the
// target supplier's numbering, the profile and note of the selected blank,
// the plain and the general search.

#include "windows/catalogue_window.h"

#include <optional>
#include <utility>

class QFrame;
class QLabel;
class QLineEdit;
class QPushButton;

namespace quintar {

class KeyBlankWindow : public CatalogueWindow {
    Q_OBJECT
public:
    explicit KeyBlankWindow(AppState& state, QWidget* parent = nullptr);
    ~KeyBlankWindow() override;

    void ApplyCaptions();
    void FillKeyBlankPage();
    void ShowKeyBlankDetails();

    // The page starts at `row` of the key-blank table in `masterSupplier`'s
    // numbering, row 0 selected, as a general-search hit shows it. False
    // (the page as it was) when the row is gone.
    bool ShowBlank(store::Bookmark row, int masterSupplier);
    // Shows a blank the finder chose as a general search hit shows one: the
    // general search ends, `numbering` becomes the master, and the page starts
    // at `row` with row 0 highlighted. Before the window's load, its load
    // ends so.
    void ShowChosenBlank(int numbering, store::Bookmark row);

    bool SearchBoxOpen() const { return searchOpen_; }
    bool GeneralSearchOn() const;

    void search() override;
    void showPreviousTarget();
    void showNextTarget();
    void chooseMaster(int supplier);
    // F2: the general search on or off.
    void toggleGeneralSearch();
    // F3: the next supplier whose numbering has the searched text.
    void searchNext();

private:
    void BuildControls();
    void BuildSearchItems();

    void LoadPage() override;
    void ShowDetails() override { ShowKeyBlankDetails(); }
    std::string NoteKeyOfSelection() override;
    void ShowSelectedNote() override;
    void ChooseSupplier(int supplier) override { chooseMaster(supplier); }
    void LanguageChosen() override;
    void ShowFoundBlank(int numbering, store::Bookmark row) override { ShowChosenBlank(numbering, row); }
    void TableRenewed() override { searchSavedPosition_.reset(); }
    void ListPressed(PageList* list, Qt::MouseButton button, QPoint globalPosition, int rowBefore) override;

    void StepTarget(int step);
    void KeepTargetOffMaster();
    void OpenSearchBox();
    void CloseSearchBox();
    // `supplier` becomes the master: the page follows its numbering.
    void SetMaster(int supplier, bool seekStart);
    // The general search ends on the master it began on; `backToStart`
    // returns the page to where it began, too.
    void EndGeneralSearch(bool backToStart);
    bool HasBlanks() const;

    QLabel* masterHeading_ = nullptr;
    PageList* masterList_ = nullptr;
    QPushButton* searchButton_ = nullptr;
    QLineEdit* searchBox_ = nullptr;
    QLabel* targetHeading_ = nullptr;
    QLabel* profileHeading_ = nullptr;
    QPushButton* exitButton_ = nullptr;
    QAction* generalSearchItem_ = nullptr;
    QAction* searchNextItem_ = nullptr;

    bool searchOpen_ = false;
    // The general search, kept while the window is open.
    int searchSavedSupplier_ = 0;
    std::optional<store::Bookmark> searchSavedPosition_;
    bool searchFromStart_ = false;
    std::optional<std::pair<int, store::Bookmark>> chosenBeforeLoad_;
};

} // namespace quintar
