// The mail queue: subject replaced and one line per notification, the master switch,
// the bound on its length, and that only what the server accepted leaves it.

#include "bench/MailQueue.h"

#include <gtest/gtest.h>

namespace prx::bench {
namespace {

TEST(MailQueue, TwoNotificationsGiveTwoLinesUnderTheSecondSubject) {
    MailQueue q;
    EXPECT_TRUE(
        q.Queue(QStringLiteral("Betriebsart geändert"), QStringLiteral("Betriebsart: Vorlauf")));
    EXPECT_TRUE(q.Queue(QStringLiteral("Fehler an PRX412"), QStringLiteral("Fehler beim Lesen")));
    EXPECT_EQ(q.Subject(), QStringLiteral("Fehler an PRX412"));
    EXPECT_EQ(q.BodyLines(), QStringList({QStringLiteral("Betriebsart: Vorlauf"),
                                          QStringLiteral("Fehler beim Lesen")}));
}

TEST(MailQueue, SwitchedOffQueuesNothingButKeepsWhatIsPending) {
    MailQueue q;
    q.Queue(QStringLiteral("S1"), QStringLiteral("L1"));
    q.SetEnabled(false);
    EXPECT_FALSE(q.Queue(QStringLiteral("S2"), QStringLiteral("L2")));
    EXPECT_EQ(q.Subject(), QStringLiteral("S1"));
    EXPECT_EQ(q.Lines(), QStringList{QStringLiteral("L1")});
}

TEST(MailQueue, PastTheBoundLinesAreCountedAndTheMailSaysHowMany) {
    MailQueue q;
    for (int i = 1; i <= MailQueue::kMaxLines + 3; ++i)
        q.Queue(QStringLiteral("S%1").arg(i), QStringLiteral("L%1").arg(i));
    EXPECT_EQ(q.Lines().size(), MailQueue::kMaxLines);
    EXPECT_EQ(q.Lines().last(), QStringLiteral("L%1").arg(MailQueue::kMaxLines));
    EXPECT_EQ(q.OmittedCount(), 3);
    EXPECT_EQ(q.Subject(), QStringLiteral("S%1").arg(MailQueue::kMaxLines + 3));
    const QStringList body = q.BodyLines();
    EXPECT_EQ(body.size(), MailQueue::kMaxLines + 1);
    EXPECT_EQ(body.last(), QStringLiteral("... 3 weitere Meldungen ausgelassen"));
}

TEST(MailQueue, OnlyWhatTheServerAcceptedLeavesTheQueue) {
    struct Case {
        const char* name;
        int before;    // lines queued when the transfer starts
        int meanwhile; // lines queued while it runs
        bool accepted;
        int left; // lines left afterwards
        bool subject_left;
    };
    const Case cases[] = {
        {"accepted, nothing new", 2, 0, true, 0, false},
        {"accepted, one new", 2, 1, true, 1, true},
        {"failed, nothing new", 2, 0, false, 2, true},
        {"failed, one new joins", 2, 1, false, 3, true},
        {"empty mail sent", 0, 0, true, 0, false},
    };
    for (const Case& c : cases) {
        MailQueue q;
        for (int i = 0; i < c.before; ++i)
            q.Queue(QStringLiteral("alt"), QStringLiteral("A%1").arg(i));
        const MailQueue::Taken taken = q.Take();
        EXPECT_EQ(taken.body.size(), c.before) << c.name;
        for (int i = 0; i < c.meanwhile; ++i)
            q.Queue(QStringLiteral("neu"), QStringLiteral("N%1").arg(i));
        if (c.accepted) q.RemoveSent(taken);
        EXPECT_EQ(q.Lines().size(), c.left) << c.name;
        EXPECT_EQ(!q.IsEmpty(), c.subject_left) << c.name;
        if (c.accepted && c.meanwhile > 0) {
            EXPECT_EQ(q.Lines().first(), QStringLiteral("N0")) << c.name;
            EXPECT_EQ(q.Subject(), QStringLiteral("neu")) << c.name;
        }
    }
}

TEST(MailQueue, CountOfLeftOutLinesGoesWithTheMailThatReportedIt) {
    MailQueue q;
    for (int i = 0; i < MailQueue::kMaxLines + 2; ++i)
        q.Queue(QStringLiteral("S"), QStringLiteral("L%1").arg(i));
    const MailQueue::Taken taken = q.Take();
    EXPECT_EQ(taken.body.last(), QStringLiteral("... 2 weitere Meldungen ausgelassen"));
    // The queue is still full while the transfer runs: one more is only counted.
    q.Queue(QStringLiteral("S"), QStringLiteral("spaet"));
    q.RemoveSent(taken);
    EXPECT_TRUE(q.Lines().isEmpty());
    EXPECT_EQ(q.OmittedCount(), 1);
    EXPECT_EQ(q.BodyLines(), QStringList{QStringLiteral("... 1 weitere Meldungen ausgelassen")});
    EXPECT_FALSE(q.IsEmpty());
}

// An outage of some minutes: every cycle record queues "Zyklusdaten", the queue fills up,
// and then the smoke alarm comes. Repeats are folded with their count, the alarm is in the
// mail, nothing routine is lost that a count does not stand for.
TEST(MailQueue, AtTheBoundRepeatsAreFoldedAndAnAlarmIsNeverDropped) {
    MailQueue q;
    q.Queue(QStringLiteral("Status"), QStringLiteral("Anlagenstatus: in Betrieb"));
    for (int i = 0; i < MailQueue::kMaxLines + 200; ++i)
        q.Queue(QStringLiteral("Ereignis"), QStringLiteral("Zyklusdaten"));
    q.Queue(QStringLiteral("Fehler"), QStringLiteral("Rauchalarm"), MailLineKind::Alarm);
    q.Queue(QStringLiteral("Ereignis"), QStringLiteral("Zyklusdaten"));
    EXPECT_EQ(q.Subject(), QStringLiteral("Ereignis"));
    EXPECT_EQ(q.OmittedCount(), 0);
    EXPECT_EQ(q.BodyLines(),
              QStringList({QStringLiteral("Anlagenstatus: in Betrieb"),
                           QStringLiteral("Zyklusdaten (%1 mal)").arg(MailQueue::kMaxLines + 200),
                           QStringLiteral("Rauchalarm"),
                           // Folding freed room: the repeat after the alarm keeps its place.
                           QStringLiteral("Zyklusdaten")}));
}

// A full queue of distinct lines: a routine line is only counted as before, an alarm
// pushes out the oldest routine line, and when only alarms wait they go beyond the bound.
TEST(MailQueue, AnAlarmPushesOutTheOldestRoutineLineOrGoesBeyondTheBound) {
    MailQueue q;
    for (int i = 0; i < MailQueue::kMaxLines - 1; ++i)
        q.Queue(QStringLiteral("S"), QStringLiteral("R%1").arg(i));
    q.Queue(QStringLiteral("S"), QStringLiteral("Fehler 1"), MailLineKind::Alarm);
    q.Queue(QStringLiteral("S"), QStringLiteral("R-spaet"));
    EXPECT_EQ(q.OmittedCount(), 1);
    q.Queue(QStringLiteral("S"), QStringLiteral("Anlagenstatus: Störung"), MailLineKind::Alarm);
    QStringList lines = q.Lines();
    EXPECT_EQ(lines.size(), MailQueue::kMaxLines);
    EXPECT_EQ(lines.first(), QStringLiteral("R1")); // R0 made room
    EXPECT_EQ(lines.last(), QStringLiteral("Anlagenstatus: Störung"));
    EXPECT_TRUE(lines.contains(QStringLiteral("Fehler 1")));
    EXPECT_EQ(q.OmittedCount(), 2);
    EXPECT_EQ(q.BodyLines().last(), QStringLiteral("... 2 weitere Meldungen ausgelassen"));

    MailQueue alarms;
    for (int i = 0; i < MailQueue::kMaxLines + 5; ++i)
        alarms.Queue(QStringLiteral("S"), QStringLiteral("Fehler %1").arg(i), MailLineKind::Alarm);
    alarms.Queue(QStringLiteral("S"), QStringLiteral("Routine"));
    EXPECT_EQ(alarms.Lines().size(), MailQueue::kMaxLines + 5);
    EXPECT_EQ(alarms.OmittedCount(), 1);
}

// At the bound only consecutive repeats fold: "Störung", "in Betrieb", "Störung" stay three
// lines in that order, so the reader does not conclude the plant recovered.
TEST(MailQueue, FoldingJoinsOnlyConsecutiveRepeats) {
    const QString fault = QStringLiteral("Anlagenstatus: Störung");
    const QString running = QStringLiteral("Anlagenstatus: in Betrieb");
    MailQueue q;
    for (int i = 0; i < MailQueue::kMaxLines - 3; ++i)
        q.Queue(QStringLiteral("S"), QStringLiteral("R%1").arg(i));
    q.Queue(QStringLiteral("S"), fault, MailLineKind::Alarm);
    q.Queue(QStringLiteral("S"), running);
    q.Queue(QStringLiteral("S"), fault, MailLineKind::Alarm);
    q.Queue(QStringLiteral("S"), fault, MailLineKind::Alarm); // repeats the line before
    q.Queue(QStringLiteral("S"), running); // no room, and not a repeat of the line before
    const QStringList lines = q.Lines();
    ASSERT_EQ(lines.size(), MailQueue::kMaxLines);
    EXPECT_EQ(lines.mid(lines.size() - 3), QStringList({fault, running, fault + " (2 mal)"}));
    EXPECT_EQ(q.OmittedCount(), 1);
}

// While a mail is on its way: a line pushed out of the queue was in that mail, so once the
// server accepted it the next mail does not count it as left out (it does when the
// transfer failed); a repeat of a line in that mail is not folded into it.
TEST(MailQueue, WhatHappensToTheQueueWhileAMailIsOnItsWay) {
    for (const bool accepted : {true, false}) {
        MailQueue q;
        for (int i = 0; i < MailQueue::kMaxLines; ++i)
            q.Queue(QStringLiteral("S"), QStringLiteral("R%1").arg(i));
        const MailQueue::Taken taken = q.Take();
        q.Queue(QStringLiteral("S"), QStringLiteral("Rauchalarm"), MailLineKind::Alarm);
        q.Queue(QStringLiteral("S"), QStringLiteral("R%1").arg(MailQueue::kMaxLines - 1));
        EXPECT_EQ(q.OmittedCount(), 2); // R0 pushed out, the repeat only counted
        if (accepted) {
            q.RemoveSent(taken);
            EXPECT_EQ(q.BodyLines(), QStringList({QStringLiteral("Rauchalarm"),
                                                  QStringLiteral("... 1 weitere Meldungen "
                                                                 "ausgelassen")}));
        } else {
            EXPECT_EQ(q.Take().body.last(), QStringLiteral("... 2 weitere Meldungen ausgelassen"));
        }
    }
}

} // namespace
} // namespace prx::bench
