#include "app/TerminationSignals.h"

#include <QSocketNotifier>

#ifdef Q_OS_UNIX
#include <atomic>
#include <cerrno>
#include <csignal>
#include <fcntl.h>
#include <mutex>
#include <pthread.h>
#include <sys/socket.h>
#include <thread>
#include <unistd.h>
#endif

namespace prx::app {

#ifdef Q_OS_UNIX

namespace {

// [0] is read on the main thread, [1] written when a signal arrives.
int g_pipe[2] = {-1, -1};
// An object receives the signals; without one a signal has its default effect.
std::atomic<bool> g_receiving{false};

sigset_t TerminationSet() {
    sigset_t set;
    sigemptyset(&set);
    sigaddset(&set, SIGTERM);
    sigaddset(&set, SIGINT);
    return set;
}

void SetAction(int signal_number, void (*handler)(int)) {
    struct sigaction action = {};
    action.sa_handler = handler;
    sigemptyset(&action.sa_mask);
    action.sa_flags = SA_RESTART;
    ::sigaction(signal_number, &action, nullptr);
}

// Only async-signal-safe calls: this also runs inside a signal handler.
void Deliver(int signal_number) {
    if (g_receiving.load() && g_pipe[1] >= 0) {
        const unsigned char byte = static_cast<unsigned char>(signal_number);
        [[maybe_unused]] const ssize_t written = ::write(g_pipe[1], &byte, 1);
        return;
    }
    // Nobody closes the station in order: end the process as the signal would by default.
    SetAction(signal_number, SIG_DFL);
    sigset_t one;
    sigemptyset(&one);
    sigaddset(&one, signal_number);
    ::pthread_sigmask(SIG_UNBLOCK, &one, nullptr);
    ::raise(signal_number);
}

// Threads that were running before the signals were blocked (only in tests, where the
// test runner starts threads of its own) may still take them: the same delivery.
extern "C" void OnTerminationSignal(int signal_number) {
    const int saved_errno = errno;
    Deliver(signal_number);
    errno = saved_errno;
}

void TakeSignals() {
    const sigset_t set = TerminationSet();
    for (;;) {
        int signal_number = 0;
        if (::sigwait(&set, &signal_number) == 0) Deliver(signal_number);
    }
}

} // namespace

void TerminationSignals::PrepareProcess() {
    static std::once_flag prepared;
    std::call_once(prepared, [] {
        const sigset_t set = TerminationSet();
        ::pthread_sigmask(SIG_BLOCK, &set, nullptr);
        if (::socketpair(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0, g_pipe) != 0) {
            g_pipe[0] = g_pipe[1] = -1;
            return;
        }
        ::fcntl(g_pipe[0], F_SETFL, O_NONBLOCK);
        ::fcntl(g_pipe[1], F_SETFL, O_NONBLOCK);
        // Lives as long as the process; it only ever waits.
        std::thread(&TakeSignals).detach();
    });
}

TerminationSignals::TerminationSignals(QObject* parent) : QObject(parent) {
    PrepareProcess();
    if (g_pipe[0] < 0 || g_receiving.load()) return; // one receiver per process
    // A byte left from a signal nobody received must not close this window.
    unsigned char stale = 0;
    while (::read(g_pipe[0], &stale, 1) == 1) {
    }
    notifier_ = new QSocketNotifier(g_pipe[0], QSocketNotifier::Read, this);
    connect(notifier_, &QSocketNotifier::activated, this, &TerminationSignals::OnReadable);
    SetAction(SIGTERM, &OnTerminationSignal);
    SetAction(SIGINT, &OnTerminationSignal);
    g_receiving.store(true);
}

TerminationSignals::~TerminationSignals() {
    if (notifier_ == nullptr) return;
    g_receiving.store(false);
    SetAction(SIGTERM, SIG_DFL);
    SetAction(SIGINT, SIG_DFL);
}

void TerminationSignals::OnReadable() {
    unsigned char byte = 0;
    if (::read(g_pipe[0], &byte, 1) == 1) emit TerminationRequested(byte);
}

#else

void TerminationSignals::PrepareProcess() {}
TerminationSignals::TerminationSignals(QObject* parent) : QObject(parent) {}
TerminationSignals::~TerminationSignals() = default;
void TerminationSignals::OnReadable() {}

#endif

} // namespace prx::app
