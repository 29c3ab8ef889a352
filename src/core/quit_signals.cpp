#include "core/quit_signals.h"

#include "core/logging.h"

#include <QCoreApplication>
#include <QSocketNotifier>

#include <cerrno>
#include <csignal>
#include <cstring>
#include <fcntl.h>
#include <sys/socket.h>
#include <unistd.h>

namespace tarnovelle {

namespace {

int signalWriteEnd = -1;

void onSignal(int number)
{
    // Only what is safe in a signal handler: one byte into the socket, errno kept.
    const int saved = errno;
    const char byte = char(number);
    [[maybe_unused]] const ssize_t written = ::write(signalWriteEnd, &byte, 1);
    errno = saved;
}

} // namespace

void quitOnSignals(std::function<void(int signal)> quit)
{
    int ends[2];
    if (::socketpair(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC | SOCK_NONBLOCK, 0, ends) != 0) {
        qCWarning(lcCore) << "the signals that end the program cannot be watched:" << std::strerror(errno);
        return;
    }
    signalWriteEnd = ends[0];
    auto *notifier = new QSocketNotifier(ends[1], QSocketNotifier::Read, QCoreApplication::instance());
    QObject::connect(notifier, &QSocketNotifier::activated, notifier, [readEnd = ends[1], quit = std::move(quit)] {
        char byte = 0;
        while (::read(readEnd, &byte, 1) == 1)
            quit(int(byte));
    });
    struct sigaction action {};
    action.sa_handler = &onSignal;
    sigemptyset(&action.sa_mask);
    action.sa_flags = SA_RESTART;
    for (int number : {SIGTERM, SIGINT, SIGHUP}) {
        // A signal ignored at the start stays ignored: under nohup a closed terminal's SIGHUP
        // is not meant to end the program.
        struct sigaction before {};
        if (::sigaction(number, nullptr, &before) == 0 && before.sa_handler == SIG_IGN) {
            qCInfo(lcCore) << "signal" << number << "was ignored at the start and stays ignored";
            continue;
        }
        ::sigaction(number, &action, nullptr);
    }
}

} // namespace tarnovelle
