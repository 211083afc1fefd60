/*
 * Writes the lifetime test report as an A4 PDF. WriteLifetimeReport creates the folder and opens a
 * QSaveFile, then paints through one QCPPainter on a 96-dpi QPdfWriter. The pages come in this
 * order: the header document (order data, rule, position table and counts), one page with the VF
 * and Rth rise charts stacked, and one page with the Weibull plot above the fit and model texts.
 * HTML builders feed QTextDocuments, which DrawDocument slices across pages, and a single
 * QCustomPlot is redrawn for each chart and painted in by DrawPlot. The target file is replaced
 * only when commit succeeds after the painter has ended.
 */
#include "lifetime/ui/LifetimeReport.h"

#include "lifetime/ui/LifetimeCharts.h"
#include "veklib/TextToolkit.h"

#include <QAbstractTextDocumentLayout>
#include <QDateTime>
#include <QDir>
#include <QFileInfo>
#include <QPageLayout>
#include <QPageSize>
#include <QPdfWriter>
#include <QSaveFile>
#include <QTextDocument>
#include <algorithm>
#include <qcustomplot.h>

namespace prx::lifetime::ui {

namespace {

// The charts lay out their fonts and pens for the screen's 96 dots per inch; the PDF is
// laid out at the same resolution (it is vector output, so nothing is lost), so charts and
// text come out in the sizes the operator knows from the page.
constexpr int kResolution = 96;

QString Esc(const QString& text) {
    // Every text from the order or the summary passes through here before entering the HTML.
    return text.toHtmlEscaped();
}

// A number's blanks (thousands groups, "90 %") kept from a line break: a forecast's
// interval wraps between its numbers, never inside one.
QString NumbersWhole(QString text) {
    // A blank becomes a no-break space only between a digit and a digit or "%". For example, "1
    // 234 567" and "90 %" stay whole, while "bis 2 000" can still break after "bis". The first and
    // last characters are never replaced.
    for (qsizetype i = 1; i + 1 < text.size(); ++i)
        if (text[i] == u' ' && text[i - 1].isDigit() &&
            (text[i + 1].isDigit() || text[i + 1] == u'%'))
            text[i] = QChar(0x00A0);
    return text;
}

QString Row(const QString& name, const QString& value) {
    // The name and the value are both escaped.
    return QStringLiteral("<tr><td><b>%1</b></td><td>%2</td></tr>").arg(Esc(name), Esc(value));
}

QString PerString(const model::PerString<double>& values, int decimals, const QString& unit) {
    QStringList parts;
    // One part per string, numbered from 1, such as "S1: 12 A", joined with commas.
    for (int s = 1; s <= model::kStringCount; ++s)
        parts << QStringLiteral("S%1: %2 %3")
                     .arg(s)
                     .arg(veklib::FixedText(values[model::StringIndex(s)], decimals), unit);
    return parts.join(QStringLiteral(", "));
}

QString Occupancy(const model::PerPosition<bool>& occupied) {
    QStringList positions;
    for (int p = 1; p <= model::kPositionCount; ++p)
        if (occupied[model::PositionIndex(p)])
            positions << QStringLiteral("T%1").arg(p, 2, 10, QLatin1Char('0'));
    // Positions are listed as two-digit T numbers. An empty occupancy prints "keine" rather than
    // an empty cell.
    return positions.isEmpty() ? QStringLiteral("keine") : positions.join(QStringLiteral(", "));
}

QString DateText(const QDateTime& t) {
    // An invalid time, such as one never set, prints a dash.
    return t.isValid() ? t.toString(QStringLiteral("dd.MM.yyyy hh:mm")) : QStringLiteral("–");
}

// The test's state: a test not yet closed whose positions have all ended runs no longer.
QString StatusText(const model::TVersuchskopfDaten& o, const LifetimeSummary& s) {
    // The closed flag overrides the positions' states. A test with no positions counts as running.
    if (o.abgeschlossen) return QStringLiteral("abgeschlossen");
    const bool any_running = std::any_of(s.positions.begin(), s.positions.end(),
                                         [](auto& p) { return p.state == LifeState::Running; });
    if (!any_running && !s.positions.empty()) return QStringLiteral("alle Positionen beendet");
    return QStringLiteral("läuft");
}

QString HeaderHtml(const model::TVersuchskopfDaten& o, const LifetimeSummary& s) {
    // The coolant temperatures are copied element by element into a PerString<double> so that
    // PerString can format them like the other per-string rows.
    model::PerString<double> coolant{};
    for (int i = 0; i < model::kStringCount; ++i)
        coolant[size_t(i)] = o.kuehltemperatur[size_t(i)];
    QString html =
        QStringLiteral("<h2>Prüfbericht Lastwechselversuch %1</h2>").arg(Esc(o.versuchsnr));
    html += QStringLiteral("<table cellspacing=0 cellpadding=3>");
    html += Row(QStringLiteral("Versuchsnummer"), o.versuchsnr);
    html += Row(QStringLiteral("Bauteiltyp"), DeviceTypeText(o));
    html += Row(QStringLiteral("Erstellt durch"), o.bediener);
    html += Row(QStringLiteral("Änderungsstand"), DateText(o.aenderungsstand));
    html += Row(QStringLiteral("Versuchsstart"), DateText(o.versuchsstart));
    html += Row(QStringLiteral("Zyklen bisher"), CyclesText(o.anzahlzyklenbisher));
    html += Row(QStringLiteral("Zyklen gesamt"), CyclesText(o.gesamtzyklusanzahl));
    html += Row(QStringLiteral("Datensätze"), CyclesText(o.anzahldatensaetze));
    html += Row(QStringLiteral("Status"), StatusText(o, s));
    html += Row(QStringLiteral("Laststrom"), PerString(o.laststrom, 0, QStringLiteral("A")));
    html += Row(QStringLiteral("Lastdauer"), PerString(o.lastdauer, 1, QStringLiteral("s")));
    html += Row(QStringLiteral("Lastpause"), PerString(o.lastpause, 1, QStringLiteral("s")));
    html += Row(QStringLiteral("Kühltemperatur"), PerString(coolant, 0, QStringLiteral("°C")));
    html += Row(QStringLiteral("Grenzen aktiv"),
                o.grenzen_aktiv ? QStringLiteral("ja") : QStringLiteral("nein"));
    html += Row(QStringLiteral("VF Anstieg max"),
                veklib::FixedText(o.vfanstieg_proz_ot, 1) + QStringLiteral(" %"));
    html += Row(QStringLiteral("Rth Anstieg max"),
                veklib::FixedText(o.rth_anstieg_proz_ot, 1) + QStringLiteral(" %"));
    html += Row(QStringLiteral("Bonddrahtdaten"), BondWireText(o.bonddraht));
    html += Row(QStringLiteral("Belegung bei Versuchsbeginn"), Occupancy(o.belegung));
    html += Row(QStringLiteral("Belegung aktuell"), Occupancy(o.belegung_aktuell));
    html += Row(QStringLiteral("Bericht erstellt"), DateText(QDateTime::currentDateTime()));
    html += QStringLiteral("</table>");

    html +=
        QStringLiteral("<h3>Lebensdauerende je Position</h3><p>%1</p>").arg(Esc(RuleText(s.rule)));
    // Twelve columns across a portrait page: a smaller type; headers wrap between words and
    // after a hyphen; the cells of the long texts (the state, the forecast with its
    // interval, the pair of Rth references) wrap between words but never inside a number,
    // the others not at all.
    html += QStringLiteral("<table border=1 cellspacing=0 cellpadding=2 width=\"100%\" "
                           "style=\"font-size:6.5pt\"><tr>");
    for (const QString& title : LifetimeColumnTitles()) {
        // Each word of a header goes on its own line. An abbreviation with ".-" gets an extra
        // break after the hyphen, so "X.-Y Z" becomes X.-, Y and Z on three lines. The nowrap
        // style allows no other breaks.
        QStringList words;
        for (const QString& word : title.split(u' ', Qt::SkipEmptyParts))
            words << Esc(word).replace(QStringLiteral(".-"), QStringLiteral(".-<br>"));
        html += QStringLiteral("<th style=\"white-space:nowrap\">%1</th>")
                    .arg(words.join(QStringLiteral("<br>")));
    }
    html += QStringLiteral("</tr>");
    // Only these columns may wrap; each is passed through NumbersWhole so that a break never
    // splits a number.
    const QList<int> wrapping = {kRthReferenceColumn, kStateColumn, kForecastColumn};
    for (size_t i = 0; i < s.positions.size(); ++i) {
        html += QStringLiteral("<tr>");
        const QStringList cells = LifetimeRowTexts(
            s.positions[i], o, i < s.forecasts.size() ? s.forecasts[i] : LifeForecast{});
        for (int c = 0; c < cells.size(); ++c)
            html +=
                wrapping.contains(c)
                    ? QStringLiteral("<td>%1</td>").arg(Esc(NumbersWhole(cells[c])))
                    : QStringLiteral("<td style=\"white-space:nowrap\">%1</td>").arg(Esc(cells[c]));
        html += QStringLiteral("</tr>");
    }
    html += QStringLiteral("</table><p>%1</p><p>%2</p>")
                .arg(Esc(CountsText(s)), Esc(ForecastExplanation()));
    return html;
}

QString ResultsHtml(const LifetimeSummary& s) {
    QString html = QStringLiteral("<h3>Weibull-Auswertung</h3>");
    for (const QString& line : FitTexts(s.fit))
        html += QStringLiteral("<p>%1</p>").arg(Esc(line));
    html += QStringLiteral("<h3>Vergleich mit Lebensdauermodellen</h3>");
    // The multi-argument arg fills %1 to %4 in order, whatever their place in the text. A missing
    // mean prints a dash, and the sensor note appears only when Tj comes from sensor A.
    QString mean = QStringLiteral("Mittelwerte des Versuchs%4: ΔTj = %1 K, Tj max = %2 °C, "
                                  "Tj min = %3 °C")
                       .arg(s.delta_tj ? veklib::FixedText(*s.delta_tj, 1) : QStringLiteral("–"),
                            s.tj_max ? veklib::FixedText(*s.tj_max, 1) : QStringLiteral("–"),
                            s.tj_min ? veklib::FixedText(*s.tj_min, 1) : QStringLiteral("–"),
                            s.tj_from_sensor_a ? QStringLiteral(" (aus %1, ohne tVM-Daten)")
                                                     .arg(QString::fromUtf16(kSensorAText))
                                               : QString());
    html += QStringLiteral("<p>%1</p>").arg(Esc(mean));
    for (const ModelPrediction* m : {&s.lesit, &s.cips})
        html += QStringLiteral("<p>%1</p>").arg(Esc(PredictionText(*m)));
    for (const ModelPrediction* m : {&s.lesit, &s.cips})
        if (s.fit.valid && m->computable)
            html += QStringLiteral("<p>%1</p>")
                        .arg(Esc(QStringLiteral("Gemessene charakteristische Lebensdauer η / "
                                                "%1: %2")
                                     .arg(m->name, veklib::FixedText(s.fit.eta / m->cycles, 2))));
    return html;
}

// Draws `doc` from the top of the current page on, over as many pages as it needs.
// Returns the number of pages begun after the first.
int DrawDocument(QCPPainter& painter, QPdfWriter& writer, QTextDocument& doc, double top) {
    // At 96 dpi an A4 page with 15 mm margins is about 680 × 1009 device units.
    const double width = writer.width();
    const double height = writer.height() - top;
    doc.documentLayout()->setPaintDevice(&writer);
    // The page height is what remains below top. Every slice, including those on later pages, has
    // that height.
    doc.setPageSize(QSizeF(width, height));
    const int pages = doc.pageCount();
    for (int i = 0; i < pages; ++i) {
        if (i > 0) writer.newPage();
        painter.save();
        // Slice i of the document is moved up by i page heights and clipped to that slice.
        // Example: a height of 600 and top 400 draws document y 0–600 at 400–1000 on the first
        // page and 600–1200 at 0–600 on the next.
        painter.translate(0, (i == 0 ? top : 0) - i * height);
        QAbstractTextDocumentLayout::PaintContext context;
        context.clip = QRectF(0, i * height, width, height);
        painter.setClipRect(context.clip);
        doc.documentLayout()->draw(&painter, context);
        painter.restore();
    }
    return pages - 1;
}

// Height of `doc` laid out across the page.
double DocumentHeight(QPdfWriter& writer, QTextDocument& doc) {
    // Laying out at the page width gives the height the document will take when drawn. The caller
    // uses it to decide whether the results fit under the Weibull plot.
    doc.documentLayout()->setPaintDevice(&writer);
    doc.setTextWidth(writer.width());
    return doc.size().height();
}

void DrawPlot(QCPPainter& painter, QCustomPlot& plot, const QRectF& area) {
    const int w = static_cast<int>(area.width());
    const int h = static_cast<int>(area.height());
    // The plot is resized and replotted at once, so its layout uses the target size before
    // toPainter draws it.
    plot.resize(w, h);
    plot.replot(QCustomPlot::rpImmediateRefresh);
    painter.save();
    painter.translate(area.topLeft());
    plot.toPainter(&painter, w, h);
    painter.restore();
}

void DrawTitle(QCPPainter& painter, const QString& text, double y) {
    QFont font(QStringLiteral("DejaVu Sans"), 12, QFont::Bold);
    painter.setFont(font);
    painter.setPen(Qt::black);
    // y is the text baseline. The callers use 0.6 of the 28-unit title strip, about 17.
    painter.drawText(QPointF(0, y), text);
}

QFont DocumentFont() {
    return QFont(QStringLiteral("DejaVu Sans"), 8);
}

} // namespace

ReportResult WriteLifetimeReport(const QString& path, const model::TVersuchskopfDaten& order,
                                 const model::TChartDaten& data, const LifetimeSummary& s) {
    ReportResult result;
    // Each failure returns a result with the error text set and written false.
    const auto failed = [&](const QString& reason) {
        result.error = QStringLiteral("Der Bericht %1 kann nicht geschrieben werden: %2")
                           .arg(QDir::toNativeSeparators(path), reason);
        return result;
    };
    const QFileInfo info(path);
    // mkpath also succeeds when the folder already exists.
    if (!QDir().mkpath(info.absolutePath()))
        return failed(QStringLiteral("der Ordner fehlt und lässt sich nicht anlegen"));
    if (info.isDir()) return failed(QStringLiteral("ein Ordner dieses Namens besteht"));
    QSaveFile file(path);
    // The QSaveFile writes to a temporary file, so an existing report stays untouched until
    // commit.
    if (!file.open(QIODevice::WriteOnly)) return failed(file.errorString());

    {
        QPdfWriter writer(&file);
        writer.setResolution(kResolution);
        writer.setPageLayout(QPageLayout(QPageSize(QPageSize::A4), QPageLayout::Portrait,
                                         QMarginsF(15, 15, 15, 15), QPageLayout::Millimeter));
        writer.setTitle(QStringLiteral("Prüfbericht %1").arg(order.versuchsnr));
        writer.setCreator(QStringLiteral("PRX412"));
        QCPPainter painter(&writer);
        if (!painter.isActive()) {
            // cancelWriting keeps the later commit, or destruction, from replacing the target with
            // an empty file.
            file.cancelWriting();
            return failed(QStringLiteral("PDF kann nicht angelegt werden"));
        }
        painter.setMode(QCPPainter::pmVectorized);
        // Each setMode call switches on one more flag: vectorized output, then no pixmap caching.
        painter.setMode(QCPPainter::pmNoCaching);

        // Order, occupancy, rule and table.
        QTextDocument header;
        header.setDefaultFont(DocumentFont());
        header.setHtml(HeaderHtml(order, s));
        // pages counts the first page plus every page the header continued onto.
        int pages = 1 + DrawDocument(painter, writer, header, 0);

        // VF-rise and Rth charts.
        const double w = writer.width(), h = writer.height();
        const double title = 28;
        QCustomPlot plot;
        writer.newPage();
        ++pages;
        DrawTitle(painter, QStringLiteral("VF-Anstieg (VF Ende in % der Referenz)"), title * 0.6);
        DrawRiseChart(plot, data, s, RiseChart::VfRise);
        // Each chart takes half the page height less the title strip and an 8-unit gap; the Rth
        // chart starts at the middle.
        DrawPlot(painter, plot, QRectF(0, title, w, h / 2 - title - 8));
        DrawTitle(painter,
                  QStringLiteral("Rth-Anstieg (Rth A durchgezogen, Rth B gestrichelt, in % der "
                                 "Referenz)"),
                  h / 2 + title * 0.6);
        DrawRiseChart(plot, data, s, RiseChart::Rth);
        DrawPlot(painter, plot, QRectF(0, h / 2 + title, w, h / 2 - title - 8));

        // Weibull plot, fit and model comparison.
        writer.newPage();
        ++pages;
        DrawTitle(painter, QStringLiteral("Weibull-Wahrscheinlichkeitsnetz"), title * 0.6);
        DrawWeibullPlot(plot, s);
        const double plot_height = h * 0.55;
        DrawPlot(painter, plot, QRectF(0, title, w, plot_height));
        QTextDocument results;
        results.setDefaultFont(DocumentFont());
        results.setHtml(ResultsHtml(s));
        const double top = title + plot_height + 16;
        // Results taller than the space left under the plot start on a fresh page at top 0.
        // Otherwise they are drawn below the plot on the same page.
        if (DocumentHeight(writer, results) > h - top) {
            writer.newPage();
            ++pages;
            pages += DrawDocument(painter, writer, results, 0);
        } else {
            pages += DrawDocument(painter, writer, results, top);
        }
        // Ending the painter completes the PDF in the file.
        painter.end();
        result.pages = pages;
    }
    // A failed commit leaves the previous file in place and reports the save file's error text.
    if (!file.commit()) return failed(file.errorString());
    result.written = true;
    return result;
}

QString ReportWrittenText(const QString& path) {
    return QStringLiteral("Bericht gespeichert: %1").arg(QDir::toNativeSeparators(path));
}

} // namespace prx::lifetime::ui
