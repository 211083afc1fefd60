#pragma once
// The data module: the station's one way to its database. It owns the connection, opens
// (and, for a local file, creates) the database, runs an update script left in the config
// folder, and offers every operation the station needs on orders and records. The bench's
// records and the saves of the order header that counts them are handed to its store
// worker, which stores them beside the window; records the database cannot take go to a
// spool file and are written as soon as it answers again.
//
// Main thread only. Failures are handled as the station needs them: order saves and
// inserts report a result and never throw; details go to the injected log.

#include "db/BackgroundAttach.h"
#include "db/DatabaseLocation.h"
#include "db/DbJobs.h"
#include "model/TChartDaten.h"
#include "model/TMessdatensatz.h"
#include "model/TVersuchskopfDaten.h"
#include "orders/OrderBook.h"
#include "store/DatabaseConfig.h"
#include "store/RecordSpool.h"
#include "store/StoreWorker.h"

#include <QDate>
#include <QElapsedTimer>
#include <QString>
#include <QStringList>
#include <functional>
#include <map>
#include <memory>
#include <mutex>
#include <vector>

namespace prx::db {
class FbClient;
class FbConnection;
class FbTransaction;
} // namespace prx::db

namespace prx::store {

class RecordWriter;

// Shown to the operator when the database cannot be opened at start-up; the program
// then ends.
inline constexpr const char* kCannotOpenDatabaseText = "Kann Datenbank nicht öffnen";

// The measurement query of the table page and the export: every record of one order
// (the parameter) in time order.
inline constexpr const char* kMeasurementQuery = "SELECT * FROM MESSDATEN \n"
                                                 "where Auftragkey = ?\n"
                                                 "order by Zeitpunkt";

class TDM412 : public OrderBook {
public:
    using LogSink = std::function<void(const QString& text)>;

    explicit TDM412(DatabaseConfig config, LogSink log = {},
                    QDate program_start = QDate::currentDate());
    ~TDM412() override;
    TDM412(const TDM412&) = delete;
    TDM412& operator=(const TDM412&) = delete;

    // Connects (creating a missing local database with the schema), runs UPDATE.SQL if the
    // config folder holds one, gives a database from before the bond wire table that table
    // (BondWireRows.h), writes records left in the spool and loads the order list.
    // False when the database cannot be opened (LastError() tells why).
    bool Open();
    // Ends the connection (the program is closing).
    void Close();
    bool IsOpen() const;
    const QString& LastError() const { return last_error_; }

    // While the station closes, chart data are not loaded any more.
    void SetClosingCheck(std::function<bool()> is_closing) { is_closing_ = std::move(is_closing); }
    // Asked (with the file's path) whether a missing local database file may be created
    // when the configuration does not allow it without asking; no question: not created.
    void SetCreateQuestion(std::function<bool(const QString&)> question) {
        create_question_ = std::move(question);
    }
    // Told the test number when a save had to drop the oldest history lines to fit.
    void SetHistoryCutNote(std::function<void(const QString&)> note) {
        history_cut_ = std::move(note);
    }

    void LoadOrderList() override;
    const std::vector<TAuftragsKeyID>& OrderList() const override { return order_list_; }

    // Reads the order row of `key` and its bond wire data. No row: `header` is fully reset
    // and the result false.
    // An order whose header save is still with the store worker reads as saved.
    bool LoadOrderHeader(int32_t key, model::TVersuchskopfDaten& header);
    // The same beside the window: reads order `key` on the background attachment into a
    // copy of `base` and hands `done` (on the main thread) the result and the header. False
    // when nothing was started (not open, closed for maintenance); `done` then never runs.
    using HeaderLoaded = std::function<void(bool found, model::TVersuchskopfDaten header)>;
    bool StartOrderHeaderLoad(int32_t key, model::TVersuchskopfDaten base, HeaderLoaded done);
    // Writes `header` as a new row (key from GEN_AUFTRAGKEY, written back into `header`)
    // or over the row of its key. A new order gets the master gate voltage at every
    // position (unless mode D) and its occupancy at creation — in `header` too. A history
    // longer than its column loses its oldest lines, in `header` too. The bond wire data
    // go in the same commit.
    bool SaveOrderHeader(model::TVersuchskopfDaten& header, bool is_new) override;
    // Fills `data` from the order's cycle data and limit-error rows in time order. True
    // when the order has any row at all.
    bool LoadChartData(int32_t key, model::TChartDaten& data);

    // Stored at once on the module's own attachment (tools and checks; the bench's records
    // go through StoreRecord).
    InsertResult InsertMeasurement(const model::TMessdatensatz& record);
    InsertResult InsertEvent(const model::TMessdatensatz& record);

    // Hands a record to the store worker and returns at once with its ticket (0: not
    // handed over — order key 0, or the module is not open). Store().RecordSettled tells
    // what became of it: stored, or spooled until the database takes it.
    // `running_number`: the controller's number of the record in its order (0: none), kept
    // with a spooled record.
    uint64_t StoreRecord(const model::TMessdatensatz& record, RecordKind kind,
                         int32_t running_number = 0);
    // Hands a save of `header` (an update of its row) to the store worker, behind the
    // records handed over before it; Store().HeaderSaved tells the result. A history
    // longer than its column loses its oldest lines, in `header` too.
    uint64_t QueueOrderHeaderSave(model::TVersuchskopfDaten& header);
    // Keeps a controller reply that cannot become a record (no order key) in the spool's
    // rejected file, so nothing the controller handed out is lost silently.
    void RejectReply(const QString& text);
    // Waiting records are tried again every `ms` while none of them goes in, and written
    // `per_turn` to a commit.
    void SetSpoolRetry(int ms, int per_turn);
    // An attempt to reach a lost database server runs in the background.
    bool IsReconnecting() const;
    int SpoolCount() const { return store_->SpoolCount(); }
    // What the spool of an earlier run held that was no record any more (empty: nothing),
    // for the operator to see once.
    const QString& DamagedSpoolText() const { return damaged_spool_text_; }
    QString SpoolPath() const { return config_.SpoolFile(); }
    QString RejectedPath() const { return SpoolPath() + QStringLiteral(".rejected"); }
    StoreWorker& Store() { return *store_; }
    const StoreWorker& Store() const { return *store_; }

    // Deletes the order row (with its bond wire data) and all its records in one
    // transaction, so a failure leaves neither half. `log` gets each statement and, once
    // committed, the commit lines.
    bool DeleteTest(int32_t key, QStringList& log);

    void ResetOrderHeader(model::TVersuchskopfDaten& header, bool full) const;

    // Backup and restore: the connections are closed meanwhile; records go to the spool.
    void CloseForMaintenance();
    bool ReopenAfterMaintenance();
    // A restore on a server made a new database the station's (the old one cannot be
    // renamed there): the module, its store worker and every attachment factory, also
    // those handed out before, use `database` from now on. While closed for maintenance.
    void SwitchDatabase(const QString& database);

    const DatabaseConfig& Config() const { return config_; }
    const db::DatabaseLocation& Location() const { return location_; }
    // The loaded client library (after Open()).
    const db::FbClient* Client() const { return client_; }
    // The database holds the bond wire table (after Open()); without it the bond wire data
    // read as not given and are not stored.
    bool HasBondWireTable() const { return bond_wire_table_; }

    // Opens further attachments to the same database with the module's settings, from any
    // thread, so long reads (the measurement table, the export) run beside the poll and
    // the record storage instead of blocking them. Empty before Open() succeeded. The
    // attachments throw FbError when they cannot be opened.
    using AttachmentFactory = db::AttachmentFactory;
    AttachmentFactory MakeAttachmentFactory() const;

private:
    bool Connect(bool allow_create);
    void Disconnect();
    void DisconnectWithin(int deadline_ms);
    QString damaged_spool_text_;
    // Raises the counts of `header` to what the spool of an earlier run holds of it.
    void CountSpooledRecords(model::TVersuchskopfDaten& header);
    struct SpooledProgress {
        int32_t records = 0; // the highest running number
        int32_t cycles = 0;
        bool finished = false;
    };
    std::map<int32_t, SpooledProgress> spooled_progress_; // by order key, from the start
    // A usable connection, reconnecting when it was lost (at most every
    // reconnect_interval_ms). False while closed for maintenance or unreachable. A server
    // database is checked and attached anew in the background: false meanwhile.
    bool EnsureConnected();
    void StartBackgroundAttach();
    void TakeAttachment(db::AttachResult result);
    void StartStoreWorker();
    void NoteHeaderSaved(uint64_t ticket, int32_t key, bool saved);
    void NoteFailure(const QString& what, const QString& error);
    void CreateDatabase();
    void RunUpdateScript();
    void PrepareBondWireTable();
    std::function<void(const QString&)> BondWireNote(const QString& test_number) const;
    // What a read order row needs of the module: saves still with the store worker, counts
    // of spooled records. False when not found (`header` then reset).
    bool FinishOrderHeader(int32_t key, bool found, model::TVersuchskopfDaten& header);
    void StartJobs();
    void StopJobs(int wait_ms, bool tell_waiting = false);
    void PrepareCycleIndex();
    InsertResult Insert(const model::TMessdatensatz& record, RecordKind kind);
    void Log(const QString& text) const;

    DatabaseConfig config_;
    db::DatabaseLocation location_;
    LogSink log_;
    QDate program_start_;
    std::function<bool()> is_closing_;
    std::function<void(const QString&)> history_cut_;
    std::function<bool(const QString&)> create_question_;
    const db::FbClient* client_ = nullptr;
    std::unique_ptr<db::FbConnection> connection_;
    std::unique_ptr<RecordWriter> writer_;
    bool suspect_ = false;     // the last operation failed: check the connection first
    bool maintenance_ = false; // closed on purpose for backup/restore
    bool opened_ = false;      // Open() succeeded and Close() not called
    bool bond_wire_table_ = false;
    QElapsedTimer since_reconnect_;
    QString last_error_;
    std::unique_ptr<db::BackgroundAttach> attach_;
    // The database the attachment factories reach, followed by those already handed out.
    struct SharedName {
        std::mutex mutex;
        QString database;
    };
    std::shared_ptr<SharedName> attach_name_ = std::make_shared<SharedName>();
    std::unique_ptr<StoreWorker> store_;
    std::unique_ptr<db::DbJobs> jobs_;
    // Header saves handed over and not yet confirmed, newest per order.
    struct HandedHeader {
        uint64_t ticket = 0;
        model::TVersuchskopfDaten header;
    };
    std::map<int32_t, HandedHeader> handed_headers_;
    std::vector<TAuftragsKeyID> order_list_;
};

} // namespace prx::store
