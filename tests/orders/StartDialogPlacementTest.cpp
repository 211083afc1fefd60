/*
 * Tests the geometry helpers for the start confirmation dialog. They cover the automatic bounds
 * taken from the work area, stored bounds with a fallback to a fixed size centred on the screen,
 * button positions measured from the centre, and reading bounds from settings.
 */
#include "orders/StartDialogPlacement.h"

#include <gtest/gtest.h>

namespace prx::store {
namespace {

TEST(StartDialogPlacement, AutomaticTakesTheMiddleThirdOfTheWorkArea) {
    struct Case {
        QRect work_area;
        QRect expected;
    };
    // The third is an integer division: 1040 / 3 = 346, so the band starts at 346 and is 346 high.
    // With an offset work area the band starts at 40 + 346 = 386.
    const Case cases[] = {
        {QRect(0, 0, 1920, 1040), QRect(0, 346, 1920, 346)},
        {QRect(0, 0, 800, 600), QRect(0, 200, 800, 200)},
        // A task bar on the left or at the top moves the work area.
        {QRect(60, 40, 1860, 1040), QRect(60, 386, 1860, 346)},
    };
    for (const Case& c : cases)
        EXPECT_EQ(AutomaticStartDialogBounds(c.work_area), c.expected);
}

TEST(StartDialogPlacement, StoredBoundsOrOwnSizeCentred) {
    const QRect screen(0, 0, 1920, 1080);
    EXPECT_EQ(FixedStartDialogBounds(QRect(10, 20, 800, 600), screen), QRect(10, 20, 800, 600));
    const QRect own = FixedStartDialogBounds(QRect(), screen);
    // Without usable stored bounds, the dialog gets a fixed size of 1170 × 631 centred on the
    // given screen.
    EXPECT_EQ(own.size(), QSize(1170, 631));
    EXPECT_EQ(own.center(), screen.center());
    // Stored bounds of zero size count as none.
    EXPECT_EQ(FixedStartDialogBounds(QRect(100, 100, 0, 0), screen), own);
}

TEST(StartDialogPlacement, ButtonsSitApartFromTheCentre) {
    // Each button is placed relative to half the width: 1164 / 2 - 300 = 282 and 1164 / 2 + 100 =
    // 682. Likewise 397 - 300 = 97 and 397 + 100 = 497.
    EXPECT_EQ(YesButtonLeft(1164), 282);
    EXPECT_EQ(NoButtonLeft(1164), 682);
    EXPECT_EQ(YesButtonLeft(794), 97);
    EXPECT_EQ(NoButtonLeft(794), 497);
}

TEST(StartDialogPlacement, IniBoundsAreLeftTopRightBottom) {
    // Right and bottom are converted to a width and height: 810 - 10 = 800 and 620 - 20 = 600.
    EXPECT_EQ(RectFromIni({10, 20, 810, 620}), QRect(10, 20, 800, 600));
    EXPECT_TRUE(RectFromIni({0, 0, 0, 0}).isEmpty());
}

} // namespace
} // namespace prx::store
