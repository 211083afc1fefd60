#include "veklib/ui/HintDuration.h"

#include <QCoreApplication>
#include <QEvent>
#include <QWidget>

namespace prx::veklib::ui {

HintDuration::HintDuration(int setting_ms, QObject* parent)
    : QObject(parent), duration_ms_(WidgetDurationMs(setting_ms)) {
    if (duration_ms_ > 0) QCoreApplication::instance()->installEventFilter(this);
}

HintDuration::~HintDuration() {
    if (QCoreApplication* app = QCoreApplication::instance()) app->removeEventFilter(this);
}

int HintDuration::WidgetDurationMs(int setting_ms) {
    if (setting_ms == kToolkitDefaultMs || setting_ms <= 0) return -1;
    return setting_ms;
}

bool HintDuration::eventFilter(QObject* watched, QEvent* event) {
    // The widget shows its tip itself right after this, with the time it holds; setting the
    // time at the moment a tip is asked for reaches widgets created at any time.
    if (event->type() == QEvent::ToolTip) {
        auto* widget = qobject_cast<QWidget*>(watched);
        if (widget != nullptr && widget->toolTipDuration() < 0)
            widget->setToolTipDuration(duration_ms_);
    }
    return QObject::eventFilter(watched, event);
}

} // namespace prx::veklib::ui
