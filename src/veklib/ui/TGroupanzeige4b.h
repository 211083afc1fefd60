#pragma once
// The device group display: the live values of one device position (temperatures,
// forward and measuring voltages, gate current and voltage, coolant flow), a picture of
// the device kind, a status lamp and the position's name. The main window holds 36 of
// them, t1 to t36, and feeds each from the controller's status reply with setvalues. A
// position without a device shows an inactive, blank panel.

#include <QFrame>
#include <QList>
#include <QString>

class QLabel;

namespace prx::veklib::ui {

class BlinkLamp;
class NumericLabel;

// What one refresh hands the display (the status rules compute it for every position).
struct GroupValues {
    bool blinking = false;  // the position is the active device: lamp blinks
    bool endurance = false; // endurance run: values lime green while blinking, else yellow
    double tmin_a = 0, tmax_a = 0, tmin_b = 0, tmax_b = 0, tmax_kk = 0;
    double vf_start = 0, vf_end = 0, vm_start = 0, vm_end = 0;
    double tvm_start = 0, tvm_end = 0;
    double gate_current = 0, gate_voltage = 0, coolant_flow = 0;
    int state_code = 0;    // above 0: the position runs
    int picture_index = 0; // device kind; 0 or less: no device, the panel is blank
    bool vm_mode = false;  // third row shows Vm instead of tVm
};

class TGroupanzeige4b : public QFrame {
    Q_OBJECT
public:
    static constexpr int kHeight = 124;
    static constexpr int kMinimumWidth = 320;
    static constexpr int kMaximumWidth = 354;

    explicit TGroupanzeige4b(QWidget* parent = nullptr);

    QString Caption() const;
    void SetCaption(const QString& caption);

    bool aktiv() const { return isEnabled(); }
    void SetAktiv(bool active);

    void setvalues(const GroupValues& values);

    bool VmMode() const { return vm_mode_; }
    // The fourteen value rows, in the order of the layout.
    const QList<NumericLabel*>& ValueLabels() const { return value_labels_; }

    QSize sizeHint() const override { return QSize(kMaximumWidth, kHeight); }

protected:
    void paintEvent(QPaintEvent* event) override;

private:
    void BoxCreate();
    NumericLabel* AddValueLabel(const char* name, const QString& left_text, const QString& unit,
                                int decimals, const QRect& place);

    QLabel* caption_label_ = nullptr; // BTNr
    BlinkLamp* lamp_ = nullptr;       // LedFunktion
    QLabel* picture_ = nullptr;       // BT
    QList<NumericLabel*> value_labels_;
    NumericLabel* tmina_ = nullptr;
    NumericLabel* tmaxa_ = nullptr;
    NumericLabel* tminb_ = nullptr;
    NumericLabel* tmaxb_ = nullptr;
    NumericLabel* vfanfang_ = nullptr;
    NumericLabel* vfende_ = nullptr;
    NumericLabel* vmanfang_ = nullptr;
    NumericLabel* vmende_ = nullptr;
    NumericLabel* tvmanfang_ = nullptr;
    NumericLabel* tvmende_ = nullptr;
    NumericLabel* vg_ = nullptr;
    NumericLabel* ig_ = nullptr;
    NumericLabel* durchfluss_ = nullptr;
    NumericLabel* tmaxkk_ = nullptr;
    bool vm_mode_ = false;
    int picture_index_ = 0; // the picture BT shows
};

} // namespace prx::veklib::ui
