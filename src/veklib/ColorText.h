#pragma once
// Colours as the settings file stores them: a value 0x00BBGGRR (red in the lowest byte)
// written as the name of the standard colour table ("clRed", "clBtnFace") when the colour
// has one, else "$" and eight hexadecimal digits. Files of existing stations hold both
// forms and plain decimal numbers, so all three are read. System colours keep their
// symbolic value (0xFF0000nn) so that they survive a round trip; ColorToRgb resolves them
// for drawing.

#include <QString>
#include <cstdint>
#include <optional>

namespace prx::veklib {

using ColorValue = std::int32_t;

constexpr ColorValue RgbColor(int red, int green, int blue) {
    return static_cast<ColorValue>((static_cast<std::uint32_t>(blue & 0xFF) << 16) |
                                   (static_cast<std::uint32_t>(green & 0xFF) << 8) |
                                   static_cast<std::uint32_t>(red & 0xFF));
}

QString ColorToText(ColorValue color);
// A colour name (any letter case), "$" + hexadecimal digits, "0x" + hexadecimal digits or a
// decimal number; nullopt for anything else.
std::optional<ColorValue> TextToColor(const QString& text);
// The colour as 0xRRGGBB for drawing; system colours give the classic desktop palette.
std::uint32_t ColorToRgb(ColorValue color);

} // namespace prx::veklib
