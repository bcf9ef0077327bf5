#include "FlexCellStore.h"

#include <ombRuntime/VbFormat.h>

#include <QStringEncoder>
#include <algorithm>
#include <bit>
#include <charconv>
#include <cstdlib>
#include <cstring>
#include <malloc.h>
#include <mutex>
#include <new>
#include <sys/mman.h>
#include <unistd.h>

namespace omb {

namespace {

// Blob layout: a varint header holding (cell count << 2 | offset width code),
// then the end offset of every cell in 1, 2 or 4 bytes, then the UTF-8 bytes.
// Most result rows are short enough for one-byte offsets.
constexpr std::size_t kFirstPage = 4096;
constexpr std::size_t kMaxPage = std::size_t(1) << 20;
// Dead text a small grid may keep before its pages are compacted.
constexpr std::size_t kDeadSlack = 64 * 1024;
// Longer than any number's text: 309 digits of the largest double, separators and signs.
constexpr int kLongestNumber = 512;

struct BlobHeader
{
    int cells = 0;
    int width = 0; // bytes per offset
    int length = 0; // bytes of the header itself
};

BlobHeader readHeader(const char *blob)
{
    quint32 v = 0;
    int shift = 0;
    int i = 0;
    for (;;) {
        const auto b = quint8(blob[i++]);
        v |= quint32(b & 0x7F) << shift;
        if (!(b & 0x80))
            break;
        shift += 7;
    }
    static constexpr int widths[] = { 1, 2, 4, 4 };
    return BlobHeader { int(v >> 2), widths[v & 3], i };
}

int writeHeader(char *out, quint32 v)
{
    int i = 0;
    while (v >= 0x80) {
        out[i++] = char(quint8(v) | 0x80);
        v >>= 7;
    }
    out[i++] = char(v);
    return i;
}

int headerLength(quint32 v)
{
    int n = 1;
    while (v >= 0x80) {
        v >>= 7;
        ++n;
    }
    return n;
}

quint32 readOffset(const char *table, int width, int i)
{
    switch (width) {
    case 1:
        return quint8(table[i]);
    case 2: {
        quint16 v;
        std::memcpy(&v, table + 2 * i, 2);
        return v;
    }
    default: {
        quint32 v;
        std::memcpy(&v, table + 4 * i, 4);
        return v;
    }
    }
}

// UTF-16 to UTF-8, at most three bytes per code unit; ASCII is copied directly
// since almost every cell of a result is ASCII.
char *encodeUtf8(char *out, QStringView s)
{
    // Long texts go to Qt's encoder, which converts ASCII many characters at a time.
    if (s.size() > 64) {
        QStringEncoder encoder(QStringEncoder::Utf8, QStringEncoder::Flag::Stateless);
        return encoder.appendToBuffer(out, s);
    }
    const char16_t *p = s.utf16();
    const char16_t *const end = p + s.size();
    while (p < end && *p < 0x80)
        *out++ = char(*p++);
    if (p < end) {
        QStringEncoder encoder(QStringEncoder::Utf8, QStringEncoder::Flag::Stateless);
        out = encoder.appendToBuffer(out, QStringView(p, end));
    }
    return out;
}

// Large blocks (the row table and full pages) are mapped straight from the
// kernel: they grow by remapping without a copy, go back whole when freed, and
// leave no holes in the heap, so a long load peaks at what it holds.
constexpr std::size_t kMapFrom = 256 * 1024;
// Mapped blocks come pre-faulted: a grid fills its pages at once, and on a
// virtual machine each first write to a fresh 4 KB page costs tens of
// microseconds one fault at a time, against a fraction of that in one batch.
// Full pages freed are kept for the next grid, up to this many bytes, since
// faulting them in again costs more than holding them.
constexpr std::size_t kSpareBytes = 64 * 1024 * 1024;

std::size_t mappedSize(std::size_t bytes)
{
    static const auto page = std::size_t(sysconf(_SC_PAGESIZE));
    return (bytes + page - 1) / page * page;
}

// Full pages given back, ready to be used again (the GUI thread owns the grids,
// but a store may live on another thread: the list is shared under a lock).
struct SparePages
{
    std::mutex lock;
    std::vector<void *> blocks;
};

SparePages &spares()
{
    static auto *s = new SparePages; // never destroyed: stores may outlive static destruction
    return *s;
}

void populate(void *p, std::size_t bytes)
{
    // Faults the range in one call; older kernels lack it and fault on first touch.
    madvise(p, bytes, MADV_POPULATE_WRITE);
}

void *blockAlloc(std::size_t bytes)
{
    void *p;
    if (bytes >= kMapFrom) {
        if (bytes == kMaxPage) {
            SparePages &s = spares();
            const std::lock_guard<std::mutex> hold(s.lock);
            if (!s.blocks.empty()) {
                p = s.blocks.back();
                s.blocks.pop_back();
                return p;
            }
        }
        p = mmap(nullptr, mappedSize(bytes), PROT_READ | PROT_WRITE, MAP_PRIVATE | MAP_ANONYMOUS | MAP_POPULATE, -1, 0);
        if (p == MAP_FAILED)
            p = nullptr;
    } else {
        p = std::malloc(bytes);
    }
    if (!p)
        throw std::bad_alloc();
    return p;
}

void blockFree(void *p, std::size_t bytes)
{
    if (!p)
        return;
    if (bytes == kMaxPage) {
        SparePages &s = spares();
        const std::lock_guard<std::mutex> hold(s.lock);
        if ((s.blocks.size() + 1) * kMaxPage <= kSpareBytes) {
            s.blocks.push_back(p);
            return;
        }
    }
    if (bytes >= kMapFrom)
        munmap(p, mappedSize(bytes));
    else
        std::free(p);
}

void *blockResize(void *p, std::size_t oldBytes, std::size_t newBytes)
{
    if (!p)
        return blockAlloc(newBytes);
    if (oldBytes >= kMapFrom && newBytes >= kMapFrom && oldBytes != kMaxPage && newBytes != kMaxPage) {
        void *q = mremap(p, mappedSize(oldBytes), mappedSize(newBytes), MREMAP_MAYMOVE);
        if (q == MAP_FAILED)
            throw std::bad_alloc();
        if (newBytes > oldBytes)
            populate(static_cast<char *>(q) + mappedSize(oldBytes), mappedSize(newBytes) - mappedSize(oldBytes));
        return q;
    }
    void *q = blockAlloc(newBytes);
    std::memcpy(q, p, std::min(oldBytes, newBytes));
    blockFree(p, oldBytes);
    return q;
}

std::size_t blockBytes(const void *p, std::size_t bytes)
{
    if (!p)
        return 0;
    return bytes >= kMapFrom ? mappedSize(bytes) : malloc_usable_size(const_cast<void *>(p)) + sizeof(void *);
}

bool parseNumberFast(const char *p, int len, double *out)
{
    while (len > 0 && (*p == ' ' || *p == '\t')) {
        ++p;
        --len;
    }
    while (len > 0 && (p[len - 1] == ' ' || p[len - 1] == '\t'))
        --len;
    if (len == 0)
        return false;
    if (*p == '+') {
        ++p;
        --len;
        if (len == 0)
            return false;
    }
    const auto res = std::from_chars(p, p + len, *out, std::chars_format::general);
    return res.ec == std::errc() && res.ptr == p + len;
}

} // namespace

// ---------------------------------------------------------------- scratch

FlexCellStore::Scratch::~Scratch()
{
    std::free(data);
}

char *FlexCellStore::Scratch::grow(std::size_t extra)
{
    if (!data || size + extra > capacity) {
        const std::size_t want = std::max(size + extra, capacity * 2 + 256);
        auto *p = static_cast<char *>(std::realloc(data, want));
        if (!p)
            throw std::bad_alloc();
        data = p;
        capacity = want;
    }
    return data + size;
}

// ---------------------------------------------------------------- blobs

FlexCellStore::~FlexCellStore()
{
    freePages();
    blockFree(m_rows, m_rowCapacity * sizeof(Row));
}

std::size_t FlexCellStore::blobSize(const char *blob)
{
    if (!blob)
        return 0;
    const BlobHeader h = readHeader(blob);
    const char *table = blob + h.length;
    return std::size_t(h.length) + std::size_t(h.width) * std::size_t(h.cells)
        + readOffset(table, h.width, h.cells - 1);
}

int FlexCellStore::blobCells(const char *blob)
{
    return blob ? readHeader(blob).cells : 0;
}

std::pair<const char *, int> FlexCellStore::blobCell(const char *blob, int col)
{
    if (!blob || col < 0)
        return { nullptr, 0 };
    const BlobHeader h = readHeader(blob);
    if (col >= h.cells)
        return { nullptr, 0 };
    const char *table = blob + h.length;
    const char *text = table + h.width * h.cells;
    const quint32 start = col == 0 ? 0 : readOffset(table, h.width, col - 1);
    const quint32 end = readOffset(table, h.width, col);
    return { text + start, int(end - start) };
}

void FlexCellStore::beginBlob()
{
    m_scratch.size = 0;
    m_ends.clear();
}

void FlexCellStore::addBytes(std::pair<const char *, int> bytes)
{
    if (bytes.second > 0) {
        char *out = m_scratch.grow(std::size_t(bytes.second));
        std::memcpy(out, bytes.first, std::size_t(bytes.second));
        m_scratch.size += std::size_t(bytes.second);
    }
    m_ends.push_back(quint32(m_scratch.size));
}

void FlexCellStore::addText(QStringView text)
{
    if (!text.isEmpty()) {
        char *out = m_scratch.grow(std::size_t(text.size()) * 3);
        m_scratch.size = std::size_t(encodeUtf8(out, text) - m_scratch.data);
    }
    m_ends.push_back(quint32(m_scratch.size));
}

quint32 FlexCellStore::finishBlob()
{
    return writeBlob(m_scratch.data, m_ends.data(), m_ends.size());
}

quint32 FlexCellStore::writeBlob(const char *bytes, const quint32 *ends, std::size_t n)
{
    // Trailing empty cells need no room: a short blob reads as empty beyond its end.
    while (n > 0 && ends[n - 1] == (n > 1 ? ends[n - 2] : 0u))
        --n;
    if (n == 0)
        return NoText;
    const std::size_t total = ends[n - 1];
    const int code = total <= 0xFF ? 0 : total <= 0xFFFF ? 1 : 2;
    const int width = 1 << code;
    const quint32 header = quint32(n) << 2 | quint32(code);
    const int hlen = headerLength(header);
    const auto [blob, ref] = allocate(std::size_t(hlen) + std::size_t(width) * n + total);
    writeHeader(blob, header);
    char *table = blob + hlen;
    switch (width) {
    case 1:
        for (std::size_t i = 0; i < n; ++i)
            table[i] = char(quint8(ends[i]));
        break;
    case 2:
        for (std::size_t i = 0; i < n; ++i) {
            const quint16 v = quint16(ends[i]);
            std::memcpy(table + 2 * i, &v, 2);
        }
        break;
    default:
        std::memcpy(table, ends, 4 * n);
        break;
    }
    if (total > 0)
        std::memcpy(table + std::size_t(width) * n, bytes, total);
    return ref;
}

void FlexCellStore::replaceBlob(Row &row, quint32 text)
{
    const quint32 old = row.text;
    row.text = text;
    release(old);
}

// ---------------------------------------------------------------- pages

std::pair<char *, quint32> FlexCellStore::allocate(std::size_t bytes)
{
    const auto ref = [](std::size_t page, std::size_t offset) { return quint32(page << PageBits | offset); };
    m_liveBytes += bytes;
    if (m_openPage >= 0 && m_pageUsed + bytes <= m_pages[std::size_t(m_openPage)].size) {
        char *p = m_pages[std::size_t(m_openPage)].data + m_pageUsed;
        const quint32 r = ref(std::size_t(m_openPage), m_pageUsed);
        m_pageUsed += bytes;
        return { p, r };
    }
    // The reference holds the page index in what is left above the offset bits.
    if (m_pages.size() >= (std::size_t(1) << (32 - PageBits)) - 1) {
        m_liveBytes -= bytes;
        throw std::bad_alloc();
    }
    if (m_nextPageSize == 0)
        m_nextPageSize = kFirstPage;
    if (bytes > kMaxPage / 2 && m_openPage >= 0) {
        // A very long row gets a page of its own, and the open page stays open.
        auto *data = static_cast<char *>(blockAlloc(bytes));
        m_pages.push_back(Page { data, bytes, bytes });
        return { data, ref(m_pages.size() - 1, 0) };
    }
    // Pages grow with the rows, so that pages rather than rows run out only
    // when the store holds gigabytes: every page but the last few is full size.
    while (bytes > m_nextPageSize / 2 && m_nextPageSize < kMaxPage)
        m_nextPageSize *= 2;
    const std::size_t size = std::max(bytes, m_nextPageSize);
    auto *data = static_cast<char *>(blockAlloc(size));
    m_pages.push_back(Page { data, size, size });
    m_openPage = int(m_pages.size() - 1);
    m_pageUsed = bytes;
    m_nextPageSize = std::min(m_nextPageSize * 2, kMaxPage);
    return { data, ref(m_pages.size() - 1, 0) };
}

void FlexCellStore::release(quint32 text)
{
    if (text == NoText)
        return;
    const std::size_t size = blobSize(m_pages[text >> PageBits].data + (text & ((1u << PageBits) - 1)));
    m_liveBytes -= size;
    m_deadBytes += size;
}

void FlexCellStore::releaseRow(Row &row)
{
    release(row.text);
    row.text = NoText;
    if (extraOf(row) >= 0)
        releaseExtra(extraOf(row));
    setExtraOf(row, -1);
}

void FlexCellStore::maybeCompact()
{
    if (m_liveBytes == 0) {
        freePages();
        return;
    }
    if (m_deadBytes > m_liveBytes + kDeadSlack) {
        try {
            compact();
        } catch (const std::bad_alloc &) {
            // The store is whole without it; dead text waits for the next chance.
        }
    }
}

void FlexCellStore::compact()
{
    const std::size_t live = m_liveBytes;
    auto *block = static_cast<char *>(blockAlloc(live));
    std::vector<Page> fresh;
    const std::size_t window = std::size_t(1) << PageBits;
    for (std::size_t at = 0; at < live; at += window)
        fresh.push_back(Page { block + at, std::min(window, live - at), at == 0 ? live : 0 });
    // A row's texts may run past the end of their window: the block is contiguous.
    std::size_t out = 0;
    for (std::size_t i = 0; i < m_rowCount; ++i) {
        Row &r = m_rows[i];
        const char *from = blobOf(r);
        if (!from)
            continue;
        const std::size_t size = blobSize(from);
        std::memcpy(block + out, from, size);
        r.text = quint32((out >> PageBits) << PageBits | (out & (window - 1)));
        out += size;
    }
    for (const Page &p : m_pages)
        if (p.owned)
            blockFree(p.data, p.owned);
    m_pages.swap(fresh);
    m_openPage = -1;
    m_pageUsed = 0;
    m_deadBytes = 0;
    // New pages grow again from the size of what is live: the size reached
    // before would give a small grid that is rewritten often a page of a
    // megabyte for a few kilobytes of text after every compaction.
    m_nextPageSize = std::clamp(std::bit_ceil(live / 2), kFirstPage, kMaxPage);
}

void FlexCellStore::freePages()
{
    for (const Page &p : m_pages)
        if (p.owned)
            blockFree(p.data, p.owned);
    m_pages.clear();
    m_openPage = -1;
    m_pageUsed = 0;
    m_liveBytes = 0;
    m_deadBytes = 0;
    m_nextPageSize = 0;
}

// ---------------------------------------------------------------- rows

void FlexCellStore::growRowTable(std::size_t atLeast)
{
    if (atLeast <= m_rowCapacity)
        return;
    // Modest steps: a large table is remapped in place, so growing often costs little.
    resizeRowTable(std::max(atLeast, m_rowCapacity + m_rowCapacity / 4 + 16));
}

void FlexCellStore::resizeRowTable(std::size_t capacity)
{
    m_rows = static_cast<Row *>(blockResize(m_rows, m_rowCapacity * sizeof(Row), capacity * sizeof(Row)));
    m_rowCapacity = capacity;
}

void FlexCellStore::reserveRows(int rows)
{
    if (rows > 0 && std::size_t(rows) > m_rowCapacity)
        resizeRowTable(std::size_t(rows));
}

void FlexCellStore::setColCount(int cols)
{
    cols = std::max(0, cols);
    if (cols < m_cols) {
        for (std::size_t i = 0; i < m_rowCount; ++i) {
            Row &row = m_rows[i];
            if (blobCells(blobOf(row)) > cols) {
                beginBlob();
                for (int c = 0; c < cols; ++c)
                    addBytes(blobCell(blobOf(row), c));
                replaceBlob(row, finishBlob());
            }
            dropExtrasFrom(row, cols);
        }
    }
    m_cols = cols;
    maybeCompact();
}

void FlexCellStore::setRowCount(int rows)
{
    const auto n = std::size_t(std::max(0, rows));
    if (n < m_rowCount) {
        for (std::size_t i = n; i < m_rowCount; ++i)
            releaseRow(m_rows[i]);
        m_rowCount = n;
        if (n == 0) {
            blockFree(m_rows, m_rowCapacity * sizeof(Row));
            m_rows = nullptr;
            m_rowCapacity = 0;
            m_rowsShaped = false;
        }
        maybeCompact();
        return;
    }
    growRowTable(n);
    std::fill(m_rows + m_rowCount, m_rows + n, emptyRow());
    m_rowCount = n;
}

void FlexCellStore::insertRows(int at, int count)
{
    if (count <= 0)
        return;
    at = std::clamp(at, 0, rowCount());
    growRowTable(m_rowCount + std::size_t(count));
    std::memmove(static_cast<void *>(m_rows + at + count), m_rows + at, (m_rowCount - std::size_t(at)) * sizeof(Row));
    std::fill(m_rows + at, m_rows + at + count, emptyRow());
    m_rowCount += std::size_t(count);
}

void FlexCellStore::removeRows(int at, int count)
{
    if (at < 0 || count <= 0 || at >= rowCount())
        return;
    count = std::min(count, rowCount() - at);
    for (int i = at; i < at + count; ++i)
        releaseRow(m_rows[i]);
    std::memmove(
        static_cast<void *>(m_rows + at), m_rows + at + count, (m_rowCount - std::size_t(at + count)) * sizeof(Row));
    m_rowCount -= std::size_t(count);
    maybeCompact();
}

// ---------------------------------------------------------------- text

std::pair<const char *, int> FlexCellStore::rawText(int row, int col) const
{
    if (row < 0 || row >= rowCount() || col < 0 || col >= m_cols)
        return { nullptr, 0 };
    return blobCell(blobOf(m_rows[row]), col);
}

QString FlexCellStore::text(int row, int col) const
{
    const auto [p, len] = rawText(row, col);
    return len > 0 ? QString::fromUtf8(p, len) : QString();
}

bool FlexCellStore::isEmptyCell(int row, int col) const
{
    return rawText(row, col).second == 0;
}

void FlexCellStore::setText(int row, int col, QStringView text)
{
    if (row < 0 || row >= rowCount() || col < 0 || col >= m_cols)
        return;
    Row &r = m_rows[row];
    const int n = blobCells(blobOf(r));
    if (text.isEmpty() && col >= n)
        return;
    beginBlob();
    for (int c = 0; c < std::max(n, col + 1); ++c) {
        if (c == col)
            addText(text);
        else
            addBytes(blobCell(blobOf(r), c));
    }
    replaceBlob(r, finishBlob());
    maybeCompact();
}

void FlexCellStore::setRowFromTabbed(int row, QStringView text, int firstCol)
{
    if (row < 0 || row >= rowCount())
        return;
    Row &r = m_rows[row];
    const int keep = std::clamp(firstCol, 0, m_cols);
    beginBlob();
    for (int c = 0; c < keep; ++c)
        addBytes(blobCell(blobOf(r), c));
    // The line is encoded once and cut at its TAB bytes in place (UTF-8 never
    // has a TAB byte inside another character).
    char *const first = m_scratch.grow(std::size_t(text.size()) * 3);
    const char *const end = encodeUtf8(first, text);
    char *out = first;
    const char *in = first;
    while (int(m_ends.size()) < m_cols) {
        const auto *tab = static_cast<const char *>(std::memchr(in, '\t', std::size_t(end - in)));
        const char *stop = tab ? tab : end;
        if (out != in)
            std::memmove(out, in, std::size_t(stop - in));
        out += stop - in;
        m_ends.push_back(quint32(out - m_scratch.data));
        if (!tab)
            break;
        in = tab + 1;
    }
    m_scratch.size = std::size_t(out - m_scratch.data);
    // Cells right of the text keep what they held, as when only the first cells are given.
    for (int c = int(m_ends.size()); c < blobCells(blobOf(r)) && c < m_cols; ++c)
        addBytes(blobCell(blobOf(r), c));
    replaceBlob(r, finishBlob());
    maybeCompact();
}

template <typename Texts> void FlexCellStore::setRowTextsImpl(int row, Texts texts, int firstCol)
{
    if (row < 0 || row >= rowCount())
        return;
    Row &r = m_rows[row];
    const int first = std::clamp(firstCol, 0, m_cols);
    const int last = int(std::min<std::size_t>(std::size_t(first) + texts.size(), std::size_t(m_cols)));
    const int n = blobCells(blobOf(r));
    beginBlob();
    for (int c = 0; c < first; ++c)
        addBytes(blobCell(blobOf(r), c));
    for (int c = first; c < last; ++c)
        addText(texts[std::size_t(c - first)]);
    for (int c = last; c < n && c < m_cols; ++c)
        addBytes(blobCell(blobOf(r), c));
    replaceBlob(r, finishBlob());
    maybeCompact();
}

void FlexCellStore::setRowTexts(int row, std::span<const QString> texts, int firstCol)
{
    setRowTextsImpl(row, texts, firstCol);
}

void FlexCellStore::setRowTexts(int row, std::span<const QStringView> texts, int firstCol)
{
    setRowTextsImpl(row, texts, firstCol);
}

void FlexCellStore::setRowUtf8(int row, const char *bytes, std::span<const quint32> ends)
{
    if (row < 0 || row >= rowCount())
        return;
    Row &r = m_rows[row];
    replaceBlob(r, writeBlob(bytes, ends.data(), std::min(ends.size(), std::size_t(std::max(m_cols, 0)))));
    maybeCompact();
}

bool FlexCellStore::number(int row, int col, double *value) const
{
    const auto [p, len] = rawText(row, col);
    // No number is written in more than a few hundred characters; a long text
    // is not decoded only to find that out.
    if (len == 0 || len > kLongestNumber)
        return false;
    if (parseNumberFast(p, len, value))
        return true;
    const QString t = QString::fromUtf8(p, len);
    if (!vbIsNumeric(t))
        return false;
    QString s;
    s.reserve(t.size());
    bool negative = false;
    for (const QChar ch : t) {
        if (ch == QLatin1Char(',') || ch == QLatin1Char('$') || ch.isSpace())
            continue;
        if (ch == QLatin1Char('(') || ch == QLatin1Char(')')) {
            negative = true;
            continue;
        }
        s += ch;
    }
    bool ok = false;
    double d = s.toDouble(&ok);
    if (!ok)
        d = vbVal(t);
    *value = negative ? -std::abs(d) : d;
    return true;
}

// ---------------------------------------------------------------- reordering

void FlexCellStore::moveColumn(int from, int to)
{
    if (from < 0 || from >= m_cols || to < 0 || to >= m_cols || from == to)
        return;
    std::vector<int> order(static_cast<std::size_t>(m_cols));
    for (int c = 0; c < m_cols; ++c)
        order[std::size_t(c)] = c;
    const int moved = order[std::size_t(from)];
    order.erase(order.begin() + from);
    order.insert(order.begin() + to, moved);
    std::vector<int> newIndexOf(static_cast<std::size_t>(m_cols));
    for (int c = 0; c < m_cols; ++c)
        newIndexOf[std::size_t(order[std::size_t(c)])] = c;

    for (std::size_t i = 0; i < m_rowCount; ++i) {
        Row &row = m_rows[i];
        if (row.text != NoText) {
            beginBlob();
            for (int c = 0; c < m_cols; ++c)
                addBytes(blobCell(blobOf(row), order[std::size_t(c)]));
            replaceBlob(row, finishBlob());
        }
        if (extraOf(row) >= 0) {
            auto &cells = m_extras[std::size_t(extraOf(row))].cells;
            for (CellExtra &e : cells)
                e.col = newIndexOf[std::size_t(e.col)];
            std::sort(cells.begin(), cells.end(), [](const CellExtra &a, const CellExtra &b) { return a.col < b.col; });
        }
    }
    maybeCompact();
}

void FlexCellStore::permuteRows(int first, const std::vector<int> &order)
{
    std::vector<Row> moved;
    moved.reserve(order.size());
    for (int src : order)
        moved.push_back(m_rows[std::size_t(first + src)]);
    std::copy(moved.begin(), moved.end(), m_rows + first);
}

void FlexCellStore::insertRowsAt(const std::vector<int> &positions)
{
    if (positions.empty())
        return;
    const std::size_t total = m_rowCount + positions.size();
    auto *out = static_cast<Row *>(blockAlloc(total * sizeof(Row)));
    std::size_t o = 0;
    std::size_t p = 0;
    for (std::size_t i = 0; i <= m_rowCount; ++i) {
        while (p < positions.size() && std::size_t(positions[p]) == i) {
            out[o++] = emptyRow();
            ++p;
        }
        if (i < m_rowCount)
            out[o++] = m_rows[i];
    }
    blockFree(m_rows, m_rowCapacity * sizeof(Row));
    m_rows = out;
    m_rowCount = total;
    m_rowCapacity = total;
}

std::size_t FlexCellStore::memoryUsage() const
{
    std::size_t bytes = sizeof(*this) + blockBytes(m_rows, m_rowCapacity * sizeof(Row));
    for (const Page &p : m_pages)
        if (p.owned)
            bytes += blockBytes(p.data, p.owned);
    bytes += m_pages.capacity() * sizeof(Page) + m_scratch.capacity + m_ends.capacity() * sizeof(quint32);
    bytes += m_extras.capacity() * sizeof(RowExtra) + m_freeExtras.capacity() * sizeof(qint32);
    for (const RowExtra &x : m_extras)
        bytes += x.cells.capacity() * sizeof(CellExtra);
    bytes += m_styles.capacity() * sizeof(CellStyle) + std::size_t(m_styleIndex.size()) * 64;
    return bytes;
}

} // namespace omb
