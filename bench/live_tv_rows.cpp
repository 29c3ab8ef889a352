// Channel rows of the live TV screen: a category of 2,000 channels whose timeline holds
// 100,000 programmes of today. Prints the time to make every row's timeline once (with the
// programme running now), the time to make them all again after a new batch of 90 channels
// arrived, the time of that batch's own rows, and how many rows a move of the current row
// redraws. Target: every row together under 20 ms. Rows share the category's one list of
// programmes; the floor the rows had while each held a copy is printed beside today's.

#include "catalog/epg_timeline.h"
#include "core/clock.h"
#include "livetv/channel_list_model.h"

#include "support/bench_figures.h"

#include <QCoreApplication>
#include <QElapsedTimer>
#include <QSignalSpy>

#include <algorithm>
#include <cstdio>
#include <ctime>

using namespace tarnovelle;

namespace {

constexpr int channelCount = 2000;
constexpr int programmesPerChannel = 50;
constexpr int batchSize = 90;

double millis(const QElapsedTimer &timer) { return double(timer.nsecsElapsed()) / 1e6; }

double threadCpuMs()
{
    timespec t{};
    clock_gettime(CLOCK_THREAD_CPUTIME_ID, &t);
    return double(t.tv_sec) * 1e3 + double(t.tv_nsec) / 1e6;
}

// Best of five runs of `work`: wall time and this thread's processor time, in milliseconds
// (on a busy machine the processor time says more).
struct Timing {
    double wallMs = 1e300;
    double cpuMs = 1e300;
};
template<typename Work>
Timing bestOf(Work work)
{
    Timing best;
    for (int run = 0; run < 5; ++run) {
        QElapsedTimer timer;
        const double cpu = threadCpuMs();
        timer.start();
        work();
        best.wallMs = std::min(best.wallMs, millis(timer));
        best.cpuMs = std::min(best.cpuMs, threadCpuMs() - cpu);
    }
    return best;
}

EpgProgramme programme(const QString &id, const QDateTime &start, int minutes)
{
    EpgProgramme p;
    p.id = id;
    p.title = QStringLiteral("Programme at ") + start.toString(QStringLiteral("HH:mm"));
    p.description = QStringLiteral("What happens in it.");
    p.start = start;
    p.stop = start.addSecs(minutes * 60);
    return p;
}

} // namespace

int main(int argc, char *argv[])
{
    QCoreApplication app(argc, argv);
    benchsupport::printMachineLoad();
    const QDateTime midnight = Clock::instance().now().date().startOfDay(Clock::instance().timeZone());
    const int minutes = 24 * 60 / programmesPerChannel;

    std::vector<ChannelPtr> channels;
    auto timeline = std::make_shared<EpgTimeline>();
    timeline->programmes.reserve(size_t(channelCount) * programmesPerChannel + batchSize * programmesPerChannel);
    // Programmes arrive batch by batch, so the timeline holds them channel by channel, as the
    // download leaves them, but starting at different times of the day.
    for (int c = 0; c < channelCount; ++c) {
        const QString id = QStringLiteral("channel-%1.example").arg(c);
        channels.push_back(std::make_shared<Channel>("L", c + 1, QStringLiteral("Channel %1").arg(c + 1), QString(),
                                                     std::nullopt, 10, std::nullopt, c + 1, id));
        for (int p = 0; p < programmesPerChannel; ++p)
            timeline->programmes.push_back(programme(id, midnight.addSecs(qint64(p * minutes + c % minutes) * 60), minutes));
    }
    timeline->count = int(timeline->programmes.size());
    std::printf("channels: %d, programmes in the category timeline: %zu\n", channelCount, timeline->programmes.size());

    // The index by EPG id is made on the first look-up and then kept.
    QElapsedTimer indexing;
    indexing.start();
    channelProgrammePositions(*timeline, QStringLiteral("channel-0.example"));
    std::printf("index of the timeline by EPG id: %.2f ms (once)\n", millis(indexing));

    // The old floor: when every row held a copy of its programmes, the rows together could not
    // be made faster than one copy of the whole list. The rows now hold places in the one list,
    // so their floor is every channel's places looked up in the index and copied once.
    const Timing copying = bestOf([&] { EpgProgrammeList copy = timeline->programmes; });
    std::printf("old floor, copying the %zu programmes once: %.2f ms, %.2f ms processor\n",
                timeline->programmes.size(), copying.wallMs, copying.cpuMs);
    const Timing places = bestOf([&] {
        size_t held = 0;
        for (const ChannelPtr &channel : channels) {
            std::vector<EpgChannelIndex::Entry> copy = channelProgrammePositions(*timeline, channel->epg_channel_id);
            held += copy.size();
        }
        if (held != timeline->programmes.size())
            std::printf("  (the index holds %zu places)\n", held);
    });
    std::printf("new floor, every channel's places in the list looked up and copied once: %.2f ms, %.2f ms processor\n",
                places.wallMs, places.cpuMs);

    ChannelListModel model;
    model.setChannels(channels);
    const Timing allRows = bestOf([&] {
        model.setSource(nullptr, nullptr);
        model.setSource(timeline, nullptr);
        for (int row = 0; row < channelCount; ++row)
            model.runningProgramme(row);
    });
    std::printf("every row's timeline and running programme: %.2f ms, %.2f ms processor (target < 20 ms)\n",
                allRows.wallMs, allRows.cpuMs);

    // A batch of 90 new channels' programmes is appended, as a download does.
    QSet<QString> batch;
    std::vector<ChannelPtr> withBatch = channels;
    for (int c = 0; c < batchSize; ++c) {
        const QString id = QStringLiteral("late-%1.example").arg(c);
        batch.insert(id);
        withBatch.push_back(std::make_shared<Channel>("L", channelCount + c + 1, QStringLiteral("Late %1").arg(c), QString(),
                                                      std::nullopt, 10, std::nullopt, channelCount + c + 1, id));
        for (int p = 0; p < programmesPerChannel; ++p)
            timeline->programmes.push_back(programme(id, midnight.addSecs(qint64(p * minutes) * 60), minutes));
    }
    model.setChannels(withBatch);
    model.setSource(timeline, nullptr);
    for (int row = 0; row < int(withBatch.size()); ++row)
        model.runningProgramme(row);
    const Timing batchRows = bestOf([&] {
        model.refreshChannels(batch);
        for (int row = 0; row < int(withBatch.size()); ++row)
            model.runningProgramme(row);
    });
    std::printf("after a batch of %d channels, their rows again: %.2f ms, %.2f ms processor\n", batchSize,
                batchRows.wallMs, batchRows.cpuMs);
    const Timing rebuild = bestOf([&] {
        model.setSource(nullptr, nullptr);
        model.setSource(timeline, nullptr);
        for (int row = 0; row < int(withBatch.size()); ++row)
            model.runningProgramme(row);
    });
    std::printf("after a batch, every row again: %.2f ms, %.2f ms processor (target < 20 ms)\n", rebuild.wallMs,
                rebuild.cpuMs);

    QSignalSpy redraws(&model, &QAbstractItemModel::dataChanged);
    QSignalSpy resets(&model, &QAbstractItemModel::modelReset);
    model.setCurrentRow(3);
    redraws.clear();
    model.setCurrentRow(4);
    std::printf("rows redrawn when the current row moves: %lld (resets: %lld)\n", qlonglong(redraws.size()),
                qlonglong(resets.size()));
    return 0;
}
