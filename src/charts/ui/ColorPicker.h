#pragma once
// A colour field: a drop-down list of the standard colours by name, each with its swatch,
// and "Andere..." at the end, which asks for any other colour. A colour outside the list
// is shown as an entry of its own, so every stored colour can be shown and kept.

#include "veklib/ColorText.h"

#include <QComboBox>
#include <functional>
#include <optional>

namespace prx::charts::ui {

class ColorPicker : public QComboBox {
    Q_OBJECT
public:
    static inline const QString kOtherText = QStringLiteral("Andere...");

    explicit ColorPicker(QWidget* parent = nullptr);

    veklib::ColorValue Color() const { return color_; }
    // Shows `color` without reporting a change.
    void SetColor(veklib::ColorValue color);

    // How "Andere..." asks for a colour; nullopt when the operator gave none. Default: the
    // colour dialog.
    using OtherColorQuestion =
        std::function<std::optional<veklib::ColorValue>(veklib::ColorValue current)>;
    void SetOtherColorQuestion(OtherColorQuestion ask) { ask_other_ = std::move(ask); }

signals:
    // The operator chose a colour different from the one shown.
    void ColorChanged(prx::veklib::ColorValue color);

private:
    void OnActivated(int index);
    int IndexOf(veklib::ColorValue color) const;
    void ShowColor(veklib::ColorValue color);

    veklib::ColorValue color_ = 0;
    int standard_count_ = 0;
    OtherColorQuestion ask_other_;
};

} // namespace prx::charts::ui
