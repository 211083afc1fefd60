#pragma once
// The one-mail queue of notifications: a subject (the last one queued) and one body line
// per notification. Nothing is queued while the master switch "E-Mail senden" is off.
//
// A transfer takes what is queued when it starts; only that part is removed, and only
// once the server accepted the mail, so a failed transfer loses nothing and what arrives
// meanwhile goes with the next mail. Over a test of weeks with no mail server the queue
// must not grow without end: past kMaxLines lines further notifications are only counted,
// and the mail ends with one line saying how many were left out.

#include <QString>
#include <QStringList>

namespace prx::bench {

class MailQueue {
public:
    static constexpr int kMaxLines = 500;

    explicit MailQueue(bool enabled = true) : enabled_(enabled) {}

    // "E-Mail senden" (`Mail_aktiv`).
    bool IsEnabled() const { return enabled_; }
    void SetEnabled(bool enabled) { enabled_ = enabled; }

    // `QueueNotification`: replaces the subject, appends the line. False when switched off.
    bool Queue(const QString& subject, const QString& line);

    bool IsEmpty() const { return subject_.isEmpty(); }
    const QString& Subject() const { return subject_; }
    const QStringList& Lines() const { return lines_; }
    int OmittedCount() const { return omitted_; }
    // The body of the mail: the lines and, when some were left out, the line that says so.
    QStringList BodyLines() const;
    void Clear();

    // What one transfer took from the queue.
    struct Taken {
        QString subject;
        QStringList body;
        int lines = 0;
        int omitted = 0;
    };
    Taken Take() const;
    // The server accepted the mail of `taken`: its lines go; the subject goes with the
    // last line.
    void RemoveSent(const Taken& taken);

private:
    bool enabled_;
    QString subject_;
    QStringList lines_;
    int omitted_ = 0;
};

// "... 37 weitere Meldungen ausgelassen"
QString OmittedLine(int count);

} // namespace prx::bench
