/*
 * Answers dialog requests for tests. Each request is recorded first, then answered from the front
 * of its queue, with a fallback when the queue is empty. The constructor installs the object
 * through SetDialogs and keeps the service it replaced, which the destructor restores, so these
 * objects can nest.
 */
#include "support/scripted_dialogs.h"

namespace quintar::test {

ScriptedDialogs::ScriptedDialogs()
    : previous_(SetDialogs(this))
{
}

ScriptedDialogs::~ScriptedDialogs()
{
    SetDialogs(previous_);
}

MessageAnswer ScriptedDialogs::messageBox(const MessageBoxRequest& request)
{
    // Recorded before answering, so boxes also holds the boxes that fell back to their default
    // button.
    boxes.push_back(request);
    if (answers.empty())
        return request.defaultButton;
    const MessageAnswer answer = answers.front();
    answers.pop_front();
    return answer;
}

std::optional<std::string> ScriptedDialogs::openFile(const OpenFileRequest& request)
{
    fileRequests.push_back(request);
    if (files.empty())
        return std::nullopt;
    auto path = files.front();
    files.pop_front();
    return path;
}

std::optional<std::vector<std::string>> ScriptedDialogs::askInput(const InputRequest& request)
{
    inputRequests.push_back(request);
    if (inputs.empty())
        return std::nullopt;
    auto texts = inputs.front();
    inputs.pop_front();
    return texts;
}

int ScriptedDialogs::runDialog(QDialog& dialog)
{
    ++dialogsShown;
    if (dialogAnswers.empty())
        return 0; // QDialog::Rejected
    // The function is moved out of the queue before popping, so it still exists when it is called.
    const std::function<int(QDialog&)> answer = std::move(dialogAnswers.front());
    dialogAnswers.pop_front();
    return answer(dialog);
}

std::vector<std::string> ScriptedDialogs::boxTexts() const
{
    std::vector<std::string> texts;
    for (const auto& box : boxes)
        texts.push_back(box.text);
    return texts;
}

// Clears only what was recorded; answers still queued stay for later requests.
void ScriptedDialogs::clear()
{
    boxes.clear();
    fileRequests.clear();
    inputRequests.clear();
    pointers.clear();
    beeps = 0;
    dialogsShown = 0;
}

} // namespace quintar::test
