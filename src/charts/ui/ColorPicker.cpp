/*
 * A combo box holding the named standard colours, each carrying its colour value as item data,
 * followed by "Andere..." without data. ShowColor keeps at most one extra entry, between the
 * standard colours and "Andere...", for a colour missing from the list. OnActivated turns the
 * chosen item into a colour, asking ask_other_ for "Andere...". It reports ColorChanged only when
 * the colour differs, while SetColor shows a colour silently.
 */
#include "charts/ui/ColorPicker.h"

#include <QColorDialog>
#include <QPixmap>

namespace prx::charts::ui {

namespace {

// The standard colours by their usual names; the values are those of the settings file.
constexpr const char16_t* kStandardNames[] = {
    u"Black", u"Maroon", u"Green",      u"Olive",   u"Navy",   u"Purple",  u"Teal",
    u"Gray",  u"Silver", u"Red",        u"Lime",    u"Yellow", u"Blue",    u"Fuchsia",
    u"Aqua",  u"White",  u"MoneyGreen", u"SkyBlue", u"Cream",  u"MedGray",
};

QColor ToQColor(veklib::ColorValue value) {
    return QColor(QRgb(veklib::ColorToRgb(value)));
}

QIcon Swatch(veklib::ColorValue value) {
    QPixmap pixmap(16, 12);
    pixmap.fill(ToQColor(value));
    return QIcon(pixmap);
}

} // namespace

ColorPicker::ColorPicker(QWidget* parent) : QComboBox(parent) {
    for (const char16_t* name : kStandardNames) {
        const QString text = QString::fromUtf16(name);
        // A name the library does not know gives value 0.
        const veklib::ColorValue value =
            veklib::TextToColor(QStringLiteral("cl") + text).value_or(0);
        addItem(Swatch(value), text, QVariant::fromValue(int(value)));
    }
    // This is the index at which an extra entry is inserted. Without one, "Andere..." sits here.
    standard_count_ = count();
    addItem(kOtherText);
    // A cancelled colour dialog returns an invalid colour, which becomes nullopt.
    ask_other_ = [this](veklib::ColorValue current) -> std::optional<veklib::ColorValue> {
        const QColor chosen = QColorDialog::getColor(ToQColor(current), this);
        if (!chosen.isValid()) return std::nullopt;
        return veklib::RgbColor(chosen.red(), chosen.green(), chosen.blue());
    };
    connect(this, &QComboBox::activated, this, &ColorPicker::OnActivated);
    // The picker starts on value 0. If no standard entry carries it, an extra entry is added.
    ShowColor(0);
}

int ColorPicker::IndexOf(veklib::ColorValue color) const {
    for (int i = 0; i < count(); ++i) {
        const QVariant data = itemData(i);
        // The first entry with the value wins. "Andere..." has no data, so it never matches.
        if (data.isValid() && data.toInt() == int(color)) return i;
    }
    return -1;
}

void ColorPicker::ShowColor(veklib::ColorValue color) {
    color_ = color;
    // One entry of its own for a colour outside the list, just before "Andere...".
    while (count() > standard_count_ + 1)
        removeItem(standard_count_);
    int index = IndexOf(color);
    if (index < 0) {
        insertItem(standard_count_, Swatch(color), veklib::ColorToText(color),
                   QVariant::fromValue(int(color)));
        index = standard_count_;
    }
    // Blocks the index signals for this programmatic change, so only OnActivated reports colours.
    const QSignalBlocker quiet(this);
    setCurrentIndex(index);
}

void ColorPicker::SetColor(veklib::ColorValue color) {
    ShowColor(color);
}

void ColorPicker::OnActivated(int index) {
    veklib::ColorValue chosen = color_;
    // Identified by both text and missing data, since extra entries always carry data.
    if (itemText(index) == kOtherText && !itemData(index).isValid()) {
        // When no colour is given, chosen stays the current one, and ShowColor below moves the
        // list back off "Andere...".
        if (const std::optional<veklib::ColorValue> other = ask_other_(color_)) chosen = *other;
    } else {
        chosen = veklib::ColorValue(itemData(index).toInt());
    }
    // This is computed before ShowColor, which overwrites color_.
    const bool changed = chosen != color_;
    ShowColor(chosen);
    if (changed) emit ColorChanged(chosen);
}

} // namespace prx::charts::ui
