#include "store/DatabaseMaintenance.h"

#include "db/FbClient.h"
#include "db/FbMessage.h"
#include "db/FbService.h"
#include "db/FbStatement.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <filesystem>
#include <system_error>

namespace prx::store {

namespace {

// The newest record's time; invalid when there is none. Throws FbError.
QDateTime NewestRecord(db::FbConnection& connection) {
    db::FbTransaction transaction(connection, db::FbTransactionKind::Read);
    db::FbStatement statement(connection, transaction,
                              QStringLiteral("SELECT MAX(ZEITPUNKT) FROM MESSDATEN"));
    auto cursor = statement.Open(transaction, nullptr, {db::FbType::Timestamp});
    QDateTime newest;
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
    const int64_t count = cursor->Next() ? cursor->Row().Int(0) : -1;
    cursor->Close();
    transaction.Commit();
    return count;
}

QString TimeText(const QDateTime& t) {
    return t.isValid() ? t.toString(QStringLiteral("dd.MM.yyyy hh:mm:ss"))
                       : QStringLiteral("keiner");
}

constexpr const char* kBackupEnded = "==================== Backup ended ====================";
constexpr const char* kRestoreEnded = "==================== Restore ended ====================";

} // namespace

DatabaseMaintenance::DatabaseMaintenance(TDM412& dm, QObject* parent) : QObject(parent), dm_(dm) {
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
    if (IsBusy() || backup_files.isEmpty()) return false;
    emit LogCleared();
    LogFiles(QStringLiteral("*** Database file ***"), {database_file});
    LogFiles(QStringLiteral("*** Backup file ***"), backup_files);
    emit LogLine(QStringLiteral("==================== Backup started ===================="));
    end_line_ = QLatin1String(kBackupEnded);

    db::FbBackupRequest request;
    request.database = database_file;
    request.backup_files = backup_files;
    request.volume_bytes = dm_.Config().backup_volume_bytes;
    const QString manager = dm_.Location().service_manager;
    Start([this, request, manager](const db::FbClient& client, const db::FbLogin& login) {
        db::FbService service(client, manager, login);
        service.Backup(request, [this](const QString& line) { emit LogLine(line); });
    });
    return true;
}

bool DatabaseMaintenance::StartRestore(const QStringList& database_files,
                                       const QStringList& backup_files) {
    if (IsBusy() || database_files.isEmpty() || backup_files.isEmpty()) return false;
    emit LogCleared();
    LogFiles(QStringLiteral("*** Database file(s): ***"), database_files);
    LogFiles(QStringLiteral("*** Backup file(s): ***"), backup_files);
    emit LogLine(QStringLiteral("==================== Restore started ===================="));
    end_line_ = QLatin1String(kRestoreEnded);

    db::FbRestoreRequest request;
    request.backup_files = backup_files;
    request.database_files = database_files;
    request.file_pages = dm_.Config().restore_file_pages;
    const QString manager = dm_.Location().service_manager;
    Start([this, request, manager](const db::FbClient& client, const db::FbLogin& login) {
        db::FbService service(client, manager, login);
        service.Restore(request, [this](const QString& line) { emit LogLine(line); });
    });
    return true;
}

QString DatabaseMaintenance::RestoreTargetFor(const QString& live_file) {
    const QFileInfo live(live_file);
    return live.absoluteDir().filePath(live.completeBaseName() + QStringLiteral(".restore.fdb"));
}

QString DatabaseMaintenance::LiveFileBeforeRestore(const QString& live_file) {
    const QFileInfo live(live_file);
    return live.absoluteDir().filePath(live.completeBaseName() +
                                       QStringLiteral(".vor_restore.fdb"));
}

bool DatabaseMaintenance::StartRestoreOverLive(const QString& live_file,
                                               const QStringList& backup_files) {
    if (IsBusy() || live_file.isEmpty() || backup_files.isEmpty()) return false;
    emit LogCleared();
    LogFiles(QStringLiteral("*** Database file(s): ***"), {live_file});
    LogFiles(QStringLiteral("*** Backup file(s): ***"), backup_files);
    const QString target = RestoreTargetFor(live_file);
    const QString kept = LiveFileBeforeRestore(live_file);
    emit LogLine(QStringLiteral("Die laufende Datenbank wird erst ersetzt, wenn der Restore in ") +
                 target + QStringLiteral(" vollständig und geprüft ist."));
    emit LogLine(QStringLiteral("==================== Restore started ===================="));
    end_line_ = QLatin1String(kRestoreEnded);

    db::FbRestoreRequest request;
    request.backup_files = backup_files;
    request.database_files = {target};
    request.replace = true; // a new file; a leftover of an earlier failed attempt goes
    const QString manager = dm_.Location().service_manager;
    Start([this, request, manager, live_file, target, kept](const db::FbClient& client,
                                                            const db::FbLogin& login) {
        QFile::remove(target);
        bool service_error = false;
        bool completed = false;
        try {
            db::FbService service(client, manager, login);
            service.Restore(request, [this, &service_error, &completed](const QString& line) {
                if (line.contains(QLatin1String("ERROR:"))) service_error = true;
                // The engine's last word of a restore that went through to its end; a
                // backup file cut short ends the output without it.
                if (line.contains(QLatin1String("finishing, closing, and going home")))
                    completed = true;
                emit LogLine(line);
            });
            if (service_error || !completed)
                throw db::FbError(QStringLiteral("Der Restore ist nicht vollständig"), 0);
            // The new database must open and read as the station will read it.
            auto connection = db::FbConnection::Attach(client, target, login);
            const int64_t orders = OrderCount(*connection);
            const QDateTime newest = NewestRecord(*connection);
            connection->Detach();
            emit LogLine(QStringLiteral("Neue Datenbank geprüft: %1 Aufträge, letzter "
                                        "Datensatz %2")
                             .arg(orders)
                             .arg(TimeText(newest)));
        } catch (const db::FbError&) {
            QFile::remove(target);
            emit LogLine(QStringLiteral("Die laufende Datenbank bleibt unverändert."));
            throw;
        }
        std::error_code error;
        const std::filesystem::path live_path(live_file.toStdString());
        std::filesystem::rename(live_path, kept.toStdString(), error);
        if (error)
            throw db::FbError(QStringLiteral("Die laufende Datenbank kann nicht beiseite gelegt "
                                             "werden: ") +
                                  QString::fromStdString(error.message()),
                              0);
        std::filesystem::rename(target.toStdString(), live_path, error);
        if (error) {
            std::error_code back;
            std::filesystem::rename(kept.toStdString(), live_path, back);
            throw db::FbError(QStringLiteral("Die neue Datenbank kann nicht an ihre Stelle: ") +
                                  QString::fromStdString(error.message()),
                              0);
        }
        emit LogLine(QStringLiteral("Datenbank ersetzt; die bisherige liegt als ") + kept);
    });
    return true;
}

std::optional<QDateTime> DatabaseMaintenance::LastRecordTime() const {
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
    std::function<void(const db::FbClient&, const db::FbLogin&)> action) {
    dm_.CloseForMaintenance();
    emit BusyChanged(true);
    const DatabaseConfig& config = dm_.Config();
    const db::FbLogin login{config.user, config.password, QString()};
    const QString library = config.client_library;
    const QString lock_folder = config.lock_folder;
    worker_ = QThread::create([this, action, login, library, lock_folder] {
        bool ok = false;
        try {
            action(db::FbClient::Load(library, lock_folder), login);
            ok = true;
        } catch (const db::FbError& e) {
            // The service's own complaint is what the operator needs to see.
            emit LogLine(e.Text());
        }
        emit ServiceDone(ok);
    });
    worker_->start();
}

void DatabaseMaintenance::OnServiceDone(bool ok) {
    worker_->wait();
    delete worker_;
    worker_ = nullptr;
    last_ok_ = ok;
    emit LogLine(end_line_);
    if (!dm_.ReopenAfterMaintenance()) emit LogLine(QLatin1String(kCannotOpenDatabaseText));
    emit BusyChanged(false);
    emit Finished(ok);
}

} // namespace prx::store
