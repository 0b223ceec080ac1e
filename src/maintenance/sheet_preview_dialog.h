#pragma once

// The preview of a price list given as a spreadsheet, before anything is
// written: which column fills which field (each one can be changed), the
// first rows as they will be stored, and what a dry run counts (rows read,
// to add, to update, unchanged, skipped with their reasons and first lines,
// conflicts) with what the reader noticed (hidden rows, merged cells, dates).
// Updates of existing rows are chosen here, with the numbering rows are
// matched by and whether numbers that differ are replaced. Every change
// counts the list again. "Importieren" accepts, "Abbrechen" rejects.

#include "maintenance/sheet_import.h"

#include <QDialog>

#include <functional>
#include <string>
#include <vector>

class QCheckBox;
class QComboBox;
class QLabel;
class QPushButton;
class QTableWidget;

namespace quintar::maintenance {

// What an import of a list did, for the box after it (Windows-1252):
// rows added, updated, unchanged and skipped, conflicts, notes moved.
std::string SheetImportSummary(const std::string& fileTitle, const SheetImportReport& report, bool overwrite);

class SheetPreviewDialog : public QDialog {
public:
    // A dry run of the list with the options given; throws ImportError.
    using DryRun = std::function<SheetImportReport(const SheetImportOptions&)>;

    // `report` is the dry run of `options`; `demoGoesFirst`: the table holds
    // the demo, which is emptied before the import (the counts are as if it
    // were empty).
    SheetPreviewDialog(QWidget* parent, const std::string& fileTitle, const SheetImportOptions& options,
        const SheetImportReport& report, DryRun dryRun, bool demoGoesFirst);

    // What the import is to do (without dryRun), and the counts for it.
    SheetImportOptions options() const;
    const SheetImportReport& report() const { return report_; }

    // The controls, by object name: mappingTable (a row per column of the
    // list; its second cell a combo box of the fields), sampleTable, the
    // counts rowsReadCount, addCount, updateCount, unchangedCount,
    // skippedCount, issuesText (reasons and conflicts), sheetNotesText,
    // updateBox, keyBox, overwriteBox, failureText, importButton, cancelButton.
    QComboBox* fieldBox(int column) const;
    QCheckBox* updateBox() const { return updateBox_; }
    QComboBox* keyBox() const { return keyBox_; }
    QCheckBox* overwriteBox() const { return overwriteBox_; }
    QPushButton* importButton() const { return importButton_; }
    QPushButton* cancelButton() const { return cancelButton_; }

private:
    void FillMapping();
    void FillKeyBox();
    void ShowReport();
    void ShowSample();
    void ShowIssues();
    // Counts the list again with the options the controls give.
    void Recount();

    ListKind kind_;
    SheetImportOptions options_;
    SheetImportReport report_;
    DryRun dryRun_;
    bool filling_ = false; // the controls are being set, not changed by the user

    QTableWidget* mappingTable_;
    QTableWidget* sampleTable_;
    QLabel* rowsReadCount_;
    QLabel* addCount_;
    QLabel* updateCount_;
    QLabel* unchangedCount_;
    QLabel* skippedCount_;
    QLabel* issuesText_;
    QLabel* sheetNotesText_;
    QLabel* failureText_;
    QCheckBox* updateBox_;
    QComboBox* keyBox_;
    QCheckBox* overwriteBox_;
    QPushButton* importButton_;
    QPushButton* cancelButton_;
};

} // namespace quintar::maintenance
