#pragma once

#include "support/catalogue_fixture.h"
#include "support/metadata_fixture.h"
#include "support/panel_fixture.h"

#include <QString>

#include <nlohmann/json.hpp>

#include <cstdint>
#include <memory>

namespace testsupport {

// The demo panel's EPG answer to a "get_epg_tn" request: 24 hourly programmes on the asked day
// (its "date", else today) for every asked channel of its "epg_ids".
nlohmann::ordered_json hourlyProgrammes(const nlohmann::ordered_json &request);

// A small panel that plays for real: the playlist service and a panel on loopback with a
// generated catalogue whose every stream is the test clip, whose pictures are served too, and
// an EPG of hourly programmes. For the end-to-end test and for `make demo`.
class DemoPanel {
public:
    // The generated channels share their EPG ids by name, a few hundred of them; a panel whose
    // every channel has an id of its own asks a player for the EPG of each.
    enum class EpgIds { ByName, OnePerChannel };

    explicit DemoPanel(PanelCatalogSize size = {24, 40, 12, 6}, EpgIds epgIds = EpgIds::ByName);

    PanelFixture &fixture() { return m_fixture; }
    MetadataFixture &metadata() { return m_metadata; }
    QString username() const { return m_fixture.username; }
    QString password() const { return m_fixture.password; }
    int channelCount() const { return m_size.channels; }
    const PanelCatalogSize &catalogueSize() const { return m_size; }

    // From now on the panel answers a catalogue of this size, made with this seed (another
    // seed gives other names), as a panel whose lists changed.
    void serveCatalogue(PanelCatalogSize size, std::uint64_t seed = 7);

    // A configuration file that points the player at this panel.
    QString configText() const;
    bool writeConfig(const QString &path) const;

private:
    void serveMedia();
    void serveEpg();
    void serveDetails();

    PanelCatalogSize m_size;
    EpgIds m_epgIds;
    PanelFixture m_fixture;
    std::unique_ptr<CatalogueFixture> m_catalogue;
    // The metadata service of the details pages, with a key of its own.
    MetadataFixture m_metadata{QStringLiteral("demo-metadata-key")};
};

} // namespace testsupport
