#pragma once

#include "platform/dialog_service.h"

class QWidget;

namespace quintar {

// The dialog service of the running program: real Qt dialogs.
class QtDialogService final : public DialogService {
public:
    MessageAnswer messageBox(const MessageBoxRequest& request) override;
    std::optional<std::string> openFile(const OpenFileRequest& request) override;
    void beep() override;
    void setMousePointer(MousePointer pointer) override;
    std::optional<std::vector<std::string>> askInput(const InputRequest& request) override;
    int runDialog(QDialog& dialog) override;

private:
    bool overrideActive_ = false;
};

} // namespace quintar
