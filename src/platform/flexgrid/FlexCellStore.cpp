#include "FlexCellStore.h"

#include "VbFormat.h"

#include <algorithm>
#include <charconv>
#include <cstdlib>
#include <cstring>
#include <malloc.h>

namespace omb {

namespace {

// Blob layout: a 32-bit header (cell count, top bit set when offsets are
// 32-bit), the end offset of every cell, then the UTF-8 bytes.
constexpr quint32 WideBit = 0x80000000u;

quint32 header(const char *blob)
{
    quint32 h;
    std::memcpy(&h, blob, sizeof h);
    return h;
}

quint32 endOffset(const char *blob, int i)
{
    const quint32 h = header(blob);
    if (h & WideBit) {
        quint32 v;
        std::memcpy(&v, blob + 4 + 4 * i, 4);
        return v;
    }
    quint16 v;
    std::memcpy(&v, blob + 4 + 2 * i, 2);
    return v;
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

FlexCellStore::Row::Row(Row &&o) noexcept
    : blob(o.blob)
    , extra(o.extra)
    , style(o.style)
    , level(o.level)
    , flags(o.flags)
{
    o.blob = nullptr;
    o.extra = nullptr;
}

FlexCellStore::Row &FlexCellStore::Row::operator=(Row &&o) noexcept
{
    if (this != &o) {
        std::free(blob);
        delete extra;
        blob = o.blob;
        extra = o.extra;
        style = o.style;
        level = o.level;
        flags = o.flags;
        o.blob = nullptr;
        o.extra = nullptr;
    }
    return *this;
}

FlexCellStore::Row::~Row()
{
    std::free(blob);
    delete extra;
}

FlexCellStore::~FlexCellStore() = default;

int FlexCellStore::blobCells(const char *blob)
{
    return blob ? int(header(blob) & ~WideBit) : 0;
}

std::pair<const char *, int> FlexCellStore::blobCell(const char *blob, int col)
{
    if (!blob || col < 0)
        return { nullptr, 0 };
    const quint32 h = header(blob);
    const int n = int(h & ~WideBit);
    if (col >= n)
        return { nullptr, 0 };
    const int width = (h & WideBit) ? 4 : 2;
    const char *text = blob + 4 + width * n;
    const quint32 start = col == 0 ? 0 : endOffset(blob, col - 1);
    const quint32 end = endOffset(blob, col);
    return { text + start, int(end - start) };
}

char *FlexCellStore::makeBlob(const std::vector<std::pair<const char *, int>> &pieces)
{
    // Trailing empty cells need no room: a short blob reads as empty beyond its end.
    int n = int(pieces.size());
    while (n > 0 && pieces[std::size_t(n - 1)].second == 0)
        --n;
    if (n == 0)
        return nullptr;
    std::size_t total = 0;
    for (int i = 0; i < n; ++i)
        total += std::size_t(pieces[std::size_t(i)].second);
    const bool wide = total > 0xFFFF;
    const int width = wide ? 4 : 2;
    char *blob = static_cast<char *>(std::malloc(4 + std::size_t(width) * std::size_t(n) + total));
    const quint32 h = quint32(n) | (wide ? WideBit : 0u);
    std::memcpy(blob, &h, 4);
    char *text = blob + 4 + width * n;
    quint32 off = 0;
    for (int i = 0; i < n; ++i) {
        const auto &p = pieces[std::size_t(i)];
        if (p.second > 0)
            std::memcpy(text + off, p.first, std::size_t(p.second));
        off += quint32(p.second);
        if (wide) {
            std::memcpy(blob + 4 + 4 * i, &off, 4);
        } else {
            const quint16 o16 = quint16(off);
            std::memcpy(blob + 4 + 2 * i, &o16, 2);
        }
    }
    return blob;
}

void FlexCellStore::setColCount(int cols)
{
    cols = std::max(0, cols);
    if (cols < m_cols) {
        std::vector<std::pair<const char *, int>> pieces;
        for (Row &row : m_rows) {
            if (blobCells(row.blob) > cols) {
                pieces.clear();
                for (int c = 0; c < cols; ++c)
                    pieces.push_back(blobCell(row.blob, c));
                char *nb = makeBlob(pieces);
                std::free(row.blob);
                row.blob = nb;
            }
            dropExtrasFrom(row, cols);
        }
    }
    m_cols = cols;
}

void FlexCellStore::setRowCount(int rows)
{
    rows = std::max(0, rows);
    m_rows.resize(static_cast<std::size_t>(rows));
}

void FlexCellStore::insertRows(int at, int count)
{
    if (count <= 0)
        return;
    at = std::clamp(at, 0, rowCount());
    std::vector<Row> fresh(static_cast<std::size_t>(count));
    m_rows.insert(m_rows.begin() + at, std::make_move_iterator(fresh.begin()), std::make_move_iterator(fresh.end()));
}

void FlexCellStore::removeRows(int at, int count)
{
    if (at < 0 || count <= 0 || at >= rowCount())
        return;
    count = std::min(count, rowCount() - at);
    m_rows.erase(m_rows.begin() + at, m_rows.begin() + at + count);
}

std::pair<const char *, int> FlexCellStore::rawText(int row, int col) const
{
    if (row < 0 || row >= rowCount() || col < 0 || col >= m_cols)
        return { nullptr, 0 };
    return blobCell(m_rows[std::size_t(row)].blob, col);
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

void FlexCellStore::rebuildRow(Row &row, int col, const QByteArray &utf8)
{
    const int n = std::max(blobCells(row.blob), col + 1);
    std::vector<std::pair<const char *, int>> pieces(static_cast<std::size_t>(n));
    for (int c = 0; c < n; ++c)
        pieces[std::size_t(c)]
            = c == col ? std::pair<const char *, int>(utf8.constData(), int(utf8.size())) : blobCell(row.blob, c);
    char *nb = makeBlob(pieces);
    std::free(row.blob);
    row.blob = nb;
}

void FlexCellStore::setText(int row, int col, const QString &text)
{
    if (row < 0 || row >= rowCount() || col < 0 || col >= m_cols)
        return;
    Row &r = m_rows[std::size_t(row)];
    if (text.isEmpty() && col >= blobCells(r.blob))
        return;
    rebuildRow(r, col, text.toUtf8());
}

void FlexCellStore::setRowFromTabbed(int row, const QString &text, int firstCol)
{
    if (row < 0 || row >= rowCount())
        return;
    Row &r = m_rows[std::size_t(row)];
    const QByteArray utf8 = text.toUtf8();
    const int keep = std::clamp(firstCol, 0, m_cols);
    std::vector<std::pair<const char *, int>> pieces;
    pieces.reserve(static_cast<std::size_t>(m_cols));
    for (int c = 0; c < keep; ++c)
        pieces.push_back(blobCell(r.blob, c));
    const char *p = utf8.constData();
    const char *end = p + utf8.size();
    while (int(pieces.size()) < m_cols) {
        const char *tab = static_cast<const char *>(std::memchr(p, '\t', std::size_t(end - p)));
        const char *stop = tab ? tab : end;
        pieces.emplace_back(p, int(stop - p));
        if (!tab)
            break;
        p = tab + 1;
    }
    // Cells right of the text keep what they held, as when only the first cells are given.
    for (int c = int(pieces.size()); c < blobCells(r.blob) && c < m_cols; ++c)
        pieces.push_back(blobCell(r.blob, c));
    char *nb = makeBlob(pieces);
    std::free(r.blob);
    r.blob = nb;
}

bool FlexCellStore::number(int row, int col, double *value) const
{
    const auto [p, len] = rawText(row, col);
    if (len == 0)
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

FlexCellStore::CellExtra *FlexCellStore::extraFor(int row, int col, bool create)
{
    Row &r = m_rows[std::size_t(row)];
    if (!r.extra) {
        if (!create)
            return nullptr;
        r.extra = new RowExtra;
    }
    auto &cells = r.extra->cells;
    auto it = std::lower_bound(cells.begin(), cells.end(), col, [](const CellExtra &e, int c) { return e.col < c; });
    if (it != cells.end() && it->col == col)
        return &*it;
    if (!create)
        return nullptr;
    CellExtra e;
    e.col = col;
    return &*cells.insert(it, std::move(e));
}

const FlexCellStore::CellExtra *FlexCellStore::extraFor(int row, int col) const
{
    if (row < 0 || row >= rowCount())
        return nullptr;
    const Row &r = m_rows[std::size_t(row)];
    if (!r.extra)
        return nullptr;
    const auto &cells = r.extra->cells;
    auto it = std::lower_bound(cells.begin(), cells.end(), col, [](const CellExtra &e, int c) { return e.col < c; });
    return it != cells.end() && it->col == col ? &*it : nullptr;
}

void FlexCellStore::dropExtrasFrom(Row &row, int firstCol)
{
    if (!row.extra)
        return;
    auto &cells = row.extra->cells;
    cells.erase(
        std::remove_if(cells.begin(), cells.end(), [firstCol](const CellExtra &e) { return e.col >= firstCol; }),
        cells.end());
}

int FlexCellStore::cellStyleId(int row, int col) const
{
    const CellExtra *e = extraFor(row, col);
    return e ? e->style : -1;
}

void FlexCellStore::setCellStyle(int row, int col, const CellStyle &s)
{
    if (row < 0 || row >= rowCount() || col < 0 || col >= m_cols)
        return;
    if (s.isEmpty()) {
        if (CellExtra *e = extraFor(row, col, false))
            e->style = -1;
        return;
    }
    extraFor(row, col, true)->style = intern(s);
}

int FlexCellStore::checkState(int row, int col) const
{
    const CellExtra *e = extraFor(row, col);
    return e ? e->check : 0;
}

void FlexCellStore::setCheckState(int row, int col, int state)
{
    if (row < 0 || row >= rowCount() || col < 0 || col >= m_cols)
        return;
    if (CellExtra *e = extraFor(row, col, state != 0))
        e->check = state;
}

QVariant FlexCellStore::cellData(int row, int col) const
{
    const CellExtra *e = extraFor(row, col);
    return e ? e->data : QVariant();
}

void FlexCellStore::setCellData(int row, int col, const QVariant &data)
{
    if (row < 0 || row >= rowCount() || col < 0 || col >= m_cols)
        return;
    if (CellExtra *e = extraFor(row, col, data.isValid()))
        e->data = data;
}

void FlexCellStore::setRowFlag(int row, RowFlag f, bool on)
{
    quint8 &flags = m_rows[std::size_t(row)].flags;
    flags = on ? quint8(flags | f) : quint8(flags & ~f);
}

void FlexCellStore::setRowStyle(int row, const CellStyle &s)
{
    m_rows[std::size_t(row)].style = s.isEmpty() ? -1 : intern(s);
}

int FlexCellStore::rowHeightTwips(int row) const
{
    const Row &r = m_rows[std::size_t(row)];
    return r.extra ? r.extra->heightTwips : -1;
}

void FlexCellStore::setRowHeightTwips(int row, int twips)
{
    Row &r = m_rows[std::size_t(row)];
    if (!r.extra) {
        if (twips < 0)
            return;
        r.extra = new RowExtra;
    }
    r.extra->heightTwips = twips;
}

QVariant FlexCellStore::rowData(int row) const
{
    const Row &r = m_rows[std::size_t(row)];
    return r.extra ? r.extra->rowData : QVariant();
}

void FlexCellStore::setRowData(int row, const QVariant &data)
{
    Row &r = m_rows[std::size_t(row)];
    if (!r.extra) {
        if (!data.isValid())
            return;
        r.extra = new RowExtra;
    }
    r.extra->rowData = data;
}

int FlexCellStore::intern(const CellStyle &s)
{
    QByteArray key(reinterpret_cast<const char *>(&s.has), 1);
    key.append(char(s.bold)).append(char(s.align));
    key.append(reinterpret_cast<const char *>(&s.back), sizeof s.back);
    key.append(reinterpret_cast<const char *>(&s.fore), sizeof s.fore);
    auto it = m_styleIndex.constFind(key);
    if (it != m_styleIndex.constEnd())
        return it.value();
    const int id = int(m_styles.size());
    m_styles.push_back(s);
    m_styleIndex.insert(key, id);
    return id;
}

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

    std::vector<std::pair<const char *, int>> pieces(static_cast<std::size_t>(m_cols));
    for (Row &row : m_rows) {
        if (row.blob) {
            for (int c = 0; c < m_cols; ++c)
                pieces[std::size_t(c)] = blobCell(row.blob, order[std::size_t(c)]);
            char *nb = makeBlob(pieces);
            std::free(row.blob);
            row.blob = nb;
        }
        if (row.extra) {
            for (CellExtra &e : row.extra->cells)
                e.col = newIndexOf[std::size_t(e.col)];
            std::sort(row.extra->cells.begin(), row.extra->cells.end(),
                [](const CellExtra &a, const CellExtra &b) { return a.col < b.col; });
        }
    }
}

void FlexCellStore::permuteRows(int first, const std::vector<int> &order)
{
    std::vector<Row> moved;
    moved.reserve(order.size());
    for (int src : order)
        moved.push_back(std::move(m_rows[std::size_t(first + src)]));
    for (std::size_t i = 0; i < moved.size(); ++i)
        m_rows[std::size_t(first) + i] = std::move(moved[i]);
}

void FlexCellStore::insertRowsAt(const std::vector<int> &positions)
{
    if (positions.empty())
        return;
    std::vector<Row> out;
    out.reserve(m_rows.size() + positions.size());
    std::size_t p = 0;
    for (std::size_t i = 0; i <= m_rows.size(); ++i) {
        while (p < positions.size() && std::size_t(positions[p]) == i) {
            out.emplace_back();
            ++p;
        }
        if (i < m_rows.size())
            out.push_back(std::move(m_rows[i]));
    }
    m_rows.swap(out);
}

std::size_t FlexCellStore::memoryUsage() const
{
    std::size_t bytes = sizeof(*this) + m_rows.capacity() * sizeof(Row);
    for (const Row &r : m_rows) {
        if (r.blob)
            bytes += malloc_usable_size(r.blob) + sizeof(void *);
        if (r.extra)
            bytes += sizeof(RowExtra) + r.extra->cells.capacity() * sizeof(CellExtra) + 2 * sizeof(void *);
    }
    bytes += m_styles.capacity() * sizeof(CellStyle) + std::size_t(m_styleIndex.size()) * 64;
    return bytes;
}

} // namespace omb
