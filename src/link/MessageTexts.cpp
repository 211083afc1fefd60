/*
 * Keeps the wording and mail marks of the controller's event and error numbers. Events 1 to 11 are
 * stored at their own number, leaving slot 0 unused. Errors 101 to 199 are stored at their number
 * minus 101. Every accessor first checks the range with IsEvent or IsError, so numbers outside
 * both ranges read empty or false, and writes to them are dropped. The constructor fills both
 * tables from the built-in texts and the default mark lists; SetText, SetMailMarks and SetHeaders
 * then overwrite them.
 */
#include "link/MessageTexts.h"

#include "veklib/TextToolkit.h"

#include <iterator>

namespace prx::link {

namespace {

// Indexed by event number minus 1, so its 11 entries match events 1 to 11 exactly.
constexpr const char16_t* kEventTexts[] = {
    u"Vorlauf Start",      u"Versuch Start",     u"Eichkurve Start", u"DZyklus",
    u"VersuchsEnde Dauer", u"VersuchsEnde User", u"User Reset",      u"User Stop ",
    u"Stop on Error",      u"Vg Nachsteuern",    u"Anlage Neustart",
};

// Errors 101 to 127; every later number up to 199 has no built-in text.
constexpr const char16_t* kErrorTexts[] = {
    u"Fehler beim Speichern",
    u"Fehler in Anlage",
    u"Fehler Canbus",
    u"Kein Versuch",
    u"Fehler beim Lesen",
    u"Falsche Betriebsart",
    u"Keine Daten",
    u"Fehler bei Dü",
    u"Kein Profil",
    u"Temp Overflow",
    u"VM Overflow",
    u"VF Overflow",
    u"Delta I",
    u"VGate Overflow",
    u"IGate Overflow",
    u"Delta tVM",
    u"Rth",
    u"Fehler Gatetest",
    u"",
    u"Rauchalarm",
    u"Fehler LAUDA",
    u"Fehler Netzteil",
    u"Fehler Druckluft",
    u"Fehler Kühlsystem",
    u"Fehler Durchfluss",
    u"Fehler RS232",
    u"Wasseralarm",
};

} // namespace

MessageTexts::MessageTexts() {
    for (int n = kFirstEvent; n <= kLastEvent; ++n)
        events_[n] = DefaultText(n);
    for (int n = kFirstError; n <= kLastError; ++n)
        errors_[n - kFirstError] = DefaultText(n);
    SetMailMarks(QString::fromLatin1(kDefaultEventMarks), QString::fromLatin1(kDefaultErrorMarks));
}

QString MessageTexts::DefaultText(int number) {
    if (IsEvent(number)) return QString::fromUtf16(kEventTexts[number - kFirstEvent]);
    const int index = number - kFirstError;
    // The size check keeps errors 128 to 199 from reading past the 27 built-in texts, so they get
    // an empty string. Error 119 is also empty, because its entry is.
    if (IsError(number) && index < static_cast<int>(std::size(kErrorTexts)))
        return QString::fromUtf16(kErrorTexts[index]);
    return {};
}

QString MessageTexts::SettingsKey(int number) {
    if (IsEvent(number)) return QStringLiteral("Ereignistext_") + veklib::ZeroPad(number, 2);
    // Errors are keyed by their last two digits: error 113 gives the suffix 13.
    if (IsError(number)) return QStringLiteral("Fehlertext_") + veklib::ZeroPad(number - 100, 2);
    return {};
}

QString MessageTexts::Text(int number) const {
    if (IsEvent(number)) return events_[number];
    if (IsError(number)) return errors_[number - kFirstError];
    return {};
}

void MessageTexts::SetText(int number, const QString& text) {
    if (IsEvent(number)) events_[number] = text;
    if (IsError(number)) errors_[number - kFirstError] = text;
}

void MessageTexts::SetMailMarks(const QString& event_marks, const QString& error_marks) {
    for (int n = kFirstEvent; n <= kLastEvent; ++n)
        event_marks_[n] = veklib::CommaFieldInt(event_marks, n) == 1;
    for (int n = kFirstError; n <= kLastError; ++n)
        error_marks_[n - kFirstError] = veklib::CommaFieldInt(error_marks, n - 100) == 1;
}

bool MessageTexts::IsMailMarked(int number) const {
    if (IsEvent(number)) return event_marks_[number];
    if (IsError(number)) return error_marks_[number - kFirstError];
    return false;
}

QString MessageTexts::MailSubject(int number) const {
    // Every number that is not an event gets the error header, including numbers outside both
    // ranges.
    return IsEvent(number) ? event_header_ : error_header_;
}

void MessageTexts::SetHeaders(const QString& event_header, const QString& error_header) {
    event_header_ = event_header;
    error_header_ = error_header;
}

} // namespace prx::link
