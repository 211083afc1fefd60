/*
 * Tests RecordSpool, a file-backed queue of SpoolEntry records, through its public calls alone.
 * One group checks the line format: a round trip of EncodeLine and DecodeLine with extreme values,
 * and the refusal of damaged lines. The other tests open spools on files in a temporary folder and
 * check several things: what another RecordSpool on the same path reads back, how a line cut short
 * by a crash is handled, the side files for damaged and rejected lines, and how the file shrinks
 * while MarkStored drains it.
 */
#include "store/RecordSpool.h"

#include "StoreTestSupport.h"

#include <QFile>
#include <QTemporaryDir>
#include <gtest/gtest.h>

namespace prx::store {
namespace {

// Every entry belongs to order 4711; the cycle becomes the record's zyklusnr, which later tests
// use to tell entries apart.
SpoolEntry Entry(int cycle, RecordKind kind = RecordKind::Measurement) {
    return {kind, test::SampleRecord(4711, cycle)};
}

// Each entry must encode to exactly one newline-terminated line, and decoding that line must give
// an equal entry. This holds even for text with tabs, newlines and non-Latin characters, int16 and
// int32 limits, a tiny negative double and a late timestamp.
TEST(RecordSpool, LineFormatKeepsEveryFieldExactly) {
    std::vector<SpoolEntry> entries = {Entry(1), Entry(2, RecordKind::Event)};
    model::TMessdatensatz& odd = entries[1].record;
    odd.ereignistext = QStringLiteral("Tab\there; new\nline 100%% äöü€");
    odd.zeitpunkt = QDateTime(QDate(2099, 12, 31), QTime(23, 59, 59, 999));
    // EXPECT_EQ compares doubles exactly, so a format that wrote fewer significant digits would
    // decode 0.30000000000000004 as a different value and fail here.
    odd.vf_ende = 0.1 + 0.2; // needs all 17 digits
    odd.rth_a = -1e-300;
    odd.funktion = -32768;
    odd.auftragkey = 2147483647;
    odd.regelung = 'D';
    model::TMessdatensatz no_time = test::SampleRecord(1, 3);
    // An invalid QDateTime must come back invalid, not as some real time.
    no_time.zeitpunkt = QDateTime();
    entries.push_back({RecordKind::Measurement, no_time});
    // The entry's third value, here int32 max and below 48, must survive the round trip as well.
    entries.push_back({RecordKind::Event, test::SampleRecord(1, 4), 2147483647});
    entries.push_back({RecordKind::Measurement, test::SampleRecord(1, 5), 48});
    for (const SpoolEntry& entry : entries) {
        const QByteArray line = RecordSpool::EncodeLine(entry);
        EXPECT_TRUE(line.endsWith('\n'));
        EXPECT_EQ(line.count('\n'), 1);
        SpoolEntry decoded;
        // DecodeLine takes the line without its newline, hence chopped(1).
        ASSERT_TRUE(RecordSpool::DecodeLine(line.chopped(1), decoded));
        EXPECT_EQ(decoded, entry);
    }
}

TEST(RecordSpool, DamagedLinesAreSkipped) {
    const QByteArray good = RecordSpool::EncodeLine(Entry(1)).chopped(1);
    QByteArray flipped = good;
    // Only one character changes and the length stays the same, so the field count and format
    // prefix still look right.
    flipped[20] = flipped[20] == '1' ? '2' : '1';
    const QList<QByteArray> damaged = {
        good.left(good.size() / 2),       // cut short
        flipped,                          // checksum no longer fits
        QByteArray("PRX0") + good.mid(4), // other format
        good + "\textra",                 // too many fields
        QByteArray(),
    };
    for (const QByteArray& line : damaged) {
        SpoolEntry entry;
        EXPECT_FALSE(RecordSpool::DecodeLine(line, entry)) << line.toStdString();
    }
}

// What one spool object appends, a second object on the same path must read back in order.
// DropFront must persist, and dropping the last entry must remove the file.
TEST(RecordSpool, SurvivesARestartAndKeepsOrder) {
    QTemporaryDir dir;
    const QString path = dir.filePath(QStringLiteral("x.spool"));
    {
        RecordSpool spool(path);
        EXPECT_TRUE(spool.IsEmpty());
        for (int cycle = 1; cycle <= 5; ++cycle)
            ASSERT_TRUE(spool.Append(Entry(cycle)));
    }
    RecordSpool reread(path);
    ASSERT_EQ(reread.Count(), 5);
    ASSERT_TRUE(reread.DropFront(2));
    // A fresh reader sees exactly what reread holds, so DropFront changed the file and not only
    // memory.
    EXPECT_EQ(RecordSpool(path).Entries(), reread.Entries());
    EXPECT_EQ(reread.Entries().front().record.zyklusnr, 3);
    ASSERT_TRUE(reread.DropFront(3));
    EXPECT_FALSE(QFile::exists(path)); // nothing waits: no file
    EXPECT_TRUE(RecordSpool(path).IsEmpty());
}

// The crash leaves a last line without its newline. The next Append must start a new line;
// otherwise entry 3 would be glued to the fragment and lost with it. The expected result is cycles
// 1 and 3.
TEST(RecordSpool, ALineCutShortByACrashDoesNotSwallowTheNextRecord) {
    QTemporaryDir dir;
    const QString path = dir.filePath(QStringLiteral("x.spool"));
    {
        QFile file(path);
        ASSERT_TRUE(file.open(QIODevice::WriteOnly));
        file.write(RecordSpool::EncodeLine(Entry(1)));
        file.write(RecordSpool::EncodeLine(Entry(2)).left(30)); // the crash
    }
    RecordSpool spool(path);
    ASSERT_EQ(spool.Count(), 1);
    ASSERT_TRUE(spool.Append(Entry(3)));
    const RecordSpool reread(path);
    ASSERT_EQ(reread.Count(), 2);
    EXPECT_EQ(reread.Entries()[0].record.zyklusnr, 1);
    EXPECT_EQ(reread.Entries()[1].record.zyklusnr, 3);
}

// Lines that are no record any more (a bad disk block, an editor, a crash) are neither
// stored nor silently erased by the next rewrite: they go, counted, to a side file.
TEST(RecordSpool, DamagedLinesAreKeptBesideTheSpoolAndCounted) {
    // The file holds two good lines, one line of garbage and a fragment. Both bad lines must be
    // counted and copied aside before the rewrite in DropFront can drop them.
    QTemporaryDir dir;
    const QString path = dir.filePath(QStringLiteral("x.spool"));
    const QByteArray garbage = "PRX?\tkaputt";
    const QByteArray cut = RecordSpool::EncodeLine(Entry(3)).left(40);
    {
        QFile file(path);
        ASSERT_TRUE(file.open(QIODevice::WriteOnly));
        file.write(RecordSpool::EncodeLine(Entry(1)));
        file.write(garbage + '\n');
        file.write(RecordSpool::EncodeLine(Entry(2)));
        file.write(cut); // the crash
    }
    RecordSpool spool(path);
    ASSERT_EQ(spool.Count(), 2);
    EXPECT_EQ(spool.DamagedLines(), 2);
    EXPECT_TRUE(spool.DamagedKept());
    ASSERT_TRUE(spool.DropFront(1)); // the file is rewritten
    EXPECT_EQ(RecordSpool(path).Count(), 1);
    QFile side(spool.DamagedPath());
    ASSERT_TRUE(side.open(QIODevice::ReadOnly));
    // The fragment had no newline in the spool; in the side file it gets one, so each damaged line
    // stays on its own line.
    EXPECT_EQ(side.readAll(), garbage + '\n' + cut + '\n');
}

// Reject copies the entry to the rejected file but leaves it in the spool; only DropFront removes
// it.
TEST(RecordSpool, RejectedRecordsGoToTheirOwnFile) {
    QTemporaryDir dir;
    RecordSpool spool(dir.filePath(QStringLiteral("x.spool")));
    ASSERT_TRUE(spool.Append(Entry(1)));
    ASSERT_TRUE(spool.Reject(spool.Entries().front()));
    ASSERT_TRUE(spool.DropFront(1));
    const auto rejected = RecordSpool::ReadFile(spool.RejectedPath());
    ASSERT_EQ(rejected.size(), 1u);
    EXPECT_EQ(rejected[0], Entry(1));
    EXPECT_TRUE(spool.IsEmpty());
}

// No folder can be created under /proc, so Append fails, and the entry must not stay queued in
// memory as if it were saved.
TEST(RecordSpool, AnUnwritableFileKeepsNothingInMemory) {
    RecordSpool spool(QStringLiteral("/proc/no-such-folder/x.spool"));
    EXPECT_FALSE(spool.Append(Entry(1)));
    EXPECT_TRUE(spool.IsEmpty());
}

// A long spool drains in small steps without rewriting its file at every step; whatever
// the file holds at any moment, the records still waiting are its last lines, in order.
TEST(RecordSpool, DrainingInStepsKeepsTheWaitingRecordsAtTheEndOfTheFile) {
    // A thousand records are drained seven at a time. Every tenth step a second reader checks two
    // things: the waiting records are the file's last lines, in order, and the file holds at most
    // twice the waiting count, or the waiting count plus 200.
    QTemporaryDir dir;
    const QString path = dir.filePath(QStringLiteral("x.spool"));
    RecordSpool spool(path);
    constexpr int kRecords = 1000;
    for (int cycle = 1; cycle <= kRecords; ++cycle)
        ASSERT_TRUE(spool.Append(Entry(cycle)));
    for (int stored = 0; stored < kRecords;) {
        // 1000 = 142 × 7 + 6, so the last step marks six records.
        const int step = std::min(7, kRecords - stored);
        ASSERT_TRUE(spool.MarkStored(step));
        stored += step;
        ASSERT_EQ(spool.Count(), kRecords - stored);
        // The check runs when stored is a multiple of 70, from 70 up to 980, and is skipped once
        // nothing waits.
        if (stored % 70 != 0 || spool.IsEmpty()) continue;
        const RecordSpool reread(path);
        ASSERT_GE(reread.Count(), spool.Count());
        const auto tail = reread.Entries().end() - spool.Count();
        EXPECT_TRUE(std::equal(tail, reread.Entries().end(), spool.Entries().begin()))
            << "after " << stored;
        // For example, with 300 records waiting the file may hold up to 600 lines; with 50
        // waiting, up to 250.
        EXPECT_LE(reread.Count(), std::max(2 * spool.Count(), spool.Count() + 200));
    }
    EXPECT_FALSE(QFile::exists(path));
}

} // namespace
} // namespace prx::store
