/*
 * Shows the controller traffic listing and the CAN status, and keeps the "Protokoll aktiv" box and
 * the TrafficLog's listing switch in step in both directions. The listing is rebuilt whole from
 * traffic_ each time it reports a change. The CAN text and colour arrive from outside through
 * ApplyCanStatus.
 */
#include "app/LoggingPage.h"

#include "app/WidgetColours.h"
#include "link/TrafficLog.h"

#include <QCheckBox>
#include <QGridLayout>
#include <QLabel>
#include <QListWidget>

namespace prx::app {

LoggingPage::LoggingPage(link::TrafficLog& traffic, QWidget* parent)
    : QWidget(parent), traffic_(traffic) {
    auto* grid = new QGridLayout(this);
    switch_ = new QCheckBox(QStringLiteral("Protokoll aktiv"));
    switch_->setObjectName(QStringLiteral("CheckLogging"));
    switch_->setChecked(traffic_.IsListingActive());
    grid->addWidget(switch_, 0, 0);

    grid->addWidget(new QLabel(QStringLiteral("CAN-Status")), 0, 1, Qt::AlignRight);
    can_status_ = new QLabel;
    can_status_->setObjectName(QStringLiteral("Canstatus"));
    can_status_->setFont(QFont(QStringLiteral("Courier New")));
    can_status_->setMinimumWidth(480);
    SetBackground(*can_status_, bench::kWhite);
    grid->addWidget(can_status_, 0, 2);

    listing_ = new QListWidget;
    listing_->setObjectName(QStringLiteral("Debuglisting"));
    listing_->setFont(QFont(QStringLiteral("Courier New")));
    grid->addWidget(listing_, 1, 0, 1, 3);
    grid->setRowStretch(1, 1);
    grid->setColumnStretch(2, 1);

    // The box and the log switch each other; QCheckBox emits toggled only when its state changes,
    // so the echo from ListingActiveChanged ends at the box.
    connect(switch_, &QCheckBox::toggled, &traffic_, &link::TrafficLog::SetListingActive);
    connect(&traffic_, &link::TrafficLog::ListingActiveChanged, switch_, &QCheckBox::setChecked);
    connect(&traffic_, &link::TrafficLog::DebuglistingChanged, this, &LoggingPage::ShowListing);
}

void LoggingPage::ApplyCanStatus(const bench::CanStatusDisplay& can) {
    can_status_->setText(can.text);
    SetBackground(*can_status_, can.colour);
}

void LoggingPage::ShowListing() {
    const QStringList& lines = traffic_.Debuglisting();
    // Cleared and refilled from the full list, then scrolled to the end so the newest line is in
    // view.
    listing_->clear();
    listing_->addItems(lines);
    listing_->scrollToBottom();
}

} // namespace prx::app
