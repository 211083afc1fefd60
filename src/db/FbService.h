#pragma once
// The engine's service manager: backup and restore run inside the engine (in-process for
// a local database, on the server for a database named with a host) and report their
// progress as text lines.

#include "db/FbClient.h"
#include "db/FbConnection.h"

#include <QString>
#include <QStringList>
#include <functional>

namespace prx::db {

struct FbBackupRequest {
    QString database;         // path as the engine sees it
    QStringList backup_files; // in order
    qint64 volume_bytes = 0;  // size of every backup file but the last
    bool verbose = true;
};

struct FbRestoreRequest {
    QStringList backup_files;   // in order
    QStringList database_files; // in order; every file but the last gets `file_pages`
    qint64 file_pages = 0;
    bool replace = true; // replace an existing database, create a missing one
    bool verbose = true;
};

class FbService {
public:
    // `manager` is "service_mgr" or "host/port:service_mgr". Throws FbError.
    FbService(const FbClient& client, const QString& manager, const FbLogin& login);
    ~FbService();
    FbService(const FbService&) = delete;
    FbService& operator=(const FbService&) = delete;

    // Start the action and hand every output line to `line` until the service ends.
    // Throws FbError.
    void Backup(const FbBackupRequest& request, const std::function<void(const QString&)>& line);
    void Restore(const FbRestoreRequest& request, const std::function<void(const QString&)>& line);

private:
    void ReadLines(const std::function<void(const QString&)>& line);

    const FbClient& client_;
    FbStatus status_;
    Firebird::IService* service_ = nullptr;
};

} // namespace prx::db
