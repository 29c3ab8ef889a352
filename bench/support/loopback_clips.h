#pragma once

#include <QString>
#include <QThread>

#include <memory>

namespace testsupport {
class FixtureServer;
}

namespace benchsupport {

// The test clip as live channels on a loopback HTTP server that runs on a thread of its own,
// so the program measured and the server that feeds it do not share the interface thread.
// Channel n (1..channelCount) is the same clip at its own address.
class LoopbackClips {
public:
    enum class Form { MpegTs, Hls };
    static constexpr int channelCount = 4;

    LoopbackClips();
    ~LoopbackClips();
    LoopbackClips(const LoopbackClips &) = delete;
    LoopbackClips &operator=(const LoopbackClips &) = delete;

    // False when the clips could not be made (the reason is printed).
    bool isValid() const { return m_valid; }
    QString address(Form form, int channel) const;
    static const char *name(Form form) { return form == Form::MpegTs ? "MPEG-TS" : "HLS"; }

private:
    QThread m_thread;
    std::unique_ptr<QObject> m_home;  // lives on m_thread while the server runs
    testsupport::FixtureServer *m_server = nullptr;
    QString m_baseUrl;
    bool m_valid = false;
};

} // namespace benchsupport
