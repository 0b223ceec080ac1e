/*
 * A modal dialog lets the user choose a folder through a drive combo box and a folder list, lists
 * the folder's files, and then either stores each listed file in the picture table or empties that
 * table. Both the drive combo and the folder list pass raw path bytes to setFolder, which refills
 * both lists and reselects the drive. Paths travel as byte strings kept in each item's
 * Qt::UserRole data, and only the shown text goes through PathText. The import and delete buttons
 * run their work inside a BusyWindow, so the per-row event processing cannot start another
 * command.
 */
#include "maintenance/picture_import_window.h"

#include "look/look.h"
#include "maintenance/delete_all.h"
#include "maintenance/import_runner.h"
#include "maintenance/picture_store.h"
#include "platform/dialog_service.h"
#include "platform/stop_request.h"
#include "store/store.h"
#include "text/win1252.h"

#include <QComboBox>
#include <QCoreApplication>
#include <QFile>
#include <QGuiApplication>
#include <QListWidget>
#include <QPushButton>
#include <QScreen>
#include <QStorageInfo>

#include <algorithm>
#include <filesystem>
#include <iostream>

namespace quintar::maintenance {

namespace {

namespace fs = std::filesystem;

// Names and paths stay the bytes the file system holds, whatever the locale
// makes of them: the lists keep them as item data and show them as PathText.
QString Shown(const std::string& bytes)
{
    return ToQString(PathText(bytes));
}

QByteArray Bytes(const std::string& text)
{
    // Copies the exact bytes with no text conversion, so a name in any encoding comes back
    // unchanged through Bytes(QVariant).
    return QByteArray(text.data(), static_cast<qsizetype>(text.size()));
}

std::string Bytes(const QVariant& data)
{
    const QByteArray bytes = data.toByteArray();
    return std::string(bytes.constData(), static_cast<std::size_t>(bytes.size()));
}

// Dir1 shows the folder's ancestors from the root down, then its subfolders
// one step further in, as a folder list does; each entry keeps its path.
void FillFolderList(QListWidget* list, const fs::path& folder)
{
    list->clear();
    std::vector<fs::path> chain;
    // Walks up from the folder to the root, collecting each ancestor: "/a/b" gives "/a/b", "/a",
    // "/", which is then reversed so the root comes first.
    for (fs::path p = folder; !p.empty(); p = p.parent_path()) {
        chain.push_back(p);
        // At the root parent_path returns the same path, and !p.empty() alone would never end the
        // loop for an absolute path.
        if (p == p.parent_path())
            break;
    }
    std::reverse(chain.begin(), chain.end());
    int depth = 0;
    auto add = [list](const fs::path& path, int indent, const std::string& label) {
        auto* item = new QListWidgetItem(QString(qsizetype(indent) * 2, QLatin1Char(' ')) + Shown(label), list);
        item->setData(Qt::UserRole, Bytes(path.string()));
    };
    for (const fs::path& p : chain) {
        // Each level is indented two spaces more than the one above; a root has no file name, so
        // its whole path is its label.
        add(p, depth, p.has_filename() ? p.filename().string() : p.string());
        ++depth;
    }
    // Selects the folder itself, which is the last ancestor entry, before its subfolders are
    // appended below it.
    list->setCurrentRow(list->count() - 1);

    std::vector<std::string> subfolders;
    std::error_code ec;
    // A folder that cannot be read ends this loop quietly and leaves only the ancestor chain;
    // dot-names and entries whose type cannot be told are left out.
    for (fs::directory_iterator it(folder, ec); !ec && it != fs::directory_iterator(); it.increment(ec)) {
        const std::string name = it->path().filename().string();
        std::error_code typeError;
        if (!name.empty() && name.front() != '.' && it->is_directory(typeError))
            subfolders.push_back(name);
    }
    std::sort(subfolders.begin(), subfolders.end());
    // Subfolders sit at the depth after the folder's own, so they show one step further in.
    for (const std::string& name : subfolders)
        add(folder / name, depth, name);
}

} // namespace

// Builds the fixed-size window with its six controls, fills the drive combo and wires each button
// and list to its handler; no folder is listed until setFolder is called.
PictureImportWindow::PictureImportWindow(store::Table& pictures, QWidget* parent)
    : QDialog(parent)
    , pictures_(pictures)
{
    setObjectName(QStringLiteral("bildimport"));
    setWindowTitle(QStringLiteral("Picture Import"));
    setFont(SansFont(8.25, true));
    setFixedSize(Pixels(6735), Pixels(2715));

    File1 = MakeControl<QListWidget>(this, "File1", TwipRect(120, 120, 2055, 2370));
    Dir1 = MakeControl<QListWidget>(this, "Dir1", TwipRect(2280, 120, 2295, 1830));
    Drive1 = MakeControl<QComboBox>(this, "Drive1", TwipRect(2280, 2160, 2295, 315));
    // The buttons speak in the window's own bold font.
    Command3 = Button(this, "Command3", TwipRect(4800, 120, 1815, 495), "&L\xF6schen", font());
    Command1 = Button(this, "Command1", TwipRect(4800, 720, 1815, 495), "&Import", font());
    Command2 = Button(this, "Command2", TwipRect(4800, 2040, 1815, 495), "&Ende", font());

    FillDrives();
    connect(Command1, &QPushButton::clicked, this, [this] { Command1_Click(); });
    connect(Command2, &QPushButton::clicked, this, [this] { Command2_Click(); });
    connect(Command3, &QPushButton::clicked, this, [this] { Command3_Click(); });
    // activated fires only on a user choice, so the setCurrentIndex in SelectDriveOf does not call
    // back into setFolder.
    connect(Drive1, &QComboBox::activated, this, [this] { Drive1_Change(); });
    connect(Dir1, &QListWidget::itemActivated, this, [this](QListWidgetItem* item) { Dir1_Change(item); });
}

void PictureImportWindow::Form_Load()
{
    // Centres on the primary screen's full geometry; with no primary screen the window keeps its
    // position.
    if (const QScreen* screen = QGuiApplication::primaryScreen()) {
        const QRect area = screen->geometry();
        move(area.x() + (area.width() - width()) / 2, area.y() + (area.height() - height()) / 2);
    }
}

void PictureImportWindow::FillDrives()
{
    Drive1->clear();
    QStringList roots;
    // Only valid, ready volumes are offered, deduplicated and sorted by their path text.
    for (const QStorageInfo& volume : QStorageInfo::mountedVolumes())
        if (volume.isValid() && volume.isReady())
            roots.push_back(volume.rootPath());
    roots.removeDuplicates();
    roots.sort();
    for (const QString& root : roots) {
        // encodeName gives the root as local file-system bytes, which are kept as the item's data
        // for SelectDriveOf and Drive1_Change.
        const QByteArray bytes = QFile::encodeName(root);
        Drive1->addItem(Shown(bytes.toStdString()), bytes);
    }
}

void PictureImportWindow::SelectDriveOf(const std::string& folder)
{
    // The file system holding the folder: the longest mount point above it.
    int best = -1;
    std::size_t bestLength = 0;
    for (int i = 0; i < Drive1->count(); ++i) {
        const std::string root = Bytes(Drive1->itemData(i));
        // A root without a closing slash gets one, so "/mnt/a" does not claim "/mnt/ab/x"; for
        // "/home/u/pics" with roots "/" and "/home", "/home" wins by its length.
        const std::string prefix = !root.empty() && root.back() == '/' ? root : root + '/';
        if ((folder == root || folder.starts_with(prefix)) && (best < 0 || root.size() > bestLength)) {
            best = i;
            bestLength = root.size();
        }
    }
    // With no matching root best stays -1, which clears the combo's selection.
    Drive1->setCurrentIndex(best);
}

bool PictureImportWindow::setFolder(const std::string& folder)
{
    std::error_code ec;
    // If absolute or weakly_canonical fails, the given text is used as it stands.
    fs::path path = fs::weakly_canonical(fs::absolute(folder, ec), ec);
    if (ec)
        path = fs::path(folder);
    // A root such as "/" has no relative path and keeps its slash; only a closing slash after a
    // real folder name is dropped.
    if (path.has_relative_path() && !path.has_filename())
        path = path.parent_path(); // no closing "/"
    std::vector<std::string> names;
    try {
        if (!fs::is_directory(path, ec))
            throw ImportError(PathText(path.string()), 0, "Ordner nicht gefunden.");
        names = PictureFileNames(path.string());
    } catch (const ImportError& e) {
        Dialogs().messageBox({ e.fileTitle() + ": " + e.reason(), ProgramTitle, MessageIcon::Exclamation,
            MessageButtons::Ok, MessageAnswer::Ok });
        // The drive combo is set back to the folder still shown, which undoes a drive the user has
        // just picked.
        SelectDriveOf(folder_);
        return false;
    }
    // folder_ and both lists change only after the listing succeeded, so a failed folder leaves
    // all three as they were.
    folder_ = path.string();
    FillFolderList(Dir1, path);
    File1->clear();
    for (const std::string& name : names) {
        auto* item = new QListWidgetItem(Shown(name), File1);
        item->setData(Qt::UserRole, Bytes(name));
    }
    SelectDriveOf(folder_);
    return true;
}

void PictureImportWindow::Drive1_Change()
{
    const std::string root = Bytes(Drive1->currentData());
    // An empty value means no drive is selected, and then nothing changes.
    if (!root.empty())
        setFolder(root);
}

void PictureImportWindow::Dir1_Change(QListWidgetItem* item)
{
    if (item)
        setFolder(Bytes(item->data(Qt::UserRole)));
}

void PictureImportWindow::Command1_Click()
{
    store::Table& pictures = pictures_;
    std::vector<std::string> names;
    names.reserve(static_cast<std::size_t>(File1->count()));
    // Names come from the list's item data in the shown order, so exactly the listed files are
    // stored, not a fresh listing of the folder.
    for (int i = 0; i < File1->count(); ++i)
        names.push_back(Bytes(File1->item(i)->data(Qt::UserRole)));
    ImportResult result;
    {
        // The busy scope ends before any message box, so the controls are enabled again when a
        // result is shown.
        BusyWindow busy(*this, { File1, Dir1, Drive1, Command1, Command2, Command3 });
        result = ImportPictures(
            folder_, names, pictures, BadPictureFile::Skip, [this](std::int64_t done, std::int64_t total) {
                // Both counts are shown less one: after the first of five files the title reads "
                // 0/ 4".
                setWindowTitle(ToQString(ProgressTitle(done - 1, total - 1)));
                QCoreApplication::processEvents();
            });
    }
    // A stop request ends here: the note goes to standard error and no skipped list is shown.
    if (result.stopped) {
        std::cerr << StoppedImportNote(result) << std::endl;
        RaiseStopExitStatus(); // the program ends with the import cut short: a failure
        return;
    }
    if (pictures.RecordCount() > 0)
        pictures.SetIndex("NAME"); // the catalogue windows seek pictures by name
    // All skipped files go into one box, one line each with the file's title and reason.
    if (!result.skipped.empty()) {
        std::string text = "Diese Dateien wurden nicht importiert:";
        for (const ImportError& skipped : result.skipped)
            text += "\n" + skipped.fileTitle() + ": " + skipped.reason();
        Dialogs().messageBox({ text, ProgramTitle, MessageIcon::Exclamation, MessageButtons::Ok, MessageAnswer::Ok });
    }
}

void PictureImportWindow::Command2_Click()
{
    accept();
}

void PictureImportWindow::Command3_Click()
{
    // Nothing is deleted unless ConfirmDeleteAll answers true.
    if (!ConfirmDeleteAll())
        return;
    std::string failure;
    {
        Hourglass hourglass;
        BusyWindow busy(*this, { File1, Dir1, Drive1, Command1, Command2, Command3 });
        try {
            // Events are processed after each deleted row, while the BusyWindow filter drops the
            // user's keys, clicks and close requests.
            DeleteAllPictures(pictures_, [] { QCoreApplication::processEvents(); });
        } catch (const std::exception& e) {
            failure = std::string("Der Datenbestand konnte nicht gel\xF6scht werden: ") + e.what();
        }
    }
    // The failure is shown only after the busy scope has ended and the controls are back.
    if (!failure.empty())
        Dialogs().messageBox({ failure, ProgramTitle, MessageIcon::Stop, MessageButtons::Ok, MessageAnswer::Ok });
}

void ShowPictureImportWindow(store::Table& pictures, QWidget* parent)
{
    PictureImportWindow window(pictures, parent);
    window.Form_Load();
    std::error_code ec;
    // A current folder that cannot be read is reported by setFolder and leaves the lists empty,
    // but the window still opens.
    window.setFolder(fs::current_path(ec).string());
    window.exec();
}

} // namespace quintar::maintenance
