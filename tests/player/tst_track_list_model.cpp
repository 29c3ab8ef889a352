#include "support/test_registry.h"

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
        const auto at = [&](int row, const char *role) { return model.data(model.index(row), roles.key(role)); };
        QCOMPARE(at(0, "trackId"), QVariant(QStringLiteral("no")));
        QCOMPARE(at(0, "label"), QVariant(QStringLiteral("Track disabled")));
        QCOMPARE(at(1, "label"), QVariant(QStringLiteral("Director - Language: eng")));
        QCOMPARE(at(1, "title"), QVariant(QStringLiteral("Director")));
        QCOMPARE(at(1, "language"), QVariant(QStringLiteral("eng")));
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

    void theTableNotificationsFillTheirOwnModel()
    {
        PlayerCommands commands;
        auto owner = std::make_unique<QObject>();
        const TrackModels models = TrackModels::bind(commands, owner.get());
        commands.onAudioTracks({track("1"), track("2")});
        commands.onSubtitleTracks({track("no")});
        QCOMPARE(models.audio->count(), 2);
        QCOMPARE(models.subtitle->count(), 1);
        QCOMPARE(models.video->count(), 0);
        // A late announcement after the owner has gone does nothing.
        owner.reset();
        commands.onVideoTracks({track("1")});
    }
};

TARNOVELLE_TEST(TrackListModelTest)
#include "tst_track_list_model.moc"
