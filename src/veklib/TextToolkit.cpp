/*
 * Text helpers shared across the station: field access in separated texts, parsing of controller
 * dates and times, number and boolean conversion, padding and identifier forms. The decimal
 * separator, list separator and program language are process-wide atomics read by the formatting
 * and parsing functions, so setting one affects every later call from any thread. Malformed input
 * never raises an error; it gives 0, an empty text, midnight or the far date that stands for no
 * date.
 */
#include "veklib/TextToolkit.h"

#include <QStringView>
#include <atomic>
#include <charconv>
#include <cmath>
#include <limits>
#include <optional>
#include <string>

namespace prx::veklib {

namespace {

// The formats are set once at start-up, but the mail and database workers may format
// numbers while the operator changes settings; atomics keep that harmless.
std::atomic<char16_t> g_decimal_separator{u','};
std::atomic<char16_t> g_list_separator{u';'};
// Starts equal to kGerman, so BoolToText gives "ja" and "nein" until the language is set.
std::atomic<int> g_program_language{1031};

constexpr int kGerman = 1031;

bool IsBlank(QChar c) {
    return c == u' ';
}

// Blanks only: controller and CSV texts pad with blanks, and a tab or line break inside
// a field means the field is damaged, not padded.
QStringView TrimBlanks(QStringView text) {
    qsizetype begin = 0;
    qsizetype end = text.size();
    while (begin < end && IsBlank(text[begin]))
        ++begin;
    while (end > begin && IsBlank(text[end - 1]))
        --end;
    return text.sliced(begin, end - begin);
}

bool IsAsciiDigit(QChar c) {
    return c >= u'0' && c <= u'9';
}

bool IsNumericChar(QChar c) {
    return IsAsciiDigit(c) || c == u'+' || c == u',' || c == u'-' || c == u'.';
}

// A decimal integer with an optional sign and nothing else; overflow is malformed too.
std::optional<int32_t> ParseInt32(QStringView text) {
    // An empty text, a lone sign, any non-digit or a value outside int32 gives nullopt.
    if (text.isEmpty()) return std::nullopt;
    qsizetype i = 0;
    bool negative = false;
    if (text[0] == u'+' || text[0] == u'-') {
        negative = text[0] == u'-';
        i = 1;
    }
    if (i == text.size()) return std::nullopt;
    int64_t value = 0;
    for (; i < text.size(); ++i) {
        const QChar c = text[i];
        if (!IsAsciiDigit(c)) return std::nullopt;
        value = value * 10 + (c.unicode() - u'0');
        // One above the maximum is allowed so that "-2147483648" still parses. A positive value of
        // that size is rejected after the sign has been applied.
        if (value > int64_t{std::numeric_limits<int32_t>::max()} + 1) return std::nullopt;
    }
    if (negative) value = -value;
    if (value > std::numeric_limits<int32_t>::max()) return std::nullopt;
    return static_cast<int32_t>(value);
}

// Two or four ASCII digits at a fixed place; -1 when any of them is not a digit.
int DigitsAt(QStringView text, qsizetype pos, qsizetype count) {
    // A field that runs past the end of the text counts as not being digits.
    if (pos + count > text.size()) return -1;
    int value = 0;
    for (qsizetype i = pos; i < pos + count; ++i) {
        if (!IsAsciiDigit(text[i])) return -1;
        value = value * 10 + (text[i].unicode() - u'0');
    }
    return value;
}

QDate NoDate() {
    // The far date returned for empty, zero or malformed dates.
    return QDate(2099, 12, 31);
}

QStringView ListFieldView(QStringView text, int n) {
    return FieldView(text, n, ListSeparator());
}

int LeadingIntOf(QStringView text) {
    const QStringView trimmed = TrimBlanks(text);
    qsizetype run = 0;
    while (run < trimmed.size() && IsNumericChar(trimmed[run]))
        ++run;
    // The leading run may hold signs, "," and ".", but the whole run must still be a plain
    // integer: "42 kg" gives 42, while "12.5" gives 0.
    return ParseInt32(trimmed.first(run)).value_or(0);
}

double TextToFloatOf(QStringView text) {
    const QStringView trimmed = TrimBlanks(text);
    // Inf and NaN are matched by name here, before the cleaning step would strip their letters.
    if (trimmed.compare(u"Inf", Qt::CaseInsensitive) == 0)
        return std::numeric_limits<double>::infinity();
    if (trimmed.compare(u"NaN", Qt::CaseInsensitive) == 0)
        return std::numeric_limits<double>::quiet_NaN();
    if (trimmed.isEmpty()) return 0.0;
    // Both "." and "," count as the decimal separator, so texts written with either
    // convention read back; everything else but digits and "-" is noise (units, blanks).
    // The cleaned text is then read with "." as its separator, independent of any locale.
    const QChar decimal = DecimalSeparator();
    std::string cleaned;
    cleaned.reserve(static_cast<size_t>(trimmed.size()));
    for (const QChar c : trimmed) {
        QChar mapped = c;
        // Both marks become the station separator, which is then emitted as "." for from_chars.
        if (c == u'.' || c == u',') mapped = decimal;
        if (mapped == decimal)
            cleaned.push_back('.');
        else if (IsAsciiDigit(mapped) || mapped == u'-')
            cleaned.push_back(static_cast<char>(mapped.unicode()));
    }
    if (cleaned.empty()) return 0.0;
    double value = 0.0;
    const char* first = cleaned.data();
    const char* last = first + cleaned.size();
    // Fixed format reads no exponent, and letters were already dropped, so "1E20" arrives here as
    // "120". Text with two separators ("1.234,5" cleans to "1.234.5") or with a "-" between digits
    // is not fully read and gives 0.
    const auto [end, error] = std::from_chars(first, last, value, std::chars_format::fixed);
    if (error != std::errc() || end != last) return 0.0;
    return value;
}

} // namespace

// ---- process-wide formats ----

QChar DecimalSeparator() {
    // A relaxed load suffices because each separator is read on its own, with no other data tied
    // to it.
    return QChar(g_decimal_separator.load(std::memory_order_relaxed));
}
void SetDecimalSeparator(QChar c) {
    g_decimal_separator.store(c.unicode());
}
QChar ListSeparator() {
    return QChar(g_list_separator.load(std::memory_order_relaxed));
}
void SetListSeparator(QChar c) {
    g_list_separator.store(c.unicode());
}
int ProgramLanguage() {
    return g_program_language.load(std::memory_order_relaxed);
}
void SetProgramLanguage(int language_id) {
    g_program_language.store(language_id);
}

// ---- field access ----

QStringView FieldView(QStringView text, int n, QChar separator) {
    // Fields count from 1. For FieldView("a,b,,d", 3, ','), the result is empty; n = 4 gives "d",
    // and n = 5 or n = 0 also give an empty view, so a missing field and an empty one look alike.
    if (n < 1) return {};
    // A plain scan: fields are a few characters long, so a per-field search call costs
    // more than it saves.
    const QChar* const begin = text.data();
    const QChar* const end = begin + text.size();
    const QChar* p = begin;
    for (int field = 1; field < n; ++field) {
        while (p != end && *p != separator)
            ++p;
        if (p == end) return {};
        ++p;
    }
    const QChar* field_end = p;
    while (field_end != end && *field_end != separator)
        ++field_end;
    return QStringView(p, field_end);
}

QString FieldText(const QString& text, int n, QChar separator) {
    return FieldView(text, n, separator).toString();
}

QString CommaField(const QString& text, int n) {
    return FieldView(text, n, u',').toString();
}

int32_t CommaFieldInt(QStringView text, int n) {
    // Strict parsing: blanks around the number are allowed, and anything else in the field gives
    // 0.
    return ParseInt32(TrimBlanks(FieldView(text, n, u','))).value_or(0);
}

int32_t CommaFieldInt(const QString& text, int n) {
    return CommaFieldInt(QStringView(text), n);
}

QString ListField(const QString& text, int n) {
    return ListFieldView(text, n).toString();
}

int ListFieldInt(const QString& text, int n) {
    // Unlike CommaFieldInt, this reads only the leading number of the field, so trailing units are
    // ignored.
    return LeadingIntOf(ListFieldView(text, n));
}

double ListFieldFloat(const QString& text, int n) {
    return TextToFloatOf(ListFieldView(text, n));
}

// ---- dates and times ----

QDate DateFromText(const QString& text) {
    QStringView t = TrimBlanks(text);
    // The zero forms that mean no date return the far date without any parsing.
    if (t.isEmpty() || t == u"0" || t == u"000000" || t == u"00000000") return NoDate();
    QString prefixed;
    // Six characters are read as yymmdd and get the century "20". Any other length is read as
    // yyyymmdd from its first eight characters; anything after them is ignored, and a shorter text
    // gives the far date.
    if (t.size() == 6) {
        prefixed = QStringLiteral("20") + t.toString();
        // prefixed owns the characters the view now points at, so it has to live as long as t.
        t = prefixed;
    }
    const int year = DigitsAt(t, 0, 4);
    const int month = DigitsAt(t, 4, 2);
    const int day = DigitsAt(t, 6, 2);
    if (year < 0 || month < 0 || day < 0) return NoDate();
    const QDate date(year, month, day);
    return date.isValid() ? date : NoDate();
}

QTime TimeFromText(const QString& text) {
    const QStringView t = TrimBlanks(text);
    const int hour = DigitsAt(t, 0, 2);
    const int minute = DigitsAt(t, 2, 2);
    const int second = DigitsAt(t, 4, 2);
    // Non-digits, or an impossible time such as "256100", give midnight.
    if (hour < 0 || minute < 0 || second < 0) return QTime(0, 0, 0);
    const QTime time(hour, minute, second);
    return time.isValid() ? time : QTime(0, 0, 0);
}

QDateTime ControllerTime(const QString& text) {
    const qsizetype length = text.size();
    // The last six characters are the time and everything before them is the date. With six or
    // fewer characters, the date part is empty and reads as the far date.
    const qsizetype date_length = length > 6 ? length - 6 : 0;
    return QDateTime(DateFromText(text.first(date_length)), TimeFromText(text.sliced(date_length)));
}

QString ControllerClockText(const QString& text) {
    // A text too short to hold a time of day shows no clock rather than a wrong one.
    if (text.size() < 6) return QString();
    // Uses the first four of the last six characters: a text ending in "143059" shows "14:30".
    const qsizetype hour = text.size() - 6;
    return text.sliced(hour, 2) + u':' + text.sliced(hour + 2, 2);
}

QString StationTimeText(const QDateTime& t) {
    return t.toString(QStringLiteral("yyMMddHHmmss"));
}

QString TimeWithMillisText(const QDateTime& t) {
    return t.toString(QStringLiteral("HH:mm:ss:zzz"));
}

// ---- numbers ----

int LeadingInt(const QString& text) {
    return LeadingIntOf(text);
}

double TextToFloat(const QString& text) {
    return TextToFloatOf(text);
}

bool IsNumericText(const QString& text) {
    const QStringView t = TrimBlanks(text);
    if (t.isEmpty()) return false;
    for (const QChar c : t) {
        if (!IsNumericChar(c)) return false;
    }
    return true;
}

QString FixedText(double value, int decimals) {
    // In 'f' format, QString::number always writes ".", which the next step replaces with the
    // station separator. Negative decimals mean no decimals.
    QString text = QString::number(value, 'f', decimals < 0 ? 0 : decimals);
    const qsizetype point = text.indexOf(u'.');
    if (point >= 0) text[point] = DecimalSeparator();
    return text.trimmed();
}

QString ZeroPad(int value, int width) {
    if (width <= 0) return QString();
    if (value < 0) {
        // The sign stays in front; a zero between sign and digits would read as garbage.
        const QString digits = QString::number(-static_cast<int64_t>(value));
        // The cast to int64 keeps the negation of the lowest int defined. ZeroPad(-5, 4) gives
        // "-005"; a result longer than width is cut from the right.
        return (u'-' + digits.rightJustified(width - 1, u'0')).left(width);
    }
    // With truncation on, a number wider than width keeps only its leftmost digits: ZeroPad(12345,
    // 3) gives "123".
    return QString::number(value).rightJustified(width, u'0', true);
}

QString PadRight(const QString& text, int width) {
    if (width <= 0) return QString();
    // A longer text is cut to width, which is how log categories become exactly ten characters
    // wide.
    return text.leftJustified(width, u' ', true);
}

// ---- booleans and choices ----

bool IsYesChar(const QString& text, int position) {
    // position counts from 1, and a position outside the text is false. Only the characters listed
    // below count as yes.
    if (position < 1 || position > text.size()) return false;
    switch (text[position - 1].unicode()) {
    case u'1':
    case u'J':
    case u'T':
    case u'Y':
    case u'j':
    case u't':
    case u'y':
        return true;
    default:
        return false;
    }
}

bool TextToBool(const QString& text) {
    // Compared case-insensitively after trimming blanks. Any other text, including an empty one,
    // is false.
    static constexpr QStringView kYesTexts[] = {
        u"yes", u"true", u"ja",     u"on",    u"pass", u"1",    u"-1",
        u"ein", u"wahr", u"active", u"aktiv", u"IO",   u"I.O.", u"OK",
    };
    const QStringView t = TrimBlanks(text);
    for (const QStringView yes : kYesTexts) {
        if (t.compare(yes, Qt::CaseInsensitive) == 0) return true;
    }
    return false;
}

QString BoolToText(bool value) {
    // The text depends on the program language at the moment of the call. TextToBool reads both
    // "ja" and "true" back as true.
    if (ProgramLanguage() == kGerman) return value ? QStringLiteral("ja") : QStringLiteral("nein");
    return value ? QStringLiteral("true") : QStringLiteral("false");
}

QChar BoolToDigit(bool value) {
    return value ? u'1' : u'0';
}

int BoolToInt(bool value) {
    return value ? 1 : 0;
}

// ---- texts ----

QString PrintableText(const QString& text) {
    // Control characters (line breaks, tabs, DEL, the C1 range) would break a log line
    // apart; printable letters beyond ASCII (umlauts, the euro sign) stay.
    QString result;
    result.reserve(text.size());
    for (qsizetype i = 0; i < text.size(); ++i) {
        const QChar c = text[i];
        // A surrogate pair is judged as one code point, and is either kept whole or replaced by a
        // single blank.
        if (c.isHighSurrogate() && i + 1 < text.size() && text[i + 1].isLowSurrogate()) {
            const char32_t code = QChar::surrogateToUcs4(c, text[i + 1]);
            if (QChar::isPrint(code)) {
                result.append(c);
                result.append(text[i + 1]);
            } else {
                result.append(u' ');
            }
            ++i;
            continue;
        }
        const char16_t u = c.unicode();
        // Codes below 32 and DEL are always blanked; above 127, only characters that QChar reports
        // as non-printing are blanked.
        const bool control = u < 32 || u == 127 || (u >= 128 && !c.isPrint());
        result.append(control ? QChar(u' ') : c);
    }
    return result;
}

QString ToIdentifier(const QString& text) {
    QString result;
    result.reserve(text.size());
    bool in_brackets = false;
    for (const QChar c : text) {
        const char16_t u = c.unicode();
        // Everything between "<" and ">" is dropped, and an unclosed "<" drops the rest of the
        // text. "Chart <1> Größe" becomes "CHARTGROESSE". Blanks and unlisted characters vanish,
        // and a double quote becomes "_".
        if (in_brackets) {
            if (u == u'>') in_brackets = false;
            continue;
        }
        if (u == u'<') {
            in_brackets = true;
        } else if ((u >= u'A' && u <= u'Z') || (u >= u'0' && u <= u'9') || u == u'_') {
            result.append(c);
        } else if (u >= u'a' && u <= u'z') {
            result.append(QChar(static_cast<char16_t>(u - u'a' + u'A')));
        } else if (u == u'"') {
            result.append(u'_');
        } else if (u == u'Ä' || u == u'ä') {
            result.append(u"AE");
        } else if (u == u'Ö' || u == u'ö') {
            result.append(u"OE");
        } else if (u == u'Ü' || u == u'ü') {
            result.append(u"UE");
        } else if (u == u'ß') {
            result.append(u"SS");
        }
    }
    return result;
}

QString ReplaceFirstText(const QString& text, const QString& old_text, const QString& new_text) {
    if (old_text.isEmpty()) return text;
    // Matching ignores case, and only the first hit is replaced.
    const qsizetype at = text.indexOf(old_text, 0, Qt::CaseInsensitive);
    if (at < 0) return text;
    QString result = text;
    result.replace(at, old_text.size(), new_text);
    return result;
}

QString ReplaceAllText(const QString& text, const QString& old_text, const QString& new_text) {
    if (old_text.isEmpty()) return text;
    QString result = text;
    // Case-insensitive, and every occurrence is replaced.
    result.replace(old_text, new_text, Qt::CaseInsensitive);
    return result;
}

QString BitMaskText(uint16_t mask) {
    // Bit 0 is the leftmost character: mask 5 gives "1010000000000000".
    QString result(16, u'0');
    for (int bit = 0; bit < 16; ++bit) {
        if (mask & (1u << bit)) result[bit] = u'1';
    }
    return result;
}

} // namespace prx::veklib
