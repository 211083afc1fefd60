#pragma once
// The page "Service": deleting the current test's data, backing the database up and
// restoring it, with the service's progress in the log field `Memo1`. Backup and restore
// run in the background; the page's buttons stay disabled until the service has ended.

#include <QString>
#include <QWidget>
#include <cstdint>
#include <functional>
#include <optional>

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
    // The order key of the test registered at the bench (0: none). Its records still
    // arrive, so it must not be deleted under them.
    void SetBenchOrderKey(std::function<int()> key) { bench_order_key_ = std::move(key); }

    // "Versuchsdaten löschen": offers a backup first, then asks for the service password.
    // The test is the one loaded at the click; the backup runs in the background with the
    // window at work, and the deletion follows when it has ended.
    void DeleteTestData();
    // A service runs, or a deletion waits for its backup.
    bool IsBusy() const;
    // "Datenbank Backup" / "Datenbank Restore": true when the service started; it runs in
    // the background. A restore over the database in use asks first, is refused while a
    // test is registered at the bench, and replaces it only with a completed and checked
    // restore.
    bool Backup();
    bool Restore();

    QPlainTextEdit* Log() const { return log_; }

signals:
    // The order list was read again (a test was deleted, the database came back).
    void OrderListChanged();
    // The deleted test is gone: the test selection is cleared.
    void TestDeleted();

private:
    // The test a deletion was asked for.
    struct DeleteChoice {
        int32_t key = 0;
        QString test_number;
    };
    // Refuses (and says why) when the test is registered at the bench.
    bool RefuseRegistered(const DeleteChoice& choice);
    // The password and the deletion itself, after the backup step.
    void FinishDelete(const DeleteChoice& choice, bool keep_log);
    void OnMaintenanceFinished(bool ok);
    void ShowRefusal(const QString& text);
    // A restore over the database in use: the confirmation naming the file and the time
    // of its last record, then the service password. False when not to go ahead.
    bool ConfirmRestoreOverLive(const QString& live, const QStringList& databases);
    void SetButtonsEnabled(bool enabled);

    store::DatabaseMaintenance& maintenance_;
    store::TDM412& dm_;
    const model::TVersuchskopfDaten& order_;
    ServiceQuestions* questions_ = nullptr;
    std::function<int()> bench_order_key_;
    std::optional<DeleteChoice> pending_delete_;
    QPushButton* delete_button_ = nullptr;
    QPushButton* backup_button_ = nullptr;
    QPushButton* restore_button_ = nullptr;
    QPlainTextEdit* log_ = nullptr;
};

} // namespace prx::app
