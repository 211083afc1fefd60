#pragma once
// The questions the operator actions put to the operator: the change documentation before
// parameters or a run go to the bench (`TFoDoku`), the confirmation to record without
// limit monitoring (`TFoVersuchsstart`), the service password, an input box, the warning
// dialog and the choice of a calibration file. The window layer implements them with its
// dialogs; tests answer from a script. Every method blocks until the operator answered.

#include "orders/OrderDialogs.h"

#include <QString>
#include <cstdint>
#include <optional>

namespace prx::bench {

class ActionDialogs {
public:
    virtual ~ActionDialogs() = default;

    // `AskChangeDocumentation` for order `order_key`; `answer` comes in with the caller's
    // string and element numbers. False when cancelled.
    virtual bool AskChangeDocumentation(store::ChangeDocumentationAnswer& answer,
                                        int32_t order_key) = 0;
    // `ConfirmUnmonitoredStart`: true only for "Ja".
    virtual bool ConfirmUnmonitoredStart(const QString& heading_text) = 0;
    // The password dialog with `caption`: the text entered, nothing when cancelled.
    virtual std::optional<QString> AskPassword(const QString& caption) = 0;
    // An input box: the answer, nothing when cancelled.
    virtual std::optional<QString> AskText(const QString& title, const QString& prompt,
                                           const QString& initial_text) = 0;
    // The warning dialog with OK only.
    virtual void ShowWarning(const QString& caption, const QString& text) = 0;
    // The warning dialog as a question; true when the operator confirms. "\n" in `text`
    // starts a new line.
    virtual bool ConfirmWarning(const QString& caption, const QString& text) = 0;
    // A file-open dialog starting in `folder`; the file must exist. Nothing when cancelled.
    virtual std::optional<QString> ChooseFileToOpen(const QString& title, const QString& filter,
                                                    const QString& folder) = 0;
};

} // namespace prx::bench
