#include "support/app_process.h"
#include "support/demo_panel.h"
#include "support/test_registry.h"

#include "stored_catalogue.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QImage>
#include <QScopeGuard>
#include <QStorageInfo>
#include <QTest>

#include <algorithm>
#include <csignal>
#include <sched.h>
#include <sys/mount.h>

using namespace testsupport;
using namespace shelltest;

namespace {

// A small filesystem (tmpfs) of the test's own on a folder, in a mount namespace of this
// process's own, so that nothing of it reaches the machine; the program started from here
// sees it. Mounting needs root: `why` says what is missing otherwise.
class SmallDisk {
public:
    SmallDisk(const QString &folder, const char *size) : m_folder(folder)
    {
        if (::unshare(CLONE_NEWNS) != 0 || ::mount("none", "/", nullptr, MS_REC | MS_PRIVATE, nullptr) != 0) {
            why = QStringLiteral("a small filesystem of its own needs a mount namespace (root)");
            return;
        }
        QDir().mkpath(folder);
        const QByteArray options = QByteArray("size=") + size + ",mode=0700";
        if (::mount("tmpfs", QFile::encodeName(folder).constData(), "tmpfs", 0, options.constData()) != 0)
            why = QStringLiteral("tmpfs could not be mounted");
        else
            m_mounted = true;
    }
    ~SmallDisk()
    {
        if (m_mounted)
            ::umount2(QFile::encodeName(m_folder).constData(), MNT_DETACH);
    }
    SmallDisk(const SmallDisk &) = delete;
    SmallDisk &operator=(const SmallDisk &) = delete;

    // Fills the disk with a file of its own until `room` bytes are left (0: none at all).
    bool fillLeaving(qint64 room)
    {
        QFile filler(fillerPath());
        if (!filler.open(QIODevice::WriteOnly | QIODevice::Append))
            return false;
        const QByteArray block(64 * 1024, 'x');
        while (filler.write(block) == block.size() && filler.flush()) {
        }
        filler.close();
        const qint64 toFree = room - QStorageInfo(m_folder).bytesAvailable();
        return toFree <= 0 || QFile::resize(fillerPath(), std::max<qint64>(0, QFileInfo(fillerPath()).size() - toFree));
    }
    bool makeRoom() { return !QFileInfo::exists(fillerPath()) || QFile::remove(fillerPath()); }

    QString why;

private:
    QString fillerPath() const { return m_folder + QStringLiteral("/filler"); }

    QString m_folder;
    bool m_mounted = false;
};

} // namespace

// The real program with its database on a small disk that fills up, as a home on a full disk
// is: the refresh of a start meets the full disk and says so, and the quit that follows ends at
// once although the log cannot go into the database file; a start on a full disk names it.
class FullDiskEndToEndTest : public QObject {
    Q_OBJECT
private Q_SLOTS:
    void init()
    {
        if (const QString why = endToEndUnavailable(); !why.isEmpty())
            QSKIP(qPrintable(why));
    }

    // With room again, everything stored is there and the next start completes the catalogue.
    void aQuitOnAFullDiskEnds()
    {
        DemoPanel panel({200, 2000, 200, 20});
        AppProcess app(panel);
        SmallDisk disk(app.homePath() + QStringLiteral("/Documents"), "128m");
        if (!disk.why.isEmpty())
            QSKIP(qPrintable(disk.why));
        auto keepConsole = qScopeGuard([&] {
            app.keepConsoleIfFailed(QStringLiteral("quit_full_disk.log"));
            app.stop();
        });
        const QString db = app.databasePath();
        QVERIFY(app.start());
        QVERIFY2(app.signIn(), app.trail().constData());
        QCOMPARE(app.endBySignal(SIGTERM, 30000), 0);
        const StoredCatalogue signedIn = readCatalogue(db);
        QVERIFY2(signedIn.holdsWhole(panel.catalogueSize()), signedIn.describe().constData());

        // The panel's lists grew; the disk has room for part of them.
        const PanelCatalogSize grown{200, 20000, 200, 20};
        panel.serveCatalogue(grown, 8);
        QVERIFY(disk.fillLeaving(3 * 1024 * 1024));
        QVERIFY(app.start());
        QVERIFY2(app.waitForLog("The disk is full"), app.trail().constData());
        // Ends within 5 seconds (a bound on the wait, not a measure), though the log could
        // not go into the database file.
        QCOMPARE(app.endBySignal(SIGTERM, 5000), 0);
        QVERIFY2(app.log().contains("it is kept for the next start"), app.trail().constData());

        QVERIFY(disk.makeRoom());
        const StoredCatalogue kept = readCatalogue(db);
        QCOMPARE(kept.integrity, QStringLiteral("ok"));
        QVERIFY2(kept.accounts == 1 && kept.channels >= signedIn.channels && kept.movies >= signedIn.movies,
                 kept.describe().constData());
        QVERIFY(app.start());
        QVERIFY2(app.waitForPage(QStringLiteral("/channel")), app.trail().constData());
        QTRY_VERIFY2_WITH_TIMEOUT(readCatalogue(db).holdsWhole(grown), readCatalogue(db).describe().constData(), 120000);
        QCOMPARE(app.endBySignal(SIGTERM, 30000), 0);
        QCOMPARE(logSize(db), qint64(0));
        QCOMPARE(readCatalogue(db).integrity, QStringLiteral("ok"));
    }

    // Where SQLite only says that its -shm file could not be made ("disk I/O error"), the
    // message names the full disk and the folder; the quit then ends at once.
    void aStartOnAFullDiskSaysSo()
    {
        DemoPanel panel;
        AppProcess app(panel);
        SmallDisk disk(app.homePath() + QStringLiteral("/Documents"), "16m");
        if (!disk.why.isEmpty())
            QSKIP(qPrintable(disk.why));
        auto keepConsole = qScopeGuard([&] {
            app.keepConsoleIfFailed(QStringLiteral("start_full_disk.log"));
            app.stop();
        });
        QVERIFY(app.start());
        QVERIFY2(app.signIn(), app.trail().constData());
        QCOMPARE(app.endBySignal(SIGTERM, 30000), 0);
        QVERIFY(!QFileInfo::exists(app.databasePath() + QStringLiteral("-shm")));

        QVERIFY(disk.fillLeaving(0));
        QVERIFY(app.start());
        const QByteArray folder = QDir::toNativeSeparators(QFileInfo(app.databasePath()).absolutePath()).toUtf8();
        QVERIFY2(app.waitForLog("message box open: The disk is full"), app.trail().constData());
        QVERIFY2(app.log().contains("No room is left on the disk that holds " + folder), app.trail().constData());
        // The message box, drawn over the empty window.
        QVERIFY(app.photographShows(QStringLiteral("app_full_disk_start"), [](const QImage &shot) {
            int white = 0;
            for (int y = shot.height() / 3; y < shot.height() * 2 / 3; y += 2)
                for (int x = shot.width() / 4; x < shot.width() * 3 / 4; x += 2)
                    white += shot.pixelColor(x, y).lightness() > 200 ? 1 : 0;
            return white > 300;
        }));
        // It takes the keys as every message box does: Enter presses its button.
        const qsizetype mark = app.log().size();
        QVERIFY(app.focusWindow());
        QVERIFY(app.key(QStringLiteral("Return")));
        QVERIFY2(app.waitForLogAfter(mark, "message box closed"), app.trail().constData());
        QCOMPARE(app.endBySignal(SIGTERM, 5000), 0);
    }
};

TARNOVELLE_TEST(FullDiskEndToEndTest)
#include "tst_full_disk_end_to_end.moc"
