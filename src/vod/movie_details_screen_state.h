#pragma once

#include "catalog/account.h"
#include "catalog/catalog_item.h"
#include "catalog/category.h"
#include "catalog/playlist.h"
#include "shell/navigator.h"
#include "shell/screen_state.h"
#include "vod/metadata_records.h"

#include <QCoroTask>
#include <QObject>
#include <QPointer>
#include <QString>
#include <QtQml/qqmlregistration.h>

#include <functional>
#include <optional>

namespace tarnovelle {

// The operations both details screens share; default to the program's own.
struct DetailsPageServices {
    std::function<QCoro::Task<void>(ContentPreferences &, CategoryPtr, bool, CatalogItemPtr)> setItemFavourite;
    std::function<QCoro::Task<CategoryList>(PlaylistPtr, bool, QString)> loadCategoriesOfType;
    std::function<void(const QString &)> openLink;
    // The route table's change callback, run after the favourite flag changed.
    std::function<void()> onChanged;
};
DetailsPageServices defaultDetailsPageServices();

// The operations of the movie details screen.
struct MovieDetailsServices : DetailsPageServices {
    std::function<QCoro::Task<PanelMovieInfo>(MoviePtr, Account)> fetchMovieInfo;
    std::function<QCoro::Task<TmdbMovieDetails>(std::optional<QString>, QString, std::optional<qint64>)>
        fetchMovieMetadata;
};
MovieDetailsServices defaultMovieDetailsServices();

// The rating shown on the details screens: the catalogue's five-point value, else half the
// metadata vote average; 0 means none.
double detailsRating(double catalogueRating, std::optional<double> voteAverage);
// The Favorites and Continue-to-watch categories the route arguments lack, from the playlist's
// whole category list of that type (it keeps them also when the viewer hid them).
QCoro::Task<void> completePseudoCategories(const DetailsPageServices &services, PlaylistPtr playlist,
                                           ContentType type, CategoryPtr &favourites, CategoryPtr &continueWatching);

// The buttons row of a details page: Play 0, Trailer 2 (when shown), Favorite 2 or 3.
int nextButtonColumn(int column, bool hasTrailer);
int previousButtonColumn(int column);

// "7.5 / 10" for 3.75: twice the five-point value with one decimal.
QString ratingText(double fivePointRating);
// A genre list as the details screens show it: " • " between the names, in capitals.
QString genresLine(const QString &genres);

// "/movie/info": one movie over its backdrop with the panel's and the metadata service's
// details merged, Play or Continue, Trailer and Favorite.
class MovieDetailsScreenState : public ScreenState {
    Q_OBJECT
    QML_ELEMENT
    QML_UNCREATABLE("built by the route table")
    Q_PROPERTY(bool loaded READ loaded NOTIFY changed)
    Q_PROPERTY(bool shown READ shown NOTIFY changed)
    Q_PROPERTY(bool hasDetails READ hasDetails NOTIFY changed)
    Q_PROPERTY(int focusColumn READ focusColumn NOTIFY changed)
    Q_PROPERTY(int focusRow READ focusRow NOTIFY changed)
    Q_PROPERTY(QString title READ title NOTIFY changed)
    Q_PROPERTY(QString genres READ genres NOTIFY changed)
    Q_PROPERTY(QString releaseDate READ releaseDate NOTIFY changed)
    Q_PROPERTY(QString runtime READ runtime NOTIFY changed)
    Q_PROPERTY(QString overview READ overview NOTIFY changed)
    Q_PROPERTY(double rating READ rating NOTIFY changed)
    Q_PROPERTY(QString ratingText READ ratingLabel NOTIFY changed)
    Q_PROPERTY(QString cast READ cast NOTIFY changed)
    Q_PROPERTY(QString actors READ actors NOTIFY changed)
    Q_PROPERTY(QString directors READ directors NOTIFY changed)
    Q_PROPERTY(QString backdrop READ backdrop NOTIFY changed)
    Q_PROPERTY(bool hasTrailer READ hasTrailer NOTIFY changed)
    Q_PROPERTY(bool favourite READ favourite NOTIFY changed)
    Q_PROPERTY(double watchedFraction READ watchedFraction NOTIFY changed)
    Q_PROPERTY(int trailerColumn READ trailerColumn CONSTANT)
    Q_PROPERTY(int favouriteColumn READ favouriteColumn NOTIFY changed)

public:
    static constexpr int fadeInDelayMs = 100;

    MovieDetailsScreenState(const ScreenContext &context, MovieDetailsServices services = defaultMovieDetailsServices(),
                            QObject *parent = nullptr);

    // The view calls this after its first frame: reads the route and runs the lookups.
    Q_INVOKABLE void firstFrameDrawn();
    QCoro::Task<void> loadMovieDetails();
    void playMovie();
    QCoro::Task<void> toggleMovieFavourite();
    void reactivateMovieDetails();

    // Pointer actions of the view.
    Q_INVOKABLE void tapPlay();
    Q_INVOKABLE void tapTrailer();
    Q_INVOKABLE void tapFavourite();
    Q_INVOKABLE void tapBack();

    bool loaded() const { return bool(m_movie); }
    bool shown() const { return m_shown; }
    bool hasDetails() const { return m_details.has_value(); }
    int focusColumn() const { return m_focusColumn; }
    int focusRow() const { return m_focusRow; }
    QString title() const;
    QString genres() const;
    QString releaseDate() const;
    QString runtime() const;
    QString overview() const;
    double rating() const;
    QString ratingLabel() const;
    QString cast() const;
    QString actors() const;
    QString directors() const;
    QString backdrop() const;
    bool hasTrailer() const;
    bool favourite() const;
    double watchedFraction() const;
    int trailerColumn() const { return 2; }
    int favouriteColumn() const { return hasTrailer() ? 3 : 2; }

    MoviePtr movie() const { return m_movie; }
    PlaylistPtr playlist() const { return m_playlist; }
    const std::optional<TmdbMovieDetails> &details() const { return m_details; }
    CategoryPtr favouritesCategory() const { return m_favourites; }
    CategoryPtr continueWatchingCategory() const { return m_continueWatching; }

    // Key handlers (public for the tests).
    bool keyRight();
    bool keyLeft();
    bool keyUp();
    bool keyDown();
    QCoro::Task<bool> keySelect();
    bool keyBack();

Q_SIGNALS:
    void changed();

protected:
    // The page's keys (registerMovieDetailsKeyHandlers), at start and whenever it is uncovered.
    void installKeys(KeyHandlerSet &keys) override;
    void started() override;

private:
    void setFocus(int column, int row);
    void closePage();
    void openTrailer();
    bool onTop() const;

    MovieDetailsServices m_services;
    int m_focusColumn = 0;
    int m_focusRow = 0;
    bool m_shown = false;
    bool m_loadStarted = false;
    MoviePtr m_movie;
    PlaylistPtr m_playlist;
    CategoryPtr m_favourites;
    CategoryPtr m_continueWatching;
    std::optional<TmdbMovieDetails> m_details;
};

} // namespace tarnovelle
