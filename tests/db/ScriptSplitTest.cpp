/*
 * Checks db::SplitScript, which cuts a script into statements, each with its text stripped of the
 * terminator and surrounding blanks and with the line on which it begins. SET TERM lines change
 * the terminator and yield no statement; comments before a statement are dropped while those
 * inside it stay, and terminators inside comments, strings or quoted names end nothing.
 */
#include "db/ScriptRunner.h"

#include <gtest/gtest.h>
#include <ostream>

namespace prx::store {
namespace {

struct SplitCase {
    const char* name;
    const char* script;
    std::vector<std::pair<int, const char*>> statements; // line, text
};

// gtest prints a parameter through this overload, so messages show the case's name instead of raw
// bytes.
void PrintTo(const SplitCase& c, std::ostream* os) {
    *os << c.name;
}

class SplitScriptTest : public ::testing::TestWithParam<SplitCase> {};

TEST_P(SplitScriptTest, FindsEachStatementWithItsLine) {
    const SplitCase& c = GetParam();
    const std::vector<db::ScriptStatement> statements =
        db::SplitScript(QString::fromUtf8(c.script));
    ASSERT_EQ(statements.size(), c.statements.size());
    for (size_t i = 0; i < statements.size(); ++i) {
        EXPECT_EQ(statements[i].text, QString::fromUtf8(c.statements[i].second)) << i;
        EXPECT_EQ(statements[i].line, c.statements[i].first) << i;
    }
}

INSTANTIATE_TEST_SUITE_P(
    Scripts, SplitScriptTest,
    ::testing::Values(
        SplitCase{"Plain",
                  "CREATE TABLE A (X INT);\nINSERT INTO A VALUES (1);\n",
                  {{1, "CREATE TABLE A (X INT)"}, {2, "INSERT INTO A VALUES (1)"}}},
        SplitCase{"LastWithoutTerminator",
                  "DELETE FROM A;\n  DELETE FROM B",
                  {{1, "DELETE FROM A"}, {2, "DELETE FROM B"}}},
        SplitCase{"ProcedureBody",
                  "SET TERM ^ ;\nCREATE PROCEDURE P AS\nBEGIN\n  DELETE FROM A;\nEND^\n"
                  "SET TERM ; ^\nCOMMIT;\n",
                  {{2, "CREATE PROCEDURE P AS\nBEGIN\n  DELETE FROM A;\nEND"}, {7, "COMMIT"}}},
        SplitCase{"MultiCharacterTerminator",
                  "set term !! ;\nEXECUTE BLOCK AS BEGIN END!!\nset term ; !!\nSELECT 1 FROM X;",
                  {{2, "EXECUTE BLOCK AS BEGIN END"}, {4, "SELECT 1 FROM X"}}},
        // Terminators inside comments and quotes do not end a statement.
        SplitCase{"CommentsAndQuotes",
                  "-- a comment; still comment\nINSERT INTO A VALUES ('x;y', '--', 'it''s;');\n"
                  "/* block; comment\n spanning */ UPDATE \"T;\" SET C = 1 /* kept: inside */;\n",
                  {{2, "INSERT INTO A VALUES ('x;y', '--', 'it''s;')"},
                   {4, "UPDATE \"T;\" SET C = 1 /* kept: inside */"}}},
        SplitCase{"OnlyComments", "-- nothing here;\n/* nor ; here */\n;\n", {}},
        SplitCase{"CommentedSetTerm",
                  "/* switch */ SET TERM # ;\nCREATE TRIGGER T FOR A BEFORE INSERT AS BEGIN "
                  "NEW.X = 1; END#",
                  {{2, "CREATE TRIGGER T FOR A BEFORE INSERT AS BEGIN NEW.X = 1; END"}}}),
    [](const auto& info) { return std::string(info.param.name); });

} // namespace
} // namespace prx::store
