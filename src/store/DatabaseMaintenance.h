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
    bool StartBackup(const QString& database_file, const QStringList& backup_files);
    // Starts a restore of `backup_files` into `database_files` (replacing an existing
    // database, creating a missing one).
    bool StartRestore(const QStringList& database_files, const QStringList& backup_files);
    // Starts a restore of `backup_files` over `live_file`, the database the station works
    // on. The backup is restored into a new file beside it first; only when that restore
    // has completed and the new database opens and reads does it take the live file's
    // place (the live file is kept as LiveFileBeforeRestore). Any failure leaves the live
    // database as it was.
    bool StartRestoreOverLive(const QString& live_file, const QStringList& backup_files);
    // Where the restore over the live database puts its new database first, and where the
    // replaced one is kept.
    static QString RestoreTargetFor(const QString& live_file);
    static QString LiveFileBeforeRestore(const QString& live_file);

    // The time of the newest measurement record of the station's database, read on an
    // attachment of its own; invalid when it holds none. Nothing when it cannot be read.
    std::optional<QDateTime> LastRecordTime() const;

signals:
    void LogCleared();
    void LogLine(const QString& line);
    void BusyChanged(bool busy);
    // A backup or restore ended; `ok` is false when the service reported an error.
    void Finished(bool ok);
    // Internal: emitted on the worker thread when the service ended.
    void ServiceDone(bool ok);

private:
    void OnServiceDone(bool ok);
    void Start(std::function<void(const db::FbClient&, const db::FbLogin&)> action);
    // The operator's log shows which files an action works on, under a heading.
    void LogFiles(const QString& heading, const QStringList& files);

    TDM412& dm_;
    bool last_ok_ = false;
    QThread* worker_ = nullptr;
    QString end_line_;
};

} // namespace prx::store
