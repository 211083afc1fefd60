#include "app/StationProgram.h"

#include "app/ChartsWiring.h"
#include "app/TFoMainErfassung.h"
#include "charts/ui/TFoSetupAx.h"
#include "charts/ui/TFoSetupCharts.h"
#include "orders/ui/TFoDoku.h"
#include "orders/ui/TFoNeuerVersuch.h"
#include "orders/ui/TFoVersuchsstart.h"
#include "store/DatabaseSettings.h"
#include "store/TDM412.h"
#include "veklib/Log.h"
#include "veklib/OperatorDialogs.h"
#include "veklib/ui/TFoMsg.h"

namespace prx::app {

StationProgram::StationProgram() = default;

StationProgram::~StationProgram() {
    // The window's order handling uses the data module to the end.
    window_.reset();
    dm_.reset();
}

bool StationProgram::Create() {
    // The message window may be needed by any step below.
    veklib::ui::LoadMessageWindowSettings();
    window_ = std::make_unique<TFoMainErfassung>();

    dm_ = std::make_unique<store::TDM412>(store::ReadDatabaseConfig(), [](const QString& text) {
        veklib::Log(QStringLiteral("DB"), text);
    });
    // A configured database that is missing is created only when the operator says so;
    // otherwise the program ends as for any database it cannot open.
    dm_->SetCreateQuestion([](const QString& path) {
        return veklib::Dialogs().AskYesNo(QString::fromUtf8(store::kCannotOpenDatabaseText) +
                                          QStringLiteral(":\n") + path +
                                          QStringLiteral("\n\nNeue leere Datenbank anlegen?"));
    });
    if (!dm_->Open()) {
        veklib::Log(QStringLiteral("DB"), dm_->LastError());
        veklib::Dialogs().ShowStartupError(QString::fromUtf8(store::kCannotOpenDatabaseText));
        return false;
    }
    window_->AttachDataModule(*dm_);

    setup_charts_ = new charts::ui::TFoSetupCharts(window_.get());
    documentation_ = new store::ui::TFoDoku(window_.get());
    new_order_ = new store::ui::TFoNeuerVersuch(QDate::currentDate(), window_.get());
    setup_ax_ = new charts::ui::TFoSetupAx(window_->Charts(), window_.get());
    start_ = new store::ui::TFoVersuchsstart(window_.get());
    window_->ChartWiring().AttachSetupDialogs(*setup_charts_, *setup_ax_);
    window_->AttachDialogs(*documentation_, *new_order_, *start_);
    return true;
}

} // namespace prx::app
