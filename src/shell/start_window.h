#pragma once

// The first window of the program and the owner of the process-wide state:
// its load is the program's start-up, its close the shutdown.

#include <QWidget>

#include <functional>
#include <memory>
#include <string>

#include "shell/data_folder.h"
#include "shell/logo_animation.h"

class QDialog;
class QFrame;
class QLabel;
class QPushButton;
class QTimer;

namespace quintar {

struct AppState;

class StartWindow : public QWidget {
    Q_OBJECT
public:
    // Makes a catalogue window, modal, with the start window as its parent.
    // Makes a catalogue window on the process-wide state.
    using WindowFactory = std::function<std::unique_ptr<QDialog>(AppState& state, QWidget* parent)>;

    explicit StartWindow(DataFolder dataFolder, QWidget* parent = nullptr);
    ~StartWindow() override;

    void setKeyBlankWindowFactory(WindowFactory factory) { keyBlankWindowFactory_ = std::move(factory); }
    void setVehicleWindowFactory(WindowFactory factory) { vehicleWindowFactory_ = std::move(factory); }
    // The catalogue window shown now hands over to the key-blank window (the
    // vehicle window's finder chose a blank): once it has closed, the
    // key-blank window opens, `prepare` given it before it loads.
    void showKeyBlankWindowNext(std::function<void(QDialog& keyBlankWindow)> prepare)
    {
        keyBlankWindowNext_ = std::move(prepare);
    }

    // The start-up. False when it failed: the error was reported, whatever
    // had been opened is closed again, and the program must end.
    bool load();
    // Why the last load failed (Windows-1252), as its message box said.
    const std::string& loadError() const { return loadError_; }
    // The shutdown: closes the stores, removes lock files, writes the
    // settings and lets the state go. Runs once; close() calls it.
    void unload();
    bool isLoaded() const { return state_ != nullptr; }

    const LogoAnimation& animation() const { return animation_; }

    QFrame* Shape1;
    QLabel* Label1;
    QLabel* Label2;
    QLabel* Label3;
    QLabel* Label4;
    QLabel* Label5;
    QLabel* Label6;
    QLabel* Label7;
    QLabel* Label8;
    QLabel* Picture1;
    QLabel* Text1;
    QPushButton* Command1;
    QPushButton* Command2;
    QPushButton* Command3;
    QTimer* Timer1;

signals:
    // The shutdown has run; the program ends.
    void unloaded();
    // The start-up failed (loadError()); sent before the message box says so.
    void loadFailed();

public slots:
    void Command1_Click();
    void Command2_Click();
    void Command3_Click();
    void Timer1_Timer();

protected:
    void changeEvent(QEvent* event) override;
    void closeEvent(QCloseEvent* event) override;
    void keyPressEvent(QKeyEvent* event) override;

private:
    void showCatalogueWindow(
        const WindowFactory& factory, const char* standInTitle, const std::function<void(QDialog&)>& prepare = {});
    void showCell(int cell);

    DataFolder dataFolder_;
    std::string loadError_;
    std::unique_ptr<AppState> state_;
    LogoAnimation animation_;
    WindowFactory keyBlankWindowFactory_;
    WindowFactory vehicleWindowFactory_;
    std::function<void(QDialog&)> keyBlankWindowNext_;
};

} // namespace quintar
