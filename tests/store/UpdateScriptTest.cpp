/*
 * Checks that an UPDATE.SQL placed in the Config folder is run when a data module opens. A good
 * script, including a procedure written under a changed terminator, runs and is archived unchanged
 * under UPDATES. A failing script is kept as UPDATES/UPDATE.SQL_ERR, its error goes to the log,
 * and the open still succeeds. A later script overwrites the archived copy. Each test writes its
 * script between the SetUp open and a second open, and checks the database through a separate
 * DbProbe attachment.
 */
#include "StoreTestSupport.h"

#include "veklib/Codepage.h"

#include <QDir>
#include <QFile>
#include <gtest/gtest.h>

namespace prx::store {
namespace {

using test::DbProbe;
using test::TempStore;

// Encodes the text as Windows-1252, so scripts containing umlauts also test that the runner
// decodes that encoding. An ASSERT failure here returns only from this helper, not from the
// calling test.
void WriteScript(TempStore& store, const QString& text) {
    QFile file(QDir(store.ConfigFolder()).filePath(QStringLiteral("UPDATE.SQL")));
    ASSERT_TRUE(file.open(QIODevice::WriteOnly));
    file.write(veklib::ToWin1252(text)); // scripts from existing stations are Windows-1252
}

// Returns an empty array when the file cannot be opened, so a missing archive shows up as a failed
// comparison rather than an error.
QByteArray Read(const QString& path) {
    QFile file(path);
    return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
}

class UpdateScriptTest : public ::testing::Test {
protected:
    // Opening and closing once creates the database, so every script in these tests runs against a
    // database that already exists.
    void SetUp() override { store_.OpenModule()->Close(); } // the database exists

    QString ConfigFile(const QString& name) const {
        return QDir(store_.ConfigFolder()).filePath(name);
    }

    TempStore store_;
};

TEST_F(UpdateScriptTest, AScriptWithAProcedureRunsAndIsArchived) {
    // The body's ; and the ; inside the 'Prüfung; ok' literal must not split the statement, which
    // only works if SET TERM is honoured. The umlauts in the comment and the literal test the
    // Windows-1252 decoding.
    const QString script =
        QStringLiteral("/* Wartung: Zähler für Aufträge */\n"
                       "CREATE TABLE ZAEHLER (AUFTRAGKEY INTEGER, TEXT VARCHAR(20));\n"
                       "SET TERM ^ ;\n"
                       "CREATE PROCEDURE ZAEHLE (K INTEGER) AS\n"
                       "BEGIN\n"
                       "  -- one row per call; the ; inside the body must not end the statement\n"
                       "  INSERT INTO ZAEHLER VALUES (:K, 'Prüfung; ok');\n"
                       "END^\n"
                       "SET TERM ; ^\n"
                       "EXECUTE PROCEDURE ZAEHLE(5);\n"
                       "COMMIT;\n");
    WriteScript(store_, script);
    auto dm = store_.OpenModule();
    ASSERT_TRUE(dm->IsOpen());
    EXPECT_FALSE(QFile::exists(ConfigFile(QStringLiteral("UPDATE.SQL"))));
    // The archive must hold the exact bytes written, so the file is moved or copied unchanged, not
    // rewritten.
    EXPECT_EQ(Read(ConfigFile(QStringLiteral("UPDATES/UPDATE.SQL"))), veklib::ToWin1252(script));
    EXPECT_FALSE(QFile::exists(ConfigFile(QStringLiteral("UPDATES/UPDATE.SQL_ERR"))));
    dm->Close();
    DbProbe db(store_.DatabasePath());
    // The text comes back with its umlaut, so the procedure ran and the literal was decoded
    // correctly.
    EXPECT_EQ(db.Text("SELECT TEXT FROM ZAEHLER WHERE AUFTRAGKEY = 5"),
              QStringLiteral("Prüfung; ok"));
}

TEST_F(UpdateScriptTest, AFailingScriptIsKeptAsErrAndTheStartGoesOn) {
    WriteScript(store_, QStringLiteral("CREATE TABLE T1 (X INTEGER);\n"
                                       "INSERT INTO T1 VALUES (1);\n"
                                       "INSERT INTO NO_SUCH_TABLE VALUES (2);\n"
                                       "CREATE TABLE T2 (X INTEGER);\n"));
    auto dm = store_.OpenModule();
    ASSERT_TRUE(dm->IsOpen()); // a failing script does not stop the start
    EXPECT_FALSE(QFile::exists(ConfigFile(QStringLiteral("UPDATE.SQL"))));
    EXPECT_TRUE(QFile::exists(ConfigFile(QStringLiteral("UPDATES/UPDATE.SQL_ERR"))));
    EXPECT_FALSE(QFile::exists(ConfigFile(QStringLiteral("UPDATES/UPDATE.SQL"))));
    EXPECT_TRUE(store_.Log().join(u'\n').contains(QStringLiteral("NO_SUCH_TABLE")));
    // The data module works on after the script.
    model::TVersuchskopfDaten h;
    h.versuchsnr = QStringLiteral("nach Skript");
    EXPECT_TRUE(dm->SaveOrderHeader(h, true));
    dm->Close();
    DbProbe db(store_.DatabasePath());
    // DDL before the failure was committed as it ran; the data change after it was not.
    EXPECT_EQ(db.Int("SELECT COUNT(*) FROM RDB$RELATIONS WHERE RDB$RELATION_NAME = 'T1'"), 1);
    EXPECT_EQ(db.Int("SELECT COUNT(*) FROM T1"), 0);
    EXPECT_EQ(db.Int("SELECT COUNT(*) FROM RDB$RELATIONS WHERE RDB$RELATION_NAME = 'T2'"), 0);
}

TEST_F(UpdateScriptTest, ANewerScriptReplacesTheArchivedOne) {
    WriteScript(store_, QStringLiteral("CREATE TABLE T1 (X INTEGER);"));
    store_.OpenModule()->Close();
    WriteScript(store_, QStringLiteral("CREATE TABLE T2 (X INTEGER);"));
    store_.OpenModule()->Close();
    // Only the second script's text remains in UPDATES/UPDATE.SQL.
    EXPECT_EQ(Read(ConfigFile(QStringLiteral("UPDATES/UPDATE.SQL"))),
              QByteArray("CREATE TABLE T2 (X INTEGER);"));
}

} // namespace
} // namespace prx::store
