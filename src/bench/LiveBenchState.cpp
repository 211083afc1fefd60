/*
 * Maps plant status and operating mode codes to the German texts the status labels show. A code
 * outside the four known ones gives an empty string, so the label appears blank rather than
 * showing a stale text.
 */
#include "bench/LiveBenchState.h"

namespace prx::bench {

QString PlantStatusText(int code) {
    switch (code) {
    case kStandby:
        return QStringLiteral("Standby");
    case kInBetrieb:
        return QStringLiteral("in Betrieb");
    case kStoerung:
        return QStringLiteral("Störung");
    case kHvTest:
        return QStringLiteral("HV-Test");
    default:
        return {};
    }
}

QString OperatingModeText(int code) {
    switch (code) {
    case kInaktiv:
        return QStringLiteral("Inaktiv");
    case kKalibrierung:
        return QStringLiteral("Kalibrierung");
    case kVorlauf:
        return QStringLiteral("Vorlauf");
    case kDauerversuch:
        return QStringLiteral("Dauerversuch");
    default:
        return {};
    }
}

} // namespace prx::bench
