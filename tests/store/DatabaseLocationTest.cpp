/*
 * Parameterized tests of LocateDatabase, which splits a configured database string into a remote
 * flag, a file path and a service manager address. Each LocationCase pairs one input with the
 * three expected outputs, and PrintTo names a case in test output by its input string.
 */
#include "db/DatabaseLocation.h"

#include <gtest/gtest.h>
#include <ostream>

namespace prx::db {
namespace {

struct LocationCase {
    const char* database;
    bool remote;
    const char* path;
    const char* service_manager;
};

void PrintTo(const LocationCase& c, std::ostream* os) {
    *os << '"' << c.database << '"';
}

class LocateDatabaseTest : public ::testing::TestWithParam<LocationCase> {};

TEST_P(LocateDatabaseTest, SeparatesServerAndPath) {
    const LocationCase& c = GetParam();
    const DatabaseLocation location = LocateDatabase(QString::fromUtf8(c.database));
    EXPECT_EQ(location.remote, c.remote);
    EXPECT_EQ(location.path, QString::fromUtf8(c.path));
    EXPECT_EQ(location.service_manager, QString::fromUtf8(c.service_manager));
}

// Surrounding spaces are trimmed. A drive letter such as "C:" stays local, while a host before the
// first colon makes the string remote. The service manager is the server prefix followed by
// "service_mgr", or plain "service_mgr" when local. In the inet form, the slash after the port
// starts the absolute path.
INSTANTIATE_TEST_SUITE_P(
    Names, LocateDatabaseTest,
    ::testing::Values(
        LocationCase{"/data/DB412PRX.FDB", false, "/data/DB412PRX.FDB", "service_mgr"},
        LocationCase{"  /data/x.fdb ", false, "/data/x.fdb", "service_mgr"},
        LocationCase{"C:\\USERDATA\\DB412PRX.FDB", false, "C:\\USERDATA\\DB412PRX.FDB",
                     "service_mgr"},
        LocationCase{"relative/x.fdb", false, "relative/x.fdb", "service_mgr"},
        LocationCase{"localhost/3051:/srv/db/x.fdb", true, "/srv/db/x.fdb",
                     "localhost/3051:service_mgr"},
        LocationCase{"127.0.0.1:C:\\db\\x.fdb", true, "C:\\db\\x.fdb", "127.0.0.1:service_mgr"},
        LocationCase{"inet://localhost:3051//srv/x.fdb", true, "/srv/x.fdb",
                     "inet://localhost:3051/service_mgr"}));

} // namespace
} // namespace prx::db
