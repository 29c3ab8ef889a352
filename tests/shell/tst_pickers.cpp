#include "support/test_registry.h"

#include "shell/picker_state.h"

#include <QElapsedTimer>
#include <QSignalSpy>
#include <QTest>

#include <algorithm>

using namespace tarnovelle;

namespace {

CategoryList categoriesNamed(const QStringList &names)
{
    CategoryList list;
    for (const QString &name : names) {
        auto c = std::make_shared<Category>();
        c->category_id = list.size();
        c->category_name = name;
        list.push_back(c);
    }
    return list;
}

QStringList labels(const PickerPanelState &picker)
{
    QStringList list;
    for (const PickerRow &row : picker.shownRows())
        list << row.label;
    return list;
}

const QStringList names = {"Sports HD", "News", "sport extra", "Movies"};

} // namespace

class PickersTest : public QObject {
    Q_OBJECT
private Q_SLOTS:
    void filtering_data()
    {
        QTest::addColumn<QString>("filter");
        QTest::addColumn<QStringList>("shown");
        QTest::newRow("capitals anywhere") << "SPORT" << QStringList{"Sports HD", "sport extra"};
        QTest::newRow("inside a name") << "ew" << QStringList{"News"};
        QTest::newRow("leading blank is kept") << " sport" << QStringList{};
        QTest::newRow("blank between words") << "s h" << QStringList{"Sports HD"};
        QTest::newRow("nothing matches") << "xyz" << QStringList{};
        QTest::newRow("cleared") << "" << names;
    }
    void filtering()
    {
        QFETCH(QString, filter);
        QFETCH(QStringList, shown);
        CategoryPickerState picker(true, categoriesNamed(names));
        picker.onFilterChanged("m");
        picker.onFilterChanged(filter);
        QCOMPARE(labels(picker), shown);
        QCOMPARE(picker.nothingFound(), shown.isEmpty());
        // The screen redraws the open picker: the filter stays.
        picker.update(true, categoriesNamed(names + QStringList{"More sport"}));
        if (!filter.isEmpty() && !shown.isEmpty())
            QVERIFY(labels(picker).size() >= shown.size());
        QCOMPARE(picker.filterTextOrEmpty(), filter);
    }

    void debounce()
    {
        CategoryPickerState picker(true, categoriesNamed(names));
        QSignalSpy redraws(&picker, &PickerPanelState::rowsChanged);
        PickerFilterFieldState *field = picker.filterField();
        // A busy machine can hold the test longer than it waits between two edits, so the times
        // are measured: the longest gap between edits, and when each redraw came after which edit.
        QElapsedTimer sinceEdit;
        qint64 longestGap = 0;
        int edits = 0;
        QList<QPair<int, qint64>> redrawsAfterEdit;   // edits so far, ms since the last of them
        connect(&picker, &PickerPanelState::rowsChanged, this, [&] { redrawsAfterEdit.append({edits, sinceEdit.elapsed()}); });
        const auto edit = [&](const char *text) {
            if (sinceEdit.isValid())
                longestGap = std::max(longestGap, sinceEdit.elapsed());
            ++edits;
            sinceEdit.start();   // before the edit starts its timer, so no redraw looks early
            field->textEdited(QString::fromLatin1(text));
        };
        edit("s");
        QTest::qWait(150);   // the input: a typing pause, shorter than the field's
        edit("sp");
        QTest::qWait(150);   // the input, likewise
        edit("spo");
        QTRY_VERIFY(!redrawsAfterEdit.isEmpty() && redrawsAfterEdit.constLast().first == 3);
        // Each edit within the debounce time puts the redraw off: one, no sooner than the debounce
        // time after the last edit (a coarse timer may end some 5 % early, and the clock counts
        // whole milliseconds).
        const qint64 debounce = PickerFilterFieldState::debounceMs * 90 / 100;
        for (const auto &[editsBefore, after] : std::as_const(redrawsAfterEdit))
            QVERIFY2(after >= debounce, qPrintable(QStringLiteral("%1 ms after edit %2").arg(after).arg(editsBefore)));
        if (longestGap < debounce)
            QCOMPARE(redraws.count(), 1);
        QCOMPARE(labels(picker), (QStringList{"Sports HD", "sport extra"}));
        const int redrawn = int(redraws.count());
        // A burst that ends on the current filter changes nothing.
        field->textEdited("spor");
        field->textEdited("spo");
        QTest::qWait(PickerFilterFieldState::debounceMs + 100);   // does not happen: past the pause, no redraw
        QCOMPARE(redraws.count(), redrawn);
    }

    void choosingAndClosing()
    {
        QStringList calls;
        CategoryList list = categoriesNamed(names);
        CategoryPickerState picker(true, list);
        QObject::connect(&picker, &CategoryPickerState::categoryChosen,
                         [&](CategoryPtr c) { calls << "chosen " + c->category_name; });
        QObject::connect(&picker, &PickerPanelState::closeRequested, [&] { calls << "close"; });
        picker.onFilterChanged("sport");
        picker.chooseRow(1);
        QCOMPARE(calls, (QStringList{"chosen sport extra", "close"}));
        calls.clear();
        picker.closeTapped();
        QCOMPARE(calls, QStringList{"close"});
        picker.chooseRow(5);   // no such row
        QCOMPARE(calls, QStringList{"close"});
    }

    void reopeningStartsAfresh()
    {
        CategoryPickerState picker(false, categoriesNamed(names));
        picker.update(true, picker.categories());
        picker.onFilterChanged("news");
        picker.filterField()->textEdited("movies");   // still waiting when the panel closes
        picker.update(false, picker.categories());
        picker.update(true, picker.categories());
        QTest::qWait(PickerFilterFieldState::debounceMs + 100);   // does not happen: the old edit is not applied
        QCOMPARE(labels(picker), names);
        QCOMPARE(picker.filterTextOrEmpty(), QString());
    }

    // Each opening puts the keys on the category the screen shows (found by id, its record may
    // be another load's), else on the first row; up from the first row reaches the filter
    // field, and down or select there return to the first row without choosing.
    void keysFromTheCurrentRowToTheField()
    {
        int chosen = 0;
        const CategoryList list = categoriesNamed(names);
        CategoryPickerState picker(false, list);
        QObject::connect(&picker, &CategoryPickerState::categoryChosen, [&](CategoryPtr) { ++chosen; });
        picker.update(true, list, std::make_shared<Category>(*list[2]));
        QCOMPARE(picker.keyRow(), 2);
        QCOMPARE(std::count_if(picker.shownRows().begin(), picker.shownRows().end(), [](const PickerRow &r) { return r.current; }), 1);
        QVERIFY(picker.shownRows()[2].current);
        picker.moveKeyRow(-2);
        QVERIFY(!picker.filterFocused());
        picker.moveKeyRow(-1);
        QVERIFY(picker.filterFocused());
        picker.moveKeyRow(-1);
        QCOMPARE(picker.keyRow(), -1);
        picker.chooseKeyRow();
        QCOMPARE(picker.keyRow(), 0);
        picker.moveKeyRow(-1);
        picker.moveKeyRow(1);
        QCOMPARE(picker.keyRow(), 0);
        QCOMPARE(chosen, 0);

        // Closed, the field has no keys; opened on a category the list lacks, the first row.
        picker.moveKeyRow(-1);
        picker.update(false, list, list[2]);
        QVERIFY(!picker.filterFocused());
        auto unlisted = std::make_shared<Category>();
        unlisted->category_id = 99;
        picker.update(true, list, unlisted);
        QCOMPARE(picker.keyRow(), 0);
        QVERIFY(std::none_of(picker.shownRows().begin(), picker.shownRows().end(), [](const PickerRow &r) { return r.current; }));

        // The playlist picker likewise opens on the playlist shown.
        std::vector<PlaylistPtr> playlists{initPlaylist(initAccount("id-a")), initPlaylist(initAccount("id-b"))};
        PlaylistPickerState playlistPicker(playlists[1], false, &playlists);
        playlistPicker.update(playlists[1], true);
        QCOMPARE(playlistPicker.keyRow(), 1);
    }

    void openingSlide()
    {
        CategoryPickerState createdOpen(true, categoriesNamed(names));
        QTest::qWait(250);   // does not happen: a while on, it has not slid   // only an update starts the slide
        createdOpen.update(true, createdOpen.categories());
        QTRY_COMPARE(createdOpen.openFraction(), 1.0001);
        createdOpen.update(false, createdOpen.categories());
        QTRY_COMPARE(createdOpen.openFraction(), 0.0001);
    }

    void playlistRows()
    {
        std::vector<PlaylistPtr> playlists;
        for (const char *id : {"id-a", "id-b", "id-c"})
            playlists.push_back(initPlaylist(initAccount(id)));
        playlists[1]->account.playlistName = "Family";
        QStringList calls;
        PlaylistPickerState picker(playlists[2], true, &playlists);
        QObject::connect(&picker, &PlaylistPickerState::playlistChosen, [&](const QString &listId, CategoryPtr category) {
            calls << listId + (category ? " with category" : " without category");
        });
        QObject::connect(&picker, &PickerPanelState::closeRequested, [&] { calls << "close"; });
        QCOMPARE(labels(picker), (QStringList{"Playlist 0", "Family", "Playlist 2"}));
        QVERIFY(picker.shownRows()[2].current);
        picker.onFilterChanged("fam");
        QCOMPARE(labels(picker), QStringList{"Family"});
        picker.chooseRow(0);
        QCOMPARE(calls, (QStringList{"id-b without category", "close"}));
        // The list is read in place: a playlist dropped from it is gone at the next redraw.
        picker.onFilterChanged("");
        playlists.erase(playlists.begin());
        picker.update(playlists[1], true);
        QCOMPARE(labels(picker), (QStringList{"Family", "Playlist 1"}));
    }
};

TARNOVELLE_TEST(PickersTest)
#include "tst_pickers.moc"
