#pragma once
#include <QByteArray>
#include <QtGlobal>

#include <cstddef>
#include <cstring>
#include <vector>

// A file written through pages held in memory, for a library that reads and
// writes it a few bytes at a time all over the file: pxlib writes a new table
// block byte by byte and seeks before every write, which on a stdio handle is
// a system call or two per byte. Reads and writes here go to the pages; a page
// goes to the file when it is let go (at most MaxPages are held, the least
// recently used one leaves first) and at flush(), so a full disk still shows
// after a few hundred kilobytes, not at the end. The first failed read or
// write is kept (errno's value): the file is then not to be kept.
class IsamPagedFile
{
public:
    static constexpr qint64 PageSize = 32 * 1024;
    static constexpr std::size_t MaxPages = 16;

    // fd: open for reading and writing, holding `size` bytes; not closed here.
    IsamPagedFile(int fd, qint64 size);

    // As fread and fwrite with items of one byte: the bytes read or written.
    std::size_t read(void *data, std::size_t size);
    std::size_t write(const void *data, std::size_t size)
    {
        // Into the page in hand, most writes: pxlib writes a new block a byte at a time.
        if (m_last && m_pos / PageSize == m_last->index && qint64(m_pos % PageSize + size) <= PageSize) {
            std::memcpy(m_last->bytes.data() + m_pos % PageSize, data, size);
            m_last->dirty = true;
            m_pos += qint64(size);
            m_size = qMax(m_size, m_pos);
            return size;
        }
        return writePages(data, size);
    }
    // As fseek: 0, or -1 (errno EINVAL) for a position before the start.
    int seek(qint64 offset, int whence);
    qint64 tell() const { return m_pos; }
    qint64 size() const { return m_size; }
    // Writes every changed page out; false when one could not be written.
    bool flush();
    // errno's value for the first failure; 0 when none.
    int error() const { return m_error; }

private:
    struct Page
    {
        qint64 index = -1;
        QByteArray bytes;
        bool dirty = false;
        quint64 used = 0;
    };
    // The page, read in where the file holds it; null after a failure.
    Page *page(qint64 index);
    std::size_t writePages(const void *data, std::size_t size);
    bool writeOut(Page &p);
    bool failed(int e);

    int m_fd;
    // The file's size as written through here, and how much of it the file
    // on disk holds (what lies beyond it there reads as zeros).
    qint64 m_size;
    qint64 m_onDisk;
    qint64 m_pos = 0;
    quint64 m_clock = 0;
    std::vector<Page> m_pages;
    Page *m_last = nullptr;
    int m_error = 0;
};
