#include "bench/CycleRecordProcessor.h"

#include "store/StoreStatus.h"
#include "veklib/TextToolkit.h"

#include <algorithm>

namespace prx::bench {

namespace {

using veklib::CommaFieldInt;

// Events that end the test: "VersuchsEnde Dauer" and "VersuchsEnde User".
bool EndsTest(int32_t event) {
    return event == 5 || event == 6;
}

double Tenths(const QString& payload, int field) {
    return CommaFieldInt(payload, field) / 10.0;
}
double Millionths(const QString& payload, int field) {
    return CommaFieldInt(payload, field) / 1'000'000.0;
}

} // namespace

CycleReplyFields DecodeCycleReply(const QString& p, model::TMessdatensatz& r) {
    CycleReplyFields fields;
    fields.order_key = CommaFieldInt(p, 1);
    r.auftragkey = fields.order_key;
    r.zeitpunkt = veklib::ControllerTime(veklib::CommaField(p, 2));
    fields.running_record_number = CommaFieldInt(p, 3);
    r.zyklusnr = CommaFieldInt(p, 4);
    r.ereignisnr = CommaFieldInt(p, 5);
    r.bauteilnr = CommaFieldInt(p, 6);
    r.strang = CommaFieldInt(p, 7);
    if (r.bauteilnr <= 0) return fields;

    r.temp_max_a = Tenths(p, 8);
    r.temp_min_a = Tenths(p, 9);
    r.temp_max_b = Tenths(p, 10);
    r.temp_min_b = Tenths(p, 11);
    r.temp_maxkk = Tenths(p, 12);
    r.temp_minkk = Tenths(p, 13);
    r.vf_anfang = Tenths(p, 14);
    r.vf_ende = Tenths(p, 15);
    r.vm_anfang = Tenths(p, 16);
    r.vm_ende = Tenths(p, 17);
    r.tvm_anfang = Tenths(p, 18);
    r.tvm_ende = Tenths(p, 19);
    r.delta_tvm = Tenths(p, 20);
    r.ig = Tenths(p, 22);
    r.vg = CommaFieldInt(p, 23);
    r.rth_a = Millionths(p, 24);
    r.rth_b = Millionths(p, 25);
    r.funktion = static_cast<int16_t>(CommaFieldInt(p, 26));
    fields.gate_voltage_setting = CommaFieldInt(p, 27);
    r.durchfluss_bauteil = Tenths(p, 28);
    r.durchfluss_strang = Tenths(p, 29);
    r.summenstrom = Tenths(p, 30);
    r.spannung = Tenths(p, 31);
    r.vorlauftemperatur = Tenths(p, 32);
    r.ruecklauftemperatur = Tenths(p, 33);
    r.wassertemperatur = Tenths(p, 34);
    return fields;
}

CycleRecordProcessor::CycleRecordProcessor(model::TVersuchskopfDaten& order,
                                           model::TChartDaten& charts, store::TDM412& dm,
                                           CycleRecordHooks hooks)
    : order_(order), charts_(charts), dm_(dm), hooks_(std::move(hooks)) {
    store::StoreWorker& store = dm_.Store();
    settled_ = QObject::connect(&store, &store::StoreWorker::RecordSettled, &store,
                                [this](const store::StoreOutcome& o) { OnRecordSettled(o); });
    header_saved_ =
        QObject::connect(&store, &store::StoreWorker::HeaderSaved, &store,
                         [this](quint64 ticket, int, bool saved) { OnHeaderSaved(ticket, saved); });
    spool_count_ = QObject::connect(&store, &store::StoreWorker::SpoolCountChanged, &store,
                                    [this](int count) { OnSpoolCount(count); });
    spool_waiting_ = store.SpoolCount() > 0;
    retry_.setSingleShot(true);
    retry_.setInterval(kRetryMs);
    QObject::connect(&retry_, &QTimer::timeout, &retry_, [this] { HandOverKeptBack(); });
}

CycleRecordProcessor::~CycleRecordProcessor() {
    QObject::disconnect(settled_);
    QObject::disconnect(header_saved_);
    QObject::disconnect(spool_count_);
    // The station closes with records nobody took: one last hand-over (a stopped worker
    // writes them straight to the spool file, or logs them lost). Records still waiting
    // for their order to be read go the same way, under their own order.
    for (const QString& payload : parked_) {
        model::TMessdatensatz record;
        const CycleReplyFields fields = DecodeCycleReply(payload, record);
        dm_.StoreRecord(record,
                        record.IsMeasurement() ? store::RecordKind::Measurement
                                               : store::RecordKind::Event,
                        fields.running_record_number);
    }
    for (const Handed& kept : kept_back_)
        dm_.StoreRecord(kept.record,
                        kept.measurement ? store::RecordKind::Measurement
                                         : store::RecordKind::Event,
                        kept.number);
}

void CycleRecordProcessor::Log(const QString& line) const {
    if (hooks_.storage_log) hooks_.storage_log(line);
}

bool CycleRecordProcessor::IsRepeat(const QString& payload) const {
    return std::find(recent_.begin(), recent_.end(), payload) != recent_.end();
}

void CycleRecordProcessor::ProcessCycleReply(const QString& payload) {
    // Records keep their order: one that comes while another waits, waits behind it.
    if (!parked_.empty()) {
        parked_.push_back(payload);
        return;
    }
    const CycleReplyFields fields = DecodeCycleReply(payload, record_);
    if (hooks_.set_controller_order_key) hooks_.set_controller_order_key(fields.order_key);
    // A record of another order first makes that order current; everything the record
    // changes belongs to its own order, so the switch comes before any change. While the
    // order is read the record waits here, untouched (nothing is mailed or counted twice).
    if (fields.order_key > 0 && fields.order_key != order_.auftragkey && hooks_.load_order) {
        hooks_.load_order(fields.order_key);
        if (hooks_.order_loading && hooks_.order_loading()) {
            parked_.push_back(payload);
            return;
        }
    }
    recent_.push_back(payload);
    if (recent_.size() > kRecentRecords) recent_.pop_front();
    record_.ereignistext =
        hooks_.message_text
            ? hooks_.message_text(record_.ereignisnr, true).left(model::kMaxEventTextLength)
            : QString();
    // Without an order key the record cannot be stored; the controller has handed it out
    // all the same, so its text is kept where an operator finds it.
    if (fields.order_key <= 0) {
        const QString raw = QStringLiteral("D") + payload;
        Log(QStringLiteral("Datensatz ohne Auftragsschlüssel: ") + raw);
        dm_.RejectReply(raw);
    }

    if (EndsTest(record_.ereignisnr)) order_.abgeschlossen = true;
    if (record_.IsMeasurement() && model::IsPosition(record_.bauteilnr))
        order_.gatespannungen_bt[model::PositionIndex(record_.bauteilnr)] =
            fields.gate_voltage_setting;

    // The controller numbers a test's records without gaps: a jump means records it never
    // handed out, or handed out and lost on the way. Counting up to the new number would
    // hide them.
    const bool own = fields.order_key > 0 && fields.order_key == order_.auftragkey;
    const int32_t number = fields.running_record_number +
                           (own && hooks_.record_number_base ? hooks_.record_number_base() : 0);
    if (own && number > order_.anzahldatensaetze + 1 && hooks_.records_missing)
        hooks_.records_missing(order_.anzahldatensaetze + 1, number - 1);
    order_.anzahlzyklenbisher = record_.zyklusnr;
    if (order_.anzahldatensaetze == 1) order_.versuchsstart = record_.zeitpunkt;
    // A repeated or older record never lowers the count.
    order_.anzahldatensaetze = std::max(order_.anzahldatensaetze, number);
    if (hooks_.clear_data_request) hooks_.clear_data_request();

    // The record first, then the header that counts it: a header never counts a record
    // that is neither stored nor spooled.
    const bool measurement = record_.IsMeasurement();
    const uint64_t ticket = dm_.StoreRecord(
        record_, measurement ? store::RecordKind::Measurement : store::RecordKind::Event, number);
    if (ticket != 0)
        handed_.push_back(
            {ticket, measurement, order_.versuchsnr, order_.anzahlzyklenbisher, record_, number});
    if (const uint64_t header = dm_.QueueOrderHeaderSave(order_); header != 0)
        header_saves_[header] = order_.versuchsnr;

    if (hooks_.show_progress)
        hooks_.show_progress(record_.IsMeasurement() && model::IsPosition(record_.bauteilnr)
                                 ? record_.bauteilnr
                                 : 0);

    const double time = record_.zeitpunkt.toMSecsSinceEpoch() / 1000.0;
    model::AppendRecord(charts_, record_, time);
    if (hooks_.record_charted) hooks_.record_charted(record_, time, ticket);
    if (hooks_.charts_changed) hooks_.charts_changed();
}

void CycleRecordProcessor::ResumeParked() {
    std::deque<QString> waiting;
    waiting.swap(parked_);
    while (!waiting.empty()) {
        const QString payload = std::move(waiting.front());
        waiting.pop_front();
        ProcessCycleReply(payload);
        if (!parked_.empty()) {
            // It asked for yet another order: the rest waits behind it.
            parked_.insert(parked_.end(), waiting.begin(), waiting.end());
            return;
        }
    }
}

void CycleRecordProcessor::OnRecordSettled(const store::StoreOutcome& outcome) {
    const auto it = std::find_if(handed_.begin(), handed_.end(),
                                 [&](const Handed& h) { return h.ticket == outcome.ticket; });
    if (it == handed_.end()) return;
    Handed handed = std::move(*it);
    handed_.erase(it);
    const bool kept = outcome.result == store::InsertResult::Stored || outcome.spooled;
    if (!kept) {
        // The controller handed this record out and keeps no copy: it stays here until the
        // database or the spool takes it, and nothing more is fetched meanwhile, so the
        // records behind it stay safe in the controller.
        kept_back_.push_back(std::move(handed));
        if (!held_back_) {
            held_back_ = true;
            Log(QString::fromUtf16(store::kRecordsHeldBackText));
            if (hooks_.records_held_back) hooks_.records_held_back(true);
        }
        if (!retry_.isActive()) retry_.start();
        return;
    }
    if (handed.measurement && outcome.result == store::InsertResult::Failed)
        Log(QStringLiteral("Fehler beim Speichern von Zyklusdaten ") + handed.test_number +
            QStringLiteral(" Z:") + QString::number(handed.cycles));
    if (outcome.spooled) {
        spool_waiting_ = true;
        Log(QStringLiteral("Zwischenspeicher: %1 Datensätze warten auf die Datenbank")
                .arg(outcome.spool_count));
    }
    if (!ReadyForNext()) return;
    if (held_back_) {
        held_back_ = false;
        Log(QStringLiteral("Datensätze wieder gespeichert: der Abruf geht weiter"));
        if (hooks_.records_held_back) hooks_.records_held_back(false);
    }
    if (hooks_.records_settled) hooks_.records_settled();
}

void CycleRecordProcessor::HandOverKeptBack() {
    while (!kept_back_.empty()) {
        Handed& kept = kept_back_.front();
        const uint64_t ticket = dm_.StoreRecord(kept.record,
                                                kept.measurement ? store::RecordKind::Measurement
                                                                 : store::RecordKind::Event,
                                                kept.number);
        if (ticket == 0) break; // the store is not running: the next turn tries again
        kept.ticket = ticket;
        handed_.push_back(std::move(kept));
        kept_back_.pop_front();
    }
    if (!kept_back_.empty()) retry_.start();
}

void CycleRecordProcessor::OnHeaderSaved(uint64_t ticket, bool saved) {
    const auto it = header_saves_.find(ticket);
    if (it == header_saves_.end()) return;
    if (!saved) Log(QStringLiteral("Fehler beim AKtualisieren des Auftragskopfes ") + it->second);
    header_saves_.erase(it);
}

void CycleRecordProcessor::OnSpoolCount(int count) {
    if (count > 0) {
        spool_waiting_ = true;
    } else if (spool_waiting_) {
        spool_waiting_ = false;
        Log(QStringLiteral("Zwischenspeicher: alle Datensätze nachgetragen"));
    }
}

} // namespace prx::bench
