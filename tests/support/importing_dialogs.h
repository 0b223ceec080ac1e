#pragma once

// The dialogs of a program that runs a window's import by itself (the signal
// tests' program, the window import benchmark): the file dialog chooses
// `file`, the import's question is answered Yes, every other box gets its
// default button and its text on standard error.

#include "platform/dialog_service.h"

#include <iostream>
#include <string>

namespace quintar::test {

class ImportingDialogs final : public DialogService {
public:
    explicit ImportingDialogs(std::string file)
        : file_(std::move(file))
    {
    }
    void beep() override { }
    void setMousePointer(MousePointer) override { }
    MessageAnswer messageBox(const MessageBoxRequest& request) override
    {
        if (request.title == "Preisliste")
            return MessageAnswer::Yes;
        std::cerr << request.text << std::endl;
        return request.defaultButton;
    }
    std::optional<std::string> openFile(const OpenFileRequest&) override { return file_; }

private:
    std::string file_;
};

} // namespace quintar::test
