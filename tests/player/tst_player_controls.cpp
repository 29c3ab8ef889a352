/*
 * Checks the player's controls bar at two levels. The time, slider and volume tests call plain
 * functions and a small state object with fixed values, without a window. The other tests load the
 * QML bar into a scene from source text put together here, then find its parts by objectName and
 * judge visibility, pixels or the signals sent by real clicks. Both scene tests set up view
 * support on the engine before loading, with one temporary cache directory shared between them.
 */
#include "support/test_registry.h"

#include "support/screenshot.h"

#include "player/player_bar.h"
#include "player/player_controls.h"
#include "views/network_images.h"

#include <algorithm>
#include <QQuickItem>
#include <QQuickWindow>
#include <QSignalSpy>
#include <QTemporaryDir>
#include <QTest>

#include <cmath>
#include <limits>

using namespace tarnovelle;
using namespace std::chrono_literals;
using testsupport::QuickScene;

namespace {

// The properties are pasted in as QML source, so several on one line need semicolons between them,
// and a mistake in them surfaces only when the scene is loaded.
QByteArray barScene(const QByteArray &properties)
{
    return "import QtQuick\nimport Tarnovelle.Player\nItem {\n  PlayerControlsBar {\n    objectName: \"bar\"\n"
           "    anchors.fill: parent\n    title: \"A Film\"\n"
        + properties + "\n  }\n}\n";
}

// An item that does not exist counts as not shown, just like a hidden one. isVisible() also turns
// false when a parent is hidden, but it ignores opacity.
bool shown(QuickScene &scene, const char *name)
{
    auto *item = scene.root()->findChild<QQuickItem *>(QLatin1String(name));
    return item && item->isVisible();
}

} // namespace

// The controls bar: its time text, slider value and volume memory, and which controls it shows.
class PlayerControlsTest : public QObject {
    Q_OBJECT

    QTemporaryDir m_cache;

private Q_SLOTS:
    void timeText_data()
    {
        QTest::addColumn<qint64>("micros");
        QTest::addColumn<QString>("text");
        QTest::newRow("zero") << qint64(0) << "00:00:00";
        // 3725 s is one hour (3600), two minutes (120) and 5 s.
        QTest::newRow("3725 s") << qint64(3'725'000'000) << "01:02:05";
        QTest::newRow("parts of a second are cut") << qint64(59'999'999) << "00:00:59";
        // Hours neither wrap into days nor stop at two digits: 360,000 s / 3600 = 100.
        QTest::newRow("100 hours") << qint64(360'000'000'000) << "100:00:00";
    }
    void timeText()
    {
        QFETCH(qint64, micros);
        QFETCH(QString, text);
        QCOMPARE(formatPlayerTime(TimeSpan(micros)), text);
        QCOMPARE(playerTimeLine(65s, TimeSpan(micros)), QStringLiteral("00:01:05 / ") + text);
        // This overload takes milliseconds, hence the division: 59'999'999 becomes 59'999, which
        // must still be cut to 59 s rather than rounded up.
        QCOMPARE(PlayerControls::timeLine(65000, micros / 1000), QStringLiteral("00:01:05 / ") + text);
    }

    void sliderValue()
    {
        // NaN needs its own case, as every ordered comparison with it is false and a plain clamp
        // could let it through. Other values are held within 0 to 100.
        QCOMPARE(seekSliderValue(std::numeric_limits<double>::quiet_NaN()), 0.0);
        QCOMPARE(seekSliderValue(42.5), 42.5);
        QCOMPARE(seekSliderValue(-8), 0.0);
        QCOMPARE(seekSliderValue(130), 100.0);
        QCOMPARE(seekSliderValue(std::numeric_limits<double>::infinity()), 100.0);
    }

    void muteRestoresTheSlidersValue()
    {
        VolumeControlState fresh;
        // The argument is the current volume: above zero the press mutes. The 40 passed here is
        // not remembered, since only a slider move feeds the memory, as the next check shows.
        QCOMPARE(fresh.volumeAfterIconPress(40), 0.0);
        // Never moved: the default comes back.
        QCOMPARE(fresh.volumeAfterIconPress(0), kDefaultUnmuteVolume);

        VolumeControlState moved;
        moved.sliderMoved(40);
        QCOMPARE(moved.volumeAfterIconPress(40), 0.0);
        QCOMPARE(moved.volumeAfterIconPress(0), 40.0);
        moved.sliderMoved(0);  // slid down to silence: unmuting falls back to the default
        QCOMPARE(moved.volumeAfterIconPress(0), kDefaultUnmuteVolume);
    }

    void barShowsItsControls_data()
    {
        QTest::addColumn<QByteArray>("properties");
        QTest::addColumn<QStringList>("shownNames");
        QTest::addColumn<QStringList>("hiddenNames");
        QTest::addColumn<QString>("screenshot");
        // Buttons 4, 5 and 8 are left out because they depend on the track counts and the next
        // episode's label, so the rows below place them.
        const QStringList always{"closeButton", "title", "button0", "button1", "button2", "button3",
                                 "button6", "button7", "volumeControl", "button9", "seekSlider", "timeLine"};
        // A single track leaves nothing to choose, so buttons 4 and 5 stay hidden. The percent is
        // passed in separately and matches the times: 3725 / 6000 is about 62 %.
        QTest::newRow("one track of each")
            << QByteArray("audioTrackCount: 1; videoTrackCount: 1; positionMs: 3725000; durationMs: 6000000; percent: 62")
            << always << QStringList{"button4", "button5", "button8", "retryButton"} << "player-controls";
        QTest::newRow("tracks and a next episode")
            << QByteArray("audioTrackCount: 2; videoTrackCount: 3; nextEpisodeLabel: \"Episode 3 - The Hunt\"; "
                          "playPauseProgress: 1; fullScreen: true; volume: 0")
            << always + QStringList{"button4", "button5", "button8"} << QStringList{"retryButton"}
            << "player-controls-next-episode";
        // The track count and label would otherwise bring up buttons 5 or 4 and 8. With an error
        // the whole buttonRow must be hidden regardless, leaving retryButton in view.
        QTest::newRow("error") << QByteArray("errorShown: true; audioTrackCount: 2; nextEpisodeLabel: \"Next\"")
                               << QStringList{"closeButton", "title", "retryButton"}
                               << QStringList{"buttonRow", "seekSlider", "timeLine"} << "player-controls-error";
    }
    void barShowsItsControls()
    {
        QFETCH(QByteArray, properties);
        QFETCH(QStringList, shownNames);
        QFETCH(QStringList, hiddenNames);
        QFETCH(QString, screenshot);
        QuickScene scene(QSize(1280, 720), Qt::darkCyan);
        installViewSupport(scene.engine(), m_cache.path());
        QVERIFY2(scene.loadData(barScene(properties)), qPrintable(scene.error()));
        const auto laidOut = [&] {
            return std::all_of(shownNames.begin(), shownNames.end(), [&](const QString &name) { return shown(scene, name.toLatin1()); })
                && std::none_of(hiddenNames.begin(), hiddenNames.end(), [&](const QString &name) { return shown(scene, name.toLatin1()); });
        };
        // The result is ignored on purpose: after a timeout the loops below fail with the name of
        // the control that is wrong.
        scene.waitUntil(laidOut);
        for (const QString &name : shownNames)
            QVERIFY2(shown(scene, name.toLatin1()), qPrintable(name));
        for (const QString &name : hiddenNames)
            QVERIFY2(!shown(scene, name.toLatin1()), qPrintable(name));
        // The gradient darkens the bottom to black and leaves the top clear.
        const auto gradient = [](const QImage &shot) {
            // The scene's dark cyan background has to show through near the top right corner,
            // while the bottom centre must be almost black. Both allow a tolerance of 20.
            return testsupport::sameColour(shot.pixelColor(shot.width() / 2, shot.height() - 2), Qt::black, 20)
                && testsupport::sameColour(shot.pixelColor(shot.width() - 4, 4), Qt::darkCyan, 20);
        };
        QVERIFY(gradient(scene.grabWhen(screenshot, gradient)));
    }

    // Each button says which it is, by one signal: the screen records and acts on it.
    void barButtonsSayWhichWasPressed()
    {
        QuickScene scene;
        installViewSupport(scene.engine(), m_cache.path());
        QVERIFY2(scene.loadData(barScene("nextEpisodeLabel: \"Next\"")), qPrintable(scene.error()));
        auto *bar = scene.root()->findChild<QQuickItem *>(QStringLiteral("bar"));
        QList<int> pressed;
        // The signal is declared in QML and has no C++ member to point at, so the connection is
        // made by name and needs a declared slot.
        QVERIFY(connect(bar, SIGNAL(pressed(int)), this, SLOT(recordPressed(int))));
        m_pressed = &pressed;
        // Both buttons shown and laid out in their row.
        const auto placeOf = [&](const char *name) {
            auto *button = scene.root()->findChild<QQuickItem *>(QLatin1String(name));
            // (-1, -1) stands for a button that is missing, hidden or still without width.
            return button && button->isVisible() && button->width() > 0 ? button->mapToScene(QPointF()) : QPointF(-1, -1);
        };
        QVERIFY(scene.waitUntil([&] { return placeOf("button8") != QPointF(-1, -1) && placeOf("button6") != QPointF(-1, -1)
                                             && placeOf("button8") != placeOf("button6"); }));
        auto click = [&](const char *name) {
            auto *button = scene.root()->findChild<QQuickItem *>(QLatin1String(name));
            // QVERIFY returns from this lambda only: a missing button marks the test as failed,
            // yet the remaining clicks still run.
            QVERIFY(button);
            const QPointF centre = button->mapToScene(QPointF(button->width() - 30, button->height() - 40));
            QTest::mouseClick(&scene.window(), Qt::LeftButton, {}, centre.toPoint());
        };
        click("button8");
        click("button6");
        click("closeButton");
        // Comparing the whole list checks the order too, and catches a click that is reported
        // twice or by a second button.
        QTRY_COMPARE(pressed, (QList<int>{PlayerBar::NextEpisode, PlayerBar::Subtitles, PlayerBar::Close}));
        m_pressed = nullptr;
    }

public Q_SLOTS:
    // Kept out of the private slots because Qt Test would run it as a test there. Presses are
    // dropped while no list is set.
    void recordPressed(int button) { if (m_pressed) m_pressed->append(button); }

private:
    QList<int> *m_pressed = nullptr;
};

TARNOVELLE_TEST(PlayerControlsTest)

#include "tst_player_controls.moc"
