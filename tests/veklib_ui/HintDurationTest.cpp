// The display time of tool tips from the settings: every widget that shows a tip gets it
// when the tip is asked for, unless the widget chose its own or the setting leaves the
// toolkit's time.

#include "veklib/ui/HintDuration.h"

#include <QApplication>
#include <QHelpEvent>
#include <QLineEdit>
#include <QVBoxLayout>
#include <QWidget>
#include <gtest/gtest.h>

namespace prx::veklib::ui {
namespace {

// The tip is asked for as the mouse resting over the widget asks for it.
void AskForTip(QWidget* widget) {
    QHelpEvent event(QEvent::ToolTip, QPoint(2, 2), widget->mapToGlobal(QPoint(2, 2)));
    QApplication::sendEvent(widget, &event);
}

struct Case {
    int setting_ms;
    int shown_ms; // -1: the toolkit decides
};

TEST(HintDuration, EveryTipStaysAsLongAsTheSettingSays) {
    const Case cases[] = {{5000, 5000}, {800, 800}, {2500, -1}, {0, -1}, {-5, -1}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.setting_ms);
        QWidget window;
        auto* layout = new QVBoxLayout(&window);
        auto* field = new QLineEdit;
        field->setToolTip(QStringLiteral("20 A - 300 A"));
        auto* own = new QLineEdit;
        own->setToolTip(QStringLiteral("eigene Zeit"));
        own->setToolTipDuration(1234);
        layout->addWidget(field);
        layout->addWidget(own);
        window.show();

        // Created before the watch starts; the time arrives with the first tip.
        const HintDuration duration(c.setting_ms);
        EXPECT_EQ(HintDuration::WidgetDurationMs(c.setting_ms), c.shown_ms);
        AskForTip(field);
        EXPECT_EQ(field->toolTipDuration(), c.shown_ms);
        AskForTip(own);
        EXPECT_EQ(own->toolTipDuration(), 1234) << "a widget's own time stays";
    }
}

TEST(HintDuration, EndsWithItsOwner) {
    QLineEdit field;
    field.setToolTip(QStringLiteral("0,5 s - 300,0 s"));
    field.show();
    { const HintDuration duration(7000); }
    AskForTip(&field);
    EXPECT_EQ(field.toolTipDuration(), -1);
}

} // namespace
} // namespace prx::veklib::ui
