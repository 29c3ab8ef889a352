/*
 * Drives the category settings screen with key presses, back requests, taps and row activations,
 * and checks focus, list contents, saved preferences and store writes. A Fixture builds a playlist
 * and puts the settings page second on a navigator, so that closing the screen shows as a drop in
 * depth from 2 to 1. The screen reads its categories from a HiddenFlagStore, which hands out the
 * Fixture's own records and writes down the calls. The tests can therefore compare the three
 * places a hidden flag lives: preferences, records and store.
 */
#include "support/fake_catalog_store.h"
#include "support/global_state.h"
#include "support/screen_harness.h"
#include "support/test_registry.h"

#include "shell/category_settings_screen_state.h"
#include "shell/navigator.h"
#include "shell/route_arguments.h"
#include "views/option_menu_controller.h"

#include <QAbstractItemModelTester>
#include <QSignalSpy>
#include <QTest>

using namespace tarnovelle;

namespace {

CategoryPtr category(qint64 id, const QString &name)
{
    auto c = std::make_shared<Category>();
    c->category_id = id;
    c->category_name = name;
    c->counter = 3;
    return c;
}

// A store that lists the given categories for every type, writing down which type was asked
// for, and writes down the hidden flags it is asked to store.
struct HiddenFlagStore : testsupport::FakeCatalogStore {
    HiddenFlagStore(CatalogStore &real, const CategoryList &categories, QStringList &words, QStringList &writes)
        : FakeCatalogStore(real), categories(categories), words(words), writes(writes)
    {
    }
    // Only the type is looked at, so the words tell which types were loaded and how often. The
    // list is copied out, but its entries are shared pointers, so the screen and the Fixture work
    // on the same Category records.
    QCoro::Task<CategoryList> queryCategoryRows(QString, QString, ContentType type) override
    {
        words << tableWord(type);
        co_return categories;
    }
    QCoro::Task<void> updateCategoryHidden(UpdateCategoryHiddenArgs a) override
    {
        // Gives for example "list-1 channels 1" when all channel categories are hidden at once; a
        // call that names one category ends in " one", so a single write cannot pass for a bulk
        // one.
        writes << QString("%1 %2 %3").arg(a.listId, tableWord(a.type)).arg(a.flag) + (a.categoryId ? " one" : "");
        co_return;
    }
    // These refer to the owner's lists, so what the owner fills in after the store is built is
    // still seen, and the owner must outlive the store.
    const CategoryList &categories;
    QStringList &words;
    QStringList &writes;
};

// A playlist with three live categories, the store's hidden flags and a record of saves.
struct Fixture {
    // The counts decide which tabs appear: with the defaults 5, 0 and 2 there is no movies tab.
    // The object must stay where it is built, since the save callbacks hold its address and the
    // store refers to its members.
    Fixture(qint64 channels = 5, qint64 movies = 0, qint64 series = 2)
    {
        p = initPlaylist(initAccount("list-1"));
        p->channelCount = channels;
        p->movieCount = movies;
        p->seriesCount = series;
        all = {category(10, "News"), category(11, "Sports"), category(12, "Kids")};
        // Each content type has its own callback, so saves counts a change to whichever type's
        // preferences.
        for (ContentType t : {ContentType::channels, ContentType::vods, ContentType::series})
            p->preferences.forType(t).onChanged = [this]() -> QCoro::Task<void> {
                ++saves;
                co_return;
            };
        harness.store = &store;
        nav.push("/settings");
        nav.push("/settings/categories", {{"playlist", routeValue(p)}});
        state = std::make_unique<CategorySettingsScreenState>(harness.context());
        state->start();
        // Every test's moves also check that both lists keep the item model contract.
        constexpr auto mode = QAbstractItemModelTester::FailureReportingMode::QtTest;
        // Attached before the first frame is reported, so that model changes from then on are
        // checked and a breach fails the running test.
        rowsTester = std::make_unique<QAbstractItemModelTester>(state->rows(), mode);
        tabsTester = std::make_unique<QAbstractItemModelTester>(state->tabs(), mode);
        state->firstFrameDrawn();
    }
    // Waits until the key's coroutine has finished, so a test may check the outcome on its next
    // line. A step above 1 stands for a held key.
    bool press(KeySlot slot, int step = 1) { return QCoro::waitFor(keys.send(slot, step)); }
    BackAnswer back() { return QCoro::waitFor(keys.back()); }
    // Writes each category row as a tick mark and its title, "x Sports" when ticked and "- Sports"
    // when not, in list order. The sort and show or hide rows are left out, as they do not answer
    // true for CategoryRole.
    QStringList checks()
    {
        QStringList list;
        const CategorySettingsRowsModel &rows = *state->rows();
        for (int r = 0; r < rows.rowCount(); ++r) {
            const QModelIndex at = rows.index(r);
            if (at.data(CategorySettingsRowsModel::CategoryRole).toBool())
                list << (at.data(CategorySettingsRowsModel::CheckedRole).toBool() ? "x " : "- ")
                        + at.data(CategorySettingsRowsModel::TitleRole).toString();
        }
        return list;
    }

    PlaylistPtr p;
    CategoryList all;
    int saves = 0;
    QStringList words;
    QStringList storeWrites;
    testsupport::UnopenedStore unopened;
    // Declared after the four members it refers to and before the harness that points to it.
    // Members are destroyed in reverse, so the model testers go first, then the screen, then the
    // harness, and the store outlives them.
    HiddenFlagStore store{unopened, all, words, storeWrites};
    testsupport::ScreenHarness harness;
    Navigator &nav = harness.navigator;
    PageKeys &keys = harness.keys;
    std::unique_ptr<CategorySettingsScreenState> state;
    std::unique_ptr<QAbstractItemModelTester> rowsTester;
    std::unique_ptr<QAbstractItemModelTester> tabsTester;
};

} // namespace

class CategorySettingsTest : public QObject {
    Q_OBJECT
private Q_SLOTS:
    // Runs before every test method, and again for every data row, so that global state is reset
    // between rows too.
    void init() { testsupport::resetGlobalState(); }

    void tabsAndTheirKeys()
    {
        Fixture f(5, 0, 2);
        QCOMPARE(f.state->tabs()->labels(), (QStringList{"Live TV", "TV Show"}));
        QCOMPARE(f.state->tabs()->rows()[1].value, 3);
        QVERIFY(f.state->tabs()->rows()[1].icon.isValid());
        QSignalSpy cursorMoves(f.state.get(), &CategorySettingsScreenState::tabCursorChanged);
        QSignalSpy areaMoves(f.state.get(), &CategorySettingsScreenState::focusAreaChanged);
        QSignalSpy listShown(f.state.get(), &CategorySettingsScreenState::listShownChanged);
        // Up on the first tab reaches the back button, down returns to the tabs.
        f.press(KeySlot::Up);
        QCOMPARE(f.state->tabCursor(), 0);
        QCOMPARE(f.state->focusArea(), CategorySettingsScreenState::FocusArea::BackButton);
        f.press(KeySlot::Up);
        QCOMPARE(f.state->focusArea(), CategorySettingsScreenState::FocusArea::BackButton);
        f.press(KeySlot::Down);
        QCOMPARE(f.state->focusArea(), CategorySettingsScreenState::FocusArea::Tabs);
        QCOMPARE(f.state->tabCursor(), 0);
        f.press(KeySlot::Down);
        f.press(KeySlot::Down);
        // Two presses from the first of two tabs stop on the last one; one cursor signal in all
        // shows that the second press, and the trips to the back button, changed nothing.
        QCOMPARE(f.state->tabCursor(), 1);
        QCOMPARE(cursorMoves.size(), 1);
        QCOMPARE(f.state->focusArea(), CategorySettingsScreenState::FocusArea::Tabs);
        QVERIFY(!f.state->listShown());
        // No tab chosen yet, so no list: right stays on the tabs.
        f.press(KeySlot::Right);
        QCOMPARE(f.state->focusArea(), CategorySettingsScreenState::FocusArea::Tabs);
        // The trips to the back button have already emitted this signal; from here only the effect
        // of Select is counted.
        areaMoves.clear();
        f.press(KeySlot::Select);
        QCOMPARE(areaMoves.size(), 1);
        QCOMPARE(listShown.size(), 1);
        QVERIFY(f.state->listShown());
        // One query, for the chosen tab only: moving the cursor over the tabs loaded nothing.
        QCOMPARE(f.words, QStringList{"series"});
        QCOMPARE(f.state->focusArea(), CategorySettingsScreenState::FocusArea::List);
        // Four fixed rows come first (0 and 1 sort, 2 shows all, 3 hides all), then the three
        // categories in rows 4 to 6.
        QCOMPARE(f.state->rowCount(), 7);
        QCOMPARE(f.state->typePreferences(), &f.p->preferences.s);
        f.press(KeySlot::Left);
        QCOMPARE(f.state->focusArea(), CategorySettingsScreenState::FocusArea::Tabs);
        f.press(KeySlot::Right);
        QCOMPARE(f.state->focusArea(), CategorySettingsScreenState::FocusArea::List);
        // Back steps from the list to the tabs first; on the tabs it answers MayClose without
        // popping the page, so the depth is still 2.
        QCOMPARE(f.back(), BackAnswer::Stay);
        QCOMPARE(f.state->focusArea(), CategorySettingsScreenState::FocusArea::Tabs);
        QCOMPARE(f.back(), BackAnswer::MayClose);
        QCOMPARE(f.nav.depth(), 2);
        f.press(KeySlot::Left);   // left on the tabs closes the screen
        QCOMPARE(f.nav.depth(), 1);
    }

    void theBackButtonLeaves()
    {
        // By keys: up to the button, select.
        Fixture byKeys(5, 0, 2);
        byKeys.press(KeySlot::Up);
        QCOMPARE(byKeys.back(), BackAnswer::MayClose);   // from the button too
        QCOMPARE(byKeys.nav.depth(), 2);
        byKeys.press(KeySlot::Select);
        QCOMPARE(byKeys.nav.depth(), 1);
        // By the pointer.
        Fixture byTap(5, 0, 2);
        byTap.state->tapBack();
        QCOMPARE(byTap.nav.depth(), 1);
    }

    void listMoves_data()
    {
        QTest::addColumn<int>("start");
        QTest::addColumn<int>("slot");
        QTest::addColumn<int>("step");
        QTest::addColumn<int>("end");
        // The list has 7 rows, so 6 is the last. A single press wraps round at either end, while a
        // held key stops there; and a held step of 3 moves from row 2 only to row 3, one row and
        // not three.
        QTest::newRow("down past the last, single") << 6 << int(KeySlot::Down) << 1 << 0;
        QTest::newRow("down past the last, held") << 6 << int(KeySlot::Down) << 4 << 6;
        QTest::newRow("up before the first, single") << 0 << int(KeySlot::Up) << 1 << 6;
        QTest::newRow("up before the first, held") << 0 << int(KeySlot::Up) << 2 << 0;
        QTest::newRow("down inside") << 2 << int(KeySlot::Down) << 3 << 3;
    }
    void listMoves()
    {
        QFETCH(int, start);
        QFETCH(int, slot);
        QFETCH(int, step);
        QFETCH(int, end);
        Fixture f;
        f.press(KeySlot::Select);
        for (int i = 0; i < start; ++i)
            f.press(KeySlot::Down);
        QCOMPARE(f.state->focusedRow(), start);
        f.press(KeySlot(slot), step);
        QCOMPARE(f.state->focusedRow(), end);
    }

    void sortChoicesAreSaved_data()
    {
        QTest::addColumn<int>("row");
        QTest::addColumn<QString>("title");
        QTest::addColumn<QStringList>("labels");
        QTest::newRow("categories") << 0 << "Sort all categories by:" << QStringList{"Default", "Title", "Back"};
        QTest::newRow("streams") << 1 << "Sort all streams by:"
                                 << QStringList{"Default", "Title", "Added time", "Rating", "Back"};
    }
    void sortChoicesAreSaved()
    {
        QFETCH(int, row);
        QFETCH(QString, title);
        QFETCH(QStringList, labels);
        Fixture f;
        f.press(KeySlot::Select);
        f.state->activateRow(row);
        OptionMenuController &menu = OptionMenuController::instance();
        QCOMPARE(menu.title(), title);
        QCOMPARE(menu.labels(), labels);
        QCOMPARE(menu.selectedIndex(), 0);
        // Entry 1 is Title in both menus, so one expected word serves both rows.
        menu.tapEntry(1);
        QCOMPARE(row == 0 ? f.p->preferences.c.sc : f.p->preferences.c.ss, QString("Title"));
        QCOMPARE(f.saves, 1);   // saved at once, not with the next change
        f.state->activateRow(row);
        QCOMPARE(menu.selectedIndex(), 1);
    }

    // Show all and hide all change the preferences' hc, the records' flags (which the section
    // screens read) and the store's; a single switch the preferences and the record. Every
    // category is listed, a hidden one unticked, so one that was hidden comes back from here.
    void hidingAndShowing()
    {
        Fixture f;
        const auto hiddenRecords = [&f] {
            QList<bool> flags;
            for (const CategoryPtr &c : f.all)
                flags << c->hidden;
            return flags;
        };
        f.press(KeySlot::Select);
        f.state->activateRow(3);   // hide all
        QCOMPARE(f.p->preferences.c.hc, (std::vector<qint64>{10, 11, 12}));
        QCOMPARE(f.checks(), (QStringList{"- News", "- Sports", "- Kids"}));
        QCOMPARE(hiddenRecords(), (QList<bool>{true, true, true}));
        // Row 5 less the four fixed rows is index 1, Sports.
        f.state->activateRow(5);      // one tap shows Sports again
        QCOMPARE(f.checks(), (QStringList{"- News", "x Sports", "- Kids"}));
        QCOMPARE(hiddenRecords(), (QList<bool>{true, false, true}));
        f.state->activateRow(2);   // show all
        QVERIFY(f.p->preferences.c.hc.empty());
        QCOMPARE(f.checks(), (QStringList{"x News", "x Sports", "x Kids"}));
        QCOMPARE(hiddenRecords(), (QList<bool>{false, false, false}));
        // Three changes gave three saves but two store writes, as the switch on Sports in between
        // wrote nothing to the store.
        QCOMPARE(f.storeWrites, (QStringList{"list-1 channels 1", "list-1 channels 0"}));
        QCOMPARE(f.saves, 3);

        // A single switch saves the preferences but leaves the store alone; the hidden
        // category stays listed, unticked, also when the type is chosen again, and one tap
        // shows it again.
        f.state->activateRow(4);
        QVERIFY(f.all[0]->hidden);
        QCOMPARE(f.storeWrites.size(), 2);
        QCOMPARE(f.checks(), (QStringList{"- News", "x Sports", "x Kids"}));
        f.press(KeySlot::Left);
        f.press(KeySlot::Select);
        QCOMPARE(f.checks(), (QStringList{"- News", "x Sports", "x Kids"}));
        f.state->activateRow(4);
        QVERIFY(!f.all[0]->hidden);
        QVERIFY(f.p->preferences.c.hc.empty());

        // Every category hidden: choosing the type again still lists them, to be shown again.
        f.state->activateRow(3);
        f.press(KeySlot::Left);
        f.press(KeySlot::Select);
        QVERIFY(f.state->listShown());
        QCOMPARE(f.checks(), (QStringList{"- News", "- Sports", "- Kids"}));
        QCOMPARE(f.state->focusArea(), CategorySettingsScreenState::FocusArea::List);
    }

    void routeArguments()
    {
        testsupport::ScreenHarness h;
        Navigator &nav = h.navigator;
        nav.push("/settings");
        // An argument that is present but holds no playlist makes the screen leave: the depth
        // falls from 2 to 1.
        nav.push("/settings/categories", {{"playlist", routeValue(PlaylistPtr())}});
        CategorySettingsScreenState missing(h.context(), {});
        missing.start();
        missing.firstFrameDrawn();
        QCOMPARE(nav.depth(), 1);
        // With no playlist argument at all the screen stays open without one, and still takes
        // keys.
        nav.push("/settings/categories");
        CategorySettingsScreenState none(h.context(), {});
        none.start();
        none.firstFrameDrawn();
        QCOMPARE(nav.depth(), 2);
        QVERIFY(!none.hasPlaylist());
        QVERIFY(h.press(KeySlot::Down));   // nothing to move yet
    }
};

TARNOVELLE_TEST(CategorySettingsTest)
#include "tst_category_settings.moc"
