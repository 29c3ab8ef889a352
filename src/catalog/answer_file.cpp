/*
 * Keeps an answer's bytes in a nameless temporary file, which the system removes once its
 * descriptor and mappings are gone. Bytes are appended at a tracked size, then read back as a copy
 * or mapped into memory with padding behind them. That tracked size, not the file's length, says
 * where the content ends.
 */
#include "catalog/answer_file.h"

#include <QDir>
#include <QFile>
#include <QStandardPaths>

#include <fcntl.h>
#include <sys/mman.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstdlib>

namespace tarnovelle {

namespace {

// An unnamed file in the folder: made without a name where the file system can, otherwise
// made under a unique name and unlinked at once. Readable by the user alone either way.
int unnamedFile(const QString &folder)
{
    const QByteArray path = QFile::encodeName(folder);
#ifdef O_TMPFILE
    const int descriptor = ::open(path.constData(), O_TMPFILE | O_RDWR | O_CLOEXEC, S_IRUSR | S_IWUSR);
    if (descriptor >= 0)
        return descriptor;
#endif
    // mkostemp() writes the chosen name over the X characters, so the buffer must be writable, and
    // unlink() then sees the real name.
    QByteArray pattern = path + "/answer-XXXXXX";
    const int named = ::mkostemp(pattern.data(), O_CLOEXEC);
    if (named >= 0)
        ::unlink(pattern.constData());
    return named;
}

} // namespace

std::shared_ptr<AnswerFile> AnswerFile::create()
{
    const QString folder = QStandardPaths::writableLocation(QStandardPaths::CacheLocation);
    if (folder.isEmpty() || !QDir().mkpath(folder))
        return nullptr;
    return createIn(folder);
}

std::shared_ptr<AnswerFile> AnswerFile::createIn(const QString &folder)
{
    const int descriptor = unnamedFile(folder);
    if (descriptor < 0)
        return nullptr;
    // The object takes over the descriptor and closes it in its destructor.
    return std::shared_ptr<AnswerFile>(new AnswerFile(descriptor));
}

AnswerFile::~AnswerFile()
{
    unmap();
    ::close(m_descriptor);
}

bool AnswerFile::append(const char *data, qint64 size)
{
    while (size > 0) {
        // Writing at an explicit position makes an append after map() overwrite the padding
        // instead of landing behind it. A short write continues with the rest; after a failure the
        // size still counts the bytes that were written.
        const ssize_t written = ::pwrite(m_descriptor, data, std::size_t(size), off_t(m_size));
        if (written < 0 && errno == EINTR)
            continue;
        if (written <= 0)
            return false;
        data += written;
        size -= written;
        m_size += written;
    }
    return true;
}

QByteArray AnswerFile::readAll() const
{
    QByteArray bytes(qsizetype(m_size), Qt::Uninitialized);
    qint64 done = 0;
    while (done < m_size) {
        const ssize_t read = ::pread(m_descriptor, bytes.data() + done, std::size_t(m_size - done), off_t(done));
        if (read < 0 && errno == EINTR)
            continue;
        // An error or an early end stops the loop, and the result is then cut to the bytes
        // actually read.
        if (read <= 0)
            break;
        done += read;
    }
    bytes.truncate(qsizetype(done));
    return bytes;
}

char *AnswerFile::map(std::size_t padding)
{
    unmap();
    // The padding is part of the file, so that reading it never runs past the file's end.
    const std::size_t length = std::size_t(m_size) + padding;
    // With 1000 bytes and a padding of 64, the file grows to 1064 and the last 64 bytes read as
    // zero.
    if (::ftruncate(m_descriptor, off_t(length)) != 0)
        return nullptr;
    // The private mapping lets the caller change the bytes in memory while the file keeps its
    // content. A length of zero is refused by mmap(), so an empty file without padding gives null.
    void *mapped = ::mmap(nullptr, length, PROT_READ | PROT_WRITE, MAP_PRIVATE, m_descriptor, 0);
    if (mapped == MAP_FAILED)
        return nullptr;
    m_mapped = static_cast<char *>(mapped);
    m_mappedLength = length;
    return m_mapped;
}

void AnswerFile::unmap()
{
    // Pointers from an earlier map() are invalid after this. Clearing the fields makes a repeated
    // call do nothing.
    if (m_mapped)
        ::munmap(m_mapped, m_mappedLength);
    m_mapped = nullptr;
    m_mappedLength = 0;
}

} // namespace tarnovelle
