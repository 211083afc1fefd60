#pragma once
// Colours the display rules hand to the window, as 0xRRGGBB. The core decides colours but
// never paints, so it needs no GUI library; the window turns them into QColor.

#include <cstdint>

namespace prx::bench {

using Rgb = uint32_t;

inline constexpr Rgb kBlack = 0x000000;
inline constexpr Rgb kWhite = 0xFFFFFF;
inline constexpr Rgb kRed = 0xFF0000;
inline constexpr Rgb kLime = 0x00FF00;
inline constexpr Rgb kYellow = 0xFFFF00;
inline constexpr Rgb kFuchsia = 0xFF00FF;
inline constexpr Rgb kSilver = 0xC0C0C0;
inline constexpr Rgb kGray = 0x808080;
// The face colour of buttons and panels: the neutral background of an idle display.
inline constexpr Rgb kButtonFace = 0xF0F0F0;

} // namespace prx::bench
