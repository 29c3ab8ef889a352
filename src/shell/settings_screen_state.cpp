/*
 * Runs the settings page as a tree of nodes shown in three columns, with a side menu that can take
 * the keys instead. Opening a row stores its index, and the columns are then filled again from the
 * tree and the two stored indexes. Playlist changes go through the shared loaded playlists, whose
 * change signal rebuilds the tree unless the page itself is making the change. Choices about text,
 * subtitles and clock write to the global settings and start a save. Menus, dialogs and store work
 * can outlast the page, so callbacks that need it check a guarded pointer first.
 */
#include "shell/settings_screen_state.h"

#include "catalog/loaded_playlists.h"

#include "catalog/catalog_store_interface.h"
#include "catalog/playlist_sync.h"
#include "core/app_hooks.h"
#include "shell/logging.h"
#include "shell/navigator.h"
#include "shell/root_app_state.h"
#include "shell/route_arguments.h"
#include "views/option_menu_controller.h"
#include "views/theme_state.h"

#include <algorithm>

namespace tarnovelle {

namespace {

const QString settingsRoute = QStringLiteral("/settings");

// Builds a new list and leaves the given one as it was. Null entries are dropped too, so an empty
// result means that no usable playlist is left.
std::vector<PlaylistPtr> withoutPlaylist(const std::vector<PlaylistPtr> &list, const QString &listId)
{
    std::vector<PlaylistPtr> rest;
    for (const PlaylistPtr &p : list)
        if (p && p->account.list_id != listId)
            rest.push_back(p);
    return rest;
}

// A failed save is logged and goes no further, so callers carry on with the new value in memory.
void startSettingsSave()
{
    try {
        saveSettings();
    } catch (const std::exception &e) {
        qCWarning(lcShell) << "settings not saved:" << e.what();
    }
}

enum class StoredMarks { Favourites, WatchProgress };

// The store side of clearing favourites or watch progress for one content type; runs on after
// the screen went.
QCoro::Task<void> clearStoredMarks(CatalogStore &store, PlaylistPtr playlist, ContentType type, StoredMarks marks)
{
    ContentPreferences &preferences = playlist->preferences.forType(type);
    const bool favourites = marks == StoredMarks::Favourites;
    // A QCoro task runs in its caller up to the first suspension, so the preferences are already
    // emptied when the caller continues, even though nobody awaits this task.
    if (favourites)
        preferences.fs.clear();
    else
        preferences.cw = WatchProgressEntries();
    try {
        if (preferences.onChanged) {
            auto saving = preferences.onChanged();
            co_await std::move(saving);
        }
        const QString listId = preferences.list_id;
        // The store is addressed with the type word kept in the preferences. If that word is not a
        // known type, the type asked for by the caller is used.
        const ContentType storedType = contentTypeFromWord(preferences.type).value_or(type);
        if (favourites) {
            UpdateFavoriteFlagArgs args{.listId = listId, .type = storedType, .flag = false};
            co_await store.updateFavoriteFlag(std::move(args));
        } else {
            UpdateContinueWatchingArgs args{.listId = listId, .type = storedType, .progress = 0};
            co_await store.updateContinueWatching(std::move(args));
        }
    } catch (const std::exception &e) {
        qCWarning(lcShell) << (favourites ? "clearing favourites" : "clearing watch progress")
                           << "in the store failed:" << e.what();
    }
}

// Drops the playlist from the loaded playlists at once, then deletes its rows from the store
// (its categories and items go with the account row). The store work outlives the page; a
// failure would otherwise look like a finished delete until the playlist comes back at the
// next start.
QCoro::Task<void> forgetPlaylist(CatalogStore &store, LoadedPlaylists &playlists, PlaylistPtr playlist)
{
    const QString listId = playlist->account.list_id;
    // Happens before the first co_await, so the playlist is gone from the loaded list by the time
    // the call returns to deletePlaylist. That method relies on this for its m_reporting flag and
    // for the list it reads next.
    playlists.remove(listId);
    try {
        // Named, not a temporary of the co_await: GCC 12 destroys such temporaries twice when
        // the awaited task throws.
        auto deleting = store.deletePlaylistRows({.listId = listId});
        co_await std::move(deleting);
    } catch (const std::exception &e) {
        qCWarning(lcShell) << "deleting the playlist from the store failed:" << e.what();
        MessageOptions message;
        message.title = QStringLiteral("The playlist could not be deleted");
        message.message = QStringLiteral("It may appear again at the next start.");
        message.dismissLabel = QStringLiteral("Okay");
        showMessage(message);
    }
}

// Categories that were not loaded are left alone. The objects are changed in place through their
// shared pointers, so other holders of the same category see the zero as well.
void zeroCounter(std::optional<CategoryList> &categories, qint64 pseudoId)
{
    if (!categories)
        return;
    for (const CategoryPtr &category : *categories)
        if (category && category->category_id == pseudoId)
            category->counter = 0;
}

SettingsNodePtr sectionNode(QString title, uint icon, std::vector<SettingsNodePtr> children, bool mirrored = false)
{
    auto node = std::make_shared<SettingsNode>();
    node->title = std::move(title);
    node->icon = icon;
    node->mirroredIcon = mirrored;
    node->children = std::move(children);
    return node;
}

// The action is what separates this node from a section: SettingsPanelState::opensChildren looks
// at onTap and not at the number of children. An empty function here would make the row behave
// like a section.
SettingsNodePtr actionNode(QString title, uint icon, std::function<void()> onTap)
{
    auto node = std::make_shared<SettingsNode>();
    node->title = std::move(title);
    node->icon = icon;
    node->onTap = std::move(onTap);
    return node;
}

} // namespace

SettingsScreenState::SettingsScreenState(const ScreenContext &context, SettingsServices services, QObject *parent)
    : ScreenState(context, parent),
      m_services(std::move(services)),
      m_menuPlaylists(playlists().list()),
      m_sideMenu(playlists().list(), settingsRoute, nullptr, context.navigator)
{
    // Single shot, so one call of refreshSideMenu leads to at most one refill. The list is read
    // when the timer fires and not when it starts, so the menu gets the playlists as they are by
    // then.
    m_menuRefreshTimer.setSingleShot(true);
    m_menuRefreshTimer.setInterval(menuRefreshMs);
    connect(&m_menuRefreshTimer, &QTimer::timeout, this, [this] {
        m_menuPlaylists = playlists().list();
        m_sideMenu.update(m_menuPlaylists);
    });

    connect(&m_columns[0], &SettingsPanelState::rowOpened, this, [this](int i) {
        m_sectionIndex = i;
        // The old entry index counted rows of the previous section. Kept, it would open whatever
        // row has the same number in the new one.
        m_entryIndex.reset();
        showColumns();
    });
    for (SettingsPanelState *column : {&m_columns[1], &m_columns[2]}) {
        connect(column, &SettingsPanelState::rowOpened, this, [this](int i) {
            m_entryIndex = i;
            showColumns();
        });
    }

    // A player full screen, or one whose release failed, may have left the screen kept awake;
    // this page shows no video, here and each time a page above it closes.
    releaseWakeLock();
    if (context.routeObserver)
        connect(context.routeObserver, &RouteObserver::uncovered, this, [this](Page *uncovered) {
            if (uncovered && uncovered == page())
                releaseWakeLock();
        });
    m_tree = buildSettingsTree(playlists().list());
    showColumns();
    // The column that has the keys shows them from the first frame, on its first row, so the
    // first Right or Enter opens it.
    if (m_columns[0].rowCount() > 0)
        m_columns[0].setHighlightedRow(0);
    connect(&playlists(), &LoadedPlaylists::playlistsChanged, this, [this] {
        if (!m_reporting)
            rebuildSettingsTree();
    });
}

void SettingsScreenState::releaseWakeLock()
{
    if (m_services.setWakeLock)
        m_services.setWakeLock(false);
}

QCoro::Task<bool> SettingsScreenState::keyLongSelect()
{
    return keySelect();
}

QCoro::Task<bool> SettingsScreenState::keyLeft(int)
{
    stepLeft();
    co_return true;
}

QCoro::Task<bool> SettingsScreenState::keyRight(int)
{
    stepRight();
    co_return true;
}

QCoro::Task<BackAnswer> SettingsScreenState::keyBack()
{
    co_return stepBack() ? BackAnswer::MayClose : BackAnswer::Stay;
}

void SettingsScreenState::firstFrame()
{
    reveal();
}

// Builds a whole new tree from the given playlists and shows nothing itself; callers store the
// result in m_tree and call showColumns. The node actions are closures that can be held by a
// column or a dialog after this state is destroyed, hence the QPointer they share.
SettingsNodePtr SettingsScreenState::buildSettingsTree(const std::vector<PlaylistPtr> &list)
{
    QPointer<SettingsScreenState> self(this);
    // Wraps a member function into a card action that asks first. The operation runs only from the
    // confirm callback, and the dismiss button has the focus when the message opens, so a hasty
    // Enter does not confirm.
    auto confirmed = [self](std::function<QString(const Playlist &)> question,
                            void (SettingsScreenState::*op)(PlaylistPtr)) {
        return [self, question, op](PlaylistPtr p) {
            MessageOptions options;
            options.title = question(*p);
            options.focusDismiss = true;
            // The playlist is captured as a shared pointer and stays alive while the question is
            // open, even if the loaded list drops it meanwhile.
            options.onConfirm = [self, op, p] {
                if (self)
                    ((*self).*op)(p);
            };
            showMessage(options);
        };
    };
    auto areYouSure = [](const Playlist &) { return QStringLiteral("Are you sure?"); };

    PlaylistCardActions actions;
    actions.refresh = [self](PlaylistPtr p) {
        if (self)
            self->refreshPlaylistFromSettings(std::move(p));
    };
    actions.changeLogin = [self](PlaylistPtr p) {
        if (self)
            self->push(QStringLiteral("/settings/login"), {{QStringLiteral("playlist"), routeValue(std::move(p))}});
    };
    actions.manageCategories = [self](PlaylistPtr p) {
        if (self)
            self->push(QStringLiteral("/settings/categories"),
                       {{QStringLiteral("playlist"), routeValue(std::move(p))}});
    };
    actions.clearFavourites = confirmed(areYouSure, &SettingsScreenState::clearFavourites);
    actions.clearContinueWatching = confirmed(areYouSure, &SettingsScreenState::clearContinueWatching);
    actions.deletePlaylist = confirmed(
        [](const Playlist &p) {
            return QStringLiteral("Do you want to delete ") + p.account.username + QStringLiteral(" playlist?");
        },
        &SettingsScreenState::deletePlaylist);

    std::vector<SettingsNodePtr> playlistRows;
    // Comes first, so the section has a row even without playlists, and the card of playlist 0
    // sits in row 1.
    playlistRows.push_back(actionNode(QStringLiteral("Add a new playlist"), 0xE047, [self] {
        if (self)
            self->push(QStringLiteral("/login"), {{QStringLiteral("already_logged"), true}});
    }));
    for (SettingsNodePtr &card : mapWithIndex(list, [&actions](const PlaylistPtr &p, int i) {
             return buildPlaylistCard(p, i, actions);
         }))
        playlistRows.push_back(std::move(card));

    auto option = [self](QString title, uint icon, void (SettingsScreenState::*op)()) {
        return actionNode(std::move(title), icon, [self, op] {
            if (self)
                ((*self).*op)();
        });
    };

    // The root is given no title, so a new root matches the old one in
    // SettingsPanelState::setNode. The first column therefore keeps its opened row when the tree
    // is rebuilt.
    auto root = std::make_shared<SettingsNode>();
    root->children = {
        sectionNode(QStringLiteral("Playlists"), 0xE384, std::move(playlistRows), true),
        sectionNode(QStringLiteral("General"), 0xE57F,
                    {
                        option(QStringLiteral("Text size scaling"), 0xE649, &SettingsScreenState::chooseTextSize),
                        option(QStringLiteral("Show channel numbers"), 0xE2B9,
                               &SettingsScreenState::chooseShowChannelNumbers),
                        option(QStringLiteral("Show movies and tv series titles"), 0xE39B,
                               &SettingsScreenState::chooseTitleDisplay),
                        option(QStringLiteral("Clock format"), 0xE0C2, &SettingsScreenState::chooseClockFormat),
                    }),
        sectionNode(QStringLiteral("Subtitle"), 0xE619,
                    {
                        option(QStringLiteral("Subtitle size scaling"), 0xE619, &SettingsScreenState::chooseSubtitleSize),
                        option(QStringLiteral("Subtitle background opacity"), 0xE459,
                               &SettingsScreenState::chooseSubtitleOpacity),
                    }),
    };
    return root;
}

// Fills all three columns from m_tree and the two indexes, and must be called after any of these
// changes. The indexes are checked against the current tree, since a rebuilt one may have fewer
// rows. A missing or out-of-range index passes a null node, which empties that column and clears
// its marks.
void SettingsScreenState::showColumns()
{
    m_columns[0].setNode(m_tree);
    SettingsNodePtr section;
    if (m_sectionIndex && *m_sectionIndex >= 0 && *m_sectionIndex < int(m_tree->children.size()))
        section = m_tree->children[std::size_t(*m_sectionIndex)];
    m_columns[1].setNode(section);
    SettingsNodePtr entry;
    if (section && m_entryIndex && *m_entryIndex >= 0 && *m_entryIndex < int(section->children.size()))
        entry = section->children[std::size_t(*m_entryIndex)];
    // Only a node with children opens a third column.
    if (entry && entry->onTap)
        entry.reset();
    m_columns[2].setNode(entry);

    // Moves the focus left until it stands on a filled column. With the focus on column 2 and only
    // a section open, it ends on column 1.
    int focus = m_focusedColumn;
    while (focus > 0 && !m_columns[focus].present())
        --focus;
    setFocusedColumn(focus);
}

void SettingsScreenState::setFocusedColumn(int column)
{
    // Compared before the assignment below. A call with the same column still refreshes the focus
    // flags but neither picks a row nor emits focusChanged.
    const bool changed = column != m_focusedColumn;
    m_focusedColumn = column;
    for (int i = 0; i < 3; ++i)
        m_columns[i].setFocused(i == column);
    // The menu keeps its cursor only while it has the focus; in other cases the cursor is removed
    // with -1.
    m_sideMenu.setCursor(column == menuBarFocus ? m_sideMenu.cursor() : -1);
    // A column entered for the first time starts on its first row, so select and right have
    // something to act on. A column that already has a highlighted or opened row is left as it is.
    if (column >= 0 && m_columns[column].highlightedRow() < 0 && m_columns[column].rowCount() > 0
        && m_columns[column].openedRow() < 0 && changed)
        m_columns[column].setHighlightedRow(0);
    if (changed)
        Q_EMIT focusChanged();
}

void SettingsScreenState::handToRoot(const std::vector<PlaylistPtr> &list)
{
    // The root forwards every new list to its listener, which is this screen: the screen's own
    // report is not taken back, so the change it made keeps its open columns.
    m_reporting = true;
    // The flag works because the connected handler runs directly inside this call, on the same
    // thread. With a queued connection the handler would run after the flag was cleared, and the
    // open columns would close.
    playlists().replace(list);
    m_reporting = false;
}

void SettingsScreenState::reportPlaylists(std::vector<PlaylistPtr> list)
{
    handToRoot(list);
}

// The full reset, used for changes that came from elsewhere and after a successful refresh.
// Without the indexes columns 1 and 2 become empty, and a focus in either of them falls back to
// column 0.
void SettingsScreenState::rebuildSettingsTree()
{
    refreshSideMenu();
    m_sectionIndex.reset();
    m_entryIndex.reset();
    m_tree = buildSettingsTree(playlists().list());
    showColumns();
}

// The gentler variant for the page's own changes: the section stays open and only the entry is
// closed, because its row may now belong to another playlist. The new list must be handed over
// first, since the tree is built from what playlists() then holds.
void SettingsScreenState::applyPlaylistChange(std::vector<PlaylistPtr> list)
{
    handToRoot(list);
    m_entryIndex.reset();
    m_tree = buildSettingsTree(playlists().list());
    showColumns();
    refreshSideMenu();
}

// Empties the side menu at once and fills it again when the timer fires. Several calls in quick
// succession push the refill back and end in a single one.
void SettingsScreenState::refreshSideMenu()
{
    m_menuPlaylists.clear();
    m_sideMenu.update(m_menuPlaylists);
    m_menuRefreshTimer.start();   // restarts a pending one
}

void SettingsScreenState::push(const QString &route, const QVariantMap &arguments)
{
    if (Navigator *nav = navigator())
        nav->push(route, arguments);
}

void SettingsScreenState::reopenSettings()
{
    // Last step of a choice: the page, and this state with it, may be gone afterwards.
    if (Navigator *nav = navigator())
        nav->popAndPush(settingsRoute);
}

// Syncs one playlist and then updates the page if it still exists. An exception is logged, with
// its text passed through redact, and ends the task without rebuilding the tree.
QCoro::Task<void> SettingsScreenState::refreshPlaylistFromSettings(PlaylistPtr playlist)
{
    QPointer<SettingsScreenState> self(this);
    bool ok = false;
    try {
        ok = co_await syncPlaylist(store(), playlist);
    } catch (const std::exception &e) {
        qCWarning(lcShell).noquote() << "refreshing the playlist failed:" << redact(QString::fromUtf8(e.what()));
        showLoading(false);
        co_return;
    }
    // The page may have been closed and destroyed during the await. From here on members are used,
    // so the guarded pointer has to be tested first.
    if (!self)
        co_return;
    // Success closes the open columns, because the tree is built anew from the root. Otherwise the
    // current list is only reported again as a copy, under the m_reporting flag, and the columns
    // stay open.
    if (ok)
        rebuildSettingsTree();
    else
        reportPlaylists(std::vector<PlaylistPtr>(playlists().list()));
}

// Starts the store work for the three content types without waiting for it, then changes the
// loaded items and counters at once, so what is in memory does not depend on how fast the store
// is. Lists that were not loaded and null items are skipped.
void SettingsScreenState::clearFavourites(PlaylistPtr p)
{
    for (ContentType type : {ContentType::channels, ContentType::vods, ContentType::series})
        clearStoredMarks(store(), p, type, StoredMarks::Favourites);
    auto clearItems = [](auto &items) {
        if (items)
            for (auto &item : *items)
                if (item)
                    item->favorite = false;
    };
    clearItems(p->channels);
    clearItems(p->movies);
    clearItems(p->series);
    zeroCounter(p->channelCategories, kFavouritesCategoryId);
    zeroCounter(p->movieCategories, kFavouritesCategoryId);
    zeroCounter(p->seriesCategories, kFavouritesCategoryId);
}

// Works like clearFavourites, but for movies and series only; channels are not touched here.
// Progress goes back through setWatchProgress and resetSeriesProgress, while the favourites flag
// is written directly.
void SettingsScreenState::clearContinueWatching(PlaylistPtr p)
{
    clearStoredMarks(store(), p, ContentType::vods, StoredMarks::WatchProgress);
    clearStoredMarks(store(), p, ContentType::series, StoredMarks::WatchProgress);
    if (p->movies)
        for (const MoviePtr &movie : *p->movies)
            if (movie)
                setWatchProgress(*movie, 0);
    if (p->series)
        for (const SeriesPtr &series : *p->series)
            if (series)
                resetSeriesProgress(*series, -1, -1, 0);
    zeroCounter(p->movieCategories, kContinueWatchingCategoryId);
    zeroCounter(p->seriesCategories, kContinueWatchingCategoryId);
}

// Removes the playlist from memory, starts its deletion in the store and shows the shorter list.
// The id is copied first because it is needed again after the playlist has left the list. The
// section stays open, unless this was the last playlist, in which case the login page takes over.
void SettingsScreenState::deletePlaylist(PlaylistPtr p)
{
    const QString listId = p->account.list_id;
    // The list is changed once, below: the forgetting's own removal is not taken as news.
    m_reporting = true;
    forgetPlaylist(store(), playlists(), p);
    m_reporting = false;
    std::vector<PlaylistPtr> remaining = withoutPlaylist(playlists().list(), listId);
    // Read before the move below, which leaves the vector without a dependable content.
    const bool none = remaining.empty();
    applyPlaylistChange(std::move(remaining));
    if (none) {
        if (Navigator *nav = navigator())
            nav->replace(QStringLiteral("/login"));
    }
}

// Offers count values starting at first, stepSize apart: 80, 10 and 8 give 80% to 150%. The field
// is a pointer to a member of Settings, so one method serves several settings. The count must be
// at least 1 and stepSize must not be 0, because of the division and the clamp below.
void SettingsScreenState::openPercentMenu(const QString &title, int first, int stepSize, int count,
                                          int Settings::*field, bool textSize)
{
    QPointer<SettingsScreenState> self(this);
    QList<MenuAction> entries;
    for (int i = 0; i < count; ++i) {
        const int value = first + i * stepSize;
        entries.append({QString::number(value) + QLatin1Char('%'), [self, field, value, textSize] {
                            Settings &settings = globalSettings();
                            // Picking the current value does nothing: no save, and the page is not
                            // reopened.
                            if (settings.*field == value)
                                return;
                            settings.*field = value;
                            // The theme holds its own text scale, so it has to be told in addition
                            // to the settings. It gets the value before the page is reopened and
                            // built again.
                            if (textSize)
                                AppTheme::instance().setTextSizeScale(value);
                            startSettingsSave();
                            if (self)
                                self->reopenSettings();
                        }});
    }
    // Integer division truncates toward zero; a stored value outside the list selects the
    // nearest choice (never the menu's own "Back").
    const int selected = std::clamp((globalSettings().*field - first) / stepSize, 0, count - 1);
    // With 80, 10 and 8, a stored 200 gives 12 and is clamped to 7, the 150% entry; a stored 40
    // gives -4 and becomes 0, the 80% entry.
    openOptionMenu(entries, title, selected);
}

// The value yesValue belongs to the first entry and its opposite to the second, so a setting can
// be listed with false on top. The callbacks touch only the global settings, which is why they
// need no guarded pointer, and unlike the percent menu they do not reopen the page.
void SettingsScreenState::openTwoWayMenu(const QString &title, const QString &yes, const QString &no,
                                         bool Settings::*field, bool yesValue)
{
    auto choice = [field](bool value) {
        return [field, value] {
            Settings &settings = globalSettings();
            if (settings.*field == value)
                return;
            settings.*field = value;
            startSettingsSave();
        };
    };
    const int selected = globalSettings().*field == yesValue ? 0 : 1;
    openOptionMenu({{yes, choice(yesValue)}, {no, choice(!yesValue)}}, title, selected);
}

void SettingsScreenState::chooseTextSize()
{
    openPercentMenu(QStringLiteral("Text size scaling"), 80, 10, 8, &Settings::textSizeScale, true);
}

void SettingsScreenState::chooseShowChannelNumbers()
{
    openTwoWayMenu(QStringLiteral("Show channel numbers"), QStringLiteral("Yes"), QStringLiteral("No"),
                   &Settings::showChannelsNumber, true);
}

void SettingsScreenState::chooseTitleDisplay()
{
    openTwoWayMenu(QStringLiteral("Show movies and tv series titles"), QStringLiteral("Always"),
                   QStringLiteral("When the cover is unavailable"), &Settings::forceVodTitle, true);
}

void SettingsScreenState::chooseClockFormat()
{
    // The first entry stores false: 24 hours means that amPm is off.
    openTwoWayMenu(QStringLiteral("Select clock format"), QStringLiteral("24 hours"), QStringLiteral("12 hours"),
                   &Settings::amPm, false);
}

void SettingsScreenState::chooseSubtitleSize()
{
    openPercentMenu(QStringLiteral("Subtitle size scaling"), 80, 10, 8, &Settings::subtitleTextSizeScale, false);
}

void SettingsScreenState::chooseSubtitleOpacity()
{
    // Six steps of 20 starting at 0 give 0% to 100%.
    openPercentMenu(QStringLiteral("Subtitle background opacity"), 0, 20, 6, &Settings::subtitleBackgroundOpacity,
                    false);
}

// A column outside 0 to 2 is ignored, and chooseRow checks the row itself. The choice comes last
// because a row's action may lead to another page.
void SettingsScreenState::tapRow(int column, int row)
{
    if (column < 0 || column > 2)
        return;
    setFocusedColumn(column);
    m_columns[column].chooseRow(row);
}

QCoro::Task<bool> SettingsScreenState::keyUp(int step)
{
    if (m_focusedColumn == menuBarFocus)
        co_return true;
    co_return co_await sendKey(&m_columns[m_focusedColumn], KeySlot::Up, step);
}

// Down is the way out of the side menu and returns to the first column. Up has no target there and
// is merely reported as handled.
QCoro::Task<bool> SettingsScreenState::keyDown(int step)
{
    if (m_focusedColumn == menuBarFocus) {
        setFocusedColumn(0);
        co_return true;
    }
    co_return co_await sendKey(&m_columns[m_focusedColumn], KeySlot::Down, step);
}

QCoro::Task<bool> SettingsScreenState::keySelect()
{
    if (m_focusedColumn == menuBarFocus) {
        m_sideMenu.runCursorItem();
        co_return true;
    }
    QPointer<SettingsScreenState> self(this);
    const int column = m_focusedColumn;
    // Asked before the key is sent, because the choice can change the highlight or rebuild the
    // tree. The column number is kept for the same reason. A row with an action gives false, so
    // the focus stays where it is.
    const bool opens = m_columns[column].opensChildren(m_columns[column].highlightedRow());
    const bool handled = co_await sendKey(&m_columns[column], KeySlot::Select);
    // Choosing a row that opens a column moves on into it, as a tap and right would.
    if (self && opens && column < 2 && m_columns[column + 1].present())
        setFocusedColumn(column + 1);
    co_return handled;
}

void SettingsScreenState::stepLeft()
{
    if (m_focusedColumn == menuBarFocus) {
        m_sideMenu.moveCursor(-1);
    } else if (m_focusedColumn > 0) {
        setFocusedColumn(m_focusedColumn - 1);
    } else {
        // The cursor is placed before the focus moves, because setFocusedColumn carries the
        // existing cursor over. If the menu has no such item, indexOf returns -1 and no item is
        // marked.
        m_sideMenu.setCursor(int(m_sideMenu.itemKeys().indexOf(QStringLiteral("settings"))));
        setFocusedColumn(menuBarFocus);
    }
}

void SettingsScreenState::stepRight()
{
    if (m_focusedColumn == menuBarFocus) {
        m_sideMenu.moveCursor(1);
        return;
    }
    const int column = m_focusedColumn;
    if (column >= 2)
        return;
    SettingsPanelState &panel = m_columns[column];
    const int row = panel.highlightedRow();
    // The highlighted row is already open, so only the focus moves and the next column keeps its
    // own marks. If the highlight has moved, say to row 1 while row 0 is open, the branch below
    // opens row 1 first. That branch also reopens a row still marked as opened after a rebuild
    // emptied the next column. Rows with an action do not react to right.
    if (row >= 0 && row == panel.openedRow() && m_columns[column + 1].present()) {
        setFocusedColumn(column + 1);
    } else if (panel.opensChildren(row)) {
        panel.chooseRow(row);
        if (m_columns[column + 1].present())
            setFocusedColumn(column + 1);
    }
}

// Returns true only from the first column, where nothing is left to step out of and the page may
// close. From column 2 that takes three presses: to 1, to 0, then true. From the side menu the
// first press only returns to column 0.
bool SettingsScreenState::stepBack()
{
    if (m_focusedColumn == menuBarFocus) {
        setFocusedColumn(0);
        return false;
    }
    if (m_focusedColumn > 0) {
        setFocusedColumn(m_focusedColumn - 1);
        return false;
    }
    return true;
}

} // namespace tarnovelle
