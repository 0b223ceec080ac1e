/*
 * A dialog that shows a dry run of a spreadsheet price-list import and lets the user change the
 * column mapping, the update switch, the match key and overwriting before accepting. The
 * constructor builds every control and calls ShowReport once on the report it was given. After
 * that, each user change goes through Recount, which rebuilds options_ from the controls, runs the
 * dryRun callback and calls ShowReport again, so report_ and the controls stay in step. ShowReport
 * refills the mapping and key boxes from report_ under the filling_ flag, so the index-change
 * signals those refills emit start no further Recount. SheetImportSummary separately turns a
 * finished import's report into one line of text.
 */
#include "maintenance/sheet_preview_dialog.h"

#include "store/catalogue_schema.h"
#include "text/win1252.h"

#include <QCheckBox>
#include <QComboBox>
#include <QFormLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QLabel>
#include <QPushButton>
#include <QTableWidget>
#include <QVBoxLayout>

#include <algorithm>
#include <utility>

namespace quintar::maintenance {

namespace {

// Why rows were left out, Windows-1252.
const char* IssueText(RowIssue issue)
{
    switch (issue) {
    case RowIssue::NotWindows1252:
        return "ein Zeichen au\xDF"
               "erhalb von Windows-1252";
    case RowIssue::TooLong:
        return "eine Zelle l\xE4nger als ihr Feld";
    case RowIssue::NothingMapped:
        return "keine zugeordnete Zelle gef\xFCllt";
    case RowIssue::KeyTwiceInStore:
        return "Schl\xFCssel mehrfach im Katalog";
    case RowIssue::KeyTwiceInList:
        return "Schl\xFCssel schon fr\xFCher in der Liste";
    // Conflict has no reason text here because ShowIssues and SheetImportSummary word conflicts on
    // their own, together with the overwrite choice.
    case RowIssue::Conflict:
    case RowIssue::Count:
        break;
    }
    return "";
}

// " (Zeile 4)", " (Zeilen 2, 5, ...)"
std::string Lines(const IssueTally& tally)
{
    // The singular form is used only when exactly one line is listed.
    std::string text = tally.firstLines.size() == 1 ? " (Zeile " : " (Zeilen ";
    for (std::size_t i = 0; i < tally.firstLines.size(); ++i)
        text += (i ? ", " : "") + std::to_string(tally.firstLines[i]);
    // An ellipsis marks rows beyond the listed lines: rows 7 with firstLines {2, 5, 9} gives "
    // (Zeilen 2, 5, 9, ...)", while rows 3 with the same three lines closes with ")".
    return text + (std::int64_t(tally.firstLines.size()) < tally.rows ? ", ...)" : ")");
}

std::string FieldCaption(ListKind kind, const ColumnRule& rule, int index)
{
    // Only key-blank lists name a supplier, looked up at the rule's own index, so Suppliers()
    // needs at least as many entries as that list has rules.
    if (kind != ListKind::KeyBlanks)
        return rule.name;
    return rule.name + " (" + Suppliers()[std::size_t(index)].displayName + ")";
}

QLabel* Count(QWidget* parent, const char* name)
{
    // The label is parented to the dialog, so Qt deletes it with the dialog. The object name is
    // how callers find each control.
    auto* label = new QLabel(parent);
    label->setObjectName(QString::fromLatin1(name));
    return label;
}

} // namespace

std::string SheetImportSummary(const std::string& fileTitle, const SheetImportReport& report, bool overwrite)
{
    std::string text = "Datenimport aus " + fileTitle + ": " + std::to_string(report.added) + " Zeilen hinzugef\xFCgt, "
        + std::to_string(report.updated) + " aktualisiert, " + std::to_string(report.unchanged) + " unver\xE4ndert, "
        + std::to_string(report.skipped)
        + " \xFC"
          "bersprungen.";
    // Whether conflicts were replaced or kept comes from the caller's overwrite flag, not from the
    // report.
    const IssueTally& conflicts = report.issue(RowIssue::Conflict);
    if (conflicts.rows > 0)
        text += " Konflikte: " + std::to_string(conflicts.rows) + " Zeilen mit abweichenden Nummern "
            + (overwrite ? "ersetzt" : "behalten") + Lines(conflicts) + ".";
    if (report.notesMoved > 0)
        text += " " + std::to_string(report.notesMoved) + " Notizen sind ihrer neuen Nummer gefolgt.";
    return text;
}

// Every widget is parented to the dialog, and the field boxes to the mapping table, so Qt owns and
// deletes them.
SheetPreviewDialog::SheetPreviewDialog(QWidget* parent, const std::string& fileTitle, const SheetImportOptions& options,
    const SheetImportReport& report, DryRun dryRun, bool demoGoesFirst)
    : QDialog(parent)
    , kind_(options.kind)
    , options_(options)
    , report_(report)
    , dryRun_(std::move(dryRun))
    , mappingTable_(new QTableWidget(this))
    , sampleTable_(new QTableWidget(this))
    , rowsReadCount_(Count(this, "rowsReadCount"))
    , addCount_(Count(this, "addCount"))
    , updateCount_(Count(this, "updateCount"))
    , unchangedCount_(Count(this, "unchangedCount"))
    , skippedCount_(Count(this, "skippedCount"))
    , issuesText_(Count(this, "issuesText"))
    , sheetNotesText_(Count(this, "sheetNotesText"))
    , failureText_(Count(this, "failureText"))
    , updateBox_(new QCheckBox(ToQString("Vorhandene Zeilen aktualisieren"), this))
    , keyBox_(new QComboBox(this))
    , overwriteBox_(new QCheckBox(ToQString("Abweichende Nummern ersetzen"), this))
    , importButton_(new QPushButton(ToQString("Importieren"), this))
    , cancelButton_(new QPushButton(ToQString("Abbrechen"), this))
{
    setObjectName(QStringLiteral("sheetPreview"));
    setWindowTitle(ToQString("Preisliste " + fileTitle));
    mappingTable_->setObjectName(QStringLiteral("mappingTable"));
    sampleTable_->setObjectName(QStringLiteral("sampleTable"));
    updateBox_->setObjectName(QStringLiteral("updateBox"));
    keyBox_->setObjectName(QStringLiteral("keyBox"));
    overwriteBox_->setObjectName(QStringLiteral("overwriteBox"));
    importButton_->setObjectName(QStringLiteral("importButton"));
    cancelButton_->setObjectName(QStringLiteral("cancelButton"));
    // These three texts can run over several lines, so they wrap instead of widening the dialog.
    for (QLabel* text : { issuesText_, sheetNotesText_, failureText_ })
        text->setWordWrap(true);
    failureText_->setStyleSheet(QStringLiteral("color: red"));

    std::string heading = std::string("Format ") + sheets::FormatName(report.format)
        + ", \xDC"
          "berschriften in Zeile "
        + std::to_string(report.headingLine) + ".";
    // With the demo emptied first, the counts below are those of an empty catalogue.
    if (demoGoesFirst)
        heading += " Die Demo-Daten werden vor dem Import gel\xF6scht; gez\xE4hlt ist wie in einem leeren Katalog.";
    auto* headingLabel = new QLabel(ToQString(heading), this);
    headingLabel->setWordWrap(true);

    // A row per column of the list; the field it fills is chosen in its box.
    const std::vector<ColumnRule> rules = ColumnsOf(kind_);
    const ColumnMapping& mapping = report.mapping;
    mappingTable_->setColumnCount(2);
    mappingTable_->setHorizontalHeaderLabels({ ToQString("Spalte"), ToQString("Feld") });
    // One row per heading found in the sheet; row c stands for sheet column c.
    mappingTable_->setRowCount(int(mapping.headings.size()));
    mappingTable_->verticalHeader()->hide();
    mappingTable_->horizontalHeader()->setStretchLastSection(true);
    mappingTable_->setEditTriggers(QAbstractItemView::NoEditTriggers);
    for (std::size_t c = 0; c < mapping.headings.size(); ++c) {
        mappingTable_->setItem(int(c), 0, new QTableWidgetItem(QString::fromUtf8(mapping.headings[c])));
        auto* box = new QComboBox(mappingTable_);
        box->setObjectName(QStringLiteral("fieldBox%1").arg(c));
        // Index 0 is always this entry; the field-box handler and FillMapping fall back to it.
        box->addItem(ToQString("(nicht importiert)"), ColumnMapping::Unmapped);
        // The picture-name entry exists only in columns the initial mapping gave it, so no other
        // column can be switched to it.
        if (mapping.fieldOfColumn[c] == ColumnMapping::PictureName)
            box->addItem(ToQString("(Bildname, nicht gespeichert)"), ColumnMapping::PictureName);
        for (std::size_t r = 0; r < rules.size(); ++r)
            box->addItem(ToQString(FieldCaption(kind_, rules[r], int(r))), int(r));
        mappingTable_->setCellWidget(int(c), 1, box);
        connect(box, &QComboBox::currentIndexChanged, this, [this, c] {
            // Index changes made by FillMapping or by this handler itself must not start a dry
            // run.
            if (filling_)
                return;
            // A field is filled by one column: the one chosen last.
            const QVariant field = fieldBox(int(c))->currentData();
            // Keeps each field to one column, but only for data values of zero or more, as the
            // rule indices are. Example: column 0 holds field 3 and the user sets column 2 to
            // field 3, so column 0 drops back to index 0 with filling_ set, and its own handler
            // returns early.
            for (int other = 0; other < mappingTable_->rowCount(); ++other)
                if (other != int(c) && field.toInt() >= 0 && fieldBox(other)->currentData() == field) {
                    filling_ = true;
                    fieldBox(other)->setCurrentIndex(0);
                    filling_ = false;
                }
            // One dry run per user change, after any displaced column has been reset.
            Recount();
        });
    }

    // These are set before the toggled connections below, so the initial values start no dry run.
    updateBox_->setChecked(options.update);
    overwriteBox_->setChecked(options.overwrite);
    connect(updateBox_, &QCheckBox::toggled, this, [this] { Recount(); });
    connect(overwriteBox_, &QCheckBox::toggled, this, [this] { Recount(); });
    // FillKeyBox clears and refills this box, which emits index changes; the filling_ check
    // ignores those.
    connect(keyBox_, &QComboBox::currentIndexChanged, this, [this] {
        if (!filling_)
            Recount();
    });
    // Accepting only closes the dialog; the caller then reads options() and report().
    connect(importButton_, &QPushButton::clicked, this, &QDialog::accept);
    connect(cancelButton_, &QPushButton::clicked, this, &QDialog::reject);

    auto* counts = new QFormLayout;
    counts->addRow(ToQString("Zeilen gelesen:"), rowsReadCount_);
    counts->addRow(ToQString("Hinzuzuf\xFCgen:"), addCount_);
    counts->addRow(ToQString("Zu aktualisieren:"), updateCount_);
    counts->addRow(ToQString("Unver\xE4ndert:"), unchangedCount_);
    counts->addRow(ToQString("\xDC"
                             "bersprungen:"),
        skippedCount_);
    auto* countsBox = new QGroupBox(ToQString("Probelauf"), this);
    auto* countsLayout = new QVBoxLayout(countsBox);
    countsLayout->addLayout(counts);
    countsLayout->addWidget(issuesText_);
    countsLayout->addWidget(sheetNotesText_);
    countsLayout->addStretch();

    auto* updates = new QFormLayout;
    updates->addRow(updateBox_);
    updates->addRow(ToQString("Abgleich nach:"), keyBox_);
    updates->addRow(overwriteBox_);

    auto* top = new QHBoxLayout;
    top->addWidget(mappingTable_, 1);
    auto* right = new QVBoxLayout;
    right->addWidget(countsBox, 1);
    right->addLayout(updates);
    top->addLayout(right, 1);

    auto* buttons = new QHBoxLayout;
    buttons->addStretch();
    buttons->addWidget(importButton_);
    buttons->addWidget(cancelButton_);

    auto* layout = new QVBoxLayout(this);
    layout->addWidget(headingLabel);
    layout->addLayout(top, 2);
    layout->addWidget(new QLabel(ToQString("Die ersten Zeilen, wie sie gespeichert werden:"), this));
    layout->addWidget(sampleTable_, 1);
    layout->addWidget(failureText_);
    layout->addLayout(buttons);
    resize(900, 640);

    // The first display uses the report passed in; no dry run happens until the user changes
    // something.
    ShowReport();
}

QComboBox* SheetPreviewDialog::fieldBox(int column) const
{
    // qobject_cast yields nullptr when the cell holds no combo box.
    return qobject_cast<QComboBox*>(mappingTable_->cellWidget(column, 1));
}

SheetImportOptions SheetPreviewDialog::options() const
{
    // This returns a copy of the last options used for a dry run, switched to a real import.
    SheetImportOptions options = options_;
    options.dryRun = false;
    return options;
}

void SheetPreviewDialog::FillMapping()
{
    for (int c = 0; c < mappingTable_->rowCount(); ++c) {
        // fieldOfColumn is indexed by sheet column and must cover every row of the mapping table.
        const int field = report_.mapping.fieldOfColumn[std::size_t(c)];
        QComboBox* box = fieldBox(c);
        // A field value with no item (findData gives -1) shows as index 0, not imported.
        box->setCurrentIndex(std::max(0, box->findData(field)));
    }
}

// The numberings rows can be matched by: the mapped suppliers. Vehicles are
// matched by make, type and years.
void SheetPreviewDialog::FillKeyBox()
{
    keyBox_->clear();
    if (kind_ != ListKind::KeyBlanks) {
        // Vehicle lists have one fixed match; its empty data is never read, because Recount reads
        // the key only for key-blank lists.
        keyBox_->addItem(ToQString("Marke, Typ und Baujahre"), QString());
    } else {
        const std::vector<ColumnRule> rules = ColumnsOf(kind_);
        for (std::size_t r = 0; r < rules.size(); ++r)
            if (report_.mapping.columnOf(int(r)) >= 0)
                keyBox_->addItem(ToQString(FieldCaption(kind_, rules[r], int(r))), ToQString(rules[r].name));
        // The key the dry run reports wins over the requested one; if neither is in the box, the
        // first item is selected.
        const std::string key = report_.keyField.empty() ? options_.keyCode : report_.keyField;
        keyBox_->setCurrentIndex(std::max(0, keyBox_->findData(ToQString(key))));
    }
    // Both controls matter only when updating, and the key choice only for key-blank lists.
    keyBox_->setEnabled(options_.update && kind_ == ListKind::KeyBlanks);
    overwriteBox_->setEnabled(options_.update);
}

void SheetPreviewDialog::ShowReport()
{
    // Setting box indices emits currentIndexChanged; without this flag each refill would call
    // Recount, which calls ShowReport again.
    filling_ = true;
    FillMapping();
    FillKeyBox();
    filling_ = false;
    rowsReadCount_->setText(QString::number(report_.rowsRead));
    addCount_->setText(QString::number(report_.added));
    updateCount_->setText(QString::number(report_.updated));
    unchangedCount_->setText(QString::number(report_.unchanged));
    skippedCount_->setText(QString::number(report_.skipped));
    ShowIssues();
    ShowSample();
}

void SheetPreviewDialog::ShowIssues()
{
    std::string issues;
    // This walks every issue below Count. Conflicts are skipped here and added after the skip
    // reasons.
    for (std::size_t i = 0; i < std::size_t(RowIssue::Count); ++i) {
        const auto issue = RowIssue(i);
        const IssueTally& tally = report_.issue(issue);
        if (tally.rows == 0 || issue == RowIssue::Conflict)
            continue;
        issues += std::to_string(tally.rows)
            + " \xFC"
              "bersprungen: "
            + IssueText(issue) + Lines(tally) + "\n";
    }
    const IssueTally& conflicts = report_.issue(RowIssue::Conflict);
    if (conflicts.rows > 0)
        issues += "Konflikte: " + std::to_string(conflicts.rows) + " Zeilen mit abweichenden Nummern, die "
            + (options_.overwrite ? "ersetzt" : "behalten") + " werden" + Lines(conflicts) + "\n";
    const std::vector<std::string> unmapped = report_.mapping.unmapped();
    if (!unmapped.empty())
        issues += "Nicht zugeordnet, nicht importiert: " + std::to_string(unmapped.size()) + " Spalten\n";
    // This drops the trailing newline of the last line; an empty text stays empty.
    if (!issues.empty())
        issues.pop_back();
    issuesText_->setText(ToQString(issues));

    const sheets::SheetNotes& notes = report_.notes;
    std::string seen;
    if (notes.hiddenRows > 0) {
        seen += "Ausgeblendete Zeilen, wie die anderen gelesen: " + std::to_string(notes.hiddenRows) + " (Zeile";
        for (const std::int64_t line : notes.hiddenLines)
            seen += " " + std::to_string(line);
        seen += ")\n";
    }
    if (notes.mergedAreas > 0)
        seen += "Verbundene Zellen: " + std::to_string(notes.mergedAreas)
            + " Bereiche, der Wert nur in ihrer ersten Zelle\n";
    if (notes.dateCells > 0)
        seen += "Datumswerte: " + std::to_string(notes.dateCells) + " Zellen, gelesen als JJJJ-MM-TT\n";
    if (!seen.empty())
        seen.pop_back();
    sheetNotesText_->setText(ToQString(seen));
}

// The mapped fields as columns, a row per sample row, headed by its line.
void SheetPreviewDialog::ShowSample()
{
    const std::vector<ColumnRule> rules = ColumnsOf(kind_);
    // shown maps each table column to its rule index; unmapped fields get no column.
    std::vector<std::size_t> shown;
    QStringList headings;
    for (std::size_t r = 0; r < rules.size(); ++r)
        if (report_.mapping.columnOf(int(r)) >= 0) {
            shown.push_back(r);
            headings << ToQString(rules[r].name);
        }
    // Clearing drops the old items and header labels, since the column set can change between dry
    // runs.
    sampleTable_->clear();
    sampleTable_->setColumnCount(int(shown.size()));
    sampleTable_->setHorizontalHeaderLabels(headings);
    sampleTable_->setRowCount(int(report_.sample.size()));
    sampleTable_->setEditTriggers(QAbstractItemView::NoEditTriggers);
    QStringList lines;
    for (std::size_t row = 0; row < report_.sample.size(); ++row) {
        const SampleRow& sample = report_.sample[row];
        lines << QString::number(sample.line);
        for (std::size_t column = 0; column < shown.size(); ++column)
            sampleTable_->setItem(int(row), int(column), new QTableWidgetItem(ToQString(sample.values[shown[column]])));
    }
    // Each row is labelled with its line in the sheet, not its position in the sample.
    sampleTable_->setVerticalHeaderLabels(lines);
}

void SheetPreviewDialog::Recount()
{
    std::vector<int> fields;
    fields.reserve(std::size_t(mappingTable_->rowCount()));
    for (int c = 0; c < mappingTable_->rowCount(); ++c)
        fields.push_back(fieldBox(c)->currentData().toInt());
    options_.columnFields = fields;
    options_.update = updateBox_->isChecked();
    // Overwriting is only possible together with updating, whatever the checkbox shows.
    options_.overwrite = options_.update && overwriteBox_->isChecked();
    // The numbering chosen, while its column is still mapped.
    options_.keyCode.clear();
    // The chosen key is kept only while its rule is still mapped. If the user unmaps that column,
    // keyCode stays empty for this dry run.
    if (options_.update && kind_ == ListKind::KeyBlanks) {
        const std::string key = FromQString(keyBox_->currentData().toString());
        const std::vector<ColumnRule> rules = ColumnsOf(kind_);
        for (std::size_t r = 0; r < rules.size(); ++r)
            if (rules[r].name == key && std::find(fields.begin(), fields.end(), int(r)) != fields.end())
                options_.keyCode = key;
    }
    try {
        // The dry run may throw. Only a successful run clears the error and enables importing.
        report_ = dryRun_(options_);
        failureText_->clear();
        importButton_->setEnabled(true);
    } catch (const std::exception& e) {
        // Nothing to import as things stand: said here, and Import waits for a change.
        failureText_->setText(ToQString(e.what()));
        importButton_->setEnabled(false);
        SheetImportReport nothing;
        nothing.format = report_.format;
        nothing.headingLine = report_.headingLine;
        nothing.mapping = report_.mapping;
        nothing.mapping.fieldOfColumn = fields;
        report_ = std::move(nothing);
    }
    // Both paths redisplay, so the counts always match report_.
    ShowReport();
}

} // namespace quintar::maintenance
