#include "catalog/catalog_parser.h"

#include "catalog/answer_file.h"
#include "catalog/json_value_check.h"

#include <QCoroFuture>
#include <QFuture>
#include <QPromise>
#include <QThreadPool>

#include <simdjson.h>

#include <sys/mman.h>
#include <unistd.h>

#include <algorithm>
#include <charconv>
#include <cstring>
#include <exception>
#include <string_view>
#include <variant>

namespace tarnovelle {

namespace od = simdjson::ondemand;
using simdjson::error_code;

namespace {

[[noreturn]] void fail(const std::string &message) { throw RecordReadError(message); }

void check(error_code error, std::string_view what)
{
    if (error)
        fail(std::string(what) + ": " + simdjson::error_message(error));
}

[[noreturn]] void wrongKind(std::string_view key, std::string_view expected)
{
    fail("value of \"" + std::string(key) + "\" must be " + std::string(expected));
}

QString toQString(std::string_view text) { return QString::fromUtf8(text.data(), qsizetype(text.size())); }

bool isAsciiSpace(char c) { return c == ' ' || c == '\t' || c == '\n' || c == '\r' || c == '\f' || c == '\v'; }

std::string_view trimmed(std::string_view text)
{
    while (!text.empty() && isAsciiSpace(text.front()))
        text.remove_prefix(1);
    while (!text.empty() && isAsciiSpace(text.back()))
        text.remove_suffix(1);
    return text;
}

// Decimal digits with an optional sign, surrounding white space ignored.
std::optional<qint64> integerInText(std::string_view text)
{
    text = trimmed(text);
    bool negative = false;
    if (!text.empty() && (text.front() == '+' || text.front() == '-')) {
        negative = text.front() == '-';
        text.remove_prefix(1);
    }
    if (text.empty() || !std::all_of(text.begin(), text.end(), [](char c) { return c >= '0' && c <= '9'; }))
        return std::nullopt;
    // Parse with the sign so that the most negative value still fits.
    std::string digits = negative ? "-" : "";
    digits.append(text);
    qint64 value = 0;
    const auto [end, error] = std::from_chars(digits.data(), digits.data() + digits.size(), value);
    if (error != std::errc() || end != digits.data() + digits.size())
        return std::nullopt;
    return value;
}

// An integer or a decimal ("4", "-4.25", ".5"), surrounding white space ignored.
std::optional<double> numberInText(std::string_view text)
{
    text = trimmed(text);
    std::string_view body = text;
    if (!body.empty() && (body.front() == '+' || body.front() == '-'))
        body.remove_prefix(1);
    bool digitSeen = false;
    bool pointSeen = false;
    for (char c : body) {
        if (c >= '0' && c <= '9')
            digitSeen = true;
        else if (c == '.' && !pointSeen)
            pointSeen = true;
        else
            return std::nullopt;
    }
    if (!digitSeen)
        return std::nullopt;
    std::string plain(body);
    double value = 0;
    const auto [end, error] = std::from_chars(plain.data(), plain.data() + plain.size(), value);
    if (error != std::errc() || end != plain.data() + plain.size())
        return std::nullopt;
    return (!text.empty() && text.front() == '-') ? -value : value;
}

// One value of an element, read by the kind its key accepts.
class Field {
public:
    Field(std::string_view key, od::value &value) : m_key(key), m_value(value) {}

    od::json_type type()
    {
        od::json_type t{};
        check(m_value.type().get(t), "not JSON");
        return t;
    }

    // True for null; a null atom is read in full so a malformed one is not taken for null.
    bool isNull()
    {
        if (type() != od::json_type::null)
            return false;
        bool null = false;
        m_consumed = true;
        check(m_value.is_null().get(null), "not JSON");
        if (!null)
            fail("not JSON");
        return true;
    }

    std::string_view textView()
    {
        if (type() != od::json_type::string)
            wrongKind(m_key, "text");
        m_consumed = true;
        // A string without escapes is taken straight from the answer (already checked as
        // UTF-8 when the text was indexed); only escaped ones are decoded. Either way the value
        // is read through the reader, which moves past it, so what follows it is checked too.
        const std::string_view token = m_value.raw_json_token();
        if (const auto plain = unescapedContent(token)) {
            od::raw_json_string raw;
            check(m_value.get_raw_json_string().get(raw), "not JSON");
            return *plain;
        }
        std::string_view text;
        check(m_value.get_string().get(text), "not JSON");
        return text;
    }

    // The content between the quotes of a string token that holds no escape.
    static std::optional<std::string_view> unescapedContent(std::string_view token)
    {
        if (token.empty() || token.front() != '"')
            return std::nullopt;
        for (std::size_t i = 1; i < token.size(); ++i) {
            if (token[i] == '"')
                return token.substr(1, i - 1);
            if (token[i] == '\\')
                return std::nullopt;
        }
        return std::nullopt;
    }

    QString text() { return toQString(textView()); }

    qint64 integer()
    {
        if (type() != od::json_type::number)
            wrongKind(m_key, "an integer");
        od::number_type kind{};
        check(m_value.get_number_type().get(kind), "not JSON");
        if (kind == od::number_type::floating_point_number)
            wrongKind(m_key, "an integer");
        int64_t value = 0;
        m_consumed = true;
        if (m_value.get_int64().get(value))
            wrongKind(m_key, "an integer in range");
        return value;
    }

    double number()
    {
        if (type() != od::json_type::number)
            wrongKind(m_key, "a number");
        double value = 0;
        m_consumed = true;
        check(m_value.get_double().get(value), "not JSON");
        return value;
    }

    // A text that must hold an integer.
    qint64 integerText()
    {
        const auto value = integerInText(textView());
        if (!value)
            wrongKind(m_key, "a text holding an integer");
        return *value;
    }

    // An integer, or a text that must hold one.
    qint64 integerOrIntegerText()
    {
        return type() == od::json_type::string ? integerText() : integer();
    }

    od::value &raw()
    {
        m_consumed = true;
        return m_value;
    }
    std::string_view key() const { return m_key; }
    bool consumed() const { return m_consumed; }

private:
    std::string_view m_key;
    od::value &m_value;
    bool m_consumed = false;
};

// Reads a value the element readers do not use, only to make sure it is JSON.
void validateValue(od::value &value) { check(checkJsonValue(value), "not JSON"); }

[[noreturn]] void missing(std::string_view key)
{
    fail("required key \"" + std::string(key) + "\" is missing");
}

template <class T>
T required(const std::optional<T> &value, std::string_view key)
{
    if (!value)
        missing(key);
    return *value;
}

// A text where an empty text counts as nothing.
std::optional<QString> nonEmptyText(Field &field)
{
    if (field.isNull())
        return std::nullopt;
    const std::string_view text = field.textView();
    if (text.empty())
        return std::nullopt;
    return toQString(text);
}

std::optional<QString> optionalText(Field &field)
{
    if (field.isNull())
        return std::nullopt;
    return field.text();
}

// Lets simdjson read the buffer in place: it needs a few readable bytes past the end.
simdjson::padded_string_view paddedView(QByteArray &text)
{
    if (text.capacity() - text.size() < qsizetype(simdjson::SIMDJSON_PADDING) || text.isDetached() == false)
        text.reserve(text.size() + qsizetype(simdjson::SIMDJSON_PADDING));
    return simdjson::padded_string_view(text.constData(), size_t(text.size()), size_t(text.capacity()));
}

// Hands each element of an array to `visit` with its index, counting on from `index`.
template <class Visit>
void visitElements(od::array &array, qint64 &index, Visit &visit)
{
    for (auto elementResult : array) {
        od::value element;
        check(std::move(elementResult).get(element), "not JSON");
        od::json_type elementType{};
        check(element.type().get(elementType), "not JSON");
        if (elementType != od::json_type::object)
            fail("element " + std::to_string(index) + " must be an object");
        od::object object;
        check(element.get_object().get(object), "not JSON");
        visit(object, index);
        ++index;
    }
}

// Walks the top-level array of an answer, handing each element object and its index to
// `visit`. Anything after the array other than white space makes the text not JSON.
template <class Visit>
void forEachElement(QByteArray &text, Visit visit)
{
    // The reader's buffers go with each answer: they are sized by it (the index alone takes
    // four bytes per byte of text), and a pool thread that kept them would hold the largest
    // answer's worth for as long as it lives.
    od::parser parser;
    od::document doc;
    check(parser.iterate(paddedView(text)).get(doc), "not JSON");
    od::array array;
    od::json_type type{};
    check(doc.type().get(type), "not JSON");
    if (type != od::json_type::array)
        fail("the answer must be a list");
    check(doc.get_array().get(array), "not JSON");
    qint64 index = 0;
    visitElements(array, index, visit);
    if (!onlyJsonSpaceAfter(doc, std::string_view(text.constData(), std::size_t(text.size()))))
        fail("not JSON: text after the list");
}

// Large answers are read in runs of whole elements of about this size, so that the reader's
// index covers one run rather than the whole answer.
constexpr qsizetype kElementRunBytes = 1 << 20;

// One run of elements of the top-level array: the offsets of the byte before its first
// element (the opening '[' or a separating comma) and of the byte after its last (a
// separating comma or the closing ']').
struct ElementRun {
    qsizetype before;
    qsizetype after;
};

// Cuts the top-level array into runs of about kElementRunBytes at the commas between its
// elements. Strings are skipped with their escapes; nothing else is checked here, since each
// run is then read as a JSON text of its own. Nothing when the text is not laid out as one
// array of non-empty elements followed by white space: it is then read whole, which reports
// what is wrong with it. `passed(offset)` is told where each run after the first begins, once
// the scan has gone past it.
template <class Passed>
std::optional<std::vector<ElementRun>> elementRuns(const char *p, qsizetype n, Passed passed)
{
    qsizetype i = 0;
    while (i < n && isJsonSpace(p[i]))
        ++i;
    if (i == n || p[i] != '[')
        return std::nullopt;
    std::vector<ElementRun> runs;
    qsizetype runStart = i;
    qsizetype depth = 0;
    bool elementSeen = false;   // the current element has begun
    for (++i; i < n; ++i) {
        const char c = p[i];
        if (c == '"') {
            // The string ends at the first quote after an even number of backslashes.
            const char *const open = p + i;
            const char *quote = open;
            for (;;) {
                quote = static_cast<const char *>(std::memchr(quote + 1, '"', std::size_t(p + n - quote - 1)));
                if (!quote)
                    return std::nullopt;
                const char *escapes = quote;
                while (escapes[-1] == '\\' && escapes - 1 > open)
                    --escapes;
                if ((quote - escapes) % 2 == 0)
                    break;
            }
            i = quote - p;
            elementSeen = true;
        } else if (c == '{' || c == '[') {
            ++depth;
            elementSeen = true;
        } else if (c == '}' || c == ']') {
            if (depth > 0) {
                --depth;
                continue;
            }
            if (c != ']' || !elementSeen)
                return std::nullopt;
            runs.push_back({runStart, i});
            if (!std::all_of(p + i + 1, p + n, isJsonSpace))
                return std::nullopt;
            return runs;
        } else if (c == ',' && depth == 0) {
            if (!elementSeen)
                return std::nullopt;
            elementSeen = false;
            if (i - runStart >= kElementRunBytes) {
                runs.push_back({runStart, i});
                runStart = i;
                passed(i);
            }
        } else if (!isJsonSpace(c)) {
            elementSeen = true;
        }
    }
    return std::nullopt;
}

// Gives the pages that lie wholly in [from, to) back to the system (they read as zeros
// after); returns where the next release may begin.
const char *releasePages(const char *from, const char *to)
{
    static const std::uintptr_t page = std::uintptr_t(sysconf(_SC_PAGESIZE));
    const std::uintptr_t start = (std::uintptr_t(from) + page - 1) & ~(page - 1);
    const std::uintptr_t end = std::uintptr_t(to) & ~(page - 1);
    if (end <= start)
        return from;
    madvise(reinterpret_cast<void *>(start), end - start, MADV_DONTNEED);
    return from + (end - std::uintptr_t(from));
}

// The same walk as forEachElement over a large answer, one run of elements at a time: the
// bytes around a run are made '[' and ']' while it is read, and the pages of the answer that
// lie wholly before the next run are given back to the system once read, so that the answer
// shrinks as its records grow. The text is spent afterwards. A fault in any run refuses the
// whole answer, as reading it whole does (the message may name another of its faults).
template <class Passed>
std::optional<std::vector<ElementRun>> runsOf(const char *text, qsizetype size, Passed passed)
{
    return size > 2 * kElementRunBytes ? elementRuns(text, size, passed) : std::nullopt;
}

std::optional<std::vector<ElementRun>> runsOf(const QByteArray &text)
{
    return runsOf(text.constData(), text.size(), [](qsizetype) {});
}

// Reads one run of an answer at `data`, readable up to `capacity` (at least the reader's
// padding past its end). A run's closing byte is the next run's opening one, so the same run
// may be read again.
template <class Visit>
void visitRun(od::parser &parser, char *data, qsizetype capacity, const ElementRun &run, qint64 &index, Visit &visit)
{
    data[run.before] = '[';
    data[run.after] = ']';
    const simdjson::padded_string_view view(data + run.before, size_t(run.after - run.before + 1),
                                            size_t(capacity - run.before));
    od::document doc;
    check(parser.iterate(view).get(doc), "not JSON");
    od::array array;
    check(doc.get_array().get(array), "not JSON");
    visitElements(array, index, visit);
}

template <class Visit>
void forEachElementInRuns(QByteArray &text, Visit visit)
{
    const std::optional<std::vector<ElementRun>> runs = runsOf(text);
    if (!runs) {
        forEachElement(text, visit);
        return;
    }
    paddedView(text);   // unshared, with room after the end
    const char *released = text.constData();
    od::parser parser;
    qint64 index = 0;
    for (const ElementRun &run : *runs) {
        visitRun(parser, text.data(), text.capacity(), run, index, visit);
        released = releasePages(released, text.constData() + run.after);
    }
}

// Iterates the fields of one element; `visit(field)` reads the ones it knows.
template <class Visit>
void forEachField(od::object &object, Visit visit)
{
    for (auto fieldResult : object) {
        od::field field;
        check(std::move(fieldResult).get(field), "not JSON");
        // Keys are almost never escaped: compare them in place and decode only when needed.
        const char *raw = field.key().raw();
        std::string_view key;
        std::size_t length = 0;
        while (raw[length] != '"' && raw[length] != '\\')
            ++length;
        if (raw[length] == '"')
            key = std::string_view(raw, length);
        else
            check(field.unescaped_key().get(key), "not JSON");
        Field value(key, field.value());
        visit(value);
        if (!value.consumed())
            validateValue(field.value());
    }
}

ChannelPtr channelFromJson(od::object &object, const QString &listId)
{
    std::optional<qint64> streamId, num, categoryId, archive, added;
    std::optional<QString> name, icon, epg;
    qint64 shift = 0;
    QString url = QStringLiteral("");
    forEachField(object, [&](Field &f) {
        const std::string_view k = f.key();
        if (k == "stream_id")
            streamId = f.isNull() ? std::nullopt : std::optional(f.integer());
        else if (k == "num")
            num = f.isNull() ? std::nullopt : std::optional(f.integer());
        else if (k == "name")
            name = optionalText(f);
        else if (k == "stream_icon")
            icon = optionalText(f);
        else if (k == "epg_channel_id")
            epg = optionalText(f);
        else if (k == "shift")
            shift = f.isNull() ? 0 : f.integer();
        else if (k == "added")
            added = f.isNull() ? std::nullopt : std::optional(f.integerOrIntegerText());
        else if (k == "direct_source")
            url = f.isNull() ? QStringLiteral("") : f.text();
        else if (k == "category_id")
            categoryId = f.isNull() ? std::nullopt : std::optional(f.integerText());
        else if (k == "tv_archive_duration")
            archive = f.isNull() ? std::nullopt : std::optional(f.integerText());
    });
    auto channel = std::make_shared<Channel>(listId, required(streamId, "stream_id"), required(name, "name"),
                                             std::move(url), std::move(icon), required(categoryId, "category_id"),
                                             added, required(num, "num"), required(epg, "epg_channel_id"), shift,
                                             required(archive, "tv_archive_duration"));
    applyEpgShiftSuffix(channel->epg_channel_id, channel->shift);
    return channel;
}

MoviePtr movieFromJson(od::object &object, const QString &listId)
{
    std::optional<qint64> streamId, categoryId, added, tmdb;
    std::optional<QString> name, icon, extension;
    double rating = 0;
    bool ratingSeen = false;
    QString url = QStringLiteral("");
    forEachField(object, [&](Field &f) {
        const std::string_view k = f.key();
        if (k == "name")
            name = optionalText(f);
        else if (k == "stream_id")
            streamId = f.isNull() ? std::nullopt : std::optional(f.integer());
        else if (k == "stream_icon")
            icon = optionalText(f);
        else if (k == "added")
            added = f.isNull() ? std::nullopt : std::optional(f.integerOrIntegerText());
        else if (k == "category_id")
            categoryId = f.isNull() ? std::nullopt : std::optional(f.integerText());
        else if (k == "container_extension")
            extension = optionalText(f);
        else if (k == "rating_5based")
        {
            ratingSeen = !f.isNull();
            rating = ratingSeen ? f.number() : 0;
        }
        else if (k == "tmdb")
            tmdb = f.isNull() ? std::nullopt : std::optional(f.integer());
        else if (k == "direct_source")
            url = f.isNull() ? QStringLiteral("") : f.text();
    });
    auto movie = std::make_shared<Movie>(listId, required(streamId, "stream_id"), required(name, "name"),
                                         std::move(url), std::move(icon), required(categoryId, "category_id"),
                                         added);
    if (!ratingSeen)
        missing("rating_5based");
    movie->rating = rating;
    movie->rating5based = movie->rating;
    movie->containerExtension = std::move(extension);
    movie->tmdb = tmdb;
    return movie;
}

SeriesPtr seriesFromJson(od::object &object, const QString &listId)
{
    std::optional<qint64> seriesId, categoryId, lastModified;
    std::optional<QString> name, cover, plot, cast, director, genre, releaseDate, backdrop, runtime;
    // A plain pair rather than std::optional<double>: GCC 12 warns falsely on the latter here.
    double rating = 0;
    bool ratingSeen = false;
    forEachField(object, [&](Field &f) {
        const std::string_view k = f.key();
        if (k == "backdrop_path") {
            backdrop.reset();
            if (f.isNull())
                return;
            if (f.type() != od::json_type::array)
                wrongKind(k, "a list of texts");
            od::array list;
            check(f.raw().get_array().get(list), "not JSON");
            bool first = true;
            for (auto elementResult : list) {
                od::value element;
                check(std::move(elementResult).get(element), "not JSON");
                if (first) {   // only the first address is used
                    Field address(k, element);
                    backdrop = nonEmptyText(address);
                    first = false;
                } else {
                    validateValue(element);
                }
            }
        } else if (k == "name") {
            name = optionalText(f);
        } else if (k == "category_id") {
            categoryId = f.isNull() ? std::nullopt : std::optional(integerInText(f.textView()).value_or(-1));
        } else if (k == "series_id") {
            seriesId = f.isNull() ? std::nullopt : std::optional(f.integer());
        } else if (k == "cover") {
            cover = nonEmptyText(f);
        } else if (k == "plot") {
            plot = nonEmptyText(f);
        } else if (k == "cast") {
            cast = nonEmptyText(f);
        } else if (k == "director") {
            director = nonEmptyText(f);
        } else if (k == "genre") {
            genre = nonEmptyText(f);
        } else if (k == "releaseDate") {
            releaseDate = nonEmptyText(f);
        } else if (k == "last_modified") {
            lastModified = f.isNull() ? std::nullopt : std::optional(f.integerOrIntegerText());
        } else if (k == "rating_5based") {
            ratingSeen = !f.isNull();
            if (!ratingSeen)
                rating = 0;
            else if (f.type() == od::json_type::string)
                rating = numberInText(f.textView()).value_or(0);
            else
                rating = f.number();
        } else if (k == "episode_run_time") {
            runtime = optionalText(f);
        }
    });
    auto series = std::make_shared<Series>(listId, required(seriesId, "series_id"), required(name, "name"),
                                           std::move(cover), required(categoryId, "category_id"), lastModified);
    if (!ratingSeen)
        missing("rating_5based");
    series->rating = rating;
    series->backdropPath = std::move(backdrop);
    series->overview = std::move(plot);
    series->cast = std::move(cast);
    series->director = std::move(director);
    series->genres = std::move(genre);
    series->releaseDate = std::move(releaseDate);
    series->runtime = std::move(runtime);
    return series;
}

template <class T, class Read>
void fillList(CatalogList<T> &list, QByteArray &text, const QString &listId, bool renumberZeroIds, Read read)
{
    setCatalogListItems(list, {});
    std::vector<std::shared_ptr<T>> items;
    qint64 nextZeroId = 0;
    auto visit = [&](od::object &object, qint64 index) {
        std::shared_ptr<T> item = read(object, listId);
        item->position = index;
        // Several panels send 0 for streams without an id; keep them apart as 0, -1, -2, ...
        if (renumberZeroIds && item->stream_id == 0)
            item->stream_id = nextZeroId--;
        items.push_back(std::move(item));
    };
    forEachElementInRuns(text, visit);
    setCatalogListItems(list, std::move(items));
}

// Runs `work` on the global thread pool; its result or exception comes back to the awaiter.
template <class R, class Work>
QCoro::Task<R> runInPool(Work work)
{
    using Outcome = std::variant<R, std::exception_ptr>;
    auto promise = std::make_shared<QPromise<Outcome>>();
    QFuture<Outcome> future = promise->future();
    promise->start();
    QThreadPool::globalInstance()->start([promise, work = std::move(work)]() mutable {
        try {
            promise->addResult(Outcome(std::in_place_index<0>, work()));
        } catch (...) {
            promise->addResult(Outcome(std::in_place_index<1>, std::current_exception()));
        }
        promise->finish();
    });
    Outcome outcome = co_await future;
    if (outcome.index() == 1)
        std::rethrow_exception(std::get<1>(outcome));
    co_return std::get<0>(std::move(outcome));
}

} // namespace

void applyEpgShiftSuffix(QString &epgChannelId, qint64 &shift)
{
    auto applyPattern = [&](QLatin1String word, int sign) {
        if (!epgChannelId.contains(word))
            return;
        const QStringView id(epgChannelId);
        const qsizetype n = id.size();
        auto isDigitAt = [&](qsizetype at) { return at < n && id[at] >= u'0' && id[at] <= u'9'; };
        QString result;
        result.reserve(n);
        bool first = true;
        qsizetype i = 0;
        while (i < n) {
            const qsizetype digits = i + word.size();
            if (isDigitAt(digits) && id.mid(i, word.size()) == word) {
                // One or two digits only: ".plus123" is ".plus12" followed by "3".
                const qsizetype end = isDigitAt(digits + 1) ? digits + 2 : digits + 1;
                if (first) {
                    shift = sign * id.mid(digits, end - digits).toLongLong();
                    first = false;
                }
                i = end;
                continue;
            }
            result.append(id[i]);
            ++i;
        }
        epgChannelId = result;
    };
    applyPattern(QLatin1String(".plus"), 1);
    applyPattern(QLatin1String(".minus"), -1);
}

qint64 CategoryCounts::countOf(qint64 categoryId) const
{
    const auto it = std::lower_bound(perCategory.begin(), perCategory.end(), categoryId,
                                     [](const auto &entry, qint64 id) { return entry.first < id; });
    return (it != perCategory.end() && it->first == categoryId) ? it->second : 0;
}

namespace {

void countPerCategory(CategoryCounts &counts, std::vector<qint64> &ids)
{
    std::sort(ids.begin(), ids.end());
    for (qint64 id : ids) {
        if (counts.perCategory.empty() || counts.perCategory.back().first != id)
            counts.perCategory.emplace_back(id, 0);
        ++counts.perCategory.back().second;
    }
}

} // namespace

CategoryCounts countCategoryItems(const std::vector<const CatalogItem *> &items)
{
    CategoryCounts counts;
    std::vector<qint64> ids;
    ids.reserve(items.size());
    for (const CatalogItem *item : items) {
        ++counts.all;
        if (detail::itemInCategory(*item, kFavouritesCategoryId))
            ++counts.favourites;
        if (detail::itemInCategory(*item, kContinueWatchingCategoryId))
            ++counts.continueWatching;
        ids.push_back(item->category_id);
    }
    countPerCategory(counts, ids);
    return counts;
}

CategoryCounts countCategoryIds(std::vector<qint64> categoryIds)
{
    CategoryCounts counts;
    counts.all = qint64(categoryIds.size());
    countPerCategory(counts, categoryIds);
    return counts;
}

struct CatalogAnswer::Reading {
    ContentType type;
    QString listId;
    QByteArray text;
    // Or the answer in its file, mapped by check() (text is then empty).
    std::shared_ptr<AnswerFile> file;
    char *mapped = nullptr;
    std::optional<std::vector<ElementRun>> runs;
    std::vector<qint64> ids;
    std::vector<qint64> categoryIds;
    bool checked = false;
    std::size_t nextRun = 0;   // the run nextRecords reads next; with no runs, 1 once read
    qint64 nextIndex = 0;
    qint64 nextZeroId = 0;
    const char *released = nullptr;
    od::parser parser;

    char *data() { return mapped ? mapped : text.data(); }
    qsizetype capacity() const { return mapped ? qsizetype(file->mappedLength()) : text.capacity(); }

    // The runs of the answer. A mapped file's pages are given back behind the scan (they are
    // read from the file again when needed); one that is small, not laid out as a plain list
    // or not mappable is read into memory and read from there.
    void findRuns()
    {
        if (file) {
            mapped = file->map(simdjson::SIMDJSON_PADDING);
            if (mapped) {
                const qsizetype size = qsizetype(file->size());
                const char *passed = mapped;
                runs = runsOf(mapped, size, [&](qsizetype at) { passed = releasePages(passed, mapped + at); });
                releasePages(passed, mapped + capacity());
            }
            if (!runs) {
                text = file->readAll();
                dropFile();
            }
        }
        if (!file) {
            runs = runsOf(text);
            if (runs)
                paddedView(text);   // unshared, with room after the end
        }
    }

    void dropFile()
    {
        mapped = nullptr;
        file.reset();
    }

    CatalogItemPtr read(od::object &object, qint64 index)
    {
        CatalogItemPtr item;
        switch (type) {
        case ContentType::channels: item = channelFromJson(object, listId); break;
        case ContentType::vods: item = movieFromJson(object, listId); break;
        case ContentType::series: item = seriesFromJson(object, listId); break;
        }
        item->position = index;
        // As fillList numbers them: series keep their ids as sent.
        if (type != ContentType::series && item->stream_id == 0)
            item->stream_id = nextZeroId--;
        return item;
    }
};

CatalogAnswer::CatalogAnswer(ContentType type, QString listId, QByteArray text)
    : m(std::make_unique<Reading>())
{
    m->type = type;
    m->listId = std::move(listId);
    m->text = std::move(text);
}

CatalogAnswer::CatalogAnswer(ContentType type, QString listId, std::shared_ptr<AnswerFile> file)
    : m(std::make_unique<Reading>())
{
    m->type = type;
    m->listId = std::move(listId);
    m->file = std::move(file);
}

CatalogAnswer::~CatalogAnswer() = default;

void CatalogAnswer::check()
{
    auto visit = [this](od::object &object, qint64 index) {
        const CatalogItemPtr item = m->read(object, index);
        m->ids.push_back(item->stream_id);
        m->categoryIds.push_back(item->category_id);
    };
    try {
        m->findRuns();
        if (!m->runs) {
            forEachElement(m->text, visit);
        } else {
            qint64 index = 0;
            const char *released = m->data();
            for (const ElementRun &run : *m->runs) {
                visitRun(m->parser, m->data(), m->capacity(), run, index, visit);
                // Read again from the file while storing; in memory the answer stays whole.
                if (m->mapped)
                    released = releasePages(released, m->data() + run.after);
            }
        }
    } catch (...) {
        m->ids.clear();
        m->categoryIds.clear();
        m->text = QByteArray();
        m->dropFile();
        throw;
    }
    m->checked = true;
    m->nextZeroId = 0;
    m->released = m->data();
}

const std::vector<qint64> &CatalogAnswer::ids() const { return m->ids; }

CategoryCounts CatalogAnswer::counts() const { return countCategoryIds(m->categoryIds); }

std::vector<CatalogItemPtr> CatalogAnswer::nextRecords()
{
    std::vector<CatalogItemPtr> records;
    const std::size_t runCount = m->runs ? m->runs->size() : 1;
    if (!m->checked || m->nextRun >= runCount)
        return records;
    auto visit = [&](od::object &object, qint64 index) { records.push_back(m->read(object, index)); };
    if (!m->runs) {
        forEachElement(m->text, visit);
    } else {
        const ElementRun &run = (*m->runs)[m->nextRun];
        visitRun(m->parser, m->data(), m->capacity(), run, m->nextIndex, visit);
        m->released = releasePages(m->released, m->data() + run.after);
    }
    if (++m->nextRun == runCount) {
        m->text = QByteArray();
        m->dropFile();
        m->parser = od::parser();
    }
    return records;
}

std::size_t elementRunCount(const QByteArray &text)
{
    const std::optional<std::vector<ElementRun>> runs = runsOf(text);
    return runs ? runs->size() : 0;
}

void parseChannelList(ChannelList &list, const Account &account, QByteArray text)
{
    fillList(list, text, account.list_id, true, channelFromJson);
}

void parseMovieList(MovieList &list, std::optional<QByteArray> text, const Account *account)
{
    setCatalogListItems(list, {});
    if (!text)
        return;
    if (!account)
        fail("movies cannot be read without the playlist's account");
    fillList(list, *text, account->list_id, true, movieFromJson);
}

void parseSeriesList(SeriesList &list, const Account &account, QByteArray text)
{
    fillList(list, text, account.list_id, false, seriesFromJson);
}

CategoryList buildCategoryList(bool includeContinueWatching, QByteArray text, const QString &listId,
                               const CategoryCounts &counts, const QString &typeWord)
{
    auto pseudo = [&](qint64 id, const QString &name, qint64 counter) {
        auto category = std::make_shared<Category>();
        category->list_id = listId;
        category->category_id = id;
        category->category_name = name;
        category->counter = counter;
        return category;
    };
    CategoryList result;
    result.push_back(pseudo(kFavouritesCategoryId, QStringLiteral("Favorites"), counts.favourites));
    if (includeContinueWatching)
        result.push_back(pseudo(kContinueWatchingCategoryId, QStringLiteral("Continue to watch"),
                                counts.continueWatching));
    result.push_back(pseudo(kAllCategoryId, QStringLiteral("All ") + typeWord, counts.all));

    forEachElement(text, [&](od::object &object, qint64) {
        std::optional<qint64> id;
        bool idSeen = false;
        std::optional<QString> name;
        forEachField(object, [&](Field &f) {
            if (f.key() == "category_id") {
                idSeen = !f.isNull();
                id = idSeen ? integerInText(f.textView()) : std::nullopt;
            } else if (f.key() == "category_name") {
                name = optionalText(f);
            }
        });
        if (!idSeen)
            missing("category_id");
        if (!id || !name)
            return;   // no usable id or no name: not a category we can show
        auto category = pseudo(*id, *name, counts.countOf(*id));
        if (keepCategoryInList(*category))
            result.push_back(std::move(category));
    });

    result.erase(std::remove_if(result.begin(), result.end(),
                                [](const CategoryPtr &c) { return !keepCategoryInList(*c); }),
                 result.end());
    if (std::all_of(result.begin(), result.end(), [](const CategoryPtr &c) { return isPseudoCategory(*c); }))
        return {};
    qint64 position = 1;
    for (const CategoryPtr &category : result)
        category->position = position++;
    return result;
}

QCoro::Task<ChannelList> parseChannelListAsync(Account account, QByteArray text)
{
    return runInPool<ChannelList>([account = std::move(account), text = std::move(text)]() mutable {
        ChannelList list;
        parseChannelList(list, account, std::move(text));
        return list;
    });
}

QCoro::Task<MovieList> parseMovieListAsync(Account account, QByteArray text)
{
    return runInPool<MovieList>([account = std::move(account), text = std::move(text)]() mutable {
        MovieList list;
        parseMovieList(list, std::move(text), &account);
        return list;
    });
}

QCoro::Task<SeriesList> parseSeriesListAsync(Account account, QByteArray text)
{
    return runInPool<SeriesList>([account = std::move(account), text = std::move(text)]() mutable {
        SeriesList list;
        parseSeriesList(list, account, std::move(text));
        return list;
    });
}

QCoro::Task<CategoryList> buildCategoryListAsync(bool includeContinueWatching, QByteArray text, QString listId,
                                                 CategoryCounts counts, QString typeWord)
{
    return runInPool<CategoryList>([=, text = std::move(text)]() mutable {
        return buildCategoryList(includeContinueWatching, std::move(text), listId, counts, typeWord);
    });
}

} // namespace tarnovelle
