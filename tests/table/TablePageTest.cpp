// The page "Tabelle" on the offscreen platform with a real embedded database: a large
// order loads while the station keeps polling the simulator, the grid shows the last
// record and sorts by a header click; the export with the operator's dialog, its refresh,
// its error box and its cancel; the column layout across a restart.

#include "app/TablePage.h"
#include "../bench/SimProcess.h"
#include "../bench/StationHome.h"
#include "bench/Station.h"
#include "common/TestSupport.h"
#include "db/FbConnection.h"
#include "store/StoreTestSupport.h"
#include "table/ui/MeasurementGrid.h"
#include "table/ui/MeasurementTableModel.h"
#include "veklib/LibraryValues.h"
#include "veklib/Settings.h"
#include "veklib/TextToolkit.h"

#include <QFile>
#include <QFontMetrics>
#include <QHeaderView>
#include <QProgressDialog>
#include <QPushButton>
#include <QScrollBar>
#include <QSemaphore>
#include <QTemporaryDir>
#include <QTest>
#include <QToolButton>
#include <gtest/gtest.h>

namespace prx::app {
namespace {

using std::chrono::seconds;

// The operator's answers to the export dialogs.
class ScriptedDialogs final : public TableExportDialogs {
public:
    QString ChooseExportFile(QWidget*, const QString& folder, const QString& proposed) override {
        asked_folder = folder;
        asked_file = proposed;
        ++asked;
        return answer;
    }
    void ShowError(QWidget*, const QString& text) override { errors << text; }

    QString answer;
    QString asked_folder;
    QString asked_file;
    int asked = 0;
    QStringList errors;
};

class TablePageTest : public testing::Test {
protected:
    void SetUp() override {
        home_.WriteIni(QStringLiteral("[Programm]\r\nCSV_Kommazeichen_Wert=44\r\n"
                                      "CSV_Trennzeichen_Wert=59\r\n"));
        ASSERT_TRUE(home_.Start());
        dm_ = store_.OpenModule();
        probe_ = std::make_unique<store::test::DbProbe>(store_.DatabasePath());
    }

    void StoreMany(int key, int first, int count) {
        probe_->Execute(
            QStringLiteral(
                "EXECUTE BLOCK AS DECLARE I INTEGER = %2; BEGIN WHILE (I < %3) DO BEGIN "
                "INSERT INTO MESSDATEN (AUFTRAGKEY, ZEITPUNKT, ZYKLUSNR, STRANG, BAUTEILNR, "
                "EREIGNIS, EREIGNISTEXT, SUMMENSTROM, VF_ANFANG) VALUES (%1, DATEADD(:I SECOND TO "
                "TIMESTAMP '2026-01-01 00:00:00'), :I, 1, 1 + MOD(:I, 12), 4, 'Zyklusdaten', "
                "10 + MOD(:I, 100) * 0.5, 1500 + :I); I = I + 1; END END")
                .arg(key)
                .arg(first)
                .arg(first + count));
    }

    std::unique_ptr<TablePage> MakePage(const QString& test_number = QStringLiteral("V1")) {
        auto page = std::make_unique<TablePage>(
            export_dir_.path(), [test_number] { return test_number; },
            [this](const QString& text) { infos_ << text; });
        page->SetDialogs(&dialogs_);
        page->AttachDatabase(dm_->MakeAttachmentFactory());
        page->resize(1000, 500);
        return page;
    }

    // Shows the page (or refreshes it) and waits until the refresh has ended.
    static bool WaitShown(TablePage& page, const std::function<void()>& trigger) {
        bool shown = false;
        QObject context;
        QObject::connect(&page, &TablePage::TableShown, &context, [&] { shown = true; });
        trigger();
        return test::WaitFor([&] { return shown; }, seconds(60));
    }

    static table::ExportStatus RunExport(TablePage& page) {
        std::optional<table::ExportStatus> status;
        QObject context;
        QObject::connect(&page, &TablePage::ExportEnded, &context,
                         [&](table::ExportStatus s) { status = s; });
        page.Export();
        EXPECT_TRUE(test::WaitFor([&] { return status.has_value(); }, seconds(60)));
        return status.value_or(table::ExportStatus::Failed);
    }

    static int ViewRows(const TablePage& page) { return page.Grid()->model()->rowCount(); }
    static QString Cell(const TablePage& page, int row, int column) {
        return page.Grid()->model()->index(row, column).data().toString();
    }

    test::StationHome home_;
    store::test::TempStore store_;
    std::unique_ptr<store::TDM412> dm_;
    std::unique_ptr<store::test::DbProbe> probe_;
    QTemporaryDir export_dir_;
    ScriptedDialogs dialogs_;
    QStringList infos_;
};

// A large order: while the worker reads it the station goes on polling the bench (the
// reading is held at its start until the polls are seen); then the grid stands on the last
// record and sorts by a click on a column header.
TEST_F(TablePageTest, LargeLoadKeepsPollingShowsTheLastRecordAndSorts) {
    constexpr int kRows = 100000;
    StoreMany(7, 0, kRows);

    test::SimProcess sim;
    ASSERT_TRUE(sim.Start());
    bench::StationSettings settings;
    settings.link.host = QStringLiteral("127.0.0.1");
    settings.link.port = QString::number(sim.Port());
    settings.link.status_period_ms = 100;
    settings.status_file_path = export_dir_.filePath(QStringLiteral("status.txt"));
    int polls_sent = 0;
    int replies = 0;
    bench::Station station(settings, [&](const QString& mark, const QString& text) {
        if (mark == QStringLiteral("O") && text == QStringLiteral("Z;")) ++polls_sent;
        if (mark == QStringLiteral("I") && text.startsWith(u'Z')) ++replies;
    });
    station.Start();
    ASSERT_TRUE(test::WaitFor([&] { return station.IsLinkUp() && replies > 0; }, seconds(20)));

    QSemaphore gate;
    std::atomic<bool> worker_waiting{false};
    auto attach = dm_->MakeAttachmentFactory();
    auto page = MakePage();
    page->AttachDatabase([&gate, &worker_waiting, attach] {
        worker_waiting = true;
        gate.acquire();
        return attach();
    });
    page->OrderLoaded(7);
    bool shown = false;
    QObject::connect(page.get(), &TablePage::TableShown, [&] { shown = true; });
    page->show();
    ASSERT_TRUE(test::WaitFor([&] { return worker_waiting.load(); }, seconds(20)));

    // The load is under way: the bench is still polled and answered.
    const int polls_before = polls_sent;
    const int replies_before = replies;
    ASSERT_TRUE(test::WaitFor(
        [&] { return polls_sent >= polls_before + 3 && replies >= replies_before + 3; },
        seconds(20)));
    EXPECT_TRUE(page->Service().Loading());
    EXPECT_FALSE(shown);

    gate.release();
    ASSERT_TRUE(test::WaitFor([&] { return shown; }, seconds(60)));
    ASSERT_EQ(ViewRows(*page), kRows);
    table::ui::MeasurementGrid* grid = page->Grid();
    EXPECT_EQ(grid->currentIndex().row(), kRows - 1);
    EXPECT_EQ(Cell(*page, kRows - 1, 2), QString::number(kRows - 1)); // "Zyklus"
    EXPECT_TRUE(grid->isColumnHidden(0));                             // AUFTRAGKEY
    EXPECT_TRUE(grid->selectionModel()->isRowSelected(kRows - 1, {}));

    // A click on "I Strang" sorts ascending, a second one descending; the operator stays
    // on the record he stood on.
    QHeaderView* header = grid->horizontalHeader();
    const int column = 7;
    ASSERT_EQ(header->model()->headerData(column, Qt::Horizontal).toString(),
              QStringLiteral("I Strang"));
    const QPoint centre(header->sectionViewportPosition(column) + header->sectionSize(column) / 2,
                        header->height() / 2);
    QTest::mouseClick(header->viewport(), Qt::LeftButton, {}, centre);
    EXPECT_EQ(Cell(*page, 0, column), QStringLiteral("10,0 A"));
    EXPECT_EQ(Cell(*page, kRows - 1, column), QStringLiteral("59,5 A"));
    EXPECT_EQ(grid->CurrentTableRow(), kRows - 1);
    for (int row = 1; row < 300; ++row)
        ASSERT_LE(Cell(*page, row - 1, column), Cell(*page, row, column)) << row;
    QTest::mouseClick(header->viewport(), Qt::LeftButton, {}, centre);
    EXPECT_EQ(Cell(*page, 0, column), QStringLiteral("59,5 A"));
    EXPECT_EQ(grid->CurrentTableRow(), kRows - 1);

    // Every value can be read whole; what does not fit the width is reached sideways.
    const QFontMetrics metrics = grid->fontMetrics();
    for (int c = 0; c < header->count(); ++c) {
        if (grid->isColumnHidden(c)) continue;
        for (int row : {0, kRows - 1})
            EXPECT_LT(metrics.horizontalAdvance(Cell(*page, row, c)), header->sectionSize(c))
                << "column " << c << " row " << row;
    }
    EXPECT_GT(grid->horizontalScrollBar()->maximum(), 0);

    EXPECT_GT(polls_sent, polls_before + 3);
    page->Shutdown();
    station.BeginClosing();
    station.CloseLink();
}

// Each column as wide as its caption and values, not squeezed into the width; a column the
// operator sized keeps his width through later loads and is the only width stored.
TEST_F(TablePageTest, ColumnsFitTheirValuesAndTheOperatorsWidthsStay) {
    StoreMany(3, 0, 400);
    probe_->Execute(QStringLiteral(
        "UPDATE MESSDATEN SET EREIGNISTEXT = 'Grenzwert VF Anstieg an Element 12', "
        "VF_ANFANG = 1833.25, SUMMENSTROM = 152.75 WHERE AUFTRAGKEY = 3 AND ZYKLUSNR = 399"));
    auto page = MakePage();
    page->OrderLoaded(3);
    ASSERT_TRUE(WaitShown(*page, [&] { page->show(); }));
    table::ui::MeasurementGrid* grid = page->Grid();
    QHeaderView* header = grid->horizontalHeader();
    const QFontMetrics metrics = grid->fontMetrics();
    const QFontMetrics caption_metrics = header->fontMetrics();
    for (int c = 0; c < header->count(); ++c) {
        if (grid->isColumnHidden(c)) continue;
        const QString caption = grid->model()->headerData(c, Qt::Horizontal).toString();
        EXPECT_LT(caption_metrics.horizontalAdvance(caption), header->sectionSize(c)) << c;
        for (int row : {0, 399})
            EXPECT_LT(metrics.horizontalAdvance(Cell(*page, row, c)), header->sectionSize(c))
                << "column " << c << " row " << row << " " << Cell(*page, row, c).toStdString();
    }
    EXPECT_EQ(Cell(*page, 399, 4), QStringLiteral("Grenzwert VF Anstieg an Element 12"));
    EXPECT_GT(grid->horizontalScrollBar()->maximum(), 0);

    // The operator narrows "Ereignis"; a later load leaves it so.
    header->resizeSection(4, 60);
    StoreMany(3, 400, 5);
    ASSERT_TRUE(WaitShown(*page, [&] { page->RefreshButton()->click(); }));
    EXPECT_EQ(header->sectionSize(4), 60);
    for (const table::GridColumnLayout& column : grid->Layout())
        EXPECT_EQ(column.width, column.field == QLatin1String("EREIGNISTEXT") ? 60 : 0)
            << column.field.toStdString();
}

// Records arriving only mark the table; it reads them when shown or refreshed. Loading
// another test while the page is on screen reads that test at once.
TEST_F(TablePageTest, TheRefreshMarkDecidesWhenThePageReads) {
    StoreMany(3, 0, 10);
    StoreMany(4, 0, 4);
    auto page = MakePage();
    int loads = 0;
    QObject::connect(&page->Service(), &table::MeasurementService::TableLoaded, [&] { ++loads; });
    page->OrderLoaded(3);
    EXPECT_EQ(loads, 0); // hidden: nothing read
    ASSERT_TRUE(WaitShown(*page, [&] { page->show(); }));
    EXPECT_EQ(loads, 1);
    EXPECT_EQ(ViewRows(*page), 10);

    StoreMany(3, 10, 5);
    page->RecordArrived();
    page->hide();
    ASSERT_TRUE(WaitShown(*page, [&] { page->show(); }));
    EXPECT_EQ(loads, 2);
    EXPECT_EQ(ViewRows(*page), 15);
    EXPECT_EQ(page->Grid()->currentIndex().row(), 14);
    EXPECT_FALSE(page->RefreshState().Mark());

    // Shown again without news: the rows on hand stay.
    page->hide();
    ASSERT_TRUE(WaitShown(*page, [&] { page->show(); }));
    EXPECT_EQ(loads, 2);

    // The refresh button reads again.
    StoreMany(3, 15, 1);
    ASSERT_TRUE(WaitShown(*page, [&] { page->RefreshButton()->click(); }));
    EXPECT_EQ(loads, 3);
    EXPECT_EQ(ViewRows(*page), 16);

    ASSERT_TRUE(WaitShown(*page, [&] { page->OrderLoaded(4); }));
    EXPECT_EQ(ViewRows(*page), 4);
    EXPECT_EQ(page->Grid()->currentIndex().row(), 3);
}

TEST_F(TablePageTest, ExportWithTheOperatorsDialog) {
    StoreMany(3, 0, 10);
    auto page = MakePage(QStringLiteral("Äx-12/b"));
    page->OrderLoaded(3);
    ASSERT_TRUE(WaitShown(*page, [&] { page->show(); }));
    EXPECT_EQ(page->RefreshButton()->toolTip(), QStringLiteral("Refresh"));
    EXPECT_EQ(page->ExportButton()->toolTip(), QStringLiteral("CSV Export"));

    // Cancelled in the dialog: nothing happens, ExportPath is not written.
    page->ExportButton()->click();
    EXPECT_EQ(dialogs_.asked, 1);
    EXPECT_EQ(dialogs_.asked_folder, export_dir_.path());
    EXPECT_EQ(dialogs_.asked_file, export_dir_.filePath(QStringLiteral("AEX12B_Daten.csv")));
    veklib::CloseSettings();
    EXPECT_FALSE(home_.ReadIni().contains(QStringLiteral("ExportPath")));
    EXPECT_TRUE(QDir(export_dir_.path()).entryList(QDir::Files).isEmpty());

    // Records arrived since the table was shown: the export reads them first.
    StoreMany(3, 10, 2);
    page->RecordArrived();
    dialogs_.answer = dialogs_.asked_file;
    ASSERT_EQ(RunExport(*page), table::ExportStatus::Written);
    QFile file(dialogs_.answer);
    ASSERT_TRUE(file.open(QIODevice::ReadOnly));
    const QList<QByteArray> lines = file.readAll().split('\n');
    ASSERT_EQ(lines.size(), 1 + 12 + 1); // header, 12 records, nothing after the last CR LF
    EXPECT_TRUE(lines[0].startsWith("ZEITPUNKT;ZYKLUSNR;"));
    EXPECT_TRUE(lines[1].startsWith("01.01.2026;0;Zyklusdaten;1;10;1500;"));
    EXPECT_EQ(infos_, QStringList{QStringLiteral("Datenexport ausgeführt.")});
    EXPECT_TRUE(dialogs_.errors.isEmpty());
    EXPECT_EQ(page->Grid()->currentIndex().row(), 0);
    EXPECT_EQ(ViewRows(*page), 12);
    veklib::CloseSettings();
    EXPECT_TRUE(home_.ReadIni().contains(QStringLiteral("ExportPath=") + export_dir_.path()));
    EXPECT_TRUE(page->ExportButton()->isEnabled());
}

// A test loaded while an export runs is what the table shows once the export has ended,
// without "Refresh"; the export holds the rows it was started with.
TEST_F(TablePageTest, AfterAnExportTheTableShowsTheTestLoadedMeanwhile) {
    StoreMany(3, 0, 10);
    StoreMany(4, 0, 4);
    auto page = MakePage();
    page->OrderLoaded(3);
    ASSERT_TRUE(WaitShown(*page, [&] { page->show(); }));
    dialogs_.answer = export_dir_.filePath(QStringLiteral("V1_Daten.csv"));
    std::optional<table::ExportStatus> status;
    bool shown = false;
    QObject context;
    QObject::connect(page.get(), &TablePage::ExportEnded, &context,
                     [&](table::ExportStatus s) { status = s; });
    QObject::connect(page.get(), &TablePage::TableShown, &context, [&] { shown = true; });
    page->Export();
    page->OrderLoaded(4);
    ASSERT_TRUE(test::WaitFor([&] { return status.has_value() && shown; }, seconds(60)));
    EXPECT_EQ(*status, table::ExportStatus::Written);
    EXPECT_EQ(ViewRows(*page), 4);
    QFile file(dialogs_.answer);
    ASSERT_TRUE(file.open(QIODevice::ReadOnly));
    EXPECT_EQ(file.readAll().count('\n'), 1 + 10);
}

// The folder the operator chose for an export is where the next export's dialog starts,
// also after a restart (ExportPath).
TEST_F(TablePageTest, TheChosenExportFolderIsRemembered) {
    StoreMany(3, 0, 3);
    auto page = MakePage();
    page->OrderLoaded(3);
    ASSERT_TRUE(WaitShown(*page, [&] { page->show(); }));
    const QString chosen = export_dir_.filePath(QStringLiteral("Auswertung"));
    ASSERT_TRUE(QDir().mkpath(chosen));
    dialogs_.answer = chosen + QStringLiteral("/Lauf_3.csv");
    ASSERT_EQ(RunExport(*page), table::ExportStatus::Written);
    EXPECT_EQ(dialogs_.asked_folder, export_dir_.path());

    dialogs_.answer.clear(); // the next export: cancelled, but it started in the chosen folder
    page->Export();
    EXPECT_EQ(dialogs_.asked_folder, chosen);
    EXPECT_EQ(dialogs_.asked_file, chosen + QStringLiteral("/V1_Daten.csv"));
    veklib::CloseSettings();
    EXPECT_TRUE(home_.ReadIni().contains(QStringLiteral("ExportPath=") + chosen + "\r\n"));
}

// List separator and decimal mark both "," (a settings mistake): the export is refused
// before the file dialog with a message naming both settings; nothing is written.
TEST_F(TablePageTest, ASeparatorEqualToTheDecimalMarkRefusesTheExport) {
    StoreMany(3, 0, 3);
    auto page = MakePage();
    page->OrderLoaded(3);
    ASSERT_TRUE(WaitShown(*page, [&] { page->show(); }));
    veklib::SetListSeparator(u',');
    dialogs_.answer = export_dir_.filePath(QStringLiteral("V1_Daten.csv"));
    const table::ExportStatus status = RunExport(*page);
    veklib::SetListSeparator(u';');
    EXPECT_EQ(status, table::ExportStatus::Failed);
    EXPECT_EQ(dialogs_.asked, 0);
    ASSERT_EQ(dialogs_.errors.size(), 1);
    EXPECT_TRUE(dialogs_.errors[0].contains(QStringLiteral("CSV_Trennzeichen_Wert")));
    EXPECT_TRUE(dialogs_.errors[0].contains(QStringLiteral("CSV_Kommazeichen_Wert")));
    EXPECT_TRUE(infos_.isEmpty());
    EXPECT_TRUE(QDir(export_dir_.path()).entryList(QDir::Files).isEmpty());
    EXPECT_TRUE(page->ExportButton()->isEnabled());
}

// A file that cannot be written: the error box, no success message, no file.
TEST_F(TablePageTest, AWriteErrorShowsTheErrorBoxAndNoSuccess) {
    StoreMany(3, 0, 10);
    auto page = MakePage();
    page->OrderLoaded(3);
    ASSERT_TRUE(WaitShown(*page, [&] { page->show(); }));
    dialogs_.answer = export_dir_.filePath(QStringLiteral("fehlt/V1_Daten.csv"));
    EXPECT_EQ(RunExport(*page), table::ExportStatus::Failed);
    ASSERT_EQ(dialogs_.errors.size(), 1);
    EXPECT_TRUE(dialogs_.errors[0].contains(QStringLiteral("V1_Daten.csv")));
    EXPECT_TRUE(infos_.isEmpty());
    EXPECT_FALSE(QFile::exists(dialogs_.answer));
    EXPECT_TRUE(page->ExportButton()->isEnabled());
}

// The progress window's cancel ends the export; nothing is written and no message shown.
TEST_F(TablePageTest, CancellingTheProgressLeavesNoFile) {
    StoreMany(3, 0, 50000);
    auto page = MakePage();
    page->OrderLoaded(3);
    ASSERT_TRUE(WaitShown(*page, [&] { page->show(); }));
    dialogs_.answer = export_dir_.filePath(QStringLiteral("V1_Daten.csv"));
    std::optional<table::ExportStatus> status;
    QObject::connect(page.get(), &TablePage::ExportEnded,
                     [&](table::ExportStatus s) { status = s; });
    page->Export();
    ASSERT_NE(page->Progress(), nullptr);
    EXPECT_FALSE(page->ExportButton()->isEnabled());
    auto* cancel = page->Progress()->findChild<QPushButton*>();
    ASSERT_NE(cancel, nullptr);
    EXPECT_EQ(cancel->text(), QStringLiteral("Abbrechen"));
    cancel->click();
    ASSERT_TRUE(test::WaitFor([&] { return status.has_value(); }, seconds(60)));
    EXPECT_EQ(*status, table::ExportStatus::Cancelled);
    EXPECT_TRUE(QDir(export_dir_.path()).entryList(QDir::Files).isEmpty());
    EXPECT_TRUE(infos_.isEmpty());
    EXPECT_TRUE(dialogs_.errors.isEmpty());
}

// Column order and widths are kept in section Gridmessungen and come back at the next
// start of the station.
TEST_F(TablePageTest, TheColumnLayoutComesBackAfterARestart) {
    table::GridLayout saved;
    {
        auto page = MakePage();
        QHeaderView* header = page->Grid()->horizontalHeader();
        header->moveSection(header->visualIndex(2), 6); // "Zyklus"
        header->resizeSection(4, 211);                  // "Ereignis"
        saved = page->Grid()->Layout();
        page->Shutdown();
    }
    veklib::DiscardSettings(); // the station ends; the next one reads the file afresh
    const QString ini = home_.ReadIni();
    EXPECT_TRUE(ini.contains(QStringLiteral("[GRIDMESSUNGEN]")));
    EXPECT_TRUE(ini.contains(QStringLiteral("ZYKLUSNR=6,")));
    EXPECT_TRUE(ini.contains(QStringLiteral("EREIGNISTEXT=")));
    EXPECT_TRUE(ini.contains(QStringLiteral(",211\r\n")));

    auto page = MakePage();
    EXPECT_EQ(page->Grid()->Layout(), saved);
    EXPECT_EQ(page->Grid()->horizontalHeader()->visualIndex(2), 6);
    EXPECT_EQ(page->Grid()->horizontalHeader()->sectionSize(4), 211);
}

} // namespace
} // namespace prx::app
