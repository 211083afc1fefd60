#pragma once
// The non-modal message window as the core sees it: link timeouts, controller errors and
// refused actions reach the operator through it. The window layer implements it; tests
// pass a recorder.

#include <QString>

namespace prx::bench {

class OperatorMessages {
public:
    virtual ~OperatorMessages() = default;
    virtual void ShowError(const QString& text) = 0;
    virtual void ShowInfo(const QString& text) = 0;
};

} // namespace prx::bench
