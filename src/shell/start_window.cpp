/*
 * Builds the fixed-size start window with its logo animation, store size labels and three buttons,
 * and ties the program's lifetime to it: load() creates the AppState and runs Startup, unload()
 * runs Shutdown and drops the state, and isLoaded() tells whether that state exists. The two
 * catalogue buttons run a window from the installed factory modally, hiding the start window
 * meanwhile, and can chain into the key-blank window when one was requested. The logo timer ticks
 * only while the window is active and loaded.
 */
#include "shell/start_window.h"

#include "look/logo_artwork.h"
#include "look/look.h"
#include "platform/dialog_service.h"
#include "platform/label_fit.h"
#include "shell/app_state.h"
#include "shell/settings.h"
#include "shell/startup.h"
#include "text/win1252.h"

#include <QCloseEvent>
#include <QDialog>
#include <QFrame>
#include <QGuiApplication>
#include <QKeyEvent>
#include <QLabel>
#include <QPushButton>
#include <QScreen>
#include <QTimer>

#include <memory>
#include <optional>
#include <utility>

namespace quintar {

namespace {

// Shown by the buttons while no catalogue window has been installed: an
// empty modal window that behaves like one (it hides the start window).
class StandInWindow final : public QDialog {
public:
    StandInWindow(QWidget* startWindow, const char* title)
        : QDialog(startWindow)
        , startWindow_(startWindow)
    {
        setWindowTitle(ToQString(title));
        setModal(true);
        resize(400, 300);
    }

protected:
    // The hiding happens once the dialog is shown, so the start window stays visible until then;
    // showCatalogueWindow shows it again after exec returns.
    void showEvent(QShowEvent* event) override
    {
        QDialog::showEvent(event);
        startWindow_->hide();
    }

private:
    QWidget* startWindow_;
};

// The strip is built on the first call only, and every cell is cut from it.
const QImage& logoStrip()
{
    static const QImage strip
        = LogoStrip(LogoAnimation::Columns, LogoAnimation::Rows, LogoAnimation::CellWidth, LogoAnimation::CellHeight);
    return strip;
}

} // namespace

StartWindow::StartWindow(DataFolder dataFolder, QWidget* parent)
    : QWidget(parent,
        Qt::Window | Qt::MSWindowsFixedSizeDialogHint | Qt::WindowTitleHint | Qt::WindowSystemMenuHint
            | Qt::WindowMinimizeButtonHint | Qt::WindowCloseButtonHint)
    , dataFolder_(std::move(dataFolder))
{
    setObjectName("Start_Form");
    setFixedSize(Pixels(6600), Pixels(3510));
    setFont(SansFont(8.25, true));
    // The design's colours, whatever the desktop's theme: black texts on a
    // white window, grey buttons.
    QPalette palette = this->palette();
    // The disabled group is left to the theme; only the active and inactive groups are set.
    for (auto group : { QPalette::Active, QPalette::Inactive }) {
        palette.setColor(group, QPalette::Window, Qt::white);
        palette.setColor(group, QPalette::Base, Qt::white);
        palette.setColor(group, QPalette::Button, Grey);
        for (auto role : { QPalette::WindowText, QPalette::Text, QPalette::ButtonText })
            palette.setColor(group, role, Qt::black);
    }
    setPalette(palette);
    setBackgroundRole(QPalette::Window);
    setAutoFillBackground(true);

    const QFont regular = SansFont(8.25, false);
    Shape1 = Shape(this, "Shape1", TwipRect(120, 120, 1935, 2175));
    Label2 = Label(this, "Label2", TwipRect(360, 240, 1575, 375), "Quintar II", SansFont(12, true, false, true));
    Label2->setAlignment(Qt::AlignHCenter | Qt::AlignTop);
    Label2->setStyleSheet("color: black");
    Picture1 = MakeControl<QLabel>(this, "Picture1", TwipRect(600, 840, 975, 975));
    Label1 = Label(
        this, "Label1", TwipRect(2400, 120, 4095, 375), "Schl\xFCssel-Vergleichskatalog", SansFont(13.5, false));
    Text1 = Label(this, "Text1", TwipRect(2400, 600, 3855, 1695), "", font());
    Text1->setWordWrap(true);
    Text1->setAlignment(Qt::AlignLeft | Qt::AlignTop);
    Label3 = Label(this, "Label3", TwipRect(240, 2400, 735, 255), "Quintar", regular);
    // The two first sizes reach to the next caption (placed 1215 wide), so a
    // catalogue of some megabytes shows its size whole.
    Label6 = Label(this, "Label6", TwipRect(960, 2400, 1440, 255), "", regular);
    Label4 = Label(this, "Label4", TwipRect(2400, 2400, 735, 255), "Motolog", regular);
    Label7 = Label(this, "Label7", TwipRect(3120, 2400, 1440, 255), "", regular);
    Label5 = Label(this, "Label5", TwipRect(4560, 2400, 615, 255), "Picture", regular);
    Label8 = Label(this, "Label8", TwipRect(5160, 2400, 1335, 255), "", regular);
    Command1 = Button(this, "Command1", TwipRect(120, 2760, 2055, 615), "&Quintar");
    Command2 = Button(this, "Command2", TwipRect(2280, 2760, 2055, 615), "&Motolog");
    Command3 = Button(this, "Command3", TwipRect(4440, 2760, 2055, 615), "&Ende");
    Timer1 = new QTimer(this);
    Timer1->setObjectName("Timer1");
    Timer1->setInterval(LogoAnimation::IntervalMs);

    connect(Command1, &QPushButton::clicked, this, &StartWindow::Command1_Click);
    connect(Command2, &QPushButton::clicked, this, &StartWindow::Command2_Click);
    connect(Command3, &QPushButton::clicked, this, &StartWindow::Command3_Click);
    connect(Timer1, &QTimer::timeout, this, &StartWindow::Timer1_Timer);

    // The first cell is drawn before any tick, because the timer starts only when the window is
    // activated after load.
    showCell(animation_.cell());
}

StartWindow::~StartWindow()
{
    unload();
}

bool StartWindow::load()
{
    setWindowTitle(ToQString("Quintar II f\xFCr Windows 95,98,NT"));
    // Without a primary screen the window stays where it was. Centring example: a 1920-wide screen
    // and a 440-wide window give a left edge of 740.
    if (const QScreen* screen = QGuiApplication::primaryScreen()) {
        const QRect area = screen->geometry();
        move(area.left() + (area.width() - width()) / 2, area.top() + (area.height() - height()) / 2);
    }
    Text1->setText(QString());

    state_ = std::make_unique<AppState>();
    SetState(state_.get());
    try {
        // On failure the error text is kept and signalled before the blocking message box, then
        // unload runs Shutdown on whatever Startup had opened and emits unloaded.
        const StoreSizeTexts sizes = Startup(*state_, dataFolder_);
        Label6->setText(ToQString(sizes[0]));
        Label7->setText(ToQString(sizes[1]));
        Label8->setText(ToQString(sizes[2]));
        FitLabelTexts(*this); // a size longer still is drawn smaller
    } catch (const std::exception& error) {
        loadError_ = error.what();
        emit loadFailed();
        Dialogs().message(error.what(), MessageIcon::Stop);
        unload();
        return false;
    }
    return true;
}

void StartWindow::unload()
{
    // Guarding on state_ lets the destructor, closeEvent and a failed load all call this, while
    // the shutdown runs once.
    if (!state_)
        return;
    // Stopped before the state goes, as the timer belongs to a loaded window.
    Timer1->stop();
    Shutdown(*state_);
    // The registered state is cleared before the object it names is freed.
    SetState(nullptr);
    state_.reset();
    emit unloaded();
}

void StartWindow::Command1_Click()
{
    showCatalogueWindow(keyBlankWindowFactory_, "Quintar");
}

void StartWindow::Command2_Click()
{
    showCatalogueWindow(vehicleWindowFactory_, "Motolog");
}

void StartWindow::Command3_Click()
{
    close();
}

void StartWindow::showCatalogueWindow(
    const WindowFactory& factory, const char* standInTitle, const std::function<void(QDialog&)>& prepare)
{
    // The hourglass lasts while the window is made and loads (on its first
    // show); it ends when the window's own loop takes its first event.
    auto opening = std::make_shared<std::optional<Hourglass>>(std::in_place);
    std::unique_ptr<QDialog> window = factory && state_ ? factory(*state_, this) : nullptr;
    if (!window)
        window = std::make_unique<StandInWindow>(this, standInTitle);
    else if (prepare)
        prepare(*window);
    // With the window as context, the queued call fires inside its exec loop and is dropped if the
    // window is destroyed first.
    QTimer::singleShot(0, window.get(), [opening] { opening->reset(); });
    window->exec();
    opening->reset(); // also when the window ended before its loop ran
    // Destroyed before any next window opens, so the hand-over below never has two catalogue
    // windows at once.
    window.reset();
    // The window handed over to the key-blank window.
    if (auto next = std::exchange(keyBlankWindowNext_, {}); next && state_) {
        showCatalogueWindow(keyBlankWindowFactory_, "Quintar", next);
        return;
    }
    // After an unload during the window, the start window is not shown again.
    if (isLoaded()) {
        show();
        activateWindow();
    }
}

void StartWindow::Timer1_Timer()
{
    showCell(animation_.tick());
}

void StartWindow::showCell(int cell)
{
    const QImage& strip = logoStrip();
    // Each frame is a copy of one cell's rectangle of the strip, at the offsets LogoAnimation
    // gives for that cell.
    Picture1->setPixmap(QPixmap::fromImage(strip.copy(LogoAnimation::cellLeft(cell), LogoAnimation::cellTop(cell),
        LogoAnimation::CellWidth, LogoAnimation::CellHeight)));
    // The picture area sizes itself to its picture.
    Picture1->resize(LogoAnimation::CellWidth, LogoAnimation::CellHeight);
}

void StartWindow::changeEvent(QEvent* event)
{
    QWidget::changeEvent(event);
    if (event->type() != QEvent::ActivationChange)
        return;
    // Opening a modal catalogue window deactivates this one, which stops the logo until that
    // window returns.
    if (isActiveWindow() && isLoaded()) {
        Timer1->start();
        update();
    } else {
        Timer1->stop();
    }
}

void StartWindow::keyPressEvent(QKeyEvent* event)
{
    // "&Ende" is the cancel button: Esc anywhere in the window presses it.
    if (event->key() == Qt::Key_Escape && event->modifiers() == Qt::NoModifier) {
        // click() emits clicked, so Esc closes the window through Command3_Click.
        Command3->click();
        return;
    }
    QWidget::keyPressEvent(event);
}

void StartWindow::closeEvent(QCloseEvent* event)
{
    // The close request writes the settings; the unload writes them again.
    if (state_)
        WriteSettings(*state_);
    // After a failed load state_ is already gone, so nothing is written and this returns at once;
    // otherwise Shutdown writes the settings a second time.
    unload();
    // The close is always accepted.
    event->accept();
}

} // namespace quintar
