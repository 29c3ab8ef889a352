#pragma once

#include "catalog/loaded_playlists.h"
#include "shell/screen_context.h"
#include "views/key_receiver.h"

#include <QObject>
#include <QPointer>
#include <QtQml/qqmlregistration.h>

namespace tarnovelle {

// The base of every screen's state. It keeps the screen's context and receives the page's keys
// the one way every screen does: it becomes the receiver of the context's PageKeys when the page
// starts and again each time the page above it closes. A key the screen does not take does
// nothing, and back keeps the page open.
// Screens name it with its namespace (`public tarnovelle::ScreenState`): Qt 6.4's type
// registrar finds a base class for the QML tools only by its full name.
class ScreenState : public QObject, public KeyReceiver {
    Q_OBJECT
    QML_ANONYMOUS
    // The screen draws nothing until loaded; it fades in when shown turns true.
    Q_PROPERTY(bool loaded READ loaded NOTIFY loadedChanged)
    Q_PROPERTY(bool shown READ shown NOTIFY shownChanged)
public:
    static constexpr int fadeInDelayMs = 100;

    explicit ScreenState(const ScreenContext &context, QObject *parent = nullptr);

    const ScreenContext &context() const { return m_context; }
    Navigator *navigator() const { return m_navigator; }
    Page *page() const { return m_page; }
    LoadedPlaylists &playlists() const { return *m_context.playlists; }
    // The catalogue store the screen reads and writes; every context of a screen that uses it has one.
    CatalogStore &store() const { return *m_context.store; }

    // Makes this screen the receiver of the page's keys.
    void installPageKeys();
    // Called once the page holds the state: takes the keys, then runs started().
    void start();
    // The view calls this once it has drawn its first frame; the screen's firstFrame() runs
    // the first time.
    Q_INVOKABLE void firstFrameDrawn();

    bool loaded() const { return m_loaded; }
    bool shown() const { return m_shown; }

    // A screen that does not take back keeps its page open.
    QCoro::Task<BackAnswer> keyBack() override { return backAnswer(BackAnswer::Stay); }

Q_SIGNALS:
    void loadedChanged();
    void shownChanged();

protected:
    // The screen's own first steps, after its keys are in place.
    virtual void started() {}
    // What the screen does once its first frame is drawn (most screens load their content).
    virtual void firstFrame() {}
    // The screen is loaded and fades in a moment later; the first time only.
    void reveal();

private:
    bool m_loaded = false;
    bool m_shown = false;
    bool m_firstFrameDrawn = false;
    ScreenContext m_context;
    QPointer<Navigator> m_navigator;
    QPointer<Page> m_page;
};

} // namespace tarnovelle
