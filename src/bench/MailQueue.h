#pragma once
// The one-mail queue of notifications: a subject (the last one queued) and one body line
// per notification. The mail transfer sends it at most once a minute and clears it.
// Nothing is queued while the master switch "E-Mail senden" is off.

#include <QString>
#include <QStringList>

namespace prx::bench {

class MailQueue {
public:
    explicit MailQueue(bool enabled = true) : enabled_(enabled) {}

    // "E-Mail senden" (`Mail_aktiv`).
    bool IsEnabled() const { return enabled_; }
    void SetEnabled(bool enabled) { enabled_ = enabled; }

    // `QueueNotification`: replaces the subject, appends the line. False when switched off.
    bool Queue(const QString& subject, const QString& line);

    bool IsEmpty() const { return subject_.isEmpty(); }
    const QString& Subject() const { return subject_; }
    const QStringList& Lines() const { return lines_; }
    void Clear();

private:
    bool enabled_;
    QString subject_;
    QStringList lines_;
};

} // namespace prx::bench
