#pragma once

#include "support/panel_catalog_generator.h"

#include <algorithm>

#include <QByteArray>
#include <QProcess>
#include <QString>
#include <QStringList>

#include <utility>
#include <vector>

namespace benchsupport {

// The large generated panel the sign-in benches sync: 20,000 channels, 100,000 movies and
// 20,000 series.
extern const testsupport::PanelCatalogSize largePanelSize;

// CLOCK_MONOTONIC in nanoseconds: the clock the panel process stamps the requests with, the
// same in every process of the machine.
qint64 monotonicNs();

// The child's side: the generated panel on loopback, for a bench started again with
// --serve-panel. It prints "ready <service address> <live bytes> <vod bytes> <series bytes>",
// then "request <monotonic ns> <what>" for each request it receives; a line "user <name>" on
// its input makes the service accept that user (answered with "user <name>"). It ends when its
// input closes. Returns the exit code.
int servePanel(int argc, char *argv[], const testsupport::PanelCatalogSize &size);

// The bench's side of the panel process: this program started again with --serve-panel, so
// the panel's answers and its send buffers are not in the bench's memory.
class PanelProcess {
public:
    PanelProcess();
    ~PanelProcess();
    PanelProcess(const PanelProcess &) = delete;
    PanelProcess &operator=(const PanelProcess &) = delete;

    void acceptUser(const QString &name);
    // The requests that arrived since the last call, each with its time in ms since `originNs`.
    std::vector<std::pair<double, QString>> takeArrivals(qint64 originNs);
    qint64 largestAnswer() const { return std::max({liveBytes, vodBytes, seriesBytes}); }

    QString serviceAddress;
    qint64 liveBytes = 0;
    qint64 vodBytes = 0;
    qint64 seriesBytes = 0;

private:
    void collect();
    QByteArray awaitLine(const QByteArray &prefix);

    QProcess m_process;
    std::vector<QByteArray> m_lines;
    std::vector<QByteArray> m_requests;
};

} // namespace benchsupport
