/*
 * Holds one text and a shown flag; a new show() overwrites both and restarts the single-shot
 * timer, whose timeout hides the bar through the same dismiss() that QML can call.
 */
#include "shell/message_bar.h"

namespace tarnovelle {

MessageBar::MessageBar()
{
    m_timer.setSingleShot(true);
    connect(&m_timer, &QTimer::timeout, this, &MessageBar::dismiss);
    m_publisher.remember();
}

void MessageBar::show(const QString &text, int displayMs)
{
    m_text = text;
    m_shown = true;
    m_timer.start(displayMs);
    m_publisher.publish();
}

void MessageBar::dismiss()
{
    m_timer.stop();
    if (!m_shown)
        return;
    m_shown = false;
    m_publisher.publish();
}

} // namespace tarnovelle
