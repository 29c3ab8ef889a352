#pragma once

#include <QObject>
#include <QTimer>
#include <QVariantAnimation>
#include <QtQml/qqmlregistration.h>

namespace tarnovelle {

// The fade of a popup layer: a 100 ms linear run between 0 and 1 that starts 5 ms after the
// owner changes `shown`, and the blur, shade and content opacity derived from it. A panel
// whose shade is at 0.002 or below is empty: it places nothing and takes no pointer input.
class FocusPanelState : public QObject {
    Q_OBJECT
    QML_ELEMENT
    Q_PROPERTY(bool shown READ shown WRITE setShown NOTIFY shownChanged)
    Q_PROPERTY(double progress READ progress NOTIFY progressChanged)
    Q_PROPERTY(double blurSigma READ blurSigma NOTIFY progressChanged)
    Q_PROPERTY(double shadeOpacity READ shadeOpacity NOTIFY progressChanged)
    Q_PROPERTY(double contentOpacity READ contentOpacity NOTIFY progressChanged)
    Q_PROPERTY(bool empty READ empty NOTIFY progressChanged)

public:
    static constexpr int kStartDelayMs = 5;
    static constexpr int kFullRunMs = 100;

    explicit FocusPanelState(QObject *parent = nullptr);

    bool shown() const { return m_shown; }
    void setShown(bool shown);

    double progress() const { return m_progress; }
    double blurSigma() const { return 10.0 * (m_progress + 0.001); }
    double shadeOpacity() const { return 0.5 * (m_progress + 0.001); }
    double contentOpacity() const { return 0.99 * m_progress; }
    bool empty() const { return shadeOpacity() <= 0.002; }

Q_SIGNALS:
    void shownChanged();
    void progressChanged();

private:
    void run();
    void setProgress(double value);

    bool m_shown = false;
    double m_progress = 0.0;
    QTimer m_delay;
    QVariantAnimation m_animation;
};

} // namespace tarnovelle
