#include "catalog/statement_record_reader.h"

#include "catalog/catalog_database.h"

#include <QThread>
#include <QThreadPool>

#include <sqlite3.h>

#include <algorithm>
#include <condition_variable>
#include <cstring>
#include <deque>
#include <exception>
#include <iterator>
#include <limits>
#include <mutex>

namespace tarnovelle {

namespace {

// A quick spread of a short text over the slots (its length and its first and last eight
// bytes); two texts in one slot only cost a new string.
std::size_t slotHash(const char *utf8, std::size_t size)
{
    std::uint64_t head = 0;
    std::uint64_t tail = 0;
    std::memcpy(&head, utf8, std::min<std::size_t>(size, 8));
    if (size > 8)
        std::memcpy(&tail, utf8 + size - 8, 8);
    std::uint64_t h = (head ^ (size * 0x9E3779B97F4A7C15ull)) * 0xff51afd7ed558ccdull;
    h = (h ^ (h >> 29) ^ tail) * 0xc4ceb9fe1a85ec53ull;
    return std::size_t(h >> 40);
}

bool isAscii(const char *text, std::size_t size)
{
    std::uint64_t bits = 0;
    std::size_t i = 0;
    for (; i + 8 <= size; i += 8) {
        std::uint64_t word;
        std::memcpy(&word, text + i, 8);
        bits |= word;
    }
    for (; i < size; ++i)
        bits |= std::uint8_t(text[i]);
    return (bits & 0x8080808080808080ull) == 0;
}

} // namespace

QString textFromUtf8(const char *utf8, std::size_t size)
{
    // Most stored texts are ASCII, where widening each byte gives the very string the UTF-8
    // decoder would, in a fraction of its time.
    if (size > 0 && isAscii(utf8, size))
        return QString::fromLatin1(utf8, qsizetype(size));
    return QString::fromUtf8(utf8, qsizetype(size));
}

QString RecentTexts::text(const char *utf8, std::size_t size)
{
    // Longer texts (titles, plots, addresses) seldom repeat; a slot per hash keeps the
    // look-up at one comparison and the memory fixed.
    constexpr std::size_t longest = 48;
    constexpr std::size_t slotCount = 128;
    if (size > longest)
        return textFromUtf8(utf8, size);
    if (m_slots.empty())
        m_slots.resize(slotCount);
    Slot &slot = m_slots[slotHash(utf8, size) % slotCount];
    if (!slot.set || slot.utf8.size() != size || std::memcmp(slot.utf8.data(), utf8, size) != 0) {
        slot.utf8.assign(utf8, size);
        slot.text = textFromUtf8(utf8, size);
        slot.set = true;
    }
    return slot.text;
}

template <class T>
StatementRecordReader<T>::StatementRecordReader(sqlite3_stmt *statement, int slotColumn, int keptColumn)
    : m_statement(statement), m_slotColumn(slotColumn), m_keptColumn(keptColumn)
{
    const int columns = sqlite3_column_count(statement);
    for (const RecordField<T> &field : recordFields<T>()) {
        int found = -1;
        for (int c = 0; c < columns && found < 0; ++c) {
            if (std::strcmp(sqlite3_column_name(statement, c), field.key) == 0)
                found = c;
        }
        if (found >= 0)
            m_present.push_back(Present{found, &field});
        else
            m_absent.push_back(&field);
    }
}

namespace {

// One column value of a row, copied out of the statement: a number, or the place of its text
// bytes in its chunk's byte store.
struct CopiedValue {
    std::int64_t bits = 0;   // the integer, or the real's bits
    std::uint32_t offset = 0;
    std::uint32_t size = 0;
    int kind = SQLITE_NULL;
};

// A run of consecutive rows copied out of the statement, `columns` values a row.
struct CopiedRows {
    std::size_t index = 0;     // the chunk's place among the statement's chunks
    std::size_t firstRow = 0;  // the statement's row number of its first row
    std::size_t rows = 0;
    std::vector<CopiedValue> values;
    std::vector<qint64> places;
    std::string bytes;
};

void copyValue(sqlite3_value *value, CopiedRows &chunk)
{
    CopiedValue &copied = chunk.values.emplace_back();
    copied.kind = sqlite3_value_type(value);
    switch (copied.kind) {
    case SQLITE_INTEGER: copied.bits = sqlite3_value_int64(value); return;
    case SQLITE_FLOAT: {
        const double real = sqlite3_value_double(value);
        std::memcpy(&copied.bits, &real, sizeof real);
        return;
    }
    case SQLITE_TEXT:
    case SQLITE_BLOB: {
        const auto *data = reinterpret_cast<const char *>(sqlite3_value_text(value));
        const auto size = std::size_t(sqlite3_value_bytes(value));
        copied.offset = std::uint32_t(chunk.bytes.size());
        copied.size = std::uint32_t(size);
        if (data)
            chunk.bytes.append(data, size);
        else
            copied.size = 0;
        return;
    }
    default: return;
    }
}

// One copied column value as a field value, with the map readers' rules: null counts as
// missing, a value of another kind throws. `value` is null for a field without a column.
template <class T>
void readValue(T &record, const RecordField<T> &field, const CopiedValue *value, const char *bytes,
               RecentTexts *texts)
{
    const int kind = value ? value->kind : SQLITE_NULL;
    const char *key = field.key;
    auto textValue = [&] {
        if (kind != SQLITE_TEXT && kind != SQLITE_BLOB)
            recordmap::failKind(key, "text");
        return texts->text(bytes + value->offset, value->size);
    };
    auto intValue = [&] {
        if (kind != SQLITE_INTEGER)
            recordmap::failKind(key, "an integer");
        return qint64(value->bits);
    };
    // Null: a required field throws, any other reads as `fallback` (or as absent, for an
    // optional one).
    auto valueOr = [&](auto fallback, auto read) {
        if (kind != SQLITE_NULL)
            return read();
        if (field.required)
            recordmap::failMissing(key);
        return fallback;
    };
    auto present = [&](auto read) { return kind == SQLITE_NULL ? std::nullopt : std::optional(read()); };
    std::visit(FieldVisitor{
                   [&](QString T::*m) { record.*m = valueOr(QString(""), textValue); },
                   [&](std::optional<QString> T::*m) { record.*m = present(textValue); },
                   [&](qint64 T::*m) { record.*m = valueOr(qint64(0), intValue); },
                   [&](std::optional<qint64> T::*m) { record.*m = present(intValue); },
                   [&](double T::*m) {
                       if (kind == SQLITE_NULL) {
                           record.*m = 0;
                       } else if (kind == SQLITE_INTEGER) {
                           record.*m = double(value->bits);
                       } else if (kind == SQLITE_FLOAT) {
                           double real;
                           std::memcpy(&real, &value->bits, sizeof real);
                           record.*m = real;
                       } else {
                           recordmap::failKind(key, "a number");
                       }
                   },
                   [&](bool T::*m) { record.*m = kind == SQLITE_INTEGER && value->bits == 1; },
               },
               field.member);
}

// Rows per chunk: enough that handing a chunk over costs nothing next to building it, few
// enough that the helpers start while the statement is still stepping.
constexpr std::size_t rowsPerChunk = 512;

QThreadPool &recordBuilders()
{
    // Their own threads: a long parse on the shared pool must not hold up a page.
    static QThreadPool *const pool = [] {
        auto *builders = new QThreadPool();
        builders->setMaxThreadCount(std::clamp(QThread::idealThreadCount() - 1, 1, 3));
        return builders;
    }();
    return *pool;
}

// The chunks of one statement between the connection's thread, which copies them, and the
// threads that build their records. Shared, so that a helper that starts late finds it alive.
template <class T>
struct BuildJob {
    using Present = typename StatementRecordReader<T>::Present;

    std::vector<Present> present;
    std::vector<const RecordField<T> *> absent;

    std::mutex mutex;
    std::condition_variable changed;
    std::deque<std::unique_ptr<CopiedRows>> queued;
    std::vector<std::unique_ptr<CopiedRows>> spare;
    bool copyingDone = false;
    std::size_t chunks = 0;
    std::size_t built = 0;
    std::vector<std::vector<std::shared_ptr<T>>> records;   // per chunk
    std::vector<std::vector<qint64>> places;                 // per chunk
    // The failure of the lowest row, which reading row by row would have met first.
    std::exception_ptr error;
    std::size_t errorRow = std::numeric_limits<std::size_t>::max();

    void fail(std::size_t row, std::exception_ptr failure)
    {
        const std::lock_guard lock(mutex);
        if (row < errorRow) {
            errorRow = row;
            error = std::move(failure);
        }
    }

    void build(CopiedRows &chunk, RecentTexts *texts)
    {
        std::vector<std::shared_ptr<T>> made;
        const std::size_t columns = present.size();
        const char *bytes = chunk.bytes.data();
        std::size_t row = 0;
        try {
            made.reserve(chunk.rows);
            for (; row < chunk.rows; ++row) {
                auto record = std::make_shared<T>();
                const CopiedValue *values = chunk.values.data() + row * columns;
                for (std::size_t c = 0; c < columns; ++c)
                    readValue(*record, *present[c].field, values + c, bytes, texts + c);
                for (const RecordField<T> *field : absent)
                    readValue<T>(*record, *field, nullptr, bytes, nullptr);
                made.push_back(std::move(record));
            }
        } catch (...) {
            fail(chunk.firstRow + row, std::current_exception());
        }
        const std::lock_guard lock(mutex);
        records[chunk.index] = std::move(made);
        places[chunk.index] = std::move(chunk.places);
        ++built;
        if (copyingDone && built == chunks)
            changed.notify_all();
    }

    // Builds queued chunks until none is left; while `waitForMore`, also those still to come.
    void buildQueued(bool waitForMore)
    {
        std::vector<RecentTexts> texts(present.size());
        for (;;) {
            std::unique_ptr<CopiedRows> chunk;
            {
                std::unique_lock lock(mutex);
                if (waitForMore)
                    changed.wait(lock, [this] { return !queued.empty() || copyingDone; });
                if (queued.empty())
                    return;
                chunk = std::move(queued.front());
                queued.pop_front();
            }
            build(*chunk, texts.data());
            recycle(std::move(chunk));
        }
    }

    // A built chunk's buffers serve a later chunk: they are warm and already mapped.
    void recycle(std::unique_ptr<CopiedRows> chunk)
    {
        chunk->rows = 0;
        chunk->values.clear();
        chunk->places.clear();
        chunk->bytes.clear();
        const std::lock_guard lock(mutex);
        spare.push_back(std::move(chunk));
    }

    std::unique_ptr<CopiedRows> emptyChunk()
    {
        {
            const std::lock_guard lock(mutex);
            if (!spare.empty()) {
                std::unique_ptr<CopiedRows> chunk = std::move(spare.back());
                spare.pop_back();
                return chunk;
            }
        }
        return std::make_unique<CopiedRows>();
    }

    void queue(std::unique_ptr<CopiedRows> chunk)
    {
        const std::lock_guard lock(mutex);
        chunk->index = chunks++;
        records.emplace_back();
        places.emplace_back();
        queued.push_back(std::move(chunk));
        changed.notify_one();
    }

    void finishCopying()
    {
        const std::lock_guard lock(mutex);
        copyingDone = true;
        changed.notify_all();
    }
};

} // namespace

template <class T>
std::vector<std::shared_ptr<T>> StatementRecordReader<T>::readAll()
{
    m_kept = {};
    auto job = std::make_shared<BuildJob<T>>();
    job->present = m_present;
    job->absent = m_absent;
    // Helpers left waiting must learn that no more rows come, however this ends.
    struct Finish {
        BuildJob<T> &job;
        ~Finish() { job.finishCopying(); }
    } finish{*job};

    const std::size_t columns = m_present.size();
    int helpers = 0;
    std::size_t row = 0;
    std::size_t chunkBytes = 0;   // the last full chunk's, to size the next one
    auto chunk = std::make_unique<CopiedRows>();
    try {
        for (;;) {
            const int step = sqlite3_step(m_statement);
            if (step == SQLITE_DONE)
                break;
            if (step != SQLITE_ROW)
                throw DatabaseError(std::string("step: ") + sqlite3_errmsg(sqlite3_db_handle(m_statement)),
                                    sqlite3_extended_errcode(sqlite3_db_handle(m_statement)));
            if (chunk->rows == 0) {
                chunk->firstRow = row;
                chunk->values.reserve(rowsPerChunk * columns);
                chunk->bytes.reserve(chunkBytes);
            }
            for (const Present &present : m_present)
                copyValue(sqlite3_column_value(m_statement, present.column), *chunk);
            if (m_slotColumn >= 0)
                chunk->places.push_back(sqlite3_column_int64(m_statement, m_slotColumn));
            if (m_keptColumn >= 0) {
                const auto *text = reinterpret_cast<const char *>(sqlite3_column_text(m_statement, m_keptColumn));
                const auto size = std::uint32_t(sqlite3_column_bytes(m_statement, m_keptColumn));
                m_kept.spans.emplace_back(std::uint32_t(m_kept.bytes.size()), text ? size : 0);
                if (text)
                    m_kept.bytes.append(text, size);
            }
            ++chunk->rows;
            ++row;
            if (chunk->rows == rowsPerChunk) {
                chunkBytes = chunk->bytes.size();
                job->queue(std::move(chunk));
                chunk = job->emptyChunk();
                // A full chunk means a large page: one more helper for each of the first ones.
                if (helpers < recordBuilders().maxThreadCount()) {
                    ++helpers;
                    recordBuilders().start([job] { job->buildQueued(true); });
                }
            }
        }
    } catch (...) {
        // The rows before the failure still come first: one of them may not be readable.
        job->fail(row, std::current_exception());
    }
    if (chunk && chunk->rows > 0)
        job->queue(std::move(chunk));
    job->finishCopying();
    job->buildQueued(false);
    {
        // Once every chunk is built, no helper touches the results any more.
        std::unique_lock lock(job->mutex);
        job->changed.wait(lock, [&] { return job->built == job->chunks; });
    }
    if (job->error)
        std::rethrow_exception(job->error);

    std::vector<std::shared_ptr<T>> records;
    records.reserve(row);
    for (auto &made : job->records)
        std::move(made.begin(), made.end(), std::back_inserter(records));
    m_places.clear();
    m_places.reserve(row);
    for (const auto &chunkPlaces : job->places)
        m_places.insert(m_places.end(), chunkPlaces.begin(), chunkPlaces.end());
    return records;
}

template class StatementRecordReader<Channel>;
template class StatementRecordReader<Movie>;
template class StatementRecordReader<Series>;

} // namespace tarnovelle
