/*
 * Declares the state object behind the movie page, which QML reads through properties but cannot
 * create. The key handlers and taps change the focus or start actions, loadDetails fills in the
 * movie and its details, and shownItem and detailsText are overrides that hand both out. Methods
 * that change state call publishChanges rather than emitting the signals themselves.
 */
#pragma once

#include "catalog/catalog_item.h"
#include "catalog/category.h"
#include "catalog/playlist.h"
#include "shell/navigator.h"
#include "vod/details_screen_state.h"
#include "vod/metadata_records.h"

#include <QCoroTask>
#include <QObject>
#include <QPointer>
#include <QString>
#include <QtQml/qqmlregistration.h>

#include <optional>

namespace tarnovelle {

// "/movie/info": one movie over its backdrop with the panel's and the metadata service's
// details merged, Play or Continue, Trailer and Favorite.
class MovieDetailsScreenState : public tarnovelle::DetailsScreenState {
    Q_OBJECT
    QML_ELEMENT
    QML_UNCREATABLE("built by the route table")
    Q_PROPERTY(bool hasDetails READ hasDetails NOTIFY hasDetailsChanged)
    Q_PROPERTY(int focusColumn READ focusColumn NOTIFY focusColumnChanged)
    Q_PROPERTY(int focusRow READ focusRow NOTIFY focusRowChanged)
    Q_PROPERTY(QString title READ title NOTIFY titleChanged)
    Q_PROPERTY(QString releaseDate READ releaseDate NOTIFY releaseDateChanged)
    Q_PROPERTY(QString runtime READ runtime NOTIFY runtimeChanged)
    Q_PROPERTY(QString overview READ overview NOTIFY overviewChanged)
    Q_PROPERTY(int trailerColumn READ trailerColumn CONSTANT)

public:
    MovieDetailsScreenState(const ScreenContext &context, DetailsPageServices services = defaultDetailsPageServices(),
                            QObject *parent = nullptr);

    void playMovie();

    // Pointer actions of the view.
    Q_INVOKABLE void tapPlay();
    Q_INVOKABLE void tapTrailer();
    Q_INVOKABLE void tapFavourite();

    // Turns true with the panel's answer, even an empty one, since the merge always yields a
    // record; lookupsDone tells when the second lookup is over as well.
    bool hasDetails() const { return m_details.has_value(); }
    // Both lookups have answered (or failed): the details are complete.
    bool lookupsDone() const { return m_lookupsDone; }
    int focusColumn() const { return m_focusColumn; }
    int focusRow() const { return m_focusRow; }
    QString title() const;
    QString releaseDate() const;
    QString runtime() const;
    QString overview() const;
    double rating() const override;
    // Must stay equal to the literal 2 that keySelect and tapTrailer use in the source file.
    int trailerColumn() const { return 2; }

    MoviePtr movie() const { return m_movie; }
    const std::optional<TmdbMovieDetails> &details() const { return m_details; }

    // Brings in the declarations of the key handlers that the source file defines.
    TARNOVELLE_RECEIVES_KEYS
    QCoro::Task<bool> refocus() override { return keyTaken(); }

Q_SIGNALS:
    void hasDetailsChanged();
    void focusColumnChanged();
    void focusRowChanged();
    void titleChanged();
    void releaseDateChanged();
    void runtimeChanged();
    void overviewChanged();

protected:
    // Synchronous cores of the key handlers; each returns true, even when the focus stays put.
    bool stepRight();
    bool stepLeft();
    bool stepUp();
    bool stepDown();
    bool stepBack();
    CatalogItemPtr shownItem() const override { return m_movie; }
    std::optional<QString> detailsText(DetailsText which) const override { return detailsTextOf(m_details, which); }
    QCoro::Task<void> loadDetails() override;
    // The player updated the movie's watched fraction; the preferences are read from the
    // playlist at every use.
    void reactivate() override { publishChanges(); }

private:
    void setFocus(int column, int row);

    // Columns count the buttons from 0, which is play; row -1 is the closing control.
    int m_focusColumn = 0;
    int m_focusRow = 0;
    bool m_lookupsDone = false;
    // Null until loadDetails takes it from the route, so title, rating and playMovie test it
    // first.
    MoviePtr m_movie;
    std::optional<TmdbMovieDetails> m_details;
};

} // namespace tarnovelle
