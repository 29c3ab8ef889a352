#include "support/test_registry.h"

#include "views/key_receiver.h"

#include <QCoroTask>
#include <QCoroTimer>
#include <QTest>

#include <stdexcept>

using namespace tarnovelle;

namespace {

// Takes down with its step and answers whether the step was more than 2; back fails.
class StepReceiver : public QObject, public KeyReceiver {
public:
    int seen = 0;
    QCoro::Task<bool> keyDown(int step) override
    {
        seen = step;
        co_return step > 2;
    }
    QCoro::Task<BackAnswer> keyBack() override
    {
        throw std::runtime_error("broken");
        co_return BackAnswer::MayClose;
    }
};

// Select waits a moment before it is done, checking it still lives.
class SlowReceiver : public QObject, public KeyReceiver {
public:
    bool *finished = nullptr;
    QCoro::Task<bool> keySelect() override
    {
        QPointer<SlowReceiver> self(this);
        bool *done = finished;
        QTimer timer;
        timer.setSingleShot(true);
        timer.start(1);
        co_await timer;
        *done = true;
        co_return bool(self);
    }
};

} // namespace

class KeyReceiverTest : public QObject {
    Q_OBJECT
private Q_SLOTS:
    void keyNotTakenIsNotHandled_data()
    {
        QTest::addColumn<int>("slot");
        for (int s = 0; s <= int(KeySlot::Refocus); ++s)
            QTest::newRow(QByteArray::number(s).constData()) << s;
    }
    void keyNotTakenIsNotHandled()
    {
        QFETCH(int, slot);
        StepReceiver receiver;
        if (KeySlot(slot) != KeySlot::Down && KeySlot(slot) != KeySlot::Back)
            QCOMPARE(QCoro::waitFor(sendKey(&receiver, KeySlot(slot), 3)), false);
        QCOMPARE(QCoro::waitFor(sendKey(nullptr, KeySlot(slot), 3)), false);
    }

    void passesStepAndAnswer()
    {
        StepReceiver receiver;
        QCOMPARE(QCoro::waitFor(sendKey(&receiver, KeySlot::Down, 6)), true);
        QCOMPARE(receiver.seen, 6);
        QCOMPARE(QCoro::waitFor(sendKey(&receiver, KeySlot::Down, 1)), false);
        QCOMPARE(receiver.seen, 1);
    }

    void failingReceiverCompletesFalse()
    {
        StepReceiver receiver;
        QTest::ignoreMessage(QtWarningMsg, QRegularExpression("the key back failed: broken"));
        QCOMPARE(QCoro::waitFor(sendKey(&receiver, KeySlot::Back)), false);
        // A failed back keeps the page open.
        QTest::ignoreMessage(QtWarningMsg, QRegularExpression("the key back failed: broken"));
        QCOMPARE(QCoro::waitFor(sendBack(&receiver)), BackAnswer::Stay);
    }

    // The page's keys follow their receiver: once it is gone they go nowhere, and a receiver
    // removed while its key is still running finishes safely.
    void pageKeysGuardTheReceiver()
    {
        PageKeys keys;
        auto *receiver = new StepReceiver;
        keys.setReceiver(receiver);
        QCOMPARE(QCoro::waitFor(keys.send(KeySlot::Down, 4)), true);
        delete receiver;
        QCOMPARE(keys.receiver(), nullptr);
        QCOMPARE(QCoro::waitFor(keys.send(KeySlot::Down, 4)), false);

        bool finished = false;
        auto *slow = new SlowReceiver;
        slow->finished = &finished;
        keys.setReceiver(slow);
        auto pending = keys.send(KeySlot::Select);
        QTimer::singleShot(0, [slow] { delete slow; });
        QCOMPARE(QCoro::waitFor(std::move(pending)), false);
        QVERIFY(finished);
    }
};

TARNOVELLE_TEST(KeyReceiverTest)
#include "tst_key_receiver.moc"
