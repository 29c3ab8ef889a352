#include "views/spinner_window.h"

#include <QDateTime>
#include <QPainter>
#include <QRasterWindow>
#include <QTimer>

#include <algorithm>
#include <cmath>

namespace tarnovelle {

namespace {

constexpr int kCoverAfterMs = 250;
// Spinner's own pace: 25 steps a second, each from the wall clock, over an 800 ms cycle.
constexpr int kStepMs = 40;
constexpr qint64 kCycleMs = 800;

double ramp(double t, double from, double to) { return std::clamp((t - from) / (to - from), 0.0, 1.0); }

} // namespace

// The small window: the overlay's pixels beneath the spinner, and the dots over them.
class SpinnerPane : public QRasterWindow {
public:
    SpinnerPane(QWindow *parent, QImage beneath, QColor colour, double size, QPointF origin, double opacity)
        : m_beneath(std::move(beneath)), m_colour(colour), m_size(size), m_origin(origin), m_opacity(opacity)
    {
        // A part of the window beneath it: it takes neither keys nor the pointer.
        setFlags(Qt::FramelessWindowHint | Qt::WindowDoesNotAcceptFocus | Qt::WindowTransparentForInput);
        setParent(parent);
        m_step.setInterval(kStepMs);
        QObject::connect(&m_step, &QTimer::timeout, this, [this] { update(); });
    }

    void start() { m_step.start(); }
    void stop() { m_step.stop(); }

    QImage picture()
    {
        QImage image(m_beneath.size(), QImage::Format_RGB32);
        image.setDevicePixelRatio(m_beneath.devicePixelRatio());
        QPainter painter(&image);
        paint(painter);
        return image;
    }

protected:
    void paintEvent(QPaintEvent *) override
    {
        QPainter painter(this);
        paint(painter);
    }

private:
    void paint(QPainter &painter)
    {
        painter.drawImage(QPointF(0, 0), m_beneath);
        painter.setOpacity(m_opacity);
        const double t = double(QDateTime::currentMSecsSinceEpoch() % kCycleMs) / double(kCycleMs);
        SpinnerWindow::paintDots(painter, t, m_size, m_colour, m_origin);
    }

    QImage m_beneath;
    QColor m_colour;
    double m_size;
    QPointF m_origin;
    double m_opacity;
    QTimer m_step;
};

SpinnerWindow::SpinnerWindow(QObject *parent) : QObject(parent) {}

SpinnerWindow::~SpinnerWindow()
{
    for (const QMetaObject::Connection &connection : std::as_const(m_parentWatch))
        disconnect(connection);
    delete m_pane.data();
}

QWindow *SpinnerWindow::window() const { return m_pane; }

QImage SpinnerWindow::picture() const { return m_pane ? m_pane->picture() : QImage(); }

template <class T, class V>
bool SpinnerWindow::change(T &member, const V &value, void (SpinnerWindow::*changed)())
{
    if (member == value)
        return false;
    member = value;
    Q_EMIT(this->*changed)();
    return true;
}

void SpinnerWindow::setSpinner(QQuickItem *spinner)
{
    if (change(m_spinner, spinner, &SpinnerWindow::spinnerChanged)) {
        uncover();
        reconsider();
    }
}

void SpinnerWindow::setWanted(bool wanted)
{
    if (!change(m_wanted, wanted, &SpinnerWindow::wantedChanged))
        return;
    if (!wanted)
        uncover();   // at once, so that the spinner turns again before a fade-out's first frame
    reconsider();
}

// Decided a moment later: the overlay may be hidden and shown again in one go (one request's
// overlay giving way to the next one's), and a short wait is over before a window pays off.
void SpinnerWindow::reconsider()
{
    if (m_reconsidering)
        return;
    m_reconsidering = true;
    QTimer::singleShot(kCoverAfterMs, this, [this] {
        m_reconsidering = false;
        if (m_wanted && !m_covering)
            cover();
    });
}

void SpinnerWindow::cover()
{
    QQuickWindow *parentWindow = m_spinner ? m_spinner->window() : nullptr;
    if (!parentWindow || !parentWindow->isExposed() || !m_spinner->isVisible())
        return;
    const QRectF square = m_spinner->mapRectToScene(QRectF(0, 0, m_spinner->width(), m_spinner->height()));
    const QRect area = square.toAlignedRect().intersected(QRect(QPoint(0, 0), parentWindow->size()));
    if (area.isEmpty())
        return;
    if (m_parentWindow != parentWindow) {
        m_parentWindow = parentWindow;
        for (const QMetaObject::Connection &connection : std::as_const(m_parentWatch))
            disconnect(connection);
        // A window of another size lays the page and the overlay out anew.
        m_parentWatch = {connect(parentWindow, &QWindow::widthChanged, this, [this] { uncover(); reconsider(); }),
                         connect(parentWindow, &QWindow::heightChanged, this, [this] { uncover(); reconsider(); })};
    }

    // The window's picture without the spinner: the blurred, darkened page beneath it.
    change(m_grabbing, true, &SpinnerWindow::grabbingChanged);
    const QImage shot = parentWindow->grabWindow();
    change(m_grabbing, false, &SpinnerWindow::grabbingChanged);
    if (shot.isNull() || !m_wanted)
        return;
    const qreal ratio = shot.devicePixelRatio();
    QImage beneath = shot.copy(QRect(std::lround(area.x() * ratio), std::lround(area.y() * ratio),
                                     std::lround(area.width() * ratio), std::lround(area.height() * ratio)));
    beneath.setDevicePixelRatio(ratio);

    double opacity = 1.0;
    for (const QQuickItem *item = m_spinner->parentItem(); item; item = item->parentItem())
        opacity *= item->opacity();
    delete m_pane.data();
    m_pane = new SpinnerPane(parentWindow, std::move(beneath), m_spinner->property("colour").value<QColor>(),
                             m_spinner->property("size").toDouble(), square.topLeft() - area.topLeft(), opacity);
    m_pane->setGeometry(area);
    m_pane->show();
    m_pane->start();
    change(m_covering, true, &SpinnerWindow::coveringChanged);
}

void SpinnerWindow::uncover()
{
    change(m_covering, false, &SpinnerWindow::coveringChanged);
    if (m_pane) {
        m_pane->stop();
        m_pane->hide();
    }
}

// Spinner.qml's drawing: four dot places over the full width, vertically centred; the first dot
// shrinks away, the middle two slide one place left, and at the last place one dot grows while
// another slides left.
void SpinnerWindow::paintDots(QPainter &painter, double t, double size, QColor colour, QPointF origin)
{
    const double dot = 0.17 * size;
    const double step = (size - 4 * dot) / 3 + dot;
    const double y = (size - dot) / 2;
    struct Dot {
        double x;
        double scale;
    };
    const Dot dots[] = {{0, 1 - ramp(t, 0, 0.4)},
                        {step * (1 - ramp(t, 0.22, 0.82)), 1},
                        {step * (2 - ramp(t, 0.22, 0.82)), 1},
                        {3 * step, ramp(t, 0.3, 0.7)},
                        {step * (3 - ramp(t, 0.22, 0.82)), 1}};
    painter.save();
    painter.setRenderHint(QPainter::Antialiasing);
    painter.setPen(Qt::NoPen);
    painter.setBrush(colour);
    for (const Dot &d : dots) {
        if (d.scale <= 0)
            continue;
        // Scaled about the dot's centre, as an item's scale is.
        const double side = dot * d.scale;
        const QPointF centre = origin + QPointF(d.x + dot / 2, y + dot / 2);
        painter.drawEllipse(centre, side / 2, side / 2);
    }
    painter.restore();
}

} // namespace tarnovelle
