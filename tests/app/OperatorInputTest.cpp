// What the operator types on the "V Parameter" page while a test runs, on the station's
// real embedded database: a cycle record arriving meanwhile keeps every edit in progress,
// grid edits start the delayed save, and a waiting save is written before another order
// replaces the edited one and before the window closes.

#include "StationFixture.h"
#include "app/TFoMainErfassung.h"
#include "bench/CycleRecordProcessor.h"
#include "bench/OrderSession.h"
#include "bench/Station.h"
#include "common/TestSupport.h"
#include "orders/ui/OrderForm.h"
#include "orders/ui/ParameterPanel.h"
#include "orders/ui/PositionGrid.h"
#include "store/TDM412.h"

#include <QApplication>
#include <QComboBox>
#include <QFocusEvent>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QSignalSpy>
#include <QTest>
#include <gtest/gtest.h>

#include <chrono>
#include <ostream>

namespace prx::app {
namespace {

using std::chrono::seconds;
using store::ui::PositionGrid;

const QString kInputIni = QStringLiteral("[PRX412]\r\nIPAdresse=127.0.0.1\r\nPort=9\r\n");

// A measurement record ("D") of `key` at `position` of string 1; its gate voltage setting
// (field 27) is 2700 mV.
QString Record(int key, int record_number, int cycle, int position) {
    QStringList fields = {QString::number(key),
                          QStringLiteral("20240310081522"),
                          QString::number(record_number),
                          QString::number(cycle),
                          QStringLiteral("4"),
                          QString::number(position),
                          QStringLiteral("1")};
    for (int n = 8; n <= 34; ++n)
        fields << QString::number(100 * n);
    return fields.join(u',');
}

class OperatorInput : public testing::Test {
protected:
    void SetUp() override {
        ASSERT_TRUE(station_.Start());
        for (const char* number : {"V-1", "V-2"}) {
            model::TVersuchskopfDaten order;
            order.versuchsnr = QString::fromLatin1(number);
            order.bauteiltyp = QStringLiteral("alt");
            order.regelung = u'A';
            order.bauteilart = 2; // IGBT: a gate to drive
            order.kommentar = QStringLiteral("angelegt\r\n01.02.2024 10:00:00 erste Zeile");
            order.tempzuordnung = model::DefaultTemperatureChannels();
            ASSERT_TRUE(Data().SaveOrderHeader(order, true));
            keys_.push_back(order.auftragkey);
        }
        Data().LoadOrderList();
        Panel()->FillOrderLookup(Data().OrderList());
        EXPECT_TRUE(prx::test::LoadOrderNow(*Window().Session(), keys_[0]));
        ASSERT_EQ(Window().Core().CurrentOrder().auftragkey, keys_[0]);
    }

    TFoMainErfassung& Window() { return station_.Window(); }
    store::TDM412& Data() { return station_.Program().Data(); }
    store::ui::ParameterPanel* Panel() { return Window().Panel(); }
    store::ui::OrderForm* Form() { return Panel()->Form(); }
    QLineEdit* Text(const char* name) {
        return Form()->findChild<QLineEdit*>(QString::fromLatin1(name));
    }

    model::TVersuchskopfDaten Stored(int32_t key) {
        model::TVersuchskopfDaten order;
        EXPECT_TRUE(Data().LoadOrderHeader(key, order));
        return order;
    }

    test::StationFixture station_{&kInputIni};
    std::vector<int32_t> keys_;
};

TEST_F(OperatorInput, RecordDuringEditsKeepsThemAndTheyAreSavedOnce) {
    QSignalSpy saves(Panel(), &store::ui::ParameterPanel::SaveDue);
    QPlainTextEdit* memo = Form()->HistoryMemo();
    QLineEdit* device_type = Form()->DeviceTypeEdit();
    PositionGrid* grid = Form()->Grid(1);

    // Typing in the history and in "Typ", neither finished yet; a tick set in the grid.
    memo->moveCursor(QTextCursor::End);
    QTest::keyClick(memo, Qt::Key_Return);
    QTest::keyClicks(memo, QStringLiteral("Kuehlung geprueft"));
    device_type->selectAll();
    QTest::keyClicks(device_type, QStringLiteral("IGBT-7"));
    grid->item(2, PositionGrid::kOccupied)->setCheckState(Qt::Checked);
    ASSERT_TRUE(Panel()->SavePending());

    Window().Session()->EditRecords().ProcessCycleReply(Record(keys_[0], 12, 345, 1));

    // Everything typed is still there; the counters and the reported gate voltage show.
    EXPECT_TRUE(memo->toPlainText().endsWith(QStringLiteral("\nKuehlung geprueft")));
    EXPECT_EQ(device_type->text(), QStringLiteral("IGBT-7"));
    EXPECT_EQ(grid->item(2, PositionGrid::kOccupied)->checkState(), Qt::Checked);
    EXPECT_EQ(Text("EdAKtZyklusZahl")->text(), QStringLiteral("345"));
    EXPECT_EQ(Text("EdAnzahldatensaetze")->text(), QStringLiteral("12"));
    EXPECT_EQ(grid->Row(1).gate_voltage, 2700);

    // The operator leaves both fields; one save follows the last edit.
    QFocusEvent left(QEvent::FocusOut);
    QApplication::sendEvent(memo, &left);
    QTest::keyClick(device_type, Qt::Key_Return);
    ASSERT_TRUE(prx::test::WaitFor([&] { return !Panel()->SavePending(); }, seconds(30)));
    EXPECT_EQ(saves.count(), 1);

    const model::TVersuchskopfDaten stored = Stored(keys_[0]);
    EXPECT_EQ(stored.bauteiltyp, QStringLiteral("IGBT-7"));
    // The history keeps its CR LF line ends and gains the new line.
    EXPECT_EQ(stored.kommentar, QStringLiteral("angelegt\r\n01.02.2024 10:00:00 erste Zeile"
                                               "\r\nKuehlung geprueft"));
    EXPECT_TRUE(stored.belegung_aktuell[2]);
    EXPECT_EQ(stored.anzahlzyklenbisher, 345);
}

TEST_F(OperatorInput, GateVoltageTheOperatorChangedStaysUntilSaved) {
    // Mode D: one gate voltage per device, typed into the grid.
    Form()->ModeList()->setCurrentIndex(3);
    Panel()->ChangeEditData(store::ui::OrderForm::EditSource::Mode);
    ASSERT_TRUE(Form()->Grid(1)->GateColumnEditable());
    Panel()->Saver().Flush();
    Form()->Grid(1)->item(0, PositionGrid::kGateVoltage)->setData(Qt::EditRole, 9100);
    ASSERT_TRUE(Panel()->SavePending());

    // The bench reports its setting of position 1 (2700 mV) and regulates position 2.
    Window().Session()->EditRecords().ProcessCycleReply(Record(keys_[0], 3, 30, 1));
    Panel()->ShowGateVoltage(2, 2650);
    EXPECT_EQ(Form()->Grid(1)->Row(1).gate_voltage, 9100);
    EXPECT_EQ(Form()->Grid(1)->Row(2).gate_voltage, 2650);

    Panel()->FlushPendingSave();
    EXPECT_EQ(Stored(keys_[0]).gatespannungen_bt[0], 9100);
    // Saved: the bench's next report shows again.
    Panel()->ShowGateVoltage(1, 2800);
    EXPECT_EQ(Form()->Grid(1)->Row(1).gate_voltage, 2800);
}

enum class Moment { Delay, OperatorSwitch, BenchSwitch, Close };

struct GridCase {
    const char* name;
    Moment moment;
};

void PrintTo(const GridCase& c, std::ostream* os) {
    *os << c.name;
}

class GridEdit : public OperatorInput, public testing::WithParamInterface<GridCase> {};

TEST_P(GridEdit, IsSavedBeforeTheOrderIsLeft) {
    PositionGrid* grid = Form()->Grid(2);
    grid->item(4, PositionGrid::kChannel)->setData(Qt::EditRole, 77);
    grid->item(5, PositionGrid::kOccupied)->setCheckState(Qt::Checked);
    ASSERT_TRUE(Panel()->SavePending());
    // Nothing is written before the moment comes.
    EXPECT_EQ(Stored(keys_[0]).tempzuordnung[16], model::DefaultTemperatureChannels()[16]);

    switch (GetParam().moment) {
    case Moment::Delay:
        ASSERT_TRUE(prx::test::WaitFor([&] { return !Panel()->SavePending(); }, seconds(30)));
        break;
    case Moment::OperatorSwitch:
        emit Panel()->OrderChosen(1); // "V-2" in the list
        EXPECT_TRUE(prx::test::WaitFor(
            [&] { return Window().Core().CurrentOrder().auftragkey == keys_[1]; }));
        break;
    case Moment::BenchSwitch:
        // A record of another order: the bench switched to it.
        Window().Session()->EditRecords().ProcessCycleReply(Record(keys_[1], 1, 1, 1));
        EXPECT_TRUE(prx::test::WaitFor(
            [&] { return Window().Core().CurrentOrder().auftragkey == keys_[1]; }));
        break;
    case Moment::Close:
        Window().close();
        ASSERT_TRUE(Data().Open());
        break;
    }
    EXPECT_FALSE(Panel()->SavePending());
    const model::TVersuchskopfDaten stored = Stored(keys_[0]);
    EXPECT_EQ(stored.tempzuordnung[16], 77);
    EXPECT_TRUE(stored.belegung_aktuell[17]);
}

INSTANTIATE_TEST_SUITE_P(Moments, GridEdit,
                         testing::Values(GridCase{"AfterTheDelay", Moment::Delay},
                                         GridCase{"OperatorChoosesAnother", Moment::OperatorSwitch},
                                         GridCase{"BenchSwitchesOrder", Moment::BenchSwitch},
                                         GridCase{"WindowCloses", Moment::Close}),
                         [](const testing::TestParamInfo<GridCase>& info) {
                             return std::string(info.param.name);
                         });

} // namespace
} // namespace prx::app
