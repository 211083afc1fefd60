#include "store/DatabaseMaintenance.h"

#include "store/FbClient.h"
#include "store/FbService.h"

namespace prx::store {

namespace {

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

    FbBackupRequest request;
    request.database = database_file;
    request.backup_files = backup_files;
    request.volume_bytes = dm_.Config().backup_volume_bytes;
    const QString manager = dm_.Location().service_manager;
    Start([this, request, manager](const FbClient& client, const FbLogin& login) {
        FbService service(client, manager, login);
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

    FbRestoreRequest request;
    request.backup_files = backup_files;
    request.database_files = database_files;
    request.file_pages = dm_.Config().restore_file_pages;
    const QString manager = dm_.Location().service_manager;
    Start([this, request, manager](const FbClient& client, const FbLogin& login) {
        FbService service(client, manager, login);
        service.Restore(request, [this](const QString& line) { emit LogLine(line); });
    });
    return true;
}

void DatabaseMaintenance::LogFiles(const QString& heading, const QStringList& files) {
    emit LogLine(heading);
    for (const QString& file : files)
        emit LogLine(file);
}

void DatabaseMaintenance::Start(std::function<void(const FbClient&, const FbLogin&)> action) {
    dm_.CloseForMaintenance();
    emit BusyChanged(true);
    const DatabaseConfig& config = dm_.Config();
    const FbLogin login{config.user, config.password, QString()};
    const QString library = config.client_library;
    const QString lock_folder = config.lock_folder;
    worker_ = QThread::create([this, action, login, library, lock_folder] {
        bool ok = false;
        try {
            action(FbClient::Load(library, lock_folder), login);
            ok = true;
        } catch (const FbError& e) {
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
