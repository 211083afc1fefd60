#include "veklib/ui/TFoEingabe.h"

#include "veklib/Log.h"

#include <QGuiApplication>
#include <QKeyEvent>
#include <QLabel>
#include <QPushButton>
#include <QScreen>
#include <QStyle>
#include <algorithm>

namespace prx::veklib::ui {

namespace {

constexpr QPoint kLabelPlace(11, 10);
constexpr QRect kOkButtonPlace(340, 113, 119, 35);
constexpr QRect kEscButtonPlace(213, 113, 119, 35);
constexpr int kLabelRightMargin = 10;
constexpr int kLabelBottomSpace = 60;
constexpr int kButtonBottomMargin = 10;
constexpr int kButtonRowExtra = 30;
// The smallest outer size of 476 x 120 less the borders and caption of a tool window.
constexpr QSize kMinimumClientSize(472, 94);

const QString kBr = QStringLiteral("<BR>");

TFoEingabe* g_current = nullptr;

QPushButton* MakeButton(QWidget* parent, const QString& name, const QRect& place) {
    auto* button = new QPushButton(parent);
    button->setObjectName(name);
    button->setGeometry(place);
    button->setCursor(Qt::PointingHandCursor);
    // The glyph sits right of the caption.
    button->setLayoutDirection(Qt::RightToLeft);
    return button;
}

// Breaks `text` so that no line is wider than `room`: at blanks where possible, inside a
// word only when the word alone is too wide (a long file path in a note must still be
// readable in full).
QString WrapToWidth(const QString& text, const QFontMetrics& metrics, int room) {
    const auto fits = [&](const QString& line) { return metrics.horizontalAdvance(line) <= room; };
    QStringList lines;
    for (const QString& line : text.split(u'\n')) {
        if (fits(line)) {
            lines.append(line);
            continue;
        }
        QString current;
        for (QString word : line.split(u' ')) {
            const QString candidate = current.isEmpty() ? word : current + u' ' + word;
            if (fits(candidate)) {
                current = candidate;
                continue;
            }
            if (!current.isEmpty()) lines.append(current);
            while (word.size() > 1 && !fits(word)) {
                qsizetype n = 1;
                while (n + 1 < word.size() && fits(word.left(n + 1)))
                    ++n;
                lines.append(word.left(n));
                word = word.mid(n);
            }
            current = word;
        }
        lines.append(current);
    }
    return lines.join(u'\n');
}

int RunDialog(TFoEingabe::Kind kind, const QString& caption, const QString& text) {
    // A stack object: the dialog is freed however showing it ends.
    TFoEingabe dialog(kind, caption, text);
    Log(QStringLiteral("DLG"), caption + u' ' + text);
    return dialog.exec();
}

} // namespace

TFoEingabe::TFoEingabe(Kind kind, const QString& caption, const QString& text, QWidget* parent)
    : QDialog(parent, Qt::Tool | Qt::CustomizeWindowHint | Qt::WindowTitleHint |
                          Qt::WindowCloseButtonHint | Qt::WindowStaysOnTopHint),
      kind_(kind) {
    setObjectName(QStringLiteral("FoEingabe"));
    setWindowTitle(caption);
    QFont dialog_font(QStringLiteral("Arial"));
    dialog_font.setPixelSize(16);
    setFont(dialog_font);
    resize(kInitialClientSize);
    setMinimumSize(kMinimumClientSize);

    markup_ = text;
    markup_.replace(QStringLiteral("\r\n"), kBr);

    label_ = new QLabel(this);
    label_->setObjectName(QStringLiteral("Label1"));
    // Plain text: a file name or a controller text must never be read as formatting.
    label_->setTextFormat(Qt::PlainText);
    label_->move(kLabelPlace);
    label_->setText(QString(markup_).replace(kBr, QStringLiteral("\n"), Qt::CaseInsensitive));
    label_->adjustSize();

    esc_button_ = MakeButton(this, QStringLiteral("ESCBtn"), kEscButtonPlace);
    ok_button_ = MakeButton(this, QStringLiteral("OKBtn"), kOkButtonPlace);
    connect(ok_button_, &QPushButton::clicked, this, &QDialog::accept);
    connect(esc_button_, &QPushButton::clicked, this, &QDialog::reject);
    ok_button_->setDefault(true);
    if (kind == Kind::Question) {
        ok_button_->setText(QStringLiteral("&Ja"));
        ok_button_->setIcon(style()->standardIcon(QStyle::SP_DialogYesButton));
        esc_button_->setText(QStringLiteral("&Nein"));
        esc_button_->setIcon(style()->standardIcon(QStyle::SP_DialogNoButton));
    } else {
        ok_button_->setText(QStringLiteral("&Weiter"));
        ok_button_->setIcon(style()->standardIcon(QStyle::SP_ArrowForward));
        esc_button_->hide();
    }
    ok_button_->setFocus();
}

TFoEingabe::~TFoEingabe() {
    if (g_current == this) g_current = nullptr;
}

TFoEingabe* TFoEingabe::Current() {
    return g_current;
}

void TFoEingabe::done(int result) {
    if (g_current == this) g_current = nullptr;
    QDialog::done(result);
}

void TFoEingabe::showEvent(QShowEvent* event) {
    QDialog::showEvent(event);
    if (fitted_) return;
    fitted_ = true;
    g_current = this;
    FitToText();
    PlaceOnScreen();
    ok_button_->setFocus();
    raise();
    activateWindow();
}

void TFoEingabe::keyPressEvent(QKeyEvent* event) {
    // A note has no cancel button; only "&Weiter" acknowledges it.
    if (event->key() == Qt::Key_Escape && kind_ == Kind::Note) {
        event->accept();
        return;
    }
    QDialog::keyPressEvent(event);
}

void TFoEingabe::FitToText() {
    // The dialog grows with its text only up to its initial width; the buttons always fit.
    const int button_row = kEscButtonPlace.right() + 1 + kOkButtonPlace.width() + kButtonRowExtra;
    const int client_width =
        std::max(std::min(label_->width() + kLabelRightMargin, width()), button_row);

    // A longer text is wrapped at that width instead of being cut off at the edge.
    const int room = client_width - kLabelPlace.x() - kLabelRightMargin;
    if (label_->width() > room) {
        label_->setText(WrapToWidth(label_->text(), label_->fontMetrics(), room));
        label_->adjustSize();
    }

    const int label_bottom = label_->y() + label_->height();
    const int client_height =
        std::max(label_bottom + kLabelBottomSpace, kMinimumClientSize.height());
    // Buttons move up under a short text, and down below a tall one so they never cover it.
    int button_top = kOkButtonPlace.top();
    if (client_height < kOkButtonPlace.bottom() + 1 + kButtonBottomMargin ||
        label_bottom + kButtonBottomMargin > button_top)
        button_top = client_height - kButtonBottomMargin - kOkButtonPlace.height();
    ok_button_->move(ok_button_->x(), button_top);
    esc_button_->move(esc_button_->x(), button_top);
    resize(client_width, client_height);
}

void TFoEingabe::PlaceOnScreen() {
    const QScreen* target = screen() != nullptr ? screen() : QGuiApplication::primaryScreen();
    const QRect area = target != nullptr ? target->geometry() : QRect(0, 0, 1920, 1080);
    // move() places the outer frame; the window's own caption and borders count too.
    const QSize outer = frameGeometry().size();
    QPoint top_left;
    if (explicit_position_.x() > 0 || explicit_position_.y() > 0)
        top_left = explicit_position_;
    else
        top_left = QPoint(area.left() + (area.width() - outer.width()) / 2,
                          area.top() + (area.height() - outer.height()) / 2);
    // Keep the whole dialog on the screen; its buttons must stay reachable.
    top_left.setX(std::max(area.left(), std::min(top_left.x(), area.right() + 1 - outer.width())));
    top_left.setY(std::max(area.top(), std::min(top_left.y(), area.bottom() + 1 - outer.height())));
    move(top_left);
}

bool AskQuestion(const QString& text) {
    return RunDialog(TFoEingabe::Kind::Question, QStringLiteral("Frage"), text) ==
           QDialog::Accepted;
}

void ShowNote(const QString& text) {
    ShowNote(QStringLiteral("Hinweis"), text);
}

void ShowNote(const QString& caption, const QString& text) {
    RunDialog(TFoEingabe::Kind::Note, caption, text);
}

} // namespace prx::veklib::ui
