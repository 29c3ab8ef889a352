/*
 * Runs a generated panel in a child process and talks to it in text lines over its standard input
 * and output. The child prints a ready line, logs requests as they arrive and answers user
 * commands until its input closes. The parent sorts what it reads into request lines and other
 * lines, so waiting for one reply does not lose requests that come in between. Request times can
 * be compared across the two processes because both read the same monotonic clock.
 */
#include "support/panel_process.h"

#include "support/catalogue_fixture.h"
#include "support/panel_fixture.h"

#include <QCoreApplication>
#include <QSocketNotifier>

#include <time.h>
#include <unistd.h>

#include <cstdio>
#include <cstdlib>

using namespace testsupport;

namespace benchsupport {

const PanelCatalogSize largePanelSize{.channels = 20000, .movies = 100000, .series = 20000, .categoriesPerType = 1500};

qint64 monotonicNs()
{
    timespec now{};
    clock_gettime(CLOCK_MONOTONIC, &now);
    // Widened before multiplying, so the product is computed in 64 bits whatever the width of
    // time_t.
    return qint64(now.tv_sec) * 1000000000 + now.tv_nsec;
}

int servePanel(int argc, char *argv[], const PanelCatalogSize &size)
{
    QCoreApplication app(argc, argv);
    PanelFixture fixture;
    CatalogueFixture panel(fixture);
    panel.setCatalogue(generatedCatalogue(PanelCatalogGenerator(size)));
    fixture.acceptSignIn();
    auto record = [](const RecordedRequest &request) {
        QString what = request.path;
        if (request.query.hasQueryItem(QStringLiteral("action")))
            what += QLatin1Char(' ') + request.query.queryItemValue(QStringLiteral("action"));
        else if (request.json.is_object() && request.json.contains("action") && request.json["action"].is_string())
            what += QLatin1Char(' ') + QString::fromStdString(request.json["action"].get<std::string>());
        std::printf("request %lld %s\n", monotonicNs(), qPrintable(what));
        // Standard output is a pipe here and therefore fully buffered; without the flush the
        // parent would not see the line in time.
        std::fflush(stdout);
    };
    QObject::connect(&fixture.service(), &FixtureServer::requestReceived, record);
    QObject::connect(&fixture.panel(), &FixtureServer::requestReceived, record);

    QByteArray input;
    QSocketNotifier commands(STDIN_FILENO, QSocketNotifier::Read);
    QObject::connect(&commands, &QSocketNotifier::activated, [&] {
        char buffer[256];
        const ssize_t got = ::read(STDIN_FILENO, buffer, sizeof buffer);
        // Zero means the parent closed the pipe, which is the normal way to end; a read error ends
        // the child too.
        if (got <= 0) {
            app.quit();
            return;
        }
        input.append(buffer, qsizetype(got));
        // One read may carry several commands or part of one. Complete lines are handled in turn,
        // and an unfinished tail stays in the buffer for the next read.
        for (qsizetype end = input.indexOf('\n'); end >= 0; end = input.indexOf('\n')) {
            const QByteArray line = input.left(end);
            input.remove(0, end + 1);
            if (line.startsWith("user ")) {
                fixture.username = QString::fromUtf8(line.mid(5));
                fixture.acceptSignIn();
                // The echo comes after the sign-in is set up, so a parent that has seen it can
                // rely on the new user being accepted.
                std::printf("%s\n", line.constData());
                std::fflush(stdout);
            }
        }
    });
    const PanelCatalogue &answers = panel.catalogue();
    std::printf("ready %s %lld %lld %lld\n", qPrintable(fixture.service().baseUrl()),
                qlonglong(answers.liveStreams.size()), qlonglong(answers.vodStreams.size()),
                qlonglong(answers.series.size()));
    std::fflush(stdout);
    return app.exec();
}

PanelProcess::PanelProcess()
{
    // A memory profiler preloaded into this process is not passed on to the panel.
    QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
    environment.remove(QStringLiteral("LD_PRELOAD"));
    m_process.setProcessEnvironment(environment);
    m_process.setProcessChannelMode(QProcess::ForwardedErrorChannel);
    m_process.start(QCoreApplication::applicationFilePath(), {QStringLiteral("--serve-panel")});
    // Splits into the word itself, the address and three sizes. A time-out yields an empty line,
    // which fails the count of five.
    const QList<QByteArray> ready = awaitLine("ready ").split(' ');
    if (ready.size() != 5) {
        std::printf("the panel process did not start\n");
        std::exit(1);
    }
    serviceAddress = QString::fromUtf8(ready[1]);
    liveBytes = ready[2].toLongLong();
    vodBytes = ready[3].toLongLong();
    seriesBytes = ready[4].toLongLong();
}

PanelProcess::~PanelProcess()
{
    // Closing the pipe makes the child's read return zero and its event loop quit; the kill is for
    // a child that has not ended after ten seconds.
    m_process.closeWriteChannel();
    if (!m_process.waitForFinished(10000))
        m_process.kill();
}

void PanelProcess::acceptUser(const QString &name)
{
    const QByteArray command = "user " + name.toUtf8();
    m_process.write(command + '\n');
    awaitLine(command);
}

std::vector<std::pair<double, QString>> PanelProcess::takeArrivals(qint64 originNs)
{
    // The panel writes each line before it answers, so all of them are in the pipe.
    while (m_process.waitForReadyRead(100))
        collect();
    // The loop ends after 100 ms without new output; this last pass takes lines that were already
    // buffered before the first wait.
    collect();
    std::vector<std::pair<double, QString>> arrivals;
    for (const QByteArray &line : std::exchange(m_requests, {})) {
        // The prefix "request " is 8 characters long, so the time starts at index 8. With an
        // origin of 2000000, "request 5000000 /x" becomes 3.0 ms and "/x".
        const qsizetype space = line.indexOf(' ', 8);
        arrivals.emplace_back((line.mid(8, space - 8).toLongLong() - originNs) / 1e6,
                              QString::fromUtf8(line.mid(space + 1)));
    }
    return arrivals;
}

void PanelProcess::collect()
{
    // A line whose end has not arrived yet stays in the process buffer until a later call.
    while (m_process.canReadLine()) {
        QByteArray line = m_process.readLine().trimmed();
        if (line.startsWith("request "))
            m_requests.push_back(std::move(line));
        else
            m_lines.push_back(std::move(line));
    }
}

QByteArray PanelProcess::awaitLine(const QByteArray &prefix)
{
    for (;;) {
        // Collected before waiting, since the line may already be buffered and no further output
        // might follow it.
        collect();
        for (auto it = m_lines.begin(); it != m_lines.end(); ++it) {
            if (it->startsWith(prefix)) {
                QByteArray line = *it;
                m_lines.erase(it);
                return line;
            }
        }
        // The two minutes apply to each wait, not to the whole call. It also fails when the child
        // has exited, and the caller then gets an empty line.
        if (!m_process.waitForReadyRead(120000))
            return {};
    }
}

} // namespace benchsupport
