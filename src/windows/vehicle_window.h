#pragma once

// VehicleWindow: the vehicle catalogue. A page of vehicles with, for each,
// the blank of the current lock position in the target supplier's
// numbering, and the profile and note of the selected vehicle's blank.

#include "windows/catalogue_window.h"

class QLabel;
class QLineEdit;
class QPushButton;

namespace quintar {

class VehicleWindow : public CatalogueWindow {
    Q_OBJECT
public:
    explicit VehicleWindow(AppState& state, QWidget* parent = nullptr);
    ~VehicleWindow() override;

    void ApplyVehicleCaptions();
    void ShowLockLabel();
    void FillVehiclePage();
    void FillBlankColumn();
    void ShowVehicleDetails();
    void ShowVehicleNote();

    // The kind of the vehicle whose locks are shown.
    const std::string& VehicleKind() const { return vehicleKind_; }

    void search() override;
    void showPreviousLock() { StepLockPosition(-1); }
    void showNextLock() { StepLockPosition(+1); }
    void showPreviousTarget() { StepTarget(-1); }
    void showNextTarget() { StepTarget(+1); }
    void chooseTarget(int supplier);

signals:
    // The finder chose a blank: the window closes for the key-blank window
    // to show it.
    void blankChosen(int numbering, store::Bookmark row);

private:
    void BuildControls();

    void LoadPage() override;
    void FillOtherColumns() override { FillBlankColumn(); }
    void ShowDetails() override { ShowVehicleDetails(); }
    std::string NoteKeyOfSelection() override;
    void ShowSelectedNote() override;
    void ListPressed(PageList* list, Qt::MouseButton button, QPoint globalPosition, int rowBefore) override;
    void ChooseSupplier(int supplier) override { chooseTarget(supplier); }
    void LanguageChosen() override;
    void ShowFoundBlank(int numbering, store::Bookmark row) override;

    void StepLockPosition(int step);
    void StepTarget(int step);
    void ShowTargetHeadings();
    void SetSearchOpen(bool open);
    // The lock of the current position in the vehicle the cursor stands on.
    std::string LockOf(const store::Table& vehicles) const;
    // The blank a stored lock names, for the stock strip; `catalogued`: the
    // key-blank table stands on it.
    std::optional<ShownBlank> BlankOfLock(const std::string& lock, bool catalogued) const;

    std::array<QLabel*, 5> vehicleHeadings_ {}; // make, type, year, from, to
    QLabel* targetHeading_ = nullptr;
    QLabel* profileHeading_ = nullptr;
    QLabel* lockLabel_ = nullptr;
    QLabel* targetLabel_ = nullptr;
    PageList* blankList_ = nullptr;
    QPushButton* searchButton_ = nullptr;
    QLineEdit* makeBox_ = nullptr;
    QLineEdit* typeBox_ = nullptr;
    QPushButton* exitButton_ = nullptr;

    // The page model's column of the blanks, as the blank list shows it.
    static constexpr int BlankColumn = 4;
    std::vector<std::string> blankColumn_;
    std::string vehicleKind_;
    bool searchOpen_ = false;
};

} // namespace quintar
