#pragma once

#include <csignal>
#include <sys/resource.h>

namespace testsupport {

// While it lives, no file of this process can grow (writes fail with EFBIG, as they fail on a
// full disk), so that a disk that fills and is freed again can be played without root or a
// mount of its own; reads and the files' present contents are untouched.
class NoRoomForWrites {
public:
    NoRoomForWrites()
    {
        getrlimit(RLIMIT_FSIZE, &m_before);
        m_signal = std::signal(SIGXFSZ, SIG_IGN);   // a write past the limit fails instead of killing
        rlimit none = m_before;
        none.rlim_cur = 0;
        setrlimit(RLIMIT_FSIZE, &none);
    }
    ~NoRoomForWrites()
    {
        setrlimit(RLIMIT_FSIZE, &m_before);
        std::signal(SIGXFSZ, m_signal);
    }
    NoRoomForWrites(const NoRoomForWrites &) = delete;
    NoRoomForWrites &operator=(const NoRoomForWrites &) = delete;

private:
    rlimit m_before{};
    void (*m_signal)(int) = SIG_DFL;
};

} // namespace testsupport
