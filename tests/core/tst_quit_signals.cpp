#include "support/test_registry.h"

#include "core/quit_signals.h"

#include <QList>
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
};

TARNOVELLE_TEST(QuitSignalsTest)

#include "tst_quit_signals.moc"
