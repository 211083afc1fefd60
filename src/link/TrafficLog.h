#pragma once
// The record of everything that passes the controller link: start-up notes, socket events,
// every received block and every command sent, each with its direction mark. Entries go to
// the daily log file (the mark is the category, so a received block starts at the 25th
// character of its log line, where the log replay looks for it) and, while the operator has
// "Protokoll aktiv" switched on, to the 50-line `Debuglisting` on the "Logging" page.

#include <QObject>
#include <QString>
#include <QStringList>
#include <functional>

namespace prx::link {

enum class TrafficMark {
    Note = 0,    // " "  start-up notes
    Socket = 1,  // "S"  socket events
    In = 2,      // "I"  received blocks
    Out = 3,     // "O"  commands sent
    Storage = 4, // ""   storage errors of the cycle records
};

QString TrafficMarkText(TrafficMark mark);

class TrafficLog : public QObject {
    Q_OBJECT
public:
    static constexpr int kDebuglistingLines = 50;

    // Receives every entry as (category, text): the daily log file.
    using LogSink = std::function<void(const QString& category, const QString& text)>;

    explicit TrafficLog(LogSink sink, QObject* parent = nullptr);

    // `TrafficLog(code, text)`: nothing for an empty text.
    void Write(TrafficMark mark, const QString& text);

    // The switch "Protokoll aktiv" (`CheckLogging`); the menu entry "Logging aktiv" toggles
    // the same switch.
    bool IsListingActive() const { return listing_active_; }
    void SetListingActive(bool active);

    const QStringList& Debuglisting() const { return debuglisting_; }

signals:
    void DebuglistingChanged();
    void ListingActiveChanged(bool active);

private:
    LogSink sink_;
    bool listing_active_ = false;
    QStringList debuglisting_;
};

} // namespace prx::link
