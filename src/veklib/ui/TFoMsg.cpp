/*
 * Shows one message window at a time for an error or a note, without blocking the program.
 * ShowError and ShowInfo both go through ShowMessage. ShowMessage places the window, applies the
 * look of the message kind to the header, symbol and text, shows and raises the window, logs the
 * text and, if asked, starts a single-shot timer that hides the window again. The file-level
 * g_settings and g_window hold the single window and its settings. MessageWindow creates the
 * window on first use, and LoadMessageWindowSettings can reload the settings at any time and pass
 * them to an existing window.
 */
#include "veklib/ui/TFoMsg.h"

#include "veklib/LibraryValues.h"
#include "veklib/Log.h"
#include "veklib/Settings.h"
#include "veklib/ui/GradientBand.h"
#include "veklib/ui/MessageSymbols.h"
#include "veklib/ui/TFoEingabe.h"

#include <QCoreApplication>
#include <QFrame>
#include <QGuiApplication>
#include <QLabel>
#include <QScreen>
#include <optional>

namespace prx::veklib::ui {

namespace {

// Settings-file section from which ReadSettings reads every key.
const QString kProgramm = QStringLiteral("PROGRAMM");
constexpr QColor kCream(255, 251, 240);
constexpr int kBorderWidth = 4;
constexpr int kHeaderHeight = 33;
constexpr int kSpacing = 5;
constexpr int kHeaderFontPixels = 19;
constexpr int kTextFontPixels = 21;

// Everything that differs between an error and a note; ShowMessage picks one of these per message.
struct KindLook {
    QString caption;
    QColor gradient_start;
    QColor gradient_end;
    MessageSymbol symbol;
    QColor text_colour;
    QString log_category;
};

KindLook LookOfError() {
    return {QStringLiteral(" F e h l e r "),
            QColor(255, 128, 128),
            QColor(255, 0, 0),
            MessageSymbol::Error,
            QColor(255, 0, 0),
            QStringLiteral("ErrInfo")};
}

KindLook LookOfNote() {
    return {QStringLiteral(" H i n w e i s "), QColor(0, 255, 128), QColor(0, 255, 0),
            MessageSymbol::Information,        QColor(0, 0, 0),     QStringLiteral("Info")};
}

QFont ArialPixels(int pixels) {
    QFont font(QStringLiteral("Arial"));
    font.setPixelSize(pixels);
    return font;
}

// Without a primary screen, centring falls back to a 1920×1080 area at the origin, so Place can
// still compute a position.
QRect ScreenArea() {
    const QScreen* screen = QGuiApplication::primaryScreen();
    return screen != nullptr ? screen->geometry() : QRect(0, 0, 1920, 1080);
}

// Empty until LoadMessageWindowSettings or the first MessageWindow call reads the settings file;
// g_window is owned here and freed only by DeleteMessageWindow.
std::optional<TFoMsg::Settings> g_settings;
TFoMsg* g_window = nullptr;

// Clearing the pointer makes MessageWindowExists report false afterwards, and a later
// MessageWindow call would create a new window.
void DeleteMessageWindow() {
    delete g_window;
    g_window = nullptr;
}

} // namespace

// The display time falls back to the struct default of 2000 ms, and each position falls back to 0,
// which Place treats as not set.
TFoMsg::Settings TFoMsg::ReadSettings() {
    Settings settings;
    settings.display_time_ms =
        ReadIniInteger(kProgramm, QStringLiteral("Fehlermeldezeit"), settings.display_time_ms);
    settings.left = ReadIniInteger(kProgramm, QStringLiteral("FehlerAnzeige_X"), 0);
    settings.top = ReadIniInteger(kProgramm, QStringLiteral("FehlerAnzeige_Y"), 0);
    settings.left_kind_1 = ReadIniInteger(kProgramm, QStringLiteral("FehlerAnzeige_X1"), 0);
    settings.left_kind_2 = ReadIniInteger(kProgramm, QStringLiteral("FehlerAnzeige_X2"), 0);
    return settings;
}

// Frame inset 4 px on each side of the 731×183 client, giving a 723×175 frame; a 721×33 header at
// the top; the symbol at x 5, y 39 (1 + 33 + 5); the text from 5 px right of the symbol to 5 px
// before the frame's right edge, and 131 px high (175 − 39 − 5).
TFoMsg::TFoMsg(const Settings& settings, QWidget* parent)
    : QWidget(parent, Qt::Window | Qt::FramelessWindowHint), settings_(settings) {
    setObjectName(QStringLiteral("FoMsg"));
    setFixedSize(kClientSize);
    // The operator may be typing elsewhere; a message must not take the keyboard away.
    setAttribute(Qt::WA_ShowWithoutActivating);
    QPalette cream = palette();
    cream.setColor(QPalette::Window, kCream);
    setPalette(cream);
    setAutoFillBackground(true);

    auto* frame = new QFrame(this);
    frame->setObjectName(QStringLiteral("GroupBox1"));
    frame->setFrameStyle(QFrame::Box | QFrame::Plain);
    frame->setGeometry(rect().adjusted(kBorderWidth, kBorderWidth, -kBorderWidth, -kBorderWidth));

    header_ = new GradientBand(frame);
    header_->setObjectName(QStringLiteral("Header"));
    header_->setFont(ArialPixels(kHeaderFontPixels));
    header_->setGeometry(1, 1, frame->width() - 2, kHeaderHeight);

    const int body_top = 1 + kHeaderHeight + kSpacing;
    picture_ = new QLabel(frame);
    picture_->setObjectName(QStringLiteral("Picture"));
    picture_->setGeometry(QRect(QPoint(kSpacing, body_top), kMessageSymbolSize));

    text_ = new QLabel(frame);
    text_->setObjectName(QStringLiteral("MessageText"));
    // Plain text: a controller's or a file's text must never be read as formatting.
    text_->setTextFormat(Qt::PlainText);
    text_->setWordWrap(true);
    text_->setAlignment(Qt::AlignCenter);
    text_->setFont(ArialPixels(kTextFontPixels));
    const int text_left = picture_->geometry().right() + 1 + kSpacing;
    text_->setGeometry(text_left, body_top, frame->width() - text_left - kSpacing,
                       frame->height() - body_top - kSpacing);

    // One timeout per message; StartAutoClose restarts the timer for every new message.
    auto_close_timer_.setSingleShot(true);
    connect(&auto_close_timer_, &QTimer::timeout, this, &TFoMsg::OnAutoCloseTimer);
}

// keep_open only suppresses the timer, and errors never request stay-on-top.
void TFoMsg::ShowError(const QString& text, int position_kind, bool keep_open) {
    ShowMessage(Kind::Error, text, position_kind, !keep_open, false);
}

// A stay-on-top note also gets no timer, so it stays until it is clicked or replaced.
void TFoMsg::ShowInfo(const QString& text, bool stay_on_top, int position_kind) {
    ShowMessage(Kind::Note, text, position_kind, !stay_on_top, stay_on_top);
}

void TFoMsg::ShowMessage(Kind kind, const QString& text, int position_kind, bool start_timer,
                         bool stay_on_top) {
    // Once the application is closing, no message is shown at all, not even logged.
    if (IsClosing()) return;
    Place(position_kind);
    // Stopping the timer first keeps a timeout left over from the previous message from hiding
    // this one; the timer is restarted at the end only when start_timer is set, so the new message
    // gets the full time.
    StopAutoClose();

    const KindLook look = kind == Kind::Error ? LookOfError() : LookOfNote();
    picture_->setPixmap(MessageSymbolPicture(look.symbol));
    header_->SetColours(look.gradient_start, look.gradient_end);
    header_->SetCaption(look.caption);
    // The text is copied because it is const; a "<BR>" in any letter case becomes a newline in the
    // plain-text label.
    text_->setText(
        QString(text).replace(QStringLiteral("<BR>"), QStringLiteral("\n"), Qt::CaseInsensitive));
    QPalette text_palette = text_->palette();
    text_palette.setColor(QPalette::WindowText, look.text_colour);
    text_->setPalette(text_palette);

    // Nothing here ever clears the flag, so after one stay-on-top note the window stays on top for
    // all later messages.
    if (stay_on_top && !windowFlags().testFlag(Qt::WindowStaysOnTopHint))
        setWindowFlag(Qt::WindowStaysOnTopHint, true);
    show();
    raise();
    // An open question dialog stays in front, so the operator can still answer it.
    if (TFoEingabe* dialog = TFoEingabe::Current()) {
        dialog->raise();
        dialog->activateWindow();
    }
    // Painted now, even if the caller goes on working before the event loop runs again.
    repaint();

    Log(look.log_category, text);
    if (start_timer) StartAutoClose();
}

void TFoMsg::Place(int position_kind) {
    switch (position_kind) {
    case 0:
        // Zero means "not set", so neither coordinate can be configured as exactly 0.
        if (settings_.left != 0 || settings_.top != 0) {
            // An unset coordinate keeps the place the window has.
            move(settings_.left != 0 ? settings_.left : x(),
                 settings_.top != 0 ? settings_.top : y());
        } else {
            // E.g. a 1920×1080 screen at the origin: x = 960 − 365 = 595, y = 540 − 91 = 449.
            const QRect screen = ScreenArea();
            move(screen.left() + screen.width() / 2 - width() / 2,
                 screen.top() + screen.height() / 2 - height() / 2);
        }
        break;
    // Kinds 1 and 2 change only the left edge; any other kind leaves the window where it is.
    case 1:
        move(settings_.left_kind_1, y());
        break;
    case 2:
        move(settings_.left_kind_2, y());
        break;
    default:
        break;
    }
}

void TFoMsg::StartAutoClose() {
    auto_close_timer_.stop();
    // A negative time is clamped to 0, so the timer fires on the event loop's next pass.
    auto_close_timer_.setInterval(std::max(0, settings_.display_time_ms));
    auto_close_timer_.start();
    // Mirrors the running timer for AutoClosePending; StopAutoClose clears it again.
    auto_close_pending_ = true;
}

void TFoMsg::StopAutoClose() {
    auto_close_timer_.stop();
    auto_close_pending_ = false;
}

// While the application is closing, the timeout closes the window instead of only hiding it.
void TFoMsg::OnAutoCloseTimer() {
    StopAutoClose();
    if (IsClosing())
        close();
    else if (isVisible())
        hide();
}

// Any click hides the window and cancels the timer; the window is kept for the next message.
void TFoMsg::mousePressEvent(QMouseEvent* /*event*/) {
    hide();
    StopAutoClose();
}

// A close from anywhere else also cancels the pending timeout.
void TFoMsg::closeEvent(QCloseEvent* event) {
    StopAutoClose();
    QWidget::closeEvent(event);
}

// The window gets a copy of the settings, which take effect at its next Place or StartAutoClose.
void LoadMessageWindowSettings() {
    g_settings = TFoMsg::ReadSettings();
    if (g_window != nullptr) g_window->SetSettings(*g_settings);
}

// The window is created without a parent, so the post routine is its only owner.
TFoMsg& MessageWindow() {
    if (g_window == nullptr) {
        if (!g_settings) g_settings = TFoMsg::ReadSettings();
        g_window = new TFoMsg(*g_settings);
        // Freed while the application object still exists, before Qt tears down.
        qAddPostRoutine(DeleteMessageWindow);
    }
    return *g_window;
}

bool MessageWindowExists() {
    return g_window != nullptr;
}

// Checking IsClosing before MessageWindow keeps a window from being created during shutdown.
void ShowError(const QString& text) {
    if (IsClosing()) return;
    MessageWindow().ShowError(text);
}

void ShowInfo(const QString& text) {
    if (IsClosing()) return;
    MessageWindow().ShowInfo(text);
}

} // namespace prx::veklib::ui
