/*
 * Splits a configured database name into a remote flag, the engine's path and the service-manager
 * name, trying a URL scheme first, then a host before a colon, else a local file.
 */
#include "db/DatabaseLocation.h"

namespace prx::db {

namespace {

constexpr const char* kServiceManager = "service_mgr";

// A single letter before the first colon, as in "C:\x.fdb", is a drive, not a host.
bool IsDriveLetterPrefix(const QString& text, qsizetype colon) {
    return colon == 1 && text[0].isLetter();
}

} // namespace

DatabaseLocation LocateDatabase(const QString& database) {
    DatabaseLocation location;
    const QString name = database.trimmed();
    const qsizetype scheme_end = name.indexOf(QStringLiteral("://"));
    if (scheme_end > 0) {
        // URL form: scheme://host[:port]/path; the path begins after the host's "/".
        const qsizetype host_start = scheme_end + 3;
        const qsizetype slash = name.indexOf(u'/', host_start);
        location.remote = true;
        if (slash < 0) {
            location.path = QString();
            location.service_manager = name + u'/' + QLatin1String(kServiceManager);
        } else {
            location.path = name.mid(slash + 1);
            location.service_manager = name.left(slash + 1) + QLatin1String(kServiceManager);
        }
        return location;
    }
    const qsizetype colon = name.indexOf(u':');
    // "srv:C:\x.fdb" has its first colon at 3: host "srv", path "C:\x.fdb".
    if (colon > 0 && !IsDriveLetterPrefix(name, colon)) {
        location.remote = true;
        location.path = name.mid(colon + 1);
        location.service_manager = name.left(colon + 1) + QLatin1String(kServiceManager);
        return location;
    }
    location.path = name;
    location.service_manager = QLatin1String(kServiceManager);
    return location;
}

} // namespace prx::db
