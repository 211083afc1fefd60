/*
 * Exercises DeferredSave as a debounce: Restart starts or extends a wait that ends in one SaveDue
 * signal, Flush emits a waiting save at once, and Stop drops the wait. PendingChanged reports each
 * change of Pending. A Recorder hooks both signals and measures the time from the last edit to the
 * save.
 */
#include "orders/DeferredSave.h"

#include "common/TestSupport.h"

#include <QElapsedTimer>
#include <QTest>
#include <gtest/gtest.h>

namespace prx::store {
namespace {

// Long enough that a busy test machine cannot stretch the short waits between edits past
// it, short enough for a quick test.
constexpr int kDelayMs = 600;
// The pause between edits stays well below kDelayMs, so no single gap lets the wait run out.
constexpr int kGapMs = 100;

// The test restarts since_last_edit after each Restart, so the SaveDue handler records how long
// after the last edit the save came.
struct Recorder {
    explicit Recorder(DeferredSave& save) {
        QObject::connect(&save, &DeferredSave::SaveDue, [this] {
            ++saves;
            since_last_edit_at_save = since_last_edit.elapsed();
        });
        QObject::connect(&save, &DeferredSave::PendingChanged,
                         [this](bool pending) { pending_changes.push_back(pending); });
    }
    int saves = 0;
    // Stays -1 until the first SaveDue arrives.
    qint64 since_last_edit_at_save = -1;
    QElapsedTimer since_last_edit;
    std::vector<bool> pending_changes;
};

TEST(DeferredSave, ABurstOfEditsIsSavedOnceAfterTheLast) {
    DeferredSave save(kDelayMs);
    Recorder recorder(save);
    for (int edit = 0; edit < 3; ++edit) {
        if (edit > 0) QTest::qWait(kGapMs);
        save.Restart();
        recorder.since_last_edit.start();
        EXPECT_EQ(recorder.saves, 0);
    }
    EXPECT_TRUE(save.Pending());
    ASSERT_TRUE(prx::test::WaitFor([&] { return recorder.saves > 0; }));
    // Allows the timer to fire up to 2 ms short of the full delay.
    EXPECT_GE(recorder.since_last_edit_at_save, kDelayMs - 2);
    QTest::qWait(kDelayMs + kGapMs);
    EXPECT_EQ(recorder.saves, 1);
    EXPECT_FALSE(save.Pending());
    // Three Restart calls give only one true, so Restart emits nothing while a save is already
    // pending.
    EXPECT_EQ(recorder.pending_changes, (std::vector<bool>{true, false}));
}

TEST(DeferredSave, FlushWritesAWaitingSaveAtOnce) {
    DeferredSave save(kDelayMs);
    Recorder recorder(save);
    save.Flush();
    EXPECT_EQ(recorder.saves, 0); // nothing waiting, nothing written
    save.Restart();
    save.Flush();
    EXPECT_EQ(recorder.saves, 1);
    EXPECT_FALSE(save.Pending());
    // Waiting past the delay shows the flush also cancelled the timer rather than leaving a second
    // save queued.
    QTest::qWait(kDelayMs + kGapMs);
    EXPECT_EQ(recorder.saves, 1);
}

TEST(DeferredSave, StopDropsTheWait) {
    DeferredSave save(kDelayMs);
    Recorder recorder(save);
    save.Restart();
    save.Stop();
    EXPECT_FALSE(save.Pending());
    QTest::qWait(kDelayMs + kGapMs);
    EXPECT_EQ(recorder.saves, 0);
    EXPECT_EQ(recorder.pending_changes, (std::vector<bool>{true, false}));
}

} // namespace
} // namespace prx::store
