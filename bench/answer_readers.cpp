// Reader figures: the read time of each reader of an outside answer (panel series and movie
// info, the metadata service's details, the sign-in answer, a server message, the subtitle
// site's pages) for answers whose one object holds 100,000 and 400,000 members, against
// 100 ms per MB, and how the time grows with the size (a linear reader about 4x for 4x the
// members); a subtitle page whose data element is no script and holds 1 MB and 4 MB of bare
// "&", against 250 ms per MB. BENCH_MEMBERS=<n> times answers of n members only;
// BENCH_READER=<text> only the readers whose name holds the text.

#include "catalog/account.h"
#include "catalog/json_text.h"
#include "catalog/series_info.h"
#include "catalog/sign_in.h"
#include "player/subtitle_search.h"
#include "support/wide_answers.h"
#include "vod/answer_members.h"
#include "vod/metadata_client.h"
#include "vod/panel_movie_info.h"
#include "vod/series_metadata.h"

#include <QCoreApplication>
#include <QElapsedTimer>

#include <cstdio>
#include <exception>
#include <functional>
#include <string>
#include <utility>
#include <vector>

using namespace tarnovelle;
using namespace testsupport;

namespace {

struct Reader {
    const char *name;
    std::function<QByteArray(int)> answer;
    // Reads the answer; false when it did not read what the answer holds.
    std::function<bool(const QByteArray &)> read;
    // The sizes given to `answer` in the unit named, and the target; members by default.
    std::vector<int> sizes = {};
    const char *unit = "members";
    double targetMsPerMb = 100.0;
};

const QByteArray serverInfo =
    R"({"url":"127.0.0.1","port":"8080","protocol":"http","timezone":"UTC","time_now":"2026-01-01 00:00:00"})";
const QByteArray userInfo = R"({"username":"u","password":"p","auth":1,"status":"Active","exp_date":"4102444800",)"
                            R"("max_connections":"2","playlist_name":"Wide"})";

std::vector<Reader> readers()
{
    Account account = initAccount(QStringLiteral("L1"));
    account.dns = QStringLiteral("http://127.0.0.1:8080");
    account.username = QStringLiteral("u");
    account.password = QStringLiteral("p");
    return {
        {"series info", wideSeriesInfo,
         [account](const QByteArray &text) {
             SeriesInfo info;
             parseSeriesInfo(info, text, account);
             return info.episodes.size() == 1;
         }},
        {"movie info", wideMovieInfo,
         [](const QByteArray &text) {
             PanelMovieInfo info;
             return parsePanelMovieInfo(info, QString::fromUtf8(text)) && info.directors == QStringLiteral("Wide");
         }},
        {"metadata movie details", wideMetadataDetails,
         [](const QByteArray &text) {
             const auto answer = answer::decodeObject(QString::fromUtf8(text));
             return answer && parseTmdbMovieDetails(*answer).status == QStringLiteral("Wide");
         }},
        {"metadata series details", [](int members) { return wideSeriesDetails(members, 1); },
         [](const QByteArray &text) {
             const auto answer = answer::decodeObject(QString::fromUtf8(text));
             TmdbSeriesDetails details;
             if (answer)
                 parseTmdbSeriesDetails(details, *answer);
             return details.episodes.size() == 1;
         }},
        {"sign-in answer", [](int members) { return wideSignInAnswer(members, serverInfo, userInfo); },
         [account](const QByteArray &text) {
             Account updated = account;
             applyLoginResponse(updated, parseJsonText(std::string_view(text.constData(), size_t(text.size()))));
             return updated.playlistName == QStringLiteral("Wide");
         }},
        {"server message", wideServerMessage,
         [](const QByteArray &text) {
             const auto answer = parseJsonText(std::string_view(text.constData(), size_t(text.size())));
             const auto *title = jsonMember(answer, "title");
             return title && title->is_string();
         }},
        {"subtitle page data", [](int members) { return wideSubtitlePage(members, R"("wide":true)"); },
         [](const QByteArray &text) { return jsonMember(nextDataOfPage(text), "props") != nullptr; }},
        {"subtitle page attributes", [](int attributes) { return manyAttributesPage(attributes); },
         [](const QByteArray &text) { return jsonMember(nextDataOfPage(text), "props") != nullptr; }},
        {"subtitle page bare ampersands", bareAmpersandsPage,
         [](const QByteArray &text) { return jsonMember(nextDataOfPage(text), "props") != nullptr; },
         {1024 * 1024, 4 * 1024 * 1024}, "ampersands", 250.0},
    };
}

} // namespace

int main(int argc, char *argv[])
{
    QCoreApplication app(argc, argv);
    std::vector<int> sizes{100000, 400000};
    if (const int members = qEnvironmentVariableIntValue("BENCH_MEMBERS"); members > 0)
        sizes = {members};

    std::printf("%-30s %9s %9s %10s %8s %s\n", "reader", "size", "MB", "read ms", "ms/MB", "growth");
    bool allRead = true;
    bool allFast = true;
    const QByteArray only = qgetenv("BENCH_READER");
    for (const Reader &reader : readers()) {
        if (!QByteArray(reader.name).contains(only))
            continue;
        double first = 0;
        const std::vector<int> &readerSizes = reader.sizes.empty() ? sizes : reader.sizes;
        const QByteArray target =
            reader.targetMsPerMb == 100.0 ? QByteArray() : "(target " + QByteArray::number(reader.targetMsPerMb) + " ms/MB)";
        for (const int members : readerSizes) {
            const QByteArray text = reader.answer(members);
            QElapsedTimer timer;
            timer.start();
            bool read = false;
            try {
                read = reader.read(text);
            } catch (const std::exception &error) {
                std::printf("%s: %s\n", reader.name, error.what());
            }
            const double ms = double(timer.nsecsElapsed()) / 1e6;
            const double mb = double(text.size()) / (1024.0 * 1024.0);
            allRead = allRead && read;
            allFast = allFast && ms / mb < reader.targetMsPerMb;
            if (first == 0) {
                first = ms;
                std::printf("%-30s %9d %9.2f %10.1f %8.1f %s%s\n", reader.name, members, mb, ms, ms / mb,
                            read ? "" : "(not read)", target.constData());
            } else {
                std::printf("%-30s %9d %9.2f %10.1f %8.1f %.1fx for %.0fx the %s%s %s\n", reader.name, members, mb,
                            ms, ms / mb, ms / first, double(members) / readerSizes.front(), reader.unit,
                            read ? "" : " (not read)", target.constData());
            }
            std::fflush(stdout);
        }
    }
    std::printf("targets (100 ms per MB, unless the row names its own): %s; every answer read: %s\n",
                allFast ? "met" : "MISSED", allRead ? "yes" : "NO");
    // What memory fresh from the system costs here: a reader of n members builds about 48 n
    // bytes of members, and a virtual machine may take far longer per new page than the reading.
    for (const int members : sizes) {
        QElapsedTimer timer;
        timer.start();
        std::vector<std::pair<std::string, nlohmann::ordered_json>> filled;
        for (int i = 0; i < members; ++i)
            filled.emplace_back(std::to_string(i), nlohmann::ordered_json(0));
        std::printf("for comparison, a plain list of %d members built here: %.1f ms\n", members,
                    double(timer.nsecsElapsed()) / 1e6);
    }
    return allRead ? 0 : 1;
}
