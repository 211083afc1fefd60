/*
 * Converts colour values between their integer form and the text of the settings file, and
 * resolves them to RGB for drawing. ColorToText and TextToColor both search kNamedColors in table
 * order. The name written for a value is therefore its first entry, and reading falls back to the
 * hex and decimal parsers in the anonymous namespace. ColorToRgb looks up kSystemPalette when the
 * top byte marks a system colour and swaps the byte order of all other values.
 */
#include "veklib/ColorText.h"

#include <array>
#include <limits>

namespace prx::veklib {

namespace {

// One table row: the name is matched in any letter case when read, and written exactly as it
// stands.
struct NamedColor {
    const char16_t* name;
    std::uint32_t value;
};

// Top byte of every system colour; the low byte is its index into kSystemPalette, so clBtnFace is
// 0xFF00000F.
constexpr std::uint32_t kSystemColor = 0xFF000000u;

// The first entry of a value is the name written; later ones (clLtGray, clDkGray) are
// accepted when reading.
constexpr std::array<NamedColor, 54> kNamedColors = {{
    {u"clBlack", 0x000000},
    {u"clMaroon", 0x000080},
    {u"clGreen", 0x008000},
    {u"clOlive", 0x008080},
    {u"clNavy", 0x800000},
    {u"clPurple", 0x800080},
    {u"clTeal", 0x808000},
    {u"clGray", 0x808080},
    {u"clSilver", 0xC0C0C0},
    {u"clRed", 0x0000FF},
    {u"clLime", 0x00FF00},
    {u"clYellow", 0x00FFFF},
    {u"clBlue", 0xFF0000},
    {u"clFuchsia", 0xFF00FF},
    {u"clAqua", 0xFFFF00},
    {u"clWhite", 0xFFFFFF},
    {u"clMoneyGreen", 0xC0DCC0},
    {u"clSkyBlue", 0xF0CAA6},
    {u"clCream", 0xF0FBFF},
    {u"clMedGray", 0xA4A0A0},
    {u"clNone", 0x1FFFFFFF},
    {u"clDefault", 0x20000000},
    {u"clScrollBar", kSystemColor | 0},
    {u"clBackground", kSystemColor | 1},
    {u"clActiveCaption", kSystemColor | 2},
    {u"clInactiveCaption", kSystemColor | 3},
    {u"clMenu", kSystemColor | 4},
    {u"clWindow", kSystemColor | 5},
    {u"clWindowFrame", kSystemColor | 6},
    {u"clMenuText", kSystemColor | 7},
    {u"clWindowText", kSystemColor | 8},
    {u"clCaptionText", kSystemColor | 9},
    {u"clActiveBorder", kSystemColor | 10},
    {u"clInactiveBorder", kSystemColor | 11},
    {u"clAppWorkSpace", kSystemColor | 12},
    {u"clHighlight", kSystemColor | 13},
    {u"clHighlightText", kSystemColor | 14},
    {u"clBtnFace", kSystemColor | 15},
    {u"clBtnShadow", kSystemColor | 16},
    {u"clGrayText", kSystemColor | 17},
    {u"clBtnText", kSystemColor | 18},
    {u"clInactiveCaptionText", kSystemColor | 19},
    {u"clBtnHighlight", kSystemColor | 20},
    {u"cl3DDkShadow", kSystemColor | 21},
    {u"cl3DLight", kSystemColor | 22},
    {u"clInfoText", kSystemColor | 23},
    {u"clInfoBk", kSystemColor | 24},
    {u"clHotLight", kSystemColor | 26},
    {u"clGradientActiveCaption", kSystemColor | 27},
    {u"clGradientInactiveCaption", kSystemColor | 28},
    {u"clMenuHighlight", kSystemColor | 29},
    {u"clMenuBar", kSystemColor | 30},
    {u"clLtGray", 0xC0C0C0},
    {u"clDkGray", 0x808080},
}};

// The classic desktop palette (0xRRGGBB) for the system colours 0 to 30.
constexpr std::array<std::uint32_t, 31> kSystemPalette = {
    0xC8C8C8, 0x000000, 0x99B4D1, 0xBFCDDB, 0xF0F0F0, 0xFFFFFF, 0x646464, 0x000000,
    0x000000, 0x000000, 0xB4B4B4, 0xF4F7FC, 0xABABAB, 0x3399FF, 0xFFFFFF, 0xF0F0F0,
    0xA0A0A0, 0x6D6D6D, 0x000000, 0x000000, 0xFFFFFF, 0x696969, 0xE3E3E3, 0x000000,
    0xFFFFE1, 0x000000, 0x0066CC, 0xB9D1EA, 0xD7E4F2, 0x3399FF, 0xF0F0F0,
};

// Accepts one to eight hexadecimal digits, so every result fits 32 bits: "$FF00000F" gives the
// value of clBtnFace. Empty text, as after a bare "$", gives nullopt.
std::optional<ColorValue> ParseHex(QStringView digits) {
    if (digits.isEmpty() || digits.size() > 8) return std::nullopt;
    bool ok = false;
    const std::uint32_t value = digits.toUInt(&ok, 16);
    if (!ok) return std::nullopt;
    return static_cast<ColorValue>(value);
}

// The range runs from the lowest int32 to the highest uint32, so both the signed and the unsigned
// spelling of a bit pattern are read: "-1" and "4294967295" both give 0xFFFFFFFF, stored as -1.
std::optional<ColorValue> ParseDecimal(QStringView text) {
    bool ok = false;
    const qlonglong value = text.toLongLong(&ok, 10);
    if (!ok || value < qlonglong{std::numeric_limits<std::int32_t>::min()} ||
        value > qlonglong{std::numeric_limits<std::uint32_t>::max()})
        return std::nullopt;
    return static_cast<ColorValue>(static_cast<std::uint32_t>(value));
}

} // namespace

// An unnamed value comes out as "$" and eight upper-case digits of its unsigned bit pattern:
// 0x00123456 gives "$00123456". 0xC0C0C0 gives "clSilver", never "clLtGray", because the search
// stops at the first match.
QString ColorToText(ColorValue color) {
    const auto value = static_cast<std::uint32_t>(color);
    for (const NamedColor& named : kNamedColors) {
        if (named.value == value) return QString::fromUtf16(named.name);
    }
    return u'$' + QStringLiteral("%1").arg(value, 8, 16, QLatin1Char('0')).toUpper();
}

std::optional<ColorValue> TextToColor(const QString& text) {
    const QString t = text.trimmed();
    for (const NamedColor& named : kNamedColors) {
        if (t.compare(QStringView(named.name), Qt::CaseInsensitive) == 0)
            return static_cast<ColorValue>(named.value);
    }
    if (t.startsWith(u'$')) return ParseHex(QStringView(t).sliced(1));
    if (t.startsWith(QStringLiteral("0x"), Qt::CaseInsensitive))
        return ParseHex(QStringView(t).sliced(2));
    // Only digits and a leading minus: toLongLong alone would also take "+5" or " 5".
    for (qsizetype i = 0; i < t.size(); ++i) {
        if (!(t[i].isDigit() || (i == 0 && t[i] == u'-'))) return std::nullopt;
    }
    // An empty text or a lone "-" passes the digit check above and is then rejected by
    // ParseDecimal.
    return ParseDecimal(t);
}

std::uint32_t ColorToRgb(ColorValue color) {
    const auto value = static_cast<std::uint32_t>(color);
    const std::uint32_t bgr = value & 0xFFFFFF;
    // Only a top byte of exactly 0xFF selects the palette. clNone (0x1FFFFFFF) and clDefault
    // (0x20000000) take the byte swap below and give 0xFFFFFF and 0x000000.
    if ((value & 0xFF000000u) == kSystemColor) {
        const std::uint32_t index = value & 0xFF;
        // Index 25 has a palette entry but no name; indexes 31 to 255 give black.
        return index < kSystemPalette.size() ? kSystemPalette[index] : 0x000000;
    }
    // Swaps red and blue while green stays in the middle byte: clRed 0x0000FF becomes 0xFF0000.
    return ((bgr & 0xFF) << 16) | (bgr & 0xFF00) | ((bgr >> 16) & 0xFF);
}

} // namespace prx::veklib
