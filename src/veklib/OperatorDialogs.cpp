#include "veklib/OperatorDialogs.h"

#include <QTextStream>

namespace prx::veklib {

namespace {

// Without a display the operator reads the console; the answer to Abort/Ignore comes from
// whoever started the program, so an unattended start never hangs on a question.
class ConsoleDialogs final : public OperatorDialogs {
public:
    void ShowStartupError(const QString& text) override { Write(text); }

    AbortIgnoreChoice AskAbortIgnore(const QString& text) override {
        const QString answer = qEnvironmentVariable("PRX_ABORT_IGNORE_ANSWER").trimmed();
        const AbortIgnoreChoice choice =
            answer.compare(QStringLiteral("Ignore"), Qt::CaseInsensitive) == 0
                ? AbortIgnoreChoice::Ignore
                : AbortIgnoreChoice::Abort;
        Write(text + (choice == AbortIgnoreChoice::Ignore ? QStringLiteral(" [Ignorieren]")
                                                          : QStringLiteral(" [Abbrechen]")));
        return choice;
    }

    void ShowNote(const QString& caption, const QString& text) override {
        QString plain = text;
        plain.replace(QStringLiteral("<BR>"), QStringLiteral("\n"), Qt::CaseInsensitive);
        Write(caption + QStringLiteral(": ") + plain);
    }

    void ShowInfoBox(const QString& text) override { Write(text); }

    // Unattended, nothing is decided for the operator: the default answer No.
    bool AskYesNo(const QString& text) override {
        Write(text + QStringLiteral(" [Nein]"));
        return false;
    }

private:
    static void Write(const QString& text) {
        QTextStream err(stderr);
        err << text << Qt::endl;
    }
};

ConsoleDialogs g_console_dialogs;
OperatorDialogs* g_dialogs = &g_console_dialogs;

} // namespace

OperatorDialogs& Dialogs() {
    return *g_dialogs;
}

void SetDialogs(OperatorDialogs* dialogs) {
    g_dialogs = dialogs != nullptr ? dialogs : &g_console_dialogs;
}

} // namespace prx::veklib
