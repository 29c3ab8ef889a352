#include "support/fake_clock.h"
#include "support/fake_catalog_store.h"
#include "support/screenshot.h"
#include "support/screen_harness.h"
#include "support/function_receiver.h"
#include "support/global_state.h"
#include "support/test_registry.h"

#include "shell/key_navigation_host_state.h"
#include "shell/login_screen_state.h"
#include "shell/picker_state.h"
#include "shell/root_app_state.h"
#include "shell/route_arguments.h"
#include "shell/settings_screens.h"
#include "views/key_receiver.h"
#include "views/network_images.h"
#include "views/theme_state.h"

#include <QQmlContext>
#include <QQuickItem>
#include <QQuickWindow>
#include <QTemporaryDir>
#include <QTest>

using namespace tarnovelle;
using namespace testsupport;

namespace {

const QColor background(0x0c, 0x0e, 0x0e);

PlaylistPtr playlist(const QString &id, std::optional<QString> name, AccountStatus status)
{
    Account account = initAccount(id);
    account.username = "user-" + id;
    account.playlistName = name;
    account.status = status;
    account.lastUpdate = QDateTime(QDate(2026, 12, 1), QTime(9, 30));
    account.expiry = QDateTime(QDate(2027, 6, 30), QTime(23, 59));
    PlaylistPtr p = initPlaylist(account);
    p->channelCount = 120;
    p->movieCount = 48;
    p->seriesCount = 12;
    return p;
}

CategoryList categories()
{
    CategoryList list;
    const QStringList names = {"Favorites", "News <b>24</b>", "Sports", "Kids", "Documentaries", "Music"};
    for (int i = 0; i < names.size(); ++i) {
        auto c = std::make_shared<Category>();
        c->category_id = i == 0 ? kFavouritesCategoryId : i;
        c->category_name = names[i];
        c->counter = 10 * i + 3;
        list.push_back(c);
    }
    return list;
}

} // namespace

// Renders the side menu, a picker, the settings columns and the category screen into
// <build>/screenshots and checks a few pixels.
class SettingsScreenshotsTest : public QObject {
    Q_OBJECT
private Q_SLOTS:
    void initTestCase()
    {
        QVERIFY(m_cache.isValid());
        AppTheme::instance().resetAccentColour();
    }

    void settingsColumns()
    {
        testsupport::UnopenedStore store;
        RootAppState root{store, StartupServices{}};
        std::vector<PlaylistPtr> list = {playlist("a", "Home", AccountStatus::OK),
                                         playlist("b", std::nullopt, AccountStatus::EXPIRED)};
        root.playlists().replace(list);
        registerSettingsScreens(root);
        root.navigator()->push("/settings");
        auto *state = qobject_cast<SettingsScreenState *>(root.navigator()->currentPage()->screen());
        state->tapRow(0, 0);
        state->tapRow(1, 1);
        state->column(2).setHighlightedRow(2);

        QuickScene scene;
        installViewSupport(scene.engine(), m_cache.path());
        scene.engine().rootContext()->setContextProperty("screenState", state);
        QVERIFY2(scene.loadData("import Tarnovelle.Shell\nSettingsScreen { state: screenState }"),
                 qPrintable(scene.error()));
        QVERIFY(scene.waitUntil([&] { return state->shown(); }));
        // Highlighted rows are white; the information lines are drawn under the actions.
        auto firstColumn = [](const QImage &shot) {
            return countPixels(shot, Qt::white, QRect(0, 81, shot.width() / 3, shot.height() - 81));
        };
        auto thirdColumn = [](const QImage &shot) {
            return countPixels(shot, Qt::white, QRect(2 * shot.width() / 3, 81, shot.width() / 3, 400));
        };
        auto infoLines = [](const QImage &shot) {
            return countNotBackground(shot, background, QRect(2 * shot.width() / 3, 500, shot.width() / 3, 200));
        };
        auto secondColumn = [](const QImage &shot) {
            return countPixels(shot, Qt::white, QRect(shot.width() / 3, 81, shot.width() / 3, shot.height() - 81));
        };
        // One white row, in the column that has the keys (the second, tapped last); the other
        // columns' highlighted rows are marked grey, their labels white.
        const QImage shot = scene.grabWhen("settings-columns", [&](const QImage &shot) {
            return secondColumn(shot) > 5000 && infoLines(shot) > 50;
        });
        QCOMPARE(state->focusedColumn(), 1);
        QVERIFY(secondColumn(shot) > 5000);
        QVERIFY2(firstColumn(shot) < 5000, qPrintable(QString::number(firstColumn(shot))));
        QVERIFY2(thirdColumn(shot) < 5000, qPrintable(QString::number(thirdColumn(shot))));
        QVERIFY(infoLines(shot) > 50);
        const QString problem = focusLookProblem(scene.root(), shot, AppTheme::instance().accentColour());
        QVERIFY2(problem.isEmpty(), qPrintable(problem));
    }

    void sideMenuOfASection()
    {
        std::vector<PlaylistPtr> list = {playlist("a", "Home", AccountStatus::OK),
                                         playlist("b", "Away", AccountStatus::OK)};
        list[0]->account.color = "#3970e1";
        SideMenuState menu(list, "/movie", list[0]);
        QuickScene scene(QSize(1280, 120));
        installViewSupport(scene.engine(), m_cache.path());
        scene.engine().rootContext()->setContextProperty("menuState", &menu);
        QVERIFY2(scene.loadData("import Tarnovelle.Shell\nSideMenu { menu: menuState }"), qPrintable(scene.error()));
        const QImage shot = scene.grabWhen("side-menu-movies",
                                           [](const QImage &shot) { return countNotBackground(shot, background) > 1000; });
        QVERIFY(countNotBackground(shot, background) > 1000);
        AppTheme::instance().resetAccentColour();
    }

    // The picker opens on the category the screen shows, marked in the accent colour and the one
    // row with the keys' look; up from the first row the keys reach the filter field, which then
    // takes the typing and is the one framed item; down gives the keys back to the rows.
    void categoryPickerByKeys()
    {
        // The key host takes a second press of a key inside its repeat interval for the held
        // key's repeat: its clock is moved past the interval between single presses.
        testsupport::FakeClock clock;
        const auto singlePressesApart = [&clock] { clock.advanceMs(1000); };
        int chosen = 0;
        const CategoryList list = categories();
        CategoryPickerState picker(false, list);
        QObject::connect(&picker, &CategoryPickerState::categoryChosen, [&](CategoryPtr) { ++chosen; });
        testsupport::FunctionReceiver receiver;
        PageKeys handlers;
        handlers.setReceiver(&receiver);
        receiver.onKey = [&picker](KeySlot slot, int) -> QCoro::Task<bool> {
            if (slot == KeySlot::Up || slot == KeySlot::Down)
                picker.moveKeyRow(slot == KeySlot::Up ? -1 : 1);
            co_return slot == KeySlot::Up || slot == KeySlot::Down;
        };
        QuickScene scene;
        installViewSupport(scene.engine(), m_cache.path());
        scene.engine().rootContext()->setContextProperty("pickerState", &picker);
        QVERIFY2(scene.loadData("import QtQuick\nimport Tarnovelle.Shell\nItem { Rectangle { anchors.fill: parent; "
                                "color: \"#30353c\" }\nKeyNavigationHost { objectName: \"host\"; anchors.fill: parent\n"
                                "CategoryPicker { picker: pickerState } } }"),
                 qPrintable(scene.error()));
        auto *host = scene.root()->findChild<QQuickItem *>(QStringLiteral("host"));
        QVERIFY(host);
        host->property("hostState").value<KeyNavigationHostState *>()->setPageKeys(&handlers);
        // A fresh record of the shown category, as a screen holds after a reload.
        picker.update(true, list, std::make_shared<Category>(*list[3]));
        QCOMPARE(picker.keyRow(), 3);
        QVERIFY(picker.shownRows()[3].current);
        QVERIFY(!picker.shownRows()[2].current);

        // The open panel is 40 % of the window: white inside it, none of it beyond.
        auto inside = [](const QImage &shot) {
            return countPixels(shot, Qt::white, QRect(0, 0, int(shot.width() * 0.4), shot.height()));
        };
        const QColor accent = AppTheme::instance().accentColour();
        const QImage shot = scene.grabWhen("category-picker", [&](const QImage &shot) {
            return picker.openFraction() >= 1.0 && inside(shot) > 50000;
        });
        QVERIFY(inside(shot) > 50000);
        QCOMPARE(countPixels(shot, Qt::white, QRect(int(shot.width() * 0.42), 0, int(shot.width() * 0.5), shot.height())), 0);
        QString problem = focusLookProblem(scene.root(), shot, accent);
        QVERIFY2(problem.isEmpty(), qPrintable(problem));

        QTRY_VERIFY(scene.window().activeFocusItem());
        for (int i = 0; i < 4; ++i) {
            QTest::keyClick(&scene.window(), Qt::Key_Up);
            singlePressesApart();
        }
        QCOMPARE(picker.keyRow(), -1);
        QVERIFY(picker.filterFocused());
        QTRY_VERIFY(scene.window().activeFocusItem()
                    && scene.window().activeFocusItem()->inherits("QQuickTextInput"));
        QTest::keyClick(&scene.window(), 's');
        QTRY_COMPARE(picker.filterTextOrEmpty(), QStringLiteral("s"));
        const QImage field = scene.grabWhen("category-picker-filter", [&](const QImage &shot) {
            return countPixels(shot, accent, QRect(0, 0, int(shot.width() * 0.4), 50), 30) > 100;
        });
        problem = focusLookProblem(scene.root(), field, accent);
        QVERIFY2(problem.isEmpty(), qPrintable(problem));

        // Down leaves the field for the first row, and the keys go on reaching the page.
        singlePressesApart();
        QTest::keyClick(&scene.window(), Qt::Key_Down);
        QCOMPARE(picker.keyRow(), 0);
        QTRY_VERIFY(scene.window().activeFocusItem()
                    && !scene.window().activeFocusItem()->inherits("QQuickTextInput"));
        singlePressesApart();
        QTest::keyClick(&scene.window(), Qt::Key_Down);
        QCOMPARE(picker.keyRow(), 1);
        QTest::keyClick(&scene.window(), 'x');
        QTest::qWait(PickerFilterFieldState::debounceMs + 100);   // does not happen: past the field's pause
        QCOMPARE(picker.filterTextOrEmpty(), QStringLiteral("s"));

        picker.onFilterChanged("zzz");
        QTRY_VERIFY(picker.nothingFound());
        scene.grab("category-picker-nothing-found");
        QCOMPARE(chosen, 0);
    }

    void categoryScreen()
    {
        testsupport::ScreenHarness h;
        Navigator &nav = h.navigator;
        PlaylistPtr p = playlist("a", "Home", AccountStatus::OK);
        p->movieCount = 0;
        CategoryList list = categories();
        list.erase(list.begin());
        p->preferences.c.hc = {3};
        p->channelCategories = list;   // loaded already: the store is not asked
        nav.push("/settings/categories", {{"playlist", routeValue(p)}});
        testsupport::UnopenedStore store;
        h.store = &store;
        CategorySettingsScreenState state(h.context());
        state.start();
        QuickScene scene;
        installViewSupport(scene.engine(), m_cache.path());
        scene.engine().rootContext()->setContextProperty("screenState", &state);
        QVERIFY2(scene.loadData("import Tarnovelle.Shell\nCategorySettingsScreen { state: screenState }"),
                 qPrintable(scene.error()));
        QVERIFY(scene.waitUntil([&] { return state.hasPlaylist(); }));
        h.press(KeySlot::Select);
        h.press(KeySlot::Down);
        h.press(KeySlot::Down);
        auto rightHalf = [](const QImage &shot) {
            return countPixels(shot, Qt::white, QRect(shot.width() / 2, 0, shot.width() / 2, shot.height()));
        };
        // The list's row alone shows the focus; the tab whose list it is stays marked, not white.
        auto leftHalf = [](const QImage &shot) {
            return countPixels(shot, Qt::white, QRect(0, 81, shot.width() / 2, shot.height() - 81));
        };
        const QColor accent = AppTheme::instance().accentColour();
        const auto ready = [&](const QImage &shot) {
            return rightHalf(shot) > 1000 && focusLookProblem(scene.root(), shot, accent).isEmpty();
        };
        const QImage shot = scene.grabWhen("category-settings", ready);
        QVERIFY(rightHalf(shot) > 1000);
        QVERIFY2(leftHalf(shot) < 5000, qPrintable(QString::number(leftHalf(shot))));
        const QString problem = focusLookProblem(scene.root(), shot, accent);
        QVERIFY2(problem.isEmpty(), qPrintable(problem));
        // Back to the tabs: the tab alone, from its first frame there.
        h.press(KeySlot::Back);
        const QImage tabs = scene.grabWhen("category-settings-tabs", [&](const QImage &shot) {
            return leftHalf(shot) > 5000 && focusLookProblem(scene.root(), shot, accent).isEmpty();
        });
        QVERIFY2(focusLookProblem(scene.root(), tabs, accent).isEmpty(), qPrintable(focusLookProblem(scene.root(), tabs, accent)));
    }

    // The sign-in form that settings opens: its back button alone shows the focus from the first
    // frame; down moves the look to the username field, which the form then frames alone.
    void signInFormFocus()
    {
        testsupport::ScreenHarness h;
        h.navigator.push("/settings");
        h.navigator.push("/login", {{"already_logged", true}});
        LoginScreenState state(h.context());
        state.start();
        QuickScene scene;
        installViewSupport(scene.engine(), m_cache.path());
        scene.engine().rootContext()->setContextProperty("screenState", &state);
        QVERIFY2(scene.loadData("import Tarnovelle.Shell\nLoginScreen { state: screenState }"), qPrintable(scene.error()));
        const QColor accent = AppTheme::instance().accentColour();
        const auto oneLook = [&](const QImage &shot) { return focusLookProblem(scene.root(), shot, accent).isEmpty(); };
        const QImage back = scene.grabWhen("sign-in-back-button", oneLook);
        QCOMPARE(state.selectedRow(), LoginFormState::Row::BackButton);
        QVERIFY2(oneLook(back), qPrintable(focusLookProblem(scene.root(), back, accent)));
        h.press(KeySlot::Down);
        QCOMPARE(state.selectedRow(), LoginFormState::Row::Username);
        // The back button's white circle fades out, leaving its dim arrow.
        const auto backDrawn = [](const QImage &shot) { return countNotBackground(shot, background, QRect(0, 0, 120, 120), 40); };
        const QImage field = scene.grabWhen("sign-in-username", [&](const QImage &shot) { return oneLook(shot) && backDrawn(shot) < 500; });
        QVERIFY2(oneLook(field), qPrintable(focusLookProblem(scene.root(), field, accent)));
        QVERIFY2(backDrawn(field) < 500, qPrintable(QString::number(backDrawn(field))));
        QVERIFY(focusLookItems(scene.root()).constFirst()->objectName() == QStringLiteral("usernameField"));
    }

    // The sign-in form in its page host, driven by real key presses: Down onto a field gives it
    // the keyboard, the arrows leave a field being typed in for the next one, which takes the
    // typing, and Enter in the password field moves on to the button.
    void signInFieldsOpenByArrows()
    {
        // Real key presses: the key classifier forgets the keys of the fake clock's tests before.
        testsupport::resetGlobalState();
        testsupport::ScreenHarness h;
        h.navigator.push("/settings");
        h.navigator.push("/login", {{"already_logged", true}});
        LoginScreenState state(h.context());
        state.start();
        QuickScene scene;
        installViewSupport(scene.engine(), m_cache.path());
        scene.engine().rootContext()->setContextProperty("screenState", &state);
        scene.engine().rootContext()->setContextProperty("screenKeys", &h.keys);
        scene.engine().rootContext()->setContextProperty("screenPage", h.navigator.currentPage());
        QVERIFY2(scene.loadData("import Tarnovelle.Shell\nKeyNavigationHost { pageKeys: screenKeys; page: screenPage\n"
                                "  LoginScreen { anchors.fill: parent; state: screenState } }"),
                 qPrintable(scene.error()));
        scene.window().requestActivate();
        QVERIFY(QTest::qWaitForWindowActive(&scene.window()));
        auto *username = scene.root()->findChild<QQuickItem *>("usernameField");
        auto *password = scene.root()->findChild<QQuickItem *>("passwordField");
        QVERIFY(username && password);
        QTRY_COMPARE(state.selectedRow(), LoginFormState::Row::BackButton);
        QTRY_VERIFY(scene.root()->hasActiveFocus());
        const auto type = [&](const char *text) {
            for (const char *c = text; *c; ++c)
                QTest::keyClick(&scene.window(), *c);
            QTest::qWait(200);   // the input: the viewer pauses after typing
        };
        const auto key = [&](Qt::Key k) {
            QTest::keyClick(&scene.window(), k);
            QTest::qWait(200);   // the input: presses further apart than the page's repeat interval
        };
        key(Qt::Key_Down);
        QCOMPARE(state.selectedRow(), LoginFormState::Row::Username);
        QTRY_VERIFY(username->property("hasFocus").toBool());
        type("viewer");
        QTRY_COMPARE(username->property("text").toString(), QStringLiteral("viewer"));
        key(Qt::Key_Down);
        QCOMPARE(state.selectedRow(), LoginFormState::Row::Password);
        QTRY_VERIFY(password->property("hasFocus").toBool());
        QVERIFY(!username->property("hasFocus").toBool());
        type("pw");
        QTRY_COMPARE(password->property("text").toString(), QStringLiteral("pw"));
        key(Qt::Key_Up);
        QCOMPARE(state.selectedRow(), LoginFormState::Row::Username);
        QTRY_VERIFY(username->property("hasFocus").toBool());
        key(Qt::Key_Down);
        QTRY_VERIFY(password->property("hasFocus").toBool());
        key(Qt::Key_Return);
        QCOMPARE(state.selectedRow(), LoginFormState::Row::Button);
        QTRY_VERIFY(!password->property("hasFocus").toBool());
        QCOMPARE(username->property("text").toString(), QStringLiteral("viewer"));
        QCOMPARE(password->property("text").toString(), QStringLiteral("pw"));
    }

private:
    QTemporaryDir m_cache;
};

TARNOVELLE_TEST(SettingsScreenshotsTest)
#include "tst_settings_screenshots.moc"
