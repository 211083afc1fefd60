/*
 * Turns a bench snapshot, a lifetime evaluation, journal events and a trend into the JSON objects
 * the lab view's pages read, and Compact turns those objects into bytes. Number writes NaN and
 * infinity as null, and IsoTime writes an invalid time as an empty string, so every field keeps
 * its type or is null. Lifetime fields are merged into the positions only when LifeBelongs finds
 * that the evaluation is of the snapshot's order. An evaluation left over from an earlier order is
 * never shown against a new one.
 */
#include "web/LabJson.h"

#include <QJsonArray>
#include <QJsonDocument>
#include <cmath>

namespace prx::web {

namespace {

using link::DeviceLiveValues;

// JSON has no NaN or infinity, so such a value becomes null and a page sees a gap instead of a bad
// number.
QJsonValue Number(double value) {
    return std::isfinite(value) ? QJsonValue(value) : QJsonValue(QJsonValue::Null);
}

QString IsoTime(const QDateTime& time) {
    return time.isValid() ? time.toString(Qt::ISODate) : QString();
}

QJsonValue BoundsJson(const lifetime::Bounds& b) {
    return QJsonObject{
        {QStringLiteral("value"), Number(b.value)},
        {QStringLiteral("lower"), Number(b.lower)},
        {QStringLiteral("upper"), Number(b.upper)},
    };
}

// The live values of a position by the names the trend uses.
QJsonObject LiveValuesJson(const DeviceLiveValues& d) {
    // Each name picks one index of d.values. Adding a quantity means adding a pair here and
    // raising the count of 18.
    static const std::array<std::pair<const char*, int>, 18> kSlots = {{
        {"temp_max_a", DeviceLiveValues::kTempMaxA},
        {"temp_min_a", DeviceLiveValues::kTempMinA},
        {"temp_max_b", DeviceLiveValues::kTempMaxB},
        {"temp_min_b", DeviceLiveValues::kTempMinB},
        {"temp_maxkk", DeviceLiveValues::kTempMaxKk},
        {"temp_minkk", DeviceLiveValues::kTempMinKk},
        {"vf_anfang", DeviceLiveValues::kVfStart},
        {"vf_ende", DeviceLiveValues::kVfEnd},
        {"vm_anfang", DeviceLiveValues::kVmStart},
        {"vm_ende", DeviceLiveValues::kVmEnd},
        {"tvm_anfang", DeviceLiveValues::kTvmStart},
        {"tvm_ende", DeviceLiveValues::kTvmEnd},
        {"delta_tvm", DeviceLiveValues::kDeltaTvm},
        {"ig", DeviceLiveValues::kGateCurrent},
        {"vg", DeviceLiveValues::kGateVoltage},
        {"rth_a", DeviceLiveValues::kRthA},
        {"rth_b", DeviceLiveValues::kRthB},
        {"durchfluss_bauteil", DeviceLiveValues::kCoolantFlow},
    }};
    QJsonObject o;
    for (const auto& [name, slot] : kSlots)
        o.insert(QLatin1String(name), Number(d.values[static_cast<size_t>(slot)]));
    return o;
}

// The state for the pages' colours; the station's own words are in "state".
QString LifeStateName(lifetime::LifeState state) {
    // Empty leaves the switch and falls through to the last return, as does any value the switch
    // does not name.
    switch (state) {
    case lifetime::LifeState::Running:
        return QStringLiteral("running");
    case lifetime::LifeState::Stopped:
        return QStringLiteral("stopped");
    case lifetime::LifeState::Removed:
        return QStringLiteral("removed");
    case lifetime::LifeState::Failed:
        return QStringLiteral("failed");
    case lifetime::LifeState::Empty:
        break;
    }
    return QStringLiteral("empty");
}

// A key of 0 or below never counts. An evaluation of order 7 against a snapshot of order 8 gives
// false, and the positions then carry their live values only.
bool LifeBelongs(const LifetimeView* life, const BenchSnapshot& s) {
    return life != nullptr && s.order && life->order_key == s.order->auftragkey &&
           life->order_key > 0;
}

} // namespace

QJsonObject StatusJson(const BenchSnapshot& s, const QString& station_name) {
    const bench::LiveBenchState& live = s.live;
    QJsonObject order;
    // With no order, or a key of 0 or below, order stays empty and is sent as null below.
    if (s.order && s.order->auftragkey > 0) {
        const model::TVersuchskopfDaten& o = *s.order;
        order = QJsonObject{
            {QStringLiteral("key"), o.auftragkey},
            {QStringLiteral("test_number"), o.versuchsnr},
            {QStringLiteral("device_type"), o.bauteiltyp},
            {QStringLiteral("operator"), o.bediener},
            {QStringLiteral("total_cycles"), o.gesamtzyklusanzahl},
            {QStringLiteral("cycles"), o.anzahlzyklenbisher},
            {QStringLiteral("records"), o.anzahldatensaetze},
            {QStringLiteral("finished"), o.abgeschlossen},
            {QStringLiteral("started"), IsoTime(o.versuchsstart)},
        };
    }
    QJsonArray strings;
    for (size_t i = 0; i < live.strings.size(); ++i) {
        const link::StringLiveValues& v = live.strings[i];
        // Strings are numbered from 1. The alarm word goes out as four upper-case hex digits, so
        // 0x2a becomes "002A".
        strings.append(QJsonObject{
            {QStringLiteral("string"), static_cast<int>(i) + 1},
            {QStringLiteral("flow_temperature"), Number(v.flow_temperature)},
            {QStringLiteral("return_temperature"), Number(v.return_temperature)},
            {QStringLiteral("coolant_flow"), Number(v.coolant_flow)},
            {QStringLiteral("mode"), v.mode_char > 0 ? QString(QChar(v.mode_char)) : QString()},
            {QStringLiteral("alarm"),
             QStringLiteral("%1").arg(v.alarm_word, 4, 16, QLatin1Char('0')).toUpper()},
        });
    }
    QJsonObject grid;
    // The grid is keyed by its titles and takes its values by the same index.
    for (size_t i = 0; i < bench::kStatusGridTitles.size(); ++i)
        grid.insert(QString::fromUtf16(bench::kStatusGridTitles[i]), s.status_grid_values[i]);
    return QJsonObject{
        {QStringLiteral("station"), station_name},
        {QStringLiteral("sequence"), QString::number(s.sequence)},
        {QStringLiteral("time"), IsoTime(s.taken)},
        {QStringLiteral("link_up"), s.link_up},
        {QStringLiteral("status_text"), s.status_text},
        {QStringLiteral("plant_status"),
         QJsonObject{{QStringLiteral("code"), live.plant_status},
                     {QStringLiteral("text"), bench::PlantStatusText(live.plant_status)}}},
        {QStringLiteral("operating_mode"),
         QJsonObject{{QStringLiteral("code"), live.operating_mode},
                     {QStringLiteral("text"), s.mode_text}}},
        {QStringLiteral("error"), QJsonObject{{QStringLiteral("number"), live.error_number},
                                              {QStringLiteral("text"), s.error_text}}},
        {QStringLiteral("controller"),
         QJsonObject{{QStringLiteral("order_key"), live.controller_order_key},
                     {QStringLiteral("cycles"), live.controller_cycle_count},
                     {QStringLiteral("records"), live.controller_record_count},
                     {QStringLiteral("clock"), live.clock_text}}},
        {QStringLiteral("records_held_back"), s.records_held_back},
        {QStringLiteral("total_current"), Number(live.total_current)},
        {QStringLiteral("bench_voltage"), Number(live.bench_voltage)},
        {QStringLiteral("water_temperature"), Number(live.water_temperature)},
        {QStringLiteral("status_grid"), grid},
        {QStringLiteral("strings"), strings},
        {QStringLiteral("order"), order.isEmpty() ? QJsonValue() : QJsonValue(order)},
    };
}

QJsonObject PositionsJson(const BenchSnapshot& s, const LifetimeView* life) {
    const bool has_life = LifeBelongs(life, s);
    QJsonArray positions;
    // Positions are numbered from 1, while the arrays are indexed from 0.
    for (int p = 1; p <= model::kPositionCount; ++p) {
        const auto index = static_cast<size_t>(p - 1);
        const DeviceLiveValues& d = s.live.devices[index];
        QJsonObject o{
            {QStringLiteral("position"), p},
            {QStringLiteral("occupied"), s.order ? s.order->belegung_aktuell[index] : false},
            {QStringLiteral("state_code"), d.StateCode()},
            {QStringLiteral("live"), LiveValuesJson(d)},
        };
        if (has_life) {
            const lifetime::LifetimeSummary& summary = life->summary;
            // Searches the summary for the entry whose position number is p. The forecast is taken
            // at the same index i, so forecasts must run parallel to positions; if there is no
            // forecast at i, a default one stands in.
            for (size_t i = 0; i < summary.positions.size(); ++i) {
                const lifetime::PositionLife& pl = summary.positions[i];
                if (pl.position != p) continue;
                o.insert(QStringLiteral("life_state"), LifeStateName(pl.state));
                o.insert(QStringLiteral("state"), lifetime::StateText(pl));
                o.insert(QStringLiteral("records"), pl.records);
                o.insert(QStringLiteral("last_cycle"), pl.last_cycle);
                o.insert(QStringLiteral("reference"),
                         QJsonObject{{QStringLiteral("vf_ende"), Number(pl.vf_reference)},
                                     {QStringLiteral("rth_a"), Number(pl.rth_a_reference)},
                                     {QStringLiteral("rth_b"), Number(pl.rth_b_reference)},
                                     {QStringLiteral("records"), pl.reference_count}});
                o.insert(QStringLiteral("rise_pct"),
                         QJsonObject{{QStringLiteral("vf"), Number(pl.last_vf_rise)},
                                     {QStringLiteral("rth"), Number(pl.last_rth_rise)}});
                // End of life is written only for a failed position, and a forecast only for one
                // that has not failed, so a position never carries both.
                if (pl.failed) {
                    o.insert(QStringLiteral("end_of_life"),
                             QJsonObject{{QStringLiteral("nf"), pl.nf},
                                         {QStringLiteral("criterion"),
                                          lifetime::CriterionText(pl.criterion)}});
                }
                const lifetime::LifeForecast& f =
                    i < summary.forecasts.size() ? summary.forecasts[i] : lifetime::LifeForecast{};
                if (!pl.failed && f.valid) {
                    o.insert(QStringLiteral("forecast"),
                             QJsonObject{{QStringLiteral("nf"), Number(f.nf)},
                                         {QStringLiteral("lower"), Number(f.lower)},
                                         {QStringLiteral("upper"), Number(f.upper)},
                                         {QStringLiteral("level"), 0.90},
                                         {QStringLiteral("criterion"),
                                          lifetime::CriterionText(f.criterion)},
                                         {QStringLiteral("text"), lifetime::ForecastText(f)}});
                }
            }
        }
        positions.append(o);
    }
    // The order key is 0 when there is no order, so a page can compare it with its trend's key.
    QJsonObject out{
        {QStringLiteral("order_key"), s.order ? s.order->auftragkey : 0},
        {QStringLiteral("positions"), positions},
    };
    // The evaluation's totals and its rise limits are sent only with an evaluation that belongs to
    // the snapshot's order.
    if (has_life) {
        out.insert(QStringLiteral("lifetime"),
                   QJsonObject{{QStringLiteral("records"), life->records},
                               {QStringLiteral("made"), IsoTime(life->made)},
                               {QStringLiteral("vf_rise_pct"), life->summary.rule.vf_rise_pct},
                               {QStringLiteral("rth_rise_pct"), life->summary.rule.rth_rise_pct},
                               {QStringLiteral("failed"), life->summary.failed},
                               {QStringLiteral("running"), life->summary.running}});
    }
    return out;
}

QJsonObject EventsJson(const std::vector<LabEvent>& events, uint64_t last_id) {
    QJsonArray list;
    for (const LabEvent& e : events) {
        // The ids are cast to qint64 because QJsonValue takes signed integers.
        list.append(QJsonObject{{QStringLiteral("id"), static_cast<qint64>(e.id)},
                                {QStringLiteral("time"), IsoTime(e.time)},
                                {QStringLiteral("kind"), e.kind},
                                {QStringLiteral("text"), e.text}});
    }
    return QJsonObject{{QStringLiteral("last_id"), static_cast<qint64>(last_id)},
                       {QStringLiteral("events"), list}};
}

QJsonObject WeibullJson(const LifetimeView* life) {
    // Without an evaluation, or with a key of 0 or below, only the valid flag and the reason are
    // sent, so a page needs no other field to say there is no test.
    if (life == nullptr || life->order_key <= 0) {
        return QJsonObject{{QStringLiteral("valid"), false},
                           {QStringLiteral("reason"), QStringLiteral("Kein Versuch")}};
    }
    const lifetime::LifetimeSummary& s = life->summary;
    const lifetime::WeibullFit& fit = s.fit;
    QJsonArray points;
    for (const lifetime::PlotPosition& p : s.plot_points)
        points.append(QJsonObject{{QStringLiteral("cycles"), Number(p.time)},
                                  {QStringLiteral("probability"), Number(p.probability)}});
    QJsonObject out{
        {QStringLiteral("order_key"), life->order_key},
        {QStringLiteral("records"), life->records},
        {QStringLiteral("valid"), fit.valid},
        {QStringLiteral("reason"), fit.reason},
        {QStringLiteral("failures"), fit.failures},
        {QStringLiteral("suspensions"), fit.suspensions},
        {QStringLiteral("confidence"), fit.confidence},
        {QStringLiteral("points"), points},
        {QStringLiteral("texts"), QJsonArray::fromStringList(lifetime::FitTexts(fit))},
    };
    // The bounds go out only with a valid fit. b50 comes from the summary, while beta, eta and b10
    // come from the fit.
    if (fit.valid) {
        out.insert(QStringLiteral("beta"), BoundsJson(fit.beta_bounds));
        out.insert(QStringLiteral("eta"), BoundsJson(fit.eta_bounds));
        out.insert(QStringLiteral("b10"), BoundsJson(fit.b10));
        out.insert(QStringLiteral("b50"), BoundsJson(s.b50));
    }
    return out;
}

QJsonObject TrendJson(const TrendRequest& request, const TrendResult& trend) {
    QJsonArray series;
    for (const TrendSeries& s : trend.series) {
        QJsonArray cycles;
        QJsonArray values;
        // For each series, cycles and values run in parallel. A non-finite value is sent as null
        // rather than dropped, so both arrays keep the same length.
        for (int32_t c : s.cycles)
            cycles.append(c);
        for (double v : s.values)
            values.append(Number(v));
        series.append(QJsonObject{{QStringLiteral("position"), s.position},
                                  {QStringLiteral("records"), static_cast<qint64>(s.records)},
                                  {QStringLiteral("cycles"), cycles},
                                  {QStringLiteral("values"), values}});
    }
    // The quantity name is read as Latin-1, and max_points is echoed from the request, not from
    // the result.
    return QJsonObject{
        {QStringLiteral("order_key"), request.order_key},
        {QStringLiteral("quantity"), QString::fromLatin1(request.quantity)},
        {QStringLiteral("first_cycle"), trend.first_cycle},
        {QStringLiteral("last_cycle"), trend.last_cycle},
        {QStringLiteral("bucket_cycles"), trend.bucket_cycles},
        {QStringLiteral("max_points"), request.max_points},
        {QStringLiteral("series"), series},
    };
}

QByteArray Compact(const QJsonObject& object) {
    // Compact form without blanks or line breaks keeps the answer and any event-stream line small.
    return QJsonDocument(object).toJson(QJsonDocument::Compact);
}

} // namespace prx::web
