#pragma once
// Answers one station command: checks its fields, hands it to the bench model and builds
// the reply the station waits for.

#include "sim/BenchModel.h"
#include "sim/CommandParser.h"

#include <QByteArray>

namespace prx::sim {

class CommandHandler {
public:
    explicit CommandHandler(BenchModel& model) : model_(model) {}

    // Executes the command and returns its reply frame (always ending in "#").
    QByteArray Answer(const SimCommand& command);

    // True for the command words this controller knows.
    static bool IsKnownWord(const QByteArray& word);

private:
    QByteArray AnswerStatus(const SimCommand& command);
    QByteArray AnswerRecord(const SimCommand& command);
    QByteArray AnswerCalibration(const SimCommand& command);
    QByteArray AnswerClock(const SimCommand& command);
    QByteArray AnswerHvMode(const SimCommand& command);
    QByteArray AnswerPowerSupplies(const SimCommand& command);
    // Commands whose reply only acknowledges: the letter and the order key.
    QByteArray Acknowledge(const SimCommand& command, int error);

    BenchModel& model_;
};

} // namespace prx::sim
