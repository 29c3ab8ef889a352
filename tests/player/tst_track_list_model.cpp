/*
 * Checks the track list model on its own, then the three models a player host fills from its
 * player. The first test drives one model through a run of lists and counts reset and count
 * signals as totals since the start, so its steps depend on their order. The second swaps in a
 * scripted player, lets it announce tracks and follows them through the host into the models.
 */
#include "support/test_registry.h"

#include "fake_media_player.h"
#include "support/player_seams.h"

#include "player/player_host.h"
#include "player/track_list_model.h"

#include <QAbstractItemModelTester>
#include <QSignalSpy>
#include <QTest>

using namespace tarnovelle;

namespace {

TrackOption track(const char *id, std::optional<QString> title = {}, std::optional<QString> language = {})
{
    return TrackOption{QString::fromLatin1(id), std::move(title), std::move(language)};
}

} // namespace

// The track lists the player announces, as the models the views and menus read.
class TrackListModelTest : public QObject {
    Q_OBJECT

private Q_SLOTS:
    void announcementsReplaceTheRows()
    {
        TrackListModel model;
        QAbstractItemModelTester tester(&model, QAbstractItemModelTester::FailureReportingMode::QtTest);
        QSignalSpy counts(&model, &TrackListModel::countChanged);
        QSignalSpy resets(&model, &QAbstractItemModel::modelReset);

        model.setOptions({track("no"), track("1", QStringLiteral("Director"), QStringLiteral("eng"))});
        QCOMPARE(model.count(), 2);
        QCOMPARE(counts.size(), 1);
        const QHash<int, QByteArray> roles = model.roleNames();
        // Looks a role number up by its name, so the checks hold whatever numbers the model gives
        // its roles.
        const auto at = [&](int row, const char *role) { return model.data(model.index(row), roles.key(role)); };
        QCOMPARE(at(0, "trackId"), QVariant(QStringLiteral("no")));
        QCOMPARE(at(0, "label"), QVariant(QStringLiteral("Track disabled")));
        QCOMPARE(at(1, "label"), QVariant(QStringLiteral("Director - Language: eng")));
        QCOMPARE(at(1, "title"), QVariant(QStringLiteral("Director")));
        QCOMPARE(at(1, "language"), QVariant(QStringLiteral("eng")));
        // Row 2 lies just past the two rows, and must give an invalid value rather than a stale or
        // default one.
        QVERIFY(!model.data(model.index(2), roles.key("trackId")).isValid());

        // The same list again (the player re-announces after a selection) leaves the views alone.
        model.setOptions({track("no"), track("1", QStringLiteral("Director"), QStringLiteral("eng"))});
        QCOMPARE(resets.size(), 1);

        // Another list of the same length changes the rows but not the count.
        model.setOptions({track("no"), track("2")});
        QCOMPARE(resets.size(), 2);
        QCOMPARE(counts.size(), 1);
        QCOMPARE(model.options().back().id, QStringLiteral("2"));

        model.setOptions({});
        QCOMPARE(model.count(), 0);
        QCOMPARE(counts.size(), 2);
    }

    void theHostsModelsTakeItsViewsAnnouncements()
    {
        // Declared before the factory and the host: the lambda keeps a reference to it, and locals
        // are destroyed in reverse order. As a QPointer it turns null when the host destroys the
        // player.
        QPointer<playertest::FakeMediaPlayer> player;
        const testsupport::ReplacedSeam<MediaPlayerFactory> players(mediaPlayerFactory(), [&player] {
            auto made = std::make_unique<playertest::FakeMediaPlayer>();
            player = made.get();
            return made;
        });
        PlayerHost host;
        host.setStreamAddress(QStringLiteral("http://127.0.0.1:1/a.ts"));
        QVERIFY(player);
        MediaTracks tracks = MediaTracks::pseudoOnly();
        tracks.audio << MediaTrack{QStringLiteral("1"), {}, {}} << MediaTrack{QStringLiteral("2"), {}, {}};
        player->fakeState.tracks = tracks;
        Q_EMIT player->tracksChanged(tracks);
        QCOMPARE(host.audioTracks()->count(), 2);
        // No subtitle was added to the pseudo-tracks, so the one row is the off option. Audio and
        // video get no such row.
        QCOMPARE(host.subtitleTracks()->count(), 1);
        QCOMPARE(host.videoTracks()->count(), 0);
        // The lists stay with the host when its view and player go.
        host.setStreamAddress(std::nullopt);
        QVERIFY(!player);
        QCOMPARE(host.audioTracks()->count(), 2);
    }
};

TARNOVELLE_TEST(TrackListModelTest)
#include "tst_track_list_model.moc"
