/*
 * Writes large catalogue answers directly as JSON text, one array for each method, without
 * building a document in memory. Each method seeds its own Writer with the seed plus a fixed
 * offset, so an answer does not depend on which methods ran before it. Writer both draws the
 * random values and appends the text, so adding, removing or moving a draw changes the values that
 * follow it. Items draw their category from 1 to categoriesPerType, the ids that categories hands
 * out, so that size must be at least 1 when there are items.
 */
#include "panel_catalog_generator.h"

#include <nlohmann/json.hpp>

#include <array>
#include <random>

namespace testsupport {

namespace {

constexpr std::array countries{"UK", "US", "DE", "FR", "IT", "ES", "NL", "PL", "TR", "AR", "PT", "SE"};
constexpr std::array genres{"Drama", "Comedy", "Action", "Thriller", "Documentary", "Crime", "Sci-Fi", "Family",
                            "Animation", "Horror", "Romance", "Sport", "News", "Music", "Kids", "Adventure"};
// The accented words put multi-byte characters into titles. The literals must be compiled as
// UTF-8, because json's dump throws on invalid UTF-8.
constexpr std::array words{"Silent", "River", "Night", "Golden", "Shadow", "City", "Last", "Winter", "Secret",
                           "Garden", "Broken", "Empire", "Lost", "Star", "Ocean", "Fire", "Ghost", "Road",
                           "Dream", "Iron", "Little", "House", "Storm", "Wild", "Café", "Crème", "Über", "Noël"};
constexpr std::array channelWords{"One", "Two", "News", "Sport", "Cinema", "Kids", "Music", "Travel", "History",
                                  "Nature", "Comedy", "Action", "Premiere", "Max", "Plus", "Gold"};
constexpr std::array people{"Anna Keller", "John Smith", "María García", "Luca Rossi", "Yuki Tanaka",
                            "Olivia Brown", "Noah Wilson", "Émile Durand", "Sofia Novak", "Omar Haddad"};
constexpr std::array extensions{"mkv", "mp4", "avi"};

// Writes one array of objects and places the commas itself. The calls must run beginArray, then
// beginObject, fields and endObject for each item, then finish; nothing checks this order.
class Writer {
public:
    explicit Writer(std::uint64_t seed) : m_random(seed) {}

    // Both ends are included, and lo must not exceed hi. The standard leaves the distribution's
    // algorithm open, so the same seed can give other values with another standard library.
    int number(int lo, int hi) { return std::uniform_int_distribution<int>(lo, hi)(m_random); }
    template <class A>
    const char *pick(const A &array)
    {
        // The upper bound is size minus 1 because number can return it. An empty array would make
        // the range invalid.
        return array[std::size_t(number(0, int(array.size()) - 1))];
    }
    // The first word is drawn before the count, so the loop adds n - 1 more: a count of 3 gives
    // three words. Words may repeat.
    std::string title(int minWords, int maxWords)
    {
        std::string s = pick(words);
        const int n = number(minWords, maxWords);
        for (int i = 1; i < n; ++i)
            s += std::string(" ") + pick(words);
        return s;
    }

    // Appends "key":value pairs.
    void key(const char *k)
    {
        if (!m_first)
            m_out += ',';
        m_first = false;
        // The key is written without escaping, so it must be a plain name; only text escapes its
        // value.
        m_out += '"';
        m_out += k;
        m_out += "\":";
    }
    void text(const char *k, const std::string &value)
    {
        key(k);
        m_out += nlohmann::json(value).dump();
    }
    void integer(const char *k, long long value)
    {
        key(k);
        m_out += std::to_string(value);
    }
    // Inserts the value unquoted, so it must already be valid JSON, such as 4.3 or a finished
    // array.
    void raw(const char *k, const std::string &value)
    {
        key(k);
        m_out += value;
    }
    // Resets m_first so that the object's first key gets no comma, while m_firstElement puts one
    // before each object but the first.
    void beginObject()
    {
        if (!m_firstElement)
            m_out += ',';
        m_firstElement = false;
        m_out += '{';
        m_first = true;
    }
    void endObject() { m_out += '}'; }
    // The reserve is an estimate in bytes for the whole text. It saves repeated reallocation; a
    // longer text still fits because the string grows.
    void beginArray(std::size_t reserve)
    {
        m_out.reserve(reserve);
        m_out += '[';
        m_firstElement = true;
    }
    // Moves the text out, so the Writer is finished after this call. The explicit move is needed
    // because a returned member would otherwise be copied.
    std::string finish()
    {
        m_out += ']';
        return std::move(m_out);
    }

private:
    std::mt19937_64 m_random;
    std::string m_out;
    bool m_first = true;
    bool m_firstElement = true;
};

// Ids run from 1 to count without gaps. The id also ends the name, as in "UK | Drama Movies 7",
// which keeps names distinct when country and genre repeat.
std::string categories(std::uint64_t seed, int count, const char *kind)
{
    Writer w(seed);
    w.beginArray(std::size_t(count) * 80);
    for (int i = 1; i <= count; ++i) {
        w.beginObject();
        w.text("category_id", std::to_string(i));
        w.text("category_name", std::string(w.pick(countries)) + " | " + w.pick(genres) + " " + kind + " "
                                    + std::to_string(i));
        w.integer("parent_id", 0);
        w.endObject();
    }
    return w.finish();
}

// Ranges from 1500000000 to 1750000000, always ten digits, so the values sort the same as text and
// as numbers.
std::string added(Writer &w) { return std::to_string(1500000000 + w.number(0, 250000000)); }

} // namespace

// The differing offsets keep the three category lists from drawing the same sequence of countries
// and genres.
std::string PanelCatalogGenerator::liveCategories() const { return categories(seed + 1, size.categoriesPerType, "TV"); }
std::string PanelCatalogGenerator::vodCategories() const { return categories(seed + 2, size.categoriesPerType, "Movies"); }
std::string PanelCatalogGenerator::seriesCategories() const
{
    return categories(seed + 3, size.categoriesPerType, "Series");
}

// Stream ids start at 100001, movie ids at 500001 and series ids at 900001, so the ranges stay
// apart up to 400000 channels and 400000 movies.
std::string PanelCatalogGenerator::liveStreams() const
{
    Writer w(seed + 10);
    w.beginArray(std::size_t(size.channels) * 420);
    for (int i = 1; i <= size.channels; ++i) {
        const std::string country = w.pick(countries);
        const std::string name = country + ": " + w.pick(channelWords) + " " + w.pick(channelWords)
            + (w.number(0, 2) == 0 ? " HD" : "");
        // Derives the guide id from the name: "UK: News Max HD" loses its first four characters,
        // becomes "news.max.hd" and ends as "news.max.hd.uk". Other countries end in ".tv".
        std::string epg = name.substr(country.size() + 2);
        for (char &c : epg)
            c = (c == ' ') ? '.' : char(std::tolower(static_cast<unsigned char>(c)));
        epg += "." + std::string(country == "UK" ? "uk" : "tv");
        if (w.number(0, 20) == 0)
            epg += ".plus1";
        w.beginObject();
        w.integer("num", i);
        w.text("name", name);
        w.text("stream_type", "live");
        w.integer("stream_id", 100000 + i);
        w.text("stream_icon", "http://127.0.0.1:25461/images/channels/" + std::to_string(i) + ".png");
        // About one channel in ten has an empty guide id; the key itself is still present.
        w.text("epg_channel_id", w.number(0, 9) == 0 ? std::string() : epg);
        w.text("added", added(w));
        w.text("is_adult", "0");
        w.text("category_id", std::to_string(w.number(1, size.categoriesPerType)));
        w.text("custom_sid", "");
        w.integer("tv_archive", w.number(0, 1));
        w.text("direct_source", "http://127.0.0.1:25461/live/demo/demo/" + std::to_string(100000 + i) + ".ts");
        w.text("tv_archive_duration", std::to_string(w.number(0, 1) * 7));
        // About one channel in five carries this key, and its value can be 0; the others omit it.
        if (w.number(0, 4) == 0)
            w.integer("shift", w.number(-2, 2));
        w.endObject();
    }
    return w.finish();
}

std::string PanelCatalogGenerator::vodStreams() const
{
    Writer w(seed + 20);
    w.beginArray(std::size_t(size.movies) * 420);
    for (int i = 1; i <= size.movies; ++i) {
        const int year = w.number(1950, 2025);
        // Drawn once and used twice, so container_extension agrees with the ending of
        // direct_source.
        const std::string ext = w.pick(extensions);
        w.beginObject();
        w.integer("num", i);
        w.text("name", w.title(1, 4) + " (" + std::to_string(year) + ")");
        w.text("stream_type", "movie");
        w.integer("stream_id", 500000 + i);
        w.text("stream_icon", "https://image.tmdb.example/t/p/w600_and_h900_bestv2/" + std::to_string(i * 7919)
                                  + "abcdef.jpg");
        // The rating is held in tenths to stay in integer arithmetic: 87 gives "8.7", and for the
        // five-point scale 87 / 20 = 4 and 7 * 5 / 10 = 3, so 4.3, cut off rather than rounded.
        const int rating10 = w.number(10, 95);
        w.text("rating", std::to_string(rating10 / 10) + "." + std::to_string(rating10 % 10));
        w.raw("rating_5based", std::to_string(rating10 / 20) + "." + std::to_string((rating10 % 20) * 5 / 10));
        w.text("added", added(w));
        w.text("is_adult", "0");
        w.text("category_id", std::to_string(w.number(1, size.categoriesPerType)));
        w.text("container_extension", ext);
        w.text("custom_sid", "");
        w.text("direct_source", "http://127.0.0.1:25461/movie/demo/demo/" + std::to_string(500000 + i) + "." + ext);
        // About one movie in four has no tmdb key at all.
        if (w.number(0, 3) != 0)
            w.integer("tmdb", w.number(1, 900000));
        w.endObject();
    }
    return w.finish();
}

std::string PanelCatalogGenerator::seriesList() const
{
    Writer w(seed + 30);
    w.beginArray(std::size_t(size.series) * 900);
    for (int i = 1; i <= size.series; ++i) {
        w.beginObject();
        w.integer("num", i);
        w.text("name", w.title(1, 3));
        w.integer("series_id", 900000 + i);
        // The product is an int and fits up to i = 20505, just above the default of 20000 series.
        w.text("cover", "https://image.tmdb.example/t/p/w600_and_h900_bestv2/s" + std::to_string(i * 104729) + ".jpg");
        w.text("plot", "When " + w.title(2, 3) + " returns to the " + w.title(1, 2)
                           + ", an old secret changes everything for the family.");
        w.text("cast", std::string(w.pick(people)) + ", " + w.pick(people) + ", " + w.pick(people));
        w.text("director", w.pick(people));
        w.text("genre", std::string(w.pick(genres)) + " / " + w.pick(genres));
        // The month is 01 to 09 and the day 10 to 19, so the date is always valid and needs no
        // padding, as in 2004-03-17.
        w.text("releaseDate", std::to_string(w.number(1990, 2025)) + "-0" + std::to_string(w.number(1, 9)) + "-1"
                                  + std::to_string(w.number(0, 9)));
        w.text("last_modified", added(w));
        const int rating10 = w.number(10, 95);
        w.text("rating", std::to_string(rating10 / 10) + "." + std::to_string(rating10 % 10));
        w.raw("rating_5based", std::to_string(rating10 / 20) + "." + std::to_string((rating10 % 20) * 5 / 10));
        w.raw("backdrop_path", "[\"https://image.tmdb.example/t/p/w1280/b" + std::to_string(i) + ".jpg\"]");
        w.text("youtube_trailer", "");
        w.text("episode_run_time", std::to_string(w.number(20, 60)));
        w.text("category_id", std::to_string(w.number(1, size.categoriesPerType)));
        w.endObject();
    }
    return w.finish();
}

} // namespace testsupport
