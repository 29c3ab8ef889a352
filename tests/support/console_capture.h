#pragma once

#include <QStringList>
#include <QtGlobal>

namespace testsupport {

// Collects every console diagnostic written while it lives (and still passes it on), so
// that a test can check that no secret reached the console.
class ConsoleCapture {
public:
    ConsoleCapture()
    {
        active() = this;
        m_previous = qInstallMessageHandler(&ConsoleCapture::handle);
    }
    ~ConsoleCapture()
    {
        qInstallMessageHandler(m_previous);
        active() = nullptr;
    }
    ConsoleCapture(const ConsoleCapture &) = delete;
    ConsoleCapture &operator=(const ConsoleCapture &) = delete;

    const QStringList &lines() const { return m_lines; }
    bool contains(const QString &text) const
    {
        for (const QString &line : m_lines)
            if (line.contains(text))
                return true;
        return false;
    }

private:
    static ConsoleCapture *&active()
    {
        static ConsoleCapture *capture = nullptr;
        return capture;
    }
    static void handle(QtMsgType type, const QMessageLogContext &context, const QString &message)
    {
        ConsoleCapture *capture = active();
        if (!capture)
            return;
        capture->m_lines.append(message);
        if (capture->m_previous)
            capture->m_previous(type, context, message);
    }

    QStringList m_lines;
    QtMessageHandler m_previous = nullptr;
};

} // namespace testsupport
