#pragma once

#include "catalog/epg_fetch.h"
#include "livetv/epg_batch_run.h"

#include <algorithm>
#include <chrono>

namespace livetvtest {

using namespace tarnovelle;

// For its lifetime, failed EPG batches are asked again after 150 ms, doubling up to 600 ms, and
// an EPG request the panel does not answer ends after 300 ms: a test sees several re-asks of a
// failing panel in a few seconds.
struct QuickEpgRetries {
    static constexpr int firstMs = 150;
    static constexpr int longestMs = 600;
    static constexpr int timeoutMs = 300;
    QuickEpgRetries()
    {
        EpgBatchRunner::setBackoffOverride(firstMs, longestMs);
        setEpgRequestTimeoutForTests(std::chrono::milliseconds(timeoutMs));
    }
    ~QuickEpgRetries()
    {
        EpgBatchRunner::setBackoffOverride(-1, -1);
        setEpgRequestTimeoutForTests(std::chrono::milliseconds(0));
    }
    QuickEpgRetries(const QuickEpgRetries &) = delete;
    QuickEpgRetries &operator=(const QuickEpgRetries &) = delete;
    // The wait after the n-th failure in a row.
    static int waitAfter(int failures) { return std::min(firstMs << (failures - 1), longestMs); }
};

} // namespace livetvtest
