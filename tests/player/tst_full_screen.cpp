/*
 * Checks how setFullScreen treats the window, the remembered size and the wake lock. Most cases
 * run against a fake window and a recording lock, installed once for the whole class, and compare
 * the two call logs afterwards; init puts both back to a known state before each case. The last
 * two cases use a real window and the real desktop lock instead.
 */
#include "support/test_registry.h"

#include "core/remembered_window_size.h"
#include "player/dbus_wake_lock.h"
#include "player/full_screen.h"
#include "player/wake_lock.h"

#include <QCoroSignal>
#include <QScopeGuard>
#include <QScreen>
#include <QTest>
#include <QWindow>

using namespace tarnovelle;

namespace {

// A global because the factory creates locks without arguments. It must point to a list whenever a
// recording lock is switched, as setEnabled does not check it.
QStringList *wakeLockLog = nullptr;

class RecordingWakeLock : public WakeLock {
public:
    void setEnabled(bool enabled) override { wakeLockLog->append(enabled ? QStringLiteral("on") : QStringLiteral("off")); }
};

// A window whose answers can be held back, to let calls overlap.
class FakeWindow : public QObject, public WindowControl {
    Q_OBJECT
public:
    bool full = false;
    QRect geometry{40, 30, 1024, 600};
    QStringList calls;
    bool holdAnswers = false;

    QCoro::Task<bool> isFullScreen() override
    {
        // Suspends the caller until the test emits release. The state is read only after that, so
        // a held answer tells how the window stands at the release, not at the question.
        if (holdAnswers)
            co_await qCoro(this, &FakeWindow::release);
        co_return full;
    }
    QCoro::Task<QRect> bounds() override { co_return geometry; }
    void setFullScreen(bool f) override
    {
        calls << (f ? QStringLiteral("enter") : QStringLiteral("leave"));
        full = f;
    }
    void setSize(QSize size) override
    {
        calls << QStringLiteral("size %1x%2").arg(size.width()).arg(size.height());
        geometry.setSize(size);
    }

Q_SIGNALS:
    void release();
};

} // namespace

class FullScreenTest : public QObject {
    Q_OBJECT

    QStringList m_wakeLock;
    FakeWindow m_window;

private Q_SLOTS:
    void initTestCase()
    {
        wakeLockLog = &m_wakeLock;
        wakeLockFactory() = [] { return std::make_unique<RecordingWakeLock>(); };
        // Follows the factory's replacement, so that a lock the factory makes from here on is a
        // recording one.
        resetScreenWakeLock();
        installWindowControl(&m_window);
    }
    void cleanupTestCase()
    {
        installWindowControl(nullptr);
        resetScreenWakeLock();
        wakeLockLog = nullptr;
    }
    void init()
    {
        m_wakeLock.clear();
        m_window.calls.clear();
        m_window.full = false;
        m_window.holdAnswers = false;
        m_window.geometry = QRect(40, 30, 1024, 600);
        // Differs from the window's 1024x600, so a case can tell whether a size was remembered.
        rememberedWindowSize() = QSize(1280, 720);
    }

    void enteringTwiceKeepsTheFirstSize()
    {
        QCoro::waitFor(setFullScreen(true));
        QCOMPARE(rememberedWindowSize(), QSize(1024, 600));
        // The fake keeps its geometry on entering, so the case sets it by hand. Were the second
        // call to remember the bounds again, 1920x1080 would replace 1024x600.
        m_window.geometry = QRect(0, 0, 1920, 1080);  // the full-screen window's own bounds
        QCoro::waitFor(setFullScreen(true));
        QCOMPARE(rememberedWindowSize(), QSize(1024, 600));
        QCOMPARE(m_window.calls, QStringList{QStringLiteral("enter")});
        QCOMPARE(m_wakeLock, (QStringList{QStringLiteral("on"), QStringLiteral("on")}));
    }

    void leavingRestoresTheSizeOnly()
    {
        QCoro::waitFor(setFullScreen(true));
        QCoro::waitFor(setFullScreen(false));
        // The size follows the leaving, and is the one remembered on entering.
        QCOMPARE(m_window.calls, (QStringList{QStringLiteral("enter"), QStringLiteral("leave"), QStringLiteral("size 1024x600")}));
        QCOMPARE(m_wakeLock, (QStringList{QStringLiteral("on"), QStringLiteral("off")}));
    }

    void leavingWhenNotFullOnlyReleasesTheWakeLock()
    {
        QCoro::waitFor(setFullScreen(false));
        QVERIFY(m_window.calls.isEmpty());
        QCOMPARE(m_wakeLock, QStringList{QStringLiteral("off")});
        QCOMPARE(rememberedWindowSize(), QSize(1280, 720));
    }

    void theLastOfOverlappingCallsWins()
    {
        m_window.holdAnswers = true;
        auto enter = setFullScreen(true);
        auto leave = setFullScreen(false);
        // Both calls are waiting for the window's answer, so the release must come before the
        // waits below, which would otherwise not end. The outdated enter then leaves the window
        // alone, and the leave finds it not full.
        Q_EMIT m_window.release();
        QCoro::waitFor(std::move(enter));
        QCoro::waitFor(std::move(leave));
        QVERIFY(!m_window.full);
        QVERIFY(m_window.calls.isEmpty());
        QCOMPARE(m_wakeLock.constLast(), QStringLiteral("off"));
    }

    // The application's own window: a remembered size larger than the screen's room (a
    // smaller screen than the one it was remembered on) comes back shrunk to that room.
    void leavingFitsTheRememberedSizeToTheScreen()
    {
        installWindowControl(nullptr);
        // Puts the fake window back for later cases, also when a failed check returns early.
        const auto scripted = qScopeGuard([this] { installWindowControl(&m_window); });
        QWindow window;
        window.resize(640, 360);
        window.show();
        QVERIFY(QTest::qWaitForWindowExposed(&window));
        QCoro::waitFor(setFullScreen(true));
        QTRY_VERIFY(window.windowStates() & Qt::WindowFullScreen);
        const QRect available = window.screen()->availableGeometry();
        // Set after entering, which remembers a size itself. With 1920x1040 available this gives
        // 2240x1220, too large both ways.
        rememberedWindowSize() = available.size() + QSize(320, 180);
        QCoro::waitFor(setFullScreen(false));
        QTRY_VERIFY(!(window.windowStates() & Qt::WindowFullScreen));
        QTRY_VERIFY2(available.contains(window.frameGeometry()),
                     qPrintable(QStringLiteral("%1x%2").arg(window.width()).arg(window.height())));
        // The frame has to fit too, so its margins come off: 1920x1040 with only a 30 pixel title
        // bar leaves 1920x1010.
        QCOMPARE(window.size(), available.size().shrunkBy(window.frameMargins()));
    }

    void theDesktopWakeLockCopesWithoutABus()
    {
        // The real lock: without a session bus it only says so, never fails.
        auto lock = std::make_unique<DBusWakeLock>();
        // Made directly, not by the factory, so nothing reaches the log; the case passes when both
        // calls return.
        lock->setEnabled(true);
        lock->setEnabled(false);
    }
};

TARNOVELLE_TEST(FullScreenTest)
#include "tst_full_screen.moc"
