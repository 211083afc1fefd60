/*
 * Turns one test's channel records and order header into a LifetimeSummary, and that summary into
 * the texts the page and report show. AnalyseLifetime walks the positions in order. For each kept
 * position it takes the rises against the rule's reference, detects end of life and reclassifies a
 * still-running position by occupancy and completion. It also adds one observation per position
 * with cycles. After the loop these observations feed the batch forecast, the Weibull fit and the
 * median-rank points, and the mean junction temperatures feed LESIT and CIPS 2008. The text
 * functions only format values already computed, showing a dash for NaN or missing values.
 */
#include "lifetime/LifetimeAnalysis.h"

#include "veklib/TextToolkit.h"

#include <QDir>
#include <algorithm>
#include <cmath>

namespace prx::lifetime {

namespace {

// NaN marks a value the position lacks; it becomes a dash so the table cell stays readable.
QString Fixed(double value, int decimals) {
    return std::isnan(value) ? QStringLiteral("–") : veklib::FixedText(value, decimals);
}

QString RiseText(double rise) {
    if (std::isnan(rise)) return QStringLiteral("–");
    // Only a positive rise gets a leading plus; a negative rise keeps the sign FixedText writes,
    // and zero gets none.
    return (rise > 0 ? QStringLiteral("+") : QString()) + veklib::FixedText(rise, 1);
}

// Averages the member chosen by the pointer, skipping NaN; nullopt when the list is empty or every
// value is NaN, so the models report the input as missing rather than computing with zero. E.g.
// 80, NaN, 90 gives 85.
std::optional<double> MeanOf(const std::vector<PositionLife>& positions,
                             double PositionLife::*field) {
    double sum = 0;
    int count = 0;
    for (const PositionLife& p : positions) {
        if (std::isnan(p.*field)) continue;
        sum += p.*field;
        ++count;
    }
    if (count == 0) return std::nullopt;
    return sum / count;
}

// Load time of the strings the test uses, mean; ton of the CIPS model.
std::optional<double> MeanLoadTime(const model::TVersuchskopfDaten& order,
                                   const std::vector<PositionLife>& positions) {
    double sum = 0;
    int count = 0;
    for (const PositionLife& p : positions) {
        // Each position is mapped to its string and that string's load time is read, so a string
        // with several positions weighs once per position in the mean; only positive times count.
        const double t = order.lastdauer[model::StringIndex(model::StringOfPosition(p.position))];
        if (t > 0) {
            sum += t;
            ++count;
        }
    }
    if (count == 0) return std::nullopt;
    return sum / count;
}

QString BoundsText(const QString& name, const Bounds& b, int decimals) {
    // A negative `decimals` selects the cycle format (grouped digits or powers of ten) instead of
    // fixed decimals; FitTexts passes −1 for η and the B lives.
    const auto f = [decimals](double v) {
        return decimals < 0 ? CyclesText(v) : veklib::FixedText(v, decimals);
    };
    return QStringLiteral("%1 = %2  (%3 … %4)").arg(name, f(b.value), f(b.lower), f(b.upper));
}

} // namespace

LifetimeSummary AnalyseLifetime(const model::TChartDaten& data,
                                const model::TVersuchskopfDaten& order,
                                const ReferenceSettings& reference) {
    LifetimeSummary s;
    // The rule is settled first because its reference feeds RisesOf for every position below.
    s.rule = RuleOf(order, reference);
    // An order that tracks no current occupancy at all says nothing about removals.
    const bool tracks_occupancy =
        std::any_of(order.belegung_aktuell.begin(), order.belegung_aktuell.end(),
                    [](bool occupied) { return occupied; });
    std::vector<RiseSeries> rises;
    for (int p = 1; p <= model::kPositionCount; ++p) {
        const size_t i = model::PositionIndex(p);
        const model::TKanaldaten& entry = data.kanaele[i];
        // A position is skipped only when it was unoccupied at start, is unoccupied now and has no
        // records; an occupied slot with an empty channel still gets a row.
        if (!order.belegung[i] && !order.belegung_aktuell[i] && entry.Count() == 0) continue;
        // `rises` and `s.positions` grow together, so index i of both names the same position when
        // both go to ForecastBatch.
        rises.push_back(RisesOf(entry, s.rule.reference));
        PositionLife life = DetectEndOfLife(entry, p, s.rule, rises.back());
        // Only Running is reclassified, so a detected failure stays Failed; Removed is checked
        // before Stopped, so a position occupied at start and empty now counts as removed even in
        // a closed test.
        if (life.state == LifeState::Running) {
            // Taken off the bench, or the test is over: it runs no longer.
            if (tracks_occupancy && order.belegung[i] && !order.belegung_aktuell[i])
                life.state = LifeState::Removed;
            else if (order.abgeschlossen)
                life.state = LifeState::Stopped;
        }
        // Positions with no cycles yet stay out of the fit; a failed one enters at Nf, any other
        // as censored at its last cycle, e.g. running at 800 000 gives {800000, false}.
        if (life.last_cycle > 0)
            s.units.push_back(
                {static_cast<double>(life.failed ? life.nf : life.last_cycle), life.failed});
        // Each position adds to at most one count; Empty is listed in the table but counted
        // nowhere, so the counts may sum to fewer than the rows.
        switch (life.state) {
        case LifeState::Failed:
            ++s.failed;
            break;
        case LifeState::Running:
            ++s.running;
            break;
        case LifeState::Stopped:
            ++s.stopped;
            break;
        case LifeState::Removed:
            ++s.removed;
            break;
        case LifeState::Empty:
            break;
        }
        s.positions.push_back(life);
    }
    // Runs once after the loop, since it takes all rises and all positions of the batch together.
    s.forecasts = ForecastBatch(rises, s.positions, s.rule);
    s.fit = FitWeibull(s.units);
    // When the fit fails, `b50` keeps its default Bounds.
    if (s.fit.valid) s.b50 = s.fit.b50;
    s.plot_points = MedianRanks(s.units);

    // One position using sensor A is enough to flag the means, since they mix all positions.
    s.tj_from_sensor_a = std::any_of(s.positions.begin(), s.positions.end(),
                                     [](const PositionLife& p) { return p.tj_from_sensor_a; });
    s.delta_tj = MeanOf(s.positions, &PositionLife::delta_tj);
    s.tj_max = MeanOf(s.positions, &PositionLife::tj_max);
    s.tj_min = MeanOf(s.positions, &PositionLife::tj_min);
    std::optional<double> tm;
    // Tm for LESIT is the midpoint of the two means, e.g. 125 and 45 °C give 85 °C; it stays empty
    // when either mean is missing.
    if (s.tj_max && s.tj_min) tm = (*s.tj_max + *s.tj_min) / 2;
    s.lesit = PredictLesit(s.delta_tj, tm);
    Cips2008Inputs cips;
    cips.delta_tj = s.delta_tj;
    cips.tj_min_celsius = s.tj_min;
    cips.load_time_s = MeanLoadTime(order, s.positions);
    // From the module's data sheet, when the test engineer gave them with the order.
    cips.current_per_wire_a = order.bonddraht.strom_je_draht;
    cips.voltage_class_v = order.bonddraht.spannungsklasse;
    cips.wire_diameter_um = order.bonddraht.drahtdurchmesser;
    s.cips = PredictCips2008(cips);
    if (s.tj_from_sensor_a)
        for (ModelPrediction* m : {&s.lesit, &s.cips})
            m->input_note = QStringLiteral(
                "ΔTj und Tj aus Sensor A (ohne tVM-Daten): der Sensor sieht nur einen Teil "
                "des Sperrschichthubs, die Vorhersage liegt dadurch zu hoch");
    return s;
}

QStringList LifetimeColumnTitles() {
    return {QStringLiteral("Position"),       QStringLiteral("Bauteiltyp"),
            QStringLiteral("ΔTj [K]"),        QStringLiteral("Tj max [°C]"),
            QStringLiteral("VF Ref. [mV]"),   QStringLiteral("Rth Ref. A / B [K/W]"),
            QStringLiteral("VF-Anstieg [%]"), QStringLiteral("Rth-Anstieg [%]"),
            QStringLiteral("Nf [Zyklen]"),    QStringLiteral("Kriterium"),
            QStringLiteral("Prognose Nf"),    QStringLiteral("Ref.-Datensätze")};
}

QString StateText(const PositionLife& life) {
    switch (life.state) {
    case LifeState::Failed:
        // Failed shows its Nf in cycle format; Stopped names a nonzero stop event as an error
        // number, otherwise it reads as ended; Empty falls through to the dash.
        return CyclesText(life.nf);
    case LifeState::Running:
        return QString::fromUtf16(kRunningText);
    case LifeState::Removed:
        return QStringLiteral("ausgebaut");
    case LifeState::Stopped:
        return life.last_stop_event != 0
                   ? QStringLiteral("gestoppt (Fehler %1)").arg(life.last_stop_event)
                   : QStringLiteral("beendet");
    case LifeState::Empty:
        break;
    }
    return QStringLiteral("–");
}

QString CountsText(const LifetimeSummary& s) {
    return QStringLiteral("Positionen: %1 mit Lebensdauerende, %2 laufend, %3 gestoppt, %4 "
                          "ausgebaut")
        .arg(s.failed)
        .arg(s.running)
        .arg(s.stopped)
        .arg(s.removed);
}

QString ForecastText(const LifeForecast& f) {
    // Four cases: not valid and no reason gives a dash; not valid with a reason gives "noch keine
    // Prognose"; valid without a positive level (NaN included) gives Nf and the reason; otherwise
    // Nf with the interval, an infinite upper bound reading "offen" and a level of 0.9 shown as 90
    // %.
    if (!f.valid)
        return f.reason.isEmpty() ? QStringLiteral("–")
                                  : QStringLiteral("noch keine Prognose (%1)").arg(f.reason);
    if (!(f.level > 0)) return QStringLiteral("%1 (%2)").arg(CyclesText(f.nf), f.reason);
    return QStringLiteral("%1 (%2 %: %3 … %4)")
        .arg(CyclesText(f.nf), veklib::FixedText(f.level * 100, 0), CyclesText(f.lower),
             std::isfinite(f.upper) ? CyclesText(f.upper) : QStringLiteral("offen"));
}

QString ForecastExplanation() {
    // The placeholders take the trend and forecast levels as rounded whole percents and the number
    // of failures an interval needs.
    return QStringLiteral(
               "Prognose Nf: Die Bauteile eines Auftrags altern gleich; aus den Anstiegen der "
               "ausgefallenen und der laufenden Bauteile folgt eine gemeinsame Verlaufsform, und "
               "die Prognose ist das Nf, bei dem die eigenen Datensätze eines laufenden Bauteils "
               "dieser Form am besten folgen (VF und Rth je für sich, das frühere zählt). Eine "
               "Prognose gibt es erst, wenn der Anstieg auf dem %1-%-Niveau signifikant ist; der "
               "Bereich in Klammern ist ein %2-%-Vorhersagebereich des Lebensdauerendes, so weit, "
               "wie dieselbe Prognose die ausgefallenen Bauteile desselben Kriteriums beim "
               "gleichen Anteil ihrer Lebensdauer verfehlt hat, und um die Genauigkeit der "
               "Nf-Bestimmung (±1 %) weiter (ab %3 solchen Ausfällen, sonst ohne Bereich).")
        .arg(qRound(kTrendLevel * 100))
        .arg(qRound(kForecastLevel * 100))
        .arg(kIntervalFailures);
}

QString DeviceTypeText(const model::TVersuchskopfDaten& order) {
    // A trimmed, non-empty type text wins; otherwise kinds 1, 2 and 3 name diode, IGBT and MOSFET,
    // and any other kind gives an empty cell.
    if (!order.bauteiltyp.trimmed().isEmpty()) return order.bauteiltyp.trimmed();
    switch (order.bauteilart) {
    case 1:
        return QStringLiteral("Diode");
    case 2:
        return QStringLiteral("IGBT");
    case 3:
        return QStringLiteral("MOSFET");
    default:
        return {};
    }
}

QStringList LifetimeRowTexts(const PositionLife& life, const model::TVersuchskopfDaten& order,
                             const LifeForecast& forecast) {
    // A single dash only when both references are NaN; with one missing, its side alone shows a
    // dash.
    const QString rth_reference =
        std::isnan(life.rth_a_reference) && std::isnan(life.rth_b_reference)
            ? QStringLiteral("–")
            : Fixed(life.rth_a_reference, 3) + QStringLiteral(" / ") +
                  Fixed(life.rth_b_reference, 3);
    // Sensor A's swing is no junction swing: named where it stands in for one.
    const auto temperature = [&](double value) {
        const QString text = Fixed(value, 1);
        // A NaN temperature stays a bare dash; only a real value carries the sensor A note.
        return life.tj_from_sensor_a && !std::isnan(value)
                   ? text + QStringLiteral(" (") + QString::fromUtf16(kSensorAText) + u')'
                   : text;
    };
    // The position is zero-padded to two digits, e.g. 7 gives "T07"; the cell order must match
    // LifetimeColumnTitles and the column index constants.
    return {QStringLiteral("T%1").arg(life.position, 2, 10, QLatin1Char('0')),
            DeviceTypeText(order),
            temperature(life.delta_tj),
            temperature(life.tj_max),
            Fixed(life.vf_reference, 0),
            rth_reference,
            RiseText(life.last_vf_rise),
            RiseText(life.last_rth_rise),
            StateText(life),
            CriterionText(life.criterion),
            ForecastText(forecast),
            life.reference_count > 0 ? QString::number(life.reference_count) : QStringLiteral("–")};
}

QString BondWireText(const model::TBonddrahtDaten& data) {
    if (data.Empty()) return QStringLiteral("nicht angegeben");
    // An absent value shows a dash with no unit.
    const auto value = [](const std::optional<double>& v, int decimals, const QString& unit) {
        return v ? veklib::FixedText(*v, decimals) + u' ' + unit : QStringLiteral("–");
    };
    return QStringLiteral("Strom je Bonddraht %1, Spannungsklasse %2, Bonddrahtdurchmesser %3")
        .arg(value(data.strom_je_draht, 1, QStringLiteral("A")),
             value(data.spannungsklasse, 0, QStringLiteral("V")),
             value(data.drahtdurchmesser, 0, QStringLiteral("µm")));
}

QStringList FitTexts(const WeibullFit& fit) {
    // Without a fit there is just one line, the reason.
    if (!fit.valid) return {fit.reason};
    const QString confidence = veklib::FixedText(fit.confidence * 100, 0);
    // Without bounds a line shows the value alone, formatted the same way as in BoundsText.
    const auto line = [&](const QString& name, const Bounds& b, int decimals) {
        if (fit.bounds_valid) return BoundsText(name, b, decimals);
        return QStringLiteral("%1 = %2").arg(
            name, decimals < 0 ? CyclesText(b.value) : veklib::FixedText(b.value, decimals));
    };
    QStringList lines = {line(QStringLiteral("β"), fit.beta_bounds, 2),
                         line(QStringLiteral("η"), fit.eta_bounds, -1),
                         line(QStringLiteral("B10"), fit.b10, -1),
                         line(QStringLiteral("B50"), fit.b50, -1),
                         QStringLiteral("%1 Ausfälle, %2 rechtszensiert (laufend, gestoppt oder "
                                        "ausgebaut)")
                             .arg(fit.failures)
                             .arg(fit.suspensions)};
    // The closing line names the method; the confidence appears as a whole percent.
    if (fit.bounds_valid)
        lines << QStringLiteral("Maximum-Likelihood; Klammern: %1-%-Vertrauensbereich, "
                                "zweiseitig (Likelihood-Quotient, die Schwelle aus Chargen wie "
                                "dieser simuliert, so dass der Bereich auch bei wenigen Ausfällen "
                                "hält)")
                     .arg(confidence);
    else
        lines << QStringLiteral("Maximum-Likelihood; zu wenige Ausfälle für einen "
                                "Vertrauensbereich (ab %1)")
                     .arg(kLeastFailuresForBounds);
    return lines;
}

QString PredictionText(const ModelPrediction& p) {
    // An uncomputable prediction lists only its missing inputs; cycles and parameters are not
    // shown.
    if (!p.computable)
        return QStringLiteral("%1: nicht berechenbar (fehlt: %2)").arg(p.name, p.missing);
    QString text =
        QStringLiteral("%1: Nf = %2  (%3)").arg(p.name, CyclesText(p.cycles), p.parameters);
    // A prediction beyond the model's data is an extrapolation; the operator must see it.
    if (!p.out_of_range.isEmpty())
        text += QStringLiteral(" – außerhalb des Modellbereichs: %1").arg(p.out_of_range);
    if (!p.input_note.isEmpty()) text += QStringLiteral(" – ") + p.input_note;
    return text;
}

QString CyclesText(double cycles) {
    // Below 10^15 digits are grouped from the right, e.g. 1234567 gives "1 234 567"; the minus
    // check keeps −123456 as "-123 456" instead of putting a blank after the sign.
    if (!std::isfinite(cycles)) return QStringLiteral("–");
    // Beyond 10^15 the whole number is no longer exact, and past 9,2·10^18 it does not fit
    // a 64-bit integer at all.
    if (std::abs(cycles) >= 1e15) {
        int exponent = static_cast<int>(std::floor(std::log10(std::abs(cycles))));
        // Rounded to one decimal first: 9,96·10^15 is 1,0·10^16, not 10,0·10^15.
        double mantissa = std::round(cycles / std::pow(10.0, exponent) * 10) / 10;
        if (std::abs(mantissa) >= 10) {
            mantissa /= 10;
            ++exponent;
        }
        return QStringLiteral("%1·10^%2").arg(veklib::FixedText(mantissa, 1)).arg(exponent);
    }
    // Below 10^15 llround returns the whole number exactly.
    const QString digits = QString::number(std::llround(cycles));
    QString grouped;
    const qsizetype n = digits.size();
    for (qsizetype i = 0; i < n; ++i) {
        grouped += digits[i];
        const qsizetype left = n - 1 - i;
        if (left > 0 && left % 3 == 0 && digits[i] != u'-') grouped += u' ';
    }
    return grouped;
}

QString ProposedReportFile(const QString& folder, const QString& test_number) {
    // The test number passes through veklib::ToIdentifier before the suffix is appended, and the
    // name is joined to the folder path.
    return QDir(folder).filePath(veklib::ToIdentifier(test_number) +
                                 QStringLiteral("_Bericht.pdf"));
}

} // namespace prx::lifetime
