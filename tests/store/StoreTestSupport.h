#pragma once
// A temporary folder with its own database for each test, and a second connection to
// look at what the data module really wrote.

#include "db/FbConnection.h"
#include "db/FbMessage.h"
#include "store/TDM412.h"

#include <QStringList>
#include <QTemporaryDir>
#include <QVariant>
#include <chrono>
#include <memory>
#include <vector>

namespace prx::store::test {

class TempStore {
public:
    TempStore();

    QString Path(const QString& name) const { return dir_.filePath(name); }
    QString DatabasePath() const { return Path(QStringLiteral("DB412PRX.FDB")); }
    QString ConfigFolder() const { return Path(QStringLiteral("Config")); }

    // Embedded database in the folder, update scripts from its Config folder, reconnect
    // attempts without delay.
    DatabaseConfig Config() const;
    // A data module on Config(), opened; fails the test if it cannot open.
    std::unique_ptr<TDM412> OpenModule();
    std::unique_ptr<TDM412> MakeModule(const DatabaseConfig& config);

    QStringList& Log() { return log_; }

private:
    QTemporaryDir dir_;
    QStringList log_;
};

// A separate attachment for checking the database.
class DbProbe {
public:
    explicit DbProbe(const QString& database);
    // With a login of its own, e.g. for a database on a server.
    DbProbe(const QString& database, const db::FbLogin& login);
    ~DbProbe();

    void Execute(const QString& sql);
    int64_t Int(const QString& sql);
    QString Text(const QString& sql);
    std::vector<std::vector<QVariant>> Rows(const QString& sql,
                                            const std::vector<db::FbType>& types);

private:
    std::unique_ptr<db::FbConnection> connection_;
};

// Takes a database off line for everybody (attachments are cut at once) and back on line,
// through the engine's services: the database "goes away" the way it does on a server
// shutdown, without touching the data module.
void ShutDownDatabase(const QString& database);
void BringDatabaseOnline(const QString& database);

// A record with distinct values in every field.
model::TMessdatensatz SampleRecord(int32_t key, int cycle, int position = 1, int event = 4);

// Runs the event loop until the store worker holds nothing handed over and nothing waits
// in its spool (or `timeout` passes); returns whether it got there.
bool WaitUntilStored(const TDM412& dm,
                     std::chrono::milliseconds timeout = std::chrono::seconds(60));
// Hands `record` to the store worker and runs the event loop until its outcome arrives.
StoreOutcome StoreAndWait(TDM412& dm, const model::TMessdatensatz& record, RecordKind kind,
                          std::chrono::milliseconds timeout = std::chrono::seconds(60));

} // namespace prx::store::test
