#pragma once
// Turns a cycle-record reply ("D") into stored data: the current order's counters follow
// the record, the record and then the order header that counts it are handed to the data
// module's store worker (which stores them, or spools the record while the database does
// not answer, so it is never lost), and the record goes into the trend chart data at once.
// Storage failures go to the traffic log when the worker reports them.
//
// The live state, the order loading, the parameter panel and the message texts belong to
// others; they are reached through the hooks. The station clears its busy flag and asks
// for the next status itself when this returns.

#include "bench/CycleRecordSink.h"
#include "model/TChartDaten.h"
#include "model/TMessdatensatz.h"
#include "model/TVersuchskopfDaten.h"
#include "store/TDM412.h"

#include <QMetaObject>
#include <QString>
#include <QTimer>
#include <cstdint>
#include <deque>
#include <functional>
#include <map>

namespace prx::bench {

// What a "D" reply says beyond the record itself.
struct CycleReplyFields {
    int32_t order_key = 0;             // field 1, also the controller's order key
    int32_t running_record_number = 0; // field 3
    int32_t gate_voltage_setting = 0;  // field 27, measurement records only
};

// Fills fields 1..7 of `record` (event text excepted) and, for a measurement record
// (position > 0), its values from fields 8..34 with their scales. An event record leaves
// the values as they were. Missing or malformed fields read 0.
CycleReplyFields DecodeCycleReply(const QString& payload, model::TMessdatensatz& record);

struct CycleRecordHooks {
    // Field 1 of every record is the controller's order key (and decides whether a test
    // counts as registered).
    std::function<void(int32_t key)> set_controller_order_key;
    // Makes another order the current one (header, calibration and chart data) and
    // refreshes the status display.
    std::function<void(int32_t key)> load_order;
    // The record has arrived: the next status reply decides whether more are waiting.
    std::function<void()> clear_data_request;
    // The parameter panel shows what the record changed: counters, finished flag and the
    // gate voltage of the record's position (0 for none).
    std::function<void(int position)> show_progress;
    // The chart data grew; the trend charts repaint.
    std::function<void()> charts_changed;
    // The record went into the chart data at `time` (seconds since the epoch); `ticket`:
    // its hand-over to the store worker (0: not handed over).
    std::function<void(const model::TMessdatensatz& record, double time, uint64_t ticket)>
        record_charted;
    // Every record handed over is on disk now: the next one may be fetched.
    std::function<void()> records_settled;
    // A traffic log entry without direction mark.
    std::function<void(const QString& line)> storage_log;
    // Text of an event or error number; with `notify` a marked number is also mailed.
    std::function<QString(int32_t number, bool notify)> message_text;
    // The controller's running record numbers skipped `first` to `last`: records of the
    // order that never arrived.
    std::function<void(int32_t first, int32_t last)> records_missing;
    // Neither the database nor the spool took a record (`true`): the station keeps it,
    // hands it over again now and then, and fetches nothing more meanwhile; `false` once
    // every record kept back is stored or spooled.
    std::function<void(bool held)> records_held_back;
    // What the controller's running numbers of the current order add to (a controller
    // that numbers afresh counts on from the order's count); none: 0.
    std::function<int32_t()> record_number_base;
    // The order a record asked for (load_order) is still being read: the record waits
    // until ResumeParked.
    std::function<bool()> order_loading;
};

class CycleRecordProcessor : public CycleRecordSink {
public:
    // `order` and `charts` are the station's current order and its chart data; they stay
    // the same objects when another order is loaded into them.
    CycleRecordProcessor(model::TVersuchskopfDaten& order, model::TChartDaten& charts,
                         store::TDM412& dm, CycleRecordHooks hooks);
    ~CycleRecordProcessor() override;
    CycleRecordProcessor(const CycleRecordProcessor&) = delete;
    CycleRecordProcessor& operator=(const CycleRecordProcessor&) = delete;

    void ProcessCycleReply(const QString& payload) override;
    // The next record may be fetched: every record handed over is stored or spooled.
    bool ReadyForNext() const override {
        return handed_.empty() && kept_back_.empty() && parked_.empty();
    }
    // The order the waiting records asked for is current (or found missing): they go on,
    // in the order they came.
    void ResumeParked();
    bool IsRepeat(const QString& payload) const override;
    // Records that neither the database nor the spool took, held until one of them does.
    int KeptBack() const { return static_cast<int>(kept_back_.size()); }
    // How often a record kept back is handed over again (tests shorten it).
    void SetRetryInterval(int ms) { retry_.setInterval(ms); }
    static constexpr int kRetryMs = 3000;
    // Replaces the hook told of every record that went into the chart data.
    void SetChartedHook(decltype(CycleRecordHooks::record_charted) hook) {
        hooks_.record_charted = std::move(hook);
    }

    // The record of the last reply (one record, reused for every reply).
    const model::TMessdatensatz& Record() const { return record_; }

private:
    // A record handed over, with what its failure line names.
    struct Handed {
        uint64_t ticket = 0;
        bool measurement = false;
        QString test_number;
        int32_t cycles = 0;
        model::TMessdatensatz record; // handed over again while nobody takes it
        int32_t number = 0;           // its running number in the numbering of its order
    };

    void Log(const QString& line) const;
    void OnRecordSettled(const store::StoreOutcome& outcome);
    void OnHeaderSaved(uint64_t ticket, bool saved);
    void OnSpoolCount(int count);
    void HandOverKeptBack();

    model::TVersuchskopfDaten& order_;
    model::TChartDaten& charts_;
    store::TDM412& dm_;
    CycleRecordHooks hooks_;
    model::TMessdatensatz record_;
    std::deque<Handed> handed_;
    std::deque<Handed> kept_back_;
    std::deque<QString> parked_; // records waiting for their order to be read
    // The last records taken, as received: a copy of one of them is a repeat. A record
    // carries its order, running number, time and cycle, so no new record equals one.
    std::deque<QString> recent_;
    static constexpr size_t kRecentRecords = 64;
    bool held_back_ = false;
    QTimer retry_;
    std::map<uint64_t, QString> header_saves_; // ticket → test number
    bool spool_waiting_ = false;
    QMetaObject::Connection settled_;
    QMetaObject::Connection header_saved_;
    QMetaObject::Connection spool_count_;
};

} // namespace prx::bench
