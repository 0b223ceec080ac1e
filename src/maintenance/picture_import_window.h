#pragma once

// PictureImportWindow (form "bildimport"): loads every file of a folder into
// the picture store, or empties the store. Shown modally from the key-blank
// window's hidden "Bild Import" item.

#include "store/store.h"

#include <QDialog>

#include <string>

class QComboBox;
class QListWidget;
class QListWidgetItem;
class QPushButton;

namespace quintar::maintenance {

class PictureImportWindow : public QDialog {
    Q_OBJECT
public:
    // `pictures`: the picture store's table, which the window fills and empties.
    explicit PictureImportWindow(store::Table& pictures, QWidget* parent = nullptr);

    // Centres the window on the screen.
    void Form_Load();

    // Makes `folder` (bytes, as the file system holds them) the path of Dir1,
    // lists its files in File1 and picks its file system in Drive1. A folder that cannot be read is
    // reported and the current one stays; returns false then.
    bool setFolder(const std::string& folder);
    // Dir1's path, without a closing "/".
    const std::string& folder() const { return folder_; }

    // "&Import": every file of File1 in its order; a file that cannot be
    // taken is skipped, and the skipped ones are listed in one box at the end.
    void Command1_Click();
    void Command2_Click(); // "&Ende"
    void Command3_Click(); // "&Löschen"
    void Drive1_Change();
    void Dir1_Change(QListWidgetItem* item);

    QListWidget* File1 = nullptr;
    QListWidget* Dir1 = nullptr;
    QComboBox* Drive1 = nullptr;
    QPushButton* Command3 = nullptr;
    QPushButton* Command1 = nullptr;
    QPushButton* Command2 = nullptr;

private:
    void FillDrives();
    void SelectDriveOf(const std::string& folder);

    store::Table& pictures_;
    std::string folder_;
};

// The "Bild Import" item: the window on the program's current folder, modal.
void ShowPictureImportWindow(store::Table& pictures, QWidget* parent);

} // namespace quintar::maintenance
