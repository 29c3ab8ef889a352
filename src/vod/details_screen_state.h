#pragma once

#include "catalog/catalog_item.h"
#include "catalog/category.h"
#include "catalog/playlist.h"
#include "core/property_publisher.h"
#include "shell/navigator.h"
#include "shell/route_arguments.h"
#include "shell/screen_state.h"

#include <QCoroTask>
#include <QObject>
#include <QString>
#include <QVariantMap>
#include <QtQml/qqmlregistration.h>

#include <functional>
#include <optional>

namespace tarnovelle {

class CatalogStore;

// What the details pages reach beyond the catalogue store; defaultDetailsPageServices() holds
// the program's own.
struct DetailsPageServices {
    // Opens a link; the page's navigator shows the in-app web view.
    std::function<void(const QString &, Navigator *)> openLink;
};
DetailsPageServices defaultDetailsPageServices();

// The rating shown on the details screens: the catalogue's five-point value, else half the
// metadata vote average; 0 means none.
double detailsRating(double catalogueRating, std::optional<double> voteAverage);
// The Favorites and Continue-to-watch categories the route arguments lack, from the playlist's
// whole category list of that type (it keeps them also when the viewer hid them).
QCoro::Task<void> completePseudoCategories(CatalogStore &store, PlaylistPtr playlist, ContentType type,
                                           CategoryPtr &favourites, CategoryPtr &continueWatching);

// The buttons row of a details page: Play 0, Trailer 2 (when shown), Favorite 2 or 3.
int nextButtonColumn(int column, bool hasTrailer);
int previousButtonColumn(int column);

// "7.5 / 10" for 3.75: twice the five-point value with one decimal.
QString ratingText(double fivePointRating);
// A genre list as the details screens show it: " • " between the names, in capitals.
QString genresLine(const QString &genres);

// The metadata texts that both details pages show in the same way.
enum class DetailsText { genres, overview, cast, actors, directors, backdrop, trailer };

// One of those texts of a movie's or a series' merged metadata (both records name them alike).
template <class Details>
std::optional<QString> detailsTextOf(const std::optional<Details> &details, DetailsText which)
{
    if (!details)
        return std::nullopt;
    switch (which) {
    case DetailsText::genres: return details->genres;
    case DetailsText::overview: return details->overview;
    case DetailsText::cast: return details->cast;
    case DetailsText::actors: return details->actors;
    case DetailsText::directors: return details->directors;
    case DetailsText::backdrop: return details->backdrop;
    case DetailsText::trailer: return details->trailer;
    }
    return std::nullopt;
}

// What the movie and the series details pages do alike: the route's playlist and
// pseudo-categories, the favourite flag, the trailer link, closing the page, the metadata texts
// shown unchanged, and the return from the player above. The two pages name it with its
// namespace, as screens do ScreenState (see there).
class DetailsScreenState : public tarnovelle::ScreenState {
    Q_OBJECT
    QML_ANONYMOUS
    Q_PROPERTY(QString genres READ genres NOTIFY genresChanged)
    Q_PROPERTY(double rating READ rating NOTIFY ratingChanged)
    Q_PROPERTY(QString ratingText READ ratingLabel NOTIFY ratingTextChanged)
    Q_PROPERTY(QString cast READ cast NOTIFY castChanged)
    Q_PROPERTY(QString actors READ actors NOTIFY actorsChanged)
    Q_PROPERTY(QString directors READ directors NOTIFY directorsChanged)
    Q_PROPERTY(QString backdrop READ backdrop NOTIFY backdropChanged)
    Q_PROPERTY(bool hasTrailer READ hasTrailer NOTIFY hasTrailerChanged)
    Q_PROPERTY(bool favourite READ favourite NOTIFY favouriteChanged)
    Q_PROPERTY(double watchedFraction READ watchedFraction NOTIFY watchedFractionChanged)
    Q_PROPERTY(int favouriteColumn READ favouriteColumn NOTIFY favouriteColumnChanged)

public:
    // The view calls this after its first frame: reads the route and runs the lookups.
    void firstFrame() override;
    Q_INVOKABLE void tapBack();

    QString genres() const;
    virtual double rating() const = 0;
    QString ratingLabel() const;
    QString cast() const;
    QString actors() const;
    QString directors() const;
    QString backdrop() const;
    bool hasTrailer() const;
    bool favourite() const;
    double watchedFraction() const;
    int favouriteColumn() const { return hasTrailer() ? 3 : 2; }

    PlaylistPtr playlist() const { return m_playlist; }
    CategoryPtr favouritesCategory() const { return m_favourites; }
    CategoryPtr continueWatchingCategory() const { return m_continueWatching; }

Q_SIGNALS:
    void genresChanged();
    void ratingChanged();
    void ratingTextChanged();
    void castChanged();
    void actorsChanged();
    void directorsChanged();
    void backdropChanged();
    void hasTrailerChanged();
    void favouriteChanged();
    void watchedFractionChanged();
    void favouriteColumnChanged();
    // A favourite toggle ended (its write done or failed).
    void favouriteToggled();

protected:
    // type: movies (vods) or series, for the pseudo-categories and the preferences.
    DetailsScreenState(const ScreenContext &context, ContentType type, DetailsPageServices services,
                       QObject *parent = nullptr);

    void started() override;

    // The movie or series shown; null until the route is read.
    virtual CatalogItemPtr shownItem() const = 0;
    virtual std::optional<QString> detailsText(DetailsText which) const = 0;
    // Runs once, from the first frame.
    virtual QCoro::Task<void> loadDetails() = 0;
    // The page is on top again (the player above closed); its keys are back already.
    virtual void reactivate() = 0;

    // The route's arguments with the playlist and the pseudo-categories taken from them; none
    // (and the page closed) when the playlist is missing, none while the page has no arguments.
    std::optional<QVariantMap> takeRouteArguments();
    // The start of loading the page: the route's stream record, taken once; a route without
    // one closes the page. Empty when there is nothing to load.
    template <class ItemPtr> std::optional<ItemPtr> takeRouteStream()
    {
        const std::optional<QVariantMap> arguments = takeRouteArguments();
        if (!arguments)
            return std::nullopt;
        const std::optional<ItemPtr> item = routeArgument<ItemPtr>(*arguments, QStringLiteral("stream"));
        if (!item || !*item) {
            closePage();
            return std::nullopt;
        }
        return *item;
    }
    // Completes the pseudo-categories from the whole list; false when the state went meanwhile.
    QCoro::Task<bool> completeCategories();
    QCoro::Task<void> toggleFavourite();
    void openTrailer();
    bool onTop() const;
    void closePage();
    QString detailsTextOrEmpty(DetailsText which) const { return detailsText(which).value_or(QString()); }
    // After a change of the page's state: emits the change signal of each property whose value
    // differs from the one last published, so a view re-evaluates only the bindings that moved.
    void publishChanges() { m_publisher.publish(); }

    PlaylistPtr m_playlist;
    CategoryPtr m_favourites;
    CategoryPtr m_continueWatching;

private:
    DetailsPageServices m_services;
    ContentType m_type;
    PropertyPublisher m_publisher{this, staticMetaObject};
};

} // namespace tarnovelle
