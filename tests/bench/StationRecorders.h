#pragma once
// Recorders for the collaborators the station calls out to: what the operator was told,
// which cycle and calibration replies were handed on, which orders were loaded.

#include "bench/CalibrationSink.h"
#include "bench/CycleRecordSink.h"
#include "bench/OperatorMessages.h"
#include "bench/OrderLoader.h"
#include "bench/Station.h"

#include <QString>
#include <QStringList>
#include <functional>
#include <set>
#include <vector>

namespace prx::test {

using bench::CalibrationSink;
using bench::CycleRecordSink;
using bench::OperatorMessages;
using bench::OrderLoader;
using bench::Station;

struct RecordingMessages : OperatorMessages {
    void ShowError(const QString& text) override { errors.append(text); }
    void ShowInfo(const QString& text) override { infos.append(text); }
    QStringList errors;
    QStringList infos;
};

struct RecordingCycleSink : CycleRecordSink {
    void ProcessCycleReply(const QString& payload) override {
        payloads.append(payload);
        if (on_reply) on_reply(payload);
    }
    QStringList payloads;
    std::function<void(const QString&)> on_reply;
};

struct RecordingCalibrationSink : CalibrationSink {
    void ProcessCalibrationReply(const QString& payload) override { payloads.append(payload); }
    QStringList payloads;
};

// Loads an order by making a header with that key the station's current order, holding
// `record_count` records, as the order handling would after reading the database.
struct RecordingOrderLoader : OrderLoader {
    explicit RecordingOrderLoader(Station& station) : station_(station) {}
    void LoadOrder(int order_key, Loaded done) override {
        keys.push_back(order_key);
        model::TVersuchskopfDaten order;
        // A key the database does not hold leaves an emptied order, as the real loading.
        order.auftragkey = unknown.count(order_key) != 0 ? 0 : order_key;
        order.versuchsnr = QStringLiteral("V-%1").arg(order_key);
        order.anzahldatensaetze = record_count;
        station_.SetCurrentOrder(order);
        if (done) done(order.auftragkey == order_key);
    }
    std::vector<int> keys;
    std::set<int> unknown; // keys not in the database
    int record_count = 0;

private:
    Station& station_;
};

} // namespace prx::test
