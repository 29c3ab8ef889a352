#include "support/screenshot.h"
#include "support/test_registry.h"

#include "livetv/channel_list_panel_state.h"
#include "livetv/guide_grid_state.h"
#include "livetv/live_session.h"
#include "support/temp_store.h"
#include "views/network_images.h"

#include <QQmlContext>
#include <QQuickItem>
#include <QTemporaryDir>
#include <QTest>

#include <functional>

using namespace tarnovelle;
using namespace testsupport;

namespace {

constexpr int channelCount = 200000;

std::vector<ChannelPtr> manyChannels()
{
    std::vector<ChannelPtr> channels;
    channels.reserve(channelCount);
    for (int i = 0; i < channelCount; ++i)
        channels.push_back(std::make_shared<Channel>("L", i + 1, QStringLiteral("Channel %1").arg(i + 1), QString(),
                                                     std::nullopt, 1, std::nullopt, i + 1, QStringLiteral("e%1").arg(i)));
    return channels;
}

QQuickItem *listOf(QQuickItem *root)
{
    const QList<QQuickItem *> items = root->findChildren<QQuickItem *>();
    for (QQuickItem *item : items)
        if (item->inherits("QQuickListView") && item->property("count").toInt() == channelCount)
            return item;
    return nullptr;
}

// The scroller that brings the list's rows into view.
QObject *scrollerOf(QQuickItem *root, QQuickItem *list)
{
    const QList<QObject *> objects = root->findChildren<QObject *>();
    for (QObject *object : objects)
        if (object->property("alignmentSpan").isValid() && object->property("view").value<QObject *>() == list)
            return object;
    return nullptr;
}

} // namespace

// The rows a list of live TV or of the guide reports in view decide whose programmes the next
// batch asks for. Far down a long list the list places its rows by a whole-pixel average and
// keeps its position in whole pixels, while a row's height is fractional: jumped far, the list
// must still report the rows it shows.
class RowsInViewTest : public QObject {
    Q_OBJECT
private:
    QTemporaryDir m_cache;

    // Jumps of the list to rows far apart, each row then at the top: the rows reported begin
    // with it and end a view's height below it.
    void jumpsReportTheRowsShown(QuickScene &scene, const std::function<QPair<int, int>()> &reported)
    {
        QQuickItem *list = listOf(scene.root());
        QVERIFY(list);
        // Spread over the whole list, as a viewer who jumps far again and again does.
        for (int jump = 1; jump <= 30; ++jump) {
            const int row = int((qint64(jump) * 104729) % (channelCount - 30));
            QMetaObject::invokeMethod(list, "positionViewAtIndex", Q_ARG(int, row), Q_ARG(int, 0));   // ListView.Beginning
            int shown = -1;
            QMetaObject::invokeMethod(list, "indexAt", Q_RETURN_ARG(int, shown), Q_ARG(qreal, list->width() / 2),
                                      Q_ARG(qreal, list->property("contentY").toReal() + list->height() / 2));
            QVERIFY2(shown > row && shown < row + 15, qPrintable(QStringLiteral("row %1 shows %2").arg(row).arg(shown)));
            QTRY_VERIFY2(reported().first == row && reported().second > row + 3 && reported().second < row + 15,
                         qPrintable(QStringLiteral("jumped to row %1, reported %2-%3")
                                        .arg(row)
                                        .arg(reported().first)
                                        .arg(reported().second)));
        }
    }

    // The state asks for far rows, at once and eased, as the program does when it restores a
    // channel far down a long category or goes to a search result: each row is then laid out
    // in view with its top where the alignment asked, or, at the list's end, in view above it.
    void scrollsLandOnTheRowsAsked(QuickScene &scene, QObject *state)
    {
        QQuickItem *list = listOf(scene.root());
        QVERIFY(list);
        QObject *scroller = scrollerOf(scene.root(), list);
        QVERIFY(scroller);
        const struct {
            int row;
            int durationMs;
            qreal alignment;
        } asks[] = {{150000, 0, 0.0}, {199990, 0, 0.0}, {120000, 0, 0.5}, {199999, 0, 0.0}, {100000, 300, 0.0},
                    {180000, 300, 0.4}, {199995, 300, 0.0}, {150003, 300, 0.0}, {150001, 300, 0.0}, {5, 300, 0.0}};
        for (const auto &ask : asks) {
            QMetaObject::invokeMethod(state, "scrollRequested", Q_ARG(int, ask.row), Q_ARG(int, ask.durationMs),
                                      Q_ARG(qreal, ask.alignment));
            QTRY_VERIFY(!scroller->property("running").toBool());
            const QString where = QStringLiteral("row %1 asked in %2 ms at %3").arg(ask.row).arg(ask.durationMs).arg(ask.alignment);
            QQuickItem *item = nullptr;
            QTRY_VERIFY2(QMetaObject::invokeMethod(list, "itemAtIndex", Q_RETURN_ARG(QQuickItem *, item), Q_ARG(int, ask.row))
                             && item,
                         qPrintable(where + QStringLiteral(": not laid out")));
            const qreal top = item->y() - list->property("contentY").toReal();
            const qreal leading = scroller->property("leading").toReal();
            const qreal span = scroller->property("alignmentSpan").toReal();
            QVERIFY2(top >= leading - 1 && top + item->height() <= list->height() + 1,
                     qPrintable(where + QStringLiteral(": its top at %1 of %2").arg(top).arg(list->height())));
            if (!list->property("atYEnd").toBool())
                QVERIFY2(qAbs(top - (leading + ask.alignment * span)) <= 1,
                         qPrintable(where + QStringLiteral(": its top at %1, asked at %2").arg(top).arg(leading + ask.alignment * span)));
        }
    }

    // The view in its scene, bound to its state by name; the scene's error when it cannot load.
    QString load(QuickScene &scene, const char *name, QObject *state, const char *qml)
    {
        installViewSupport(scene.engine(), m_cache.path());
        scene.engine().rootContext()->setContextProperty(QString::fromLatin1(name), state);
        return scene.loadData(QByteArray("import Tarnovelle.LiveTv\n") + qml) ? QString() : scene.error();
    }

private Q_SLOTS:
    void initTestCase() { QVERIFY(m_cache.isValid()); }

    void guideRowsAfterFarJumps()
    {
        TempStore temp;
        GuideGridState grid(temp.store(), {});
        QuickScene scene(QSize(1280, 720));
        const QString error = load(scene, "gridState", &grid, "GuideGrid { grid: gridState }");
        QVERIFY2(error.isEmpty(), qPrintable(error));
        grid.update(manyChannels(), nullptr, nullptr);
        jumpsReportTheRowsShown(scene, [&] { return qMakePair(grid.firstRowInView(), grid.lastRowInView()); });
    }

    void guideScrollsToFarRows()
    {
        TempStore temp;
        GuideGridState grid(temp.store(), {});
        QuickScene scene(QSize(1280, 720));
        const QString error = load(scene, "gridState", &grid, "GuideGrid { grid: gridState }");
        QVERIFY2(error.isEmpty(), qPrintable(error));
        grid.update(manyChannels(), nullptr, nullptr);
        scrollsLandOnTheRowsAsked(scene, &grid);
    }

    void channelListRowsAfterFarJumps()
    {
        LiveSession session;
        session.setChannels(manyChannels());
        ChannelListPanelState panel(session);
        panel.start();
        QuickScene scene(QSize(640, 720));
        const QString error = load(scene, "panelState", &panel, "ChannelListPanel { panel: panelState }");
        QVERIFY2(error.isEmpty(), qPrintable(error));
        jumpsReportTheRowsShown(scene, [&] { return qMakePair(panel.firstRowInView(), panel.lastRowInView()); });
    }

    void channelListScrollsToFarRows()
    {
        LiveSession session;
        session.setChannels(manyChannels());
        ChannelListPanelState panel(session);
        panel.start();
        QuickScene scene(QSize(640, 720));
        const QString error = load(scene, "panelState", &panel, "ChannelListPanel { panel: panelState; topInset: 40 }");
        QVERIFY2(error.isEmpty(), qPrintable(error));
        scrollsLandOnTheRowsAsked(scene, &panel);
    }
};

TARNOVELLE_TEST(RowsInViewTest)
#include "tst_rows_in_view.moc"
