#include "model/ChartValues.h"

#include <gtest/gtest.h>

#include <cstddef>
#include <vector>

namespace prx::model {
namespace {

constexpr size_t kPage = 4096;

double ValueAt(size_t i) {
    return static_cast<double>(i) * 0.5 - 3.0;
}

void ExpectValues(const ChartValues& list, size_t n) {
    ASSERT_EQ(list.size(), n);
    for (size_t i = 0; i < n; ++i)
        if (list[i] != ValueAt(i)) FAIL() << "value " << i << " is " << list[i];
}

// Sizes around the point where a list moves from the heap into pages of its own (64 KiB
// = 8192 values), and lists as long as a month of records.
class ChartValuesSizeTest : public ::testing::TestWithParam<size_t> {};

TEST_P(ChartValuesSizeTest, KeepsEveryValueThroughGrowthTrimAndRegrowth) {
    const size_t n = GetParam();
    ChartValues list;
    for (size_t i = 0; i < n; ++i)
        list.push_back(ValueAt(i));
    ExpectValues(list, n);
    ASSERT_GE(list.capacity(), n);

    // Trimmed, a list keeps its values and at most the rest of its last page.
    list.shrink_to_fit();
    ExpectValues(list, n);
    EXPECT_GE(list.capacity(), n);
    EXPECT_LE(list.capacity() * sizeof(double), (n * sizeof(double) + kPage - 1) / kPage * kPage);
    if (n == 0) {
        EXPECT_EQ(list.data(), nullptr);
    }

    // A trimmed list grows on (a loaded test goes on running).
    for (size_t i = n; i < n + n / 2 + 3; ++i)
        list.push_back(ValueAt(i));
    ExpectValues(list, n + n / 2 + 3);

    // Cut short and trimmed it goes back to the heap with what is left.
    list.resize(n / 3 + 1);
    list.shrink_to_fit();
    ExpectValues(list, n / 3 + 1);
}

INSTANTIATE_TEST_SUITE_P(Sizes, ChartValuesSizeTest,
                         ::testing::Values(size_t{0}, size_t{1}, size_t{5}, size_t{8191},
                                           size_t{8192}, size_t{8193}, size_t{100'000},
                                           size_t{3'000'000}));

TEST(ChartValues, ReserveAndResizeKeepTheValuesAndZeroNewOnes) {
    ChartValues list{1, 2, 3};
    list.reserve(50'000);
    EXPECT_GE(list.capacity(), 50'000u);
    EXPECT_EQ(list, (ChartValues{1, 2, 3}));
    list.reserve(2); // never less than it holds
    EXPECT_EQ(list, (ChartValues{1, 2, 3}));
    list.resize(20'000);
    EXPECT_EQ(list[2], 3);
    EXPECT_EQ(list[19'999], 0);
    EXPECT_EQ(list.back(), 0);
    list.clear();
    EXPECT_TRUE(list.empty());
    EXPECT_GE(list.capacity(), 20'000u);
}

TEST(ChartValues, CopiesAreIndependentMovesLeaveTheSourceEmpty) {
    for (size_t n : {size_t{3}, size_t{200'000}}) {
        SCOPED_TRACE(n);
        ChartValues original;
        for (size_t i = 0; i < n; ++i)
            original.push_back(ValueAt(i));

        ChartValues copy(original);
        EXPECT_EQ(copy, original);
        copy[0] = 99;
        copy.push_back(1);
        EXPECT_EQ(original[0], ValueAt(0));
        EXPECT_EQ(original.size(), n);
        EXPECT_FALSE(copy == original);

        ChartValues assigned;
        assigned = original;
        EXPECT_EQ(assigned, original);
        const ChartValues& same = assigned;
        assigned = same; // self-assignment keeps it
        EXPECT_EQ(assigned, original);

        const double* storage = original.data();
        ChartValues moved(std::move(original));
        EXPECT_EQ(moved.data(), storage); // the values themselves, not a copy
        EXPECT_TRUE(original.empty());
        EXPECT_EQ(original.data(), nullptr);
        original.push_back(7); // a moved-from list is usable
        EXPECT_EQ(original, (ChartValues{7}));

        moved.swap(original);
        EXPECT_EQ(moved, (ChartValues{7}));
        ExpectValues(original, n);

        copy = std::move(original);
        ExpectValues(copy, n);
    }
}

TEST(ChartValues, BuildsFromIteratorsAndComparesLikeAVector) {
    const std::vector<double> source{0.5, -1, 2e9};
    const ChartValues list(source.begin(), source.end());
    EXPECT_EQ(list, (ChartValues{0.5, -1, 2e9}));
    EXPECT_EQ(std::vector<double>(list.begin(), list.end()), source);
    EXPECT_FALSE(list == (ChartValues{0.5, -1}));
    EXPECT_FALSE(list == (ChartValues{0.5, -1, 2}));
    EXPECT_EQ(ChartValues{}, ChartValues(source.begin(), source.begin()));
}

} // namespace
} // namespace prx::model
