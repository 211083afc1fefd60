/*
 * Keeps a queue of stamped entries and writes it to a per-day log file from a timer, on a change
 * of day and in the destructor. The constructor goes through TryOpen and OpenDayFile, which create
 * the day's file with its create line and write the day's settings copy. Flush drains the queue
 * and switches files when an entry carries a new day. OnFlushTimer retries a failed open on each
 * tick. open_ gates Add, active_ gates Flush, and flushing_ stops a nested flush while one is
 * writing.
 */
#include "veklib/TVekLogFile.h"

#include "veklib/Codepage.h"
#include "veklib/TextToolkit.h"

#include <QCoreApplication>
#include <QDir>
#include <QFileInfo>
#include <QRegularExpression>
#include <QSaveFile>

namespace prx::veklib {

namespace {

// PadRight blanks or cuts every category to this width, so the category column always lines up.
constexpr int kCategoryWidth = 10;
// A disk that stays unwritable for days must not let the queue eat the memory.
constexpr qsizetype kMaxQueued = 200000;

const QString kCrLf = QStringLiteral("\r\n");

QString FileNameSafe(const QString& text) {
    QString result;
    for (const QChar c : text) {
        if (c.isLetterOrNumber() || c == u'_' || c == u'-' || c == u'.') result.append(c);
    }
    return result;
}

} // namespace

TVekLogFile::TVekLogFile(Setup setup, QObject* parent) : QObject(parent), setup_(std::move(setup)) {
    // Missing callbacks get harmless defaults (the system clock, no settings lines, never
    // closing), so later calls never have to test them.
    if (!setup_.clock) setup_.clock = [] { return QDateTime::currentDateTime(); };
    if (!setup_.settings_lines) setup_.settings_lines = [] { return QStringList(); };
    if (!setup_.closing) setup_.closing = [] { return false; };
    current_day_ = DayText(setup_.clock());
    TryOpen();
    flush_timer_.setInterval(setup_.flush_interval_ms);
    connect(&flush_timer_, &QTimer::timeout, this, &TVekLogFile::OnFlushTimer);
    // A QTimer needs an application object. Without one, the queue is written only by explicit
    // Flush calls and by the destructor.
    if (QCoreApplication::instance() != nullptr) flush_timer_.start();
}

TVekLogFile::~TVekLogFile() {
    flush_timer_.stop();
    // Clearing open_ stops new entries. Forcing active_ lets the remaining queue be flushed even
    // when no file was ever opened.
    open_ = false;
    active_ = true;
    Flush();
    if (file_.isOpen()) {
        WriteLine(LogLine(QStringLiteral("Closed Logfile ")));
        CloseFile();
    }
}

void TVekLogFile::Add(const QString& category, const QString& text) {
    if (!open_) return;
    const QString trimmed = text.trimmed();
    // Only the last entry still in the queue is compared, so a repeat that arrives right after a
    // flush is written again.
    if (!queue_.isEmpty() && queue_.last().text == trimmed) return;
    // Once the cap is reached, new entries are dropped while the older ones wait in the queue.
    if (queue_.size() >= kMaxQueued) return;
    queue_.append(TLogItem{setup_.clock(), PadRight(category, kCategoryWidth), trimmed});
}

void TVekLogFile::Flush() {
    // flushing_ keeps a nested call from writing out of order, for example one made from an event
    // loop that a dialog runs during the settings copy.
    if (!active_ || flushing_) return;
    flushing_ = true;
    while (!queue_.isEmpty()) {
        const TLogItem item = queue_.takeFirst();
        const QString day = DayText(item.time);
        // An entry of a different day closes the current file with its closed line before the new
        // day's file is opened.
        if (day != current_day_) {
            if (file_.isOpen()) WriteLine(LogLine(QStringLiteral("Closed Logfile ")));
            CloseFile();
            current_day_ = day;
            if (setup_.closing()) {
                queue_.clear();
                break;
            }
            if (!OpenDayFile()) {
                // Keep the entry for the next attempt rather than losing the new day.
                queue_.prepend(item);
                break;
            }
        }
        // With no file open, the entry goes back to the front of the queue, so the order is kept
        // for the next attempt.
        if (!file_.isOpen()) {
            queue_.prepend(item);
            break;
        }
        WriteLine(EntryLine(item));
    }
    if (file_.isOpen()) file_.flush();
    flushing_ = false;
}

void TVekLogFile::OnFlushTimer() {
    // The timer is stopped during the flush so that a slow flush cannot be overtaken by the next
    // tick.
    flush_timer_.stop();
    if (!file_.isOpen()) TryOpen();
    Flush();
    if (!setup_.closing()) flush_timer_.start();
}

bool TVekLogFile::TryOpen() {
    // open_ and active_ are set only after a file has opened; until then Add drops every entry.
    if (setup_.closing()) return false;
    if (!OpenDayFile()) return false;
    open_ = true;
    active_ = true;
    return true;
}

bool TVekLogFile::OpenDayFile() {
    // Set first so that the create and open lines name this file.
    file_name_ = LogFileName(setup_.folder, setup_.base_name, current_day_);
    if (!QFileInfo::exists(file_name_)) {
        QFile created(file_name_);
        if (created.open(QIODevice::WriteOnly)) {
            created.write(ToWin1252(LogLine(QStringLiteral("Create Logfile ")) + kCrLf));
            created.close();
        }
    }
    // Called on every open, but it writes only when the day's copy does not exist yet.
    WriteSettingsCopy();
    file_.setFileName(file_name_);
    if (!file_.open(QIODevice::ReadWrite | QIODevice::Append)) {
        // failed_file_name_ limits the warning to once per file name instead of once per retry.
        if (failed_file_name_ != file_name_)
            qWarning("Log file %s cannot be opened: %s", qPrintable(file_name_),
                     qPrintable(file_.errorString()));
        failed_file_name_ = file_name_;
        return false;
    }
    failed_file_name_.clear();
    WriteLine(LogLine(QStringLiteral("Open Logfile ")));
    file_.flush();
    return true;
}

void TVekLogFile::WriteSettingsCopy() {
    const QString copy_name = SettingsCopyName(setup_.folder, setup_.base_name, current_day_);
    if (QFileInfo::exists(copy_name)) return;
    // The copy documents the station's configuration beside its log; passwords stay in the
    // settings file only.
    static const QRegularExpression kSecret(QStringLiteral("^([^=]*passw[^=]*=).+$"),
                                            QRegularExpression::CaseInsensitiveOption);
    QString text;
    for (const QString& line : setup_.settings_lines()) {
        QString copied = line;
        // A non-empty value whose key holds "passw" before the "=" is masked: "DbPassword=abc"
        // becomes "DbPassword=*****". An empty value stays as it is.
        copied.replace(kSecret, QStringLiteral("\\1*****"));
        text += copied + kCrLf;
    }
    // QSaveFile writes to a temporary file and replaces the copy only on commit; if the commit
    // fails, the partial text is discarded.
    QSaveFile copy(copy_name);
    if (copy.open(QIODevice::WriteOnly)) {
        copy.write(ToWin1252(text));
        copy.commit();
    }
}

void TVekLogFile::CloseFile() {
    if (file_.isOpen()) file_.close();
}

void TVekLogFile::WriteLine(const QString& line) {
    file_.write(ToWin1252(line + kCrLf));
}

QString TVekLogFile::LogLine(const QString& what) const {
    return TimeWithMillisText(setup_.clock()) + u';' +
           PadRight(QStringLiteral("LOG"), kCategoryWidth) + u';' + what + file_name_ + u';';
}

QString TVekLogFile::BaseName(const QString& app_name, const QStringList& parameters) {
    if (parameters.isEmpty()) return app_name;
    return app_name + u'_' + FileNameSafe(parameters.first().trimmed());
}

QString TVekLogFile::LogFileName(const QString& folder, const QString& base_name,
                                 const QString& day) {
    return folder + u'/' + base_name + u'_' + day + QStringLiteral(".Log");
}

QString TVekLogFile::SettingsCopyName(const QString& folder, const QString& base_name,
                                      const QString& day) {
    return folder + u'/' + base_name + QStringLiteral("_Meridant_") + day + QStringLiteral(".ini");
}

QString TVekLogFile::DayText(const QDateTime& time) {
    // Two-digit year, month and day. This text is also the key that decides when Flush changes
    // files.
    return time.toString(QStringLiteral("yyMMdd"));
}

QString TVekLogFile::EntryLine(const TLogItem& item) {
    // The category is already padded by Add; PrintableText then blanks control characters across
    // the whole line.
    return PrintableText(TimeWithMillisText(item.time) + u';' + item.category + u';' + item.text);
}

} // namespace prx::veklib
