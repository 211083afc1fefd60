/*
 * Turns one parsed station command into its reply frame. Answer picks a handler by command word;
 * numeric fields are checked through IntFields and the parameter type's FromFields, and the bench
 * model then executes the command and returns an error number. A zero error number yields a reply
 * made of the reply letter plus either the order key or the echoed value; any other number yields
 * ErrorReply carrying that number. Words outside IsKnownWord get UnknownReply without reaching the
 * model, and every handler checks its fields before it calls the model.
 */
#include "sim/CommandHandler.h"

#include "sim/ReplyEncoder.h"

#include <QDate>
#include <QTime>
#include <optional>

namespace prx::sim {

namespace {

// Every field as an integer; nothing if any field is not one.
std::optional<QList<qint64>> IntFields(const SimCommand& command) {
    // All fields must convert, so a single empty or sign-only field, such as the middle one of
    // "1,,2", discards the whole list.
    QList<qint64> values;
    values.reserve(command.fields.size());
    for (const QByteArray& field : command.fields) {
        const auto value = CommandParser::ParseInt(field);
        if (!value) return std::nullopt;
        values.append(*value);
    }
    return values;
}

// Parses the fields with `FromFields` and hands the result to `apply`; 105 when the fields
// do not fit the command.
template <typename T, typename Apply>
int WithFields(const SimCommand& command, Apply apply) {
    // Two checks can fail with the same number: a non-integer field here, and a value list that
    // FromFields does not accept below. `apply` runs only when both succeed, so the model never
    // sees a half-parsed command.
    const auto values = IntFields(command);
    if (!values) return error_number::kReadError;
    const auto parsed = T::FromFields(*values);
    if (!parsed) return error_number::kReadError;
    return apply(*parsed);
}

} // namespace

bool CommandHandler::IsKnownWord(const QByteArray& word) {
    // Membership test only; the dispatch in Answer must handle each word listed here, because any
    // listed word it does not match falls through to the "A"/"B" branch at its end.
    static const QList<QByteArray> kWords = {"A", "B", "C", "D", "E", "EA", "G", "K",
                                             "L", "P", "Q", "S", "T", "V",  "Z"};
    return kWords.contains(word);
}

QByteArray CommandHandler::Answer(const SimCommand& command) {
    const QByteArray& w = command.word;
    // ReplyLetter is the first character of the text, so an unknown or lowercase word still gets a
    // reply that starts with what the station sent.
    if (!IsKnownWord(w)) return UnknownReply(command.ReplyLetter());
    if (w == "Z") return AnswerStatus(command);
    if (w == "D") return AnswerRecord(command);
    if (w == "E") return AnswerCalibration(command);
    if (w == "T") return AnswerClock(command);
    if (w == "Q") return AnswerHvMode(command);
    if (w == "EA") return AnswerPowerSupplies(command);
    // The argument to Acknowledge is evaluated before Acknowledge runs, so the model call has
    // already happened when the order key is read; a "P" is answered with the order key as it
    // stands after RegisterOrder.
    if (w == "P") {
        return Acknowledge(command, WithFields<OrderParameters>(command, [&](const auto& p) {
                               return model_.RegisterOrder(p);
                           }));
    }
    if (w == "G") {
        return Acknowledge(command, WithFields<GateSettings>(command, [&](const auto& g) {
                               return model_.SetGates(g);
                           }));
    }
    if (w == "L") {
        return Acknowledge(command, WithFields<References>(command, [&](const auto& r) {
                               return model_.SetReferences(r);
                           }));
    }
    if (w == "C") {
        return Acknowledge(command, WithFields<CurveCommand>(command, [&](const auto& c) {
                               return model_.SetCurve(c);
                           }));
    }
    if (w == "V") {
        return Acknowledge(command, WithFields<RunProfile>(command, [&](const auto& p) {
                               return model_.StartPreRun(p);
                           }));
    }
    // "V" and "S" share the RunProfile fields and differ only in the model call they make.
    if (w == "S") {
        return Acknowledge(command, WithFields<RunProfile>(command, [&](const auto& p) {
                               return model_.StartRecording(p);
                           }));
    }
    if (w == "K") {
        return Acknowledge(command, WithFields<CalibrationProfile>(command, [&](const auto& c) {
                               return model_.StartCalibration(c);
                           }));
    }
    // "A" and "B" carry no fields.
    if (!command.fields.isEmpty())
        return ErrorReply(command.ReplyLetter(), error_number::kReadError);
    // Only "A" or "B" reach this line, because every other known word has returned above; "A"
    // calls Stop and "B" calls LogOff.
    return Acknowledge(command, w == "A" ? model_.Stop() : model_.LogOff());
}

QByteArray CommandHandler::Acknowledge(const SimCommand& command, int error) {
    if (error != 0) return ErrorReply(command.ReplyLetter(), error);
    // A successful acknowledgement always carries the order key, read from the model after the
    // command ran.
    return FrameReply(command.ReplyLetter(), QByteArray::number(model_.OrderKey()));
}

QByteArray CommandHandler::AnswerStatus(const SimCommand& command) {
    if (!command.fields.isEmpty()) return ErrorReply('Z', error_number::kReadError);
    return StatusReply(model_.Status());
}

QByteArray CommandHandler::AnswerRecord(const SimCommand& command) {
    if (!command.fields.isEmpty()) return ErrorReply('D', error_number::kReadError);
    BenchRecord record;
    // TakeRecord fills `record` and returns zero on success; a nonzero result is sent as the error
    // number and the default record is discarded.
    if (const int error = model_.TakeRecord(record)) return ErrorReply('D', error);
    return RecordReply(record);
}

QByteArray CommandHandler::AnswerCalibration(const SimCommand& command) {
    if (!command.fields.isEmpty()) return ErrorReply('E', error_number::kReadError);
    CalibrationSet set;
    if (const int error = model_.TakeCalibrationSet(set)) return ErrorReply('E', error);
    return CalibrationReply(set);
}

QByteArray CommandHandler::AnswerClock(const SimCommand& command) {
    // "yymmddhhnnss", two-digit year meaning 20yy.
    const QByteArray text = command.fields.size() == 1 ? command.fields.at(0) : QByteArray();
    // ParseInt alone would accept a leading sign, so the sign checks ensure all twelve characters
    // are digits; twelve stays well inside ParseInt's 18-digit limit.
    const bool digits = text.size() == 12 && CommandParser::ParseInt(text).has_value() &&
                        text.at(0) != '-' && text.at(0) != '+';
    if (!digits) return ErrorReply('T', error_number::kReadError);
    // The pairs are read at offsets 0, 2, 4, 6, 8 and 10: year, month, day, hour, minute, second.
    auto part = [&](int at) { return text.mid(at, 2).toInt(); };
    const QDate date(2000 + part(0), part(2), part(4));
    const QTime time(part(6), part(8), part(10));
    // Digits alone do not make a date: a month of 13 or an hour of 25 leaves QDate or QTime
    // invalid, and the command is refused before the clock changes.
    if (!date.isValid() || !time.isValid()) return ErrorReply('T', error_number::kReadError);
    model_.SetClock(BenchTimeMs(QDateTime(date, time)));
    // The reply echoes the text as received rather than re-encoding the parsed time.
    return FrameReply('T', text);
}

QByteArray CommandHandler::AnswerHvMode(const SimCommand& command) {
    const auto values = IntFields(command);
    // Exactly three integer fields are required; only the third is used, and it must be 0 or 1.
    if (!values || values->size() != 3 || (values->at(2) != 0 && values->at(2) != 1)) {
        return ErrorReply('Q', error_number::kReadError);
    }
    const bool on = values->at(2) == 1;
    if (const int error = model_.SetHvMode(on)) return ErrorReply('Q', error);
    return FrameReply('Q', on ? "1" : "0");
}

QByteArray CommandHandler::AnswerPowerSupplies(const SimCommand& command) {
    // The reply starts with "E" like a calibration reply; its payload carries no point
    // (the second field is empty), so the station takes nothing from it.
    const auto count = command.fields.size() == 1 ? command.Int(1) : std::nullopt;
    // Int(1) is only tried when there is exactly one field; zero or several fields, or a
    // non-integer, become the read error without asking the model. `*count` below is reached only
    // when count holds a value, because a missing count makes the error nonzero first.
    const int error =
        count ? model_.SetPowerSupplies(static_cast<int>(*count)) : error_number::kReadError;
    if (error != 0) return ErrorReply('E', error);
    return FrameReply('E', QByteArray::number(*count));
}

} // namespace prx::sim
