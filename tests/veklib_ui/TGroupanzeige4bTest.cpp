/*
 * Checks the 354 × 124 position panel that setvalues fills from a GroupValues: the texts, unit,
 * decimals, place and rounded value of each of its 14 value rows, the switch between the tVm and
 * Vm rows, the blank look without a device, lime digits on black, the lamp and value colours from
 * blinking, endurance and state code, one picture per device kind, the caption, and that a refresh
 * repaints only rows whose shown text changed. Children are found by object name, so those names
 * and the fixed geometries are part of what the tests depend on.
 */
#include "veklib/ui/TGroupanzeige4b.h"
#include "common/TestSupport.h"
#include "veklib/ui/BlinkLamp.h"
#include "veklib/ui/DeviceTypePictures.h"
#include "veklib/ui/NumericLabel.h"

#include <QHash>
#include <QLabel>
#include <QTest>
#include <gtest/gtest.h>

namespace prx::veklib::ui {
namespace {

using prx::test::S;

// QColor equality compares the exact colour, so these must match the panel's colours exactly.
const QColor kLime(0, 255, 0);
const QColor kYellow(255, 255, 0);
const QColor kRed(255, 0, 0);
const QColor kBlack(0, 0, 0);
// The grey of the button face is what an empty value box shows.
const QColor kButtonFace(240, 240, 240);

// EXPECT_NE records a missing row but still returns nullptr, so callers that dereference the
// result rely on the row being there.
NumericLabel* Row(const TGroupanzeige4b& panel, const char* name) {
    auto* label = panel.findChild<NumericLabel*>(QString::fromLatin1(name));
    EXPECT_NE(label, nullptr) << name;
    return label;
}

BlinkLamp* Lamp(const TGroupanzeige4b& panel) {
    return panel.findChild<BlinkLamp*>(QStringLiteral("LedFunktion"));
}

QLabel* Picture(const TGroupanzeige4b& panel) {
    return panel.findChild<QLabel*>(QStringLiteral("BT"));
}

// A non-zero picture index with state code 1 makes an active, running position; index 0 means no
// device, as the blank-position test shows.
GroupValues Running(int picture_index = 2) {
    GroupValues v;
    v.picture_index = picture_index;
    v.state_code = 1;
    return v;
}

struct RowCase {
    const char* name;
    QString left_text;
    QString unit;
    int decimals;
    QRect place;
    // A pointer to the member lets one table both fill the values and check each row against its
    // own field.
    double GroupValues::*field;
    double value;
    QString shown;
};

// Every row by its name: place, texts and the value it takes from setvalues.
TEST(TGroupanzeige4b, EveryRowShowsItsValueWithItsTextsAndDecimals) {
    // Values are rounded to the row's decimals and shown with a decimal comma: 85.96 shows as
    // "86,0", −5.27 as "-5,3", 15012.6 with 0 decimals as "15013", and 0.04 as "0,0".
    const RowCase cases[] = {
        {"tmina",
         S("A  t-min"),
         S("°C"),
         1,
         {42, 4, 155, 20},
         &GroupValues::tmin_a,
         21.04,
         S("21,0")},
        {"tmaxa",
         S("A  t-max"),
         S("°C"),
         1,
         {212, 4, 126, 20},
         &GroupValues::tmax_a,
         85.96,
         S("86,0")},
        {"tminb",
         S("B  t-min"),
         S("°C"),
         1,
         {42, 23, 155, 20},
         &GroupValues::tmin_b,
         -5.27,
         S("-5,3")},
        {"tmaxb",
         S("B  t-max"),
         S("°C"),
         1,
         {202, 23, 136, 20},
         &GroupValues::tmax_b,
         99.91,
         S("99,9")},
        {"vfanfang",
         S("Vf Anfang"),
         S("mV"),
         1,
         {32, 42, 161, 20},
         &GroupValues::vf_start,
         1234.56,
         S("1234,6")},
        {"vfende",
         S("Vf Ende"),
         S("mV"),
         1,
         {212, 42, 132, 20},
         &GroupValues::vf_end,
         1300.0,
         S("1300,0")},
        {"tvmanfang",
         S("tVm Anfang"),
         S("°C"),
         1,
         {32, 61, 167, 20},
         &GroupValues::tvm_start,
         40.12,
         S("40,1")},
        {"tvmende",
         S("tVm Ende"),
         S("°C"),
         1,
         {202, 61, 144, 20},
         &GroupValues::tvm_end,
         41.18,
         S("41,2")},
        {"VG",
         S("VG"),
         S("mV"),
         0,
         {32, 80, 161, 20},
         &GroupValues::gate_voltage,
         15012.6,
         S("15013")},
        {"ig", S("IG"), S("µA"), 1, {212, 80, 138, 20}, &GroupValues::gate_current, 0.04, S("0,0")},
        {"Durchfluss",
         S("Durchfluss"),
         S("l/min"),
         1,
         {32, 99, 167, 20},
         &GroupValues::coolant_flow,
         12.34,
         S("12,3")},
        {"tmaxkk",
         S("KK t-max"),
         S("°C"),
         1,
         {202, 98, 136, 20},
         &GroupValues::tmax_kk,
         33.33,
         S("33,3")},
    };
    TGroupanzeige4b panel;
    GroupValues values = Running();
    // All fields are set before one setvalues call, so a row reading another row's field would
    // show the wrong value.
    for (const RowCase& c : cases)
        values.*(c.field) = c.value;
    panel.setvalues(values);

    for (const RowCase& c : cases) {
        SCOPED_TRACE(c.name);
        NumericLabel* row = Row(panel, c.name);
        ASSERT_NE(row, nullptr);
        EXPECT_EQ(row->LeftText(), c.left_text);
        EXPECT_EQ(row->Unit(), c.unit);
        EXPECT_EQ(row->Decimals(), c.decimals);
        EXPECT_EQ(row->geometry(), c.place);
        EXPECT_EQ(row->ValueText(), c.shown);
        // The panel is never shown, so isVisibleTo tells the row's own visibility where isVisible
        // would be false for every row.
        EXPECT_TRUE(row->isVisibleTo(&panel));
    }
}

struct VmCase {
    const char* name;
    bool vm_mode;
    QStringList shown;
    QStringList hidden;
};

class ThirdRow : public ::testing::TestWithParam<VmCase> {};

TEST_P(ThirdRow, ShowsVmOrTvmByTheMode) {
    const VmCase c = GetParam();
    TGroupanzeige4b panel;
    GroupValues values = Running();
    // vm_start and vm_end are set in both modes, and both cases check that the Vm rows hold their
    // rounded values even while hidden.
    values.vm_mode = c.vm_mode;
    values.vm_start = 700.25;
    values.vm_end = 710.75;
    panel.setvalues(values);
    for (const QString& name : c.shown)
        EXPECT_TRUE(Row(panel, qPrintable(name))->isVisibleTo(&panel)) << name.toStdString();
    for (const QString& name : c.hidden)
        EXPECT_FALSE(Row(panel, qPrintable(name))->isVisibleTo(&panel)) << name.toStdString();
    // The Vm and tVm rows share the third line at y = 61, so only one pair may be visible.
    EXPECT_EQ(Row(panel, "vmanfang")->geometry(), QRect(32, 61, 167, 20));
    EXPECT_EQ(Row(panel, "vmende")->geometry(), QRect(220, 61, 130, 20));
    EXPECT_EQ(Row(panel, "vmanfang")->LeftText(), S("Vm Anfang"));
    EXPECT_EQ(Row(panel, "vmende")->LeftText(), S("Vm Ende"));
    // 700.25 shows as "700,3" and 710.75 as "710,8".
    EXPECT_EQ(Row(panel, "vmanfang")->ValueText(), S("700,3"));
    EXPECT_EQ(Row(panel, "vmende")->ValueText(), S("710,8"));
    EXPECT_EQ(panel.VmMode(), c.vm_mode);
}

INSTANTIATE_TEST_SUITE_P(
    TGroupanzeige4b, ThirdRow,
    ::testing::Values(
        VmCase{"VmOff", false, {S("tvmanfang"), S("tvmende")}, {S("vmanfang"), S("vmende")}},
        VmCase{"VmOn", true, {S("vmanfang"), S("vmende")}, {S("tvmanfang"), S("tvmende")}}),
    [](const auto& info) { return std::string(info.param.name); });

TEST(TGroupanzeige4b, ANewPanelIsAnInactiveBlankPosition) {
    TGroupanzeige4b panel;
    EXPECT_FALSE(panel.aktiv());
    EXPECT_FALSE(Picture(panel)->isVisibleTo(&panel));
    EXPECT_FALSE(Lamp(panel)->isVisibleTo(&panel));
    for (NumericLabel* row : panel.ValueLabels()) {
        EXPECT_TRUE(row->IsEmpty()) << row->objectName().toStdString();
        EXPECT_EQ(row->OuterBackground(), kButtonFace);
    }
    // 14 rows: the 12 of the row table plus the two Vm rows.
    EXPECT_EQ(panel.ValueLabels().size(), 14);
    EXPECT_EQ(panel.size(), QSize(354, 124));
}

// The first call makes the position active, and the second, with no device, makes it inactive
// again.
TEST(TGroupanzeige4b, WithoutADeviceTheValuesAreStoredButBlank) {
    TGroupanzeige4b panel;
    panel.setvalues(Running());
    ASSERT_TRUE(panel.aktiv());
    GroupValues values = Running(0);
    values.tmin_a = 25.5;
    values.coolant_flow = 8.0;
    panel.setvalues(values);

    EXPECT_FALSE(panel.aktiv());
    EXPECT_FALSE(Picture(panel)->isVisibleTo(&panel));
    EXPECT_FALSE(Lamp(panel)->isVisibleTo(&panel));
    for (NumericLabel* row : panel.ValueLabels()) {
        SCOPED_TRACE(row->objectName().toStdString());
        EXPECT_TRUE(row->IsEmpty());
        EXPECT_EQ(row->ValueText(), QString());
        EXPECT_EQ(row->ValueBackground(), kButtonFace);
    }
    // The values are kept although none is shown.
    EXPECT_DOUBLE_EQ(Row(panel, "tmina")->Value(), 25.5);
    EXPECT_DOUBLE_EQ(Row(panel, "Durchfluss")->Value(), 8.0);

    // On the screen: the value box is the button face, no digits in it.
    NumericLabel* tmina = Row(panel, "tmina");
    const QImage image = tmina->grab().toImage();
    const QRect box = tmina->ValueRect();
    // Scans the value box along its middle line: every pixel must be the button face, so no digit
    // was drawn.
    for (int x = box.left(); x <= box.right(); ++x)
        ASSERT_EQ(image.pixelColor(x, box.center().y()), kButtonFace) << "x " << x;
}

TEST(TGroupanzeige4b, AnActivePositionShowsLimeDigitsOnBlack) {
    TGroupanzeige4b panel;
    GroupValues values = Running();
    values.tmin_a = 88.8;
    panel.setvalues(values);
    NumericLabel* tmina = Row(panel, "tmina");
    EXPECT_EQ(tmina->ValueBackground(), kBlack);
    const QImage image = tmina->grab().toImage();
    const QRect box = tmina->ValueRect();
    EXPECT_EQ(image.pixelColor(box.left() + 1, box.top() + 1), kBlack);
    bool lime_digit = false;
    // The search stops at the first matching pixel.
    for (int y = box.top(); y <= box.bottom() && !lime_digit; ++y)
        for (int x = box.left(); x <= box.right() && !lime_digit; ++x) {
            // Small digits are antialiased: look for a clearly green pixel.
            const QColor c = image.pixelColor(x, y);
            // Accepts antialiased shades of lime: a strong green channel with weak red and blue.
            lime_digit = c.green() > 150 && c.red() < 80 && c.blue() < 80;
        }
    EXPECT_TRUE(lime_digit) << "no digit drawn in lime green";
}

struct LampCase {
    const char* name;
    bool blinking;
    bool endurance;
    int state_code;
    QColor low;
    QColor high;
    bool lamp_blinks;
    QColor value_colour;
};

class LampAndColours : public ::testing::TestWithParam<LampCase> {};

TEST_P(LampAndColours, FollowBlinkingEnduranceAndStateCode) {
    const LampCase c = GetParam();
    TGroupanzeige4b panel;
    GroupValues values = Running();
    values.blinking = c.blinking;
    values.endurance = c.endurance;
    values.state_code = c.state_code;
    panel.setvalues(values);

    BlinkLamp* lamp = Lamp(panel);
    EXPECT_TRUE(lamp->isVisibleTo(&panel));
    EXPECT_EQ(lamp->LowColour(), c.low);
    EXPECT_EQ(lamp->HighColour(), c.high);
    EXPECT_EQ(lamp->IsBlinking(), c.lamp_blinks);
    for (NumericLabel* row : panel.ValueLabels()) {
        // The coolant flow row stays lime in every case; all other rows take the case's colour.
        const QColor expected = row->objectName() == S("Durchfluss") ? kLime : c.value_colour;
        EXPECT_EQ(row->ValueColour(), expected) << row->objectName().toStdString();
    }
}

// A state code of 0 or below gives a steady red lamp and 1 a steady lime one; blinking makes the
// lamp change between black and yellow, and turns the values yellow only outside endurance.
INSTANTIATE_TEST_SUITE_P(
    TGroupanzeige4b, LampAndColours,
    ::testing::Values(LampCase{"Stopped", false, false, 0, kRed, kRed, false, kLime},
                      LampCase{"NegativeState", false, true, -3, kRed, kRed, false, kLime},
                      LampCase{"Running", false, false, 1, kLime, kLime, false, kLime},
                      LampCase{"ActiveInPreRun", true, false, 0, kBlack, kYellow, true, kYellow},
                      LampCase{"ActiveInEndurance", true, true, 1, kBlack, kYellow, true, kLime}),
    [](const auto& info) { return std::string(info.param.name); });

// The first call has the blinking pattern; the second stops it while running.
TEST(TGroupanzeige4b, TheFormerActiveDeviceStopsBlinkingButKeepsItsValueColour) {
    TGroupanzeige4b panel;
    GroupValues values = Running();
    values.blinking = true;
    panel.setvalues(values);
    values.blinking = false;
    values.state_code = 1;
    panel.setvalues(values);

    EXPECT_FALSE(Lamp(panel)->IsBlinking());
    EXPECT_EQ(Lamp(panel)->CurrentColour(), kLime);
    // The values keep the yellow from the blinking call even though the position no longer blinks.
    EXPECT_EQ(Row(panel, "tmaxa")->ValueColour(), kYellow);
    EXPECT_EQ(Row(panel, "Durchfluss")->ValueColour(), kLime);

    values.state_code = 0;
    panel.setvalues(values);
    EXPECT_EQ(Lamp(panel)->CurrentColour(), kRed);
}

TEST(TGroupanzeige4b, TheBlinkingLampChangesBetweenBlackAndYellow) {
    TGroupanzeige4b panel;
    GroupValues values = Running();
    values.blinking = true;
    panel.setvalues(values);
    BlinkLamp* lamp = Lamp(panel);
    // Waiting for black and then for yellow shows that the lamp really changes colour over time.
    EXPECT_TRUE(prx::test::WaitFor([lamp] { return lamp->CurrentColour() == kBlack; }));
    EXPECT_TRUE(prx::test::WaitFor([lamp] { return lamp->CurrentColour() == kYellow; }));
}

TEST(TGroupanzeige4b, EachDeviceKindHasItsOwnPicture) {
    QList<QImage> shown;
    // Kinds 1 to 3 each get a fresh panel; each picture is compared with DeviceTypePicture and
    // with the pictures of the kinds before it.
    for (int kind = 1; kind <= 3; ++kind) {
        SCOPED_TRACE(kind);
        TGroupanzeige4b panel;
        panel.setvalues(Running(kind));
        QLabel* picture = Picture(panel);
        EXPECT_TRUE(picture->isVisibleTo(&panel));
        EXPECT_EQ(picture->geometry(), QRect(6, 44, 16, 16));
        const QImage image = picture->pixmap().toImage();
        EXPECT_EQ(image, DeviceTypePicture(kind).toImage());
        // Something is drawn: a good part of the pixels carry the symbol's ink.
        int ink = 0;
        for (int y = 0; y < image.height(); ++y)
            for (int x = 0; x < image.width(); ++x)
                if (image.pixelColor(x, y).alpha() > 128) ++ink;
        EXPECT_GT(ink, 20);
        for (const QImage& other : shown)
            EXPECT_NE(image, other) << "two device kinds share a picture";
        shown.append(image);
    }
}

TEST(TGroupanzeige4b, AnUnknownDeviceKindIsActiveWithoutAPicture) {
    TGroupanzeige4b panel;
    // Kind 7 has no picture, yet the position counts as active.
    panel.setvalues(Running(7));
    EXPECT_TRUE(panel.aktiv());
    EXPECT_TRUE(Picture(panel)->pixmap().isNull());
}

TEST(TGroupanzeige4b, TheCaptionNamesThePosition) {
    TGroupanzeige4b panel;
    panel.SetCaption(S("T 01"));
    EXPECT_EQ(panel.Caption(), S("T 01"));
    // The caption is shown by the label named BTNr at (5, 5); setting a new caption replaces its
    // text.
    auto* label = panel.findChild<QLabel*>(QStringLiteral("BTNr"));
    EXPECT_EQ(label->text(), S("T 01"));
    EXPECT_EQ(label->pos(), QPoint(5, 5));
    panel.SetCaption(S("T 36"));
    EXPECT_EQ(label->text(), S("T 36"));
}

} // namespace
} // namespace prx::veklib::ui

namespace prx::veklib::ui {
namespace {

// Counts the paint events of the widgets it watches.
class PaintCounter : public QObject {
public:
    // Installs this object as the widget's event filter and starts its count at 0.
    void Watch(QWidget* widget) {
        widget->installEventFilter(this);
        counts_[widget] = 0;
    }
    // QHash::value gives 0 for a widget that is not watched.
    int Count(QWidget* widget) const { return counts_.value(widget); }

protected:
    bool eventFilter(QObject* watched, QEvent* event) override {
        if (event->type() == QEvent::Paint) ++counts_[watched];
        // Counts the paint and then calls the base filter, which does not filter the event, so the
        // widget still paints.
        return QObject::eventFilter(watched, event);
    }

private:
    // Keyed by the watched object, which is the pointer the event filter receives.
    QHash<QObject*, int> counts_;
};

// Every status reply hands all 36 displays their values again. Only a value whose shown text
// changes is painted again; the rows, the lamp and the picture of an unchanged position are
// left alone, so an idle bench costs next to nothing.
TEST(TGroupanzeige4b, ARefreshPaintsOnlyTheValuesWhoseTextChanged) {
    TGroupanzeige4b panel;
    GroupValues v = Running();
    v.tmin_a = 25.01;
    v.tmax_a = 81.5;
    v.vf_end = 1234.5;
    // Showing the panel, waiting until it is exposed and repainting it gets the first paints done
    // before counting starts, so they are not counted.
    panel.setvalues(v);
    panel.show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&panel));
    panel.repaint();

    PaintCounter counter;
    for (NumericLabel* label : panel.ValueLabels())
        counter.Watch(label);
    counter.Watch(Lamp(panel));
    counter.Watch(Picture(panel));

    // The same values again, and one that differs only beyond the shown decimal.
    panel.setvalues(v);
    GroupValues same_text = v;
    // 25.01 and 25.04 both show as "25,0", so this row must not repaint.
    same_text.tmin_a = 25.04;
    panel.setvalues(same_text);
    // Then one value whose text changes: once it is painted, any other pending paint has
    // been delivered too.
    GroupValues changed = same_text;
    // The text changes from "81,5" to "82,0", which must repaint this row and only this one.
    changed.tmax_a = 82.0;
    panel.setvalues(changed);
    NumericLabel* tmaxa = Row(panel, "tmaxa");
    // Waits up to 5000 ms for the paint of the changed row before the other rows are checked.
    ASSERT_TRUE(QTest::qWaitFor([&] { return counter.Count(tmaxa) > 0; }, 5000));

    for (NumericLabel* label : panel.ValueLabels()) {
        if (label != tmaxa) {
            EXPECT_EQ(counter.Count(label), 0) << label->objectName().toStdString();
        }
    }
    // The lamp and the picture did not change, so neither may be painted again.
    EXPECT_EQ(counter.Count(Lamp(panel)), 0);
    EXPECT_EQ(counter.Count(Picture(panel)), 0);
}

} // namespace
} // namespace prx::veklib::ui
