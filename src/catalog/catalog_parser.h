#pragma once

#include "catalog/account.h"
#include "catalog/catalog_list.h"
#include "catalog/category.h"
#include "catalog/content_type.h"

#include <QByteArray>
#include <QCoroTask>
#include <QString>

#include <memory>
#include <optional>

namespace tarnovelle {

// Readers of the panel's catalogue answers (live streams, movies, series and the category
// lists of each). The answers run to tens of megabytes, so they are read in one pass
// straight from the received bytes without building a document tree. Pass the body in with
// std::move: the reader pads the buffer in place instead of copying it.
//
// These readers are strict: text that is not JSON, a top level that is not an array, an
// element that is not an object, a required key that is missing or null, any value of a kind
// the key does not accept, or a text that must hold an integer and does not, throws
// RecordReadError. A list being filled is left empty (count 0) when that happens.
//
// The plain functions are safe to call from any thread (they touch no shared state); the
// ...Async forms run them on the global thread pool and are awaited on the interface thread.

void parseChannelList(ChannelList &list, const Account &account, QByteArray text);
// Without text the list is only emptied (the movie screens use it so); with text an account
// is needed for the list id.
void parseMovieList(MovieList &list, std::optional<QByteArray> text = std::nullopt,
                    const Account *account = nullptr);
void parseSeriesList(SeriesList &list, const Account &account, QByteArray text);

// Large answers are read a run of about a megabyte of elements at a time, so that the
// reader's index and the read part of the answer do not stay in memory. How many runs
// `text` is read in; 0 when it is read whole (a small answer, or one not laid out as a plain
// array, which the whole read then refuses).
std::size_t elementRunCount(const QByteArray &text);

// Item counts a category list is built from: one pass over an already parsed list.
struct CategoryCounts {
    qint64 all = 0;
    qint64 favourites = 0;
    qint64 continueWatching = 0;
    std::vector<std::pair<qint64, qint64>> perCategory;   // category id -> items, sorted by id
    qint64 countOf(qint64 categoryId) const;
};

CategoryCounts countCategoryItems(const std::vector<const CatalogItem *> &items);
// The same counts from the category id of each item of a download (read before any
// preference marks an item as a favourite or watched).
CategoryCounts countCategoryIds(std::vector<qint64> categoryIds);

template <class T>
CategoryCounts countCategoryItems(const CatalogList<T> &list)
{
    std::vector<const CatalogItem *> items;
    items.reserve(list.items.size());
    for (const auto &item : list.items)
        items.push_back(item.get());
    return countCategoryItems(items);
}

// A category list headed by Favorites (-2), Continue to watch (-3, when asked for) and
// "All " + typeWord (-1), followed by the answer's categories that hold items, numbered 1, 2,
// 3, ... in that order. A type whose categories hold no items gets an empty list.
CategoryList buildCategoryList(bool includeContinueWatching, QByteArray text, const QString &listId,
                               const CategoryCounts &counts, const QString &typeWord);

template <class T>
CategoryList buildCategoryList(bool includeContinueWatching, QByteArray text, const QString &listId,
                               const CatalogList<T> &list, const QString &typeWord)
{
    return buildCategoryList(includeContinueWatching, std::move(text), listId, countCategoryItems(list),
                             typeWord);
}

class AnswerFile;

// One answer of channels, movies or series read twice, so that its records are never all in
// memory at once. check() reads every element as the readers above do, refusing the answer on
// the same faults, and keeps only each record's id and category; nextRecords() then reads the
// records again, a run of elements at a time, and gives the read part of the answer back to
// the system as it goes. An answer kept in a file is mapped, and each part is given back once
// read by either (the second read maps it again), so it is never resident whole. The two may
// run on any thread, one call at a time.
class CatalogAnswer {
public:
    CatalogAnswer(ContentType type, QString listId, QByteArray text);
    CatalogAnswer(ContentType type, QString listId, std::shared_ptr<AnswerFile> file);
    ~CatalogAnswer();
    CatalogAnswer(const CatalogAnswer &) = delete;
    CatalogAnswer &operator=(const CatalogAnswer &) = delete;

    // Throws RecordReadError, as the readers above do.
    void check();
    // After check(): each record's id (zero ids numbered apart as the readers do) and the
    // counts of its categories, in the answer's order.
    const std::vector<qint64> &ids() const;
    CategoryCounts counts() const;
    // After check(): the next records with their places in the answer, none once every one
    // has been given.
    std::vector<CatalogItemPtr> nextRecords();

private:
    struct Reading;
    std::unique_ptr<Reading> m;
};

// Off the interface thread; a read error is rethrown in the awaiting coroutine.
QCoro::Task<ChannelList> parseChannelListAsync(Account account, QByteArray text);
QCoro::Task<MovieList> parseMovieListAsync(Account account, QByteArray text);
QCoro::Task<SeriesList> parseSeriesListAsync(Account account, QByteArray text);
QCoro::Task<CategoryList> buildCategoryListAsync(bool includeContinueWatching, QByteArray text, QString listId,
                                                 CategoryCounts counts, QString typeWord);

// The EPG id suffix rule: ".plus<1-2 digits>" sets shift to the number, then ".minus<1-2
// digits>" to minus the number (so minus wins); every match of each is removed from the id.
void applyEpgShiftSuffix(QString &epgChannelId, qint64 &shift);

} // namespace tarnovelle
