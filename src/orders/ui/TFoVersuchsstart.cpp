/*
 * Shows a borderless confirmation before a recording starts without monitoring and returns whether
 * the operator chose "Ja". The dialog's own dark background forms the border; an inset red frame
 * holds the heading, the fixed warning lines and two buttons placed by hand rather than by the
 * layout. `PlaceContents` sizes the frame and moves the buttons on every show and resize. The
 * position is either set once from the stored bounds or, in automatic mode, worked out from the
 * screen each time the question is asked.
 */
#include "orders/ui/TFoVersuchsstart.h"

#include "orders/StartDialogPlacement.h"
#include "veklib/Settings.h"

#include <QFrame>
#include <QGuiApplication>
#include <QLabel>
#include <QPushButton>
#include <QScreen>
#include <QVBoxLayout>

namespace prx::store::ui {

namespace {

constexpr int kButtonBottomMargin = 20;

// Falls back to the primary screen when the widget has none, so the geometry calls below always
// get a screen.
QScreen* ScreenOf(const QWidget* widget) {
    QScreen* screen = widget->screen();
    return screen != nullptr ? screen : QGuiApplication::primaryScreen();
}

QLabel* TextLine(const QString& text, int point_size, QWidget* parent) {
    auto* label = new QLabel(text, parent);
    QFont font = label->font();
    font.setPointSize(point_size);
    font.setBold(true);
    label->setFont(font);
    label->setAlignment(Qt::AlignHCenter);
    return label;
}

} // namespace

TFoVersuchsstart::TFoVersuchsstart(QWidget* parent)
    : QDialog(parent, Qt::Dialog | Qt::FramelessWindowHint) {
    setObjectName(QStringLiteral("FoVersuchsstart"));
    setWindowTitle(QStringLiteral("Versuchsstart"));
    // The border shows dark, the client area red.
    QPalette frame_palette = palette();
    frame_palette.setColor(QPalette::Window, QColor(90, 0, 0));
    setPalette(frame_palette);
    setAutoFillBackground(true);

    client_ = new QFrame(this);
    client_->setObjectName(QStringLiteral("PanelStart"));
    QPalette client_palette = client_->palette();
    client_palette.setColor(QPalette::Window, Qt::red);
    client_palette.setColor(QPalette::WindowText, Qt::white);
    client_->setPalette(client_palette);
    client_->setAutoFillBackground(true);

    heading_ = TextLine(QString(), 20, client_);
    heading_->setObjectName(QStringLiteral("LabVersuch"));
    auto* text = new QVBoxLayout(client_);
    text->addWidget(heading_);
    text->addSpacing(20);
    for (const char* line :
         {"Achtung!", "Versuchsüberwachung inaktiv!", "Soll die Versuchsaufzeichnung mit",
          "deaktivierter Überwachung gestartet werden?"})
        text->addWidget(TextLine(QString::fromUtf8(line), 16, client_));
    text->addStretch();
    // Empty room at the bottom of the layout for the buttons, which `PlaceContents` moves there by
    // hand.
    text->addSpacing(kStartDialogButtonSize.height() + kButtonBottomMargin);

    yes_button_ = new QPushButton(QStringLiteral("Ja"), client_);
    yes_button_->setObjectName(QStringLiteral("BtnJa"));
    no_button_ = new QPushButton(QStringLiteral("Nein"), client_);
    no_button_->setObjectName(QStringLiteral("BtnNein"));
    for (QPushButton* button : {yes_button_, no_button_}) {
        button->setFixedSize(kStartDialogButtonSize);
        // With auto-default off, focus does not make a button the default, so Enter stays with
        // "Nein".
        button->setAutoDefault(false);
    }
    no_button_->setDefault(true);
    connect(yes_button_, &QPushButton::clicked, this, &QDialog::accept);
    connect(no_button_, &QPushButton::clicked, this, &QDialog::reject);

    automatic_ =
        veklib::ReadIniBool(QStringLiteral("Startdialog"), QStringLiteral("Automatik"), false);
    if (!automatic_) {
        const QRect stored = RectFromIni(veklib::ReadFormBounds(QStringLiteral("Startdialog")));
        // Fixed placement is computed once here from the stored bounds and the screen; automatic
        // placement is left to each question.
        setGeometry(FixedStartDialogBounds(stored, ScreenOf(this)->geometry()));
    }
}

bool TFoVersuchsstart::ConfirmUnmonitoredStart(const QString& text) {
    heading_->setText(QStringLiteral("Versuch     ") + text);
    // Automatic placement follows the available area of the current screen on every call.
    if (automatic_) setGeometry(AutomaticStartDialogBounds(ScreenOf(this)->availableGeometry()));
    const bool yes = exec() == QDialog::Accepted;
    hide();
    return yes;
}

void TFoVersuchsstart::showEvent(QShowEvent* event) {
    QDialog::showEvent(event);
    PlaceContents();
    no_button_->setFocus();
}

void TFoVersuchsstart::resizeEvent(QResizeEvent* event) {
    QDialog::resizeEvent(event);
    PlaceContents();
}

void TFoVersuchsstart::PlaceContents() {
    client_->setGeometry(rect().adjusted(kStartDialogBorder, kStartDialogBorder,
                                         -kStartDialogBorder, -kStartDialogBorder));
    const int width = client_->width();
    // Buttons sit their height plus the margin above the client's bottom: a client 300 high with
    // buttons 40 high puts them at 240, and a client too low for them puts them at 0 rather than
    // above its top.
    const int top =
        std::max(0, client_->height() - kStartDialogButtonSize.height() - kButtonBottomMargin);
    yes_button_->move(YesButtonLeft(width), top);
    no_button_->move(NoButtonLeft(width), top);
}

} // namespace prx::store::ui
