#pragma once
// The page "Prüfstandwerte": the three load strings side by side, each panel with its
// coolant values and mode and its twelve device group displays (t1 to t12 on string 1,
// t13 to t24 on string 2, t25 to t36 on string 3). It shows what a status refresh decided
// and nothing else.

#include "bench/StatusDisplay.h"

#include <QWidget>
#include <array>

class QFrame;
class QLabel;

namespace prx::veklib::ui {
class TGroupanzeige4b;
}

namespace prx::app {

class BenchValuesPage : public QWidget {
    Q_OBJECT
public:
    explicit BenchValuesPage(QWidget* parent = nullptr);

    void ApplyLiveValues(const bench::LiveValuesDisplay& values);

    // Position 1 to 36.
    veklib::ui::TGroupanzeige4b* GroupDisplay(int position) const {
        return groups_[static_cast<size_t>(position - 1)];
    }

private:
    struct StringWidgets {
        QFrame* panel = nullptr;
        QLabel* flow_temperature = nullptr;
        QLabel* return_temperature = nullptr;
        QLabel* coolant_flow = nullptr;
        QLabel* mode = nullptr;
        QLabel* alarm = nullptr;
    };

    QFrame* BuildStringPanel(int string);

    std::array<StringWidgets, link::kStrings> strings_;
    std::array<veklib::ui::TGroupanzeige4b*, link::kDevicePositions> groups_{};
};

} // namespace prx::app
