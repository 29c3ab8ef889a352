#pragma once

#include <QList>
#include <QString>

#include <memory>

class QOffscreenSurface;
class QOpenGLContext;
class QOpenGLFramebufferObject;
struct mpv_handle;
struct mpv_render_context;

namespace benchsupport {

// A plain libmpv render-API client, the yardstick for our video view: an OpenGL context of its
// own with an offscreen framebuffer, libmpv's defaults apart from the outputs, and a loop that
// renders as soon as libmpv says a frame is there. Everything runs on the calling thread.
class PlainRenderClient {
public:
    // Options set after the outputs, in order (name, value); none keeps libmpv's defaults.
    using Options = QList<std::pair<QString, QString>>;
    explicit PlainRenderClient(Options options = {});
    ~PlainRenderClient();
    PlainRenderClient(const PlainRenderClient &) = delete;
    PlainRenderClient &operator=(const PlainRenderClient &) = delete;

    // Creates the player and its render context and opens the address: milliseconds from
    // before the player's creation to its first rendered frame, the span our view reports
    // from being given the address. -1 on failure or time-out.
    double open(const QString &address);
    // Loads another address into the open player ("loadfile", as a channel switch):
    // milliseconds to the first rendered frame of the new file. -1 on failure or time-out.
    double load(const QString &address);
    // Frees the player and its render context.
    void close();

private:
    double loadAndWait(const QString &address, qint64 startNs);

    Options m_options;
    std::unique_ptr<QOffscreenSurface> m_surface;
    std::unique_ptr<QOpenGLContext> m_context;
    std::unique_ptr<QOpenGLFramebufferObject> m_target;
    mpv_handle *m_mpv = nullptr;
    mpv_render_context *m_render = nullptr;
    void *m_wake = nullptr;  // std::atomic<bool>, set by libmpv's update callback
};

} // namespace benchsupport
