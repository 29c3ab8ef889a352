#pragma once

#include <QAbstractAnimation>
#include <QElapsedTimer>
#include <QObject>
#include <QPointer>
#include <QQuickWindow>
#include <QTimer>
#include <QtQml/qqmlregistration.h>

#include <functional>
#include <memory>

namespace tarnovelle {

// The fade of a popup layer: a 100 ms linear run between 0 and 1 that starts 5 ms after the
// owner changes `shown`, and the blur, shade and content opacity derived from it. A panel
// whose shade is at 0.002 or below is empty: it places nothing and takes no pointer input.
class FocusPanelState : public QObject {
    Q_OBJECT
    QML_ELEMENT
    Q_PROPERTY(bool shown READ shown WRITE setShown NOTIFY shownChanged)
    // The window the panel is drawn in: the fade takes its value as each frame begins there.
    Q_PROPERTY(QQuickWindow *window READ window WRITE setWindow NOTIFY windowChanged)
    Q_PROPERTY(double progress READ progress NOTIFY progressChanged)
    Q_PROPERTY(double blurSigma READ blurSigma NOTIFY progressChanged)
    Q_PROPERTY(double shadeOpacity READ shadeOpacity NOTIFY progressChanged)
    Q_PROPERTY(double contentOpacity READ contentOpacity NOTIFY progressChanged)
    Q_PROPERTY(bool empty READ empty NOTIFY progressChanged)

public:
    static constexpr int kStartDelayMs = 5;
    static constexpr int kFullRunMs = 100;

    explicit FocusPanelState(QObject *parent = nullptr);
    ~FocusPanelState() override;

    bool shown() const { return m_shown; }
    void setShown(bool shown);

    QQuickWindow *window() const { return m_window; }
    void setWindow(QQuickWindow *window);

    double progress() const { return m_progress; }
    double blurSigma() const { return 10.0 * (m_progress + 0.001); }
    double shadeOpacity() const { return 0.5 * (m_progress + 0.001); }
    double contentOpacity() const { return 0.99 * m_progress; }
    bool empty() const { return shadeOpacity() <= 0.002; }

Q_SIGNALS:
    void shownChanged();
    void windowChanged();
    void progressChanged();

private:
    // Calls back on every tick of the animation timer, which the window's render loop drives
    // once per frame where it can; runs until stopped.
    class FrameTicks : public QAbstractAnimation {
    public:
        explicit FrameTicks(std::function<void()> onTick) : m_onTick(std::move(onTick)) {}
        int duration() const override { return -1; }

    protected:
        void updateCurrentTime(int) override { m_onTick(); }

    private:
        std::function<void()> m_onTick;
    };

    struct FrameTiming;

    void run();
    void tick();
    void step();
    void setProgress(double value);

    bool m_shown = false;
    double m_progress = 0.0;
    QPointer<QQuickWindow> m_window;
    QList<QMetaObject::Connection> m_frames;
    std::shared_ptr<FrameTiming> m_timing;
    QTimer m_delay;
    FrameTicks m_ticks;
    // The run under way: from where, to where, how long, and the wall clock since it began.
    double m_runFrom = 0.0;
    double m_runTo = 0.0;
    double m_runMs = 0.0;
    QElapsedTimer m_runClock;
};

} // namespace tarnovelle
