#include "store/TDM412.h"

#include "store/ChangeDocumentation.h"
#include "store/ChartDataQuery.h"
#include "store/FbClient.h"
#include "store/FbConnection.h"
#include "store/FbStatement.h"
#include "store/OrderColumns.h"
#include "store/ScriptRunner.h"
#include "veklib/Codepage.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QTimer>

namespace prx::store {

namespace {

using model::TChartDaten;
using model::TMessdatensatz;
using model::TVersuchskopfDaten;

constexpr const char* kSchemaResource = ":/db/schema.sql";
constexpr const char* kUpdateScript = "UPDATE.SQL";
constexpr const char* kUpdateArchive = "UPDATES";
constexpr const char* kCommitLine = "commit. *************************";

constexpr const char* kInsertMeasurementSql =
    "EXECUTE PROCEDURE INS_MESSDATENSATZ (?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, "
    "?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?)";
constexpr const char* kInsertEventSql = "EXECUTE PROCEDURE INS_EREIGNIS (?, ?, ?, ?, ?, ?, ?)";
// A spooled record whose commit may have gone through although its answer was lost is
// recognised by these columns, so a retry never stores it twice.
constexpr const char* kRecordExistsSql =
    "SELECT COUNT(*) FROM MESSDATEN WHERE AUFTRAGKEY = ? AND ZEITPUNKT IS NOT DISTINCT FROM ? "
    "AND ZYKLUSNR = ? AND BAUTEILNR = ? AND EREIGNIS = ?";
// A spooled record whose order was deleted meanwhile must not come back as an orphan.
constexpr const char* kOrderExistsSql = "SELECT COUNT(*) FROM AUFTRAEGE WHERE AUFTRAGKEY = ?";

// Key, cycle, time, event number, event text, string, position — the leading parameters of
// both procedures.
constexpr int kEventParams = 7;

std::vector<FbField> MeasurementParamFields(int count) {
    std::vector<FbField> fields = {
        {FbType::Int32},
        {FbType::Int32},
        {FbType::Timestamp},
        {FbType::Int32},
        {FbType::Text, model::kMaxEventTextLength},
        {FbType::Int32},
        {FbType::Int32},
    };
    for (int i = kEventParams; i < count; ++i)
        fields.push_back({FbType::Double});
    if (count > 22) fields[22] = {FbType::Int32}; // PFUNKTION
    return fields;
}

// Parameters in the order of INS_MESSDATENSATZ (the first seven are those of INS_EREIGNIS).
void BindRecord(const TMessdatensatz& r, FbMessage& p) {
    p.SetInt(0, r.auftragkey);
    p.SetInt(1, r.zyklusnr);
    p.SetTimestamp(2, r.zeitpunkt);
    p.SetInt(3, r.ereignisnr);
    p.SetTextKeepEmpty(4, r.ereignistext.left(model::kMaxEventTextLength));
    p.SetInt(5, r.strang);
    p.SetInt(6, r.bauteilnr);
    if (p.Count() == kEventParams) return;
    const double values[] = {
        r.temp_max_a, r.temp_min_a, r.temp_max_b, r.temp_min_b, r.temp_maxkk,
        r.temp_minkk, r.vf_anfang,  r.vf_ende,    r.vm_anfang,  r.vm_ende,
        r.tvm_anfang, r.tvm_ende,   r.delta_tvm,  r.ig,         r.vg,
    };
    int i = kEventParams;
    for (double v : values)
        p.SetDouble(i++, v);
    p.SetInt(i++, r.funktion);
    const double rest[] = {
        r.summenstrom, r.vorlauftemperatur,  r.ruecklauftemperatur, r.wassertemperatur, r.rth_a,
        r.rth_b,       r.durchfluss_bauteil, r.durchfluss_strang,   r.spannung,
    };
    for (double v : rest)
        p.SetDouble(i++, v);
}

int32_t IntValueOf(const FbMessage& row, int c) {
    return row.IsNull(c) ? 0 : static_cast<int32_t>(row.Int(c));
}

} // namespace

struct TDM412::Statements {
    std::unique_ptr<FbStatement> measurement;
    std::unique_ptr<FbMessage> measurement_params;
    std::unique_ptr<FbStatement> event;
    std::unique_ptr<FbMessage> event_params;
    std::unique_ptr<FbStatement> exists;
    std::unique_ptr<FbMessage> exists_params;
    std::unique_ptr<FbStatement> order_exists;
    std::unique_ptr<FbMessage> order_exists_params;
};

TDM412::TDM412(DatabaseConfig config, LogSink log, QDate program_start)
    : config_(std::move(config)), location_(LocateDatabase(config_.database)), log_(std::move(log)),
      program_start_(program_start), statements_(std::make_unique<Statements>()),
      spool_(config_.SpoolFile()),
      attach_(std::make_unique<BackgroundAttach>(
          [this](AttachResult result) { TakeAttachment(std::move(result)); })),
      spool_timer_(std::make_unique<QTimer>()), spool_step_(std::make_unique<QTimer>()) {
    spool_timer_->setInterval(config_.spool_retry_interval_ms);
    spool_step_->setSingleShot(true);
    spool_step_->setInterval(0);
    QObject::connect(spool_timer_.get(), &QTimer::timeout, spool_timer_.get(),
                     [this] { SpoolStep(); });
    QObject::connect(spool_step_.get(), &QTimer::timeout, spool_step_.get(),
                     [this] { SpoolStep(); });
}

TDM412::~TDM412() {
    Close();
}

void TDM412::Log(const QString& text) const {
    if (log_) log_(text);
}

void TDM412::NoteFailure(const QString& what, const QString& error) {
    suspect_ = true;
    Log(what + QStringLiteral(": ") + error);
}

bool TDM412::IsOpen() const {
    return connection_ != nullptr;
}

bool TDM412::Open() {
    Close();
    last_error_.clear();
    maintenance_ = false;
    since_reconnect_.invalidate();
    if (!Connect(true)) return false;
    opened_ = true;
    RunUpdateScript();
    if (!spool_.IsEmpty())
        Log(QStringLiteral("Zwischenspeicher: %1 Datensätze aus einem früheren Lauf")
                .arg(spool_.Count()));
    RetrySpool(config_.spool_records_per_turn);
    ScheduleSpool(true);
    LoadOrderList();
    return true;
}

void TDM412::Close() {
    spool_timer_->stop();
    spool_step_->stop();
    Disconnect();
    opened_ = false;
}

void TDM412::SetSpoolRetry(int ms, int per_turn) {
    config_.spool_retry_interval_ms = ms;
    config_.spool_records_per_turn = std::max(per_turn, 1);
    spool_timer_->setInterval(ms);
}

void TDM412::ScheduleSpool(bool progress) {
    if (spool_.IsEmpty() || !opened_) {
        spool_timer_->stop();
        spool_step_->stop();
        return;
    }
    if (progress && connection_ && !suspect_) spool_step_->start();
    if (!spool_timer_->isActive()) spool_timer_->start();
}

void TDM412::SpoolStep() {
    if (spool_.IsEmpty()) {
        ScheduleSpool(false);
        return;
    }
    const int before = spool_.Count();
    RetrySpool(config_.spool_records_per_turn);
    ScheduleSpool(spool_.Count() < before);
}

bool TDM412::Connect(bool allow_create) {
    try {
        client_ = &FbClient::Load(config_.client_library, config_.lock_folder);
        if (allow_create && !location_.remote && !QFileInfo::exists(location_.path)) {
            // A typo or a moved file must not start a running test on an empty database.
            if (!config_.create_without_asking &&
                !(create_question_ && create_question_(location_.path)))
                throw FbError(QStringLiteral("Datenbankdatei fehlt: ") + location_.path, 0);
            CreateDatabase();
        } else {
            connection_ = FbConnection::Attach(*client_, config_.database.trimmed(),
                                               {config_.user, config_.password, config_.role},
                                               config_.connect_timeout_s);
        }
        suspect_ = false;
        return true;
    } catch (const FbError& e) {
        connection_.reset();
        last_error_ = e.Text();
        Log(QStringLiteral("Datenbank %1 nicht erreichbar: %2").arg(config_.database, e.Text()));
        return false;
    }
}

void TDM412::Disconnect() {
    *statements_ = Statements{};
    if (connection_) connection_->Detach();
    connection_.reset();
}

void TDM412::CreateDatabase() {
    QFile schema{QString::fromLatin1(kSchemaResource)};
    if (!schema.open(QIODevice::ReadOnly))
        throw FbError(QStringLiteral("Datenbankschema fehlt im Programm"), 0);
    const QString script = QString::fromUtf8(schema.readAll());
    QDir().mkpath(QFileInfo(location_.path).absolutePath());
    FbCreateOptions options;
    options.forced_writes = config_.forced_writes;
    connection_ = FbConnection::Create(*client_, location_.path,
                                       {config_.user, config_.password, config_.role}, options);
    const ScriptResult result = RunScript(*connection_, script);
    if (!result.ok) {
        // A database without its tables would be taken as ready at the next start.
        Disconnect();
        QFile::remove(location_.path);
        throw FbError(QStringLiteral("Datenbankschema: ") + result.error, 0);
    }
    Log(QStringLiteral("Neue Datenbank angelegt: %1 (Sperrordner %2)")
            .arg(location_.path, FbClient::LockFolder()));
}

void TDM412::RunUpdateScript() {
    if (config_.config_folder.isEmpty()) return;
    const QDir folder(config_.config_folder);
    const QString script_path = folder.filePath(QLatin1String(kUpdateScript));
    QFile file(script_path);
    if (!file.exists() || !file.open(QIODevice::ReadOnly)) return;
    const QString script = veklib::FromWin1252(file.readAll());
    file.close();
    folder.mkpath(QLatin1String(kUpdateArchive));

    const ScriptResult result = RunScript(*connection_, script);
    const QString archive =
        folder.filePath(QLatin1String(kUpdateArchive) + u'/' + QLatin1String(kUpdateScript) +
                        (result.ok ? QString() : QStringLiteral("_ERR")));
    if (result.ok)
        Log(QStringLiteral("Update-Skript ausgeführt: %1 Anweisungen").arg(result.statements_run));
    else
        Log(QStringLiteral("Fehler im Update-Skript: ") + result.error);
    QFile::remove(archive);
    if (!QFile::copy(script_path, archive))
        Log(QStringLiteral("Update-Skript nicht archiviert: ") + archive);
    if (!QFile::remove(script_path))
        Log(QStringLiteral("Update-Skript nicht gelöscht: ") + script_path);
    // New metadata are seen by a fresh connection.
    Disconnect();
    Connect(false);
}

bool TDM412::EnsureConnected() {
    if (!opened_ || maintenance_) return false;
    if (connection_ && !suspect_) return true;
    if (location_.remote) {
        // A server host that does not answer would hold the window for as long as the
        // network waits; records go to the spool until the attempt has ended.
        StartBackgroundAttach();
        return false;
    }
    if (connection_) {
        if (connection_->Ping()) {
            suspect_ = false;
            return true;
        }
        Log(QStringLiteral("Verbindung zur Datenbank verloren"));
        Disconnect();
    }
    if (since_reconnect_.isValid() && since_reconnect_.elapsed() < config_.reconnect_interval_ms)
        return false;
    since_reconnect_.start();
    if (!Connect(false)) return false;
    Log(QStringLiteral("Verbindung zur Datenbank wiederhergestellt"));
    since_reconnect_.invalidate();
    return true;
}

void TDM412::StartBackgroundAttach() {
    if (attach_->IsRunning()) return;
    if (!connection_ && since_reconnect_.isValid() &&
        since_reconnect_.elapsed() < config_.reconnect_interval_ms)
        return;
    since_reconnect_.start();
    BackgroundAttach::Request request;
    request.client = client_;
    request.database = config_.database.trimmed();
    request.login = {config_.user, config_.password, config_.role};
    request.timeout_s = config_.connect_timeout_s;
    if (connection_) {
        auto statements = std::make_shared<Statements>(std::move(*statements_));
        *statements_ = Statements{};
        request.release_first = [statements] { *statements = Statements{}; };
        request.doubtful = std::move(connection_);
    }
    attach_->Start(std::move(request));
}

void TDM412::TakeAttachment(AttachResult result) {
    if (result.lost) Log(QStringLiteral("Verbindung zur Datenbank verloren"));
    if (!result.connection) {
        Log(QStringLiteral("Datenbank %1 nicht erreichbar: %2")
                .arg(config_.database, result.error));
        return;
    }
    // Closed, closed for maintenance, or connected again meanwhile: the new attachment
    // is not needed and ends here.
    if (!opened_ || maintenance_ || connection_) return;
    connection_ = std::move(result.connection);
    suspect_ = false;
    since_reconnect_.invalidate();
    if (!result.kept) Log(QStringLiteral("Verbindung zur Datenbank wiederhergestellt"));
    ScheduleSpool(true);
}

void TDM412::LoadOrderList() {
    order_list_.clear();
    if (!EnsureConnected()) return;
    try {
        FbTransaction transaction(*connection_, FbTransactionKind::Read);
        FbStatement statement(*connection_, transaction,
                              QStringLiteral("SELECT AUFTRAGKEY, VERSUCHSNR FROM AUFTRAEGE "
                                             "ORDER BY UPPER(VERSUCHSNR)"));
        auto cursor = statement.Open(transaction, nullptr, {FbType::Int32, FbType::Text});
        while (cursor->Next())
            order_list_.push_back({IntValueOf(cursor->Row(), 0), cursor->Row().Text(1)});
        cursor->Close();
        transaction.Commit();
    } catch (const FbError& e) {
        NoteFailure(QStringLiteral("Auftragsliste"), e.Text());
    }
}

bool TDM412::LoadOrderHeader(int32_t key, TVersuchskopfDaten& header) {
    if (!EnsureConnected()) return false;
    try {
        FbTransaction transaction(*connection_, FbTransactionKind::Read);
        FbStatement statement(*connection_, transaction,
                              QStringLiteral("SELECT %1 FROM AUFTRAEGE WHERE AUFTRAGKEY = ?")
                                  .arg(ColumnList(AllOrderColumns())));
        FbMessage params(*client_, {{FbType::Int32}});
        params.SetInt(0, key);
        auto cursor = statement.Open(transaction, &params, OrderRowTypes());
        const bool found = cursor->Next();
        if (found)
            ReadOrderRow(cursor->Row(), header);
        else
            ResetOrderHeader(header, true);
        cursor->Close();
        transaction.Commit();
        return found && header.auftragkey == key;
    } catch (const FbError& e) {
        NoteFailure(QStringLiteral("Auftragskopf %1 lesen").arg(key), e.Text());
        return false;
    }
}

bool TDM412::SaveOrderHeader(TVersuchskopfDaten& header, bool is_new) {
    if (is_new) {
        for (int position = 1; position <= model::kPositionCount; ++position) {
            const size_t i = model::PositionIndex(position);
            if (!model::HasNoGateVoltages(header.regelung))
                header.gatespannungen_bt[i] = header.gatespannung;
            header.belegung[i] = header.belegung_aktuell[i];
        }
    }
    // Cut at the end, the newest documentation lines would be lost first.
    if (FitHistory(header.kommentar) && history_cut_) history_cut_(header.versuchsnr);
    if (!EnsureConnected()) return false;
    try {
        FbTransaction transaction(*connection_, FbTransactionKind::Write);
        std::vector<int> columns = SavedOrderColumns(is_new);
        TVersuchskopfDaten row = header;
        QString sql;
        if (is_new) {
            FbStatement next_key(*connection_, transaction,
                                 QStringLiteral("SELECT GEN_ID(GEN_AUFTRAGKEY, 1) FROM "
                                                "RDB$DATABASE"));
            auto cursor = next_key.Open(transaction, nullptr, {FbType::Int64});
            if (!cursor->Next()) throw FbError(QStringLiteral("kein neuer Auftragsschlüssel"), 0);
            row.auftragkey = static_cast<int32_t>(cursor->Row().Int(0));
            cursor->Close();
            columns.insert(columns.begin(), kAuftragkey);
            QStringList marks;
            for (size_t i = 0; i < columns.size(); ++i)
                marks << QStringLiteral("?");
            sql = QStringLiteral("INSERT INTO AUFTRAEGE (%1) VALUES (%2)")
                      .arg(ColumnList(columns), marks.join(QStringLiteral(", ")));
        } else {
            QStringList assignments;
            for (int c : columns)
                assignments << QLatin1String(OrderColumns()[c].name) + QStringLiteral(" = ?");
            columns.push_back(kAuftragkey);
            sql = QStringLiteral("UPDATE AUFTRAEGE SET %1 WHERE AUFTRAGKEY = ?")
                      .arg(assignments.join(QStringLiteral(", ")));
        }
        FbMessage params(*client_, OrderParamFields(columns));
        BindOrderColumns(row, columns, params);
        FbStatement statement(*connection_, transaction, sql);
        statement.Execute(transaction, &params);
        transaction.Commit();
        if (is_new) header.auftragkey = row.auftragkey;
        return true;
    } catch (const FbError& e) {
        NoteFailure(QStringLiteral("Auftragskopf %1 speichern").arg(header.versuchsnr), e.Text());
        return false;
    }
}

bool TDM412::LoadChartData(int32_t key, TChartDaten& data) {
    if (is_closing_ && is_closing_()) return false;
    if (!EnsureConnected()) return false;
    try {
        FbTransaction transaction(*connection_, FbTransactionKind::Read);
        const ChartReadResult result = ReadChartData(*connection_, transaction, key, data);
        transaction.Commit();
        return result == ChartReadResult::Rows;
    } catch (const FbError& e) {
        NoteFailure(QStringLiteral("Messdaten von Auftrag %1 lesen").arg(key), e.Text());
        model::ResetChartData(data);
        return false;
    }
}

InsertResult TDM412::InsertMeasurement(const TMessdatensatz& record) {
    return Insert(record, RecordKind::Measurement);
}

InsertResult TDM412::InsertEvent(const TMessdatensatz& record) {
    return Insert(record, RecordKind::Event);
}

InsertResult TDM412::Insert(const TMessdatensatz& record, RecordKind kind) {
    if (record.auftragkey == 0) return InsertResult::NotAttempted;
    if (!EnsureConnected()) return InsertResult::Failed;
    const bool measurement = kind == RecordKind::Measurement;
    auto& statement = measurement ? statements_->measurement : statements_->event;
    auto& params = measurement ? statements_->measurement_params : statements_->event_params;
    try {
        FbTransaction transaction(*connection_, FbTransactionKind::Procedure);
        if (!statement) {
            try {
                statement = std::make_unique<FbStatement>(
                    *connection_, transaction,
                    QLatin1String(measurement ? kInsertMeasurementSql : kInsertEventSql));
                params = std::make_unique<FbMessage>(
                    *client_, MeasurementParamFields(measurement ? 32 : kEventParams));
            } catch (const FbError& e) {
                statement.reset();
                NoteFailure(QStringLiteral("Einfügen vorbereiten"), e.Text());
                return InsertResult::NotAttempted;
            }
        }
        BindRecord(record, *params);
        statement->Execute(transaction, params.get());
        transaction.Commit();
        return InsertResult::Stored;
    } catch (const FbError& e) {
        NoteFailure(QStringLiteral("Datensatz von Auftrag %1 Zyklus %2 einfügen")
                        .arg(record.auftragkey)
                        .arg(record.zyklusnr),
                    e.Text());
        return InsertResult::Failed;
    }
}

TDM412::SpooledOutcome TDM412::InsertSpooled(const SpoolEntry& entry) {
    const TMessdatensatz& r = entry.record;
    const bool measurement = entry.kind == RecordKind::Measurement;
    FbTransaction transaction(*connection_, FbTransactionKind::Procedure);
    if (!statements_->exists) {
        statements_->exists = std::make_unique<FbStatement>(*connection_, transaction,
                                                            QLatin1String(kRecordExistsSql));
        statements_->exists_params =
            std::make_unique<FbMessage>(*client_, std::vector<FbField>{{FbType::Int32},
                                                                       {FbType::Timestamp},
                                                                       {FbType::Int32},
                                                                       {FbType::Int32},
                                                                       {FbType::Int32}});
    }
    if (!statements_->order_exists) {
        statements_->order_exists = std::make_unique<FbStatement>(*connection_, transaction,
                                                                  QLatin1String(kOrderExistsSql));
        statements_->order_exists_params =
            std::make_unique<FbMessage>(*client_, std::vector<FbField>{{FbType::Int32}});
    }
    FbMessage& order = *statements_->order_exists_params;
    order.SetInt(0, r.auftragkey);
    auto order_cursor = statements_->order_exists->Open(transaction, &order, {FbType::Int64});
    const bool order_there = order_cursor->Next() && order_cursor->Row().Int(0) > 0;
    order_cursor->Close();
    if (!order_there) {
        transaction.Commit();
        return SpooledOutcome::OrderGone;
    }
    FbMessage& check = *statements_->exists_params;
    check.SetInt(0, r.auftragkey);
    check.SetTimestamp(1, r.zeitpunkt);
    check.SetInt(2, r.zyklusnr);
    check.SetInt(3, r.bauteilnr);
    check.SetInt(4, r.ereignisnr);
    auto cursor = statements_->exists->Open(transaction, &check, {FbType::Int64});
    const bool stored_before = cursor->Next() && cursor->Row().Int(0) > 0;
    cursor->Close();
    if (!stored_before) {
        FbStatement insert(*connection_, transaction,
                           QLatin1String(measurement ? kInsertMeasurementSql : kInsertEventSql));
        FbMessage params(*client_, MeasurementParamFields(measurement ? 32 : kEventParams));
        BindRecord(r, params);
        insert.Execute(transaction, &params);
    }
    transaction.Commit();
    return stored_before ? SpooledOutcome::StoredBefore : SpooledOutcome::Stored;
}

int TDM412::RetrySpool(int limit) {
    if (spool_.IsEmpty()) return 0;
    if (!EnsureConnected()) return spool_.Count();
    int done = 0;
    int rejected = 0;
    for (const SpoolEntry& entry : spool_.Entries()) {
        if (done >= limit) break;
        try {
            if (InsertSpooled(entry) == SpooledOutcome::OrderGone) {
                if (!spool_.Reject(entry)) {
                    Log(QStringLiteral("Zwischenspeicher: abgewiesener Datensatz nicht ablegbar"));
                    break;
                }
                Log(QStringLiteral("Datensatz von Auftrag %1 Zyklus %2: Auftrag nicht mehr in der "
                                   "Datenbank, abgelegt in %3")
                        .arg(entry.record.auftragkey)
                        .arg(entry.record.zyklusnr)
                        .arg(spool_.RejectedPath()));
                ++rejected;
            }
            ++done;
        } catch (const FbError& e) {
            if (!connection_->Ping()) {
                NoteFailure(QStringLiteral("Zwischenspeicher nachtragen"), e.Text());
                break;
            }
            // The database answers but refuses this record: it would block every record
            // behind it for ever. Keep it in the rejected file instead.
            if (!spool_.Reject(entry)) {
                Log(QStringLiteral("Zwischenspeicher: abgewiesener Datensatz nicht ablegbar"));
                break;
            }
            Log(QStringLiteral("Datensatz von Auftrag %1 Zyklus %2 abgewiesen (%3), abgelegt in %4")
                    .arg(entry.record.auftragkey)
                    .arg(entry.record.zyklusnr)
                    .arg(e.Text(), spool_.RejectedPath()));
            ++done;
            ++rejected;
        }
    }
    if (done > 0) {
        // A rejected record must not be found in the spool again after a restart, or it
        // would be filed twice; stored ones are recognised, so their lines may wait.
        const bool written = rejected > 0 ? spool_.DropFront(done) : spool_.MarkStored(done);
        if (!written)
            Log(QStringLiteral("Zwischenspeicher nicht aktualisierbar: ") + spool_.Path());
        if (spool_.IsEmpty() || !spool_note_.isValid() || spool_note_.elapsed() >= 10000) {
            Log(QStringLiteral("Zwischenspeicher: %1 Datensätze nachgetragen, %2 warten noch")
                    .arg(done - rejected)
                    .arg(spool_.Count()));
            spool_note_.start();
        }
    }
    return spool_.Count();
}

StoreOutcome TDM412::StoreRecord(const TMessdatensatz& record, RecordKind kind) {
    StoreOutcome outcome;
    if (record.auftragkey == 0) {
        outcome.spool_count = spool_.Count();
        return outcome;
    }
    if (!spool_.IsEmpty()) {
        const int before = spool_.Count();
        RetrySpool(config_.spool_records_per_turn);
        outcome.drained = before - spool_.Count();
    }
    // Records keep their order: while older ones wait, a new one waits behind them.
    outcome.result = spool_.IsEmpty() ? Insert(record, kind) : InsertResult::Failed;
    if (outcome.result != InsertResult::Stored) {
        if (spool_.Append({kind, record}))
            outcome.spooled = true;
        else
            Log(QStringLiteral("Datensatz von Auftrag %1 Zyklus %2 verloren: Zwischenspeicher %3 "
                               "nicht beschreibbar")
                    .arg(record.auftragkey)
                    .arg(record.zyklusnr)
                    .arg(spool_.Path()));
    }
    outcome.spool_count = spool_.Count();
    ScheduleSpool(outcome.drained > 0);
    return outcome;
}

bool TDM412::DeleteTest(int32_t key, QStringList& log) {
    const QString delete_order =
        QStringLiteral("delete from Auftraege where auftragkey = %1").arg(key);
    const QString delete_records =
        QStringLiteral("delete from Messdaten where auftragkey = %1").arg(key);
    QStringList attempted{delete_order};
    bool ok = false;
    if (EnsureConnected()) {
        try {
            FbTransaction transaction(*connection_, FbTransactionKind::Write);
            connection_->ExecuteImmediate(transaction, delete_order);
            attempted << delete_records;
            connection_->ExecuteImmediate(transaction, delete_records);
            transaction.Commit();
            ok = true;
        } catch (const FbError& e) {
            NoteFailure(QStringLiteral("Versuch %1 löschen").arg(key), e.Text());
        }
    }
    if (ok)
        log << delete_order << QLatin1String(kCommitLine) << delete_records
            << QLatin1String(kCommitLine);
    else
        log << attempted;
    return ok;
}

void TDM412::ResetOrderHeader(TVersuchskopfDaten& header, bool full) const {
    model::ResetOrderHeader(header, full, program_start_);
}

TDM412::AttachmentFactory TDM412::MakeAttachmentFactory() const {
    if (client_ == nullptr || !opened_) return {};
    const FbClient* client = client_;
    const QString database = config_.database.trimmed();
    const FbLogin login{config_.user, config_.password, config_.role};
    const int timeout_s = config_.connect_timeout_s;
    return [client, database, login, timeout_s] {
        return FbConnection::Attach(*client, database, login, timeout_s);
    };
}

void TDM412::CloseForMaintenance() {
    maintenance_ = true;
    Disconnect();
}

bool TDM412::ReopenAfterMaintenance() {
    maintenance_ = false;
    since_reconnect_.invalidate();
    if (!opened_ || !Connect(false)) return false;
    RetrySpool(config_.spool_records_per_turn);
    ScheduleSpool(true);
    LoadOrderList();
    return true;
}

} // namespace prx::store
