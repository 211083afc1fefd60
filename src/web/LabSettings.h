#pragma once
// Section "Laboransicht" of the settings file: whether the station serves its lab view,
// where it listens, the access key, TLS and the other stations of the lab.
//
// By default the view is on and listens on 127.0.0.1 only, so nothing leaves the station
// PC until the plant chooses an address. An address beyond loopback exposes the bench to
// the plant network: the view then starts only with an access key. The key is kept like
// the service password, as a salted hash, so the settings file never shows it.

#include <QString>
#include <QStringList>
#include <QtGlobal>

namespace prx::web {

inline constexpr quint16 kDefaultLabPort = 8412;

struct LabSettings {
    bool enabled = true;                           // `Aktiv`
    QString address = QStringLiteral("127.0.0.1"); // `Adresse`
    quint16 port = kDefaultLabPort;                // `Port`; 0 takes a free one
    QString name;                                  // `Name`, shown on the lab page
    QString key_hash;                              // `Zugangsschluessel`, "salt$hash"
    QString certificate_file;                      // `TLS_Zertifikat` (PEM)
    QString private_key_file;                      // `TLS_Schluessel` (PEM)
    QStringList stations;                          // `Stationen`: "http://host:port", ...
    int max_connections = 32;                      // `Max_Verbindungen`
    bool operator==(const LabSettings&) const = default;
};

// Reads the section; entries it lacks are written with their defaults, so the plant finds
// them.
LabSettings ReadLabSettings();
// Sets the access key (stored as a salted hash).
void WriteLabAccessKey(const QString& key);

// True for 127.0.0.0/8, ::1 and "localhost".
bool IsLoopbackAddress(const QString& address);
// Why the view must not start with these settings ("" when it may): an address that is no
// address, or one beyond loopback without an access key.
QString LabSettingsProblem(const LabSettings& settings);
// The origins ("scheme://host:port") of the lab's stations, for cross-origin reads.
QStringList StationOrigins(const QStringList& stations);
// "Adresse: http://127.0.0.1:8412/": the bench page's address as the operator types it.
QString BenchPageAddress(const LabSettings& settings, quint16 port);

} // namespace prx::web
