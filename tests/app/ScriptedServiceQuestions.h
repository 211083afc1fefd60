#pragma once
// The "Service" page's questions answered from a script: what the operator would choose,
// and what the page asked and showed.

#include "app/ServicePage.h"
#include "app/ServiceQuestions.h"
#include "common/TestSupport.h"

#include <chrono>

namespace prx::app::service_test {

class ScriptedQuestions final : public ServiceQuestions {
public:
    bool backup_wanted = false;
    std::optional<QString> password;
    int warnings = 0;
    int passwords = 0;
    QString password_caption;

    bool ConfirmWarning(const QString& text) override {
        ++warnings;
        warning_text = text;
        return backup_wanted;
    }
    QString warning_text;
    std::optional<QString> AskPassword(const QString& caption) override {
        ++passwords;
        password_caption = caption;
        return password;
    }
    QStringList database_files;
    QStringList backup_files;
    QStringList errors;
    QStringList ChooseDatabaseFiles(bool, const QString&) override { return database_files; }
    QStringList ChooseBackupFiles(bool, const QString&, const QString&) override {
        return backup_files;
    }
    void ShowMaintenanceError(const QString& text) override { errors << text; }
};

// Until the page's service (and a deletion waiting for it) has ended.
inline bool WaitIdle(ServicePage& page) {
    return prx::test::WaitFor([&] { return !page.IsBusy(); }, std::chrono::seconds(60));
}

} // namespace prx::app::service_test
