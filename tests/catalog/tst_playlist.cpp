/*
 * Checks a new playlist in memory, without store or network: what it starts with, how a login is
 * matched and how hidden categories are filtered for one content type.
 */
#include "support/test_registry.h"

#include "catalog/playlist.h"

#include <QTest>

using namespace tarnovelle;

class PlaylistTest : public QObject {
    Q_OBJECT
private Q_SLOTS:
    void playlistBasics()
    {
        Account account = initAccount(QStringLiteral("L1"));
        account.username = QStringLiteral("jo");
        account.password = QStringLiteral("Pw");
        const PlaylistPtr playlist = initPlaylist(account);
        // The lists start as null, which can be told apart from lists that were loaded and are
        // empty.
        QVERIFY(!playlist->channels && !playlist->movieCategories && !playlist->series);
        QCOMPARE(playlist->channelCount, 0);
        QCOMPARE(playlist->preferences.list_id, QStringLiteral("L1"));
        QCOMPARE(playlist->preferences.s.type, QStringLiteral("series"));
        QVERIFY(isSameLogin(*playlist, QStringLiteral("jo"), QStringLiteral("Pw")));
        // The password differs only in case, and that already makes it another login.
        QVERIFY(!isSameLogin(*playlist, QStringLiteral("jo"), QStringLiteral("pw")));

        // Two different lists are filled, so the checks below show that the vods filter obeys the
        // first and ignores the second: 4 is hidden, 5 stays visible.
        playlist->preferences.m.hc = {4};
        playlist->preferences.c.hc = {5};
        const auto visible = isCategoryVisible(*playlist, ContentType::vods);
        Category four;
        four.category_id = 4;
        Category five;
        five.category_id = 5;
        QVERIFY(!visible(four));
        QVERIFY(visible(five));
        QVERIFY(!playlist->categoriesOf(ContentType::series));
    }
};

TARNOVELLE_TEST(PlaylistTest)
#include "tst_playlist.moc"
