#include "player/video_surface.h"

#include "player/logging.h"
#include "player/mpv_player.h"

#include <QOpenGLContext>
#include <QOpenGLFunctions>
#include <QOpenGLFramebufferObject>
#include <QQuickWindow>
#include <QRunnable>

#include <mpv/render_gl.h>

#include <atomic>
#include <chrono>

namespace tarnovelle {

// Lets a job on the render thread reach the item's renderer while it exists; the pointer is
// set and cleared on the render thread.
struct VideoSurface::RendererLink {
    std::atomic<QQuickFramebufferObject::Renderer *> renderer{nullptr};
};

namespace {

void *glProcAddress(void *, const char *name)
{
    QOpenGLContext *context = QOpenGLContext::currentContext();
    return context ? reinterpret_cast<void *>(context->getProcAddress(QByteArray(name))) : nullptr;
}

// Lives on the render thread. Creates the render context there and frees it there, before its
// share of the handle (and with it possibly the player) goes.
class MpvRenderer : public QQuickFramebufferObject::Renderer {
public:
    explicit MpvRenderer(std::shared_ptr<VideoSurface::RendererLink> link) : m_link(std::move(link))
    {
        m_link->renderer = this;
    }
    ~MpvRenderer() override
    {
        m_link->renderer = nullptr;
        release();
    }

    // On the render thread: draws the item's framebuffer again with the next frame of the
    // scene, without waiting for the interface thread to synchronise one. libmpv also calls
    // back when it only has work for this thread (done here by the update call) or nothing new
    // to show; a scene frame then would only hold the next picture back behind its swap.
    void renderAgain()
    {
        if (m_context && !(mpv_render_context_update(m_context) & MPV_RENDER_UPDATE_FRAME))
            return;
        update();
    }

    void synchronize(QQuickFramebufferObject *item) override
    {
        auto *surface = static_cast<VideoSurface *>(item);
        m_item = surface;
        if (surface->handle() != m_handle) {
            release();
            m_handle = surface->handle();
        }
    }

    QOpenGLFramebufferObject *createFramebufferObject(const QSize &size) override
    {
        return new QOpenGLFramebufferObject(size);
    }

    void render() override
    {
        QOpenGLFramebufferObject *target = framebufferObject();
        if (!m_context && m_handle)
            createContext();
        if (!m_context) {
            clear(target);
            return;
        }
        const bool newFrame = (mpv_render_context_update(m_context) & MPV_RENDER_UPDATE_FRAME) != 0;
        bool newPicture = false;
        if (newFrame) {
            mpv_render_frame_info info{};
            mpv_render_param query{MPV_RENDER_PARAM_NEXT_FRAME_INFO, &info};
            mpv_render_context_get_info(m_context, query);
            newPicture = (info.flags & MPV_RENDER_FRAME_INFO_PRESENT)
                         && !(info.flags & (MPV_RENDER_FRAME_INFO_REDRAW | MPV_RENDER_FRAME_INFO_REPEAT));
        }
        mpv_opengl_fbo fbo{int(target->handle()), target->width(), target->height(), 0};
        int flip = 0;
        mpv_render_param params[] = {{MPV_RENDER_PARAM_OPENGL_FBO, &fbo},
                                     {MPV_RENDER_PARAM_FLIP_Y, &flip},
                                     {MPV_RENDER_PARAM_INVALID, nullptr}};
        mpv_render_context_render(m_context, params);
        const qint64 renderedAt = std::chrono::steady_clock::now().time_since_epoch() / std::chrono::nanoseconds(1);
        // The first picture of each media the player has loaded is announced once. A picture
        // drawn before the interface thread has seen its media load waits for the next one.
        const qint64 media = qint64(m_handle->mediaSerial());
        if (newPicture && media > 0 && media != m_reportedMedia) {
            m_reportedMedia = media;
            QPointer<VideoSurface> item = m_item;
            QMetaObject::invokeMethod(
                m_item.data(), [item, renderedAt] { if (item) item->markFrameShown(renderedAt); }, Qt::QueuedConnection);
        }
    }

private:
    static void clear(QOpenGLFramebufferObject *target)
    {
        QOpenGLContext *context = QOpenGLContext::currentContext();
        if (!context)
            return;
        target->bind();
        auto *gl = context->functions();
        gl->glClearColor(0, 0, 0, 1);
        gl->glClear(GL_COLOR_BUFFER_BIT);
    }

    void createContext()
    {
        mpv_opengl_init_params gl{glProcAddress, nullptr};
        // No advanced control: with it libmpv's decoder allocates its pictures through this
        // thread (direct rendering), and each allocation waits for the next frame of the scene,
        // which holds the first picture back by several frames.
        mpv_render_param params[] = {{MPV_RENDER_PARAM_API_TYPE, const_cast<char *>(MPV_RENDER_API_TYPE_OPENGL)},
                                     {MPV_RENDER_PARAM_OPENGL_INIT_PARAMS, &gl},
                                     {MPV_RENDER_PARAM_INVALID, nullptr}};
        if (const int result = mpv_render_context_create(&m_context, m_handle->get(), params); result < 0) {
            qCWarning(lcPlayer) << "libmpv render context failed:" << mpv_error_string(result);
            m_context = nullptr;
            m_handle.reset();
            return;
        }
        // Called on libmpv's threads: only ask the item for a new frame on the interface thread.
        m_updateTarget = new QPointer<VideoSurface>(m_item);
        mpv_render_context_set_update_callback(
            m_context,
            [](void *target) {
                const QPointer<VideoSurface> item = *static_cast<QPointer<VideoSurface> *>(target);
                QMetaObject::invokeMethod(
                    QCoreApplication::instance(), [item] { if (item) item->renderNextPicture(); }, Qt::QueuedConnection);
            },
            m_updateTarget);
        m_reportedMedia = -1;
        m_handle->renderContextCreated();
    }

    void release()
    {
        if (m_context) {
            mpv_render_context_free(m_context);
            m_context = nullptr;
        }
        delete m_updateTarget;
        m_updateTarget = nullptr;
        m_handle.reset();
    }

    std::shared_ptr<MpvHandle> m_handle;
    mpv_render_context *m_context = nullptr;
    std::shared_ptr<VideoSurface::RendererLink> m_link;
    QPointer<VideoSurface> m_item;
    QPointer<VideoSurface> *m_updateTarget = nullptr;
    qint64 m_reportedMedia = -1;  // media serial of the last picture announced
};

} // namespace

VideoSurface::VideoSurface(QQuickItem *parent)
    : QQuickFramebufferObject(parent), m_rendererLink(std::make_shared<RendererLink>())
{
    // libmpv renders with the origin at the bottom.
    setMirrorVertically(true);
}

VideoSurface::~VideoSurface() = default;

QQuickFramebufferObject::Renderer *VideoSurface::createRenderer() const
{
    return new MpvRenderer(m_rendererLink);
}

void VideoSurface::renderNextPicture()
{
    // With a renderer in place a job on the render thread redraws the framebuffer at once; the
    // item's update() would wait for the window's next update request and synchronisation.
    QQuickWindow *view = window();
    if (!view || !m_rendererLink->renderer.load()) {
        update();
        return;
    }
    struct RenderAgain : QRunnable {
        explicit RenderAgain(std::shared_ptr<RendererLink> link) : link(std::move(link)) {}
        void run() override
        {
            if (auto *renderer = static_cast<MpvRenderer *>(link->renderer.load()))
                renderer->renderAgain();
        }
        std::shared_ptr<RendererLink> link;
    };
    view->scheduleRenderJob(new RenderAgain(m_rendererLink), QQuickWindow::NoStage);
}

QObject *VideoSurface::player() const
{
    return m_player.data();
}

void VideoSurface::setPlayer(QObject *player)
{
    auto *mpv = qobject_cast<MpvPlayer *>(player);
    if (mpv == m_player && (mpv ? mpv->handle() : nullptr) == m_handle)
        return;
    m_player = mpv;
    m_handle = mpv ? mpv->handle() : nullptr;
    if (m_frameShown) {
        m_frameShown = false;
        Q_EMIT frameShownChanged();
    }
    if (mpv)
        connect(mpv, &QObject::destroyed, this, [this] { setPlayer(nullptr); });
    Q_EMIT playerChanged();
    update();
}

void VideoSurface::markFrameShown(qint64 renderedAtNs)
{
    if (!m_frameShown) {
        m_frameShown = true;
        Q_EMIT frameShownChanged();
    }
    Q_EMIT frameRendered(renderedAtNs);
}

} // namespace tarnovelle
