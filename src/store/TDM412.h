#pragma once
// The data module: the station's one way to its database. It owns the connection, opens
// (and, for a local file, creates) the database, runs an update script left in the config
// folder, and offers every operation the station needs on orders and records. Records the
// database cannot take go to a spool file and are written as soon as it answers again.
//
// Main thread only. Failures are handled as the station needs them: order saves and
// inserts report a result and never throw; details go to the injected log.

#include "model/TChartDaten.h"
#include "model/TMessdatensatz.h"
#include "model/TVersuchskopfDaten.h"
#include "store/BackgroundAttach.h"
#include "store/DatabaseConfig.h"
#include "store/DatabaseLocation.h"
#include "store/RecordSpool.h"

#include <QDate>
#include <QElapsedTimer>
#include <QString>
#include <QStringList>
#include <functional>
#include <limits>
#include <memory>
#include <vector>

class QTimer;

namespace prx::store {

class FbClient;
class FbConnection;
class FbStatement;
class FbMessage;

// Shown to the operator when the database cannot be opened at start-up; the program
// then ends.
inline constexpr const char* kCannotOpenDatabaseText = "Kann Datenbank nicht öffnen";

// The measurement query of the table page and the export: every record of one order
// (the parameter) in time order.
inline constexpr const char* kMeasurementQuery = "SELECT * FROM MESSDATEN \n"
                                                 "where Auftragkey = ?\n"
                                                 "order by Zeitpunkt";

// Result of an insert. The numbers are those existing tools expect.
enum class InsertResult {
    NotAttempted = 0, // order key 0, or the statement could not be prepared
    Stored = 2,       // executed and committed
    Failed = 3,       // binding, executing or committing failed
};

struct TAuftragsKeyID {
    int32_t auftragkey = 0;
    QString versuchsnr;
};

// What happened to one record handed to StoreRecord.
struct StoreOutcome {
    InsertResult result = InsertResult::NotAttempted;
    bool spooled = false; // the record waits in the spool
    int spool_count = 0;  // records waiting after this call
    int drained = 0;      // spooled records written by this call
};

class TDM412 {
public:
    using LogSink = std::function<void(const QString& text)>;

    explicit TDM412(DatabaseConfig config, LogSink log = {},
                    QDate program_start = QDate::currentDate());
    ~TDM412();
    TDM412(const TDM412&) = delete;
    TDM412& operator=(const TDM412&) = delete;

    // Connects (creating a missing local database with the schema), runs UPDATE.SQL if the
    // config folder holds one, writes records left in the spool and loads the order list.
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

    void LoadOrderList();
    const std::vector<TAuftragsKeyID>& OrderList() const { return order_list_; }

    // Reads the order row of `key`. No row: `header` is fully reset and the result false.
    bool LoadOrderHeader(int32_t key, model::TVersuchskopfDaten& header);
    // Writes `header` as a new row (key from GEN_AUFTRAGKEY, written back into `header`)
    // or over the row of its key. A new order gets the master gate voltage at every
    // position (unless mode D) and its occupancy at creation — in `header` too. A history
    // longer than its column loses its oldest lines, in `header` too.
    bool SaveOrderHeader(model::TVersuchskopfDaten& header, bool is_new);
    // Fills `data` from the order's cycle data and limit-error rows in time order. True
    // when the order has any row at all.
    bool LoadChartData(int32_t key, model::TChartDaten& data);

    InsertResult InsertMeasurement(const model::TMessdatensatz& record);
    InsertResult InsertEvent(const model::TMessdatensatz& record);
    // Stores a record through the spool: records still waiting are written first (so the
    // order is kept), a record that cannot be stored is spooled.
    StoreOutcome StoreRecord(const model::TMessdatensatz& record, RecordKind kind);
    // Keeps a controller reply that cannot become a record (no order key) in the spool's
    // rejected file, so nothing the controller handed out is lost silently.
    bool RejectReply(const QString& text) { return spool_.RejectRaw(text.toLatin1()); }
    // Writes waiting records while the database takes them, at most `limit`; returns how
    // many are left. Records of an order deleted meanwhile go to the rejected file.
    int RetrySpool(int limit = std::numeric_limits<int>::max());
    // Waiting records are tried again every `ms` even when no record arrives, and then
    // written `per_turn` at a time, one step per turn of the event loop.
    void SetSpoolRetry(int ms, int per_turn);
    // A connection attempt to a database server runs in the background.
    bool IsReconnecting() const { return attach_ && attach_->IsRunning(); }
    int SpoolCount() const { return spool_.Count(); }
    const RecordSpool& Spool() const { return spool_; }

    // Deletes the order row and all its records in one transaction, so a failure leaves
    // neither half. `log` gets each statement and, once committed, the commit lines.
    bool DeleteTest(int32_t key, QStringList& log);

    void ResetOrderHeader(model::TVersuchskopfDaten& header, bool full) const;

    // Backup and restore: the connection is closed meanwhile; records go to the spool.
    void CloseForMaintenance();
    bool ReopenAfterMaintenance();

    const DatabaseConfig& Config() const { return config_; }
    const DatabaseLocation& Location() const { return location_; }
    // The loaded client library (after Open()).
    const FbClient* Client() const { return client_; }

    // Opens further attachments to the same database with the module's settings, from any
    // thread, so long reads (the measurement table, the export) run beside the poll and
    // the record storage instead of blocking them. Empty before Open() succeeded. The
    // attachments throw FbError when they cannot be opened.
    using AttachmentFactory = std::function<std::unique_ptr<FbConnection>()>;
    AttachmentFactory MakeAttachmentFactory() const;

private:
    struct Statements;

    bool Connect(bool allow_create);
    void Disconnect();
    // A usable connection, reconnecting when it was lost (at most every
    // reconnect_interval_ms). False while closed for maintenance or unreachable. A server
    // database is checked and attached anew in the background: false meanwhile.
    bool EnsureConnected();
    void StartBackgroundAttach();
    void TakeAttachment(AttachResult result);
    // Keeps the spool draining: the next step at once while the database takes records,
    // else the retry timer while records wait.
    void ScheduleSpool(bool progress);
    void SpoolStep();
    void NoteFailure(const QString& what, const QString& error);
    void CreateDatabase();
    void RunUpdateScript();
    InsertResult Insert(const model::TMessdatensatz& record, RecordKind kind);
    enum class SpooledOutcome { Stored, StoredBefore, OrderGone };
    SpooledOutcome InsertSpooled(const SpoolEntry& entry);
    void Log(const QString& text) const;

    DatabaseConfig config_;
    DatabaseLocation location_;
    LogSink log_;
    QDate program_start_;
    std::function<bool()> is_closing_;
    std::function<void(const QString&)> history_cut_;
    std::function<bool(const QString&)> create_question_;
    const FbClient* client_ = nullptr;
    std::unique_ptr<FbConnection> connection_;
    std::unique_ptr<Statements> statements_;
    bool suspect_ = false;     // the last operation failed: check the connection first
    bool maintenance_ = false; // closed on purpose for backup/restore
    bool opened_ = false;      // Open() succeeded and Close() not called
    QElapsedTimer since_reconnect_;
    QElapsedTimer spool_note_; // the last log line about the drained spool
    QString last_error_;
    RecordSpool spool_;
    std::unique_ptr<BackgroundAttach> attach_;
    std::unique_ptr<QTimer> spool_timer_; // retry while records wait
    std::unique_ptr<QTimer> spool_step_;  // next step of a drain, on the next loop turn
    std::vector<TAuftragsKeyID> order_list_;
};

} // namespace prx::store
