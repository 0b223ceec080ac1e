#include "platform/qt_dialog_service.h"

#include "platform/stop_request.h"
#include "text/win1252.h"

#include <QAbstractButton>
#include <QAbstractFileIconProvider>
#include <QApplication>
#include <QDialog>
#include <QDialogButtonBox>
#include <QFileDialog>
#include <QFileInfo>
#include <QFormLayout>
#include <QLineEdit>
#include <QMessageBox>
#include <QMimeDatabase>

namespace quintar {

namespace {

QMessageBox::Icon toQtIcon(MessageIcon icon)
{
    switch (icon) {
    case MessageIcon::Information:
        return QMessageBox::Information;
    case MessageIcon::Question:
        return QMessageBox::Question;
    case MessageIcon::Exclamation:
        return QMessageBox::Warning;
    case MessageIcon::Stop:
        return QMessageBox::Critical;
    case MessageIcon::None:
        break;
    }
    return QMessageBox::NoIcon;
}

QMessageBox::StandardButton toQtButton(MessageAnswer answer)
{
    switch (answer) {
    case MessageAnswer::Ok:
        return QMessageBox::Ok;
    case MessageAnswer::Cancel:
        return QMessageBox::Cancel;
    case MessageAnswer::Yes:
        return QMessageBox::Yes;
    case MessageAnswer::No:
        return QMessageBox::No;
    }
    return QMessageBox::Ok;
}

// The answer that starts nothing: what closing the box gives.
MessageAnswer CancelAnswer(MessageButtons buttons)
{
    switch (buttons) {
    case MessageButtons::Ok:
        return MessageAnswer::Ok;
    case MessageButtons::YesNo:
        return MessageAnswer::No;
    case MessageButtons::OkCancel:
    case MessageButtons::YesNoCancel:
        return MessageAnswer::Cancel;
    }
    return MessageAnswer::Cancel;
}

// "*.DBF" -> "*.[dD][bB][fF]": native dialogs on Linux take the pattern as
// it is and match it with regard to case, so "Preise.Dbf" would be hidden.
QString AnyCase(const QString& pattern)
{
    QString result;
    for (const QChar c : pattern) {
        if (c.unicode() < 128 && c.isLetter())
            result += QLatin1Char('[') + c.toLower() + c.toUpper() + QLatin1Char(']');
        else
            result += c;
    }
    return result;
}

// Icons and types by name alone. Qt's own provider reads a file's first
// bytes to tell its type, and the dialog lists the data folder: opening and
// closing a store's -shm there would drop the program's SQLite locks on it.
class NameOnlyIconProvider final : public QAbstractFileIconProvider {
public:
    using QAbstractFileIconProvider::icon;
    QIcon icon(const QFileInfo& info) const override { return icon(info.isDir() ? Folder : File); }
    QString type(const QFileInfo& info) const override
    {
        if (info.isDir())
            return QAbstractFileIconProvider::type(info); // "Folder", read from no file
        return QMimeDatabase().mimeTypeForFile(info.fileName(), QMimeDatabase::MatchExtension).comment();
    }
};

} // namespace

// While the program is ending (a stop request is pending) no dialog is shown,
// and one the shutdown closed counts as cancelled, so nothing new starts.
MessageAnswer QtDialogService::messageBox(const MessageBoxRequest& request)
{
    if (StopRequested())
        return CancelAnswer(request.buttons);
    QMessageBox::StandardButtons buttons = QMessageBox::Ok;
    switch (request.buttons) {
    case MessageButtons::Ok:
        buttons = QMessageBox::Ok;
        break;
    case MessageButtons::OkCancel:
        buttons = QMessageBox::Ok | QMessageBox::Cancel;
        break;
    case MessageButtons::YesNo:
        buttons = QMessageBox::Yes | QMessageBox::No;
        break;
    case MessageButtons::YesNoCancel:
        buttons = QMessageBox::Yes | QMessageBox::No | QMessageBox::Cancel;
        break;
    }
    QMessageBox box(toQtIcon(request.icon), ToQString(request.title), ToQString(request.text), buttons,
        QApplication::activeWindow());
    box.setDefaultButton(toQtButton(request.defaultButton));
    if (!request.buttonTexts.empty()) {
        const QList<QAbstractButton*> shown = box.buttons();
        std::vector<QMessageBox::StandardButton> order;
        switch (request.buttons) {
        case MessageButtons::Ok:
            order = { QMessageBox::Ok };
            break;
        case MessageButtons::OkCancel:
            order = { QMessageBox::Ok, QMessageBox::Cancel };
            break;
        case MessageButtons::YesNo:
            order = { QMessageBox::Yes, QMessageBox::No };
            break;
        case MessageButtons::YesNoCancel:
            order = { QMessageBox::Yes, QMessageBox::No, QMessageBox::Cancel };
            break;
        }
        for (std::size_t i = 0; i < order.size() && i < request.buttonTexts.size(); ++i)
            if (QAbstractButton* button = box.button(order[i]))
                button->setText(ToQString(request.buttonTexts[i]));
    }
    // While a box is up the pointer must be the arrow, whatever a long action set.
    if (overrideActive_)
        QApplication::setOverrideCursor(Qt::ArrowCursor);
    const int result = box.exec();
    if (overrideActive_)
        QApplication::restoreOverrideCursor();
    if (StopRequested())
        return CancelAnswer(request.buttons);
    switch (result) {
    case QMessageBox::Yes:
        return MessageAnswer::Yes;
    case QMessageBox::No:
        return MessageAnswer::No;
    case QMessageBox::Cancel:
        return MessageAnswer::Cancel;
    default:
        break;
    }
    // Closing the box with Esc or the close button counts as its cancel answer.
    if (request.buttons == MessageButtons::YesNo)
        return result == QMessageBox::Ok ? MessageAnswer::Ok : MessageAnswer::No;
    return MessageAnswer::Ok;
}

std::optional<std::string> QtDialogService::openFile(const OpenFileRequest& request)
{
    if (StopRequested())
        return std::nullopt;
    NameOnlyIconProvider icons; // outlives the dialog that uses it
    QFileDialog dialog(
        QApplication::activeWindow(), ToQString(request.title), QString::fromLocal8Bit(request.initialDirectory));
    // Qt's own dialog, which judges the files it lists by name: a native one
    // in this process (GTK's) reads them, out of our reach.
    dialog.setOption(QFileDialog::DontUseNativeDialog, true);
    dialog.setOption(QFileDialog::DontUseCustomDirectoryIcons, true);
    dialog.setIconProvider(&icons);
    dialog.setFileMode(QFileDialog::ExistingFile);
    dialog.setAcceptMode(QFileDialog::AcceptOpen);
    dialog.setDefaultSuffix(ToQString(request.defaultExtension));
    // The list shows the filters' own names, not the patterns made for any case.
    QStringList filters;
    for (const FileFilter& filter : request.filters)
        filters << ToQString(filter.name) + " (" + AnyCase(ToQString(filter.patterns)) + ")";
    dialog.setNameFilters(filters);
    dialog.setOption(QFileDialog::HideNameFilterDetails);
    if (dialog.exec() != QDialog::Accepted || dialog.selectedFiles().isEmpty() || StopRequested())
        return std::nullopt;
    return std::string(dialog.selectedFiles().first().toLocal8Bit().constData());
}

std::optional<std::vector<std::string>> QtDialogService::askInput(const InputRequest& request)
{
    if (StopRequested())
        return std::nullopt;
    QDialog dialog(QApplication::activeWindow());
    dialog.setWindowTitle(ToQString(request.title));
    auto* form = new QFormLayout(&dialog);
    std::vector<QLineEdit*> boxes;
    boxes.reserve(request.fields.size());
    for (const InputField& field : request.fields) {
        auto* box = new QLineEdit(ToQString(field.value), &dialog);
        if (field.maxLength > 0)
            box->setMaxLength(field.maxLength);
        form->addRow(ToQString(field.label), box);
        boxes.push_back(box);
    }
    auto* buttons = new QDialogButtonBox(QDialogButtonBox::Ok | QDialogButtonBox::Cancel, &dialog);
    QObject::connect(buttons, &QDialogButtonBox::accepted, &dialog, &QDialog::accept);
    QObject::connect(buttons, &QDialogButtonBox::rejected, &dialog, &QDialog::reject);
    form->addRow(buttons);
    if (!boxes.empty())
        boxes.front()->selectAll();
    if (overrideActive_)
        QApplication::setOverrideCursor(Qt::ArrowCursor);
    const int result = dialog.exec();
    if (overrideActive_)
        QApplication::restoreOverrideCursor();
    if (result != QDialog::Accepted || StopRequested())
        return std::nullopt;
    std::vector<std::string> texts;
    texts.reserve(boxes.size());
    for (const QLineEdit* box : boxes)
        texts.push_back(FromQString(box->text()));
    return texts;
}

int QtDialogService::runDialog(QDialog& dialog)
{
    if (StopRequested())
        return QDialog::Rejected;
    if (overrideActive_)
        QApplication::setOverrideCursor(Qt::ArrowCursor);
    const int result = dialog.exec();
    if (overrideActive_)
        QApplication::restoreOverrideCursor();
    return StopRequested() ? int(QDialog::Rejected) : result;
}

void QtDialogService::beep()
{
    QApplication::beep();
}

void QtDialogService::setMousePointer(MousePointer pointer)
{
    if (overrideActive_) {
        QApplication::restoreOverrideCursor();
        overrideActive_ = false;
    }
    if (pointer == MousePointer::Hourglass) {
        QApplication::setOverrideCursor(Qt::WaitCursor);
        overrideActive_ = true;
    }
}

} // namespace quintar
