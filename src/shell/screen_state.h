#pragma once

#include "catalog/loaded_playlists.h"
#include "shell/screen_context.h"
#include "views/key_handler_set.h"

#include <QObject>
#include <QPointer>
#include <QtQml/qqmlregistration.h>

namespace tarnovelle {

// The base of every screen's state. It keeps the screen's context and installs the page's keys
// the one way every screen does it: the shared set is emptied and the screen fills it, when the
// page starts and again each time the page above it closes. A slot the screen leaves empty does
// nothing (an empty back slot keeps the page open on a close request).
// Screens name it with its namespace (`public tarnovelle::ScreenState`): Qt 6.4's type
// registrar finds a base class for the QML tools only by its full name.
class ScreenState : public QObject {
    Q_OBJECT
    QML_ANONYMOUS
public:
    explicit ScreenState(const ScreenContext &context, QObject *parent = nullptr);

    const ScreenContext &context() const { return m_context; }
    Navigator *navigator() const { return m_navigator; }
    Page *page() const { return m_page; }
    LoadedPlaylists &playlists() const { return *m_context.playlists; }

    // Empties the page's key set and fills it with this screen's handlers.
    void installPageKeys();
    // Called once the page holds the state: installs the keys, then runs started().
    void start();

protected:
    // Fills the page's key slots; keys is the context's set, just emptied.
    virtual void installKeys(KeyHandlerSet &keys) = 0;
    // The screen's own first steps, after its keys are in place.
    virtual void started() {}

private:
    ScreenContext m_context;
    QPointer<Navigator> m_navigator;
    QPointer<Page> m_page;
};

} // namespace tarnovelle
