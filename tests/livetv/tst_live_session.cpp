#include "support/test_registry.h"

#include "catalog/epg_timeline.h"
#include "livetv/live_session.h"
#include "support/fake_clock.h"

#include <QSignalSpy>
#include <QTest>

using namespace tarnovelle;

namespace {

ChannelPtr channel(qint64 stream, const QString &list = QStringLiteral("L"))
{
    return std::make_shared<Channel>(list, stream, QStringLiteral("Channel %1").arg(stream), QString(), std::nullopt, 10,
                                     std::nullopt, stream, QStringLiteral("e%1").arg(stream));
}

EpgProgramme programme(const QString &title, int hour)
{
    EpgProgramme p;
    p.id = QStringLiteral("e1");
    p.title = title;
    p.start = QDateTime(QDate(2026, 12, 16), QTime(hour, 0));
    p.stop = p.start.addSecs(3600);
    return p;
}

EpgTimeline day(EpgProgrammeList programmes)
{
    EpgTimeline timeline;
    timeline.programmes = std::move(programmes);
    return timeline;
}

} // namespace

// The session the live TV panels read: each value announces itself only when it changed, so a
// panel that follows a signal needs no copy of its own to compare with.
class LiveSessionTest : public QObject {
    Q_OBJECT
private Q_SLOTS:
    // The category's programmes grow in place as batches arrive: the same timeline set again
    // announces itself when it holds more, not when it holds as many.
    void aTimelineGrownInPlaceCountsAsChanged()
    {
        LiveSession session;
        QSignalSpy changed(&session, &LiveSession::categoryTimelineChanged);
        auto timeline = std::make_shared<EpgTimeline>();
        session.setCategoryTimeline(timeline);
        QCOMPARE(changed.size(), 1);
        session.setCategoryTimeline(timeline);
        QCOMPARE(changed.size(), 1);
        timeline->programmes.push_back(programme(QStringLiteral("News"), 12));
        session.setCategoryTimeline(timeline);
        QCOMPARE(changed.size(), 2);
        // A pruned, smaller one is another timeline.
        session.setCategoryTimeline(std::make_shared<EpgTimeline>());
        QCOMPARE(changed.size(), 3);
        QVERIFY(session.categoryTimeline()->programmes.empty());
    }

    // The selected channel's place follows the channels and the selection, by its stream.
    void theSelectedChannelsPlace()
    {
        LiveSession session;
        QCOMPARE(session.selectedPosition(), 0);   // nothing selected
        const std::vector<ChannelPtr> channels{channel(1), channel(2), channel(3)};
        session.setChannels(channels);
        session.setSelectedChannel(channel(3), {});   // another record of the third
        QCOMPARE(session.selectedPosition(), 2);
        session.setSelectedChannel(channel(9), {});
        QCOMPARE(session.selectedPosition(), -1);
        session.setChannels({channel(9), channel(1)});
        QCOMPARE(session.selectedPosition(), 0);
        session.setSelectedChannel(nullptr, {});
        QCOMPARE(session.selectedPosition(), 0);
    }

    // Setting what is already there announces nothing; the channel and its day apart.
    void eachValueAnnouncesOnlyItsOwnChange()
    {
        LiveSession session;
        QSignalSpy channels(&session, &LiveSession::channelsChanged);
        QSignalSpy selected(&session, &LiveSession::selectedChannelChanged);
        QSignalSpy selectedDay(&session, &LiveSession::selectedDayChanged);
        QSignalSpy replay(&session, &LiveSession::playingProgrammeChanged);
        QSignalSpy stream(&session, &LiveSession::streamAddressChanged);
        QSignalSpy focus(&session, &LiveSession::focusColumnChanged);
        QSignalSpy fullScreen(&session, &LiveSession::fullScreenChanged);
        const std::vector<ChannelPtr> list{channel(1), channel(2)};
        session.setChannels(list);
        session.setChannels(list);
        QCOMPARE(channels.size(), 1);

        const EpgProgrammeList programmes{programme(QStringLiteral("News"), 12), programme(QStringLiteral("Film"), 13)};
        session.setSelectedChannel(list[0], day(programmes));
        QCOMPARE(selected.size(), 1);
        QCOMPARE(selectedDay.size(), 1);
        // Its day built again alike: nothing; another day of the same channel: only the day.
        session.setSelectedChannel(list[0], day(programmes));
        QCOMPARE(selected.size(), 1);
        QCOMPARE(selectedDay.size(), 1);
        EpgProgrammeList retitled = programmes;
        retitled[1].title = QStringLiteral("Late Film");
        session.setSelectedChannel(list[0], day(retitled));
        QCOMPARE(selected.size(), 1);
        QCOMPARE(selectedDay.size(), 2);
        // Another channel with the same day: only the channel.
        session.setSelectedChannel(list[1], day(retitled));
        QCOMPARE(selected.size(), 2);
        QCOMPARE(selectedDay.size(), 2);

        session.setPlayingProgramme(programmes[0]);
        session.setPlayingProgramme(programmes[0]);
        QCOMPARE(replay.size(), 1);
        session.setPlayingProgramme(std::nullopt);
        QCOMPARE(replay.size(), 2);
        session.setStreamAddress(QStringLiteral("http://127.0.0.1:1/live/u/p/1.ts"));
        session.setStreamAddress(QStringLiteral("http://127.0.0.1:1/live/u/p/1.ts"));
        QCOMPARE(stream.size(), 1);
        session.setFocusColumn(LiveColumn::ChannelList);
        QCOMPARE(focus.size(), 0);
        session.setFocusColumn(LiveColumn::Preview);
        QCOMPARE(focus.size(), 1);
        session.setFullScreen(true);
        session.setFullScreen(true);
        QCOMPARE(fullScreen.size(), 1);
    }

    // What the preview's caption names: the replay while its channel is the selected one, else
    // what runs on the selected channel, also while another one plays.
    void theShownProgramme()
    {
        testsupport::FakeClock clock(QDateTime(QDate(2026, 12, 16), QTime(12, 30)), QTimeZone::systemTimeZone());
        LiveSession session;
        const ChannelPtr playing = channel(1);
        session.setPlayingChannel(playing, day({programme(QStringLiteral("On the one playing"), 12)}));
        session.setSelectedChannel(playing, day({programme(QStringLiteral("On the one selected"), 12)}));
        QCOMPARE(session.shownProgramme()->title, QStringLiteral("On the one selected"));
        // Another record of the channel that plays (same stream and playlist) is that channel.
        QVERIFY(session.isPlaying(*channel(1)));
        QVERIFY(!session.isPlaying(*channel(1, QStringLiteral("M"))));
        session.setSelectedChannel(channel(2), day({programme(QStringLiteral("On the one selected"), 12)}));
        QCOMPARE(session.shownProgramme()->title, QStringLiteral("On the one selected"));
        session.setPlayingProgramme(programme(QStringLiteral("Replayed"), 9));
        QCOMPARE(session.shownProgramme()->title, QStringLiteral("On the one selected"));
        QVERIFY(!session.showsReplay());
        session.setSelectedChannel(playing, day({programme(QStringLiteral("On the one playing"), 12)}));
        QCOMPARE(session.shownProgramme()->title, QStringLiteral("Replayed"));
        QVERIFY(session.showsReplay());
        session.setPlayingProgramme(std::nullopt);
        session.setSelectedChannel(channel(2), day({}));
        session.setPlayingChannel(nullptr, {});
        QVERIFY(!session.shownProgramme());
    }
};

TARNOVELLE_TEST(LiveSessionTest)
#include "tst_live_session.moc"
