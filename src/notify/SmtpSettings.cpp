/*
 * Turns stored setting values into checked forms, mapping anything out of range to a fallback.
 */
#include "notify/SmtpSettings.h"

namespace prx::notify {

SmtpAuth AuthenticationOf(int index) {
    // The range comes from the list's size, so index 4 or -1 gives None.
    if (index < 0 || index >= kSmtpAuthentications.size()) return SmtpAuth::None;
    return static_cast<SmtpAuth>(index);
}

SmtpTls TlsModeOf(int mode) {
    if (mode < 0 || mode > static_cast<int>(SmtpTls::Required)) return SmtpTls::IfOffered;
    return static_cast<SmtpTls>(mode);
}

std::optional<int> SmtpPortNumber(const QString& port) {
    // Example: " Submission " gives 587; "0", "65536" or "25a" give nothing.
    const QString text = port.trimmed().toLower();
    if (text == QLatin1String("smtp")) return 25;
    if (text == QLatin1String("submission")) return 587;
    bool ok = false;
    const int number = text.toInt(&ok);
    if (!ok || number < 1 || number > 65535) return std::nullopt;
    return number;
}

} // namespace prx::notify
