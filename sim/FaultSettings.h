#pragma once
// The misbehaviour the simulator is told to show so the station's handling of a faulty
// controller can be tested: unanswered commands, error replies, dropped connections,
// late replies and stray text on the line.

#include "sim/ControlCommand.h"

#include <QByteArray>
#include <QHash>
#include <QSet>
#include <QString>
#include <optional>

namespace prx::sim {

class FaultSettings {
public:
    // Applies a fault instruction (mute, unmute, error, drop-after, delay, stray,
    // stray-every, lose-record, clear); false for instructions that are not about faults.
    bool Apply(const ControlCommand& command);

    bool IsMuted(const QByteArray& word) const { return muted_.contains(word); }
    // The error number the command word is answered with instead of being executed; 0 none.
    int ErrorFor(const QByteArray& word) const { return errors_.value(word, 0); }
    int DelayFor(const QByteArray& word) const;

    // Asked before a command is answered: true when the connection is to be dropped now
    // (the countdown then ends).
    bool TakeDrop();
    // Counts a reply that went out.
    void CountReply();

    // Asked before a record is handed out: true when the record is to be lost instead
    // (counts down).
    bool TakeLostRecord();

    // Asked when a record reply goes out: the delay of its copy when it is to be sent
    // twice (counts down); nothing otherwise.
    std::optional<int> TakeRepeat();

    // The text to send ahead of the next reply (the one-time text is used up).
    QByteArray TakeStray();

    QString Describe() const;

private:
    QSet<QByteArray> muted_;
    QHash<QByteArray, int> errors_;
    QHash<QByteArray, int> word_delays_;
    int delay_ms_ = 0;
    int drop_after_ = -1;  // replies still to send before the drop; -1 none
    int lose_records_ = 0; // records still to lose
    int repeats_ = 0;      // record replies still to send twice
    int repeat_delay_ms_ = 0;
    QByteArray stray_once_;
    QByteArray stray_every_;
};

} // namespace prx::sim
