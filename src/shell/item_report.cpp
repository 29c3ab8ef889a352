/*
 * Once installed, logs where named items are drawn when the process gets SIGUSR1. The signal
 * handler only writes a byte into a socket pair; the other end wakes a notifier in the Qt event
 * loop, and the item tree is walked there. The walk goes down from each visible Quick window's
 * content item, narrowing clip and opacity on the way.
 */
#include "shell/item_report.h"

#include "shell/logging.h"

#include <QGuiApplication>
#include <QQuickItem>
#include <QQuickWindow>
#include <QSocketNotifier>

#include <csignal>
#include <sys/socket.h>
#include <unistd.h>

namespace tarnovelle {

namespace {

// The handler writes to end 0, the notifier reads end 1; a non-negative end 0 also marks the
// report as installed.
int reportPipe[2] = {-1, -1};

void askForReport(int)
{
    const char byte = 1;
    // A signal handler may only write; the interface thread reads and reports.
    [[maybe_unused]] const auto written = ::write(reportPipe[0], &byte, 1);
}

void reportItems(QQuickItem *item, QRectF clip, qreal opacity)
{
    if (!item->isVisible())
        return;
    // Opacity multiplies down the tree: 0.1 in a parent and 0.05 in its child give 0.005, which
    // skips the child's whole subtree.
    opacity *= item->opacity();
    // A page stack moving its pages takes no clicks meanwhile: nothing in it is reported.
    if (opacity <= 0.01 || item->property("busy").toBool())
        return;
    // An item at x -20, 100 wide, in a window starting at 0 is reported at x 0, 80 wide.
    const QRectF drawn = item->mapRectToScene(QRectF(0, 0, item->width(), item->height())) & clip;
    if (!item->objectName().isEmpty() && !drawn.isEmpty())
        qCInfo(lcShell).noquote() << "item" << item->objectName() << qRound(drawn.x()) << qRound(drawn.y())
                                  << qRound(drawn.width()) << qRound(drawn.height());
    if (item->clip())
        clip &= item->mapRectToScene(QRectF(0, 0, item->width(), item->height()));
    QList<QQuickItem *> children = item->childItems();
    // Children of equal z must keep their order, since the later one is drawn on top.
    std::stable_sort(children.begin(), children.end(), [](QQuickItem *a, QQuickItem *b) { return a->z() < b->z(); });
    for (QQuickItem *child : children)
        reportItems(child, clip, opacity);
}

void report()
{
    for (QWindow *window : QGuiApplication::topLevelWindows()) {
        auto *quick = qobject_cast<QQuickWindow *>(window);
        if (quick && quick->isVisible())
            reportItems(quick->contentItem(), QRectF(QPointF(0, 0), quick->size()), 1.0);
    }
    qCInfo(lcShell) << "item report done";
}

} // namespace

void installItemReport()
{
    if (qEnvironmentVariableIsEmpty("TARNOVELLE_ITEM_REPORT") || reportPipe[0] >= 0)
        return;
    if (::socketpair(AF_UNIX, SOCK_STREAM, 0, reportPipe) != 0)
        return;
    auto *notifier = new QSocketNotifier(reportPipe[1], QSocketNotifier::Read, qApp);
    QObject::connect(notifier, &QSocketNotifier::activated, qApp, [] {
        char byte = 0;
        // Bytes left unread wake the notifier again, so each one gets its own report.
        if (::read(reportPipe[1], &byte, 1) == 1)
            report();
    });
    struct sigaction action = {};
    action.sa_handler = &askForReport;
    sigemptyset(&action.sa_mask);
    action.sa_flags = SA_RESTART;
    ::sigaction(SIGUSR1, &action, nullptr);
}

} // namespace tarnovelle
