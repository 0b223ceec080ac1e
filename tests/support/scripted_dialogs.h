#pragma once

#include "platform/dialog_service.h"

#include <deque>
#include <functional>
#include <optional>
#include <string>
#include <vector>

namespace quintar::test {

// A dialog service for tests: answers message boxes and file dialogs from
// queues filled in advance (a box with nothing queued gets its default
// button, a file dialog gets cancel) and records everything it was asked.
// Installs itself for its lifetime.
class ScriptedDialogs final : public DialogService {
public:
    ScriptedDialogs();
    ~ScriptedDialogs() override;

    void answerNext(MessageAnswer answer) { answers.push_back(answer); }
    void chooseFile(std::optional<std::string> path) { files.push_back(std::move(path)); }
    // The texts a form gets, one per field; nothing: the form is cancelled.
    void enterInput(std::optional<std::vector<std::string>> texts) { inputs.push_back(std::move(texts)); }
    // The next dialog of the program's own: `answer` acts on its controls as
    // a user would and returns its result code. Without one it is cancelled.
    void answerDialog(std::function<int(QDialog&)> answer) { dialogAnswers.push_back(std::move(answer)); }

    MessageAnswer messageBox(const MessageBoxRequest& request) override;
    std::optional<std::string> openFile(const OpenFileRequest& request) override;
    void beep() override { ++beeps; }
    void setMousePointer(MousePointer pointer) override { pointers.push_back(pointer); }
    std::optional<std::vector<std::string>> askInput(const InputRequest& request) override;
    int runDialog(QDialog& dialog) override;

    std::deque<MessageAnswer> answers;
    std::deque<std::optional<std::string>> files;
    std::deque<std::optional<std::vector<std::string>>> inputs; // a form with none queued is cancelled
    std::deque<std::function<int(QDialog&)>> dialogAnswers;

    std::vector<MessageBoxRequest> boxes;
    std::vector<OpenFileRequest> fileRequests;
    std::vector<InputRequest> inputRequests;
    std::vector<MousePointer> pointers;
    int dialogsShown = 0;
    int beeps = 0;

    // The texts of the boxes shown, in order.
    std::vector<std::string> boxTexts() const;
    void clear();

private:
    DialogService* previous_;
};

} // namespace quintar::test
