#include "db/FbClient.h"

#include "db/DbPlatform.h"

#include <QLibrary>
#include <QMutex>
#include <QStringList>
#include <ibase.h>
#include <map>

namespace prx::db {

namespace {

QMutex& LoadMutex() {
    static QMutex mutex;
    return mutex;
}

// Clients by library path. Loaded clients live until the process ends (engine threads may
// still use them during exit), so the registry itself is never destroyed either.
std::map<QString, FbClient*>& Clients() {
    static auto* clients = new std::map<QString, FbClient*>;
    return *clients;
}

constexpr const char* kLockVariable = "FIREBIRD_LOCK";

void ChooseLockFolder(const QString& lock_folder) {
    if (qEnvironmentVariableIsSet(kLockVariable)) return;
    const QString folder = lock_folder.isEmpty() ? UserLockFolder() : lock_folder;
    if (!folder.isEmpty()) qputenv(kLockVariable, folder.toLocal8Bit());
}

// The client library answers SIGINT and SIGTERM with a shutdown of the engine of its own,
// on a thread of its own — while the station, told to end by the same signal, closes its
// database on the main thread. The station is the one that closes: the library's own
// shutdown on a signal is refused. (At the end of the process the library still shuts
// down as usual.)
extern "C" int RefuseSignalShutdown(const int reason, const int /*mask*/, void* /*arg*/) {
    return reason == fb_shutrsn_signal ? 1 : 0;
}

void LeaveSignalsToTheStation(QLibrary& loader) {
    using Callback = int (*)(const int, const int, void*);
    using Register = ISC_STATUS (*)(ISC_STATUS*, Callback, const int, void*);
    auto register_callback = reinterpret_cast<Register>(loader.resolve("fb_shutdown_callback"));
    if (register_callback == nullptr) return;
    ISC_STATUS_ARRAY status = {};
    register_callback(status, &RefuseSignalShutdown, fb_shut_confirmation, nullptr);
}

} // namespace

FbClient& FbClient::Load(const QString& library, const QString& lock_folder) {
    QMutexLocker lock(&LoadMutex());
    auto found = Clients().find(library);
    if (found != Clients().end()) return *found->second;

    ChooseLockFolder(lock_folder);
    // The library stays loaded until the process ends.
    auto* loader = new QLibrary(library);
    using GetMaster = Firebird::IMaster* (*)();
    auto get_master = reinterpret_cast<GetMaster>(loader->resolve("fb_get_master_interface"));
    if (get_master == nullptr) {
        const QString reason = loader->errorString();
        delete loader;
        throw FbError(QStringLiteral("Firebird-Client %1 nicht ladbar: %2").arg(library, reason),
                      0);
    }
    LeaveSignalsToTheStation(*loader);
    auto client = std::unique_ptr<FbClient>(new FbClient);
    client->loader_ = loader;
    client->path_ = library;
    client->master_ = get_master();
    client->util_ = client->master_->getUtilInterface();
    client->provider_ = client->master_->getDispatcher();
    FbClient* result = client.release();
    Clients().emplace(library, result);
    return *result;
}

QString FbClient::LockFolder() {
    return qEnvironmentVariable(kLockVariable);
}

QString FbClient::FormatStatus(const Firebird::IStatus* status) const {
    char buffer[2048];
    util_->formatStatus(buffer, sizeof buffer, const_cast<Firebird::IStatus*>(status));
    QStringList lines = QString::fromLocal8Bit(buffer).split(u'\n', Qt::SkipEmptyParts);
    for (QString& line : lines) {
        line = line.trimmed();
        if (line.startsWith(u'-')) line.remove(0, 1);
    }
    return lines.join(QStringLiteral(" / "));
}

FbError FbClient::ToError(const Firebird::FbException& e) const {
    Firebird::IStatus* status = e.getStatus();
    const intptr_t* errors = status->getErrors();
    const long code = (errors != nullptr && errors[0] == 1) ? static_cast<long>(errors[1]) : 0;
    return FbError(FormatStatus(status), code);
}

} // namespace prx::db
