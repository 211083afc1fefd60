#pragma once
// One attachment to a database: embedded when the name is a local file, through a server
// when it names a host ("host/port:path"). Always SQL dialect 3 and connection character
// set WIN1252.

#include "db/FbClient.h"

#include <QString>
#include <functional>
#include <memory>

namespace prx::db {

struct FbLogin {
    QString user;
    QString password; // only sent to the engine, never logged
    QString role;
};

struct FbCreateOptions {
    unsigned page_size = 8192;
    bool forced_writes = true;
};

class FbConnection {
public:
    // Attach to an existing database. Throws FbError. A server that has not answered
    // within `connect_timeout_s` seconds (0: the client's default) is given up.
    static std::unique_ptr<FbConnection> Attach(const FbClient& client, const QString& database,
                                                const FbLogin& login, int connect_timeout_s = 0);
    // Create a new database (default character set WIN1252). Throws FbError.
    static std::unique_ptr<FbConnection> Create(const FbClient& client, const QString& database,
                                                const FbLogin& login,
                                                const FbCreateOptions& options);
    ~FbConnection();
    FbConnection(const FbConnection&) = delete;
    FbConnection& operator=(const FbConnection&) = delete;

    // Detaches; the object is unusable afterwards. Never throws.
    void Detach();
    // True when the engine still answers on this attachment.
    bool Ping();

    Firebird::IAttachment* Handle() const { return attachment_; }
    const FbClient& Client() const { return client_; }
    const QString& Database() const { return database_; }

private:
    FbConnection(const FbClient& client, const QString& database);

    const FbClient& client_;
    QString database_;
    FbStatus status_;
    Firebird::IAttachment* attachment_ = nullptr;
};

// Opens one more attachment with the data module's settings, from any thread. Throws
// FbError when it cannot be opened.
using AttachmentFactory = std::function<std::unique_ptr<FbConnection>()>;

} // namespace prx::db
