/*
 * Measures how long a bare libmpv client takes to put the first picture of a file into an
 * offscreen framebuffer. Opening builds a new player and render context and then loads the file; a
 * later load reuses both, so its time leaves the set-up out. Both end in one loop that drains
 * player events, waits for the update callback's flag and renders. The OpenGL context must be
 * current on the calling thread throughout.
 */
#include "support/plain_render_client.h"

#include "support/bench_figures.h"

#include <QCoreApplication>
#include <QElapsedTimer>
#include <QOffscreenSurface>
#include <QOpenGLContext>
#include <QOpenGLFramebufferObject>
#include <QOpenGLFunctions>
#include <QThread>

#include <mpv/client.h>
#include <mpv/render_gl.h>

#include <atomic>

namespace benchsupport {

namespace {

constexpr qint64 timeoutMs = 20000;

std::atomic<bool> &wakeFlag(void *wake)
{
    return *static_cast<std::atomic<bool> *>(wake);
}

} // namespace

PlainRenderClient::PlainRenderClient(Options options)
    : m_options(std::move(options)), m_surface(std::make_unique<QOffscreenSurface>()), m_context(std::make_unique<QOpenGLContext>()),
      m_wake(new std::atomic<bool>(false))
{
    m_surface->create();
    // On failure the framebuffer stays null, which is how open() later knows that it cannot run.
    if (!m_context->create() || !m_context->makeCurrent(m_surface.get()))
        return;
    m_target = std::make_unique<QOpenGLFramebufferObject>(960, 540);
}

PlainRenderClient::~PlainRenderClient()
{
    // The player goes first, then the framebuffer while its context is current; the context itself
    // is destroyed after this body, with the members.
    close();
    if (m_context->makeCurrent(m_surface.get())) {
        m_target.reset();
        m_context->doneCurrent();
    }
    delete static_cast<std::atomic<bool> *>(m_wake);
}

void PlainRenderClient::close()
{
    // libmpv requires the render context to be freed before the player is destroyed, and with its
    // OpenGL context current, as it releases OpenGL objects.
    if (m_render) {
        m_context->makeCurrent(m_surface.get());
        mpv_render_context_free(m_render);
        m_render = nullptr;
    }
    if (m_mpv) {
        mpv_terminate_destroy(m_mpv);
        m_mpv = nullptr;
    }
    m_context->doneCurrent();
}

double PlainRenderClient::open(const QString &address)
{
    close();
    if (!m_target || !m_context->makeCurrent(m_surface.get()))
        return -1;
    const qint64 start = steadyNs();
    m_mpv = mpv_create();
    mpv_set_option_string(m_mpv, "vo", "libmpv");
    mpv_set_option_string(m_mpv, "ao", "null");
    mpv_set_option_string(m_mpv, "config", "no");
    mpv_set_option_string(m_mpv, "ytdl", "no");
    mpv_set_option_string(m_mpv, "load-scripts", "no");
    // Set after the defaults above, so an option of the same name replaces them, and before
    // mpv_initialize(), after which some options no longer take effect.
    for (const auto &[name, value] : m_options)
        mpv_set_option_string(m_mpv, name.toUtf8().constData(), value.toUtf8().constData());
    mpv_initialize(m_mpv);
    mpv_opengl_init_params gl{[](void *, const char *name) -> void * {
                                  return reinterpret_cast<void *>(QOpenGLContext::currentContext()->getProcAddress(name));
                              },
                              nullptr};
    mpv_render_param create[] = {{MPV_RENDER_PARAM_API_TYPE, const_cast<char *>(MPV_RENDER_API_TYPE_OPENGL)},
                                 {MPV_RENDER_PARAM_OPENGL_INIT_PARAMS, &gl},
                                 {MPV_RENDER_PARAM_INVALID, nullptr}};
    if (mpv_render_context_create(&m_render, m_mpv, create) < 0) {
        m_render = nullptr;
        close();
        return -1;
    }
    // libmpv may call this from any thread and forbids calling its API from within, so the
    // callback just raises a flag for the loop.
    mpv_render_context_set_update_callback(
        m_render, [](void *wake) { wakeFlag(wake).store(true); }, m_wake);
    return loadAndWait(address, start);
}

double PlainRenderClient::load(const QString &address)
{
    if (!m_render || !m_context->makeCurrent(m_surface.get()))
        return -1;
    return loadAndWait(address, steadyNs());
}

double PlainRenderClient::loadAndWait(const QString &address, qint64 startNs)
{
    const QByteArray url = address.toUtf8();
    const char *args[] = {"loadfile", url.constData(), nullptr};
    mpv_command(m_mpv, args);
    // Frames before the new file is loaded are the previous file's.
    bool loaded = false;
    bool ended = false;
    QElapsedTimer limit;
    limit.start();
    while (!ended && limit.elapsed() < timeoutMs) {
        QCoreApplication::processEvents();
        // A zero timeout empties the event queue without blocking, so rendering is not held up.
        for (mpv_event *event = mpv_wait_event(m_mpv, 0); event->event_id != MPV_EVENT_NONE;
             event = mpv_wait_event(m_mpv, 0)) {
            loaded = loaded || event->event_id == MPV_EVENT_FILE_LOADED;
            // When a file replaces another, the old file's end event comes before the new one's
            // load event and must not stop the wait.
            ended = ended || (loaded && event->event_id == MPV_EVENT_END_FILE);
        }
        // Cleared before the update is asked for, so a wake-up that arrives during rendering is
        // kept for the next pass.
        if (!wakeFlag(m_wake).exchange(false)) {
            QThread::usleep(200);
            continue;
        }
        if (!(mpv_render_context_update(m_render) & MPV_RENDER_UPDATE_FRAME))
            continue;
        mpv_render_frame_info info{};
        mpv_render_param query{MPV_RENDER_PARAM_NEXT_FRAME_INFO, &info};
        mpv_render_context_get_info(m_render, query);
        // Redraws and repeats show a picture already drawn and do not count as the new file's
        // first frame.
        const bool newPicture = (info.flags & MPV_RENDER_FRAME_INFO_PRESENT)
                                && !(info.flags & (MPV_RENDER_FRAME_INFO_REDRAW | MPV_RENDER_FRAME_INFO_REPEAT));
        mpv_opengl_fbo fbo{int(m_target->handle()), m_target->width(), m_target->height(), 0};
        int flip = 1;
        mpv_render_param params[] = {{MPV_RENDER_PARAM_OPENGL_FBO, &fbo},
                                     {MPV_RENDER_PARAM_FLIP_Y, &flip},
                                     {MPV_RENDER_PARAM_INVALID, nullptr}};
        // Frames that do not count are rendered as well, so that the player can move on to the
        // next.
        mpv_render_context_render(m_render, params);
        // Waits until the drawing commands are complete, so the measured time includes the drawing
        // itself.
        m_context->functions()->glFinish();
        if (loaded && newPicture)
            return msSince(startNs, steadyNs());
    }
    return -1;
}

} // namespace benchsupport
