#include "veklib/NumericFieldSetup.h"

#include <cmath>
#include <gtest/gtest.h>
#include <limits>

namespace prx::store {
namespace {

TEST(LimitToRange, KeepsValuesWithinTheLimits) {
    struct Case {
        double value;
        double minimum;
        double maximum;
        double expected;
    };
    const double nan = std::numeric_limits<double>::quiet_NaN();
    const Case cases[] = {
        {0, 0.5, 300, 0.5},   {301, 0.5, 300, 300}, {12, 0.5, 300, 12},
        {-7, 5, 5, -7}, // equal limits: no limit
        {nan, 0.5, 300, 0.5}, {4, 10, 1, 4},        {12, 10, 1, 10},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << c.value << " in " << c.minimum << ".." << c.maximum);
        EXPECT_DOUBLE_EQ(LimitToRange(c.value, c.minimum, c.maximum), c.expected);
    }
}

// What the operator may type into a bond wire field: nothing, or a number above 0.
TEST(ParseOptionalPositive, TakesEmptyOrANumberAboveZero) {
    const struct {
        const char* typed;
        bool accepted;
        std::optional<double> value;
    } cases[] = {
        {"", true, std::nullopt},
        {"   ", true, std::nullopt},
        {"A", true, std::nullopt}, // the unit alone: nothing given
        {"12,5", true, 12.5},
        {"12.5", true, 12.5},
        {" 12,5 A ", true, 12.5},
        {"0,001", true, 0.001},
        {"1200", true, 1200},
        {"0", false, std::nullopt},
        {"-3", false, std::nullopt},
        {"zwölf", false, std::nullopt},
        {"12,5 V", false, std::nullopt}, // another unit is no number of this field
        {"1e400", false, std::nullopt},
        {"nan", false, std::nullopt},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.typed);
        const OptionalInput input =
            ParseOptionalPositive(QString::fromUtf8(c.typed), QStringLiteral("A"));
        EXPECT_EQ(input.accepted, c.accepted);
        EXPECT_EQ(input.value, c.value);
    }
}

} // namespace
} // namespace prx::store
