// EPG store figures: storing 1,000,000 programmes, reading one channel's day (and a batch of
// 90 channels), gathering one more batch into a timeline that holds every channel's day (what
// the guide does on the interface thread as batches arrive), purging the programmes older than
// five days, and parsing one large answer.

#include "catalog/epg_fetch.h"
#include "catalog/epg_programme.h"
#include "catalog/epg_timeline.h"
#include "catalog/epg_store.h"
#include "core/clock.h"
#include "support/temp_store.h"

#include <QCoreApplication>
#include <QElapsedTimer>

#include <cstdio>
#include <ctime>

using namespace tarnovelle;
using testsupport::awaitTask;

namespace {

constexpr int channelCount = 2000;
constexpr int programmesPerChannel = 500;   // 20 minutes each: almost seven days
constexpr int programmeSecs = 20 * 60;

QString channelId(int i) { return QStringLiteral("channel-%1.example").arg(i); }

double seconds(const QElapsedTimer &timer) { return double(timer.nsecsElapsed()) / 1e9; }

// Processor time of the calling thread so far, in seconds: the interface thread's own share of
// work that also waits on the store's thread.
double threadSeconds()
{
    timespec now{};
    clock_gettime(CLOCK_THREAD_CPUTIME_ID, &now);
    return double(now.tv_sec) + double(now.tv_nsec) / 1e9;
}

} // namespace

int main(int argc, char *argv[])
{
    QCoreApplication app(argc, argv);
    testsupport::TempStore store;

    // Programmes start six days ago, so the purge has about a sixth of them to delete.
    const qint64 first = Clock::instance().nowSecs() / programmeSecs * programmeSecs - 6 * 24 * 3600;
    EpgProgrammeList programmes;
    programmes.reserve(size_t(channelCount) * programmesPerChannel);
    for (int c = 0; c < channelCount; ++c) {
        const QString id = channelId(c);
        for (int p = 0; p < programmesPerChannel; ++p) {
            EpgProgramme programme;
            programme.id = id;
            programme.title = QStringLiteral("Programme %1").arg(p);
            programme.description = QStringLiteral("A description of a programme, long enough to be typical.");
            programme.start = dateTimeFromSeconds(first + qint64(p) * programmeSecs);
            programme.stop = programme.start.addSecs(programmeSecs);
            if (p % 3 == 0)
                programme.categories = QStringList{QStringLiteral("News")};
            programmes.push_back(std::move(programme));
        }
    }
    const size_t total = programmes.size();

    QElapsedTimer timer;
    timer.start();
    awaitTask(store.store().saveEpgProgrammes(std::move(programmes)));
    std::printf("store %zu programmes: %.3f s\n", total, seconds(timer));

    const QDateTime today = localMidnight(Clock::instance().now());
    constexpr int reads = 100;
    size_t found = 0;
    timer.restart();
    for (int i = 0; i < reads; ++i)
        found += awaitTask(store.store().queryEpgProgrammes({channelId(i * 7 % channelCount)}, today, std::nullopt)).size();
    std::printf("read one channel's day (%zu programmes): %.6f s each\n", found / reads, seconds(timer) / reads);

    QStringList batch;
    for (int i = 0; i < 90; ++i)
        batch << channelId(i * 13 % channelCount);
    timer.restart();
    found = awaitTask(store.store().queryEpgProgrammes(batch, today, std::nullopt)).size();
    std::printf("read 90 channels' day (%zu programmes): %.6f s\n", found, seconds(timer));

    // The timeline holds the day of every channel; the batch's programmes are all held already,
    // so the figure is the read above plus the check of each programme against the timeline.
    QStringList everyChannel;
    for (int c = 0; c < channelCount; ++c)
        everyChannel << channelId(c);
    auto timeline = std::make_shared<EpgTimeline>();
    awaitTask(fetchEpg(store.store(), timeline, Account{}, everyChannel));
    channelProgrammePositions(*timeline, channelId(0));   // the guide's rows read it after every batch
    timer.restart();
    const double threadBefore = threadSeconds();
    awaitTask(fetchEpg(store.store(), timeline, Account{}, batch));
    std::printf("gather a batch of 90 channels into a timeline of %zu programmes: %.6f s, "
                "of which the interface thread's own processor time %.6f s\n",
                timeline->programmes.size(), seconds(timer), threadSeconds() - threadBefore);

    const qint64 before = store.count("epg");
    timer.restart();
    awaitTask(store.store().purgeOldEpg());
    const double purge = seconds(timer);
    std::printf("purgeOldEpg (%lld of %lld deleted): %.3f s\n", static_cast<long long>(before - store.count("epg")),
                static_cast<long long>(before), purge);

    // One answer for a batch of 90 channels with a week of programmes each.
    QByteArray answer = "[";
    for (int c = 0; c < 90; ++c) {
        for (int p = 0; p < 500; ++p) {
            if (answer.size() > 1)
                answer += ',';
            answer += QStringLiteral("{\"id\":\"%1\",\"title\":\"Programme %2\",\"description\":\"Text\","
                                     "\"start\":%3,\"stop\":%4,\"categories\":[\"News\"]}")
                          .arg(channelId(c))
                          .arg(p)
                          .arg(first + qint64(p) * programmeSecs)
                          .arg(first + qint64(p + 1) * programmeSecs)
                          .toUtf8();
        }
    }
    answer += ']';
    timer.restart();
    const size_t parsed = parseEpgAnswer(answer).size();
    std::printf("parse an answer of %zu programmes (%.1f MB): %.3f s\n", parsed, double(answer.size()) / 1e6,
                seconds(timer));
    return 0;
}
