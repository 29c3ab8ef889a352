/*
 * Serves two forms of the test clip over HTTP from a server that lives on a worker thread. The
 * constructor checks both clips, starts the thread and registers the addresses there through a
 * blocking call, so the lambda can borrow its locals by reference. The destructor deletes the
 * server on that same thread before stopping it. Building an address needs no call across threads,
 * since the base URL was stored during construction.
 */
#include "support/loopback_clips.h"

#include "support/fixture_server.h"
#include "support/media_clip.h"

#include <QMetaObject>

namespace benchsupport {

LoopbackClips::LoopbackClips()
{
    const testsupport::MediaClip ts = testsupport::mediaClip(testsupport::ClipKind::MpegTs);
    const testsupport::MediaClip hls = testsupport::mediaClip(testsupport::ClipKind::Hls);
    if (!ts.isValid() || !hls.isValid())
        return;
    m_thread.start();
    // The server and its sockets belong to the thread they are made on.
    m_home = std::make_unique<QObject>();
    // Moved before the call below, because a blocking queued call to an object of the calling
    // thread would deadlock.
    m_home->moveToThread(&m_thread);
    QMetaObject::invokeMethod(
        m_home.get(),
        [&] {
            m_server = new testsupport::FixtureServer;
            for (int channel = 1; channel <= channelCount; ++channel) {
                m_server->serveFile(QStringLiteral("/live/bench/pw/%1.ts").arg(channel), ts.mainPath(), "video/mp2t");
                for (const QString &file : hls.files) {
                    const QByteArray type = file.endsWith(QLatin1String(".m3u8")) ? "application/vnd.apple.mpegurl"
                                                                                   : "video/mp2t";
                    m_server->serveFile(QStringLiteral("/hls/%1/").arg(channel) + file,
                                        hls.directory + QLatin1Char('/') + file, type);
                }
            }
            m_baseUrl = m_server->baseUrl();
        },
        Qt::BlockingQueuedConnection);
    m_valid = true;
}

LoopbackClips::~LoopbackClips()
{
    // Null when the constructor returned early; the thread then never started, and quit() and
    // wait() return at once.
    if (m_home) {
        QThread *here = QThread::currentThread();
        QMetaObject::invokeMethod(
            m_home.get(),
            [this, here] {
                delete m_server;
                // An object can be pushed to another thread only from the one it lives on, so this
                // happens before that thread stops.
                m_home->moveToThread(here);
            },
            Qt::BlockingQueuedConnection);
    }
    m_thread.quit();
    m_thread.wait();
}

QString LoopbackClips::address(Form form, int channel) const
{
    if (form == Form::MpegTs)
        return m_baseUrl + QStringLiteral("/live/bench/pw/%1.ts").arg(channel);
    return m_baseUrl + QStringLiteral("/hls/%1/clip.m3u8").arg(channel);
}

} // namespace benchsupport
