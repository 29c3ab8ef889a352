#include "support/global_state.h"
#include "support/temp_store.h"
#include "support/test_registry.h"

#include "catalog/settings.h"
#include "shell/navigator.h"
#include "shell/side_menu_state.h"
#include "views/theme_state.h"

#include <QAbstractItemModelTester>
#include <QTest>

using namespace tarnovelle;

namespace {

PlaylistPtr playlistWith(const QString &id, qint64 channels, qint64 movies, qint64 series)
{
    PlaylistPtr p = initPlaylist(initAccount(id));
    p->channelCount = channels;
    p->movieCount = movies;
    p->seriesCount = series;
    return p;
}

QStringList texts(const SideMenuState &menu)
{
    QStringList list;
    for (const SideMenuEntry &e : menu.entries())
        list << e.text;
    return list;
}

using Counts = QList<QList<int>>;

// A navigator whose pages' screens are their own menu bars, as on the section screens, all of
// one playlist with every kind of content.
struct SectionPages {
    RouteObserver observer;
    Navigator nav{&observer};
    PlaylistPtr playlist = playlistWith("a", 1, 1, 1);
    int popped = 0;

    SectionPages()
    {
        for (const char *route : {"/channel", "/movie", "/series", "/tv-guide", "/settings"})
            nav.registerScreen(QString::fromLatin1(route), {}, [this](Page &page, Navigator &navigator) {
                page.setScreen(new SideMenuState({playlist}, page.routeName(), nullptr, &navigator), {});
            });
        QObject::connect(&observer, &RouteObserver::popped, [this] { ++popped; });
    }
    SideMenuState *menu() const { return qobject_cast<SideMenuState *>(nav.currentPage()->screen()); }
    void choose(const QString &entry) { menu()->onSideMenuEntry(int(texts(*menu()).indexOf(entry))); }
    QStringList routes() const
    {
        QStringList names;
        for (const Page *page : nav.pages())
            names << page->routeName();
        return names;
    }
};

} // namespace

class SideMenuTest : public QObject {
    Q_OBJECT
private Q_SLOTS:
    void init() { testsupport::resetGlobalState(); }

    void entriesByRouteAndPlaylists_data()
    {
        QTest::addColumn<QString>("route");
        QTest::addColumn<Counts>("counts");   // channels, movies, series per playlist
        QTest::addColumn<QStringList>("entries");
        QTest::addColumn<bool>("categories");
        QTest::addColumn<bool>("playlistsButton");

        QTest::newRow("movies without channels") << "/movie" << Counts{{0, 5, 0}} << QStringList{"Search", "Movies"}
                                                 << true << false;
        QTest::newRow("settings") << "/settings" << Counts{{0, 3, 2}, {0, 1, 1}} << QStringList{"Movies", "TV Show"}
                                  << false << false;
        QTest::newRow("series, one with series")
            << "/series" << Counts{{1, 0, 1}, {1, 0, 0}} << QStringList{"Search", "Live TV", "TV Show", "EPG Guide"}
            << true << false;
        QTest::newRow("series, two with series")
            << "/series" << Counts{{0, 0, 1}, {1, 0, 2}} << QStringList{"Search", "Live TV", "TV Show", "EPG Guide"}
            << true << true;
        QTest::newRow("guide never offers playlists")
            << "/tv-guide" << Counts{{4, 0, 0}, {2, 0, 0}} << QStringList{"Search", "Live TV", "EPG Guide"} << true
            << false;
        QTest::newRow("no playlists") << "/channel" << Counts{} << QStringList{"Search"} << true << false;
    }
    void entriesByRouteAndPlaylists()
    {
        QFETCH(QString, route);
        QFETCH(Counts, counts);
        QFETCH(QStringList, entries);
        QFETCH(bool, categories);
        QFETCH(bool, playlistsButton);
        std::vector<PlaylistPtr> list;
        for (const QList<int> &c : counts)
            list.push_back(playlistWith(QString::number(list.size()), c[0], c[1], c[2]));
        SideMenuState menu(list, route);
        QCOMPARE(texts(menu), entries);
        for (int i = 0; i < int(menu.entries().size()); ++i)
            QCOMPARE(menu.entries()[std::size_t(i)].index, i);
        QCOMPARE(menu.showCategories(), categories);
        QCOMPARE(menu.showPlaylists(), playlistsButton);
        QCOMPARE(menu.settingsSelected(), route == "/settings");
    }

    void choosingEntries()
    {
        RouteObserver observer;
        Navigator nav(&observer);
        nav.push("/channel");
        nav.push("/movie");
        int searches = 0;
        SideMenuState menu({playlistWith("a", 1, 1, 1)}, "/movie", nullptr, &nav);
        QObject::connect(&menu, &SideMenuState::searchRequested, [&] { ++searches; });
        QCOMPARE(texts(menu), (QStringList{"Search", "Live TV", "Movies", "TV Show", "EPG Guide"}));
        Page *before = nav.currentPage();
        menu.onSideMenuEntry(2);   // Movies, the current section: inert
        QCOMPARE(nav.currentPage(), before);
        menu.onSideMenuEntry(0);
        QCOMPARE(searches, 1);
        QCOMPARE(nav.currentPage(), before);
        // Another section stands alone: the live TV below the movies goes with them.
        menu.onSideMenuEntry(3);
        QCOMPARE(nav.currentPage()->routeName(), QString("/series"));
        QCOMPARE(nav.depth(), 1);
        menu.tapSettings();
        QCOMPARE(nav.currentPage()->routeName(), QString("/settings"));
        QCOMPARE(nav.depth(), 1);
        // Settings on the settings page opens it afresh.
        Page *settings = nav.currentPage();
        SideMenuState settingsMenu({}, "/settings", nullptr, &nav);
        settingsMenu.tapSettings();
        QVERIFY(nav.currentPage() != settings);
        QCOMPARE(nav.currentPage()->routeName(), QString("/settings"));
    }

    // Live TV opened from the guide: the guide's entry returns to that guide, not to a new one.
    void anEntryReturnsToThePageBelowOfItsRoute()
    {
        RouteObserver observer;
        Navigator nav(&observer);
        nav.push("/tv-guide");
        Page *guide = nav.currentPage();
        nav.push("/channel");
        SideMenuState menu({playlistWith("a", 1, 1, 1)}, "/channel", nullptr, &nav);
        QCOMPARE(texts(menu).at(4), QString("EPG Guide"));
        menu.onSideMenuEntry(4);
        QCOMPARE(nav.depth(), 1);
        QCOMPARE(nav.currentPage(), guide);
    }

    // The guide, a programme played in live TV over it, the movies from live TV's bar and the
    // guide again from theirs: each round ends on one guide, and Back on a section reached by
    // the bar leaves it on show, with no page of an earlier round below.
    void aRoundTripThroughTheBarKeepsTheStackBounded()
    {
        SectionPages s;
        s.nav.push("/tv-guide");
        for (int round = 0; round < 3; ++round) {
            s.nav.push("/channel", {{"channel", round}});
            QCOMPARE(s.routes(), (QStringList{"/tv-guide", "/channel"}));
            s.choose("Movies");
            QCOMPARE(s.routes(), QStringList{"/movie"});
            s.nav.maybePop();
            QCOMPARE(s.routes(), QStringList{"/movie"});
            s.choose("EPG Guide");
            QCOMPARE(s.routes(), QStringList{"/tv-guide"});
        }
        QCOMPARE(s.popped, 3 * 3);   // the guide and live TV at Movies, the movies at the guide
        // Live TV over the guide: Back, and the bar's guide entry, return to that guide as it stands.
        Page *guide = s.nav.currentPage();
        s.nav.push("/channel");
        s.nav.maybePop();
        QCOMPARE(s.nav.currentPage(), guide);
        s.nav.push("/channel");
        s.choose("EPG Guide");
        QCOMPARE(s.nav.currentPage(), guide);
        QCOMPARE(s.nav.depth(), 1);
        // Settings from live TV over the guide stands alone too.
        s.nav.push("/channel");
        s.menu()->tapSettings();
        QCOMPARE(s.routes(), QStringList{"/settings"});
    }

    void followsTheCurrentPlaylist()
    {
        testsupport::TempStore store;
        PlaylistPtr red = playlistWith("red", 1, 0, 0);
        red->account.color = "#112233";
        PlaylistPtr plain = playlistWith("plain", 1, 0, 0);
        plain->account.color = "not a colour";
        SideMenuState menu({red, plain}, "/channel", red);
        QCOMPARE(AppTheme::instance().accentColour(), QColor("#112233"));
        QCOMPARE(globalSettings().lastPlaylistOpened, std::optional<QString>("red"));
        menu.update({red, plain}, plain);
        QCOMPARE(AppTheme::instance().accentColour(), QColor("#d8313d"));
        QCOMPARE(globalSettings().lastPlaylistOpened, std::optional<QString>("plain"));
        globalSettings() = Settings{};
        QVERIFY(loadStoredSettings());
        QCOMPARE(globalSettings().lastPlaylistOpened, std::optional<QString>("plain"));
        QCOMPARE(menu.logo(), QUrl("qrc:/Tarnovelle/Shell/assets/images/logo.png"));
        plain->account.logo = "file:///etc/passwd";
        QCOMPARE(menu.logo(), QUrl("qrc:/Tarnovelle/Shell/assets/images/logo.png"));
        plain->account.logo = "https://cdn.example/logo.png";
        QCOMPARE(menu.logo(), QUrl("https://cdn.example/logo.png"));
    }

    void rebuildsOnlyWhenTheListChangesShape()
    {
        PlaylistPtr p = playlistWith("a", 1, 0, 0);
        SideMenuState menu({p}, "/settings");
        QAbstractItemModelTester tester(menu.entriesModel(), QAbstractItemModelTester::FailureReportingMode::QtTest);
        QVERIFY(!texts(menu).contains("Movies"));
        p->movieCount = 4;
        menu.update({p});   // the same record on both sides: nothing differs
        QVERIFY(!texts(menu).contains("Movies"));
        menu.update({});
        menu.update({p});
        QVERIFY(texts(menu).contains("Movies"));
        // Another record with other content at the same position is noticed.
        menu.update({playlistWith("b", 0, 0, 3)});
        QCOMPARE(texts(menu), QStringList{"TV Show"});
        // The view's model shows the same entries.
        SideMenuEntriesModel &model = *menu.entriesModel();
        QCOMPARE(model.rowCount(), 1);
        QCOMPARE(model.data(model.index(0), SideMenuEntriesModel::TextRole), QVariant("TV Show"));
        QCOMPARE(model.data(model.index(0), SideMenuEntriesModel::UrlRole), QVariant("/series"));
        QCOMPARE(menu.entryCount(), 1);
    }

    void keyCursorRunsItems()
    {
        int categories = 0;
        SideMenuState menu({playlistWith("a", 1, 0, 0)}, "/channel");
        QObject::connect(&menu, &SideMenuState::categoriesRequested, [&] { ++categories; });
        QCOMPARE(menu.itemKeys(), (QStringList{"search", "/channel", "/tv-guide", "categories", "settings"}));
        menu.setCursor(0);
        menu.moveCursor(-1);
        QCOMPARE(menu.cursor(), 0);
        menu.moveCursor(3);
        menu.runCursorItem();
        QCOMPARE(categories, 1);
        menu.moveCursor(5);
        QCOMPARE(menu.cursor(), 4);
    }
};

TARNOVELLE_TEST(SideMenuTest)
#include "tst_side_menu.moc"
