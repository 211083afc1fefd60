/*
 * Helpers shared by the store tests, all working on real Firebird databases. TempStore gives a
 * test its own folder and builds TDM412 modules configured against it, collecting their log lines
 * in a list the test can search. DbProbe attaches beside the module with its own connection, so a
 * test can set up rows or check what really reached the database. ShutDownDatabase and
 * BringDatabaseOnline go through the Firebird service manager to take a database away and give it
 * back, which is how the spool tests make an outage. SampleRecord, WaitUntilStored and
 * StoreAndWait feed records to a module and pump the event loop until the store worker has settled
 * them.
 */
#include "StoreTestSupport.h"

#include "common/TestSupport.h"
#include "db/FbClient.h"
#include "db/FbStatement.h"

#include <gtest/gtest.h>
#include <ibase.h>

namespace prx::store::test {

TempStore::TempStore() {
    QDir(dir_.path()).mkpath(QStringLiteral("Config"));
}

DatabaseConfig TempStore::Config() const {
    DatabaseConfig config;
    config.database = DatabasePath();
    config.config_folder = ConfigFolder();
    config.reconnect_interval_ms = 0;
    // A loaded test machine may take a while for a commit; the tests that want records in
    // the spool take the database away.
    config.spool_after_ms = 10000;
    return config;
}

std::unique_ptr<TDM412> TempStore::MakeModule(const DatabaseConfig& config) {
    return std::make_unique<TDM412>(
        config, [this](const QString& line) { log_ << line; }, QDate(2024, 1, 15));
}

// The check is non-fatal, so a module that failed to open is still returned and the calling test
// goes on with it.
std::unique_ptr<TDM412> TempStore::OpenModule() {
    auto dm = MakeModule(Config());
    EXPECT_TRUE(dm->Open()) << dm->LastError().toStdString();
    return dm;
}

DbProbe::DbProbe(const QString& database) {
    const db::FbClient& client =
        db::FbClient::Load(DatabaseConfig::DefaultClientLibrary(), QString());
    connection_ = db::FbConnection::Attach(
        client, database,
        {QLatin1String(kDefaultDatabaseUser), QLatin1String(kDefaultDatabasePassword), {}});
}

DbProbe::DbProbe(const QString& database, const db::FbLogin& login) {
    const db::FbClient& client =
        db::FbClient::Load(DatabaseConfig::DefaultClientLibrary(), QString());
    connection_ = db::FbConnection::Attach(client, database, login);
}

DbProbe::~DbProbe() = default;

// Each call runs in its own write transaction and commits before returning, so the change is
// committed before the module's next access.
void DbProbe::Execute(const QString& sql) {
    db::FbTransaction transaction(*connection_, db::FbTransactionKind::Write);
    transaction.ExecuteImmediate(sql);
    transaction.Commit();
}

// One entry in types is read per column; columns past types.size() are ignored. NULL becomes an
// invalid QVariant, and Int64 or any type without its own case is read as an integer, e.g. {Int64,
// Int64} for "SELECT ZYKLUSNR, COUNT(*)" yields rows like {5, 1}.
std::vector<std::vector<QVariant>> DbProbe::Rows(const QString& sql,
                                                 const std::vector<db::FbType>& types) {
    std::vector<std::vector<QVariant>> rows;
    db::FbTransaction transaction(*connection_, db::FbTransactionKind::Read);
    db::FbStatement statement(*connection_, transaction, sql);
    auto cursor = statement.Open(transaction, nullptr, types);
    while (cursor->Next()) {
        const db::FbMessage& row = cursor->Row();
        std::vector<QVariant> values;
        for (int i = 0; i < static_cast<int>(types.size()); ++i) {
            if (row.IsNull(i)) {
                values.emplace_back();
                continue;
            }
            switch (types[i]) {
            case db::FbType::Double:
                values.emplace_back(row.Double(i));
                break;
            case db::FbType::Text:
                values.emplace_back(row.Text(i));
                break;
            case db::FbType::Timestamp:
                values.emplace_back(row.Timestamp(i));
                break;
            default:
                values.emplace_back(static_cast<qlonglong>(row.Int(i)));
                break;
            }
        }
        rows.push_back(values);
    }
    // The cursor runs inside the read transaction, so it is closed before that transaction
    // commits.
    cursor->Close();
    transaction.Commit();
    return rows;
}

// No row and a NULL value both give -1.
int64_t DbProbe::Int(const QString& sql) {
    const auto rows = Rows(sql, {db::FbType::Int64});
    return rows.empty() || rows[0][0].isNull() ? -1 : rows[0][0].toLongLong();
}

// No row gives an empty string; a NULL value does too, as an invalid QVariant converts to an empty
// string.
QString DbProbe::Text(const QString& sql) {
    const auto rows = Rows(sql, {db::FbType::Text});
    return rows.empty() ? QString() : rows[0][0].toString();
}

namespace {

// Attaches to the local service manager with the default login and starts a properties action that
// sets tag to the one-byte mode on the named database.
void ChangeDatabaseProperty(const QString& database, unsigned char tag, unsigned char mode) {
    const db::FbClient& client =
        db::FbClient::Load(DatabaseConfig::DefaultClientLibrary(), QString());
    db::FbStatus st(client);
    client.Call([&] {
        Firebird::IXpbBuilder* attach =
            client.Util()->getXpbBuilder(&st, Firebird::IXpbBuilder::SPB_ATTACH, nullptr, 0);
        attach->insertString(&st, isc_spb_user_name, kDefaultDatabaseUser);
        attach->insertString(&st, isc_spb_password, kDefaultDatabasePassword);
        Firebird::IService* service = client.Provider()->attachServiceManager(
            &st, "service_mgr", attach->getBufferLength(&st), attach->getBuffer(&st));
        attach->dispose();
        Firebird::IXpbBuilder* start =
            client.Util()->getXpbBuilder(&st, Firebird::IXpbBuilder::SPB_START, nullptr, 0);
        start->insertTag(&st, isc_action_svc_properties);
        start->insertString(&st, isc_spb_dbname, database.toLocal8Bit().constData());
        start->insertBytes(&st, tag, &mode, 1);
        // A forced shutdown with a timeout of 0 seconds cuts off existing attachments at once
        // instead of waiting for them, so the module's open connection loses the database.
        if (tag == isc_spb_prp_shutdown_mode) start->insertInt(&st, isc_spb_prp_force_shutdown, 0);
        service->start(&st, start->getBufferLength(&st), start->getBuffer(&st));
        start->dispose();
        // Wait until the service has done its work.
        const unsigned char items[] = {isc_info_svc_line};
        unsigned char buffer[1024];
        // The service reports done when a line query returns an empty line (both length bytes
        // zero); after 100 queries it detaches regardless.
        for (int i = 0; i < 100; ++i) {
            service->query(&st, 0, nullptr, sizeof items, items, sizeof buffer, buffer);
            if (buffer[0] == isc_info_svc_line && buffer[1] == 0 && buffer[2] == 0) break;
        }
        service->detach(&st);
    });
}

} // namespace

void ShutDownDatabase(const QString& database) {
    ChangeDatabaseProperty(database, isc_spb_prp_shutdown_mode, isc_spb_prp_sm_full);
}

void BringDatabaseOnline(const QString& database) {
    ChangeDatabaseProperty(database, isc_spb_prp_online_mode, isc_spb_prp_sm_normal);
}

// The time stamp is a fixed start plus cycle seconds (cycle 3 is three seconds after cycle 1's
// start minus one), so ordering by ZEITPUNKT gives cycle order; the vf values also grow with
// cycle, and strang is only derived when a position above 0 is given.
model::TMessdatensatz SampleRecord(int32_t key, int cycle, int position, int event) {
    model::TMessdatensatz r;
    r.auftragkey = key;
    r.zeitpunkt = QDateTime(QDate(2024, 3, 10), QTime(8, 0)).addSecs(cycle);
    r.zyklusnr = cycle;
    r.bauteilnr = position;
    r.strang = position > 0 ? model::StringOfPosition(position) : 0;
    r.ereignisnr = event;
    r.ereignistext = QStringLiteral("DZyklus ä");
    r.temp_max_a = 101.5;
    r.temp_min_a = 20.25;
    r.temp_max_b = 102.5;
    r.temp_min_b = 21.25;
    r.temp_maxkk = 60.5;
    r.temp_minkk = 30.5;
    r.vf_anfang = 1500.5 + cycle;
    r.vf_ende = 1550.5 + cycle;
    r.vm_anfang = 500.1;
    r.vm_ende = 480.2;
    r.tvm_anfang = 40.3;
    r.tvm_ende = 140.4;
    r.delta_tvm = 100.1;
    r.funktion = 7;
    r.ig = 12.5;
    r.vg = 15000;
    r.summenstrom = 250.5;
    r.spannung = 48.7;
    r.rth_a = 0.123456;
    r.rth_b = 0.234567;
    r.durchfluss_bauteil = 3.5;
    r.durchfluss_strang = 12.5;
    r.vorlauftemperatur = 25.5;
    r.ruecklauftemperatur = 35.5;
    r.wassertemperatur = 18.5;
    return r;
}

bool WaitUntilStored(const TDM412& dm, std::chrono::milliseconds timeout) {
    return prx::test::WaitFor([&dm] { return dm.Store().Idle(); }, timeout);
}

StoreOutcome StoreAndWait(TDM412& dm, const model::TMessdatensatz& record, RecordKind kind,
                          std::chrono::milliseconds timeout) {
    StoreOutcome outcome;
    const uint64_t ticket = dm.StoreRecord(record, kind);
    // Ticket 0 means the module did not take the record; the default outcome is returned without
    // waiting.
    if (ticket == 0) return outcome;
    bool settled = false;
    const QMetaObject::Connection connection = QObject::connect(
        &dm.Store(), &StoreWorker::RecordSettled, &dm.Store(), [&](const StoreOutcome& o) {
            // Settlements of other records reach the same signal and are ignored by ticket.
            if (o.ticket != ticket) return;
            outcome = o;
            settled = true;
        });
    EXPECT_TRUE(prx::test::WaitFor([&] { return settled; }, timeout))
        << "no outcome for the record of cycle " << record.zyklusnr;
    // The lambda holds references to locals of this function, so it is disconnected before they go
    // out of scope.
    QObject::disconnect(connection);
    return outcome;
}

} // namespace prx::store::test
