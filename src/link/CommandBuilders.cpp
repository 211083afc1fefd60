/*
 * Builds the text of each command the station sends to the bench controller. The inputs are the
 * order, the chart data and the settings, and no function keeps state between calls. The
 * CommandText builder joins the fields with commas and closes them with ";". TypeList and
 * ChannelList build the position lists with their own leading commas and are spliced in through
 * List, so the start commands "V", "S" and "K" share them. Polls and fixed commands are literal
 * strings.
 */
#include "link/CommandBuilders.h"

#include "link/WireNumber.h"
#include "veklib/TextToolkit.h"

#include <algorithm>
#include <cmath>

namespace prx::link {

namespace {

using model::IsPosition;
using model::kPositionCount;
using model::PositionIndex;
using model::TVersuchskopfDaten;

// Collects the fields of one command: the word, "," before every field but the first,
// ";" at the end.
class CommandText {
public:
    explicit CommandText(QStringView word) : text_(word.toString()) {}

    CommandText& Int(int64_t value) { return Field(QString::number(value)); }
    // A physical value × 10^shift (1: ×10, 3: ×1000, 6: ×1 000 000, 0: rounded).
    CommandText& Scaled(double value, int shift) { return Field(WireText(value, shift)); }
    CommandText& Flag(bool value) {
        return Field(value ? QStringLiteral("1") : QStringLiteral("0"));
    }
    // A list whose entries already carry their leading ",".
    CommandText& List(const QString& list) {
        text_ += list;
        has_field_ = true;
        return *this;
    }
    // Leaves the builder unchanged, so calling it twice gives the same text.
    QString Done() const { return text_ + u';'; }

private:
    // The first field follows the word with no separator. For example,
    // CommandText(u"EA").Int(2).Done() gives "EA2;", and adding .Int(7) before Done gives
    // "EA2,7;".
    CommandText& Field(const QString& field) {
        if (has_field_) text_ += u',';
        text_ += field;
        has_field_ = true;
        return *this;
    }

    QString text_;
    bool has_field_ = false;
};

bool IsOccupied(const TVersuchskopfDaten& order, int position) {
    // Positions are numbered from 1, and PositionIndex turns them into the array index used by
    // belegung_aktuell.
    return order.belegung_aktuell[PositionIndex(position)];
}

QChar DeviceKindDigit(int32_t bauteilart) {
    // One character per position on the wire; a kind that is not one digit cannot be
    // written there and is sent as "no device".
    if (bauteilart < 0 || bauteilart > 9) return u'0';
    // Adding the kind to '0' gives its digit, for example 3 gives '3'.
    return QChar(static_cast<char16_t>(u'0' + bauteilart));
}

int CurvePointCount(const model::TEichkurve& curve) {
    // A negative count gives 0 points and one above kMaxCalibrationPoints is cut to that limit.
    // This keeps the loop in CalibrationCurveCommand from reading more entries than the limit
    // allows.
    return std::clamp<int>(curve.count, 0, model::kMaxCalibrationPoints);
}

QString RunStartCommand(QStringView word, const TVersuchskopfDaten& order) {
    // "V" and "S" differ only in their word. Each sends the order key, the regulation mode index,
    // then one type digit and one channel number per position.
    return CommandText(word)
        .Int(order.auftragkey)
        .Int(RegulationModeIndex(order.regelung))
        .List(TypeList(order))
        .List(ChannelList(order))
        .Done();
}

} // namespace

// ---- polls ----

QString StatusPollCommand() {
    return QStringLiteral("Z;");
}

QString FetchRecordCommand() {
    return QStringLiteral("D;");
}

QString FetchCalibrationCommand() {
    return QStringLiteral("E;");
}

QString SetClockCommand(const QDateTime& now) {
    return QStringLiteral("T") + veklib::StationTimeText(now) + u';';
}

// ---- lists ----

QString TypeList(const TVersuchskopfDaten& order) {
    QString list;
    // Each entry is a comma and one digit, so two characters per position fill the reserve
    // exactly.
    list.reserve(2 * kPositionCount);
    for (int position = 1; position <= kPositionCount; ++position) {
        list += u',';
        // An empty position sends '0' whatever the order's device kind, so only occupied positions
        // name a kind.
        list += IsOccupied(order, position) ? DeviceKindDigit(order.bauteilart) : QChar(u'0');
    }
    return list;
}

QString ChannelList(const TVersuchskopfDaten& order) {
    QString list;
    // Only a capacity hint: a channel number of up to two digits fits, and longer ones just grow
    // the string.
    list.reserve(3 * kPositionCount);
    for (int position = 1; position <= kPositionCount; ++position) {
        list += u',';
        const int channel =
            IsOccupied(order, position) ? order.tempzuordnung[PositionIndex(position)] : 0;
        list += QString::number(channel);
    }
    return list;
}

int RegulationModeIndex(QChar letter) {
    // After model::RegulationLetter, 'C' gives 2 and 'F' gives 5. Any letter outside A..F gives 0,
    // the same as 'A'.
    const char16_t upper = model::RegulationLetter(letter).unicode();
    if (upper < u'A' || upper > u'F') return 0;
    return upper - u'A';
}

// ---- parameter transfer ----

PowerSupplySend PowerSupplyCountCommand(int count) {
    PowerSupplySend send;
    // A negative count means the feature is off: no command is built and the count is returned
    // unchanged.
    if (count < 0) {
        send.count = count;
        return send;
    }
    // For example, a count of 5 becomes 0 and goes out as "EA0;", while 3 gives "EA3;".
    send.count = count > 4 ? 0 : count;
    send.command = CommandText(u"EA").Int(send.count).Done();
    return send;
}

QString ParametersCommand(const TVersuchskopfDaten& order, const CommandSettings& settings) {
    // The field order is the protocol. The settings values sit between the order's own values at
    // fixed places, matching the field numbers noted in CommandSettings.h.
    CommandText c(u"P");
    c.Int(order.auftragkey)
        .Int(order.gesamtzyklusanzahl)
        .Int(order.anzahlzyklenbisher)
        .Int(order.anzahldatensaetze)
        .Int(order.wasserkuehlung)
        .Scaled(settings.kuehlung_bypass_ab_s, 1);
    for (const int32_t temperature : order.kuehltemperatur)
        c.Scaled(temperature, 1);
    for (const int32_t power : order.zuheizen_leistung)
        c.Scaled(order.zuheizen ? power : 0, 1);
    for (const double current : order.laststrom)
        c.Scaled(current, 1);
    // A shift of 0 sends the measuring current rounded to a whole number instead of scaled.
    c.Scaled(order.messstrom, 0).Int(order.messpunkt_manfang).Int(order.messpunkt_lanfang);
    for (const double duration : order.lastdauer)
        c.Scaled(duration, 1);
    for (const double pause : order.lastpause)
        c.Scaled(pause, 1);
    // Disabled checks go out as 0 rather than being left out. This applies to delta_tvm_ot while
    // delta_tvm_kontrolle is off and to the flow-control delay while durchflusskontrolle is off,
    // so every later field keeps its place.
    c.Scaled(order.delta_tvm_epsilon, 1)
        .Scaled(settings.delta_tempregeln, 1)
        .Int(settings.eichwerte_berechnung)
        .Int(settings.gatetest_limit_igbt)
        .Int(settings.gatetest_limit_mosfet)
        .Flag(order.grenzen_aktiv)
        .Scaled(order.delta_i_ot, 0)
        .Scaled(order.tc_ot, 1)
        .Scaled(order.vgate_ot, 0)
        .Scaled(order.vgate_ut, 0)
        .Scaled(order.igate_ot, 1)
        .Scaled(order.vfanstieg_proz_ot, 0)
        .Scaled(order.delta_tvm_kontrolle ? order.delta_tvm_ot : 0.0, 1)
        .Scaled(order.rth_anstieg_proz_ot, 0)
        .Scaled(order.durchfluss_ot, 1)
        .Scaled(order.durchfluss_ut, 1)
        .Scaled(order.durchfluss_ot_teil, 1)
        .Scaled(order.durchfluss_ut_teil, 1)
        .Scaled(order.durchflusskontrolle ? settings.durchflusskontrolle_aktiv_nach_s : 0.0, 1)
        .Scaled(settings.unterstrom_nach_s, 1)
        .Int(order.tempdioden_verwenden);
    return c.Done();
}

QString GateVoltagesCommand(const TVersuchskopfDaten& order) {
    CommandText c(u"G");
    // Gate voltages travel as plain integers, without scaling: one field per entry of
    // gatespannungen_bt, after the key and master_bt.
    c.Int(order.auftragkey).Int(order.master_bt);
    for (const int32_t voltage : order.gatespannungen_bt)
        c.Int(voltage);
    c.Int(order.gatespannung_max)
        .Int(order.gatespannung_min)
        .Int(order.gatespannungregelgroesse)
        .Int(order.gatespannung_off);
    return c.Done();
}

std::optional<QString> ReferenceValuesCommand(const TVersuchskopfDaten& order,
                                              const model::TChartDaten& chart_data) {
    CommandText c(u"L");
    c.Int(order.auftragkey);
    for (int position = 1; position <= kPositionCount; ++position) {
        const model::TKanaldaten& channel = chart_data.kanaele[PositionIndex(position)];
        // A reference counts as known only if all three values are finite, so a single NaN or
        // infinity makes the whole position unknown.
        const bool known = std::isfinite(channel.rth_a_referenz) &&
                           std::isfinite(channel.rth_b_referenz) &&
                           std::isfinite(channel.vf_ende_referenz);
        if (!known) {
            // One occupied position without references cancels the whole command, not just its own
            // fields.
            if (IsOccupied(order, position)) return std::nullopt;
            // An empty position without references still sends three fields, so each position
            // keeps its three slots.
            c.Int(0).Int(0).Int(0);
            continue;
        }
        // The Rth values use a shift of 6, so 0.25 goes out as 250000; VF end uses a shift of 1,
        // so 1.5 goes out as 15.
        c.Scaled(channel.rth_a_referenz, 6)
            .Scaled(channel.rth_b_referenz, 6)
            .Scaled(channel.vf_ende_referenz, 1);
    }
    return c.Done();
}

// ---- runs ----

QString CalibrationCurveCommand(int32_t order_key, int position, const model::TEichkurve& curve) {
    const int count = CurvePointCount(curve);
    CommandText c(u"C");
    // The count sent is the clamped one, so it always matches the number of pairs that follow.
    c.Int(order_key).Int(position).Int(count);
    for (int i = 0; i < count; ++i) {
        const size_t at = static_cast<size_t>(i);
        // Each point is one temperature and one voltage, both ×10, in the order stored in the
        // curve.
        c.Scaled(curve.temperatures[at], 1).Scaled(curve.voltages[at], 1);
    }
    return c.Done();
}

QStringList CalibrationCurveCommands(const TVersuchskopfDaten& order) {
    QStringList commands;
    for (int position = 1; position <= kPositionCount; ++position) {
        const model::TEichkurve& curve = order.eichkurven[PositionIndex(position)];
        // Curves of 0 or 1 point send nothing, so a position without a usable curve adds no
        // command at all.
        if (CurvePointCount(curve) > 1)
            commands.append(CalibrationCurveCommand(order.auftragkey, position, curve));
    }
    return commands;
}

QString PreRunStartCommand(const TVersuchskopfDaten& order) {
    return RunStartCommand(u"V", order);
}

QString RecordingStartCommand(const TVersuchskopfDaten& order) {
    return RunStartCommand(u"S", order);
}

QString CalibrationStartCommand(const TVersuchskopfDaten& order, const CalibrationRunValues& run,
                                const CommandSettings& settings) {
    // The temperatures are rounded to whole degrees and tau is ×10. The cycle is ×1000, so 0.5 s
    // goes out as 500.
    return CommandText(u"K")
        .Int(order.auftragkey)
        .Scaled(run.start, 0)
        .Scaled(run.step, 0)
        .Scaled(run.end, 0)
        .Scaled(run.tau_s, 1)
        .Scaled(run.cycle_s, 3)
        .Int(settings.eichkurve_tempdiff_max_obenunten)
        .Int(settings.eichkurve_single_temp_proz_offs)
        .Flag(run.single)
        .List(TypeList(order))
        .List(ChannelList(order))
        .Done();
}

QString StopTestCommand() {
    return QStringLiteral("A;");
}

QString LogOffCommand() {
    return QStringLiteral("B;");
}

QString HvModeCommand(bool hv_mode_active) {
    // Only the last field differs: 0 while the bench is in HV mode, 1 otherwise.
    return hv_mode_active ? QStringLiteral("Q0,1,0;") : QStringLiteral("Q0,1,1;");
}

} // namespace prx::link
