#include "maintenance/picture_import_window.h"

#include "catalogue/twips.h"
#include "maintenance/delete_all.h"
#include "maintenance/import_engine.h"
#include "maintenance/import_runner.h"
#include "maintenance/picture_store.h"
#include "platform/dialog_service.h"
#include "shell/app_state.h"
#include "store/store.h"
#include "text/win1252.h"

#include <QComboBox>
#include <QCoreApplication>
#include <QDir>
#include <QFileInfo>
#include <QGuiApplication>
#include <QListWidget>
#include <QPushButton>
#include <QScreen>
#include <QStorageInfo>

#include <algorithm>
#include <iostream>
#include <filesystem>

namespace quintar::maintenance {

namespace {

namespace fs = std::filesystem;

QString Local(const std::string& path)
{
    return QString::fromLocal8Bit(path);
}

std::string Local(const QString& path)
{
    return path.toLocal8Bit().toStdString();
}

QPushButton* Button(QWidget* parent, const char* name, const std::string& caption, const QRect& rect)
{
    auto* button = new QPushButton(ToQString(caption), parent);
    button->setObjectName(QString::fromLatin1(name));
    button->setGeometry(rect);
    button->setAutoDefault(false);
    return button;
}

// Dir1 shows the folder's ancestors from the root down, then its subfolders
// one step further in, as a folder list does; each entry keeps its path.
void FillFolderList(QListWidget* list, const fs::path& folder)
{
    list->clear();
    std::vector<fs::path> chain;
    for (fs::path p = folder; !p.empty(); p = p.parent_path()) {
        chain.push_back(p);
        if (p == p.parent_path())
            break;
    }
    std::reverse(chain.begin(), chain.end());
    int depth = 0;
    auto add = [list](const fs::path& path, int indent, const std::string& label) {
        auto* item = new QListWidgetItem(QString(indent * 2, QLatin1Char(' ')) + Local(label), list);
        item->setData(Qt::UserRole, Local(path.string()));
    };
    for (const fs::path& p : chain) {
        add(p, depth, p.has_filename() ? p.filename().string() : p.string());
        ++depth;
    }
    list->setCurrentRow(list->count() - 1);

    std::vector<std::string> subfolders;
    std::error_code ec;
    for (fs::directory_iterator it(folder, ec); !ec && it != fs::directory_iterator(); it.increment(ec)) {
        const std::string name = it->path().filename().string();
        std::error_code typeError;
        if (!name.empty() && name.front() != '.' && it->is_directory(typeError))
            subfolders.push_back(name);
    }
    std::sort(subfolders.begin(), subfolders.end());
    for (const std::string& name : subfolders)
        add(folder / name, depth, name);
}

} // namespace

PictureImportWindow::PictureImportWindow(QWidget* parent) : QDialog(parent)
{
    setObjectName(QStringLiteral("bildimport"));
    setWindowTitle(QStringLiteral("Picture Import"));
    QFont font = this->font();
    font.setPointSizeF(8.25);
    font.setBold(true);
    setFont(font);
    setFixedSize(Pixels(6735), Pixels(2715));

    File1 = new QListWidget(this);
    File1->setObjectName(QStringLiteral("File1"));
    File1->setGeometry(TwipRect(120, 120, 2055, 2370));
    Dir1 = new QListWidget(this);
    Dir1->setObjectName(QStringLiteral("Dir1"));
    Dir1->setGeometry(TwipRect(2280, 120, 2295, 1830));
    Drive1 = new QComboBox(this);
    Drive1->setObjectName(QStringLiteral("Drive1"));
    Drive1->setGeometry(TwipRect(2280, 2160, 2295, 315));
    Command3 = Button(this, "Command3", "&L\xF6schen", TwipRect(4800, 120, 1815, 495));
    Command1 = Button(this, "Command1", "&Import", TwipRect(4800, 720, 1815, 495));
    Command2 = Button(this, "Command2", "&Ende", TwipRect(4800, 2040, 1815, 495));

    FillDrives();
    connect(Command1, &QPushButton::clicked, this, [this] { Command1_Click(); });
    connect(Command2, &QPushButton::clicked, this, [this] { Command2_Click(); });
    connect(Command3, &QPushButton::clicked, this, [this] { Command3_Click(); });
    connect(Drive1, &QComboBox::activated, this, [this] { Drive1_Change(); });
    connect(Dir1, &QListWidget::itemActivated, this, [this](QListWidgetItem* item) { Dir1_Change(item); });
}

void PictureImportWindow::Form_Load()
{
    if (const QScreen* screen = QGuiApplication::primaryScreen()) {
        const QRect area = screen->geometry();
        move(area.x() + (area.width() - width()) / 2, area.y() + (area.height() - height()) / 2);
    }
}

void PictureImportWindow::FillDrives()
{
    Drive1->clear();
    QStringList roots;
    for (const QStorageInfo& volume : QStorageInfo::mountedVolumes())
        if (volume.isValid() && volume.isReady())
            roots.push_back(volume.rootPath());
    roots.removeDuplicates();
    roots.sort();
    Drive1->addItems(roots);
}

void PictureImportWindow::SelectDriveOf(const std::string& folder)
{
    // The file system holding the folder: the longest mount point above it.
    const QString path = Local(folder);
    int best = -1;
    qsizetype bestLength = -1;
    for (int i = 0; i < Drive1->count(); ++i) {
        QString root = Drive1->itemText(i);
        const QString prefix = root.endsWith(QLatin1Char('/')) ? root : root + QLatin1Char('/');
        if ((path == root || path.startsWith(prefix)) && root.size() > bestLength) {
            best = i;
            bestLength = root.size();
        }
    }
    Drive1->setCurrentIndex(best);
}

bool PictureImportWindow::setFolder(const std::string& folder)
{
    std::error_code ec;
    fs::path path = fs::weakly_canonical(fs::absolute(folder, ec), ec);
    if (ec)
        path = fs::path(folder);
    if (path.has_relative_path() && !path.has_filename())
        path = path.parent_path(); // no closing "/"
    std::vector<std::string> names;
    try {
        if (!fs::is_directory(path, ec))
            throw ImportError(FromQString(Local(path.string())), 0, "Ordner nicht gefunden.");
        names = FolderFileNames(path.string());
    } catch (const ImportError& e) {
        Dialogs().messageBox({e.fileTitle() + ": " + e.reason(), ProgramTitle, MessageIcon::Exclamation,
                              MessageButtons::Ok, MessageAnswer::Ok});
        SelectDriveOf(folder_);
        return false;
    }
    folder_ = path.string();
    FillFolderList(Dir1, path);
    File1->clear();
    for (const std::string& name : names)
        File1->addItem(Local(name));
    SelectDriveOf(folder_);
    return true;
}

void PictureImportWindow::Drive1_Change()
{
    const QString root = Drive1->currentText();
    if (!root.isEmpty())
        setFolder(Local(root));
}

void PictureImportWindow::Dir1_Change(QListWidgetItem* item)
{
    if (item)
        setFolder(Local(item->data(Qt::UserRole).toString()));
}

void PictureImportWindow::Command1_Click()
{
    store::Table& pictures = State().PictureTable();
    const int n = File1->count();
    std::vector<std::string> refused;
    ImportResult result;
    result.sourceRows = n;
    {
        BusyWindow busy(*this, {File1, Dir1, Drive1, Command1, Command2, Command3});
        for (int i = 0; i < n; ++i) {
            const std::string name = Local(File1->item(i)->text());
            try {
                ImportPictureFile(folder_, name, pictures);
                ++result.rowsStored;
            } catch (const ImportError& e) {
                refused.push_back(e.fileTitle() + ": " + e.reason());
            }
            setWindowTitle(ToQString(ProgressTitle(i, n - 1)));
            QCoreApplication::processEvents();
            if (StopRequested() && i + 1 < n) {
                result.stopped = true;
                break;
            }
        }
    }
    if (result.stopped) {
        std::cerr << StoppedImportNote(result) << std::endl;
        return;
    }
    if (pictures.RecordCount() > 0)
        pictures.SetIndex("NAME"); // the catalogue windows seek pictures by name
    if (!refused.empty()) {
        std::string text = "Diese Dateien wurden nicht importiert:";
        for (const std::string& line : refused)
            text += "\n" + line;
        Dialogs().messageBox({text, ProgramTitle, MessageIcon::Exclamation, MessageButtons::Ok, MessageAnswer::Ok});
    }
}

void PictureImportWindow::Command2_Click()
{
    accept();
}

void PictureImportWindow::Command3_Click()
{
    if (!ConfirmDeleteAll())
        return;
    std::string failure;
    {
        Hourglass hourglass;
        BusyWindow busy(*this, {File1, Dir1, Drive1, Command1, Command2, Command3});
        try {
            DeleteAllPictures(State().PictureTable(), [] { QCoreApplication::processEvents(); });
        } catch (const std::exception& e) {
            failure = std::string("Der Datenbestand konnte nicht gel\xF6scht werden: ") + e.what();
        }
    }
    if (!failure.empty())
        Dialogs().messageBox({failure, ProgramTitle, MessageIcon::Stop, MessageButtons::Ok, MessageAnswer::Ok});
}

void ShowPictureImportWindow(QWidget* parent)
{
    PictureImportWindow window(parent);
    window.Form_Load();
    window.setFolder(Local(QDir::currentPath()));
    window.exec();
}

} // namespace quintar::maintenance
