#pragma once
// Where the configured database lives. A plain path is a local file, opened by the engine
// inside the station (created when missing). A name with a host — "host:path",
// "host/port:path" or "inet://host:port/path" — goes to a Firebird server, and the backup
// and restore services are asked from that server too.

#include <QString>

namespace prx::db {

struct DatabaseLocation {
    bool remote = false;
    QString path;            // the file as the engine sees it
    QString service_manager; // "service_mgr" or "<host part>:service_mgr"
};

DatabaseLocation LocateDatabase(const QString& database);

} // namespace prx::db
