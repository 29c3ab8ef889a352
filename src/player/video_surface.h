#pragma once

#include <QPointer>
#include <QQuickFramebufferObject>
#include <QtQml/qqmlregistration.h>

#include <memory>

namespace tarnovelle {

class MpvHandle;
class MpvPlayer;

// Draws the frames of one libmpv player into the Qt Quick scene through libmpv's OpenGL
// render API. Black while there is no player or no picture.
class VideoSurface : public QQuickFramebufferObject {
    Q_OBJECT
    QML_ELEMENT
    Q_PROPERTY(QObject *player READ player WRITE setPlayer NOTIFY playerChanged)
    Q_PROPERTY(bool frameShown READ frameShown NOTIFY frameShownChanged)

public:
    explicit VideoSurface(QQuickItem *parent = nullptr);
    ~VideoSurface() override;

    Renderer *createRenderer() const override;

    QObject *player() const;
    void setPlayer(QObject *player);
    // The player's handle as the renderer takes it at its next synchronisation.
    std::shared_ptr<MpvHandle> handle() const { return m_handle; }
    // Whether a frame of the player has been drawn since it was set.
    bool frameShown() const { return m_frameShown; }
    // The renderer drew the first picture of a media at that time (steady clock, ns).
    void markFrameShown(qint64 renderedAtNs);
    // libmpv has a new picture: draw it with the next frame.
    void renderNextPicture();

Q_SIGNALS:
    void playerChanged();
    void frameShownChanged();
    // The first picture of a media the player loaded has been drawn into the item's framebuffer
    // (once per media), at renderedAtNs on the steady clock; the signal comes after that frame.
    void frameRendered(qint64 renderedAtNs);

public:
    struct RendererLink;

private:
    std::shared_ptr<RendererLink> m_rendererLink;
    QPointer<MpvPlayer> m_player;
    std::shared_ptr<MpvHandle> m_handle;
    bool m_frameShown = false;
};

} // namespace tarnovelle
