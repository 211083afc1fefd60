/*
 * Checks that WireInt scales a value by ten to the power of shift and rounds a half of the value
 * as typed to the even neighbour. Finite results beyond int32 saturate to kMax or kMin, while
 * infinity, NaN and values too small to reach a unit give 0. WireText must give the same integer
 * as decimal text.
 */
#include "link/WireNumber.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <limits>

namespace prx::link {
namespace {

struct WireCase {
    double value;
    int shift;
    int32_t expected;
};

// Infinity maps to 0, not to kMax or kMin; only finite values outside int32 saturate.
constexpr double kInf = std::numeric_limits<double>::infinity();
constexpr int32_t kMax = std::numeric_limits<int32_t>::max();
constexpr int32_t kMin = std::numeric_limits<int32_t>::min();

class WireIntCases : public ::testing::TestWithParam<WireCase> {};

TEST_P(WireIntCases, ScalesAndRoundsHalvesOfTheTypedValueToEven) {
    const WireCase& c = GetParam();
    // The value and shift are streamed because WireCase has no PrintTo, so a failing row would
    // otherwise show only bytes.
    EXPECT_EQ(WireInt(c.value, c.shift), c.expected) << c.value << " shift " << c.shift;
    EXPECT_EQ(WireText(c.value, c.shift), QString::number(c.expected));
}

// Worked edge: 214748364.75 × 10 is 2147483647.5, whose even neighbour 2147483648 lies past int32,
// so it saturates to kMax. 0.0001265 × 1e6 lands just above 126.5 in double yet must still give
// the even 126.
INSTANTIATE_TEST_SUITE_P(
    Wire, WireIntCases,
    ::testing::Values(
        // Load currents at × 10: halves go to the even neighbour.
        WireCase{12.75, 1, 128}, WireCase{12.25, 1, 122}, WireCase{12.35, 1, 124},
        WireCase{12.45, 1, 124}, WireCase{0.15, 1, 2}, WireCase{0.05, 1, 0},
        WireCase{12.76, 1, 128}, WireCase{12.74, 1, 127}, WireCase{-12.75, 1, -128},
        WireCase{-12.25, 1, -122}, WireCase{-0.04, 1, 0}, WireCase{300, 1, 3000},
        // "Rounded" fields.
        WireCase{2.5, 0, 2}, WireCase{3.5, 0, 4}, WireCase{0.5, 0, 0}, WireCase{0.6, 0, 1},
        WireCase{0.0004, 0, 0}, WireCase{-2.5, 0, -2}, WireCase{10000, 0, 10000},
        // Halves the binary product misses: 0.5015 × 1000 is 501.49999999999994 in double,
        // 0.0001265 × 1e6 is 126.50000000000001, 0.0002485 × 1e6 is 248.50000000000003.
        WireCase{0.5015, 3, 502}, WireCase{0.5035, 3, 504}, WireCase{0.0001265, 6, 126},
        WireCase{0.0002485, 6, 248}, WireCase{0.0001255, 6, 126}, WireCase{0.1234565, 6, 123456},
        WireCase{0.1234575, 6, 123458}, WireCase{1.5, 6, 1500000}, WireCase{20, 3, 20000},
        // Outside what the controller reads, or no number at all.
        WireCase{1e300, 1, kMax}, WireCase{-1e300, 1, kMin}, WireCase{3e9, 0, kMax},
        WireCase{214748364.75, 1, kMax}, WireCase{kInf, 1, 0}, WireCase{-kInf, 6, 0},
        WireCase{std::numeric_limits<double>::quiet_NaN(), 1, 0},
        WireCase{std::numeric_limits<double>::denorm_min(), 6, 0}, WireCase{0.0, 1, 0},
        WireCase{-0.0, 1, 0}));

} // namespace
} // namespace prx::link
