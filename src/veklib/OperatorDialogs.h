#pragma once
// What the common library has to tell or ask the operator before any window exists, or
// from routines that have no window of their own: start-up failures, the question what
// to do about a missing settings file, notes about files that cannot be deleted, and
// settings-file errors. The window layer installs an implementation with message boxes;
// until then (and on a machine without a display) the default writes to standard error
// and answers the Abort/Ignore question from the environment variable
// PRX_ABORT_IGNORE_ANSWER ("Ignore" goes on, anything else aborts).

#include <QString>

namespace prx::veklib {

enum class AbortIgnoreChoice { Abort, Ignore };

class OperatorDialogs {
public:
    virtual ~OperatorDialogs() = default;

    // A start-up step failed; the box has an OK button and the program ends afterwards.
    virtual void ShowStartupError(const QString& text) = 0;
    // A box with the buttons Abort and Ignore.
    virtual AbortIgnoreChoice AskAbortIgnore(const QString& text) = 0;
    // The modal note dialog; "<BR>" in the text is a line break. The window layer's note
    // dialog also writes its "DLG" log line.
    virtual void ShowNote(const QString& caption, const QString& text) = 0;
    // A plain information box with an OK button.
    virtual void ShowInfoBox(const QString& text) = 0;
    // A question with the buttons Yes and No, No the default; true only for Yes.
    virtual bool AskYesNo(const QString& text) = 0;
};

// The implementation in use; never null.
OperatorDialogs& Dialogs();
// Installs `dialogs` (not owned; must outlive its use); nullptr restores the default.
void SetDialogs(OperatorDialogs* dialogs);

} // namespace prx::veklib
