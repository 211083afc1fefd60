#pragma once
// The station core's errors and notes for the operator, shown in the common library's
// non-modal message window.

#include "bench/OperatorMessages.h"

namespace prx::app {

class WindowMessages final : public bench::OperatorMessages {
public:
    void ShowError(const QString& text) override;
    void ShowInfo(const QString& text) override;
};

} // namespace prx::app
