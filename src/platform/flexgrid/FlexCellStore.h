#pragma once
#include <QHash>
#include <QRgb>
#include <QString>
#include <QStringView>
#include <QVariant>
#include <cstddef>
#include <cstdint>
#include <cstring>
#include <span>
#include <type_traits>
#include <vector>

namespace omb {

// Cell storage of the grid. A result grid holds up to millions of rows, so a
// row is an 8-byte record referring to its texts: one packed run of UTF-8 with
// a table of end offsets as narrow as the row's text allows, carved from large
// shared pages rather than one heap block per row. Empty cells take no text,
// and trailing empty cells no offset. A rewritten row gets a fresh run and the
// old one is reclaimed by compacting the pages once the dead runs outweigh the
// live text. Styles are interned and referenced by index; what few rows carry
// (style, outline level, height, data, per-cell extras) lives in a side table.
//
// Raw text pointers stay valid until the next change to the store.
class FlexCellStore
{
public:
    struct CellStyle
    {
        enum : quint8 { HasBack = 1, HasFore = 2, HasBold = 4, HasAlign = 8 };
        quint8 has = 0;
        bool bold = false;
        qint8 align = 9;
        QRgb back = 0;
        QRgb fore = 0;
        bool operator==(const CellStyle &o) const
        {
            return has == o.has && bold == o.bold && align == o.align && back == o.back && fore == o.fore;
        }
        bool isEmpty() const { return has == 0; }
    };

    enum RowFlag : quint8 {
        RowSubtotal = 1,
        RowHidden = 2, // hidden by the program
        RowCollapsed = 4, // an outline node whose children are hidden
        RowOutlineHidden = 8, // hidden under a collapsed node
        RowSelected = 16, // list-box selection
        RowMerge = 32, // cells of this row merge across columns
    };

    FlexCellStore() = default;
    ~FlexCellStore();
    FlexCellStore(const FlexCellStore &) = delete;
    FlexCellStore &operator=(const FlexCellStore &) = delete;

    int rowCount() const { return int(m_rowCount); }
    int colCount() const { return m_cols; }
    void setColCount(int cols);
    void setRowCount(int rows);
    void insertRows(int at, int count);
    void removeRows(int at, int count);
    void reserveRows(int rows);

    QString text(int row, int col) const;
    bool isEmptyCell(int row, int col) const;
    // The cell as UTF-8 bytes without copying; valid until the store changes.
    std::pair<const char *, int> rawText(int row, int col) const;
    // Whether two raw texts hold the same bytes: equal cells without decoding them.
    static bool sameText(std::pair<const char *, int> a, std::pair<const char *, int> b)
    {
        return a.second == b.second && (a.second == 0 || std::memcmp(a.first, b.first, std::size_t(a.second)) == 0);
    }
    void setText(int row, int col, QStringView text);
    // Fills a row from TAB-separated text starting at column `firstCol`;
    // pieces beyond the last column are dropped.
    void setRowFromTabbed(int row, QStringView text, int firstCol = 0);
    // Writes texts[i] into column firstCol + i, each text whole (a TAB is just a
    // character); texts beyond the last column are dropped and the row's other
    // cells keep what they held.
    void setRowTexts(int row, std::span<const QString> texts, int firstCol = 0);
    void setRowTexts(int row, std::span<const QStringView> texts, int firstCol = 0);
    // Writes the whole row from UTF-8 text: cell c is bytes [ends[c - 1], ends[c])
    // (from 0 for the first), cells past ends are empty, cells past the last
    // column are dropped. The bytes go into the store in one copy; they must be
    // well-formed UTF-8.
    void setRowUtf8(int row, const char *bytes, std::span<const quint32> ends);
    // The value of a cell that reads as a number (VB rules, thousands separators and
    // a currency sign allowed); false for empty and non-numeric text.
    bool number(int row, int col, double *value) const;

    // Per-cell extras.
    int cellStyleId(int row, int col) const;
    CellStyle cellStyle(int row, int col) const { return style(cellStyleId(row, col)); }
    void setCellStyle(int row, int col, const CellStyle &style);
    int checkState(int row, int col) const;
    void setCheckState(int row, int col, int state);
    QVariant cellData(int row, int col) const;
    void setCellData(int row, int col, const QVariant &data);

    // Per-row attributes.
    quint8 rowFlags(int row) const { return quint8(m_rows[std::size_t(row)].meta); }
    bool rowFlag(int row, RowFlag f) const { return (rowFlags(row) & f) != 0; }
    void setRowFlag(int row, RowFlag f, bool on);
    int outlineLevel(int row) const;
    void setOutlineLevel(int row, int level);
    int rowStyleId(int row) const;
    CellStyle rowStyle(int row) const { return style(rowStyleId(row)); }
    void setRowStyle(int row, const CellStyle &style);
    int rowHeightTwips(int row) const;
    void setRowHeightTwips(int row, int twips);
    // Some row has been hidden or given a height of its own since the store
    // last held no rows: false means every row is shown at the default height.
    bool rowsShaped() const { return m_rowsShaped; }
    QVariant rowData(int row) const;
    void setRowData(int row, const QVariant &data);

    // Styles are interned: equal styles share one index.
    CellStyle style(int id) const { return id < 0 ? CellStyle() : m_styles[std::size_t(id)]; }
    int intern(const CellStyle &style);

    void moveColumn(int from, int to);
    // Reorders rows [first, first + order.size()): the row at first + i becomes the
    // row that stood at first + order[i].
    void permuteRows(int first, const std::vector<int> &order);
    // Inserts rows at many places in one pass: positions are indexes in the
    // current order, ascending; several rows may go before one position.
    void insertRowsAt(const std::vector<int> &positions);
    // Removes every row for which `remove` is true, in one pass.
    template <typename Pred> int removeRowsIf(Pred remove);

    // Bytes held by the store, counted from the allocator's own block sizes.
    std::size_t memoryUsage() const;

private:
    struct CellExtra
    {
        int col = 0;
        int style = -1;
        int check = 0;
        QVariant data;
    };
    struct RowExtra
    {
        std::vector<CellExtra> cells;
        QVariant rowData;
        qint32 style = -1;
        qint32 heightTwips = -1;
        qint32 level = 0;
    };
    // Plain data, so that the row table grows by remapping and moves by memmove.
    struct Row
    {
        quint32 text; // page index << PageBits | offset in the page; NoText when every cell is empty
        quint32 meta; // the row flags in the low byte, above them the side-table index + 1
    };
    static_assert(std::is_trivially_copyable_v<Row> && sizeof(Row) == 8);
    // Pages are at most 1 << PageBits bytes, but for a page holding one long row.
    static constexpr int PageBits = 20;
    static constexpr quint32 NoText = 0xFFFFFFFFu;
    static constexpr quint32 MaxExtras = 0xFFFFFFu - 1;
    // A page is a block of its own or, after compaction, a 1 << PageBits window
    // into one shared block that only its first window owns.
    struct Page
    {
        char *data = nullptr;
        std::size_t size = 0;
        std::size_t owned = 0; // bytes of the block this page frees, 0 for a window
    };
    // A growable byte buffer that does not zero what it is about to overwrite.
    struct Scratch
    {
        char *data = nullptr;
        std::size_t size = 0;
        std::size_t capacity = 0;
        ~Scratch();
        char *grow(std::size_t extra);
    };

    static Row emptyRow() { return Row { NoText, 0 }; }
    const char *blobOf(const Row &row) const
    {
        return row.text == NoText ? nullptr : m_pages[row.text >> PageBits].data + (row.text & ((1u << PageBits) - 1));
    }
    static int extraOf(const Row &row) { return int(row.meta >> 8) - 1; }
    static void setExtraOf(Row &row, int id) { row.meta = (quint32(id + 1) << 8) | (row.meta & 0xFFu); }
    static std::size_t blobSize(const char *blob);
    static int blobCells(const char *blob);
    static std::pair<const char *, int> blobCell(const char *blob, int col);

    // Row building: begin, add each cell, then finish into a blob of the pages.
    void beginBlob();
    void addBytes(std::pair<const char *, int> bytes);
    void addText(QStringView text);
    quint32 finishBlob();
    // A blob of the n cells whose texts end at ends[i] in bytes.
    quint32 writeBlob(const char *bytes, const quint32 *ends, std::size_t n);
    void replaceBlob(Row &row, quint32 text);
    template <typename Texts> void setRowTextsImpl(int row, Texts texts, int firstCol);

    // Room for a row's texts: where to write them and the reference to keep.
    std::pair<char *, quint32> allocate(std::size_t bytes);
    void release(quint32 text);
    void releaseRow(Row &row);
    // Gathers the live rows' texts into fresh pages once dead text outweighs them.
    void maybeCompact();
    void compact();
    void freePages();
    void growRowTable(std::size_t atLeast);
    void resizeRowTable(std::size_t capacity);

    RowExtra *rowExtra(int row);
    const RowExtra *rowExtra(int row) const;
    RowExtra &ensureRowExtra(int row);
    void releaseExtra(qint32 id);
    CellExtra *extraFor(int row, int col, bool create);
    const CellExtra *extraFor(int row, int col) const;
    void dropExtrasFrom(Row &row, int firstCol);

    Row *m_rows = nullptr;
    std::size_t m_rowCount = 0;
    std::size_t m_rowCapacity = 0;
    bool m_rowsShaped = false;
    int m_cols = 0;

    std::vector<Page> m_pages;
    int m_openPage = -1; // the page new texts go to
    std::size_t m_pageUsed = 0; // bytes used of the open page
    std::size_t m_nextPageSize = 0;
    std::size_t m_liveBytes = 0;
    std::size_t m_deadBytes = 0;
    Scratch m_scratch;
    std::vector<quint32> m_ends;

    std::vector<RowExtra> m_extras;
    std::vector<qint32> m_freeExtras;
    std::vector<CellStyle> m_styles;
    QHash<QByteArray, int> m_styleIndex;
};

template <typename Pred> int FlexCellStore::removeRowsIf(Pred remove)
{
    std::size_t out = 0;
    const std::size_t n = m_rowCount;
    for (std::size_t i = 0; i < n; ++i) {
        if (remove(int(i))) {
            releaseRow(m_rows[i]);
            continue;
        }
        m_rows[out++] = m_rows[i];
    }
    m_rowCount = out;
    maybeCompact();
    return int(n - out);
}

} // namespace omb
