/*
 * Converts between a CalibrationPoint and its ';'-separated line. Writing formats the numbers with
 * a fixed decimal comma. Reading splits the line, trims each field and parses it with strict
 * helpers, so any stray character rejects the line instead of reading it as zero.
 */
#include "charts/CalibrationLine.h"

#include "model/TVersuchskopfDaten.h"

#include <charconv>
#include <string>

namespace prx::charts {

namespace {

QString CommaFixed(double value, int decimals) {
    // QString::number always writes a decimal point, so 112.5 with one decimal gives "112.5",
    // which becomes "112,5". With zero decimals there is no point to replace.
    QString text = QString::number(value, 'f', decimals);
    const qsizetype point = text.indexOf(u'.');
    if (point >= 0) text[point] = u',';
    return text;
}

bool IsDigit(QChar c) {
    return c >= u'0' && c <= u'9';
}

// "[+|-]digits[(,|.)digits]" with at least one digit; the text is trimmed already.
std::optional<double> ParseDecimal(QStringView text) {
    std::string cleaned;
    cleaned.reserve(static_cast<size_t>(text.size()));
    qsizetype at = 0;
    // A leading '+' is dropped and a '-' is kept. A sign alone has no digit and fails.
    if (at < text.size() && (text[at] == u'+' || text[at] == u'-')) {
        if (text[at] == u'-') cleaned.push_back('-');
        ++at;
    }
    bool any_digit = false;
    bool separator_seen = false;
    for (; at < text.size(); ++at) {
        const QChar c = text[at];
        if (IsDigit(c)) {
            cleaned.push_back(static_cast<char>(c.unicode()));
            any_digit = true;
        } else if ((c == u',' || c == u'.') && !separator_seen) {
            cleaned.push_back('.');
            separator_seen = true;
        } else {
            return std::nullopt;
        }
    }
    if (!any_digit) return std::nullopt;
    double value = 0;
    const char* first = cleaned.data();
    const char* last = first + cleaned.size();
    const auto [end, error] = std::from_chars(first, last, value, std::chars_format::fixed);
    if (error != std::errc() || end != last) return std::nullopt;
    return value;
}

std::optional<int> ParsePosition(QStringView text) {
    // At most nine digits, so value * 10 + digit stays inside int. No sign is accepted, but
    // leading zeros are: "05" gives 5.
    if (text.isEmpty() || text.size() > 9) return std::nullopt;
    int value = 0;
    for (const QChar c : text) {
        if (!IsDigit(c)) return std::nullopt;
        value = value * 10 + (c.unicode() - u'0');
    }
    if (!model::IsPosition(value)) return std::nullopt;
    return value;
}

} // namespace

QString CalibrationLine(const CalibrationPoint& point) {
    return QString::number(point.position) + u';' + CommaFixed(point.temperature, 1) + u';' +
           CommaFixed(point.voltage, 0);
}

std::optional<CalibrationPoint> ParseCalibrationLine(QStringView line) {
    const QList<QStringView> fields = line.split(u';');
    if (fields.size() < 3) return std::nullopt;
    const std::optional<int> position = ParsePosition(fields[0].trimmed());
    const std::optional<double> temperature = ParseDecimal(fields[1].trimmed());
    const std::optional<double> voltage = ParseDecimal(fields[2].trimmed());
    if (!position || !temperature || !voltage) return std::nullopt;
    return CalibrationPoint{*position, *temperature, *voltage};
}

} // namespace prx::charts
