#pragma once
// The Firebird client library, loaded at run time from the configured path, and the
// entry points of its object interface. One client per library path lives for the rest of
// the process: unloading the client while the engine keeps threads would not be safe.

#include "db/FbError.h"

#include <QString>
#include <firebird/Interface.h>
#include <memory>
#include <utility>

class QLibrary;

namespace prx::db {

// Every attachment and statement of the station speaks SQL dialect 3.
inline constexpr unsigned kSqlDialect = 3;

class FbClient {
public:
    // Loads `library` (a file name the loader finds, or an absolute path) once. Before the
    // first load the engine's lock folder is set: `lock_folder`, or a per-user folder when
    // empty — unless the environment already names one (FIREBIRD_LOCK). Throws FbError.
    static FbClient& Load(const QString& library, const QString& lock_folder);

    Firebird::IMaster* Master() const { return master_; }
    Firebird::IUtil* Util() const { return util_; }
    Firebird::IProvider* Provider() const { return provider_; }
    const QString& LibraryPath() const { return path_; }
    // The lock folder the engine of this process uses.
    static QString LockFolder();

    // Status-vector text, lines joined by " / ".
    QString FormatStatus(const Firebird::IStatus* status) const;
    FbError ToError(const Firebird::FbException& e) const;

    // Runs `f` and turns a client exception into FbError.
    template <typename F>
    auto Call(F&& f) const -> decltype(f()) {
        try {
            return f();
        } catch (const Firebird::FbException& e) {
            throw ToError(e);
        }
    }

    FbClient(const FbClient&) = delete;
    FbClient& operator=(const FbClient&) = delete;

private:
    FbClient() = default;

    // The loaded library stays for the life of the process; kept here so that the process
    // still holds it (leak checkers see it reachable).
    QLibrary* loader_ = nullptr;
    QString path_;
    Firebird::IMaster* master_ = nullptr;
    Firebird::IUtil* util_ = nullptr;
    Firebird::IProvider* provider_ = nullptr;
};

// A status object for calls that throw on error; one per object that makes calls, reused.
class FbStatus {
public:
    explicit FbStatus(const FbClient& client) : wrapper_(client.Master()->getStatus()) {}
    ~FbStatus() { wrapper_.dispose(); }
    FbStatus(const FbStatus&) = delete;
    FbStatus& operator=(const FbStatus&) = delete;

    Firebird::ThrowStatusWrapper* operator&() { return &wrapper_; }
    Firebird::ThrowStatusWrapper* get() { return &wrapper_; }

private:
    Firebird::ThrowStatusWrapper wrapper_;
};

} // namespace prx::db
