#pragma once
// The service actions on the station's database: deleting one test's data, and backing up
// and restoring the database through the engine's services. Backup and restore run on a
// worker thread — they take seconds to minutes — while the station keeps polling; the
// data module's connection is closed meanwhile, so records arriving then wait in its
// spool. Progress comes as log lines (queued to the main thread), exactly those the
// operator's log field shows.
//
// The dialogs (files, backup question, service password) belong to the window.

#include "db/FbConnection.h"
#include "store/TDM412.h"

#include <QDateTime>
#include <QObject>
#include <QStringList>
#include <QThread>
#include <functional>
#include <optional>

namespace prx::store {

class DatabaseMaintenance : public QObject {
    Q_OBJECT
public:
    explicit DatabaseMaintenance(TDM412& dm, QObject* parent = nullptr);
    ~DatabaseMaintenance() override;

    bool IsBusy() const { return worker_ != nullptr; }

    // Deletes the order `key` and all its records; the order list is reloaded afterwards.
    // Returns whether both deletes committed.
    // `keep_log`: the lines of the backup made just before stay above the deletion's.
    bool DeleteTestData(int32_t key, const QString& test_number, bool keep_log = false);
    // Whether the last backup or restore ended without an error from the service.
    bool LastSucceeded() const { return last_ok_; }
    // Starts a backup of `database_file` into `backup_files` (in order). False when a
    // service action is already running.
    // A backup never destroys an earlier one: on this machine it is written beside the
    // chosen files and takes their names only once it completed, an existing file being
    // kept under a stamped name (KeptName); a failed backup leaves them as they were. A
    // server's files cannot be renamed from here, so a backup on a server goes to the
    // chosen names with the time stamp in them (StampedName).
    bool StartBackup(const QString& database_file, const QStringList& backup_files);
    // Starts a restore of `backup_files` into `database_files`, never over an existing
    // database: a single existing file is replaced the way the live one is (restored
    // beside it, checked, the old one kept under a stamped name); several files of which
    // any exists are refused, as is an existing file on a server.
    bool StartRestore(const QStringList& database_files, const QStringList& backup_files);
    // Starts a restore of `backup_files` over the database the station works on. The
    // backup is restored into a new database beside it first; only when that restore has
    // completed and the new database opens and reads does the station take it:
    // - a local file takes the live file's place, the live one being kept under a stamped
    //   name (KeptName(live, "vor_restore"));
    // - on a server, where no file can be renamed, the station switches to the new
    //   database (DatabaseSwitched) and the replaced one stays where it was.
    // Any failure leaves the live database as it was and the station on it.
    bool StartRestoreOverLive(const QStringList& backup_files);

    // "<folder>/<base>.<tag>-<yyyyMMdd-hhmmss>.<suffix>" for `file`: where what an action
    // would otherwise overwrite is kept. Never the name of an existing file, nor one this
    // program handed out before.
    static QString KeptName(const QString& file, const QString& tag,
                            const QDateTime& when = QDateTime::currentDateTime());
    // "<folder>/<base>-<yyyyMMdd-hhmmss>.<suffix>": a server backup's file name.
    static QString StampedName(const QString& file,
                               const QDateTime& when = QDateTime::currentDateTime());

    // The time of the newest measurement record of the station's database, read on an
    // attachment of its own; invalid when it holds none. Nothing when it cannot be read.
    std::optional<QDateTime> LastRecordTime() const;

signals:
    void LogCleared();
    void LogLine(const QString& line);
    void BusyChanged(bool busy);
    // A backup or restore ended; `ok` is false when the service reported an error.
    void Finished(bool ok);
    // A restore over a server database made the station work on `database` from now on
    // (the setting's form: "host/port:path"); the program keeps it for the next start.
    void DatabaseSwitched(const QString& database);
    // Internal: emitted on the worker thread when the service ended; `switch_to` is the
    // database the station goes on with (empty: the one it had).
    void ServiceDone(bool ok, const QString& switch_to);

private:
    struct Replacement;
    void OnServiceDone(bool ok, const QString& switch_to);
    // Restores into `target` beside `existing` and, once checked, puts it in its place
    // (locally) or names it the database to switch to (on a server).
    bool StartReplacingRestore(const QString& existing, const QStringList& backup_files, bool live);
    // `action` runs on the worker and returns the database to switch to (empty: none).
    void Start(std::function<QString(const db::FbClient&, const db::FbLogin&)> action);
    // A completed local backup takes the chosen names; files there are kept (KeptName).
    void PutInPlace(const QStringList& written, const QStringList& chosen);
    // The operator's log shows which files an action works on, under a heading.
    void LogFiles(const QString& heading, const QStringList& files);

    TDM412& dm_;
    bool last_ok_ = false;
    QThread* worker_ = nullptr;
    QString end_line_;
};

} // namespace prx::store
