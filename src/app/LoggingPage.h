#pragma once
// The page "Logging": the last lines of the controller traffic (`Debuglisting`) while
// "Protokoll aktiv" (`CheckLogging`) is on, and the CAN bus status (`Canstatus`). A
// service technician reads it to see what the controller says.

#include "bench/StatusDisplay.h"

#include <QWidget>

class QCheckBox;
class QLabel;
class QListWidget;

namespace prx::link {
class TrafficLog;
}

namespace prx::app {

class LoggingPage : public QWidget {
    Q_OBJECT
public:
    // Follows `traffic`, which must outlive the page.
    explicit LoggingPage(link::TrafficLog& traffic, QWidget* parent = nullptr);

    void ApplyCanStatus(const bench::CanStatusDisplay& can);

    QListWidget* Listing() const { return listing_; }
    QCheckBox* LoggingSwitch() const { return switch_; }

private:
    void ShowListing();

    link::TrafficLog& traffic_;
    QListWidget* listing_ = nullptr;
    QCheckBox* switch_ = nullptr;
    QLabel* can_status_ = nullptr;
};

} // namespace prx::app
