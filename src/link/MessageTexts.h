#pragma once
// The words for the controller's numbers: events 1 to 11 and errors 101 to 199, each with
// a mark saying whether it is mailed. Texts and marks come from the settings once at
// start-up; every other number has no text.

#include <QString>
#include <array>

namespace prx::link {

class MessageTexts {
public:
    static constexpr int kFirstEvent = 1;
    static constexpr int kLastEvent = 11;
    static constexpr int kFirstError = 101;
    static constexpr int kLastError = 199;

    static constexpr const char* kDefaultEventMarks = "1,1,1,1,1,1,1,1,1,1,1,";
    static constexpr const char* kDefaultErrorMarks =
        "1,1,1,1,1,1,1,1,1,1,1,1,1,1,1,1,1,1,1,1,1,1,";

    // Texts and mail marks as the station ships them.
    MessageTexts();

    // The built-in text of an event or error number; empty for every other number.
    static QString DefaultText(int number);
    // Settings key of the number's text ("Ereignistext_01", "Fehlertext_13"); empty for
    // numbers without a text.
    static QString SettingsKey(int number);

    static bool IsEvent(int number) { return number >= kFirstEvent && number <= kLastEvent; }
    static bool IsError(int number) { return number >= kFirstError && number <= kLastError; }

    QString Text(int number) const;
    void SetText(int number, const QString& text); // ignored for numbers without a text

    // Comma lists: entry n equal to 1 marks event n, entry NN marks error 100 + NN.
    void SetMailMarks(const QString& event_marks, const QString& error_marks);
    bool IsMailMarked(int number) const;

    // Subject of the mail for a number: the event or the error header.
    QString MailSubject(int number) const;
    void SetHeaders(const QString& event_header, const QString& error_header);

private:
    std::array<QString, kLastEvent + 1> events_;
    std::array<QString, kLastError - kFirstError + 1> errors_;
    std::array<bool, kLastEvent + 1> event_marks_{};
    std::array<bool, kLastError - kFirstError + 1> error_marks_{};
    QString event_header_ = QStringLiteral("Ereignis an PRX412");
    QString error_header_ = QStringLiteral("Fehler an PRX412");
};

} // namespace prx::link
