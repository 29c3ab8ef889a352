#pragma once

#include "support/fixture_server.h"
#include "support/panel_catalog_generator.h"
#include "support/panel_fixture.h"

#include <QByteArray>

#include <nlohmann/json.hpp>

#include <optional>

namespace testsupport {

// The six catalogue answers of a panel, in the panel's own JSON forms.
struct PanelCatalogue {
    QByteArray liveStreams = "[]";
    QByteArray liveCategories = "[]";
    QByteArray vodStreams = "[]";
    QByteArray vodCategories = "[]";
    QByteArray series = "[]";
    QByteArray seriesCategories = "[]";
};

// The answers of a generated panel.
PanelCatalogue generatedCatalogue(const PanelCatalogGenerator &generator);

// Adds the catalogue and preferences actions to a PanelFixture: get_live_streams,
// get_live_categories, get_vod_streams, get_vod_categories, get_series and
// get_series_categories answer the catalogue; get_settings answers the preferences object the
// service keeps (the text "null" while it keeps none) and save_settings replaces it. Both the
// service and the panel answer them, since an account's flag decides which one it asks.
class CatalogueFixture {
public:
    explicit CatalogueFixture(PanelFixture &fixture);

    void setCatalogue(PanelCatalogue catalogue) { m_catalogue = std::move(catalogue); }
    const PanelCatalogue &catalogue() const { return m_catalogue; }

    void setPreferences(std::optional<nlohmann::ordered_json> preferences) { m_preferences = std::move(preferences); }
    const std::optional<nlohmann::ordered_json> &preferences() const { return m_preferences; }
    int saveCount() const { return m_saves; }

    // The fixture's sign-in answer for a playlist served wholly by the service (true) or by
    // the panel (false), with this user_info status.
    nlohmann::ordered_json signInAnswer(bool servedByService, const QString &status = QStringLiteral("Active")) const;
    // Requests with this action to the service and the panel together.
    int requestCount(const QString &action) const;

private:
    void install(FixtureServer &server);

    PanelFixture &m_fixture;
    PanelCatalogue m_catalogue;
    std::optional<nlohmann::ordered_json> m_preferences;
    int m_saves = 0;
};

} // namespace testsupport
