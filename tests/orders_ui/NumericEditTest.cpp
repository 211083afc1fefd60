#include "veklib/ui/NumericEdit.h"

#include "OrderTestSupport.h"
#include "OrdersUiTestSupport.h"
#include "orders/ui/ParameterPanel.h"
#include "orders/ui/TFoNeuerVersuch.h"

#include <QCoreApplication>
#include <QSignalSpy>
#include <QStyle>
#include <QStyleOptionFrame>
#include <QTest>
#include <cmath>
#include <gtest/gtest.h>

namespace prx::store::ui {
namespace {

using test::TypeInto;

NumericFieldSetup LoadTimeSetup() {
    return BuiltInSetup(QStringLiteral("EdLastdauer_S1"), 0.5, 300, 0.6, 1,
                        QStringLiteral(",0.0 s"), false);
}

TEST(NumericEdit, TypedTextBecomesALimitedValue) {
    struct Case {
        const char* typed;
        double expected;
        const char* shown;
        bool edited;
    };
    // The field starts at 0,6 s.
    const Case cases[] = {
        {"0,615", 0.615, "0,6 s", true}, // kept exactly, shown with one decimal
        {"0.7", 0.7, "0,7 s", true},
        {"2,5 s", 2.5, "2,5 s", true}, // the unit may be typed along
        {"1000", 300, "300,0 s", true},
        {"0,1", 0.5, "0,5 s", true},
        {"abc", 0.6, "0,6 s", false}, // no number: the value stays
        {"", 0.6, "0,6 s", false},
        {"1,2,3", 0.6, "0,6 s", false},
        {"0,6", 0.6, "0,6 s", false}, // the same value is no edit
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.typed);
        NumericEdit field(LoadTimeSetup());
        QSignalSpy edited(&field, &NumericEdit::ValueEdited);
        TypeInto(&field, QString::fromUtf8(c.typed));
        EXPECT_DOUBLE_EQ(field.Value(), c.expected);
        EXPECT_EQ(field.text(), QString::fromUtf8(c.shown));
        EXPECT_EQ(edited.count(), c.edited ? 1 : 0);
    }
}

TEST(NumericEdit, WholeNumberFieldRounds) {
    NumericEdit field(
        BuiltInSetup(QStringLiteral("EdGesamtzykluszahl"), 1, 2000000, 5000, 0, QString(), true));
    EXPECT_EQ(field.text(), QStringLiteral("5000"));
    EXPECT_EQ(field.toolTip(), QStringLiteral("1 - 2000000"));
    TypeInto(&field, QStringLiteral("12,6"));
    EXPECT_DOUBLE_EQ(field.Value(), 13);
    EXPECT_EQ(field.text(), QStringLiteral("13"));
}

TEST(NumericEdit, ShowsThePlainNumberWhileTheOperatorIsInIt) {
    QWidget window;
    auto* field = new NumericEdit(LoadTimeSetup(), &window);
    auto* other = new NumericEdit(LoadTimeSetup(), &window);
    other->move(0, 40);
    window.show();
    window.activateWindow();
    ASSERT_TRUE(QTest::qWaitForWindowActive(&window));
    other->setFocus();
    field->SetValue(0.615);
    EXPECT_EQ(field->text(), QStringLiteral("0,6 s"));
    QSignalSpy edited(field, &NumericEdit::ValueEdited);
    QSignalSpy left(field, &NumericEdit::Left);
    field->setFocus();
    EXPECT_EQ(field->text(), QStringLiteral("0,615"));
    other->setFocus(); // left without typing: the value is not read back from the display
    EXPECT_DOUBLE_EQ(field->Value(), 0.615);
    EXPECT_EQ(field->text(), QStringLiteral("0,6 s"));
    EXPECT_EQ(edited.count(), 0);
    EXPECT_EQ(left.count(), 1);

    field->setFocus();
    field->selectAll();
    QTest::keyClicks(field, QStringLiteral("12,25"));
    other->setFocus(); // leaving takes the typed value like Enter
    EXPECT_DOUBLE_EQ(field->Value(), 12.25);
    EXPECT_EQ(edited.count(), 1);
}

TEST(NumericEdit, NewLimitsLimitTheValueAtOnce) {
    NumericEdit field(LoadTimeSetup());
    field.SetValue(250);
    field.SetRange(0, 2);
    EXPECT_DOUBLE_EQ(field.Value(), 2);
    field.SetValue(0);
    EXPECT_DOUBLE_EQ(field.Value(), 0);
    field.SetValue(std::nan(""));
    EXPECT_DOUBLE_EQ(field.Value(), 0);
}

} // namespace
} // namespace prx::store::ui

namespace prx::store::ui {
namespace {

// The room a line edit leaves for its text, as the line edit itself lays it out: the style's
// contents rectangle without the text margins and the edit's own side margins.
int TextRoom(const QLineEdit* edit) {
    QStyleOptionFrame option;
    option.initFrom(edit);
    option.rect = edit->rect();
    option.lineWidth = edit->hasFrame()
                           ? edit->style()->pixelMetric(QStyle::PM_DefaultFrameWidth, &option, edit)
                           : 0;
    option.midLineWidth = 0;
    option.state |= QStyle::State_Sunken;
    const QRect contents = edit->style()
                               ->subElementRect(QStyle::SE_LineEditContents, &option, edit)
                               .marginsRemoved(edit->textMargins());
    return contents.width() - 2 * 2;
}

// Every numeric field shows its largest value (and its smallest, which may carry a sign)
// with its unit in full, even with its window at the smallest size its layout allows.
void ExpectEveryFieldShowsItsLimits(QWidget* window) {
    window->show();
    window->resize(window->minimumSizeHint());
    QCoreApplication::sendPostedEvents(nullptr, QEvent::LayoutRequest);
    const QList<NumericEdit*> fields = window->findChildren<NumericEdit*>();
    ASSERT_GE(fields.size(), 10);
    for (const NumericEdit* field : fields) {
        const QFontMetrics metrics(field->font());
        for (double limit : {field->Minimum(), field->Maximum()}) {
            const QString text = field->Setup().DisplayText(limit);
            EXPECT_GE(TextRoom(field), metrics.horizontalAdvance(text))
                << field->objectName().toStdString() << " \"" << text.toStdString() << "\"";
        }
    }
}

TEST(NumericEditWidth, PanelFieldsShowTheirLimitsInFull) {
    ParameterPanel panel(BuiltInFieldSetups(OrderFormKind::Panel), OrderSettings(), 800);
    model::TVersuchskopfDaten order = store::test::SampleOrder();
    panel.SetCurrentOrder(&order);
    panel.ShowOrder(order);
    ExpectEveryFieldShowsItsLimits(&panel);
}

TEST(NumericEditWidth, NewOrderDialogFieldsShowTheirLimitsInFull) {
    TFoNeuerVersuch dialog(BuiltInFieldSetups(OrderFormKind::Dialog), OrderSettings(),
                           QDate(2024, 3, 1));
    ExpectEveryFieldShowsItsLimits(&dialog);
}

} // namespace
} // namespace prx::store::ui
