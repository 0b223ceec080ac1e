#pragma once

#include <optional>
#include <string>
#include <vector>

class QDialog;

namespace quintar {

// Every message box, file-open dialog, beep and change of the screen's mouse
// pointer goes through this interface, so tests can answer dialogs in turn and
// see what was asked. Texts are Windows-1252 byte strings.

enum class MessageIcon { None, Information, Question, Exclamation, Stop };
enum class MessageButtons { Ok, OkCancel, YesNo, YesNoCancel };
enum class MessageAnswer { Ok, Cancel, Yes, No };
enum class MousePointer { Default, Arrow, Hourglass };

struct MessageBoxRequest {
    std::string text;
    std::string title;
    MessageIcon icon = MessageIcon::None;
    MessageButtons buttons = MessageButtons::Ok;
    // The button Enter presses; for YesNo, MessageAnswer::No makes "No" the default.
    MessageAnswer defaultButton = MessageAnswer::Ok;
    // Captions in place of the standard ones, in the order of the buttons
    // (YesNoCancel: Yes, No, Cancel); a question with three answers of its
    // own names them so. Empty: the standard captions.
    std::vector<std::string> buttonTexts = {};
};

struct FileFilter {
    std::string name; // "dBase (*.DBF)"
    std::string patterns; // "*.DBF", several separated by blanks, matched without regard to case
};

struct OpenFileRequest {
    std::string title; // "Import Datei"
    std::vector<FileFilter> filters; // the first is chosen when the dialog opens
    std::string defaultExtension; // "DBF"
    std::string initialDirectory; // a folder of the local file system
};

// A small form: a text box under its label for each field. Texts are
// Windows-1252.
struct InputField {
    std::string label;
    std::string value; // the box's text at first
    int maxLength = 0; // characters; 0: no limit
};

struct InputRequest {
    std::string title;
    std::vector<InputField> fields;
};

class DialogService {
public:
    virtual ~DialogService() = default;
    virtual MessageAnswer messageBox(const MessageBoxRequest& request) = 0;
    // The chosen file's full path, or nothing when the user cancelled.
    virtual std::optional<std::string> openFile(const OpenFileRequest& request) = 0;
    virtual void beep() = 0;
    virtual void setMousePointer(MousePointer pointer) = 0;
    // The texts entered, one per field, or nothing when the user cancelled.
    // A service that shows no forms cancels.
    virtual std::optional<std::vector<std::string>> askInput(const InputRequest& request);
    // A dialog of the program's own (a preview), shown modally; its result
    // code (QDialog::Accepted or Rejected). Unless a service shows it, it
    // counts as cancelled.
    virtual int runDialog(QDialog& dialog);

    // Shorthand for the common box: OK button, title "Quintar II".
    void message(const std::string& text, MessageIcon icon = MessageIcon::None);
};

// The dialog service of the process. Until one is installed, a silent service
// is used that answers every box with its default button and every file
// dialog with cancel (so the core can run without a window system).
DialogService& Dialogs();
// Installs `service` (not owned) and returns the one it replaces; nullptr
// restores the silent service.
DialogService* SetDialogs(DialogService* service);

// The hourglass for as long as it lives, then `after` on every way out.
// Nested ones leave the pointer to the outermost, so a drawing inside a
// search does not end the search's hourglass early.
class Hourglass {
public:
    explicit Hourglass(MousePointer after = MousePointer::Arrow);
    ~Hourglass();
    Hourglass(const Hourglass&) = delete;
    Hourglass& operator=(const Hourglass&) = delete;

private:
    MousePointer after_;
};

// The title of the program's own message boxes.
inline constexpr const char* ProgramTitle = "Quintar II";

} // namespace quintar
