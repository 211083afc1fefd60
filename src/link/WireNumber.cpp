#include "link/WireNumber.h"

#include <algorithm>
#include <array>
#include <charconv>
#include <cmath>
#include <limits>
#include <string>
#include <string_view>

namespace prx::link {

namespace {

constexpr int64_t kSaturated = int64_t{1} << 40; // far beyond every 32-bit result

// Appends one digit to a magnitude, saturating instead of overflowing.
int64_t PushDigit(int64_t magnitude, char digit) {
    if (magnitude >= kSaturated) return kSaturated;
    return magnitude * 10 + (digit - '0');
}

} // namespace

int32_t WireInt(double value, int decimal_shift) {
    if (!std::isfinite(value)) return 0;

    // Shortest scientific text that reads back as `value`: "-d.ddde±x".
    std::array<char, 64> buffer{};
    const auto [end, error] = std::to_chars(buffer.data(), buffer.data() + buffer.size(), value,
                                            std::chars_format::scientific);
    if (error != std::errc()) return 0;
    std::string_view text(buffer.data(), static_cast<size_t>(end - buffer.data()));

    const bool negative = !text.empty() && text.front() == '-';
    if (negative) text.remove_prefix(1);
    const size_t e_at = text.find('e');
    if (e_at == std::string_view::npos) return 0;

    std::string_view mantissa = text.substr(0, e_at);
    int exponent = 0;
    const std::string_view exponent_text = text.substr(e_at + 1);
    const char* exponent_first = exponent_text.data();
    if (!exponent_text.empty() && exponent_text.front() == '+') ++exponent_first;
    std::from_chars(exponent_first, exponent_text.data() + exponent_text.size(), exponent);

    std::string digits;
    for (const char c : mantissa)
        if (c != '.') digits.push_back(c);

    // value = digits × 10^(exponent − (digits − 1)); after scaling the point lies
    // `integer_digits` digits from the left of `digits`.
    const int integer_digits = exponent + 1 + decimal_shift;
    const int digit_count = static_cast<int>(digits.size());

    int64_t magnitude = 0;
    for (int i = 0; i < std::min(integer_digits, digit_count); ++i)
        magnitude = PushDigit(magnitude, digits[static_cast<size_t>(i)]);
    for (int i = digit_count; i < integer_digits; ++i)
        magnitude = PushDigit(magnitude, '0');

    if (integer_digits < digit_count) {
        // The dropped digits: below a half, a half exactly, or above.
        const int first_dropped = std::max(integer_digits, 0);
        // Dropped digits that lie before the first digit of `digits` are zeros.
        const bool leading_zeros = integer_digits < 0;
        const char first = leading_zeros ? '0' : digits[static_cast<size_t>(first_dropped)];
        bool rest_nonzero = false;
        for (int i = first_dropped + (leading_zeros ? 0 : 1); i < digit_count; ++i)
            rest_nonzero = rest_nonzero || digits[static_cast<size_t>(i)] != '0';
        const bool round_up = first > '5' || (first == '5' && (rest_nonzero || magnitude % 2 != 0));
        if (round_up && magnitude < kSaturated) ++magnitude;
    }

    const int64_t signed_value = negative ? -magnitude : magnitude;
    if (signed_value > std::numeric_limits<int32_t>::max())
        return std::numeric_limits<int32_t>::max();
    if (signed_value < std::numeric_limits<int32_t>::min())
        return std::numeric_limits<int32_t>::min();
    return static_cast<int32_t>(signed_value);
}

QString WireText(double value, int decimal_shift) {
    return QString::number(WireInt(value, decimal_shift));
}

} // namespace prx::link
