// What the measurement table shows and when it reads the database: captions and display
// formats, the order of sorted rows, and the rules of the refresh mark.

#include "table/MeasurementDisplay.h"
#include "table/TableRefresh.h"
#include "veklib/TextToolkit.h"

#include <gtest/gtest.h>
#include <optional>

namespace prx::table {
namespace {

using F = MeasurementField;

// Throws if the field has no grid column, which gtest reports as a failure of the calling test.
const GridColumn& Column(F field) {
    for (const GridColumn& c : GridColumns())
        if (c.field == field) return c;
    throw std::logic_error("no such grid column");
}

TEST(GridColumnsTest, OrderCaptionsAndTheHiddenOrderKey) {
    QStringList captions;
    for (const GridColumn& c : GridColumns())
        captions << (c.hidden ? QStringLiteral("-") : GridCaption(c));
    EXPECT_EQ(captions.join(u'|'),
              QStringLiteral("-|Zeit|Zyklus|E|Ereignis|Strang|Element|I Strang|T Strang|RTH_A|"
                             "RTH_B|T.Vorl|T.Rück|V Kühl|V DUT|T max A|T min A|TEMP_MAX_B|"
                             "TEMP_MIN_B|tVM Anf|tVM End|D tVM|VF Anf|VF End|VM Anf|VM End|IG|"
                             "VG"));
    EXPECT_EQ(GridColumns()[0].field, F::Auftragkey);
    EXPECT_TRUE(GridColumns()[0].hidden);
}

TEST(DisplayTextTest, FormatsWithTheStationsDecimalSeparator) {
    MeasurementTable table;
    // The setters write to the row just added. The fields left unset (Strang, Vg) stay NULL and
    // display as empty text.
    table.AddRow();
    table.SetTime(F::Zeitpunkt, RawTimeOf(QDateTime(QDate(2026, 5, 6), QTime(7, 8, 9))));
    table.SetInt(F::Zyklusnr, 1234567);
    table.SetText(F::Ereignistext, "Zyklus \xFC"); // ü in Windows-1252
    table.SetDouble(F::Summenstrom, 12.5);
    table.SetDouble(F::RthA, 0.12345);
    table.SetDouble(F::VfAnfang, 1234.6);
    table.SetDouble(F::Ig, -0.04);
    table.SetDouble(F::Wassertemperatur, 21.26);
    // Each unit has its own precision. VfAnfang 1234.6 shows no decimals ("1235 mV"), RthA 0.12345
    // shows three ("0,123"), and Wassertemperatur 21.26 shows one ("21,3"). Ig -0.04 rounds to
    // "0,0 µA" without a sign.
    const struct {
        F field;
        QChar decimal;
        const char16_t* text;
    } cases[] = {
        {F::Zeitpunkt, u',', u"06.05.2026 07:08:09"},
        {F::Zyklusnr, u',', u"1234567"},
        {F::Ereignistext, u',', u"Zyklus ü"},
        {F::Summenstrom, u',', u"12,5 A"},
        {F::Summenstrom, u'.', u"12.5 A"},
        {F::RthA, u',', u"0,123 K/W"},
        {F::VfAnfang, u',', u"1235 mV"},
        {F::Ig, u',', u"0,0 µA"},
        {F::Wassertemperatur, u',', u"21,3 °C"},
        {F::Strang, u',', u""}, // NULL
        {F::Vg, u',', u""},     // NULL
    };
    for (const auto& c : cases)
        EXPECT_EQ(DisplayText(table, 0, Column(c.field), c.decimal), QString::fromUtf16(c.text))
            << InfoOf(c.field).name;
}

// SortedRows returns row indices. Ascending current puts the NULL row 1 first, then 5, 10, 20, 20,
// so rows 4, 2, 0, 3, with the equal 20s keeping row order. Descending reverses the values, not
// the ties: rows 0 and 3 stay in order, and the NULL comes last.
TEST(SortedRowsTest, NullsFirstStableAndDescending) {
    MeasurementTable table;
    const std::optional<double> currents[] = {20.0, std::nullopt, 10.0, 20.0, 5.0};
    const char* texts[] = {"b", "A", "a", nullptr, "C"};
    for (int r = 0; r < 5; ++r) {
        table.AddRow();
        table.SetInt(F::Zyklusnr, r);
        if (currents[r]) table.SetDouble(F::Summenstrom, *currents[r]);
        if (texts[r] != nullptr) table.SetText(F::Ereignistext, texts[r]);
    }
    const struct {
        F field;
        bool descending;
        std::vector<uint32_t> rows;
    } cases[] = {
        {F::Summenstrom, false, {1, 4, 2, 0, 3}},
        {F::Summenstrom, true, {0, 3, 2, 4, 1}},
        {F::Zyklusnr, true, {4, 3, 2, 1, 0}},
        {F::Ereignistext, false, {3, 1, 2, 0, 4}}, // letter case does not count
    };
    for (const auto& c : cases)
        EXPECT_EQ(SortedRows(table, c.field, c.descending), c.rows) << InfoOf(c.field).name;
}

// TakeRefresh answers each show and button press with the order to query, or none. For example, in
// "records during a load read again afterwards", the first Show asks for 5. The Record during that
// load means the Show after Done 5 asks for 5 again, and nothing is left marked.
TEST(TableRefreshTest, TheMarkDecidesWhenTheQueryRuns) {
    // Each step: what happens; `reads` lists the answer of every show and refresh (the
    // order to read, or none).
    enum Step { Record, Button, Load, Show, Done, Failed };
    using Read = std::optional<int32_t>;
    // An empty optional stands for a show that starts no query.
    const Read none;
    struct Case {
        const char* name;
        std::vector<std::pair<Step, int>> steps; // step, order key (for Load/Done/Failed)
        std::vector<Read> reads;
        bool mark_after;
    };
    const Case cases[] = {
        {"first show reads the current test", {{Load, 5}, {Show, 0}}, {5}, false},
        {"shown again without news: no query",
         {{Load, 5}, {Show, 0}, {Done, 5}, {Show, 0}},
         {5, none},
         false},
        {"records while hidden: read at the next show",
         {{Load, 5}, {Show, 0}, {Done, 5}, {Record, 0}, {Record, 0}, {Show, 0}},
         {5, 5},
         false},
        {"records only set the mark", {{Load, 5}, {Show, 0}, {Done, 5}, {Record, 0}}, {5}, true},
        {"the refresh button reads again",
         {{Load, 5}, {Show, 0}, {Done, 5}, {Button, 0}},
         {5, 5},
         false},
        {"loading a test clears the mark and re-targets the query",
         {{Load, 5}, {Show, 0}, {Done, 5}, {Record, 0}, {Load, 6}},
         {5},
         false},
        {"the next show reads the new test",
         {{Load, 5}, {Show, 0}, {Done, 5}, {Load, 6}, {Show, 0}},
         {5, 6},
         false},
        {"a load on its way is not asked for twice",
         {{Load, 5}, {Show, 0}, {Show, 0}},
         {5, none},
         false},
        {"records during a load read again afterwards",
         {{Load, 5}, {Show, 0}, {Record, 0}, {Done, 5}, {Show, 0}},
         {5, 5},
         false},
        {"a failed load is tried again",
         {{Load, 5}, {Show, 0}, {Failed, 5}, {Show, 0}},
         {5, 5},
         false},
    };
    // Each case starts from a fresh TableRefresh, so no state carries over between cases.
    for (const Case& c : cases) {
        TableRefresh refresh;
        std::vector<Read> reads;
        for (const auto& [step, key] : c.steps) {
            switch (step) {
            case Record:
                refresh.RecordArrived();
                break;
            case Button:
                // A button press both requests a refresh and is answered at once, so it adds one
                // entry to `reads`.
                refresh.RefreshRequested();
                reads.push_back(refresh.TakeRefresh());
                break;
            case Load:
                refresh.OrderLoaded(key);
                break;
            case Show:
                reads.push_back(refresh.TakeRefresh());
                break;
            case Done:
                refresh.Loaded(key);
                break;
            case Failed:
                refresh.LoadFailed(key);
                break;
            }
        }
        EXPECT_EQ(reads, c.reads) << c.name;
        // The mark stays set only when records arrived after the last completed load with no show
        // or refresh since.
        EXPECT_EQ(refresh.Mark(), c.mark_after) << c.name;
    }
}

} // namespace
} // namespace prx::table
