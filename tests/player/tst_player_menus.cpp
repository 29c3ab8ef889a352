/*
 * Checks the player's option menus by opening each one and reading back its title, rows and marked
 * row from the single shared OptionMenuController. Tapping a row must run the caller's callback,
 * and for the resize menu also update the global settings and the stored preferences. Since
 * controller, settings and store outlive a single test, the fixture points the store at a
 * temporary file once, resets the settings before each test and closes the menu after it.
 */
#include "support/test_registry.h"

#include "catalog/preferences_store.h"
#include "catalog/settings.h"
#include "player/player_menus.h"
#include "views/option_menu_controller.h"

#include <QTemporaryDir>
#include <QTest>

using namespace tarnovelle;

class PlayerMenusTest : public QObject {
    Q_OBJECT

    QTemporaryDir m_prefs;
    OptionMenuController &menu() { return OptionMenuController::instance(); }

private Q_SLOTS:
    void initTestCase() { PreferencesStore::useFile(m_prefs.filePath(QStringLiteral("prefs.ini"))); }
    // Resets only the settings in memory; what an earlier test wrote to the preferences file stays
    // there.
    void init() { globalSettings() = Settings{}; }
    void cleanup() { menu().close(); }

    void resizeMenuMarksTheStoredMode_data()
    {
        QTest::addColumn<VideoAspectRatio>("stored");
        // Zero-based row in the label list compared below: "Ratio 21:9" is the fifth label, so 4.
        QTest::addColumn<int>("selected");
        QTest::newRow("default") << VideoAspectRatio::AUTO << 0;
        QTest::newRow("21:9") << VideoAspectRatio::R_21_9 << 4;
        QTest::newRow("fill") << VideoAspectRatio::FILL << 5;
        QTest::newRow("cover") << VideoAspectRatio::COVER << 6;
        QTest::newRow("fit height") << VideoAspectRatio::FIT_HEIGHT << 7;
        QTest::newRow("fit width") << VideoAspectRatio::FIT_WIDTH << 8;
    }
    void resizeMenuMarksTheStoredMode()
    {
        QFETCH(VideoAspectRatio, stored);
        QFETCH(int, selected);
        // Set before the menu opens, since the marked row is read straight after opening.
        globalSettings().videoAspectRatio = stored;
        showResizeMenu([](VideoAspectRatio) {});
        QCOMPARE(menu().title(), QStringLiteral("Resize video"));
        QCOMPARE(menu().selectedIndex(), selected);
        QCOMPARE(menu().labels(),
                 (QStringList{QStringLiteral("Default"), QStringLiteral("Ratio 1:1"), QStringLiteral("Ratio 4:3"),
                              QStringLiteral("Ratio 16:9"), QStringLiteral("Ratio 21:9"), QStringLiteral("Fill"),
                              QStringLiteral("Cover"), QStringLiteral("Fit height"), QStringLiteral("Fit width"),
                              QStringLiteral("Back")}));
    }

    void choosingAModeAppliesAndStoresIt()
    {
        QList<VideoAspectRatio> applied;
        showResizeMenu([&](VideoAspectRatio mode) { applied << mode; });
        menu().tapEntry(4);
        QCOMPARE(applied, QList<VideoAspectRatio>{VideoAspectRatio::R_21_9});
        QCOMPARE(globalSettings().videoAspectRatio, VideoAspectRatio::R_21_9);
        QVERIFY(!menu().isOpen());
        const auto stored = PreferencesStore::instance().getString(QStringLiteral("settings"));
        // Matches the serialized text itself, so a space after the colon or a mode stored by name
        // would fail here. The null check comes first because contains() needs a value.
        QVERIFY(stored && stored->contains(QStringLiteral("\"videoAspectRatio\":4")));
    }

    void trackMenuLabelsAndChoice()
    {
        QStringList chosen;
        // One option for each label form: the id "no" reads as disabled, a title brings its
        // language along, and without a title the id "3" is shown.
        const TrackOptions options{TrackOption{QStringLiteral("no"), {}, {}},
                                   TrackOption{QStringLiteral("2"), QStringLiteral("English"), QStringLiteral("eng")},
                                   TrackOption{QStringLiteral("3"), {}, {}}};
        showTrackMenu([&](QString id) -> QCoro::Task<> {
            chosen << id;
            co_return;
        }, QStringLiteral("audio"), options);
        QCOMPARE(menu().title(), QStringLiteral("Select audio track"));
        QCOMPARE(menu().labels(), (QStringList{QStringLiteral("Track disabled"), QStringLiteral("Track English - Language: eng"),
                                               QStringLiteral("Track 3"), QStringLiteral("Back")}));
        // Row 1 is the English track, so its id "2" is passed on, not the row number. The result
        // is compared without running the event loop, so the command has to run during the tap.
        menu().tapEntry(1);
        QCOMPARE(chosen, QStringList{QStringLiteral("2")});
    }

    void emptyTrackMenuHasOnlyItsTitle()
    {
        // The empty command is never called, as no row is tapped.
        showTrackMenu(TrackCommand(), QStringLiteral("subtitle"), {});
        QCOMPARE(menu().title(), QStringLiteral("Select subtitle track"));
        QCOMPARE(menu().labels(), QStringList{QStringLiteral("Back")});
    }
};

// The moc include after this is needed because the Q_OBJECT class is defined in a .cpp file.
TARNOVELLE_TEST(PlayerMenusTest)
#include "tst_player_menus.moc"
