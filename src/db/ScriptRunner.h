#pragma once
// Runs SQL scripts as the database tools write them: statements end with the terminator
// (";" unless SET TERM changed it, as procedure and trigger bodies need), comments
// ("--" to the end of the line, "/* */") and quoted texts may contain anything. DDL is
// committed as soon as it ran (so later statements can use what it created), COMMIT and
// ROLLBACK in the script act on the script's transaction, and the first failing
// statement rolls back what is not committed yet and ends the run.

#include "db/FbConnection.h"

#include <QString>
#include <vector>

namespace prx::db {

struct ScriptStatement {
    QString text; // without its terminator
    int line = 0; // line of its first character, from 1
};

// Splits a script into statements; SET TERM is applied here and yields no statement,
// statements that hold nothing but comments are dropped.
std::vector<ScriptStatement> SplitScript(const QString& script);

struct ScriptResult {
    bool ok = true;
    int statements_run = 0;
    QString error; // "Zeile n: <statement start>: <engine text>" when not ok
};

ScriptResult RunScript(FbConnection& connection, const QString& script);

} // namespace prx::db
