/*
 * Tests what TDM412::Open does with the database file. A missing local file gets the full schema:
 * page size, dialect, forced writes, character set, tables, procedures, generator, primary key and
 * index. A file that is no database is left untouched, and an older database gets its missing
 * cycle index exactly once. A missing server database is never created as a local file, and the
 * password never reaches the log. The module is closed before DbProbe reads the MON$ and RDB$
 * system tables.
 */
#include "StoreTestSupport.h"

#include <QFile>
#include <QFileInfo>
#include <gtest/gtest.h>

namespace prx::store {
namespace {

using test::DbProbe;
using test::TempStore;

TEST(Schema, AMissingLocalDatabaseIsCreatedWithTheSchema) {
    TempStore store;
    ASSERT_FALSE(QFileInfo::exists(store.DatabasePath()));
    auto dm = store.OpenModule();
    ASSERT_TRUE(dm->IsOpen());
    EXPECT_TRUE(QFileInfo::exists(store.DatabasePath()));
    EXPECT_TRUE(store.Log().join(u'\n').contains(QStringLiteral("Neue Datenbank angelegt")));
    dm->Close();

    DbProbe db(store.DatabasePath());
    // The MON$DATABASE row describes the attached database, so these values are the ones the
    // module used when creating it.
    EXPECT_EQ(db.Int("SELECT MON$PAGE_SIZE FROM MON$DATABASE"), 8192);
    EXPECT_EQ(db.Int("SELECT MON$SQL_DIALECT FROM MON$DATABASE"), 3);
    EXPECT_EQ(db.Int("SELECT MON$FORCED_WRITES FROM MON$DATABASE"), 1);
    EXPECT_EQ(db.Text("SELECT TRIM(RDB$CHARACTER_SET_NAME) FROM RDB$DATABASE"),
              QStringLiteral("WIN1252"));
    const auto column_count = [&db](const char* table) {
        return db.Int(QStringLiteral("SELECT COUNT(*) FROM RDB$RELATION_FIELDS WHERE "
                                     "RDB$RELATION_NAME = '%1'")
                          .arg(QLatin1String(table)));
    };
    EXPECT_EQ(column_count("AUFTRAEGE"), 64);
    // MESSDATEN's 32 columns match the 32 columns RecordsTest reads and the 32 input parameters of
    // INS_MESSDATENSATZ checked below.
    EXPECT_EQ(column_count("MESSDATEN"), 32);
    // Order keys above 32767 must fit into the records' key column.
    EXPECT_EQ(db.Int("SELECT F.RDB$FIELD_TYPE FROM RDB$RELATION_FIELDS R JOIN RDB$FIELDS F ON "
                     "F.RDB$FIELD_NAME = R.RDB$FIELD_SOURCE WHERE R.RDB$RELATION_NAME = "
                     "'MESSDATEN' AND R.RDB$FIELD_NAME = 'AUFTRAGKEY'"),
              8 /* INTEGER */);
    EXPECT_EQ(
        db.Int("SELECT COUNT(*) FROM RDB$RELATION_FIELDS R JOIN RDB$FIELDS F ON "
               "F.RDB$FIELD_NAME = R.RDB$FIELD_SOURCE WHERE F.RDB$FIELD_TYPE = 27 /* DOUBLE */ "
               "AND R.RDB$RELATION_NAME = 'MESSDATEN'"),
        24);
    EXPECT_EQ(db.Int("SELECT COUNT(*) FROM RDB$PROCEDURES WHERE RDB$PROCEDURE_NAME IN "
                     "('INS_MESSDATENSATZ', 'INS_EREIGNIS')"),
              2);
    // RDB$PARAMETER_TYPE 0 marks input parameters in Firebird.
    EXPECT_EQ(db.Int("SELECT COUNT(*) FROM RDB$PROCEDURE_PARAMETERS WHERE RDB$PROCEDURE_NAME = "
                     "'INS_MESSDATENSATZ' AND RDB$PARAMETER_TYPE = 0"),
              32);
    EXPECT_EQ(db.Int("SELECT COUNT(*) FROM RDB$GENERATORS WHERE RDB$GENERATOR_NAME = "
                     "'GEN_AUFTRAGKEY'"),
              1);
    EXPECT_EQ(db.Int("SELECT COUNT(*) FROM RDB$RELATION_CONSTRAINTS WHERE RDB$RELATION_NAME = "
                     "'AUFTRAEGE' AND RDB$CONSTRAINT_TYPE = 'PRIMARY KEY'"),
              1);
    // The index that serves "where AUFTRAGKEY = ... order by ZEITPUNKT".
    const auto index =
        db.Rows("SELECT TRIM(S.RDB$FIELD_NAME) FROM RDB$INDICES I JOIN RDB$INDEX_SEGMENTS S ON "
                "S.RDB$INDEX_NAME = I.RDB$INDEX_NAME WHERE I.RDB$RELATION_NAME = 'MESSDATEN' "
                "AND I.RDB$INDEX_NAME = 'IX_MESSDATEN_AUFTRAG_ZEIT' ORDER BY S.RDB$FIELD_POSITION",
                {db::FbType::Text});
    ASSERT_EQ(index.size(), 2u);
    EXPECT_EQ(index[0][0].toString(), QStringLiteral("AUFTRAGKEY"));
    EXPECT_EQ(index[1][0].toString(), QStringLiteral("ZEITPUNKT"));
}

// The file holds text, not a database: Open must fail with an error, and the file must still hold
// exactly those bytes afterwards.
TEST(Schema, AnExistingFileThatIsNoDatabaseIsNotReplaced) {
    TempStore store;
    {
        QFile file(store.DatabasePath());
        ASSERT_TRUE(file.open(QIODevice::WriteOnly));
        file.write("not a database");
    }
    auto dm = store.MakeModule(store.Config());
    EXPECT_FALSE(dm->Open());
    EXPECT_FALSE(dm->IsOpen());
    EXPECT_FALSE(dm->LastError().isEmpty());
    QFile file(store.DatabasePath());
    ASSERT_TRUE(file.open(QIODevice::ReadOnly));
    EXPECT_EQ(file.readAll(), QByteArray("not a database"));
}

// A new database gets the two-column descending index. After the index is dropped, the next open
// must recreate it and log this, and an open after that must not mention it again.
TEST(Schema, ADatabaseFromBeforeTheCycleIndexGetsItOnce) {
    TempStore store;
    const QString count = QStringLiteral(
        "SELECT COUNT(*) FROM RDB$INDICES WHERE RDB$INDEX_NAME = 'IX_MESSDATEN_AUFTRAG_ZYKLUS' "
        "AND RDB$INDEX_TYPE = 1 AND RDB$SEGMENT_COUNT = 2");
    {
        auto dm = store.OpenModule();
        dm->Close();
        DbProbe db(store.DatabasePath());
        ASSERT_EQ(db.Int(count), 1); // a new database has it, descending
        db.Execute(QStringLiteral("DROP INDEX IX_MESSDATEN_AUFTRAG_ZYKLUS"));
    }
    // Clearing the log makes the check below see only this open's lines.
    store.Log().clear();
    {
        auto dm = store.OpenModule();
        ASSERT_TRUE(dm->IsOpen());
        EXPECT_TRUE(store.Log().join(u'\n').contains(
            QStringLiteral("Index IX_MESSDATEN_AUFTRAG_ZYKLUS angelegt")))
            << store.Log().join(u'\n').toStdString();
        dm->Close();
    }
    DbProbe db(store.DatabasePath());
    EXPECT_EQ(db.Int(count), 1);
    store.Log().clear();
    auto again = store.OpenModule();
    EXPECT_FALSE(store.Log().join(u'\n').contains(QStringLiteral("IX_MESSDATEN_AUFTRAG_ZYKLUS")));
}

TEST(Schema, AMissingServerDatabaseIsNotCreatedLocally) {
    TempStore store;
    DatabaseConfig config = store.Config();
    // The host/port prefix makes this a server path. Open must fail instead of creating the file
    // locally at the same path.
    config.database = QStringLiteral("127.0.0.1/1:") + store.DatabasePath();
    auto dm = store.MakeModule(config);
    EXPECT_FALSE(dm->Open());
    EXPECT_FALSE(QFileInfo::exists(store.DatabasePath()));
}

// The password is given to one open that fails at attach and to one that succeeds; no log line
// from either may contain it.
TEST(Schema, TheDatabasePasswordNeverReachesTheLog) {
    TempStore store;
    DatabaseConfig config = store.Config();
    config.password = QStringLiteral("s3cret-Pw");
    config.database = QStringLiteral("127.0.0.1/1:/nowhere.fdb"); // a failing attach
    auto dm = store.MakeModule(config);
    EXPECT_FALSE(dm->Open());
    config = store.Config();
    config.password = QStringLiteral("s3cret-Pw"); // the embedded engine does not check it
    auto ok = store.MakeModule(config);
    EXPECT_TRUE(ok->Open());
    ASSERT_FALSE(store.Log().isEmpty());
    for (const QString& line : store.Log())
        EXPECT_FALSE(line.contains(QStringLiteral("s3cret"))) << line.toStdString();
}

} // namespace
} // namespace prx::store
