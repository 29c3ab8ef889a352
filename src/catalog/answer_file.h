#pragma once

#include <QByteArray>
#include <QString>

#include <cstddef>
#include <memory>

namespace tarnovelle {

// A large answer kept in an unnamed file as it arrives, rather than in memory: the system's
// file cache holds its bytes, which it may write out and drop under pressure, and a reader
// maps the file and gives back each part it has read (reading it again maps the part back).
// The file has no name (only this object reaches it, readable by the user alone) and is gone
// with the object, or with the program should it end first.
class AnswerFile {
public:
    // An empty file in the program's cache folder; nothing when none can be made there.
    static std::shared_ptr<AnswerFile> create();
    // The same in `folder`, which must exist.
    static std::shared_ptr<AnswerFile> createIn(const QString &folder);

    ~AnswerFile();
    AnswerFile(const AnswerFile &) = delete;
    AnswerFile &operator=(const AnswerFile &) = delete;

    // False when the bytes could not all be written (the disk is full).
    bool append(const char *data, qint64 size);
    qint64 size() const { return m_size; }
    // The whole content, in memory.
    QByteArray readAll() const;

    // A private, writable view of the content followed by `padding` zero bytes: writes to it
    // stay in this process and never reach the file. Null when the file cannot be mapped.
    // The view lasts until unmap() or the object's end.
    char *map(std::size_t padding);
    std::size_t mappedLength() const { return m_mappedLength; }
    void unmap();

private:
    explicit AnswerFile(int descriptor) : m_descriptor(descriptor) {}

    int m_descriptor = -1;
    qint64 m_size = 0;
    char *m_mapped = nullptr;
    std::size_t m_mappedLength = 0;
};

} // namespace tarnovelle
