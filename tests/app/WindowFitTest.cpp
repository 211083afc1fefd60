// The main window on the operator's screen, from the smallest the station supports
// (1366 × 768) to a common large one (1920 × 1080): the window's frame lies inside the work
// area, every command button can be seen and pressed, pages scroll instead of the window,
// the device displays stand on their string's panel, and the parameter panel shows its
// fields and position grids whole.

#include "StationFixture.h"
#include "app/BenchValuesPage.h"
#include "app/StringDeviceArea.h"
#include "app/TFoMainErfassung.h"
#include "bench/Station.h"
#include "orders/ui/ParameterPanel.h"
#include "orders/ui/PositionGrid.h"
#include "veklib/ui/NumericEdit.h"
#include "veklib/ui/OptionalNumberEdit.h"
#include "veklib/ui/TGroupanzeige4b.h"

#include <QApplication>
#include <QHeaderView>
#include <QPushButton>
#include <QScreen>
#include <QScrollArea>
#include <QScrollBar>
#include <QTabWidget>
#include <QTest>
#include <gtest/gtest.h>

namespace prx::app {
namespace {

const QString kIni = QStringLiteral("[PRX412]\r\nIPAdresse=127.0.0.1\r\nPort=9\r\n"
                                    "[Programm]\r\nShowMaximized=nein\r\n");

const char* const kCommandButtons[] = {"BtnParamsenden",    "BtnVorlauf",         "BtnAufzeichnen",
                                       "BtnVersuchstoppen", "BtnVersuchabmelden", "BtnNeuerVersuch",
                                       "BtnHVTest"};

struct ScreenCase {
    const char* name;
    QSize size;
};

void PrintTo(const ScreenCase& c, std::ostream* os) {
    *os << c.name;
}

QScreen* ScreenOfSize(const QSize& size) {
    for (QScreen* screen : QGuiApplication::screens())
        if (screen->geometry().size() == size) return screen;
    return nullptr;
}

// The part of `widget` the operator can see: its own rectangle cut by every parent's.
QRect SeenPart(const QWidget* widget) {
    QRect seen = widget->rect();
    for (const QWidget* w = widget; w->parentWidget() != nullptr && !w->isWindow();
         w = w->parentWidget()) {
        seen.translate(w->pos());
        seen &= w->parentWidget()->rect();
    }
    return seen;
}

QRect InWindow(const QWidget* widget) {
    return QRect(widget->mapTo(widget->window(), QPoint(0, 0)), widget->size());
}

class WindowOnScreen : public testing::TestWithParam<ScreenCase> {
protected:
    void SetUp() override {
        screen_ = ScreenOfSize(GetParam().size);
        ASSERT_NE(screen_, nullptr)
            << "no " << GetParam().name << " screen: run through ctest, which starts the test "
            << "with QT_QPA_PLATFORM=offscreen:configfile=tests/app/OperatorScreens.json";
        ASSERT_TRUE(station_.Start());
        // The window opens on the screen it was placed on.
        window().setScreen(screen_);
        window().move(screen_->availableGeometry().topLeft());
        window().show();
        ASSERT_TRUE(QTest::qWaitForWindowExposed(&window()));
        ASSERT_TRUE(QTest::qWaitFor([&] { return window().Activated(); }, 10000));
        Settle();
    }

    TFoMainErfassung& window() { return station_.Window(); }

    void Settle() {
        QCoreApplication::sendPostedEvents(nullptr, QEvent::LayoutRequest);
        QCoreApplication::processEvents();
    }

    QScreen* screen_ = nullptr;
    test::StationFixture station_{&kIni};
};

TEST_P(WindowOnScreen, FitsTheWorkAreaWithEveryCommandButtonInSight) {
    const QRect work_area = screen_->availableGeometry();
    EXPECT_TRUE(work_area.contains(window().frameGeometry()))
        << "frame " << window().frameGeometry().x() << "," << window().frameGeometry().y() << " "
        << window().frameGeometry().width() << "x" << window().frameGeometry().height();
    // First activation: at the top left of the work area, as wide as the work area.
    EXPECT_EQ(window().frameGeometry().topLeft(), work_area.topLeft());
    EXPECT_EQ(window().frameGeometry().width(), work_area.width());
    // However small the work area, the window can be made to fit it.
    const QSize minimum = window().minimumSizeHint().expandedTo(window().minimumSize());
    EXPECT_LE(minimum.width(), work_area.width());
    EXPECT_LE(minimum.height(), work_area.height());

    for (const char* name : kCommandButtons) {
        SCOPED_TRACE(name);
        auto* button = window().findChild<QPushButton*>(QLatin1String(name));
        ASSERT_NE(button, nullptr);
        EXPECT_TRUE(button->isVisible());
        EXPECT_EQ(SeenPart(button), InWindow(button)) << "cut off";
        EXPECT_TRUE(window().rect().contains(InWindow(button)));
    }
}

// Every device display sits on the panel of its own string, captioned "T 01" ... "T 36",
// and is shown at its full width; the string panels stand side by side.
TEST_P(WindowOnScreen, DeviceDisplaysStandOnTheirStringsPanel) {
    window().Pages()->setCurrentIndex(static_cast<int>(Page::BenchValues));
    Settle();
    QWidget* page = window().PageWidget(Page::BenchValues);
    std::array<QWidget*, 3> panels{};
    for (int s = 1; s <= 3; ++s) {
        panels[static_cast<size_t>(s - 1)] =
            page->findChild<QWidget*>(QStringLiteral("Panel_Strang%1").arg(s));
        ASSERT_NE(panels[static_cast<size_t>(s - 1)], nullptr) << s;
    }
    for (int s = 1; s < 3; ++s) {
        const QRect left = InWindow(panels[static_cast<size_t>(s - 1)]);
        const QRect right = InWindow(panels[static_cast<size_t>(s)]);
        EXPECT_LT(left.right(), right.left()) << "string " << s << " left of " << s + 1;
        EXPECT_EQ(left.top(), right.top());
    }
    for (int p = 1; p <= 36; ++p) {
        SCOPED_TRACE(p);
        auto* display = window().BenchValues()->GroupDisplay(p);
        ASSERT_NE(display, nullptr);
        EXPECT_EQ(display->objectName(), QStringLiteral("t%1").arg(p));
        EXPECT_EQ(display->Caption(), QStringLiteral("T %1").arg(p, 2, 10, QLatin1Char('0')));
        const int string = (p - 1) / 12 + 1;
        for (int s = 1; s <= 3; ++s)
            EXPECT_EQ(panels[static_cast<size_t>(s - 1)]->isAncestorOf(display), s == string)
                << "panel " << s;
        EXPECT_EQ(display->width(), veklib::ui::TGroupanzeige4b::kMaximumWidth);
    }
    // The page itself never scrolls sideways; each string's displays scroll up and down.
    auto* page_scroll = qobject_cast<QScrollArea*>(window().Pages()->currentWidget());
    ASSERT_NE(page_scroll, nullptr);
    EXPECT_EQ(page_scroll->horizontalScrollBar()->maximum(), 0);
}

// With an order on display the panel's fields show their limits whole and each position
// grid shows its three columns without sideways scrolling, and the page fits the width.
TEST_P(WindowOnScreen, ParameterPanelShowsFieldsAndGridsWhole) {
    bench::StatusDisplay display;
    display.test_panel.visible = true;
    emit window().Core().StatusDisplayChanged(display);
    window().Pages()->setCurrentIndex(static_cast<int>(Page::Parameter));
    Settle();
    auto* page_scroll = qobject_cast<QScrollArea*>(window().Pages()->currentWidget());
    ASSERT_NE(page_scroll, nullptr);
    EXPECT_EQ(page_scroll->horizontalScrollBar()->maximum(), 0) << "the page fits the width";
    if (!qEnvironmentVariableIsEmpty("PRX_TEST_SHOTS"))
        window().grab().save(qEnvironmentVariable("PRX_TEST_SHOTS") +
                             QStringLiteral("/panel_%1.png").arg(GetParam().name));

    for (int s = 1; s <= 3; ++s) {
        SCOPED_TRACE(s);
        auto* grid =
            window().findChild<store::ui::PositionGrid*>(QStringLiteral("EDBT_S%1").arg(s));
        ASSERT_NE(grid, nullptr);
        EXPECT_LE(grid->horizontalHeader()->length(), grid->viewport()->width());
        EXPECT_EQ(grid->horizontalScrollBar()->maximum(), 0);
        for (int column = 0; column < grid->columnCount(); ++column)
            EXPECT_GE(grid->columnWidth(column), grid->horizontalHeader()->sectionSizeHint(column))
                << "column " << column;
    }
    for (const store::ui::NumericEdit* field :
         window().Panel()->findChildren<store::ui::NumericEdit*>()) {
        const QFontMetrics metrics(field->font());
        const QString text = field->Setup().DisplayText(field->Maximum());
        EXPECT_GT(field->width(), metrics.horizontalAdvance(text))
            << field->objectName().toStdString();
    }
    // The bond wire fields show a value of the model's data whole (3300 V its largest).
    const auto optional_fields = window().Panel()->findChildren<store::ui::OptionalNumberEdit*>();
    EXPECT_EQ(optional_fields.size(), 3);
    for (store::ui::OptionalNumberEdit* field : optional_fields) {
        field->SetValue(3300.5);
        const QFontMetrics metrics(field->font());
        EXPECT_GT(field->width(), metrics.horizontalAdvance(field->DisplayText()))
            << field->objectName().toStdString();
    }
}

INSTANTIATE_TEST_SUITE_P(Screens, WindowOnScreen,
                         testing::Values(ScreenCase{"small", QSize(1366, 768)},
                                         ScreenCase{"large", QSize(1920, 1080)}),
                         [](const testing::TestParamInfo<ScreenCase>& info) {
                             return std::string(info.param.name);
                         });

// Two columns of six once a string's panel has room for two displays side by side; one
// column otherwise. The scroll bar's room is always counted, so it cannot flip the columns.
TEST(StringDeviceArea, TwoColumnsOnlyWhereTwoDisplaysFit) {
    const int display = veklib::ui::TGroupanzeige4b::kMaximumWidth;
    const struct {
        int width;
        int columns;
    } cases[] = {
        {display + 20, 1}, {2 * display + 4 + 20, 2}, {2 * display + 4 + 19, 1}, {1000, 2}};
    for (const auto& c : cases)
        EXPECT_EQ(StringDeviceArea::ColumnsFor(c.width, 20, 0), c.columns) << c.width;

    StringDeviceArea::Displays displays{};
    for (auto& d : displays)
        d = new veklib::ui::TGroupanzeige4b;
    StringDeviceArea area(displays);
    area.resize(900, 600);
    area.show();
    QCoreApplication::sendPostedEvents(nullptr, QEvent::LayoutRequest);
    ASSERT_EQ(area.Columns(), 2);
    // Down the first column, then down the second.
    EXPECT_GT(displays[6]->x(), displays[5]->x());
    EXPECT_EQ(displays[6]->y(), displays[0]->y());
    EXPECT_GT(displays[5]->y(), displays[4]->y());
    area.resize(400, 600);
    QCoreApplication::sendPostedEvents(nullptr, QEvent::LayoutRequest);
    EXPECT_EQ(area.Columns(), 1);
    EXPECT_EQ(displays[6]->x(), displays[0]->x());
    EXPECT_GT(displays[6]->y(), displays[5]->y());
}

} // namespace
} // namespace prx::app
