#pragma once
// The one-mail queue of notifications: a subject (the last one queued) and one body line
// per notification. Nothing is queued while the master switch "E-Mail senden" is off.
//
// A transfer takes what is queued when it starts; only that part is removed, and only
// once the server accepted the mail, so a failed transfer loses nothing and what arrives
// meanwhile goes with the next mail. Over a test of weeks with no mail server the queue
// must not grow without end, yet an alarm must never be lost behind hundreds of routine
// lines. So once kMaxLines lines wait:
// - a line that repeats the line before it is folded into that line, which then carries a
//   count ("Zyklusdaten (37 mal)"), and runs of repeats already queued are folded the same
//   way; only consecutive repeats, so the mail keeps the order in which things happened
//   ("Störung", "Betrieb", "Störung" stay three lines);
// - a line of an error or a plant fault (an alarm) that still finds no room pushes out the
//   oldest routine line, and is queued beyond the bound when only alarms wait;
// - a routine line that finds no room is only counted, and the mail ends with one line
//   saying how many were left out.

#include <QString>
#include <QStringList>
#include <QtGlobal>
#include <utility>
#include <vector>

namespace prx::bench {

// Alarm: a controller error or a plant fault, never dropped from the queue.
enum class MailLineKind { Routine, Alarm };

class MailQueue {
public:
    static constexpr int kMaxLines = 500;

    explicit MailQueue(bool enabled = true) : enabled_(enabled) {}

    // "E-Mail senden" (`Mail_aktiv`).
    bool IsEnabled() const { return enabled_; }
    void SetEnabled(bool enabled) { enabled_ = enabled; }

    // `QueueNotification`: replaces the subject, appends the line. False when switched off.
    bool Queue(const QString& subject, const QString& line,
               MailLineKind kind = MailLineKind::Routine);

    bool IsEmpty() const { return subject_.isEmpty(); }
    const QString& Subject() const { return subject_; }
    // The queued lines as the mail shows them (folded repeats with their count).
    QStringList Lines() const;
    int OmittedCount() const { return omitted_; }
    // The body of the mail: the lines and, when some were left out, the line that says so.
    QStringList BodyLines() const;
    void Clear();

    // What one transfer took from the queue.
    struct Taken {
        QString subject;
        QStringList body;
        std::vector<std::pair<QString, int>> lines; // text and how many notifications
        int omitted = 0;
        quint64 last_sequence = 0; // the newest notification in the mail
    };
    // The lines taken are not folded together with later ones while the mail is on its
    // way, so that what the server accepts can leave exactly.
    Taken Take();
    // The server accepted the mail of `taken`: its notifications go, also those pushed out
    // of the queue meanwhile (they are no longer counted as left out); what came after the
    // transfer started stays. The subject goes with the last line.
    void RemoveSent(const Taken& taken);

private:
    struct Entry {
        QString text;
        int count = 1;
        MailLineKind kind = MailLineKind::Routine;
        quint64 sequence = 0; // of its newest notification
    };
    // Whether `later` may be folded into `e`: the same text, and both on the same side of
    // the mail on its way.
    bool CanFold(const Entry& e, const QString& later_text, quint64 later_sequence) const;
    // Folds every run of consecutive repeats into one line; true when a line was freed.
    bool FoldRepeats();
    // Drops the oldest routine line, counting it as left out; false when there is none.
    bool DropOldestRoutine();

    bool enabled_;
    QString subject_;
    std::vector<Entry> entries_;
    int omitted_ = 0;
    quint64 sequence_ = 0;        // of the newest notification queued
    quint64 taken_sequence_ = 0;  // the newest notification of the mail on its way
    int pushed_out_of_taken_ = 0; // its notifications pushed out meanwhile
};

// "... 37 weitere Meldungen ausgelassen"
QString OmittedLine(int count);
// "Zyklusdaten" once, "Zyklusdaten (37 mal)" for a folded line.
QString FoldedLine(const QString& text, int count);

} // namespace prx::bench
