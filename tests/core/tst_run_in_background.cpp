#include "support/test_registry.h"

#include "core/run_in_background.h"
#include "support/await_task.h"

#include <QTest>
#include <QThread>

using namespace tarnovelle;
using testsupport::awaitTask;

class RunInBackgroundTest : public QObject {
    Q_OBJECT
private Q_SLOTS:
    // A small answer is read in place; a larger one on a pool thread, whose result comes back
    // whole to the awaiting thread.
    void readsLargeAnswersOffTheInterfaceThread()
    {
        QThread *const interface = QThread::currentThread();
        const auto threadOf = [](qsizetype size) {
            auto read = [] { return QThread::currentThread(); };
            return awaitTask(readInBackgroundWhenLarge(size, std::move(read)));
        };
        QCOMPARE(threadOf(kReadInPlaceMaxBytes), interface);
        QVERIFY(threadOf(kReadInPlaceMaxBytes + 1) != interface);

        auto read = [] { return std::string(1000, 'x'); };
        QCOMPARE(awaitTask(readInBackgroundWhenLarge(8 * 1024 * 1024, std::move(read))), std::string(1000, 'x'));
    }
};

TARNOVELLE_TEST(RunInBackgroundTest)
#include "tst_run_in_background.moc"
