/*
 * Reads and writes the lab view's settings section through the veklib ini helpers, checks the
 * values against the rules the view needs before it starts, and derives from the stored text the
 * list of cross-origin stations and the address the operator types. ReadLabSettings falls back to
 * the defaults of LabSettings for each entry. LabSettingsProblem uses IsLoopbackAddress to judge
 * the address and the key. StationOrigins and BenchPageAddress turn stored text into URLs.
 */
#include "web/LabSettings.h"

#include "veklib/PasswordHash.h"
#include "veklib/Settings.h"

#include <QHostAddress>
#include <QHostInfo>
#include <QRegularExpression>
#include <QUrl>

#include <algorithm>

namespace prx::web {

namespace {

const QString kSection = QStringLiteral("Laboransicht");

// Splits on any run of semicolons, commas or whitespace, so "a; b,c" and "a b c" both give three
// entries, and empty pieces are dropped.
QStringList SplitList(const QString& text) {
    QStringList out;
    for (const QString& part :
         text.split(QRegularExpression(QStringLiteral("[;,\\s]+")), Qt::SkipEmptyParts))
        out.append(part.trimmed());
    return out;
}

} // namespace

LabSettings ReadLabSettings() {
    using veklib::ReadIniBool;
    using veklib::ReadIniInteger;
    using veklib::ReadIniString;
    LabSettings s;
    s.enabled = ReadIniBool(kSection, QStringLiteral("Aktiv"), s.enabled);
    s.address = ReadIniString(kSection, QStringLiteral("Adresse"), s.address).trimmed();
    const int port = ReadIniInteger(kSection, QStringLiteral("Port"), s.port);
    // A stored port outside 0..65535 falls back to kDefaultLabPort instead of being wrapped into a
    // quint16, and 0 is kept as it is.
    s.port = port >= 0 && port <= 65535 ? static_cast<quint16>(port) : kDefaultLabPort;
    s.name = ReadIniString(kSection, QStringLiteral("Name"), QHostInfo::localHostName());
    s.key_hash = ReadIniString(kSection, QStringLiteral("Zugangsschluessel"), QString());
    s.certificate_file = ReadIniString(kSection, QStringLiteral("TLS_Zertifikat"), QString());
    s.private_key_file = ReadIniString(kSection, QStringLiteral("TLS_Schluessel"), QString());
    s.stations = SplitList(ReadIniString(kSection, QStringLiteral("Stationen"), QString()));
    // The stored value is clamped to 1..256, so 0 becomes 1 and 1000 becomes 256.
    s.max_connections = std::clamp(
        ReadIniInteger(kSection, QStringLiteral("Max_Verbindungen"), s.max_connections), 1, 256);
    return s;
}

void WriteLabAccessKey(const QString& key) {
    // An empty key clears the stored entry instead of hashing the empty string.
    veklib::WriteIniString(kSection, QStringLiteral("Zugangsschluessel"),
                           key.isEmpty() ? QString() : veklib::MakePasswordHash(key));
}

bool IsLoopbackAddress(const QString& address) {
    // QHostAddress does not resolve host names, so "localhost" would parse as a null address; it
    // is matched by name first.
    if (address.compare(QStringLiteral("localhost"), Qt::CaseInsensitive) == 0) return true;
    const QHostAddress host(address);
    return !host.isNull() && host.isLoopback();
}

QString LabSettingsProblem(const LabSettings& settings) {
    // The checks run in this order, so a bad address is reported before a missing key. "localhost"
    // passes here although QHostAddress rejects it.
    if (settings.address.compare(QStringLiteral("localhost"), Qt::CaseInsensitive) != 0 &&
        QHostAddress(settings.address).isNull())
        return QStringLiteral("Laboransicht: keine gültige Adresse: ") + settings.address;
    if (!IsLoopbackAddress(settings.address) && settings.key_hash.isEmpty())
        return QStringLiteral("Laboransicht: außerhalb von 127.0.0.1 nur mit Zugangsschlüssel");
    // Only one of the two files being set is refused; both empty means plain HTTP.
    if (settings.certificate_file.isEmpty() != settings.private_key_file.isEmpty())
        return QStringLiteral("Laboransicht: TLS braucht Zertifikat und Schlüssel");
    return {};
}

QStringList StationOrigins(const QStringList& stations) {
    QStringList origins;
    for (const QString& station : stations) {
        // A bare "host:port" gets an http scheme, so QUrl reads the host instead of taking the
        // text before the colon as a scheme.
        const QUrl url(station.contains(QStringLiteral("://"))
                           ? station
                           : QStringLiteral("http://") + station);
        if (!url.isValid() || url.host().isEmpty()) continue;
        const QString scheme = url.scheme().toLower();
        if (scheme != QStringLiteral("http") && scheme != QStringLiteral("https")) continue;
        const int port = url.port(scheme == QStringLiteral("https") ? 443 : 80);
        const QString origin = scheme + QStringLiteral("://") + url.host().toLower() +
                               QLatin1Char(':') + QString::number(port);
        if (!origins.contains(origin)) origins.append(origin);
    }
    return origins;
}

QString BenchPageAddress(const LabSettings& settings, quint16 port) {
    const bool tls = !settings.certificate_file.isEmpty();
    QString host = settings.address;
    // A wildcard listen address cannot be opened in a browser, so the page address uses loopback
    // instead.
    if (host == QStringLiteral("0.0.0.0") || host == QStringLiteral("::"))
        host = QStringLiteral("127.0.0.1");
    if (host.contains(QLatin1Char(':'))) host = QLatin1Char('[') + host + QLatin1Char(']');
    return (tls ? QStringLiteral("https://") : QStringLiteral("http://")) + host +
           QLatin1Char(':') + QString::number(port) + QLatin1Char('/');
}

} // namespace prx::web
