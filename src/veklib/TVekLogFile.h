#pragma once
// The station's daily log file. Entries are stamped and queued in memory and written once
// a minute, at a change of day and at the end, so logging never waits for the disk. An
// identical text logged twice in direct succession is written once. Next to each day's
// log lies a copy of the settings as they were when that day's log was first opened.
//
// Lines (CRLF, Windows-1252):
//   hh:mm:ss:zzz;<category padded to 10>;<text>     one entry, control characters blanked
//   hh:mm:ss:zzz;LOG       ;Create Logfile <file>;  the file was created
//   hh:mm:ss:zzz;LOG       ;Open Logfile <file>;    the file was opened
//   hh:mm:ss:zzz;LOG       ;Closed Logfile <file>;  the file was closed
//
// All calls belong to the main thread. Nothing the flush does logs by itself, so the
// queue needs no lock: an entry added meanwhile (by a dialog the settings copy raised)
// is simply written in the same flush.

#include <QDateTime>
#include <QFile>
#include <QList>
#include <QObject>
#include <QString>
#include <QStringList>
#include <QTimer>
#include <functional>

namespace prx::veklib {

struct TLogItem {
    QDateTime time;
    QString category; // padded with blanks and cut to 10 characters
    QString text;     // without surrounding blanks
};

class TVekLogFile : public QObject {
    Q_OBJECT
public:
    struct Setup {
        QString folder;    // where the logs lie (CommonAppPath)
        QString base_name; // see BaseName()
        std::function<QDateTime()> clock;
        // The settings lines for the daily copy; loads and releases the settings.
        std::function<QStringList()> settings_lines;
        // True once the program is closing: no file is opened any more.
        std::function<bool()> closing;
        int flush_interval_ms = 60000;
    };

    // Opens today's file (unless closing) and starts the flush timer.
    explicit TVekLogFile(Setup setup, QObject* parent = nullptr);
    // Writes what is queued, then the closed line, and closes the file.
    ~TVekLogFile() override;

    // Queues an entry stamped with the clock's time; dropped while no file is open.
    void Add(const QString& category, const QString& text);
    // Writes every queued entry. An entry of a new day closes the old file and opens the
    // new day's file; met while the program is closing, the old file is closed and the
    // entries of the new day are dropped (they must not go into the closed file).
    void Flush();

    bool IsOpen() const { return open_; }
    QString FileName() const { return file_name_; }
    QString CurrentDay() const { return current_day_; }
    qsizetype QueuedCount() const { return queue_.size(); }

    // AppName, or AppName + "_" + the first parameter when the program was started with
    // one. The parameter is cut down to letters, digits, "_", "-" and "." so that it
    // cannot lead the file name into another folder.
    static QString BaseName(const QString& app_name, const QStringList& parameters);
    // The file name of a day: folder + "/" + base + "_" + yymmdd + ".Log".
    static QString LogFileName(const QString& folder, const QString& base_name, const QString& day);
    // The settings copy of a day: folder + "/" + base + "_Meridant_" + yymmdd + ".ini".
    static QString SettingsCopyName(const QString& folder, const QString& base_name,
                                    const QString& day);
    static QString DayText(const QDateTime& time); // "yymmdd"
    static QString EntryLine(const TLogItem& item);

private:
    void OnFlushTimer();
    bool TryOpen();
    bool OpenDayFile();
    void WriteSettingsCopy();
    void CloseFile();
    void WriteLine(const QString& line);
    QString LogLine(const QString& what) const;

    Setup setup_;
    bool open_ = false;   // entries are accepted
    bool active_ = false; // a file has been opened: the queue is written
    bool flushing_ = false;
    QString current_day_;
    QString file_name_;
    QString failed_file_name_; // reported once, not every minute
    QFile file_;
    QList<TLogItem> queue_;
    QTimer flush_timer_;
};

} // namespace prx::veklib
