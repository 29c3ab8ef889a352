/*
 * Answers the catalogue and preferences actions on both servers of a PanelFixture from one shared
 * state. The constructor installs the same handlers on the service and on the panel. The handlers
 * read the members when a request arrives, so a later setCatalogue or setPreferences shows in the
 * next answer, and a save through one server is read back through the other. They hold a pointer
 * to this object, which must therefore outlive the requests.
 */
#include "support/catalogue_fixture.h"

namespace testsupport {

PanelCatalogue generatedCatalogue(const PanelCatalogGenerator &generator)
{
    PanelCatalogue catalogue;
    catalogue.liveStreams = QByteArray::fromStdString(generator.liveStreams());
    catalogue.liveCategories = QByteArray::fromStdString(generator.liveCategories());
    catalogue.vodStreams = QByteArray::fromStdString(generator.vodStreams());
    catalogue.vodCategories = QByteArray::fromStdString(generator.vodCategories());
    catalogue.series = QByteArray::fromStdString(generator.seriesList());
    catalogue.seriesCategories = QByteArray::fromStdString(generator.seriesCategories());
    return catalogue;
}

CatalogueFixture::CatalogueFixture(PanelFixture &fixture) : m_fixture(fixture)
{
    install(fixture.service());
    install(fixture.panel());
}

void CatalogueFixture::install(FixtureServer &server)
{
    // Takes a pointer to member rather than the bytes, so that the list is looked up at each
    // request and not fixed at installation.
    const auto answer = [this](QByteArray PanelCatalogue::*member) {
        return [this, member](const RecordedRequest &) {
            ScriptedResponse response;
            response.body = m_catalogue.*member;   // shared, not copied
            return response;
        };
    };
    server.onAction(QStringLiteral("get_live_streams"), answer(&PanelCatalogue::liveStreams));
    server.onAction(QStringLiteral("get_live_categories"), answer(&PanelCatalogue::liveCategories));
    server.onAction(QStringLiteral("get_vod_streams"), answer(&PanelCatalogue::vodStreams));
    server.onAction(QStringLiteral("get_vod_categories"), answer(&PanelCatalogue::vodCategories));
    server.onAction(QStringLiteral("get_series"), answer(&PanelCatalogue::series));
    server.onAction(QStringLiteral("get_series_categories"), answer(&PanelCatalogue::seriesCategories));

    server.onAction(QStringLiteral("get_settings"), [this](const RecordedRequest &) {
        return m_preferences ? jsonResponse(*m_preferences) : textResponse("null", 200, "application/json");
    });
    server.onAction(QStringLiteral("save_settings"), [this](const RecordedRequest &request) {
        const auto settings = request.json.find("settings");
        // A body that is not JSON arrives as null, where find gives end(), so it is refused here
        // too. The refusal comes before the counter and the stored object change: saveCount counts
        // accepted saves only.
        if (settings == request.json.end() || !settings->is_object())
            return jsonResponse({{"title", "Error"}, {"body", "No settings given"}}, 400);
        ++m_saves;
        m_preferences = *settings;
        return jsonResponse({{"status", "ok"}});
    });
}

nlohmann::ordered_json CatalogueFixture::signInAnswer(bool servedByService, const QString &status) const
{
    nlohmann::ordered_json answer = m_fixture.signInAnswer();
    answer["tarnovelle"] = servedByService;
    answer["user_info"]["status"] = status.toStdString();
    return answer;
}

int CatalogueFixture::requestCount(const QString &action) const
{
    // Each server records its own requests, so clearing the record of one lowers this sum by that
    // server's share.
    return m_fixture.service().requestCount(action) + m_fixture.panel().requestCount(action);
}

} // namespace testsupport
