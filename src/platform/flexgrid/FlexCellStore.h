#pragma once
#include <QHash>
#include <QRgb>
#include <QString>
#include <QVariant>
#include <cstddef>
#include <cstdint>
#include <vector>

namespace omb {

// Cell storage of the grid. A result grid holds up to millions of rows, so a
// row is one small record and its texts live in a single heap block of UTF-8
// with an offset table; styles are interned and referenced by index, and
// everything that few cells carry (style, check box, hidden data, height)
// lives in an extra record that most rows never allocate.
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

    int rowCount() const { return int(m_rows.size()); }
    int colCount() const { return m_cols; }
    void setColCount(int cols);
    void setRowCount(int rows);
    void insertRows(int at, int count);
    void removeRows(int at, int count);
    void reserveRows(int rows) { m_rows.reserve(std::size_t(rows)); }

    QString text(int row, int col) const;
    bool isEmptyCell(int row, int col) const;
    // The cell as UTF-8 bytes without copying; valid until the row changes.
    std::pair<const char *, int> rawText(int row, int col) const;
    void setText(int row, int col, const QString &text);
    // Fills a row from TAB-separated text starting at column `firstCol`;
    // pieces beyond the last column are dropped.
    void setRowFromTabbed(int row, const QString &text, int firstCol = 0);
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
    quint8 rowFlags(int row) const { return m_rows[std::size_t(row)].flags; }
    bool rowFlag(int row, RowFlag f) const { return (m_rows[std::size_t(row)].flags & f) != 0; }
    void setRowFlag(int row, RowFlag f, bool on);
    int outlineLevel(int row) const { return m_rows[std::size_t(row)].level; }
    void setOutlineLevel(int row, int level) { m_rows[std::size_t(row)].level = qint16(level); }
    int rowStyleId(int row) const { return m_rows[std::size_t(row)].style; }
    CellStyle rowStyle(int row) const { return style(rowStyleId(row)); }
    void setRowStyle(int row, const CellStyle &style);
    int rowHeightTwips(int row) const;
    void setRowHeightTwips(int row, int twips);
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
        int heightTwips = -1;
        QVariant rowData;
    };
    struct Row
    {
        char *blob = nullptr;
        RowExtra *extra = nullptr;
        qint32 style = -1;
        qint16 level = 0;
        quint8 flags = 0;
        Row() = default;
        Row(Row &&o) noexcept;
        Row &operator=(Row &&o) noexcept;
        Row(const Row &) = delete;
        Row &operator=(const Row &) = delete;
        ~Row();
    };

    static int blobCells(const char *blob);
    static std::pair<const char *, int> blobCell(const char *blob, int col);
    // Builds a blob holding `cells` cells; pieces[i] is the UTF-8 of cell i.
    static char *makeBlob(const std::vector<std::pair<const char *, int>> &pieces);
    void rebuildRow(Row &row, int col, const QByteArray &utf8);
    CellExtra *extraFor(int row, int col, bool create);
    const CellExtra *extraFor(int row, int col) const;
    void dropExtrasFrom(Row &row, int firstCol);

    std::vector<Row> m_rows;
    int m_cols = 0;
    std::vector<CellStyle> m_styles;
    QHash<QByteArray, int> m_styleIndex;
};

template <typename Pred> int FlexCellStore::removeRowsIf(Pred remove)
{
    std::size_t out = 0;
    const std::size_t n = m_rows.size();
    for (std::size_t i = 0; i < n; ++i) {
        if (remove(int(i)))
            continue;
        if (out != i)
            m_rows[out] = std::move(m_rows[i]);
        ++out;
    }
    const int removed = int(n - out);
    m_rows.resize(out);
    return removed;
}

} // namespace omb
