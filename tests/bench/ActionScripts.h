#pragma once
// Scripted stand-ins for the window layer the operator actions talk to: dialogs that
// answer from a script and record what they were asked, and a parameter panel holding
// the operator's pending edits.

#include "bench/ActionDialogs.h"
#include "bench/OrderPanel.h"

#include <QString>
#include <QStringList>
#include <functional>
#include <optional>

namespace prx::test {

struct ScriptedDialogs : bench::ActionDialogs {
    // Change documentation: nothing means "cancel".
    struct Documentation {
        QString memo;
        int string = 0;
        int element = 0;
    };
    std::optional<Documentation> documentation;
    bool confirm_unmonitored = false;
    std::optional<QString> password;
    std::optional<QString> text_answer;
    bool confirm_warning = false;
    std::optional<QString> file_to_open;

    QStringList asked; // every question, in order: "<dialog>|<text>"

    bool AskChangeDocumentation(store::ChangeDocumentationAnswer& answer,
                                int32_t order_key) override {
        asked << QStringLiteral("Doku|%1").arg(order_key);
        if (!documentation) return false;
        answer.text = documentation->memo.trimmed();
        answer.string = documentation->string;
        answer.element = documentation->element;
        return true;
    }
    bool ConfirmUnmonitoredStart(const QString& heading_text) override {
        asked << QStringLiteral("Start|") + heading_text;
        return confirm_unmonitored;
    }
    std::optional<QString> AskPassword(const QString& caption) override {
        asked << QStringLiteral("Passwort|") + caption;
        return password;
    }
    std::optional<QString> AskText(const QString& title, const QString& prompt,
                                   const QString& initial_text) override {
        asked << QStringLiteral("Eingabe|") + title + u'|' + prompt + u'|' + initial_text;
        return text_answer;
    }
    void ShowWarning(const QString& caption, const QString& text) override {
        asked << QStringLiteral("Warnung|") + caption + u'|' + text;
    }
    bool ConfirmWarning(const QString& caption, const QString& text) override {
        asked << QStringLiteral("Frage|") + caption + u'|' + text;
        return confirm_warning;
    }
    std::optional<QString> ChooseFileToOpen(const QString& title, const QString& filter,
                                            const QString& folder) override {
        asked << QStringLiteral("Datei|") + title + u'|' + filter + u'|' + folder;
        return file_to_open;
    }
};

// The operator's edits wait in the panel until an action reads it.
struct ScriptedPanel : bench::OrderPanel {
    std::function<void(model::TVersuchskopfDaten&)> edits;
    int reads = 0;
    int shows = 0;
    int flushes = 0;
    int reads_at_first_flush = -1; // panel reads before the first flush
    model::TVersuchskopfDaten last_shown;

    void ReadOrderPanel(model::TVersuchskopfDaten& order) override {
        ++reads;
        if (edits) edits(order);
    }
    void FlushPendingSave() override {
        if (flushes++ == 0) reads_at_first_flush = reads;
    }
    void ShowOrder(const model::TVersuchskopfDaten& order) override {
        ++shows;
        last_shown = order;
    }
};

} // namespace prx::test
