#include "livetv/live_tv_screen_state.h"

#include "catalog/api_client.h"
#include "catalog/catchup_url.h"
#include "catalog/epg_fetch.h"
#include "catalog/epg_store.h"
#include "catalog/epg_timeline.h"
#include "catalog/last_opened.h"
#include "catalog/loaded_playlists.h"
#include "catalog/playlist_preference_ops.h"
#include "core/clock.h"
#include "livetv/logging.h"
#include "player/wake_lock.h"
#include "shell/navigator.h"
#include "shell/route_arguments.h"
#include "views/option_menu_controller.h"

#include <QCoroTimer>

#include <algorithm>
#include <chrono>

namespace tarnovelle {

namespace {

const QString liveRoute = QStringLiteral("/channel");

} // namespace

LiveTvScreenState::LiveTvScreenState(const ScreenContext &context, QObject *parent)
    : ChannelSectionScreenState(context, liveRoute, parent),
      m_settings(globalSettings()),
      m_search(store(), &playlists())
{
    screenWakeLock().setEnabled(false);
    m_epgTimer.setSingleShot(true);
    m_epgTimer.setTimerType(Qt::PreciseTimer);
    m_epgTimer.setInterval(epgStartDelayMs);
    connect(&m_epgTimer, &QTimer::timeout, this, &LiveTvScreenState::startRemainingEpgBatches);

    connect(&m_search, &LiveSearchPanelState::resultChosen, this,
            [this](ChannelPtr channel, PlaylistPtr playlist, CategoryPtr category) {
                openSearchResult(std::move(channel), std::move(playlist), std::move(category));
            });
    connect(&m_search, &LiveSearchPanelState::closeRequested, this, &LiveTvScreenState::toggleSearch);
    connect(m_preview.overlay(), &LiveChannelOverlayState::channelIndexChosen, this,
            &LiveTvScreenState::switchFullScreenChannel);
    connect(&m_channelList, &ChannelListPanelState::channelChosen, this, &LiveTvScreenState::tapChannel);
    // The batches follow the list: the channels in view are asked for first.
    connect(&m_channelList, &ChannelListPanelState::rowsInViewChanged, this, &LiveTvScreenState::followEpgView);
    for (auto pinned : {&LiveSession::selectedChannelChanged, &LiveSession::playingChannelChanged})
        connect(&m_session, pinned, this, &LiveTvScreenState::followEpgView);
    connect(&m_channelList, &ChannelListPanelState::menuRequested, this,
            [this](ChannelPtr channel) { showChannelMenu(std::move(channel)); });
    connect(&m_details, &ProgrammeDetailsState::playRequested, this, [this] {
        if (m_detailsProgramme)
            playSelectedChannel(m_detailsProgramme);
    });
    connect(&m_details, &ProgrammeDetailsState::closeRequested, this, [this] { showProgrammeDetails(); });
    m_channelList.start();
    connect(&m_preview, &ChannelPreviewPanelState::programmeChosen, this,
            [this](const EpgProgramme &programme) { showProgrammeDetails(programme); });
    connect(&m_preview, &ChannelPreviewPanelState::fullScreenWanted, this, &LiveTvScreenState::setFullScreen);
    connect(&m_preview, &ChannelPreviewPanelState::playProgrammeRequested, this,
            [this](const EpgProgramme &programme) { playSelectedChannel(programme); });
    connect(&m_preview, &ChannelPreviewPanelState::favouriteChanged, this,
            [this](const ChannelPtr &channel) { m_channelList.refreshFavourite(channel->stream_id); });
    connect(this, &LiveTvScreenState::focusChanged, this, [this] { placeSideMenuCursor(focusColumn() == LiveColumn::SideMenu); });
    // The list's ring goes while a picker or the search has the keys.
    connect(this, &SectionScreenState::overlaysChanged, this,
            [this] { m_channelList.setCovered(pickerOpen() || searchOpen()); });
    // The screen's own properties follow the session's.
    connect(&m_session, &LiveSession::focusColumnChanged, this, &LiveTvScreenState::focusChanged);
    connect(&m_session, &LiveSession::fullScreenChanged, this, &LiveTvScreenState::fullScreenChanged);
    connect(&m_session, &LiveSession::channelsChanged, this, &LiveTvScreenState::channelsChanged);
    connect(&m_session, &LiveSession::categoryTimelineChanged, this, &LiveTvScreenState::categoryTimelineChanged);
    for (auto changed : {&LiveSession::selectedChannelChanged, &LiveSession::selectedDayChanged})
        connect(&m_session, changed, this, &LiveTvScreenState::previewChanged);
    for (auto changed : {&LiveSession::streamAddressChanged, &LiveSession::playingProgrammeChanged})
        connect(&m_session, changed, this, &LiveTvScreenState::playbackChanged);
    connect(&m_dayTurn, &DayTurn::turned, this, &LiveTvScreenState::showNewDay);
    // The loaded playlists changed: the selected category is read again.
    connect(&playlists(), &LoadedPlaylists::playlistsChanged, this, &LiveTvScreenState::reload);
}

LiveTvScreenState::~LiveTvScreenState()
{
    m_epgTimer.stop();
    m_epgRunner.stop();
}

QCoro::Task<void> LiveTvScreenState::showCategory(CategoryPtr category)
{
    QPointer<LiveTvScreenState> self(this);
    QCoro::Task<std::optional<quint64>> loading = loadCategoryChannels(std::move(category), playlist());
    const std::optional<quint64> request = co_await std::move(loading);
    if (!self || !request)
        co_return;
    // The channels are on screen now (the screen fades in); the EPG fills them in whenever
    // the panel answers.
    QCoro::Task<void> epg = followCategoryEpg(*request);
    Q_UNUSED(epg);
}

QCoro::Task<void> LiveTvScreenState::selectCategory(CategoryPtr category, PlaylistPtr playlist)
{
    QPointer<LiveTvScreenState> self(this);
    QCoro::Task<std::optional<quint64>> loading = loadCategoryChannels(std::move(category), std::move(playlist));
    const std::optional<quint64> request = co_await std::move(loading);
    if (!self || !request)
        co_return;
    co_await followCategoryEpg(*request);
}

QCoro::Task<std::optional<quint64>> LiveTvScreenState::loadCategoryChannels(CategoryPtr category,
                                                                                PlaylistPtr playlist)
{
    QPointer<LiveTvScreenState> self(this);
    const quint64 request = newRequest();
    // The previous category's batches end now, not when the new channels have been read.
    m_epgTimer.stop();
    m_epgRunner.stop();
    if (category)
        setSelectedCategory(std::move(category));
    const CategoryPtr selected = selectedCategory();
    if (!selected || !playlist)
        co_return std::nullopt;

    ChannelRows channels;
    try {
        PlaylistQuery query;
        query.categoryId = selected->category_id;
        if (preferences())
            query.sort = preferences()->ss;
        channels = co_await queryPlaylistChannels(store(), playlist, query);
    } catch (const std::exception &e) {
        qCWarning(lcLiveTv) << "channels not loaded:" << e.what();
    }
    if (!self || !isCurrent(request))
        co_return std::nullopt;
    // A channel chosen elsewhere (the guide's record of it) is followed by the list's own
    // record, so the list's cursor and its select stand on the channel that plays.
    if (ChannelPtr listed = listedChannel(selectedChannel(), channels); listed && listed != selectedChannel())
        m_session.setSelectedChannel(std::move(listed), m_session.selectedDay());
    qCInfo(lcLiveTv) << "live TV: category" << selectedCategory()->category_id << "with" << channels.size()
                     << "channels";
    m_session.setPlaylist(playlist);
    m_session.setChannels(std::move(channels));
    m_session.setCategoryTimeline(std::make_shared<EpgTimeline>(initEpgTimeline({})));
    co_return request;
}

QCoro::Task<void> LiveTvScreenState::followCategoryEpg(quint64 request)
{
    QPointer<LiveTvScreenState> self(this);
    co_await refreshEpg();
    if (!self || !isCurrent(request))
        co_return;
    rememberShownCategory(channels(), m_session.playingChannel());
}

EpgBatchRunner::Fetch LiveTvScreenState::epgFetch()
{
    QPointer<LiveTvScreenState> self(this);
    return [self](QStringList ids) -> QCoro::Task<EpgBatchResult> {
        if (!self || !self->playlist())
            co_return EpgBatchResult{nullptr, false};
        // The panel client queues this batch behind any other panel request (the catalogue
        // refresh's lists among them); once its turn comes it is sent only while its run is
        // still the screen's (the category still shown).
        const quint64 run = self->m_epgRunner.generation();
        // The screen's end ends the batch, queued or on the wire.
        RequestOwner owner(self.data(), [self, run] { return self && self->m_epgRunner.isCurrent(run); });
        // The store's programmes show before the panel is asked for the rest.
        auto storedShown = [self](const std::shared_ptr<EpgTimeline> &timeline, const QStringList &shownIds) {
            if (!self || self->m_session.categoryTimeline() != timeline)
                return;
            // Grown in place: set again, it counts as changed.
            self->m_session.setCategoryTimeline(timeline);
            self->showEpgOf(shownIds);
        };
        // The category timeline as it is when the batch is made.
        QCoro::Task<EpgBatchResult> request =
            fetchEpgBatch(self->store(), self->m_session.categoryTimeline(), self->playlist()->account, ids,
                          std::nullopt, std::move(owner), std::move(storedShown));
        EpgBatchResult result = co_await std::move(request);
        co_return result;
    };
}

QCoro::Task<void> LiveTvScreenState::refreshEpg()
{
    m_epgTimer.stop();
    m_epgPlan.reset();
    if (channels().empty() || !playlist() || !selectedCategory()) {
        m_epgRunner.stop();
        co_return;
    }
    auto plan = std::make_shared<EpgBatchPlan>(channels(), firstEpgBatch, epgBatchSize, epgKeptAround);
    if (plan->idCount() == 0) {
        m_epgRunner.stop();
        co_return;
    }
    m_epgPlan = plan;
    QPointer<LiveTvScreenState> self(this);

    const std::vector<QStringList> first{*plan->next()};
    // The rows in view beyond the first batch show what the store has at once.
    followEpgView();
    EpgBatchRunner::Fetch fetch = epgFetch();
    auto firstAnswered = std::make_shared<bool>(true);
    auto done = [self, first, firstAnswered](int batch, EpgBatchResult result) {
        *firstAnswered = result.answered;
        if (self)
            self->takeEpgBatch(first[size_t(batch)], std::move(result));
    };
    QCoro::Task<void> running = m_epgRunner.run(first, fetch, done, EpgBatchRunner::Pauses{0, 0});
    const quint64 run = m_epgRunner.generation();
    co_await std::move(running);
    // A first batch the panel did not answer is asked again by the later batches, however few
    // channels the category has.
    if (!self || m_epgRunner.generation() != run || m_epgPlan != plan
        || (plan->idCount() <= firstEpgBatch && *firstAnswered))
        co_return;
    m_epgTimer.start();
}

void LiveTvScreenState::startRemainingEpgBatches()
{
    const std::shared_ptr<EpgBatchPlan> plan = m_epgPlan;
    if (!plan)
        return;
    QPointer<LiveTvScreenState> self(this);
    auto next = [self, plan]() -> std::optional<QStringList> {
        if (self)
            self->followEpgView();
        return plan->next();
    };
    auto done = [self](const QStringList &ids, EpgBatchResult result) {
        if (self)
            self->takeEpgBatch(ids, std::move(result));
    };
    // Runs on its own until the category changes or the screen goes away; after the category's
    // last channel it waits for the view to bring back channels whose programmes were dropped.
    // It goes on from the first batch: after a failed one it waits the back-off first.
    m_epgRunner.runPlanned(next, epgFetch(), done, EpgBatchRunner::Pauses{epgBatchPauseMs, epgBatchPauseMs}, true);
}

void LiveTvScreenState::followEpgView()
{
    if (!m_epgPlan)
        return;
    QStringList pinned;
    if (const ChannelPtr &selected = m_session.selectedChannel())
        pinned << selected->epg_channel_id;
    if (const ChannelPtr &playing = m_session.playingChannel())
        pinned << playing->epg_channel_id;
    m_epgPlan->setPinned(pinned);
    const int first = m_channelList.firstRowInView();
    m_epgPlan->setView(first, std::max(first, m_channelList.lastRowInView()));
    m_epgRunner.wake();
    // Rows whose programmes were dropped come back from the store now, not with the next batch.
    QPointer<LiveTvScreenState> self(this);
    const std::shared_ptr<EpgBatchPlan> plan = m_epgPlan;
    auto timeline = [self, plan] {
        return self && self->m_epgPlan == plan ? self->m_session.categoryTimeline() : std::shared_ptr<EpgTimeline>();
    };
    auto added = [self](const QStringList &ids) {
        if (!self)
            return;
        // Grown in place: set again, it counts as changed.
        self->m_session.setCategoryTimeline(self->m_session.categoryTimeline());
        self->showEpgOf(ids);
    };
    QCoro::Task<void> reading = readBackInView(plan, store(), localMidnight(Clock::instance().now()), timeline, added);
    Q_UNUSED(reading);
}

void LiveTvScreenState::takeEpgBatch(const QStringList &ids, EpgBatchResult batch)
{
    std::shared_ptr<EpgTimeline> result = std::move(batch.timeline);
    const bool arrivedAny = bool(result);
    std::shared_ptr<EpgTimeline> timeline = result ? std::move(result) : m_session.categoryTimeline();
    bool dropped = false;
    if (m_epgPlan) {
        m_epgPlan->answered(ids, *timeline, batch.answered);
        followEpgView();
        // The channels far from the view give their programmes back; the rows and the preview
        // take the smaller timeline.
        if (std::shared_ptr<EpgTimeline> smaller = m_epgPlan->pruned(*timeline)) {
            timeline = std::move(smaller);
            dropped = true;
        }
    }
    if (!arrivedAny && !dropped)
        return;
    qCInfo(lcLiveTv) << "live TV: EPG of" << ids.size() << "channels arrived," << timeline->programmes.size()
                     << "programmes held";
    m_session.setCategoryTimeline(std::move(timeline));
    showEpgOf(ids);
}

void LiveTvScreenState::showEpgOf(const QStringList &ids)
{
    const QSet<QString> arrived(ids.begin(), ids.end());
    m_channelList.refreshChannels(arrived);
    // The preview was often built before its channel's programmes came.
    if (const ChannelPtr selected = selectedChannel(); selected && arrived.contains(selected->epg_channel_id))
        selectPreviewChannel(selected);
}

EpgTimeline LiveTvScreenState::channelDay(const ChannelPtr &channel) const
{
    if (!channel)
        return initEpgTimeline({});
    ChannelTimelineOptions options;
    options.account = playlist() ? &playlist()->account : nullptr;
    return buildChannelTimeline(*m_session.categoryTimeline(), true, channel->epg_channel_id, channel->shift, options);
}

void LiveTvScreenState::selectPreviewChannel(ChannelPtr channel)
{
    showSelected(channel, channel);
}

void LiveTvScreenState::showSelected(ChannelPtr selected, const ChannelPtr &dayOf)
{
    EpgTimeline day = channelDay(dayOf);
    if (dayOf && isPlayingChannel(*dayOf))
        m_session.setPlayingChannel(m_session.playingChannel(), day);
    m_session.setSelectedChannel(std::move(selected), std::move(day));
}

void LiveTvScreenState::showNewDay()
{
    const ChannelPtr selected = selectedChannel();
    qCInfo(lcLiveTv) << "live TV: a new day," << m_dayTurn.date().toString(Qt::ISODate);
    if (const ChannelPtr &playing = m_session.playingChannel(); playing && !(selected && isPlayingChannel(*selected)))
        m_session.setPlayingChannel(playing, channelDay(playing));
    if (selected)
        selectPreviewChannel(selected);
    // The new day's programmes of the category come from the store, else from the panel.
    QCoro::Task<void> epg = refreshEpg();
    Q_UNUSED(epg);
}

bool LiveTvScreenState::isPlayingChannel(const Channel &channel) const
{
    return m_session.isPlaying(channel);
}

void LiveTvScreenState::markPlayingChannel()
{
    m_session.setPlayingChannel(m_session.selectedChannel(), m_session.selectedDay());
}

void LiveTvScreenState::playSelectedChannel(std::optional<EpgProgramme> programme)
{
    const ChannelPtr selected = selectedChannel();
    if (!selected || !playlist())
        return;
    if (!programme) {
        rememberLastOpened(m_settings, selected->category_id, playlist()->account.list_id, liveRoute,
                           selected->stream_id);
    }
    m_session.setStreamAddress(buildCatchupUrl(*selected, playlist()->account, programme ? &*programme : nullptr));
    markPlayingChannel();
    // The address holds the account's credentials: only the channel is logged.
    qCInfo(lcLiveTv) << "live TV: playing channel" << selected->stream_id << (programme ? "from the archive" : "live");
    m_session.setPlayingProgramme(std::move(programme));
}

QCoro::Task<bool> LiveTvScreenState::restoreLastOpened()
{
    if (!m_settings.channelLastOpened)
        co_return false;
    const LastOpened record = *m_settings.channelLastOpened;
    QPointer<LiveTvScreenState> self(this);
    // Named, not built inside the co_await: GCC 12 destroys such temporaries twice.
    QCoro::Task<bool> opening = openLastOpened(record);
    co_await std::move(opening);
    if (!self)
        co_return true;
    if (record.stream) {
        // A copy: the channels may change while the preview follows the selection.
        const std::shared_ptr<const std::vector<ChannelPtr>> listed = m_session.sharedChannels();
        for (const ChannelPtr &channel : *listed) {
            if (channel && channel->stream_id == *record.stream) {
                m_session.setFocusColumn(LiveColumn::ChannelList);
                selectPreviewChannel(channel);
                if (playlist()) {
                    m_session.setStreamAddress(buildCatchupUrl(*channel, playlist()->account));
                    markPlayingChannel();
                }
                break;
            }
        }
    }
    co_return true;
}

QCoro::Task<void> LiveTvScreenState::openFromArguments()
{
    QPointer<LiveTvScreenState> self(this);
    const QVariantMap arguments = page() ? page()->arguments() : QVariantMap();
    const std::optional<QString> listId = routeArgument<QString>(arguments, QStringLiteral("playlist_id"));
    if (arguments.isEmpty()) {
        const bool restored = co_await restoreLastOpened();
        if (!self)
            co_return;
        if (!restored)
            co_await openPlaylist();
        if (!self)
            co_return;
        if (const ChannelPtr selected = selectedChannel())
            selectPreviewChannel(selected);
    } else if (!listId) {
        const bool restored = co_await restoreLastOpened();
        if (self && !restored)
            co_await openPlaylist();
        co_return;
    } else {
        QCoro::Task<void> opening = openPlaylist({.listId = *listId});
        co_await std::move(opening);
        if (!self)
            co_return;
        const std::optional<ChannelPtr> channel = routeArgument<ChannelPtr>(arguments, QStringLiteral("channel"));
        if (channel && *channel && playlist()) {
            m_openedWithChannel = true;
            // A channel whose category is not shown keeps the category chosen for the playlist.
            if (CategoryPtr category = categoryWithId(categories(), (*channel)->category_id))
                selectCategory(category, playlist());   // not awaited: the channel plays at once
            // The channels may already be listed: then their record is the one selected.
            ChannelPtr listed = listedChannel(*channel, channels());
            selectPreviewChannel(listed ? listed : *channel);
            m_session.setFocusColumn(LiveColumn::ChannelList);
            const std::optional<EpgProgramme> event = routeArgument<EpgProgramme>(arguments, QStringLiteral("event"));
            std::optional<EpgProgramme> kept;
            if (event && isCatchupAvailable(*event, (*channel)->tv_archive_duration))
                kept = event;
            playSelectedChannel(kept);
            QTimer::singleShot(fullScreenDelayMs, this, [this] { setFullScreen(true); });
        }
    }
    if (self)
        leaveForSettingsWhenEmpty();
}

void LiveTvScreenState::reload()
{
    openPlaylist({.listId = playlist() ? std::optional<QString>(playlist()->account.list_id) : std::nullopt,
                  .category = selectedCategory()});
}

void LiveTvScreenState::tapChannel(ChannelPtr channel)
{
    if (!channel)
        return;
    // Select on the channel that plays goes full screen; on one only selected (a search
    // result), whether another channel plays or none, it plays it.
    const ChannelPtr selected = selectedChannel();
    if (selected && selected->stream_id == channel->stream_id && selected->num == channel->num
        && isPlayingChannel(*channel)) {
        setFocusColumn(LiveColumn::ChannelList);
        // A channel whose stream failed is tried again rather than shown full screen.
        if (m_preview.errorShown()) {
            m_preview.retry();
            return;
        }
        setFullScreen(true);
        return;
    }
    selectPreviewChannel(channel);
    playSelectedChannel();
    setFocusColumn(LiveColumn::ChannelList);
}

void LiveTvScreenState::showProgrammeDetails(std::optional<EpgProgramme> programme)
{
    m_detailsProgramme = std::move(programme);
    qCInfo(lcLiveTv) << "live TV: programme details" << (m_detailsProgramme ? "open" : "closed");
    m_detailsButton = ProgrammeDetailsState::Button::Close;
    m_details.show(selectedChannel(), m_detailsProgramme, m_detailsButton);
    Q_EMIT detailsChanged();
}

void LiveTvScreenState::setFocusColumn(LiveColumn column)
{
    if (column == focusColumn())
        return;
    qCInfo(lcLiveTv) << "live TV: focus on column" << int(column);
    m_session.setFocusColumn(column);
}

void LiveTvScreenState::setPointerAtMenuBar(bool at)
{
    if (at == m_pointerAtMenuBar)
        return;
    m_pointerAtMenuBar = at;
    Q_EMIT focusChanged();
}

void LiveTvScreenState::setFullScreen(bool on)
{
    if (on == fullScreen())
        return;
    // Full screen shows the channel that plays: one only selected (a search result) gives way
    // to it, so the banner names what plays, steps through its day and replays its programmes.
    const ChannelPtr &playing = m_session.playingChannel();
    if (on && playing && selectedChannel() && !isPlayingChannel(*selectedChannel())) {
        const ChannelPtr listed = listedChannel(playing, channels());
        m_session.setSelectedChannel(listed ? listed : playing, m_session.playingDay());
    }
    qCInfo(lcLiveTv) << (on ? "live TV: full screen on" : "live TV: full screen off");
    m_session.setFullScreen(on);
}

void LiveTvScreenState::switchFullScreenChannel(int index)
{
    if (index < 0 || index >= int(channels().size()))
        return;
    selectPreviewChannel(channels()[size_t(index)]);
    playSelectedChannel();
}

QCoro::Task<void> LiveTvScreenState::openSearchResult(ChannelPtr channel, PlaylistPtr playlist, CategoryPtr category)
{
    if (searchOpen())
        toggleSearch();
    if (!channel || !playlist)
        co_return;
    QPointer<LiveTvScreenState> self(this);
    QCoro::Task<void> opening = openPlaylist({.listId = playlist->account.list_id, .category = std::move(category)});
    co_await std::move(opening);
    if (!self)
        co_return;
    // The listed record of the channel, so the list marks it as selected; the preview shows the
    // channel's day.
    const ChannelPtr listed = listedChannel(channel, channels());
    showSelected(listed ? listed : channels().empty() ? nullptr : channels().front(), channel);
    m_session.setFocusColumn(LiveColumn::ChannelList);
}

void LiveTvScreenState::showChannelMenu(ChannelPtr channel)
{
    if (!channel || focusColumn() != LiveColumn::ChannelList)
        return;
    QPointer<LiveTvScreenState> self(this);
    QList<MenuAction> entries;
    const ChannelPtr current = selectedChannel();
    const bool selected = current && current->stream_id == channel->stream_id && current->num == channel->num;
    if (!selected) {
        entries.append({QStringLiteral("Play"), [self, channel] {
                            if (self)
                                self->tapChannel(channel);
                        }});
    }
    openChannelMenu(channel, std::move(entries));
}

ChannelPtr LiveTvScreenState::listedChannel(const ChannelPtr &channel, const std::vector<ChannelPtr> &channels)
{
    if (!channel)
        return nullptr;
    const auto listed = std::find_if(channels.begin(), channels.end(), [&](const ChannelPtr &c) {
        return c && c->stream_id == channel->stream_id && c->list_id == channel->list_id;
    });
    return listed != channels.end() ? *listed : nullptr;
}

} // namespace tarnovelle
