#pragma once

#include <QColor>
#include <QImage>
#include <QObject>
#include <QPointer>
#include <QQuickItem>
#include <QQuickWindow>
#include <QtQml/qqmlregistration.h>

class QPainter;

namespace tarnovelle {

class SpinnerPane;

// While the loading overlay stands fully shown over a page that does not change, its spinner
// turns in a small window of its own laid over the spinner's square, showing the overlay's own
// pixels beneath the dots. Each of the spinner's frames then paints that square instead of the
// whole window: on a software renderer a whole frame of the blurred, darkened page costs about
// 15 ms of every core, which a long sync beneath the overlay competes for. The small window is
// painted without the graphics stack (no context of its own, no shaders to build).
class SpinnerWindow : public QObject {
    Q_OBJECT
    QML_ELEMENT
    // The overlay's spinner (a Spinner), which the small window covers and draws again.
    Q_PROPERTY(QQuickItem *spinner READ spinner WRITE setSpinner NOTIFY spinnerChanged)
    // The overlay stands still: fully shown, and the picture beneath the spinner stays as it is.
    Q_PROPERTY(bool wanted READ wanted WRITE setWanted NOTIFY wantedChanged)
    // The spinner is left out of the window's picture while the pixels beneath it are taken.
    Q_PROPERTY(bool grabbing READ grabbing NOTIFY grabbingChanged)
    // The small window shows the turning spinner; the spinner beneath it may stand still.
    Q_PROPERTY(bool covering READ covering NOTIFY coveringChanged)

public:
    explicit SpinnerWindow(QObject *parent = nullptr);
    // The small window goes with the overlay's content.
    ~SpinnerWindow() override;

    QQuickItem *spinner() const { return m_spinner; }
    bool wanted() const { return m_wanted; }
    bool grabbing() const { return m_grabbing; }
    bool covering() const { return m_covering; }
    void setSpinner(QQuickItem *spinner);
    void setWanted(bool wanted);

    // The small window, once made, and what it paints now (for tests).
    QWindow *window() const;
    QImage picture() const;

    // Paints the spinner's four dots as Spinner draws them at animation value `t` (0 to 1),
    // its square of side `size` with its top-left corner at `origin`.
    static void paintDots(QPainter &painter, double t, double size, QColor colour, QPointF origin);

Q_SIGNALS:
    void spinnerChanged();
    void wantedChanged();
    void grabbingChanged();
    void coveringChanged();

private:
    void reconsider();
    void cover();
    void uncover();
    // Sets a property's value; true (and the property's signal sent) when it changed.
    template <class T, class V>
    bool change(T &member, const V &value, void (SpinnerWindow::*changed)());

    QPointer<QQuickItem> m_spinner;
    bool m_wanted = false;
    bool m_grabbing = false;
    bool m_covering = false;
    bool m_reconsidering = false;
    QPointer<QQuickWindow> m_parentWindow;
    QPointer<SpinnerPane> m_pane;
    QList<QMetaObject::Connection> m_parentWatch;
};

} // namespace tarnovelle
