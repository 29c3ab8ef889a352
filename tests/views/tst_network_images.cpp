/*
 * Checks which addresses a network picture view fetches, how wide it decodes pictures, when it
 * shows its error view and where it keeps what was downloaded. The plain functions are tested from
 * data rows, while the view tests load the small scene written by viewsQml and look up its items
 * by object name. A fixture server answers the downloads, and the length of its request list tells
 * a network fetch from a cached one. Every scene's engine is given a temporary cache folder before
 * its QML is loaded.
 */
#include "support/test_registry.h"

#include "support/fixture_server.h"
#include "support/screenshot.h"

#include "views/network_images.h"

#include <QDirIterator>
#include <QImage>
#include <QNetworkAccessManager>
#include <QNetworkReply>
#include <QQuickItem>
#include <QTemporaryDir>
#include <QTest>

#include <cmath>

using namespace tarnovelle;
using namespace testsupport;

namespace {

// A flat picture of the given size is enough: the tests look only at its decoded width and its
// bytes, not at what it shows.
QByteArray pngBytes(QSize size)
{
    QImage image(size, QImage::Format_RGB32);
    image.fill(Qt::darkCyan);
    return pngOf(image);
}

// Counts at every depth, so the result does not depend on how the cache arranges its subfolders.
int filesIn(const QString &directory)
{
    int count = 0;
    QDirIterator it(directory, QDir::Files, QDirIterator::Subdirectories);
    while (it.hasNext()) {
        // hasNext() does not advance, so without this call the loop would never end.
        it.next();
        ++count;
    }
    return count;
}

// The root item counts loadFailed signals in `errors`, so a test can tell one failure from
// several. The height of 162 fixes the decode width the cache test expects. The address lands
// inside single quotes, so it must not contain one.
QByteArray viewsQml(const QString &url, const QString &extra = QString())
{
    return QStringLiteral("import QtQuick\nimport Tarnovelle.Views\n"
                          "Item {\n"
                          "  property int errors: 0\n"
                          "  NetworkImageView { objectName: 'view'; url: '%1'; fixedHeight: 162; fixedWidth: 200\n"
                          "    onLoadFailed: errors++\n"
                          "    errorImage: Component { Rectangle { objectName: 'errorView'; color: 'grey' } } }\n"
                          "  %2\n"
                          "}\n")
        .arg(url, extra)
        .toUtf8();
}

// Finds the picture among the view's direct children, or returns null. The class name is matched
// by its start because QML may append a suffix to the name of a type it extends.
QQuickItem *pictureOf(QQuickItem *view)
{
    for (QQuickItem *child : view->childItems()) {
        if (QByteArray(child->metaObject()->className()).startsWith("QQuickImage"))
            return child;
    }
    return nullptr;
}

} // namespace

// Qt Test runs each function ending in _data first, then calls its namesake once per row.
class NetworkImagesTest : public QObject {
    Q_OBJECT
private Q_SLOTS:
    void onlyAbsoluteWebAddressesAreFetched_data()
    {
        QTest::addColumn<QString>("address");
        QTest::addColumn<bool>("fetchable");
        QTest::newRow("http") << "http://127.0.0.1:8080/logo.png" << true;
        // Schemes are case-insensitive, so capitals must not turn a web address away.
        QTest::newRow("https upper case") << "HTTPS://images.example/w300/p.jpg" << true;
        QTest::newRow("empty") << "" << false;
        QTest::newRow("one character") << "a" << false;
        QTest::newRow("relative path") << "images/logo.png" << false;
        QTest::newRow("absolute path") << "/etc/passwd" << false;
        QTest::newRow("file") << "file:///etc/passwd" << false;
        QTest::newRow("resource") << "qrc:/Tarnovelle/Views/AppText.qml" << false;
        QTest::newRow("image provider") << "image://provider/x" << false;
        QTest::newRow("data") << "data:image/png;base64,iVBORw0KGgo=" << false;
        QTest::newRow("ftp") << "ftp://127.0.0.1/x.png" << false;
        // These last two rows each lack one needed part: this one has a scheme without a host, the
        // next a host without a scheme.
        QTest::newRow("no host") << "http:///x.png" << false;
        QTest::newRow("scheme relative") << "//127.0.0.1/x.png" << false;
    }
    void onlyAbsoluteWebAddressesAreFetched()
    {
        QFETCH(QString, address);
        QFETCH(bool, fetchable);
        QCOMPARE(isFetchableImageAddress(address), fetchable);
    }

    void decodesAtTheHeightTimesOnePointTwo_data()
    {
        QTest::addColumn<double>("height");
        QTest::addColumn<int>("width");
        QTest::newRow("programme picture") << 162.0 << 194;
        // 108 x 1.2 is 129.6 and 129 is expected, so the width is cut down, not rounded. Likewise
        // 162 gives 194.4 and then 194.
        QTest::newRow("series picture") << 108.0 << 129;
        QTest::newRow("poster") << 270.0 << 324;
        // Not a number stands for a view without a height, which gets the fixed width 100.
        QTest::newRow("none") << double(NAN) << 100;
    }
    void decodesAtTheHeightTimesOnePointTwo()
    {
        QFETCH(double, height);
        QFETCH(int, width);
        QCOMPARE(imageDecodeWidth(height), width);
    }

    void addressesThatAreNotFetchedShowTheErrorView_data()
    {
        QTest::addColumn<QString>("address");
        QTest::newRow("empty") << "";
        QTest::newRow("one character") << "a";
        QTest::newRow("local file") << "file:///etc/hostname";
    }
    void addressesThatAreNotFetchedShowTheErrorView()
    {
        QFETCH(QString, address);
        FixtureServer server;
        QTemporaryDir cache;
        QuickScene scene;
        installViewSupport(scene.engine(), cache.path());
        QVERIFY2(scene.loadData(viewsQml(address)), qPrintable(scene.error()));
        QQuickItem *view = scene.root()->findChild<QQuickItem *>(QStringLiteral("view"));
        // Nothing is waited for after loading, so the view must refuse the address while it is
        // being created.
        QVERIFY(view->property("failed").toBool());
        QCOMPARE(scene.root()->property("errors").toInt(), 1);
        QVERIFY(scene.root()->findChild<QQuickItem *>(QStringLiteral("errorView")));
        // The inner picture must not receive the refused address, since a QML Image would open a
        // local file by itself.
        QCOMPARE(pictureOf(view)->property("source").toUrl(), QUrl());
        scene.settle(100);   // does not happen: a while on, still no request reached the server
        QCOMPARE(server.requests().size(), 0);
    }

    void failedDownloadShowsTheErrorView()
    {
        FixtureServer server;
        server.on("GET", QStringLiteral("/missing.png"), textResponse("no", 404));
        QTemporaryDir cache;
        QuickScene scene;
        installViewSupport(scene.engine(), cache.path());
        QVERIFY2(scene.loadData(viewsQml(server.baseUrl() + QStringLiteral("/missing.png"))), qPrintable(scene.error()));
        // Unlike a refused address, a failed download is reported only after the server has
        // answered, hence the wait.
        QVERIFY(scene.waitUntil([&] { return scene.root()->property("errors").toInt() == 1; }));
        QVERIFY(scene.root()->findChild<QQuickItem *>(QStringLiteral("errorView")));
        QCOMPARE(server.requests().size(), 1);
    }

    // A picture is decoded at 1.2 x the view's height and kept in memory for the next view of
    // the same address, even in another engine.
    void picturesComeFromTheMemoryCache()
    {
        FixtureServer server;
        ScriptedResponse picture;
        picture.body = pngBytes(QSize(300, 450));
        picture.contentType = "image/png";
        server.on("GET", QStringLiteral("/poster.png"), picture);
        const QString url = server.baseUrl() + QStringLiteral("/poster.png");
        QTemporaryDir cache;
        QuickScene scene;
        installViewSupport(scene.engine(), cache.path());
        QVERIFY2(scene.loadData(viewsQml(url)), qPrintable(scene.error()));
        QQuickItem *view = scene.root()->findChild<QQuickItem *>(QStringLiteral("view"));
        QVERIFY(scene.waitUntil([&] { return view->property("status").toInt() == 1; }));
        QCOMPARE(view->property("decodeWidth").toInt(), 194);
        // The picture is 300 wide on the server, so an implicit width of 194 shows that it was
        // really decoded smaller, not just drawn smaller.
        QCOMPARE(pictureOf(view)->implicitWidth(), 194.0);
        QCOMPARE(server.requests().size(), 1);
        QCOMPARE(scene.root()->property("errors").toInt(), 0);

        // The first scene stays open while this one loads the same address through its own engine.
        QuickScene second;
        installViewSupport(second.engine(), cache.path());
        QVERIFY2(second.loadData(viewsQml(url)), qPrintable(second.error()));
        QQuickItem *again = second.root()->findChild<QQuickItem *>(QStringLiteral("view"));
        QVERIFY(second.waitUntil([&] { return again->property("status").toInt() == 1; }));
        // No revalidation either: the answer carried no cache headers, so only memory served it.
        QCOMPARE(server.requests().size(), 1);
    }

    // The engine's network access keeps pictures on disk under the given folder, so a new
    // start finds them there.
    void picturesComeFromTheDiskCache()
    {
        FixtureServer server;
        ScriptedResponse picture;
        picture.body = pngBytes(QSize(30, 45));
        picture.contentType = "image/png";
        // Keeps the answer fresh for an hour, so the second fetch may use the stored copy without
        // asking the server.
        picture.headers = {{"Cache-Control", "max-age=3600"}};
        server.on("GET", QStringLiteral("/logo.png"), picture);
        const QUrl url(server.baseUrl() + QStringLiteral("/logo.png"));
        QTemporaryDir cache;
        // Each call builds a new factory and manager, as a new start would, so the two fetches
        // share only the cache folder. A failed check in here leaves just the lambda, and the
        // caller's test of `fromCache` then has to catch it.
        auto fetch = [&](bool *fromCache) {
            CachedNetworkAccessManagerFactory factory(cache.path());
            QObject owner;
            QNetworkAccessManager *manager = factory.create(&owner);
            QNetworkReply *reply = manager->get(QNetworkRequest(url));
            QVERIFY(QTest::qWaitFor([&] { return reply->isFinished(); }, 5000));
            QCOMPARE(reply->error(), QNetworkReply::NoError);
            QCOMPARE(reply->readAll(), picture.body);
            *fromCache = reply->attribute(QNetworkRequest::SourceIsFromCacheAttribute).toBool();
        };
        // Starts as true so that a first fetch that stops early fails the next check. Before the
        // second fetch it is false, which guards that one the same way.
        bool fromCache = true;
        fetch(&fromCache);
        QVERIFY(!fromCache);
        QVERIFY(filesIn(cache.path()) >= 1);
        fetch(&fromCache);
        QVERIFY(fromCache);
        QCOMPARE(server.requests().size(), 1);
        QVERIFY(defaultImageCacheDirectory().endsWith(QLatin1String("/images")));
    }
};

TARNOVELLE_TEST(NetworkImagesTest)
#include "tst_network_images.moc"
