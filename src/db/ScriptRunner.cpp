/*
 * SplitScript walks the script once through a small state machine (code, quoted text, quoted
 * identifier, line comment, block comment) and cuts a statement wherever the current terminator
 * appears in code. RunScript inspects each statement's folded text to skip tool settings, follow
 * AUTODDL, COMMIT and ROLLBACK, and refuse database-level commands. It prepares and runs the rest
 * in a Procedure transaction, which it replaces after each commit or rollback.
 */
#include "db/ScriptRunner.h"

#include "db/FbStatement.h"

#include <QRegularExpression>
#include <ibase.h>
#include <optional>

namespace prx::db {

namespace {

enum class Scan { Code, Quote, Identifier, LineComment, BlockComment };

// The statement without comments, blanks folded, upper case: what the runner inspects.
QString Folded(const QString& code) {
    return code.simplified().toUpper();
}

// Matched against folded text, so the terminator is captured upper case; the scanner compares it
// case-insensitively, so a word terminator still matches in lower case.
const QRegularExpression& SetTermPattern() {
    static const QRegularExpression pattern(QStringLiteral("^SET\\s+TERM\\s+(\\S+)$"),
                                            QRegularExpression::CaseInsensitiveOption);
    return pattern;
}

// Commands of the interactive tool that mean nothing on a plain connection: the dialect
// and character set are fixed by the connection, the rest only change the tool's output.
bool IsToolSetting(const QString& folded) {
    static const QRegularExpression pattern(
        QStringLiteral("^SET\\s+(SQL\\s+DIALECT|NAMES|ECHO|LIST|COUNT|STATS|PLAN|PLANONLY|"
                       "TIME|HEADING|BAIL|WARNINGS|WNG|BLOBDISPLAY|BLOB|WIDTH|ROWCOUNT|"
                       "SQLDA_DISPLAY|EXPLAIN|PER_TABLE_STATS|KEEP_TRAN_PARAMS|TERMINATOR)\\b"));
    return pattern.match(folded).hasMatch();
}

std::optional<bool> AutoDdlSetting(const QString& folded) {
    // Bare SET AUTO or SET AUTODDL counts as on, since captured(3) is then empty, not OFF. SET
    // AUTODDL OFF gives false, and any other text gives nullopt.
    static const QRegularExpression pattern(QStringLiteral("^SET\\s+AUTO(DDL)?(\\s+(ON|OFF))?$"));
    const auto match = pattern.match(folded);
    if (!match.hasMatch()) return std::nullopt;
    return match.captured(3) != QStringLiteral("OFF");
}

} // namespace

std::vector<ScriptStatement> SplitScript(const QString& script) {
    std::vector<ScriptStatement> statements;
    QString terminator = QStringLiteral(";");
    QString text; // the statement as written, comments included
    QString code; // the statement without comments
    int line = 1;
    int start_line = 0; // line of the statement's first non-blank character
    Scan scan = Scan::Code;

    auto finish = [&] {
        const QString folded = Folded(code);
        // A statement whose code folds to nothing, only blanks and comments, is dropped.
        if (!folded.isEmpty()) {
            const auto set_term = SetTermPattern().match(folded);
            if (set_term.hasMatch())
                terminator = set_term.captured(1);
            else
                statements.push_back({text.trimmed(), start_line});
        }
        text.clear();
        code.clear();
        start_line = 0;
    };

    const qsizetype n = script.size();
    for (qsizetype i = 0; i < n; ++i) {
        const QChar c = script[i];
        const QChar next = i + 1 < n ? script[i + 1] : QChar();
        // Text before a statement's first code character (blanks, comments) is not kept.
        const bool started = start_line != 0;
        switch (scan) {
        case Scan::Code:
            // Only code is searched, so a terminator inside quotes or comments never ends a
            // statement; the terminator itself goes into neither text nor code.
            if (QStringView(script).mid(i).startsWith(terminator, Qt::CaseInsensitive)) {
                const qsizetype length = terminator.size(); // finish() may change it
                finish();
                // Example: at "SET TERM ^ ;" the old terminator ";" has length 1 and finish()
                // makes "^" current, so i advances by 0 and the loop's ++i steps past the ";".
                i += length - 1;
                continue;
            }
            // The first dash stays out of code through the check below, but like the rest of the
            // comment it reaches text once the statement has started.
            if (c == u'-' && next == u'-') {
                scan = Scan::LineComment;
            } else if (c == u'/' && next == u'*') {
                scan = Scan::BlockComment;
                // Code gets a single blank for the whole block comment when it closes, so the
                // words on both sides stay apart.
                if (started) {
                    text += c;
                    text += next;
                }
                ++i;
                continue;
            } else if (c == u'\'') {
                scan = Scan::Quote;
            } else if (c == u'"') {
                scan = Scan::Identifier;
            }
            if (scan != Scan::LineComment) {
                code += c;
                if (start_line == 0 && !c.isSpace()) start_line = line;
            }
            break;
        case Scan::Quote:
            code += c;
            if (c == u'\'') scan = Scan::Code; // '' reads as two quotes in a row: fine
            break;
        case Scan::Identifier:
            code += c;
            if (c == u'"') scan = Scan::Code;
            break;
        case Scan::LineComment:
            if (c == u'\n') {
                scan = Scan::Code;
                code += c;
            }
            break;
        case Scan::BlockComment:
            if (c == u'*' && next == u'/') {
                scan = Scan::Code;
                if (started) {
                    text += c;
                    text += next;
                }
                code += u' ';
                ++i;
                continue;
            }
            // This case leaves by continue and skips the shared tail, so it counts its own
            // newlines and appends its own text.
            if (c == u'\n') ++line;
            if (started) text += c;
            continue;
        }
        if (c == u'\n') ++line;
        if (start_line != 0) text += c;
    }
    finish();
    return statements;
}

ScriptResult RunScript(FbConnection& connection, const QString& script) {
    ScriptResult result;
    bool auto_ddl = true;
    std::unique_ptr<FbTransaction> transaction;
    try {
        // If the first transaction cannot start, the run ends with the engine text and no line
        // number.
        transaction = std::make_unique<FbTransaction>(connection, FbTransactionKind::Procedure);
    } catch (const FbError& e) {
        result.ok = false;
        result.error = e.Text();
        return result;
    }
    static const QRegularExpression commit(QStringLiteral("^COMMIT(\\s+WORK)?$"));
    static const QRegularExpression rollback(QStringLiteral("^ROLLBACK(\\s+WORK)?$"));
    static const QRegularExpression refused(
        QStringLiteral("^(CREATE|DROP)\\s+DATABASE\\b|^CONNECT\\b"));

    for (const ScriptStatement& statement : SplitScript(script)) {
        const QString folded = Folded(statement.text);
        try {
            if (IsToolSetting(folded)) continue;
            if (const auto setting = AutoDdlSetting(folded)) {
                auto_ddl = *setting;
                continue;
            }
            if (commit.match(folded).hasMatch()) {
                transaction->Commit();
                transaction =
                    std::make_unique<FbTransaction>(connection, FbTransactionKind::Procedure);
                continue;
            }
            if (rollback.match(folded).hasMatch()) {
                transaction->Rollback();
                transaction =
                    std::make_unique<FbTransaction>(connection, FbTransactionKind::Procedure);
                continue;
            }
            if (refused.match(folded).hasMatch())
                throw FbError(QStringLiteral("Anweisung im Skript nicht erlaubt"), 0);

            // Scoped to the try block, so the statement is freed before the catch rolls back.
            FbStatement prepared(connection, *transaction, statement.text);
            const unsigned type = prepared.Type();
            if (type == isc_info_sql_stmt_select || type == isc_info_sql_stmt_select_for_upd) {
                prepared.OpenAndDiscard(*transaction);
            } else {
                prepared.Execute(*transaction);
            }
            ++result.statements_run;
            if (type == isc_info_sql_stmt_ddl && auto_ddl) {
                transaction->Commit();
                transaction =
                    std::make_unique<FbTransaction>(connection, FbTransactionKind::Procedure);
            }
        } catch (const FbError& e) {
            // If a replacement transaction failed to start, `transaction` still holds the ended
            // one, whose Rollback does nothing.
            transaction->Rollback();
            result.ok = false;
            result.error = QStringLiteral("Zeile %1: %2: %3")
                               .arg(statement.line)
                               .arg(statement.text.left(60).simplified(), e.Text());
            return result;
        }
    }
    try {
        // Whatever ran after the last commit is committed here; a failure reports the engine text
        // without a line.
        transaction->Commit();
    } catch (const FbError& e) {
        result.ok = false;
        result.error = e.Text();
    }
    return result;
}

} // namespace prx::db
