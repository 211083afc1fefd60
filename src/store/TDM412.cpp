#include "store/TDM412.h"

#include "db/FbClient.h"
#include "db/FbConnection.h"
#include "db/FbStatement.h"
#include "db/ScriptRunner.h"
#include "orders/BondWireRows.h"
#include "orders/ChangeDocumentation.h"
#include "orders/OrderColumns.h"
#include "orders/OrderRead.h"
#include "store/ChartDataQuery.h"
#include "store/RecordWriter.h"
#include "veklib/Codepage.h"

#include <QDeadlineTimer>
#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QFileInfo>
#include <QThread>
#include <future>
#include <ibase.h>
#include <thread>

namespace prx::store {

namespace {

// A delete waits this long at most for a row the store worker holds locked, trying again
// every few milliseconds.
constexpr int kDeleteLockWaitMs = 5000;
constexpr unsigned long kDeleteLockRetryMs = 20;

// The row is locked by another attachment's transaction that has not ended yet.
bool IsLockConflict(const db::FbError& e) {
    return e.Code() == isc_deadlock || e.Code() == isc_lock_conflict ||
           e.Code() == isc_update_conflict;
}

using model::TChartDaten;
using model::TMessdatensatz;
using model::TVersuchskopfDaten;

constexpr const char* kSchemaResource = ":/db/schema.sql";
constexpr const char* kUpdateScript = "UPDATE.SQL";
constexpr const char* kUpdateArchive = "UPDATES";
constexpr const char* kCommitLine = "commit. *************************";

int32_t IntValueOf(const db::FbMessage& row, int c) {
    return row.IsNull(c) ? 0 : static_cast<int32_t>(row.Int(c));
}

} // namespace

TDM412::TDM412(DatabaseConfig config, LogSink log, QDate program_start)
    : config_(std::move(config)), location_(db::LocateDatabase(config_.database)),
      log_(std::move(log)), program_start_(program_start),
      attach_(std::make_unique<db::BackgroundAttach>(
          [this](db::AttachResult result) { TakeAttachment(std::move(result)); })),
      store_(std::make_unique<StoreWorker>()) {
    QObject::connect(store_.get(), &StoreWorker::LogLine, store_.get(),
                     [this](const QString& text) { Log(text); });
    // The module's own attachment is checked before its next use, and attached anew as soon
    // as the database answers the worker again.
    QObject::connect(store_.get(), &StoreWorker::DatabaseLost, store_.get(),
                     [this] { suspect_ = true; });
    QObject::connect(store_.get(), &StoreWorker::DatabaseBack, store_.get(), [this] {
        if (!connection_ || suspect_) {
            since_reconnect_.invalidate();
            EnsureConnected();
        }
    });
    QObject::connect(
        store_.get(), &StoreWorker::HeaderSaved, store_.get(),
        [this](quint64 ticket, int key, bool saved) { NoteHeaderSaved(ticket, key, saved); });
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
    PrepareBondWireTable();
    PrepareCycleIndex();
    StartStoreWorker();
    StartJobs();
    LoadOrderList();
    return true;
}

void TDM412::Close() {
    // One deadline for all: the window's background reads (an idle thread ends at once, one
    // held by a silent server is left behind), the store worker's last records (stored, or
    // spooled once the deadline passes), then the window's own attachment. The attachment
    // gets what is left, and a moment more when nothing is: it holds no unwritten record.
    QElapsedTimer closing;
    closing.start();
    const auto left = [&] {
        return std::max<int>(config_.close_deadline_ms - static_cast<int>(closing.elapsed()), 0);
    };
    StopJobs(std::min(500, config_.close_deadline_ms));
    store_->Stop(left());
    handed_headers_.clear();
    DisconnectWithin(std::max(left(), 300));
    opened_ = false;
}

// A server that stopped answering (frozen, its network silent) must not keep the station
// from ending: the window's attachment is ended on a thread of its own, which is left to
// finish on its own (or with the process) when the deadline passes first.
void TDM412::DisconnectWithin(int deadline_ms) {
    if (!connection_) {
        writer_.reset();
        return;
    }
    auto done = std::make_shared<std::promise<void>>();
    std::future<void> ended = done->get_future();
    std::thread([writer = std::move(writer_), connection = std::move(connection_), done]() mutable {
        writer.reset();
        connection->Detach();
        connection.reset();
        done->set_value();
    }).detach();
    if (ended.wait_for(std::chrono::milliseconds(std::max(deadline_ms, 0))) !=
        std::future_status::ready)
        Log(QStringLiteral("Datenbank antwortet nicht: Verbindung beim Beenden aufgegeben"));
}

void TDM412::CountSpooledRecords(TVersuchskopfDaten& header) {
    const auto it = spooled_progress_.find(header.auftragkey);
    if (it == spooled_progress_.end()) return;
    const SpooledProgress& spooled = it->second;
    const bool raise = spooled.records > header.anzahldatensaetze ||
                       spooled.cycles > header.anzahlzyklenbisher ||
                       (spooled.finished && !header.abgeschlossen);
    if (!raise) return;
    header.anzahldatensaetze = std::max(header.anzahldatensaetze, spooled.records);
    header.anzahlzyklenbisher = std::max(header.anzahlzyklenbisher, spooled.cycles);
    header.abgeschlossen = header.abgeschlossen || spooled.finished;
    Log(QStringLiteral("Auftragskopf %1: Zähler aus dem Zwischenspeicher ergänzt (%2 Datensätze, "
                       "%3 Zyklen)")
            .arg(header.versuchsnr)
            .arg(header.anzahldatensaetze)
            .arg(header.anzahlzyklenbisher));
    QueueOrderHeaderSave(header);
}

void TDM412::StartStoreWorker() {
    auto spool = std::make_unique<RecordSpool>(config_.SpoolFile());
    // Records spooled when the station closed during an outage were counted by header saves
    // that never reached the database: an order loaded now counts them all the same.
    spooled_progress_.clear();
    for (const SpoolEntry& entry : spool->Entries()) {
        SpooledProgress& p = spooled_progress_[entry.record.auftragkey];
        p.records = std::max(p.records, entry.running_number);
        if (entry.kind == RecordKind::Measurement)
            p.cycles = std::max(p.cycles, entry.record.zyklusnr);
        p.finished = p.finished || entry.record.ereignisnr == 5 || entry.record.ereignisnr == 6;
    }
    if (!spool->IsEmpty())
        Log(QStringLiteral("Zwischenspeicher: %1 Datensätze aus einem früheren Lauf")
                .arg(spool->Count()));
    damaged_spool_text_.clear();
    if (spool->DamagedLines() > 0)
        damaged_spool_text_ =
            spool->DamagedKept()
                ? QStringLiteral("Zwischenspeicher: %1 unlesbare Zeilen, aufbewahrt in %2")
                      .arg(spool->DamagedLines())
                      .arg(spool->DamagedPath())
                : QStringLiteral("Zwischenspeicher: %1 unlesbare Zeilen, bleiben in %2")
                      .arg(spool->DamagedLines())
                      .arg(spool->Path());
    if (!damaged_spool_text_.isEmpty()) Log(damaged_spool_text_);
    StoreWorkerSettings settings;
    settings.attach = MakeAttachmentFactory();
    settings.database = config_.database;
    settings.connect_timeout_s = config_.connect_timeout_s;
    settings.statement_timeout_ms = config_.statement_timeout_ms;
    settings.spool_after_ms = config_.spool_after_ms;
    settings.reconnect_interval_ms = config_.reconnect_interval_ms;
    settings.spool_retry_interval_ms = config_.spool_retry_interval_ms;
    settings.spool_records_per_turn = config_.spool_records_per_turn;
    store_->Start(std::move(settings), std::move(spool));
}

void TDM412::SetSpoolRetry(int ms, int per_turn) {
    config_.spool_retry_interval_ms = ms;
    config_.spool_records_per_turn = std::max(per_turn, 1);
    store_->SetSpoolRetry(ms, per_turn);
}

bool TDM412::IsReconnecting() const {
    return (attach_ && attach_->IsRunning()) || store_->IsReconnecting();
}

bool TDM412::Connect(bool allow_create) {
    try {
        client_ = &db::FbClient::Load(config_.client_library, config_.lock_folder);
        if (allow_create && !location_.remote && !QFileInfo::exists(location_.path)) {
            // A typo or a moved file must not start a running test on an empty database.
            if (!config_.create_without_asking &&
                !(create_question_ && create_question_(location_.path)))
                throw db::FbError(QStringLiteral("Datenbankdatei fehlt: ") + location_.path, 0);
            CreateDatabase();
        } else {
            connection_ = db::FbConnection::Attach(*client_, config_.database.trimmed(),
                                                   {config_.user, config_.password, config_.role},
                                                   config_.connect_timeout_s);
        }
        suspect_ = false;
        return true;
    } catch (const db::FbError& e) {
        connection_.reset();
        last_error_ = e.Text();
        Log(QStringLiteral("Datenbank %1 nicht erreichbar: %2").arg(config_.database, e.Text()));
        return false;
    }
}

void TDM412::Disconnect() {
    writer_.reset();
    if (connection_) connection_->Detach();
    connection_.reset();
}

void TDM412::CreateDatabase() {
    QFile schema{QString::fromLatin1(kSchemaResource)};
    if (!schema.open(QIODevice::ReadOnly))
        throw db::FbError(QStringLiteral("Datenbankschema fehlt im Programm"), 0);
    const QString script = QString::fromUtf8(schema.readAll());
    QDir().mkpath(QFileInfo(location_.path).absolutePath());
    db::FbCreateOptions options;
    options.forced_writes = config_.forced_writes;
    connection_ = db::FbConnection::Create(*client_, location_.path,
                                           {config_.user, config_.password, config_.role}, options);
    const db::ScriptResult result = db::RunScript(*connection_, script);
    if (!result.ok) {
        // A database without its tables would be taken as ready at the next start.
        Disconnect();
        QFile::remove(location_.path);
        throw db::FbError(QStringLiteral("Datenbankschema: ") + result.error, 0);
    }
    Log(QStringLiteral("Neue Datenbank angelegt: %1 (Sperrordner %2)")
            .arg(location_.path, db::FbClient::LockFolder()));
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

    const db::ScriptResult result = db::RunScript(*connection_, script);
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

// A database made before the lab view gets the index of its records by order and cycle
// once, at the first start that finds it missing (seconds for a million records).
void TDM412::PrepareCycleIndex() {
    if (!connection_) return;
    const auto present = [this] {
        db::FbTransaction transaction(*connection_, db::FbTransactionKind::Read);
        db::FbStatement statement(*connection_, transaction,
                                  QStringLiteral("SELECT COUNT(*) FROM RDB$INDICES WHERE "
                                                 "RDB$INDEX_NAME = 'IX_MESSDATEN_AUFTRAG_ZYKLUS'"));
        auto cursor = statement.Open(transaction, nullptr, {db::FbType::Int64});
        const bool found = cursor->Next() && cursor->Row().Int(0) > 0;
        cursor->Close();
        transaction.Commit();
        return found;
    };
    try {
        if (present()) return;
        db::FbTransaction transaction(*connection_, db::FbTransactionKind::Write);
        transaction.ExecuteImmediate(
            QStringLiteral("CREATE DESCENDING INDEX IX_MESSDATEN_AUFTRAG_ZYKLUS ON MESSDATEN "
                           "(AUFTRAGKEY, ZYKLUSNR)"));
        transaction.Commit();
        Log(QStringLiteral("Index IX_MESSDATEN_AUFTRAG_ZYKLUS angelegt"));
    } catch (const db::FbError& e) {
        // Everything works without it; the lab view's trends only take longer.
        Log(QStringLiteral("Index IX_MESSDATEN_AUFTRAG_ZYKLUS fehlt und kann nicht angelegt "
                           "werden: %1")
                .arg(e.Text()));
    }
}

void TDM412::PrepareBondWireTable() {
    bond_wire_table_ = false;
    if (!connection_) return;
    try {
        if (CreateBondWireTableIfMissing(*connection_))
            Log(QStringLiteral("Tabelle %1 angelegt").arg(QLatin1String(kBondWireTable)));
        bond_wire_table_ = true;
    } catch (const db::FbError& e) {
        // The orders and records work as before; only the bond wire data cannot be kept.
        Log(QStringLiteral("Tabelle %1 fehlt und kann nicht angelegt werden: %2")
                .arg(QLatin1String(kBondWireTable), e.Text()));
    }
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
    db::BackgroundAttach::Request request;
    request.client = client_;
    request.database = config_.database.trimmed();
    request.login = {config_.user, config_.password, config_.role};
    request.timeout_s = config_.connect_timeout_s;
    if (connection_) {
        std::shared_ptr<RecordWriter> writer(std::move(writer_));
        request.release_first = [writer]() mutable { writer.reset(); };
        request.doubtful = std::move(connection_);
    }
    attach_->Start(std::move(request));
}

void TDM412::TakeAttachment(db::AttachResult result) {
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
}

void TDM412::LoadOrderList() {
    order_list_.clear();
    if (!EnsureConnected()) return;
    try {
        db::FbTransaction transaction(*connection_, db::FbTransactionKind::Read);
        db::FbStatement statement(*connection_, transaction,
                                  QStringLiteral("SELECT AUFTRAGKEY, VERSUCHSNR FROM AUFTRAEGE "
                                                 "ORDER BY UPPER(VERSUCHSNR)"));
        auto cursor = statement.Open(transaction, nullptr, {db::FbType::Int32, db::FbType::Text});
        while (cursor->Next())
            order_list_.push_back({IntValueOf(cursor->Row(), 0), cursor->Row().Text(1)});
        cursor->Close();
        transaction.Commit();
    } catch (const db::FbError& e) {
        NoteFailure(QStringLiteral("Auftragsliste"), e.Text());
    }
}

bool TDM412::LoadOrderHeader(int32_t key, TVersuchskopfDaten& header) {
    if (!EnsureConnected()) return false;
    try {
        const bool found = ReadOrderHeader(*connection_, bond_wire_table_, key, header,
                                           BondWireNote(header.versuchsnr));
        return FinishOrderHeader(key, found, header);
    } catch (const db::FbError& e) {
        NoteFailure(QStringLiteral("Auftragskopf %1 lesen").arg(key), e.Text());
        return false;
    }
}

bool TDM412::StartOrderHeaderLoad(int32_t key, TVersuchskopfDaten base, HeaderLoaded done) {
    if (!jobs_ || maintenance_) return false;
    const bool table = bond_wire_table_;
    return jobs_->Post(
        [this, key, table, base = std::move(base), done](db::FbConnection& connection) mutable {
            QString bond_wire_error;
            const bool found = ReadOrderHeader(connection, table, key, base,
                                               [&](const QString& e) { bond_wire_error = e; });
            return db::DbJobs::Step(
                [this, key, found, header = std::move(base), bond_wire_error, done]() mutable {
                    if (!bond_wire_error.isEmpty())
                        BondWireNote(header.versuchsnr)(bond_wire_error);
                    done(FinishOrderHeader(key, found, header), std::move(header));
                });
        },
        [this, key, done](const QString& error) {
            NoteFailure(QStringLiteral("Auftragskopf %1 lesen").arg(key), error);
            done(false, {});
        });
}

std::function<void(const QString&)> TDM412::BondWireNote(const QString& test_number) const {
    return [this, test_number](const QString& error) {
        Log(QStringLiteral("Bonddrahtdaten von %1 nicht lesbar: %2").arg(test_number, error));
    };
}

bool TDM412::FinishOrderHeader(int32_t key, bool found, TVersuchskopfDaten& header) {
    if (!found) {
        ResetOrderHeader(header, true);
        return false;
    }
    const auto handed = handed_headers_.find(key);
    if (handed != handed_headers_.end()) {
        // An order whose header save is still with the store worker reads as saved. The
        // calibration curves are not in the row; they stay as the caller has them.
        TVersuchskopfDaten newer = handed->second.header;
        newer.eichkurven = header.eichkurven;
        newer.eichdaten_vorhanden = header.eichdaten_vorhanden;
        header = std::move(newer);
    }
    CountSpooledRecords(header);
    return header.auftragkey == key;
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
        db::FbTransaction transaction(*connection_, db::FbTransactionKind::Write);
        std::vector<int> columns = SavedOrderColumns(is_new);
        TVersuchskopfDaten row = header;
        QString sql;
        if (is_new) {
            db::FbStatement next_key(*connection_, transaction,
                                     QStringLiteral("SELECT GEN_ID(GEN_AUFTRAGKEY, 1) FROM "
                                                    "RDB$DATABASE"));
            auto cursor = next_key.Open(transaction, nullptr, {db::FbType::Int64});
            if (!cursor->Next())
                throw db::FbError(QStringLiteral("kein neuer Auftragsschlüssel"), 0);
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
        db::FbMessage params(*client_, OrderParamFields(columns));
        BindOrderColumns(row, columns, params);
        db::FbStatement statement(*connection_, transaction, sql);
        statement.Execute(transaction, &params);
        try {
            BondWireRows(*connection_, bond_wire_table_)
                .Write(transaction, row.auftragkey, row.bonddraht);
        } catch (const db::FbError& e) {
            // The order itself is saved; the failed statement alone is undone.
            Log(QStringLiteral("Bonddrahtdaten von %1 nicht gespeichert: %2")
                    .arg(header.versuchsnr, e.Text()));
        }
        transaction.Commit();
        if (is_new) header.auftragkey = row.auftragkey;
        return true;
    } catch (const db::FbError& e) {
        NoteFailure(QStringLiteral("Auftragskopf %1 speichern").arg(header.versuchsnr), e.Text());
        return false;
    }
}

bool TDM412::LoadChartData(int32_t key, TChartDaten& data) {
    if (is_closing_ && is_closing_()) return false;
    if (!EnsureConnected()) return false;
    try {
        db::FbTransaction transaction(*connection_, db::FbTransactionKind::Read);
        const ChartReadResult result = ReadChartData(*connection_, transaction, key, data);
        transaction.Commit();
        return result == ChartReadResult::Rows;
    } catch (const db::FbError& e) {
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
    try {
        db::FbTransaction transaction(*connection_, db::FbTransactionKind::Procedure);
        if (!writer_) writer_ = std::make_unique<RecordWriter>(*connection_);
        try {
            writer_->Prepare(transaction, kind);
        } catch (const db::FbError& e) {
            NoteFailure(QStringLiteral("Einfügen vorbereiten"), e.Text());
            return InsertResult::NotAttempted;
        }
        writer_->Insert(transaction, record, kind);
        transaction.Commit();
        return InsertResult::Stored;
    } catch (const db::FbError& e) {
        NoteFailure(QStringLiteral("Datensatz von Auftrag %1 Zyklus %2 einfügen")
                        .arg(record.auftragkey)
                        .arg(record.zyklusnr),
                    e.Text());
        return InsertResult::Failed;
    }
}

uint64_t TDM412::StoreRecord(const TMessdatensatz& record, RecordKind kind,
                             int32_t running_number) {
    return store_->StoreRecord(record, kind, running_number);
}

uint64_t TDM412::QueueOrderHeaderSave(TVersuchskopfDaten& header) {
    // Cut at the end, the newest documentation lines would be lost first.
    if (FitHistory(header.kommentar) && history_cut_) history_cut_(header.versuchsnr);
    const uint64_t ticket = store_->SaveOrderHeader(header);
    if (ticket != 0) handed_headers_[header.auftragkey] = {ticket, header};
    return ticket;
}

void TDM412::NoteHeaderSaved(uint64_t ticket, int32_t key, bool saved) {
    const auto it = handed_headers_.find(key);
    // A save the database did not take now is still written once it is back; until then
    // the order reads as handed over.
    if (it != handed_headers_.end() && it->second.ticket == ticket && saved)
        handed_headers_.erase(it);
    if (store_->Idle()) handed_headers_.clear();
}

void TDM412::RejectReply(const QString& text) {
    store_->RejectReply(text.toLatin1());
}

bool TDM412::DeleteTest(int32_t key, QStringList& log) {
    const QString delete_order =
        QStringLiteral("delete from Auftraege where auftragkey = %1").arg(key);
    const QString delete_records =
        QStringLiteral("delete from Messdaten where auftragkey = %1").arg(key);
    QStringList attempted{delete_order};
    bool ok = false;
    // The store worker may be committing a save of this very order (the header it saved
    // when the order was loaded or edited): its row is locked for those milliseconds, and a
    // delete that does not wait would fail. A lock is waited out a few seconds; anything
    // else the database refuses ends the delete at once.
    QDeadlineTimer lock_deadline(kDeleteLockWaitMs);
    while (!ok && EnsureConnected()) {
        attempted = {delete_order};
        try {
            db::FbTransaction transaction(*connection_, db::FbTransactionKind::Write);
            // The bond wire data belong to the order row and go with it.
            if (bond_wire_table_) DeleteBondWireRow(transaction, key);
            transaction.ExecuteImmediate(delete_order);
            attempted << delete_records;
            transaction.ExecuteImmediate(delete_records);
            transaction.Commit();
            ok = true;
        } catch (const db::FbError& e) {
            if (IsLockConflict(e) && !lock_deadline.hasExpired()) {
                QThread::msleep(kDeleteLockRetryMs);
                continue;
            }
            NoteFailure(QStringLiteral("Versuch %1 löschen").arg(key), e.Text());
            break;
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
    const db::FbClient* client = client_;
    {
        const std::lock_guard lock(attach_name_->mutex);
        attach_name_->database = config_.database.trimmed();
    }
    const db::FbLogin login{config_.user, config_.password, config_.role};
    const int timeout_s = config_.connect_timeout_s;
    return [client, name = attach_name_, login, timeout_s] {
        QString database;
        {
            const std::lock_guard lock(name->mutex);
            database = name->database;
        }
        return db::FbConnection::Attach(*client, database, login, timeout_s);
    };
}

void TDM412::StartJobs() {
    jobs_ = std::make_unique<db::DbJobs>(MakeAttachmentFactory());
}

void TDM412::StopJobs(int wait_ms, bool tell_waiting) {
    if (!jobs_) return;
    // Out of the member first: a told job may ask for the next one.
    std::unique_ptr<db::DbJobs> jobs = std::move(jobs_);
    jobs->Shutdown(wait_ms, tell_waiting);
}

void TDM412::SwitchDatabase(const QString& database) {
    config_.database = database;
    location_ = db::LocateDatabase(database);
    const std::lock_guard lock(attach_name_->mutex);
    attach_name_->database = database.trimmed();
}

void TDM412::CloseForMaintenance() {
    maintenance_ = true;
    if (!store_->Suspend(config_.statement_timeout_ms))
        Log(QStringLiteral("Speicher-Verbindung nicht rechtzeitig beendet"));
    // A restore replaces the file under the window's background attachment too.
    StopJobs(config_.statement_timeout_ms, true);
    Disconnect();
}

bool TDM412::ReopenAfterMaintenance() {
    maintenance_ = false;
    since_reconnect_.invalidate();
    if (!opened_ || !Connect(false)) return false;
    // A restored backup may come from before the bond wire table and the cycle index.
    PrepareBondWireTable();
    PrepareCycleIndex();
    store_->Resume();
    StartJobs();
    LoadOrderList();
    return true;
}

} // namespace prx::store
