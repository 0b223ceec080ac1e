#pragma once

#include <QApplication>

namespace quintar {

class OrderlyShutdown;

// The program's application object: an error no handler expected is reported
// in a box titled "Quintar II" and ends the program cleanly (stores closed,
// settings written) through the orderly shutdown, so nothing process-wide is
// freed under a nested event loop.
class QuintarApplication final : public QApplication {
public:
    using QApplication::QApplication;

    void setShutdown(OrderlyShutdown* shutdown) { shutdown_ = shutdown; }

    bool notify(QObject* receiver, QEvent* event) override;

private:
    void endAfter(const char* text);

    OrderlyShutdown* shutdown_ = nullptr;
    bool ending_ = false;
};

} // namespace quintar
