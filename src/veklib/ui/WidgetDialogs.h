#pragma once
// The common library's operator dialogs on the screen: message boxes for start-up errors,
// the Abort/Ignore question and plain information, the note dialog TFoEingabe for notes.
// main() installs one with SetDialogs() once the application object exists.

#include "veklib/OperatorDialogs.h"

namespace prx::veklib::ui {

class WidgetDialogs final : public OperatorDialogs {
public:
    void ShowStartupError(const QString& text) override;
    AbortIgnoreChoice AskAbortIgnore(const QString& text) override;
    void ShowNote(const QString& caption, const QString& text) override;
    void ShowInfoBox(const QString& text) override;
    bool AskYesNo(const QString& text) override;
};

} // namespace prx::veklib::ui
