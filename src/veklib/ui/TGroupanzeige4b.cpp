/*
 * Builds a fixed panel for one device position: a caption, a lamp, a device picture and fourteen
 * value rows placed by hand. setvalues writes every value first. It then decides from
 * picture_index whether the panel is active, updates the picture and the lamp, and ends with
 * SetAktiv. SetAktiv enables or blanks the whole panel and shows either the Vm or the tVm pair of
 * rows, according to the vm_mode_ stored by the last setvalues. So a setvalues call must come
 * before SetAktiv for a mode change to show.
 */
#include "veklib/ui/TGroupanzeige4b.h"

#include "veklib/ui/BlinkLamp.h"
#include "veklib/ui/DeviceTypePictures.h"
#include "veklib/ui/NumericLabel.h"

#include <QLabel>
#include <QPainter>
#include <qdrawutil.h>

namespace prx::veklib::ui {

namespace {

// Every value row gets this height, whatever height its place rectangle passes.
constexpr int kRowHeight = 20;
constexpr int kFontPixels = 11;

const QColor kLime(0, 255, 0);
const QColor kYellow(255, 255, 0);
const QColor kBlack(0, 0, 0);
const QColor kRed(255, 0, 0);
// The neutral face of an idle display.
const QColor kButtonFace(240, 240, 240);

// Reads literals that hold non-ASCII characters, such as the degree sign, as UTF-8.
QString Text(const char* utf8) {
    return QString::fromUtf8(utf8);
}

} // namespace

// The height is fixed; the width may vary between 320 and 354.
TGroupanzeige4b::TGroupanzeige4b(QWidget* parent) : QFrame(parent) {
    QFont panel_font(QStringLiteral("Arial"));
    panel_font.setPixelSize(kFontPixels);
    setFont(panel_font);
    QPalette face = palette();
    face.setColor(QPalette::Window, kButtonFace);
    setPalette(face);
    setAutoFillBackground(true);
    setMinimumSize(kMinimumWidth, kHeight);
    setMaximumSize(kMaximumWidth, kHeight);
    resize(kMaximumWidth, kHeight);

    caption_label_ = new QLabel(this);
    caption_label_->setObjectName(QStringLiteral("BTNr"));
    caption_label_->setTextFormat(Qt::PlainText);
    // Only positioned here; SetCaption sizes the label to its text.
    caption_label_->move(5, 5);

    lamp_ = new BlinkLamp(this);
    lamp_->setObjectName(QStringLiteral("LedFunktion"));
    lamp_->setGeometry(6, 22, 16, 16);

    picture_ = new QLabel(this);
    picture_->setObjectName(QStringLiteral("BT"));
    picture_->setGeometry(6, 44, kDeviceTypePictureSize, kDeviceTypePictureSize);

    const QString celsius = Text("°C");
    const QString millivolt = QStringLiteral("mV");
    // A place gives x, y and width; its height of 0 is ignored.
    tmina_ = AddValueLabel("tmina", QStringLiteral("A  t-min"), celsius, 1, {42, 4, 155, 0});
    tmaxa_ = AddValueLabel("tmaxa", QStringLiteral("A  t-max"), celsius, 1, {212, 4, 126, 0});
    tminb_ = AddValueLabel("tminb", QStringLiteral("B  t-min"), celsius, 1, {42, 23, 155, 0});
    tmaxb_ = AddValueLabel("tmaxb", QStringLiteral("B  t-max"), celsius, 1, {202, 23, 136, 0});
    vfanfang_ =
        AddValueLabel("vfanfang", QStringLiteral("Vf Anfang"), millivolt, 1, {32, 42, 161, 0});
    vfende_ = AddValueLabel("vfende", QStringLiteral("Vf Ende"), millivolt, 1, {212, 42, 132, 0});
    vmanfang_ =
        AddValueLabel("vmanfang", QStringLiteral("Vm Anfang"), millivolt, 1, {32, 61, 167, 0});
    vmende_ = AddValueLabel("vmende", QStringLiteral("Vm Ende"), millivolt, 1, {220, 61, 130, 0});
    // Shares its place with the Vm rows; SetAktiv makes only one of the two pairs visible.
    tvmanfang_ =
        AddValueLabel("tvmanfang", QStringLiteral("tVm Anfang"), celsius, 1, {32, 61, 167, 0});
    tvmende_ = AddValueLabel("tvmende", QStringLiteral("tVm Ende"), celsius, 1, {202, 61, 144, 0});
    // The only row shown with no decimals.
    vg_ = AddValueLabel("VG", QStringLiteral("VG"), millivolt, 0, {32, 80, 161, 0});
    ig_ = AddValueLabel("ig", QStringLiteral("IG"), Text("µA"), 1, {212, 80, 138, 0});
    durchfluss_ = AddValueLabel("Durchfluss", QStringLiteral("Durchfluss"), QStringLiteral("l/min"),
                                1, {32, 99, 167, 0});
    tmaxkk_ = AddValueLabel("tmaxkk", QStringLiteral("KK t-max"), celsius, 1, {202, 98, 136, 0});

    // Called last, because it walks value_labels_ and SetAktiv uses every row pointer.
    BoxCreate();
}

// Rows are appended in call order, so ValueLabels runs from tmina to tmaxkk as the constructor
// adds them.
NumericLabel* TGroupanzeige4b::AddValueLabel(const char* name, const QString& left_text,
                                             const QString& unit, int decimals,
                                             const QRect& place) {
    auto* label = new NumericLabel(left_text, unit, decimals, this);
    label->setObjectName(QString::fromLatin1(name));
    label->setGeometry(place.x(), place.y(), place.width(), kRowHeight);
    value_labels_.append(label);
    return label;
}

void TGroupanzeige4b::BoxCreate() {
    for (NumericLabel* label : value_labels_)
        label->SetOuterBackground(kButtonFace);
    // The lamp starts red in both phases.
    lamp_->SetColours(kRed, kRed);
    // A new panel is an unoccupied position until the first refresh says otherwise.
    SetAktiv(false);
}

QString TGroupanzeige4b::Caption() const {
    return caption_label_->text();
}

void TGroupanzeige4b::SetCaption(const QString& caption) {
    // An unchanged caption skips the setText and adjustSize calls.
    if (caption == caption_label_->text()) return;
    caption_label_->setText(caption);
    caption_label_->adjustSize();
}

// The Vm and tVm pairs follow vm_mode_ even when the panel is being deactivated; setEnabled here
// is what aktiv() reports.
void TGroupanzeige4b::SetAktiv(bool active) {
    vmanfang_->setVisible(vm_mode_);
    vmende_->setVisible(vm_mode_);
    tvmanfang_->setVisible(!vm_mode_);
    tvmende_->setVisible(!vm_mode_);
    setEnabled(active);
    for (NumericLabel* label : value_labels_) {
        label->SetEmpty(!active);
        // Values show on black while active and on the panel face while blank.
        label->SetValueBackground(active ? kBlack : kButtonFace);
    }
    picture_->setVisible(active);
    lamp_->setVisible(active);
}

// The values are written even for a position without a device; SetAktiv(false) then marks every
// row empty.
void TGroupanzeige4b::setvalues(const GroupValues& values) {
    vm_mode_ = values.vm_mode;
    tmina_->SetValue(values.tmin_a);
    tmaxa_->SetValue(values.tmax_a);
    tminb_->SetValue(values.tmin_b);
    tmaxb_->SetValue(values.tmax_b);
    tmaxkk_->SetValue(values.tmax_kk);
    vfanfang_->SetValue(values.vf_start);
    vfende_->SetValue(values.vf_end);
    vmanfang_->SetValue(values.vm_start);
    vmende_->SetValue(values.vm_end);
    tvmanfang_->SetValue(values.tvm_start);
    tvmende_->SetValue(values.tvm_end);
    ig_->SetValue(values.gate_current);
    vg_->SetValue(values.gate_voltage);
    durchfluss_->SetValue(values.coolant_flow);

    // An early return leaves the lamp and the picture as they were; SetAktiv hides them.
    if (values.picture_index <= 0) {
        SetAktiv(false);
        return;
    }
    // The cached index is kept across blank refreshes, so the same device kind coming back does
    // not reload its picture.
    if (values.picture_index != picture_index_) {
        picture_index_ = values.picture_index;
        picture_->setPixmap(DeviceTypePicture(values.picture_index));
    }

    if (values.blinking) {
        lamp_->SetColours(kBlack, kYellow);
        lamp_->SetBlinking(true);
        // The active device stands out; the coolant flow belongs to the string, not to it.
        const QColor value_colour = values.endurance ? kLime : kYellow;
        for (NumericLabel* label : value_labels_)
            if (label != durchfluss_) label->SetValueColour(value_colour);
    } else {
        // The value colours stay as the last blinking left them.
        lamp_->SetBlinking(false);
        // The same colour is passed for both lamp phases, so the lamp shows steady lime for a
        // running position and steady red otherwise.
        lamp_->SetColours(values.state_code > 0 ? kLime : kRed,
                          values.state_code > 0 ? kLime : kRed);
    }
    // Coming last, this applies the new vm_mode_ and enables the panel.
    SetAktiv(true);
}

void TGroupanzeige4b::paintEvent(QPaintEvent* event) {
    QFrame::paintEvent(event);
    // Outer bevel lowered, inner bevel raised.
    QPainter painter(this);
    // Painted over the frame's own drawing: a 1-px lowered bevel at the edge, then a raised one
    // just inside it.
    qDrawShadePanel(&painter, rect(), palette(), true, 1);
    qDrawShadePanel(&painter, rect().adjusted(1, 1, -1, -1), palette(), false, 1);
}

} // namespace prx::veklib::ui
