/*
 * Drives the category settings screen of one playlist. firstFrame hands the playlist from the
 * route to setPlaylist, which builds the tabs; chooseType then loads one type's categories and
 * points m_typePreferences at that type's preferences inside the playlist. The rows model reads
 * both through the screen, so they are replaced together inside a model reset. Rows act through
 * activateRow, which changes the preferences in memory first and saves them in coroutines. Keys
 * are routed by m_focusArea, and the tabs and the list answer them only once their ready flags are
 * set.
 */
#include "shell/category_settings_screen_state.h"

#include "catalog/catalog_store_interface.h"
#include "catalog/playlist_preference_ops.h"
#include "shell/logging.h"
#include "shell/navigator.h"
#include "shell/route_arguments.h"
#include "views/option_menu_controller.h"

#include <algorithm>

namespace tarnovelle {

namespace {

// These words are both the menu text and the value stored in the preferences (`sc` here, `ss` for
// streams), so a reworded entry no longer matches a choice saved before.
const QStringList categorySorts = {QStringLiteral("Default"), QStringLiteral("Title")};
const QStringList streamSorts = {QStringLiteral("Default"), QStringLiteral("Title"), QStringLiteral("Added time"),
                                 QStringLiteral("Rating")};

// Takes the value stored in a tab row, not the tab's index. 1 and any unknown value give channels.
ContentType typeOfTab(int type)
{
    switch (type) {
    case 2: return ContentType::vods;
    case 3: return ContentType::series;
    default: return ContentType::channels;
    }
}

// Saves the preferences after a sort choice; the choice would otherwise live only in memory
// until some other change saved them.
QCoro::Task<void> savePreferencesOf(PlaylistPtr playlist, ContentType type)
{
    // The reference points into the playlist, which the by-value parameter keeps alive in the
    // coroutine frame until the save ends.
    ContentPreferences &preferences = playlist->preferences.forType(type);
    if (!preferences.onChanged)
        co_return;
    try {
        auto saving = preferences.onChanged();
        co_await std::move(saving);
    } catch (const std::exception &e) {
        // The sort menu drops this task, so a failure is logged here; the choice stays set in
        // memory.
        qCWarning(lcShell) << "saving the sort choice failed:" << e.what();
    }
}

// The order is tied to the row numbers in activateRow's switch and to the divider below row 1;
// change them together.
const char *const optionTitles[CategorySettingsScreenState::optionRows] = {
    "Categories sorting", "Streams sorting", "Show all categories", "Hide all categories"};

} // namespace

int CategorySettingsRowsModel::rowCount(const QModelIndex &parent) const
{
    // A flat list: a valid parent is a row, and rows have no children.
    return parent.isValid() ? 0 : m_screen.rowCount();
}

QVariant CategorySettingsRowsModel::data(const QModelIndex &index, int role) const
{
    // Refuses rows past the end, which keeps the category lookup below within its bounds.
    if (!checkIndex(index, CheckIndexOption::IndexIsValid | CheckIndexOption::ParentIsInvalid))
        return {};
    const int row = index.row();
    constexpr int options = CategorySettingsScreenState::optionRows;
    // Categories start after the four option rows: row 6 is category 2. An option row gets no
    // category and so is never checked.
    const CategoryPtr category = row < options ? nullptr : m_screen.typeCategories()[std::size_t(row - options)];
    switch (role) {
    case TitleRole:
        if (row < options)
            return QString::fromLatin1(optionTitles[row]);
        return category ? category->category_name : QString();
    case CategoryRole: return row >= options;
    case CheckedRole: return category && !m_screen.isHidden(*category);
    // A line parts the sort choices from the rest.
    case DividerRole: return row == 1;
    default: return {};
    }
}

QHash<int, QByteArray> CategorySettingsRowsModel::roleNames() const
{
    return {{TitleRole, "title"}, {CategoryRole, "category"}, {CheckedRole, "checked"}, {DividerRole, "divider"}};
}

void CategorySettingsRowsModel::refreshTicks()
{
    // With no categories the count is 4 and the range would run from row 4 back to row 3, so
    // nothing is sent. Option rows have no tick to refresh.
    const int count = rowCount();
    if (count > CategorySettingsScreenState::optionRows)
        Q_EMIT dataChanged(index(CategorySettingsScreenState::optionRows), index(count - 1), {CheckedRole});
}

CategorySettingsScreenState::CategorySettingsScreenState(const ScreenContext &context,
                                                         QObject *parent)
    : ScreenState(context, parent)
{
}

QCoro::Task<bool> CategorySettingsScreenState::keyLongSelect()
{
    return keySelect();
}

QCoro::Task<bool> CategorySettingsScreenState::keyRight(int)
{
    stepRight();
    co_return true;
}

QCoro::Task<bool> CategorySettingsScreenState::keyLeft(int)
{
    stepLeft();
    co_return true;
}

QCoro::Task<BackAnswer> CategorySettingsScreenState::keyBack()
{
    co_return stepBack() ? BackAnswer::MayClose : BackAnswer::Stay;
}

void CategorySettingsScreenState::firstFrame()
{
    if (!page())
        return;
    const QVariantMap arguments = page()->arguments();
    // Without arguments the page stays open with no tabs; arguments that lack a usable playlist
    // close it.
    if (arguments.isEmpty())
        return;
    const std::optional<PlaylistPtr> playlist = routeArgument<PlaylistPtr>(arguments, QStringLiteral("playlist"));
    if (!playlist || !*playlist) {
        closePage();
        return;
    }
    setPlaylist(*playlist);
}

// The playlist must not be null, which firstFrame checks. No categories are loaded here: the list
// waits until a tab is chosen.
void CategorySettingsScreenState::setPlaylist(PlaylistPtr playlist)
{
    m_playlist = std::move(playlist);
    // The tabs are made once, with the counts the playlist has now.
    std::vector<LabelRow> tabs;
    // A type with no entries gets no tab, so an index does not tell the type. With movies and
    // series only, tab 0 carries the value 2 and tab 1 the value 3.
    if (m_playlist->channelCount > 0)
        tabs.push_back({QStringLiteral("Live TV"), iconGlyph(IconFont::Material, 0xE387), 1});
    if (m_playlist->movieCount > 0)
        tabs.push_back({QStringLiteral("Movies"), iconGlyph(IconFont::Material, 0xE40D), 2});
    if (m_playlist->seriesCount > 0)
        tabs.push_back({QStringLiteral("TV Show"), iconGlyph(IconFont::Material, 0xE6A8), 3});
    m_tabs.setRows(std::move(tabs));
    setTabCursor(0);
    m_tabKeysReady = true;
    Q_EMIT playlistChanged();
}

void CategorySettingsScreenState::setFocusArea(FocusArea area)
{
    if (area == m_focusArea)
        return;
    m_focusArea = area;
    Q_EMIT focusAreaChanged();
}

void CategorySettingsScreenState::setTabCursor(int cursor)
{
    if (cursor == m_tabCursor)
        return;
    m_tabCursor = cursor;
    Q_EMIT tabCursorChanged();
}

void CategorySettingsScreenState::tabUp()
{
    // The tabs do not wrap: up from the first one goes to the back button, and down from the last
    // one does nothing.
    if (m_tabCursor > 0)
        setTabCursor(m_tabCursor - 1);
    else
        setFocusArea(FocusArea::BackButton);
}

void CategorySettingsScreenState::tabDown()
{
    if (m_tabCursor + 1 < m_tabs.count())
        setTabCursor(m_tabCursor + 1);
}

void CategorySettingsScreenState::listDown(int step)
{
    const int last = rowCount() - 1;
    // Past the end a single press wraps to the top, while any other step stops at the last row.
    // With three categories the last row is 6: from there a single press gives 0, another step
    // gives 6 again, which setFocusedRow ignores.
    int row = m_focusedRow + 1;
    if (row > last)
        row = isSinglePress(step) ? 0 : last;
    setFocusedRow(row, step);
}

void CategorySettingsScreenState::listUp(int step)
{
    // The mirror of listDown: above row 0 a single press wraps to the last row, any other step
    // stays at 0.
    int row = m_focusedRow - 1;
    if (row < 0)
        row = isSinglePress(step) ? rowCount() - 1 : 0;
    setFocusedRow(row, step);
}

void CategorySettingsScreenState::setFocusedRow(int row, int step)
{
    if (row == m_focusedRow)
        return;
    m_focusedRow = row;
    Q_EMIT focusedRowChanged();
    // Larger steps scroll faster so that the list keeps up: step 1 takes 350 ms, step 5 takes 70
    // ms. The lower bound of 1 prevents a division by zero.
    Q_EMIT scrollRequested(row, scrollMs / std::max(1, step), 0.0);
}

bool CategorySettingsScreenState::isHidden(const Category &category) const
{
    if (!m_typePreferences)
        return category.hidden;
    // `hc` holds the ids of the hidden categories. Once a type is chosen it decides, not the flag
    // in the record.
    const std::vector<qint64> &hc = m_typePreferences->hc;
    return std::find(hc.begin(), hc.end(), category.category_id) != hc.end();
}

std::optional<ContentType> CategorySettingsScreenState::chosenType() const
{
    if (!m_typePreferences)
        return std::nullopt;
    // The loaded preferences come before the tab cursor, because the up and down keys move the
    // cursor without loading: it can stand on Movies while the list still shows Live TV. The
    // cursor serves only when the stored word is not a known type.
    if (const auto type = contentTypeFromWord(m_typePreferences->type))
        return type;
    if (m_tabCursor >= 0 && m_tabCursor < m_tabs.count())
        return typeOfTab(m_tabs.rows()[std::size_t(m_tabCursor)].value);
    return std::nullopt;
}

void CategorySettingsScreenState::chooseTab(int index)
{
    // The task is dropped; chooseType checks the index, logs a failed load and copes with the
    // screen going away by itself.
    chooseType(index);
}

QCoro::Task<void> CategorySettingsScreenState::chooseType(int tabIndex)
{
    if (!m_playlist || tabIndex < 0 || tabIndex >= m_tabs.count())
        co_return;
    // The screen may be destroyed during the load, so no member may be touched after the wait
    // until this pointer is checked.
    QPointer<CategorySettingsScreenState> self(this);
    const ContentType type = typeOfTab(m_tabs.rows()[std::size_t(tabIndex)].value);
    setTabCursor(tabIndex);
    // Numbers each load. If tab 0 starts load 1 and tab 1 starts load 2 before it ends, load 1
    // finds 2 in m_loadGeneration and drops its result.
    const int generation = ++m_loadGeneration;
    PlaylistPtr playlist = m_playlist;
    CategoryList loaded;
    try {
        // Every category, the hidden ones too: unticked, they are shown again from here.
        auto loading = loadCategoriesOfType(store(), playlist, false, type);
        loaded = co_await std::move(loading);
    } catch (const std::exception &e) {
        // A failed load goes on with an empty list, so the previous type's categories do not stay
        // under the newly chosen tab.
        qCWarning(lcShell) << "loading the categories failed:" << e.what();
    }
    // The newest choice wins.
    if (!self || generation != m_loadGeneration)
        co_return;
    // Noted before the reload replaces them, to tell afterwards whether the list, its visibility
    // and the focus really changed.
    const CategoryPtr firstBefore = m_typeCategories.empty() ? nullptr : m_typeCategories.front();
    const bool wasShown = listShown();
    const int focusedBefore = m_focusedRow;
    // Both change within one reset; otherwise a row could be ticked by the preferences of another
    // type. m_typePreferences does not own what it points to: the playlist must outlive it.
    m_rows.reload([&] {
        m_typeCategories = std::move(loaded);
        m_typePreferences = &playlist->preferences.forType(type);
    });
    if (!m_typeCategories.empty()) {
        m_listKeysReady = true;
        if (firstBefore && m_typeCategories.front() != firstBefore) {
            // Set directly, not through setFocusedRow, so that focusedRowChanged goes out once,
            // after the row has also been held within the new list.
            m_focusedRow = 0;
            Q_EMIT scrollRequested(0, scrollMs, 0.0);
        }
        // A shorter list than before must not leave the focus past its end.
        m_focusedRow = std::min(m_focusedRow, rowCount() - 1);
        if (m_focusedRow != focusedBefore)
            Q_EMIT focusedRowChanged();
        setFocusArea(FocusArea::List);
    }
    if (listShown() != wasShown)
        Q_EMIT listShownChanged();
}

void CategorySettingsScreenState::openSortMenu(bool streams)
{
    // Before a tab is chosen there are no preferences to sort, so the option does nothing.
    ContentPreferences *preferences = m_typePreferences;
    const std::optional<ContentType> type = chosenType();
    if (!preferences || !type)
        return;
    const QStringList &choices = streams ? streamSorts : categorySorts;
    PlaylistPtr playlist = m_playlist;
    QList<MenuAction> entries;
    for (const QString &choice : choices) {
        // The action captures the playlist and the type, not the screen or its raw preferences
        // pointer, so it does not depend on the screen still being there when a choice is made.
        entries.append({choice, [playlist, type, streams, choice] {
                            ContentPreferences &target = playlist->preferences.forType(*type);
                            (streams ? target.ss : target.sc) = choice;
                            savePreferencesOf(playlist, *type);
                        }});
    }
    // A stored word that is not among the choices gives the index -1, no entry.
    const QString current = streams ? preferences->ss : preferences->sc;
    openOptionMenu(entries,
                   QStringLiteral("Sort all ") + (streams ? QStringLiteral("streams") : QStringLiteral("categories"))
                       + QStringLiteral(" by:"),
                   int(choices.indexOf(current)));
}

void CategorySettingsScreenState::activateRow(int row)
{
    if (row < 0 || row >= rowCount())
        return;
    // A tap can activate a row without the focus, so the focus follows it, without the scroll that
    // setFocusedRow would request.
    if (row != m_focusedRow) {
        m_focusedRow = row;
        Q_EMIT focusedRowChanged();
    }
    switch (row) {
    case 0: openSortMenu(false); break;
    case 1: openSortMenu(true); break;
    case 2: setAllCategoriesHidden(false); break;
    case 3: setAllCategoriesHidden(true); break;
    // Row 4 becomes category 0. switchCategory checks the index again.
    default: switchCategory(row - optionRows); break;
    }
}

QCoro::Task<void> CategorySettingsScreenState::setAllCategoriesHidden(bool hidden)
{
    ContentPreferences *preferences = m_typePreferences;
    const std::optional<ContentType> type = chosenType();
    if (!preferences || !type)
        co_return;
    PlaylistPtr playlist = m_playlist;   // keeps the preferences alive while saving
    std::vector<qint64> &hc = preferences->hc;
    // Hiding adds only ids not yet listed, so none is entered twice: {7} with categories 5, 7 and
    // 9 becomes {7, 5, 9}. Showing clears the whole list, ids without a loaded category included.
    if (hidden) {
        for (const CategoryPtr &category : m_typeCategories) {
            if (category && std::find(hc.begin(), hc.end(), category->category_id) == hc.end())
                hc.push_back(category->category_id);
        }
    } else {
        hc.clear();
    }
    // The records too, which the section screens read: the store, the preferences and every
    // screen agree.
    for (const CategoryPtr &category : m_typeCategories) {
        if (category)
            category->hidden = hidden;
    }
    // The preferences have changed already, so the ticks are right before the saving below has
    // finished.
    m_rows.refreshTicks();
    try {
        if (preferences->onChanged) {
            auto saving = preferences->onChanged();
            co_await std::move(saving);
        }
        auto writing = store().updateCategoryHidden({.listId = preferences->list_id, .type = *type, .flag = hidden});
        co_await std::move(writing);
    } catch (const std::exception &e) {
        qCWarning(lcShell) << (hidden ? "hiding" : "showing") << "all categories failed:" << e.what();
    }
}

QCoro::Task<void> CategorySettingsScreenState::switchCategory(int index)
{
    ContentPreferences *preferences = m_typePreferences;
    if (!preferences || index < 0 || index >= int(m_typeCategories.size()))
        co_return;
    QPointer<CategorySettingsScreenState> self(this);
    // These copies keep the preferences and the record alive during the wait, even if another tab
    // replaces the list meanwhile.
    PlaylistPtr playlist = m_playlist;
    CategoryPtr category = m_typeCategories[std::size_t(index)];
    if (!category)
        co_return;
    // Read before the call below, which changes the very list that isHidden looks in.
    const bool hide = !isHidden(*category);
    try {
        auto task = setCategoryHidden(*preferences, category, hide);
        // The preferences change before the first wait: the row shows it at once.
        m_rows.refreshTicks();
        co_await std::move(task);
    } catch (const std::exception &e) {
        qCWarning(lcShell) << "switching the category failed:" << e.what();
    }
    // Read once more after the wait, on success and failure alike, so the ticks match what the
    // preferences hold now.
    if (self)
        self->m_rows.refreshTicks();
}

QCoro::Task<bool> CategorySettingsScreenState::keyUp(int step)
{
    if (m_focusArea == FocusArea::BackButton)
        co_return true;
    // Past the check above, an area other than the list can only be the tabs.
    if (m_focusArea == FocusArea::List && m_listKeysReady)
        listUp(step);
    else if (m_focusArea != FocusArea::List && m_tabKeysReady)
        tabUp();
    co_return true;
}

QCoro::Task<bool> CategorySettingsScreenState::keyDown(int step)
{
    // The back button leads down to the tabs whether or not a playlist is set.
    if (m_focusArea == FocusArea::BackButton) {
        setFocusArea(FocusArea::Tabs);
        co_return true;
    }
    if (m_focusArea == FocusArea::List && m_listKeysReady)
        listDown(step);
    else if (m_focusArea != FocusArea::List && m_tabKeysReady)
        tabDown();
    co_return true;
}

QCoro::Task<bool> CategorySettingsScreenState::keySelect()
{
    if (m_focusArea == FocusArea::BackButton) {
        closePage();
        co_return true;
    }
    // A row's work is started and not awaited, while choosing a tab is awaited until its load
    // ends. The screen may be gone by then, so nothing after that wait uses a member.
    if (m_focusArea == FocusArea::List && m_listKeysReady)
        activateRow(m_focusedRow);
    else if (m_focusArea != FocusArea::List && m_tabKeysReady)
        co_await chooseType(m_tabCursor);
    co_return true;
}

void CategorySettingsScreenState::stepRight()
{
    if (m_focusArea == FocusArea::BackButton) {
        setFocusArea(FocusArea::Tabs);
        return;
    }
    // The list takes the focus only when it has categories; until then its option rows cannot be
    // reached by key.
    if (m_focusArea == FocusArea::Tabs && !m_typeCategories.empty())
        setFocusArea(FocusArea::List);
}

void CategorySettingsScreenState::stepLeft()
{
    // Left goes from the list to the tabs, and from the tabs or the back button it leaves the
    // page.
    if (m_focusArea == FocusArea::List) {
        setFocusArea(FocusArea::Tabs);
    } else {
        closePage();
    }
}

bool CategorySettingsScreenState::stepBack()
{
    // From the list, back only returns to the tabs. Elsewhere the result merely permits closing;
    // unlike stepLeft, this does not close the page itself.
    if (m_focusArea == FocusArea::List) {
        setFocusArea(FocusArea::Tabs);
        return false;
    }
    return true;
}

void CategorySettingsScreenState::closePage()
{
    // pop acts on the navigator's current page, so it is called only while that page is this
    // screen's own; otherwise another page would be closed.
    if (navigator() && page() && navigator()->currentPage() == page())
        navigator()->pop();
}

} // namespace tarnovelle
