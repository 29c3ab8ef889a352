#include "support/test_registry.h"

#include "core/quit_signals.h"

#include <QList>
#include <QScopeGuard>
#include <QTest>

#include <csignal>

using namespace tarnovelle;

class QuitSignalsTest : public QObject {
    Q_OBJECT
private Q_SLOTS:
    // Each signal that ends a session reaches the event loop as a quit, and ends nothing
    // on its own: the program goes on until the quit has run.
    void eachEndingSignalQuitsThroughTheEventLoop()
    {
        QList<int> received;
        quitOnSignals([&received](int signal) { received << signal; });
        for (int signal : {SIGTERM, SIGINT, SIGHUP})
            QCOMPARE(::raise(signal), 0);
        QTRY_COMPARE(received, (QList<int>{SIGTERM, SIGINT, SIGHUP}));
        // The test program's own ending by these signals, as before.
        for (int signal : {SIGTERM, SIGINT, SIGHUP})
            ::signal(signal, SIG_DFL);
    }

    // A signal ignored when the program starts (nohup's SIGHUP) stays ignored; the others
    // still quit.
    void aSignalIgnoredAtTheStartStaysIgnored()
    {
        ::signal(SIGHUP, SIG_IGN);
        const auto restore = qScopeGuard([] {
            for (int signal : {SIGTERM, SIGINT, SIGHUP})
                ::signal(signal, SIG_DFL);
        });
        QList<int> received;
        quitOnSignals([&received](int signal) { received << signal; });
        struct sigaction now {};
        QCOMPARE(::sigaction(SIGHUP, nullptr, &now), 0);
        QVERIFY(now.sa_handler == SIG_IGN);
        QCOMPARE(::raise(SIGHUP), 0);
        QCOMPARE(::raise(SIGTERM), 0);
        QTRY_COMPARE(received, QList<int>{SIGTERM});
    }
};

TARNOVELLE_TEST(QuitSignalsTest)

#include "tst_quit_signals.moc"
