#pragma once
// The page "Service": deleting the current test's data, backing the database up and
// restoring it, with the service's progress in the log field `Memo1`. Backup and restore
// run in the background; the page's buttons stay disabled until the service has ended.

#include <QWidget>

class QPlainTextEdit;
class QPushButton;

namespace prx::model {
struct TVersuchskopfDaten;
}
namespace prx::store {
class DatabaseMaintenance;
class TDM412;
} // namespace prx::store

namespace prx::app {

class ServiceQuestions;

class ServicePage : public QWidget {
    Q_OBJECT
public:
    // `current_order` is the station's current order (the test to delete).
    ServicePage(store::DatabaseMaintenance& maintenance, store::TDM412& dm,
                const model::TVersuchskopfDaten& current_order, QWidget* parent = nullptr);

    // Not owned; without questions every question counts as cancelled.
    void SetQuestions(ServiceQuestions* questions) { questions_ = questions; }

    // "Versuchsdaten löschen": offers a backup first, then asks for the service password.
    void DeleteTestData();
    // "Datenbank Backup" / "Datenbank Restore". A started service runs on; `wait` keeps
    // the caller until it has ended.
    bool Backup(bool wait = false);
    bool Restore(bool wait = false);

    QPlainTextEdit* Log() const { return log_; }

signals:
    // The order list was read again (a test was deleted, the database came back).
    void OrderListChanged();
    // The deleted test is gone: the test selection is cleared.
    void TestDeleted();

private:
    void SetButtonsEnabled(bool enabled);
    void WaitUntilIdle();

    store::DatabaseMaintenance& maintenance_;
    store::TDM412& dm_;
    const model::TVersuchskopfDaten& order_;
    ServiceQuestions* questions_ = nullptr;
    QPushButton* delete_button_ = nullptr;
    QPushButton* backup_button_ = nullptr;
    QPushButton* restore_button_ = nullptr;
    QPlainTextEdit* log_ = nullptr;
};

} // namespace prx::app
