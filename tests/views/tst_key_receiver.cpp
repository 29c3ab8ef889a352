#include "support/test_registry.h"

#include "views/key_handler_set.h"

#include <QCoroTask>
#include <QCoroTimer>
#include <QTest>

#include <stdexcept>

using namespace tarnovelle;

class KeyHandlerSetTest : public QObject {
    Q_OBJECT
private Q_SLOTS:
    void emptySlotIsHarmless_data()
    {
        QTest::addColumn<int>("slot");
        for (int s = 0; s <= int(KeySlot::Refocus); ++s)
            QTest::newRow(QByteArray::number(s).constData()) << s;
    }
    void emptySlotIsHarmless()
    {
        QFETCH(int, slot);
        KeyHandlerSet keys;
        QVERIFY(!keys.isSet(KeySlot(slot)));
        QCOMPARE(QCoro::waitFor(keys.invoke(KeySlot(slot), 3)), false);
        keys.fillEmptyWithNoop();
        QVERIFY(keys.isSet(KeySlot(slot)));
        QCOMPARE(QCoro::waitFor(keys.invoke(KeySlot(slot), 3)), true);
    }

    void passesStepAndAnswer()
    {
        KeyHandlerSet keys;
        int seen = 0;
        keys.onDown = [&seen](int step) -> QCoro::Task<bool> {
            seen = step;
            co_return step > 2;
        };
        QCOMPARE(QCoro::waitFor(keys.invoke(KeySlot::Down, 6)), true);
        QCOMPARE(seen, 6);
        QCOMPARE(QCoro::waitFor(keys.invoke(KeySlot::Down, 1)), false);
        QCOMPARE(seen, 1);
    }

    void failingHandlerCompletesFalse()
    {
        KeyHandlerSet keys;
        keys.onBack = []() -> QCoro::Task<bool> {
            throw std::runtime_error("broken");
            co_return true;
        };
        QCOMPARE(QCoro::waitFor(keys.invoke(KeySlot::Back)), false);
    }

    // A handler that refills its own slot while it is still running must not lose its captures.
    void refillDuringHandlerIsSafe()
    {
        KeyHandlerSet keys;
        QString log;
        const QString name = QStringLiteral("first");
        keys.onSelect = [&keys, &log, name](int) -> QCoro::Task<bool> {
            keys.onSelect = noopKeyHandler;
            QTimer timer;
            timer.setSingleShot(true);
            timer.start(1);
            co_await timer;
            log = name;
            co_return true;
        };
        QCOMPARE(QCoro::waitFor(keys.invoke(KeySlot::Select)), true);
        QCOMPARE(log, QStringLiteral("first"));
    }
};

TARNOVELLE_TEST(KeyHandlerSetTest)
#include "tst_key_handler_set.moc"
