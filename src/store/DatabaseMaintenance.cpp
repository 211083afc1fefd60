/*
 * Runs backups, restores and the deletion of a test's data for the station's database, and reports
 * every step as log lines. A backup or restore first makes the data module close its database,
 * then runs the engine's service action on a QThread of its own. The thread's end comes back as
 * the queued ServiceDone; OnServiceDone then joins the thread, logs the action's end banner,
 * switches to a new database if the action named one, and reopens. worker_ is set from Start until
 * OnServiceDone, and the starts refuse while IsBusy. Local backups and replacing restores write
 * under spare names first, and move files into place only once the engine's output shows a
 * complete run.
 */
#include "store/DatabaseMaintenance.h"

#include "db/FbClient.h"
#include "db/FbMessage.h"
#include "db/FbService.h"
#include "db/FbStatement.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QMutex>
#include <QSet>
#include <algorithm>
#include <cstring>

namespace prx::store {

namespace {

// The newest record's time; invalid when there is none. Throws FbError.
QDateTime NewestRecord(db::FbConnection& connection) {
    db::FbTransaction transaction(connection, db::FbTransactionKind::Read);
    db::FbStatement statement(connection, transaction,
                              QStringLiteral("SELECT MAX(ZEITPUNKT) FROM MESSDATEN"));
    auto cursor = statement.Open(transaction, nullptr, {db::FbType::Timestamp});
    QDateTime newest;
    // MAX over no rows still yields one row, holding null, so an empty table leaves `newest`
    // invalid.
    if (cursor->Next() && !cursor->Row().IsNull(0)) newest = cursor->Row().Timestamp(0);
    cursor->Close();
    transaction.Commit();
    return newest;
}

// How many orders a database holds. Throws FbError.
int64_t OrderCount(db::FbConnection& connection) {
    db::FbTransaction transaction(connection, db::FbTransactionKind::Read);
    db::FbStatement statement(connection, transaction,
                              QStringLiteral("SELECT COUNT(*) FROM AUFTRAEGE"));
    auto cursor = statement.Open(transaction, nullptr, {db::FbType::Int64});
    // -1 marks a cursor that returned no row at all.
    const int64_t count = cursor->Next() ? cursor->Row().Int(0) : -1;
    cursor->Close();
    transaction.Commit();
    return count;
}

QString TimeText(const QDateTime& t) {
    // An invalid time, as NewestRecord gives for an empty table, prints as a fixed word instead of
    // a date.
    return t.isValid() ? t.toString(QStringLiteral("dd.MM.yyyy hh:mm:ss"))
                       : QStringLiteral("keiner");
}

// The engine's last words of a backup and of a restore that went through to their end;
// output cut short (a damaged file, a full disk) ends without them.
constexpr const char* kBackupCompleteLine = "closing file, committing, and finishing";
constexpr const char* kRestoreCompleteLine = "finishing, closing, and going home";
constexpr const char* kServiceManagerName = "service_mgr";

// Reads a service's output for its end and its complaints.
class ServiceEnd {
public:
    explicit ServiceEnd(const char* complete_line) : complete_line_(complete_line) {}
    void Read(const QString& line) {
        if (line.contains(QLatin1String("ERROR:"))) error_ = true;
        if (line.contains(QLatin1String(complete_line_))) complete_ = true;
    }
    // Complete only when the closing line was seen and no line contained ERROR:, whatever their
    // order, so an error anywhere in the output spoils the run.
    bool Completed() const { return complete_ && !error_; }

private:
    const char* complete_line_;
    bool complete_ = false;
    bool error_ = false;
};

QString StampText(const QDateTime& when, int n) {
    const QString stamp = when.toString(QStringLiteral("yyyyMMdd-hhmmss"));
    // The first candidate is the bare stamp; the n-th gets "-n" appended, so candidates run stamp,
    // stamp-2, stamp-3, and so on.
    return n == 1 ? stamp : stamp + u'-' + QString::number(n);
}

// The first of make(1), make(2), ... that names no existing file and was not handed out
// before by this program, so two actions in one second never share a name.
QString UniqueName(const std::function<QString(int)>& make) {
    // Static, so names issued by earlier calls on any thread stay reserved for the program's run,
    // even while no file of that name exists yet.
    static QMutex mutex;
    static QSet<QString> issued;
    const QMutexLocker lock(&mutex);
    for (int n = 1;; ++n) {
        const QString name = make(n);
        if (issued.contains(name) || QFileInfo::exists(name)) continue;
        issued.insert(name);
        return name;
    }
}

// Where a backup on this machine is written until it is complete.
QString PartialName(const QString& file) {
    // The chosen backup names keep their old contents until PutInPlace moves these files onto
    // them.
    return file + QStringLiteral(".unfertig");
}

void RemoveFiles(const QStringList& files) {
    for (const QString& file : files)
        QFile::remove(file);
}

// OnServiceDone logs one of these through end_line_, whether the action succeeded or not.
constexpr const char* kBackupEnded = "==================== Backup ended ====================";
constexpr const char* kRestoreEnded = "==================== Restore ended ====================";

} // namespace

DatabaseMaintenance::DatabaseMaintenance(TDM412& dm, QObject* parent) : QObject(parent), dm_(dm) {
    // Queued, so the ServiceDone the worker thread emits runs OnServiceDone on this object's
    // thread, where the worker can be joined and deleted.
    connect(this, &DatabaseMaintenance::ServiceDone, this, &DatabaseMaintenance::OnServiceDone,
            Qt::QueuedConnection);
}

DatabaseMaintenance::~DatabaseMaintenance() {
    // A service cannot be interrupted; let it finish rather than leave a half backup.
    if (worker_ != nullptr) {
        worker_->wait();
        delete worker_;
    }
}

// Runs on the caller's thread, unlike backup and restore. DeleteTest gathers its messages into
// `lines`; they are logged between the two banners, and the order list is reloaded whatever the
// result.
bool DatabaseMaintenance::DeleteTestData(int32_t key, const QString& test_number, bool keep_log) {
    if (!keep_log) emit LogCleared();
    emit LogLine(test_number + QStringLiteral(" Daten werden gelöscht."));
    emit LogLine(QStringLiteral("=================== Delete started ===================="));
    QStringList lines;
    const bool ok = dm_.DeleteTest(key, lines);
    for (const QString& line : lines)
        emit LogLine(line);
    emit LogLine(QStringLiteral("=================== Delete ended ======================"));
    dm_.LoadOrderList();
    return ok;
}

bool DatabaseMaintenance::StartBackup(const QString& database_file,
                                      const QStringList& backup_files) {
    // Refuses while a service runs, or when there is nothing to write to, before anything is
    // logged.
    if (IsBusy() || backup_files.isEmpty()) return false;
    emit LogCleared();
    LogFiles(QStringLiteral("*** Database file ***"), {database_file});
    LogFiles(QStringLiteral("*** Backup file ***"), backup_files);
    const bool remote = dm_.Location().remote;
    QStringList written; // what the service writes
    const QDateTime now = QDateTime::currentDateTime();
    // Built in the order of backup_files, so PutInPlace can pair written[i] with backup_files[i].
    // Locally each file gets a partial name; on a server, a stamped one that is final.
    for (const QString& file : backup_files)
        written << (remote ? StampedName(file, now) : PartialName(file));
    if (remote) {
        // The engine overwrites a backup file without asking, and a server's files are out
        // of this program's reach: the backup gets names no earlier one has.
        LogFiles(QStringLiteral("Auf dem Server wird keine Sicherung überschrieben; das Backup "
                                "wird geschrieben als:"),
                 written);
    }
    emit LogLine(QStringLiteral("==================== Backup started ===================="));
    // Set before Start, so OnServiceDone logs the banner matching this action.
    end_line_ = QLatin1String(kBackupEnded);

    db::FbBackupRequest request;
    request.database = database_file;
    request.backup_files = written;
    request.volume_bytes = dm_.Config().backup_volume_bytes;
    const QString manager = dm_.Location().service_manager;
    // Everything is captured by value, because the lambda runs on the worker thread after this
    // call has returned.
    Start([this, request, manager, remote, backup_files](const db::FbClient& client,
                                                         const db::FbLogin& login) {
        // A file left by an earlier attempt that failed is no backup of anyone's.
        if (!remote) RemoveFiles(request.backup_files);
        try {
            db::FbService service(client, manager, login);
            ServiceEnd end(kBackupCompleteLine);
            // Each output line is checked for completeness and also passed on to the log.
            service.Backup(request, [this, &end](const QString& line) {
                end.Read(line);
                emit LogLine(line);
            });
            // Incomplete output becomes an FbError, so the cleanup below and Start's logging of
            // the error apply to it as to any engine failure.
            if (!end.Completed())
                throw db::FbError(QStringLiteral("Das Backup ist nicht vollständig"), 0);
        } catch (const db::FbError&) {
            // The partial files are removed, so the chosen names still hold the backups they held
            // before.
            if (!remote) {
                RemoveFiles(request.backup_files);
                emit LogLine(QStringLiteral("Vorhandene Sicherungsdateien bleiben unverändert."));
            }
            throw;
        }
        // Only a complete local backup reaches this point, where its partial files are moved onto
        // the chosen names.
        if (!remote) PutInPlace(request.backup_files, backup_files);
        return QString();
    });
    return true;
}

bool DatabaseMaintenance::StartRestore(const QStringList& database_files,
                                       const QStringList& backup_files) {
    if (IsBusy() || database_files.isEmpty() || backup_files.isEmpty()) return false;
    const bool remote = dm_.Location().remote;
    // On a server no file is looked at: exists is false there, so every remote restore takes the
    // multi-file path below.
    const auto exists = [remote](const QString& file) {
        return !remote && QFileInfo::exists(file);
    };
    // A single existing local file goes through the replacing restore instead, which restores
    // beside it and swaps only once the result checks out.
    if (database_files.size() == 1 && exists(database_files.first()))
        return StartReplacingRestore(database_files.first(), backup_files, false);
    emit LogCleared();
    LogFiles(QStringLiteral("*** Database file(s): ***"), database_files);
    LogFiles(QStringLiteral("*** Backup file(s): ***"), backup_files);
    if (std::any_of(database_files.begin(), database_files.end(), exists)) {
        // The files of one database name each other: renamed, the kept one would no
        // longer open. Nothing is restored over them.
        emit LogLine(QStringLiteral("Eine der Datenbankdateien existiert bereits; ein Restore in "
                                    "mehrere Dateien braucht neue Dateinamen. Es wurde nichts "
                                    "geändert."));
        return false;
    }
    emit LogLine(QStringLiteral("==================== Restore started ===================="));
    end_line_ = QLatin1String(kRestoreEnded);

    db::FbRestoreRequest request;
    request.backup_files = backup_files;
    request.database_files = database_files;
    request.file_pages = dm_.Config().restore_file_pages;
    // Never over an existing database: the engine refuses, and says so in the log.
    request.replace = false;
    const QString manager = dm_.Location().service_manager;
    // Unlike the backup and the replacing restore, the output here is only logged, never checked
    // for the closing line.
    Start([this, request, manager](const db::FbClient& client, const db::FbLogin& login) {
        db::FbService service(client, manager, login);
        service.Restore(request, [this](const QString& line) { emit LogLine(line); });
        return QString();
    });
    return true;
}

bool DatabaseMaintenance::StartRestoreOverLive(const QStringList& backup_files) {
    // The live database's own path; `live` lets a server database be restored under a new name
    // there and then switched to.
    return StartReplacingRestore(dm_.Location().path, backup_files, true);
}

QString DatabaseMaintenance::KeptName(const QString& file, const QString& tag,
                                      const QDateTime& when) {
    const QFileInfo info(file);
    const QString suffix = info.suffix().isEmpty() ? QString() : u'.' + info.suffix();
    // For a/DB.FDB with tag "restore" this gives a/DB.restore-<stamp>.FDB, with -2, -3 and so on
    // appended to the stamp when a name is taken.
    return UniqueName([&](int n) {
        return QDir::cleanPath(info.path() + u'/' + info.completeBaseName() + u'.' + tag + u'-' +
                               StampText(when, n) + suffix);
    });
}

QString DatabaseMaintenance::StampedName(const QString& file, const QDateTime& when) {
    const QFileInfo info(file);
    const QString suffix = info.suffix().isEmpty() ? QString() : u'.' + info.suffix();
    // a/DB.fbk becomes a/DB-<stamp>.fbk; only the last suffix is kept after the stamp.
    return UniqueName([&](int n) {
        return QDir::cleanPath(info.path() + u'/' + info.completeBaseName() + u'-' +
                               StampText(when, n) + suffix);
    });
}

bool DatabaseMaintenance::StartReplacingRestore(const QString& existing,
                                                const QStringList& backup_files, bool live) {
    // Checked again here too, because StartRestoreOverLive comes straight in.
    if (IsBusy() || existing.isEmpty() || backup_files.isEmpty()) return false;
    const db::DatabaseLocation location = dm_.Location();
    // Only a live restore of a server database counts as remote; StartRestore calls this only for
    // an existing local file.
    const bool remote = live && location.remote;
    emit LogCleared();
    LogFiles(QStringLiteral("*** Database file(s): ***"), {existing});
    LogFiles(QStringLiteral("*** Backup file(s): ***"), backup_files);
    const QDateTime now = QDateTime::currentDateTime();
    const QString target = KeptName(existing, QStringLiteral("restore"), now);
    // On a server the existing database is never moved, so `kept` is just its own name; locally it
    // names where the current file is set aside.
    const QString kept = remote ? existing : KeptName(existing, QStringLiteral("vor_restore"), now);
    // The name the station and the engine reach the new database by.
    const QString host_part =
        location.service_manager.chopped(qsizetype(strlen(kServiceManagerName)));
    const QString target_name = remote ? host_part + target : target;
    emit LogLine((remote
                      ? QStringLiteral("Der Restore geht in die neue Datenbank ")
                      : QStringLiteral("Die Datenbank wird erst ersetzt, wenn der Restore in ")) +
                 target +
                 (remote ? QStringLiteral("; erst wenn er vollständig und geprüft ist, arbeitet "
                                          "die Station mit ihr.")
                         : QStringLiteral(" vollständig und geprüft ist.")));
    emit LogLine(QStringLiteral("==================== Restore started ===================="));
    end_line_ = QLatin1String(kRestoreEnded);

    db::FbRestoreRequest request;
    request.backup_files = backup_files;
    request.database_files = {target};
    request.replace = false; // a new name: nothing there to replace
    const QString manager = location.service_manager;
    Start([this, request, manager, existing, target, target_name, kept, live,
           remote](const db::FbClient& client, const db::FbLogin& login) {
        try {
            db::FbService service(client, manager, login);
            ServiceEnd end(kRestoreCompleteLine);
            service.Restore(request, [this, &end](const QString& line) {
                end.Read(line);
                emit LogLine(line);
            });
            if (!end.Completed())
                throw db::FbError(QStringLiteral("Der Restore ist nicht vollständig"), 0);
            // The new database must open and read as the station will read it.
            auto connection = db::FbConnection::Attach(client, target_name, login);
            // A failure of either query throws into the catch below, just as an incomplete restore
            // does.
            const int64_t orders = OrderCount(*connection);
            const QDateTime newest = NewestRecord(*connection);
            connection->Detach();
            emit LogLine(QStringLiteral("Neue Datenbank geprüft: %1 Aufträge, letzter "
                                        "Datensatz %2")
                             .arg(orders)
                             .arg(TimeText(newest)));
        } catch (const db::FbError&) {
            // Only a local target is removed, which leaves the existing database as the only one
            // there.
            if (!remote) QFile::remove(target);
            emit LogLine(live ? QStringLiteral("Die laufende Datenbank bleibt unverändert.")
                              : QStringLiteral("Die vorhandene Datenbank bleibt unverändert."));
            throw;
        }
        // A server database is not swapped: the returned name makes OnServiceDone switch the
        // station to it.
        if (remote) {
            emit LogLine(QStringLiteral("Die Station arbeitet jetzt mit ") + target_name +
                         QStringLiteral("; die bisherige Datenbank bleibt unverändert in ") +
                         existing);
            return target_name;
        }
        // QFile::rename never replaces an existing file.
        if (!QFile::rename(existing, kept))
            throw db::FbError(QStringLiteral("Die Datenbank %1 kann nicht beiseite gelegt werden; "
                                             "die neue bleibt als %2")
                                  .arg(existing, target),
                              0);
        // When the new file cannot take the old name, the old file is moved back first, so the
        // original path holds the previous database again.
        if (!QFile::rename(target, existing)) {
            QFile::rename(kept, existing);
            throw db::FbError(QStringLiteral("Die neue Datenbank kann nicht an ihre Stelle; sie "
                                             "bleibt als %1")
                                  .arg(target),
                              0);
        }
        emit LogLine(QStringLiteral("Datenbank ersetzt; die bisherige liegt als ") + kept);
        return QString();
    });
    return true;
}

void DatabaseMaintenance::PutInPlace(const QStringList& written, const QStringList& chosen) {
    // An existing chosen file is renamed aside with the tag "vorher" first; if that fails, the new
    // backup stays under its partial name and the next file is handled.
    for (qsizetype i = 0; i < chosen.size(); ++i) {
        if (QFileInfo::exists(chosen[i])) {
            const QString kept = KeptName(chosen[i], QStringLiteral("vorher"));
            if (QFile::rename(chosen[i], kept)) {
                emit LogLine(QStringLiteral("Die vorhandene Sicherung %1 bleibt als %2 erhalten.")
                                 .arg(chosen[i], kept));
            } else {
                emit LogLine(QStringLiteral("Die vorhandene Sicherung %1 kann nicht beiseite "
                                            "gelegt werden; das neue Backup liegt als %2.")
                                 .arg(chosen[i], written[i]));
                continue;
            }
        }
        // A failed move leaves the backup under its partial name, and the log says which one.
        if (!QFile::rename(written[i], chosen[i]))
            emit LogLine(QStringLiteral("Das Backup liegt als %1.").arg(written[i]));
    }
}

std::optional<QDateTime> DatabaseMaintenance::LastRecordTime() const {
    // nullopt means no attachment could be made or a query failed; an empty database gives a
    // present but invalid time.
    const TDM412::AttachmentFactory attach = dm_.MakeAttachmentFactory();
    if (!attach) return std::nullopt;
    try {
        auto connection = attach();
        const QDateTime newest = NewestRecord(*connection);
        connection->Detach();
        return newest;
    } catch (const db::FbError&) {
        return std::nullopt;
    }
}

void DatabaseMaintenance::LogFiles(const QString& heading, const QStringList& files) {
    emit LogLine(heading);
    for (const QString& file : files)
        emit LogLine(file);
}

void DatabaseMaintenance::Start(
    std::function<QString(const db::FbClient&, const db::FbLogin&)> action) {
    // The data module lets go of its database before the service touches its files;
    // ReopenAfterMaintenance in OnServiceDone undoes this.
    dm_.CloseForMaintenance();
    emit BusyChanged(true);
    const DatabaseConfig& config = dm_.Config();
    // The login is copied by value into the thread's lambda, with an empty role.
    const db::FbLogin login{config.user, config.password, QString()};
    const QString library = config.client_library;
    const QString lock_folder = config.lock_folder;
    worker_ = QThread::create([this, action, login, library, lock_folder] {
        bool ok = false;
        QString switch_to;
        try {
            // The client library is loaded on the worker thread with the configured lock folder; a
            // non-empty result names a database to switch to.
            switch_to = action(db::FbClient::Load(library, lock_folder), login);
            ok = true;
        } catch (const db::FbError& e) {
            // The service's own complaint is what the operator needs to see.
            emit LogLine(e.Text());
        }
        // Emitted from the worker thread; the queued connection made in the constructor delivers
        // it on this object's thread.
        emit ServiceDone(ok, switch_to);
    });
    worker_->start();
}

void DatabaseMaintenance::OnServiceDone(bool ok, const QString& switch_to) {
    // The thread has already emitted, so only its return is left; it must be joined before it is
    // deleted.
    worker_->wait();
    delete worker_;
    worker_ = nullptr;
    last_ok_ = ok;
    emit LogLine(end_line_);
    if (!switch_to.isEmpty()) {
        // The switch comes before the reopen below, which then opens the database just named.
        dm_.SwitchDatabase(switch_to);
        emit DatabaseSwitched(switch_to);
    }
    // A failed reopen is logged, but it does not change `ok` or the result reported in Finished.
    if (!dm_.ReopenAfterMaintenance()) emit LogLine(QLatin1String(kCannotOpenDatabaseText));
    // worker_ is already null here, so a handler of BusyChanged or Finished sees no service
    // running.
    emit BusyChanged(false);
    emit Finished(ok);
}

} // namespace prx::store
