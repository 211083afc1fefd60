#pragma once
// The station's common text toolkit: field access for controller replies and settings
// lists, controller date-time texts, and number/boolean texts in the station's own
// formats (decimal comma, "ja"/"nein"). Parsing never throws: malformed numbers read 0,
// impossible dates 31.12.2099, impossible times 00:00:00.

#include <QChar>
#include <QDate>
#include <QDateTime>
#include <QString>
#include <QStringView>
#include <QTime>
#include <cstdint>

namespace prx::veklib {

// ---- process-wide formats (set by the library start-up from the settings) ----
QChar DecimalSeparator(); // default ','
void SetDecimalSeparator(QChar c);
QChar ListSeparator(); // default ';' (CSV field separator)
void SetListSeparator(QChar c);
int ProgramLanguage(); // 1031 = German (default)
void SetProgramLanguage(int language_id);

// ---- field access ----
// Field n (from 1) as a view into `text`, without copying; empty when it does not exist.
// The poll reads every field of every status reply, so this is the allocation-free core.
QStringView FieldView(QStringView text, int n, QChar separator);
QString FieldText(const QString& text, int n, QChar separator);
QString CommaField(const QString& text, int n);
int32_t CommaFieldInt(const QString& text, int n);
int32_t CommaFieldInt(QStringView text, int n);
QString ListField(const QString& text, int n);
int ListFieldInt(const QString& text, int n);
double ListFieldFloat(const QString& text, int n);

// ---- dates and times ----
QDate DateFromText(const QString& text);
QTime TimeFromText(const QString& text);
// Controller date-time text (12 or 14 digits, the last six the time of day).
QDateTime ControllerTime(const QString& text);
// "HH:mm" taken from a controller date-time text, as the clock shown to the operator;
// empty when the text is too short to hold a time of day.
QString ControllerClockText(const QString& text);
QString StationTimeText(const QDateTime& t);    // "yymmddhhnnss"
QString TimeWithMillisText(const QDateTime& t); // "hh:nn:ss:zzz"

// ---- numbers ----
int LeadingInt(const QString& text);
double TextToFloat(const QString& text);
bool IsNumericText(const QString& text);
QString FixedText(double value, int decimals);
QString ZeroPad(int value, int width);
QString PadRight(const QString& text, int width);

// ---- booleans and choices ----
bool IsYesChar(const QString& text, int position);
bool TextToBool(const QString& text);
QString BoolToText(bool value);
QChar BoolToDigit(bool value);
int BoolToInt(bool value);
inline QString ChooseText(bool flag, const QString& if_false, const QString& if_true) {
    return flag ? if_true : if_false;
}
inline int ChooseInt(bool flag, int if_false, int if_true) {
    return flag ? if_true : if_false;
}

// ---- texts ----
QString PrintableText(const QString& text);
QString ToIdentifier(const QString& text);
QString ReplaceFirstText(const QString& text, const QString& old_text, const QString& new_text);
QString ReplaceAllText(const QString& text, const QString& old_text, const QString& new_text);
QString BitMaskText(uint16_t mask);

} // namespace prx::veklib
