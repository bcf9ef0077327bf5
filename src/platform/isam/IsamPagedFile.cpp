/*
 * Serves reads, writes and seeks of a few bytes each from at most MaxPages pages of PageSize bytes
 * held in memory, over a descriptor used only through pread and pwrite. page() finds a page, or
 * loads one into a free or least recently used slot, first writing out that slot's page if it was
 * changed. read() and writePages() copy across page boundaries through page(). m_size grows with
 * writes, while m_onDisk follows what the descriptor holds, so a page beyond it starts as zeros
 * and is never read. The first failure stops all further reads and writes.
 */
#include "IsamPagedFile.h"

#include <cerrno>
#include <cstdio>
#include <cstring>

#include <unistd.h>

IsamPagedFile::IsamPagedFile(int fd, qint64 size)
    : m_fd(fd)
    , m_size(size)
    , m_onDisk(size)
{
    // Reserving every slot up front means emplace_back never moves the vector, so m_last and the
    // pointers page() returns stay valid.
    m_pages.reserve(MaxPages);
}

bool IsamPagedFile::failed(int e)
{
    // Only the first failure is kept; an errno of 0 becomes EIO so that error() is never 0 after a
    // failure.
    if (!m_error)
        m_error = e ? e : EIO;
    // Nothing more goes in after a failure, not even into the page in hand.
    m_last = nullptr;
    return false;
}

bool IsamPagedFile::writeOut(Page &p)
{
    const qint64 start = p.index * PageSize;
    // The last page goes out only up to m_size: with m_size 40000, page 1 (from 32768) writes 7232
    // bytes, so the file is never padded to whole pages.
    const qint64 length = qMin(PageSize, m_size - start);
    qint64 done = 0;
    while (done < length) {
        const ssize_t n = ::pwrite(m_fd, p.bytes.constData() + done, std::size_t(length - done), start + done);
        if (n < 0 && errno == EINTR)
            continue;
        if (n <= 0)
            return failed(n < 0 ? errno : ENOSPC);
        done += n;
    }
    p.dirty = false;
    m_onDisk = qMax(m_onDisk, start + length);
    return true;
}

IsamPagedFile::Page *IsamPagedFile::page(qint64 index)
{
    if (m_last && m_last->index == index) {
        m_last->used = ++m_clock;
        return m_last;
    }
    Page *slot = nullptr;
    for (Page &p : m_pages)
        if (p.index == index) {
            p.used = ++m_clock;
            return m_last = &p;
        }
    if (m_pages.size() < MaxPages) {
        m_pages.emplace_back();
        slot = &m_pages.back();
        slot->bytes = QByteArray(PageSize, '\0');
    } else {
        slot = &m_pages.front();
        for (Page &p : m_pages)
            if (p.used < slot->used)
                slot = &p;
        // The slot is about to hold another page, so the shortcut through m_last must not find it
        // under its old index.
        if (slot == m_last)
            m_last = nullptr;
        if (slot->dirty && !writeOut(*slot))
            return nullptr;
        slot->bytes.fill('\0');
    }
    slot->index = index;
    slot->dirty = false;
    slot->used = ++m_clock;
    const qint64 start = index * PageSize;
    // A page past what the disk holds reads nothing: with m_onDisk 10000, page 1 gets a negative
    // length, the loop is skipped and the page stays zeros.
    const qint64 stored = qMin(PageSize, m_onDisk - start);
    qint64 done = 0;
    while (done < stored) {
        const ssize_t n = ::pread(m_fd, slot->bytes.data() + done, std::size_t(stored - done), start + done);
        if (n < 0 && errno == EINTR)
            continue;
        if (n < 0) {
            // The half-read slot is marked empty so a later lookup cannot find it.
            slot->index = -1;
            failed(errno);
            return nullptr;
        }
        // The file ends early: the rest of the page stays zeros.
        if (n == 0)
            break;
        done += n;
    }
    return m_last = slot;
}

std::size_t IsamPagedFile::read(void *data, std::size_t size)
{
    auto *out = static_cast<char *>(data);
    std::size_t done = 0;
    // Reads stop at m_size, not m_onDisk, so bytes written but still in a page read back as
    // written.
    while (done < size && m_pos < m_size && !m_error) {
        Page *p = page(m_pos / PageSize);
        if (!p)
            break;
        const qint64 at = m_pos % PageSize;
        const std::size_t n = std::size_t(qMin(qMin(PageSize - at, m_size - m_pos), qint64(size - done)));
        std::memcpy(out + done, p->bytes.constData() + at, n);
        done += n;
        m_pos += qint64(n);
    }
    return done;
}

std::size_t IsamPagedFile::writePages(const void *data, std::size_t size)
{
    const auto *in = static_cast<const char *>(data);
    std::size_t done = 0;
    while (done < size && !m_error) {
        Page *p = page(m_pos / PageSize);
        if (!p)
            break;
        const qint64 at = m_pos % PageSize;
        const std::size_t n = std::size_t(qMin(PageSize - at, qint64(size - done)));
        std::memcpy(p->bytes.data() + at, in + done, n);
        p->dirty = true;
        done += n;
        m_pos += qint64(n);
        // A write after a seek past the end grows the file; the gap reads as zeros.
        m_size = qMax(m_size, m_pos);
    }
    return done;
}

int IsamPagedFile::seek(qint64 offset, int whence)
{
    const qint64 base = whence == SEEK_CUR ? m_pos : whence == SEEK_END ? m_size : 0;
    if (base + offset < 0 || (whence != SEEK_SET && whence != SEEK_CUR && whence != SEEK_END)) {
        errno = EINVAL;
        return -1;
    }
    m_pos = base + offset;
    return 0;
}

bool IsamPagedFile::flush()
{
    // Written pages stay held and clean, so later reads still come from memory.
    for (Page &p : m_pages)
        if (p.dirty && !writeOut(p))
            return false;
    return !m_error;
}
