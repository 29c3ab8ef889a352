/*
 * Checks how an address gets from a MIME type or scheme to a running program: which installed
 * desktop entry is the default, how its Exec line becomes a list of arguments, and what the
 * started program receives. The lookups find their folders through environment variables, which
 * belong to the whole process, so a FakeDesktop has to exist before the first lookup and puts the
 * old values back when it goes. Refusals are also checked by their log lines, so a ConsoleCapture
 * is opened before the calls it is to hear. Starts are checked with recording programs that report
 * their arguments and environment.
 */
#include "support/console_capture.h"
#include "support/recording_program.h"
#include "support/test_registry.h"

#include "shell/desktop_applications.h"
#include "shell/url_opener.h"

#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QScopeGuard>
#include <QTemporaryDir>
#include <QTest>

#include <sys/resource.h>
#include <sys/stat.h>
#include <fcntl.h>
#include <unistd.h>

#include <atomic>
#include <thread>

using namespace tarnovelle;

namespace {

// A desktop of its own: the user's and the system's configuration and application folders
// under one temporary folder, named by the XDG variables while the object lives.
struct FakeDesktop {
    // Saves the old values before setting its own. LC_ALL is saved but not set, so that a test may
    // change it freely and still have it put back.
    FakeDesktop()
    {
        for (const char *name : {"XDG_CONFIG_HOME", "XDG_CONFIG_DIRS", "XDG_DATA_HOME", "XDG_DATA_DIRS",
                                 "XDG_CURRENT_DESKTOP", "LC_ALL"})
            saved.append({name, qgetenv(name)});
        qputenv("XDG_CONFIG_HOME", path("config").toUtf8());
        qputenv("XDG_CONFIG_DIRS", path("etc").toUtf8());
        qputenv("XDG_DATA_HOME", path("data").toUtf8());
        qputenv("XDG_DATA_DIRS", (path("system1") + ":" + path("system2")).toUtf8());
        // The first name makes tiled-mimeapps.list one of the desktop's own lists, as the
        // video/webm lookup below relies on.
        qputenv("XDG_CURRENT_DESKTOP", "Tiled:GNOME");
    }
    // A null value marks a variable that was unset, which is removed again; setting it would leave
    // it present but empty. The body runs before the members go, so the variables have stopped
    // naming the temporary folder by the time it is deleted.
    ~FakeDesktop()
    {
        for (const auto &[name, value] : saved) {
            if (value.isNull())
                qunsetenv(name);
            else
                qputenv(name, value);
        }
    }

    QString path(const QString &relative) const { return dir.filePath(relative); }
    void write(const QString &relative, const QByteArray &text) const
    {
        const QString file = path(relative);
        QDir().mkpath(QFileInfo(file).absolutePath());
        QFile f(file);
        QVERIFY(f.open(QIODevice::WriteOnly));
        f.write(text);
    }
    // Every entry gets a name and a French name, A and B. The extra text goes last, so it can add
    // keys to the main group or open further groups after it.
    void application(const QString &relative, const QByteArray &exec, const QByteArray &extra = {}) const
    {
        write(relative, "[Desktop Entry]\nType=Application\nName=A\nName[fr]=B\nExec=" + exec + "\n" + extra);
    }

    QTemporaryDir dir;
    QList<QPair<const char *, QByteArray>> saved;
};

// The process's largest resident size so far.
long peakMemoryKb()
{
    // Linux gives ru_maxrss in kilobytes. It is a high-water mark that never falls, so a
    // difference of two readings shows only growth beyond the earlier peak.
    rusage usage{};
    ::getrusage(RUSAGE_SELF, &usage);
    return usage.ru_maxrss;
}

QString lookedUp(const QString &mimeType)
{
    const auto application = defaultApplicationFor(mimeType);
    return application ? application->id : QStringLiteral("none");
}

} // namespace

// The tests go from choosing an entry, to reading it, to building its command, to starting it.
// Each sets up its own temporary folders, so the results do not rest on what the machine has
// installed.
class DesktopApplicationsTest : public QObject {
    Q_OBJECT
private Q_SLOTS:
    // The mimeapps.list files are read in the desktop's order, and a default whose entry is
    // missing, hidden or removed passes to the next choice.
    void findsTheDefaultApplication()
    {
        FakeDesktop desktop;
        // These go in the last data folder and are all usable, so which one wins is down to the
        // lists alone.
        for (const char *id : {"user.desktop", "etc.desktop", "data.desktop", "system.desktop", "tiled.desktop",
                               "cached.desktop", "added.desktop"})
            desktop.application(QStringLiteral("system2/applications/") + id, "prog %U");
        // Its id is vendor-player.desktop: a folder below applications is joined to the file name
        // with a dash.
        desktop.application("system1/applications/vendor/player.desktop", "vendorplayer %u");
        desktop.application("system1/applications/hidden.desktop", "x", "Hidden=true\n");
        desktop.application("system1/applications/absent-program.desktop", "x", "TryExec=/nonexistent/program\n");
        desktop.write("system1/applications/link.desktop", "[Desktop Entry]\nType=Link\nURL=http://127.0.0.1/\n");
        // An id whose dashes would climb out of the applications folder names nothing.
        desktop.application("evil.desktop", "evil %u");

        // For video/mp4 all three choices here fail, one hidden, one without its program and one a
        // link, so the lookup has to go on to etc/mimeapps.list. The removal of added.desktop for
        // video/x-matroska also holds against lists read later.
        desktop.write("config/mimeapps.list", "[Default Applications]\nx-scheme-handler/https=missing.desktop;user.desktop;\n"
                                              "video/mp4=hidden.desktop;absent-program.desktop;link.desktop\n"
                                              "[Removed Associations]\nvideo/x-matroska=added.desktop;\n");
        // Either spelling would lead from an applications folder two levels up to evil.desktop,
        // which does exist, so a lookup that followed it would answer something other than none.
        desktop.write("config/tiled-mimeapps.list", "[Default Applications]\nvideo/webm=tiled.desktop\n"
                                                    "video/x-flv=..-..-evil.desktop;../../evil.desktop\n");
        desktop.write("etc/mimeapps.list", "[Default Applications]\nx-scheme-handler/https=etc.desktop\n"
                                           "video/webm=etc.desktop\nvideo/mp4=etc.desktop\n");
        // Added associations serve video/mpeg, which has no default in any list, and go before the
        // cache's cached.desktop.
        desktop.write("data/applications/mimeapps.list", "[Default Applications]\nvideo/ogg=data.desktop\n"
                                                         "video/x-matroska=added.desktop\n"
                                                         "[Added Associations]\nvideo/mpeg=added.desktop\n");
        desktop.write("system1/applications/mimeapps.list", "[Default Applications]\nvideo/x-msvideo=vendor-player.desktop\n");
        // The cache is the last resort. For video/x-matroska its first id is the one removed
        // above, which leaves cached.desktop; for video/quicktime it offers just a hidden entry,
        // which leaves nothing.
        desktop.write("system2/applications/mimeinfo.cache", "[MIME Cache]\nvideo/mpeg=cached.desktop;\n"
                                                             "video/x-matroska=added.desktop;cached.desktop;\n"
                                                             "video/quicktime=hidden.desktop;\n");

        testsupport::ConsoleCapture console;
        QCOMPARE(lookedUp("x-scheme-handler/https"), QStringLiteral("user.desktop"));
        QCOMPARE(lookedUp("video/webm"), QStringLiteral("tiled.desktop"));
        QCOMPARE(lookedUp("video/mp4"), QStringLiteral("etc.desktop"));
        QCOMPARE(lookedUp("video/ogg"), QStringLiteral("data.desktop"));
        QCOMPARE(lookedUp("video/x-msvideo"), QStringLiteral("vendor-player.desktop"));
        QCOMPARE(lookedUp("video/mpeg"), QStringLiteral("added.desktop"));
        QCOMPARE(lookedUp("video/x-matroska"), QStringLiteral("cached.desktop"));
        QCOMPARE(lookedUp("video/quicktime"), QStringLiteral("none"));
        QCOMPARE(lookedUp("video/x-flv"), QStringLiteral("none"));
        QCOMPARE(lookedUp(QString()), QStringLiteral("none"));
        // Each choice passed over says why.
        for (const QString &said : {desktop.path("system1/applications/hidden.desktop") + " - it is hidden",
                                    desktop.path("system1/applications/absent-program.desktop") +
                                        " - its TryExec program /nonexistent/program is not installed",
                                    desktop.path("system1/applications/link.desktop") + " - it is not an application",
                                    QStringLiteral("missing.desktop as an application, but no such entry is installed"),
                                    QStringLiteral("..-..-evil.desktop as an application, which is no desktop file id")})
            QVERIFY2(console.contains(said), qPrintable(said));
    }

    // A list that is no regular file, or too large, is passed over with a log line, and never
    // waited on: a FIFO would hold the interface thread in open() until a writer came.
    void listsThatAreNoRegularFiles()
    {
        FakeDesktop desktop;
        desktop.application("system2/applications/player.desktop", "player %U");
        // Installed and usable, but named only in the oversized list, so it would come out as the
        // answer if that list were read.
        desktop.application("system2/applications/big.desktop", "big %U");
        QDir().mkpath(desktop.path("config"));
        QDir().mkpath(desktop.path("data/applications"));
        const QString fifoList = desktop.path("config/mimeapps.list");
        const QString fifoCache = desktop.path("data/applications/mimeinfo.cache");
        const QString fifoEntry = desktop.path("system2/applications/fifo.desktop");
        for (const QString &fifo : {fifoList, fifoCache, fifoEntry})
            QVERIFY(::mkfifo(QFile::encodeName(fifo).constData(), 0600) == 0);
        const QString bigList = desktop.path("etc/mimeapps.list");
        // The padding alone is 4194304 bytes, the limit named in the log, so the lines before it
        // put the file just over.
        desktop.write("etc/mimeapps.list", "[Default Applications]\nvideo/mp4=big.desktop\nvideo/webm=big.desktop\n" +
                                               QByteArray(4 * 1024 * 1024, '#'));
        // For video/mp4 the entry that is a FIFO is passed over for player.desktop; video/webm is
        // not listed here and falls through to the cache in system2.
        desktop.write("system1/applications/mimeapps.list", "[Default Applications]\nvideo/mp4=fifo.desktop;player.desktop\n");
        desktop.write("system2/applications/mimeinfo.cache", "[MIME Cache]\nvideo/webm=player.desktop;\n");

        testsupport::ConsoleCapture console;
        // Looked up on a thread of its own, so that a lookup held in open() fails the test
        // (once a writer has let it go) in place of hanging it.
        std::atomic<bool> done = false;
        // Written by the lookup thread and read here only after join, so they need no lock; done
        // is the one value polled while it runs.
        QString mp4, webm;
        std::thread lookup([&] {
            mp4 = lookedUp("video/mp4");
            webm = lookedUp("video/webm");
            done = true;
        });
        const bool inTime = QTest::qWaitFor([&] { return done.load(); }, 10000);
        // Has work to do only when the lookup is stuck. Opening a FIFO for writing without
        // blocking fails while nobody reads it and succeeds once a reader waits; opening and
        // closing it lets that reader go on and see the end of the file. The lookup may then stop
        // at the next FIFO, so the round is repeated until it is done.
        while (!done) {
            for (const QString &fifo : {fifoList, fifoCache, fifoEntry}) {
                const int fd = ::open(QFile::encodeName(fifo).constData(), O_WRONLY | O_NONBLOCK);
                if (fd >= 0)
                    ::close(fd);
            }
            QTest::qWait(10);
        }
        // Joined before any check, because a failing check returns from the method, and destroying
        // a thread not yet joined ends the whole process.
        lookup.join();
        QVERIFY2(inTime, "the lookup waited on a FIFO");
        QCOMPARE(mp4, QStringLiteral("player.desktop"));
        QCOMPARE(webm, QStringLiteral("player.desktop"));
        for (const QString &fifo : {fifoList, fifoCache, fifoEntry})
            QVERIFY2(console.contains(fifo + " - it is not a regular file"), qPrintable(console.lines().join('\n')));
        QVERIFY2(console.contains(bigList + " - it is larger than 4194304 bytes"), qPrintable(console.lines().join('\n')));
    }

    void readsTheEntry()
    {
        FakeDesktop desktop;
        // The quoted path with a space is one argument. The Exec in the action group that follows
        // must not replace the main one.
        desktop.application("data/applications/browser.desktop", "\"/opt/my browser/run\" --new-window %u",
                            "Categories=Network;WebBrowser;\n[Desktop Action new]\nExec=other\n");
        desktop.application("data/applications/player.desktop", "player", "Categories=AudioVideo;Player;\n");
        const auto browser = readDesktopEntry(desktop.path("data/applications/browser.desktop"));
        QVERIFY(browser);
        // %u is kept as written; the address takes its place only when the command is built.
        QCOMPARE(browser->exec, (QStringList{"/opt/my browser/run", "--new-window", "%u"}));
        QVERIFY(browser->isWebBrowser());
        const auto player = readDesktopEntry(desktop.path("data/applications/player.desktop"));
        QVERIFY(player);
        QVERIFY(!player->isWebBrowser());
        desktop.application("data/applications/broken.desktop", "\"unclosed %u");
        QVERIFY(!readDesktopEntry(desktop.path("data/applications/broken.desktop")));
        QVERIFY(!readDesktopEntry(desktop.path("data/applications/none.desktop")));
    }

    // Exec lines read as the freedesktop desktop entry rules say; an empty command is a refused
    // entry. "<entry>" stands for the entry's own file. The keys of `extra` come before the
    // entry's own Name keys, so they win. Each row reads in a bounded time and memory, however
    // the expansion would grow.
    void buildsTheCommand_data()
    {
        QTest::addColumn<QString>("exec");
        QTest::addColumn<QString>("extra");
        QTest::addColumn<QStringList>("command");
        QTest::addColumn<QString>("reason");   // of a refused entry, in its log line
        // The space, the semicolon and the $( ) would show if the address were split or read by a
        // shell; it must come out as one argument.
        const QString a = QStringLiteral("http://127.0.0.1:9/a b;$(x)");
        const QStringList refused;
        const QString quoting = QStringLiteral("its Exec line is not quoted as desktop entries are");
        const QString quotedAddress = QStringLiteral("a quoted argument of its Exec line holds an address or file field code");
        const QString pastBounds = QStringLiteral("its Exec line expands past 128 KiB");
        const QString programName = QStringLiteral("the program's name in its Exec line holds a field code");
        QTest::newRow("url code") << "vlc --started-from-file %U" << "" << QStringList{"vlc", "--started-from-file", a} << "";
        QTest::newRow("file code") << "player %f" << "" << QStringList{"player", a} << "";
        QTest::newRow("no code: last") << "player  --fs" << "" << QStringList{"player", "--fs", a} << "";
        QTest::newRow("code inside an argument") << "player --url=%u --fs" << "" << QStringList{"player", "--url=" + a, "--fs"} << "";
        QTest::newRow("translated name") << "kdeapp -caption %c %u" << "" << QStringList{"kdeapp", "-caption", "B", a} << "";
        // Unquoted, %i becomes two arguments, and none at all when the entry has no Icon.
        QTest::newRow("icon") << "player %i %u" << "Icon=player-icon\n" << QStringList{"player", "--icon", "player-icon", a} << "";
        QTest::newRow("no icon") << "player %i %u" << "" << QStringList{"player", a} << "";
        QTest::newRow("location") << "player --entry=%k %u" << "" << QStringList{"player", "--entry=<entry>", a} << "";
        QTest::newRow("percent") << "player --title=100%% %u" << "" << QStringList{"player", "--title=100%", a} << "";
        // A deprecated code that stands alone takes its whole argument with it, while inside an
        // argument only the code goes, leaving --dir= behind.
        QTest::newRow("deprecated codes removed") << "player %d %D %n %N %v %m --dir=%d %u" << ""
                                                  << QStringList{"player", "--dir=", a} << "";
        // Two layers are undone, the file's string escapes and the quoting. In the file \s is a
        // space, so it only separates arguments and gives none of its own.
        QTest::newRow("quoted, escaped") << "\"my player\" \"say \\\"hi\\\"\" \\s %u" << ""
                                         << QStringList{"my player", "say \"hi\"", a} << "";
        // The file holds two backslashes before the dollar: the string layer makes them one, and
        // the quoting layer then reads \$ as a plain dollar.
        QTest::newRow("escaped dollar") << "sh -c \"exec player \\\\$0\" %u" << ""
                                        << QStringList{"sh", "-c", "exec player $0", a} << "";
        QTest::newRow("empty quoted argument") << "player \"\" %u" << "" << QStringList{"player", "", a} << "";
        QTest::newRow("percent in a quoted argument") << "player \"--title=100%% sure\" %u" << ""
                                                      << QStringList{"player", "--title=100% sure", a} << "";
        // Name, entry and icon codes inside quotes expand into that one argument, as the
        // long-standing entries of several desktops' players have them; no shell reads them.
        QTest::newRow("name code in a quoted argument") << "kdeapp -caption \"%c\" %u" << ""
                                                        << QStringList{"kdeapp", "-caption", "B", a} << "";
        QTest::newRow("icon and quoted name, as shipped") << "player %i -caption \"%c\" %U" << "Icon=player-icon\n"
                                                          << QStringList{"player", "--icon", "player-icon", "-caption", "B", a} << "";
        // Quotes hold an expansion together, so %i here is the single argument --icon player-icon
        // and not two.
        QTest::newRow("entry and icon codes in quoted arguments") << "player \"--entry=%k\" \"%i\" \"%i\" %u" << "Icon=player-icon\n"
                                                                  << QStringList{"player", "--entry=<entry>", "--icon player-icon", "--icon player-icon", a} << "";
        QTest::newRow("quoted codes that give nothing") << "player \"%i%m\" %u" << ""
                                                        << QStringList{"player", "", a} << "";
        // An address inside quotes could land in a shell script.
        QTest::newRow("address code in a quoted argument") << "sh -c \"player %u\"" << "" << refused << quotedAddress;
        QTest::newRow("file code in a quoted argument") << "sh -c \"exec player \\\"%f\\\"\"" << "" << refused << quotedAddress;
        QTest::newRow("list code quoted") << "player \"%U\"" << "" << refused << quotedAddress;
        QTest::newRow("list code quoted with a name code") << "sh -c \"%c %F\"" << "" << refused << quotedAddress;
        // 64 KB: a word of 16,384 %c and a name of 32 KB, half a gigabyte once expanded.
        QTest::newRow("expansion past the bounds") << "player " + QString("%c").repeated(16384)
                                                   << "Name[fr]=" + QString(32768, QLatin1Char('n')) + "\n" << refused << pastBounds;
        QTest::newRow("quoted expansion past the bounds") << "player \"" + QString("%c").repeated(16384) + "\""
                                                          << "Name[fr]=" + QString(32768, QLatin1Char('n')) + "\n" << refused << pastBounds;
        // Three times 32768 is 98304 characters, under the limit of 131072, so a long name alone
        // is no ground for refusal.
        QTest::newRow("expansion within the bounds") << "player " + QString("%c").repeated(3) + " %u"
                                                     << "Name[fr]=" + QString(32768, QLatin1Char('n')) + "\n"
                                                     << QStringList{"player", QString(3 * 32768, QLatin1Char('n')), a} << "";
        QTest::newRow("entry over a megabyte") << "player %u" << "X-Padding=" + QString(1100000, QLatin1Char('x')) + "\n"
                                               << refused << "it is larger than 1048576 bytes";
        QTest::newRow("program is a field code") << "%u --fs" << "" << refused << programName;
        QTest::newRow("program holds a field code") << "\"%c\" %u" << "" << refused << programName;
        QTest::newRow("single quotes") << "sh -c 'player %u'" << "" << refused << quoting;
        // Quotes have to go round a whole argument, and reserved characters outside quotes are
        // refused as well.
        QTest::newRow("partly quoted") << "player --title=\"a b\" %u" << "" << refused << quoting;
        QTest::newRow("reserved unquoted") << "player a;b %u" << "" << refused << quoting;
        QTest::newRow("dollar unescaped in quotes") << "sh -c \"player $0\" %u" << "" << refused << quoting;
        QTest::newRow("unclosed quote") << "\"player %u" << "" << refused << quoting;
        QTest::newRow("unknown field code") << "player %x %u" << "" << refused << "an unknown field code %x";
        QTest::newRow("lone percent") << "player 100% %u" << "" << refused << "a lone percent sign";
        QTest::newRow("lone percent, quoted") << "player \"100%\" %u" << "" << refused << "a lone percent sign";
        QTest::newRow("two address codes") << "player %u %U" << "" << refused << "more than one of %f %u %F %U";
        // %F, %U and an unquoted %i have to be arguments of their own; %u, by contrast, was
        // accepted in --url=%u.
        QTest::newRow("list code inside an argument") << "player --all=%U" << "" << refused << "%F or %U stands inside";
        QTest::newRow("icon code inside an unquoted argument") << "player --icon=%i %u" << "" << refused << "%i stands inside";
    }
    void buildsTheCommand()
    {
        QFETCH(QString, exec);
        QFETCH(QString, extra);
        QFETCH(QStringList, command);
        QFETCH(QString, reason);
        FakeDesktop desktop;
        // FakeDesktop has saved LC_ALL already and puts it back. The French locale makes %c give
        // B, or the long Name[fr] of the rows that bring their own.
        qputenv("LC_ALL", "fr_FR.UTF-8");
        desktop.write("data/applications/p.desktop", "[Desktop Entry]\nType=Application\n" + extra.toUtf8() +
                                                         "Name=A\nName[fr]=B\nExec=" + exec.toUtf8() + "\n");
        const QString entry = desktop.path("data/applications/p.desktop");
        command.replaceInStrings(QStringLiteral("<entry>"), entry);
        // Taken before the entry is read, so the check below sees what reading and building add to
        // the process's earlier peak: it has to stay under 102400 KB.
        const long peakBefore = peakMemoryKb();
        QElapsedTimer timer;
        timer.start();
        std::optional<DesktopApplication> application;
        testsupport::ConsoleCapture console;
        application = readDesktopEntry(entry);
        const QStringList built =
            application ? applicationCommand(*application, QStringLiteral("http://127.0.0.1:9/a b;$(x)")) : QStringList();
        // Generous: the unbounded expansion took seconds and a gigabyte.
        QVERIFY2(timer.elapsed() < 3000, qPrintable(QString::number(timer.elapsed()) + " ms"));
        QVERIFY2(peakMemoryKb() - peakBefore < 100 * 1024, qPrintable(QString::number(peakMemoryKb() - peakBefore) + " KB"));
        QCOMPARE(built, command);
        // A refused entry says which and why.
        const QStringList said = console.lines().filter(entry);
        if (reason.isEmpty())
            QVERIFY2(said.isEmpty(), qPrintable(said.join('\n')));
        else
            QVERIFY2(said.size() == 1 && said.first().contains(reason), qPrintable(said.join('\n')));
    }

    // The program gets the address as one argument, word for word: no shell reads it. The
    // switch that runs this program's web view unsandboxed is passed on to none of them.
    void startsTheProgram()
    {
        // A null value means the variable was unset, in which case the guard removes it again. The
        // guard also runs when a check fails and returns early.
        const QByteArray sandbox = qgetenv("QTWEBENGINE_DISABLE_SANDBOX");
        qputenv("QTWEBENGINE_DISABLE_SANDBOX", "1");
        const auto restore = qScopeGuard([&] {
            sandbox.isNull() ? qunsetenv("QTWEBENGINE_DISABLE_SANDBOX") : qputenv("QTWEBENGINE_DISABLE_SANDBOX", sandbox);
        });
        testsupport::RecordingProgram program;
        QTemporaryDir dir;
        // A shell reading the address would run the touch commands in it and create this file.
        const QString marker = dir.filePath(QStringLiteral("marker"));
        const QString address = QStringLiteral("http://127.0.0.1:9/s.mkv?a=1&b=2;touch ") + marker + QStringLiteral(" $(touch ") + marker + ")";
        QVERIFY(startProgram({program.path(), QStringLiteral("--fs")}, address));
        QCOMPARE(program.waitForArguments(), (QStringList{"--fs", address}));
        // Looked for only after the arguments have arrived, so the program has been started by
        // then.
        QVERIFY(!QFile::exists(marker));

        testsupport::RecordingProgram viaEntry;
        DesktopApplication application;
        // %U is replaced where it stands, so --last stays behind the address; startProgram above
        // adds the address at the end.
        application.exec = {viaEntry.path(), QStringLiteral("%U"), QStringLiteral("--last")};
        QVERIFY(startApplication(application, address));
        QCOMPARE(viaEntry.waitForArguments(), (QStringList{address, "--last"}));

        // So is the desktop's opener of addresses, which opens the update archive.
        testsupport::RecordingProgram opener;
        const QString openerPath = opener.dir.filePath(QStringLiteral("xdg-open"));
        // The recording program is copied under the name xdg-open and its folder put first in
        // PATH, so the search finds the copy before an installed one.
        QVERIFY(QFile::copy(opener.path(), openerPath));
        QVERIFY(QFile::setPermissions(openerPath, QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner));
        const QByteArray searchPath = qgetenv("PATH");
        qputenv("PATH", opener.dir.path().toUtf8() + ":" + searchPath);
        const auto restorePath = qScopeGuard([&] { qputenv("PATH", searchPath); });
        const QUrl archive(QStringLiteral("https://127.0.0.1:9/tarnovelle_player_mac.zip"));
        QVERIFY(openWithSystemOpener(archive));
        QCOMPARE(opener.waitForArguments(), QStringList{archive.toString()});

        for (const testsupport::RecordingProgram *started : {&program, &viaEntry, &opener}) {
            // HOME shows that the environment is passed on at all; without it, the missing switch
            // on the next line would prove little.
            QVERIFY(started->environment().contains(QStringLiteral("HOME=") + QDir::homePath()));
            QVERIFY(started->environment().filter(QStringLiteral("QTWEBENGINE_DISABLE_SANDBOX")).isEmpty());
        }

        // A program that does not exist and a command without a program both have to be reported
        // to the caller as failed starts.
        QVERIFY(!startProgram({dir.filePath(QStringLiteral("no such program"))}, address));
        QVERIFY(!startProgram({}, address));
        QVERIFY(!startApplication(DesktopApplication{}, address));
    }
};

TARNOVELLE_TEST(DesktopApplicationsTest)
#include "tst_desktop_applications.moc"
