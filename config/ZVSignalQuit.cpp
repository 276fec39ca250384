/*
 * Turns a termination signal into an ordinary Qt quit through a socket pair. The handler only
 * writes a byte to s_fds[0]; a notifier on s_fds[1] then runs in the event loop, sets s_bySignal
 * and calls quit(). The handlers are installed last, once the pair and its notifier are ready for
 * them.
 */
#include "ZVSignalQuit.h"

#include <QCoreApplication>
#include <QSocketNotifier>

#include <csignal>
#include <fcntl.h>
#include <sys/socket.h>
#include <unistd.h>

namespace {
int s_fds[2] = {-1, -1};
bool s_bySignal = false;

void onSignal(int)
{
    const char c = 1;
    // Only async-signal-safe work here; the event loop does the rest.
    ssize_t r = ::write(s_fds[0], &c, 1);
    (void)r;
}
} // namespace

namespace ZVSignalQuit {

bool install()
{
    QCoreApplication* app = QCoreApplication::instance();
    if (!app || s_fds[0] >= 0)
        return false;
    if (::socketpair(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0, s_fds) != 0)
        return false;
    ::fcntl(s_fds[0], F_SETFL, O_NONBLOCK);
    ::fcntl(s_fds[1], F_SETFL, O_NONBLOCK);
    auto* notifier = new QSocketNotifier(s_fds[1], QSocketNotifier::Read, app);
    QObject::connect(notifier, &QSocketNotifier::activated, app, [notifier] {
        char buf[16];
        // The socket is non-blocking, so the read fails once it is drained instead of hanging the
        // event loop.
        while (::read(s_fds[1], buf, sizeof(buf)) > 0) {
        }
        notifier->setEnabled(false);
        s_bySignal = true;
        QCoreApplication::quit();
    });
    struct sigaction sa = {};
    sa.sa_handler = onSignal;
    sigemptyset(&sa.sa_mask);
    sa.sa_flags = SA_RESTART;
    ::sigaction(SIGTERM, &sa, nullptr);
    ::sigaction(SIGINT, &sa, nullptr);
    ::sigaction(SIGHUP, &sa, nullptr);
    return true;
}

bool quitBySignal()
{
    return s_bySignal;
}

} // namespace ZVSignalQuit
