/*
 * Opens or creates one database attachment through the loaded client. Attach and Create both build
 * the connection object first, so that its status wrapper exists. They then fill a parameter
 * buffer through WithConnectionParameters and make the provider call inside client.Call, which
 * turns engine exceptions into FbError. If that call throws, the unique_ptr destroys the
 * half-built object; its destructor runs Detach, which returns at once because attachment_ is
 * still null. Detach and Ping catch engine exceptions and do not rethrow them.
 */
#include "db/FbConnection.h"

#include "veklib/Codepage.h"

#include <ibase.h>

namespace prx::db {

namespace {

constexpr const char* kCharacterSet = "WIN1252";

void InsertLogin(Firebird::ThrowStatusWrapper* st, Firebird::IXpbBuilder* dpb,
                 const FbLogin& login) {
    dpb->insertString(st, isc_dpb_user_name, login.user.toUtf8().constData());
    dpb->insertString(st, isc_dpb_password, login.password.toUtf8().constData());
    // An empty role is left out entirely rather than sent as an empty string.
    if (!login.role.isEmpty())
        dpb->insertString(st, isc_dpb_sql_role_name, login.role.toUtf8().constData());
    // The connection character set has to match the WIN1252 conversions FbMessage applies to text.
    dpb->insertString(st, isc_dpb_lc_ctype, kCharacterSet);
    dpb->insertInt(st, isc_dpb_sql_dialect, kSqlDialect);
}

// Builds the connection parameters (the login and whatever `add` puts in), hands them to
// `use` and releases them, also when the engine refuses.
template <typename Add, typename Use>
void WithConnectionParameters(const FbClient& client, FbStatus& st, const FbLogin& login, Add add,
                              Use use) {
    Firebird::IXpbBuilder* dpb =
        client.Util()->getXpbBuilder(&st, Firebird::IXpbBuilder::DPB, nullptr, 0);
    // The builder is disposed on both paths; use must have finished with getBuffer's bytes before
    // it returns.
    try {
        InsertLogin(st.get(), dpb, login);
        add(dpb);
        use(dpb);
    } catch (...) {
        dpb->dispose();
        throw;
    }
    dpb->dispose();
}

} // namespace

FbConnection::FbConnection(const FbClient& client, const QString& database)
    : client_(client), database_(database), status_(client) {}

FbConnection::~FbConnection() {
    Detach();
}

std::unique_ptr<FbConnection> FbConnection::Attach(const FbClient& client, const QString& database,
                                                   const FbLogin& login, int connect_timeout_s) {
    // Constructed before the call because the status wrapper that every builder and provider call
    // needs lives in this object.
    std::unique_ptr<FbConnection> c(new FbConnection(client, database));
    FbStatus& st = c->status_;
    client.Call([&] {
        WithConnectionParameters(
            client, st, login,
            [&](Firebird::IXpbBuilder* dpb) {
                // Zero or a negative value leaves the tag out, so the client's default timeout
                // applies.
                if (connect_timeout_s > 0)
                    dpb->insertInt(&st, isc_dpb_connect_timeout, connect_timeout_s);
            },
            [&](Firebird::IXpbBuilder* dpb) {
                c->attachment_ = client.Provider()->attachDatabase(
                    &st, database.toLocal8Bit().constData(), dpb->getBufferLength(&st),
                    dpb->getBuffer(&st));
            });
    });
    return c;
}

std::unique_ptr<FbConnection> FbConnection::Create(const FbClient& client, const QString& database,
                                                   const FbLogin& login,
                                                   const FbCreateOptions& options) {
    std::unique_ptr<FbConnection> c(new FbConnection(client, database));
    FbStatus& st = c->status_;
    client.Call([&] {
        WithConnectionParameters(
            client, st, login,
            [&](Firebird::IXpbBuilder* dpb) {
                // These tags only make sense for createDatabase; Attach adds only the optional
                // timeout.
                dpb->insertInt(&st, isc_dpb_page_size, static_cast<int>(options.page_size));
                dpb->insertString(&st, isc_dpb_set_db_charset, kCharacterSet);
                dpb->insertInt(&st, isc_dpb_force_write, options.forced_writes ? 1 : 0);
            },
            [&](Firebird::IXpbBuilder* dpb) {
                c->attachment_ = client.Provider()->createDatabase(
                    &st, database.toLocal8Bit().constData(), dpb->getBufferLength(&st),
                    dpb->getBuffer(&st));
            });
    });
    return c;
}

void FbConnection::Detach() {
    // Repeated calls, including the one from the destructor, do nothing once the attachment is
    // gone.
    if (attachment_ == nullptr) return;
    try {
        attachment_->detach(&status_);
    } catch (const Firebird::FbException&) {
        // A lost connection cannot be detached cleanly; drop our reference.
        attachment_->release();
    }
    // Nulled on both the detach and the release path, so that Handle, Ping and the destructor see
    // the object as detached.
    attachment_ = nullptr;
}

bool FbConnection::Ping() {
    if (attachment_ == nullptr) return false;
    try {
        // Any engine exception counts as "no answer"; its status text is dropped.
        attachment_->ping(&status_);
        return true;
    } catch (const Firebird::FbException&) {
        return false;
    }
}

} // namespace prx::db
