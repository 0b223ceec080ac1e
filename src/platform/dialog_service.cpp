/*
 * Routes every dialog through one process-wide service: Dialogs() hands out the installed one, or
 * a silent service while none is installed. Hourglass objects share one nesting counter, so only
 * the outermost changes the pointer.
 */
#include "platform/dialog_service.h"

namespace quintar {

namespace {

// Used while no real service is installed: never blocks, never shows anything.
class SilentDialogService final : public DialogService {
public:
    MessageAnswer messageBox(const MessageBoxRequest& request) override { return request.defaultButton; }
    std::optional<std::string> openFile(const OpenFileRequest&) override { return std::nullopt; }
    void beep() override { }
    void setMousePointer(MousePointer) override { }
};

SilentDialogService silentService;
DialogService* currentService = nullptr;
int hourglassDepth = 0;

} // namespace

int DialogService::runDialog(QDialog& /*dialog*/)
{
    return 0; // QDialog::Rejected
}

void DialogService::message(const std::string& text, MessageIcon icon)
{
    messageBox({ text, ProgramTitle, icon, MessageButtons::Ok, MessageAnswer::Ok });
}

std::optional<std::vector<std::string>> DialogService::askInput(const InputRequest&)
{
    return std::nullopt;
}

DialogService& Dialogs()
{
    return currentService ? *currentService : silentService;
}

DialogService* SetDialogs(DialogService* service)
{
    DialogService* previous = currentService;
    currentService = service;
    return previous;
}

Hourglass::Hourglass(MousePointer after)
    : after_(after)
{
    // Post-increment: only an Hourglass made while none lives (depth 0) shows the hourglass;
    // nested ones only raise the count.
    if (hourglassDepth++ == 0)
        Dialogs().setMousePointer(MousePointer::Hourglass);
}

Hourglass::~Hourglass()
{
    // Only the last one to end restores the pointer, to its own `after_`.
    if (--hourglassDepth == 0)
        Dialogs().setMousePointer(after_);
}

} // namespace quintar
