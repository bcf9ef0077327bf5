#pragma once
#include <QList>
#include <QString>
#include <QStringView>
#include <QVariant>

#include <algorithm>
#include <cstring>
#include <utility>
#include <vector>

// Rows on their way from the thread that reads them to the thread that writes
// them, packed into one run of bytes: whole numbers, doubles and dates as their
// bytes, texts as their characters (one byte each where they are Latin-1),
// other values kept aside as they are. The reading thread fills a block and
// the writing thread reads it; every byte the one writes the other must fetch
// from its cache, so that the fewer bytes a row takes, the less both wait.
// The values read back are those put in, of the same types.
class ExportRowBlock
{
public:
    // Empties the block for rows of `columns` values.
    void reset(int columns);
    int columns() const { return m_columns; }
    int rows() const { return m_rows; }

    // Filling: beginRow(), then one add per column.
    void beginRow(qint64 number)
    {
        ++m_rows;
        put(number);
    }
    void addText(QStringView text);
    void addValue(QVariant &&value);
    // The current row could not be read whole; it is handed on failed, with why.
    void setUnreadable(const QString &why) { m_unreadable.emplace_back(m_rows - 1, why); }

    // Reading, row by row from the first: the values of the next row into
    // `row` (resized to columns()), its row number, and why it could not be
    // read (empty when it could). False after the last row.
    class Reader
    {
    public:
        explicit Reader(const ExportRowBlock &block)
            : m_block(block)
        {
        }
        bool next(QList<QVariant> &row, qint64 &number, QString &unreadable);

    private:
        template <typename T> T take()
        {
            T v;
            std::memcpy(&v, m_block.m_bytes.data() + m_at, sizeof v);
            m_at += sizeof v;
            return v;
        }

        const ExportRowBlock &m_block;
        std::size_t m_at = 0;
        int m_row = 0;
        std::size_t m_unreadable = 0;
    };

private:
    enum Tag : char { Invalid, Null, Int, LongLong, Double, Date, Latin1, Utf16, Other };

    template <typename T> void put(const T &v)
    {
        char *p = room(sizeof v);
        std::memcpy(p, &v, sizeof v);
    }
    void putTag(Tag t) { *room(1) = t; }
    // n bytes at the end, made room for.
    char *room(std::size_t n)
    {
        if (m_used + n > m_bytes.size())
            m_bytes.resize(std::max(m_bytes.size() * 2, m_used + n));
        char *p = m_bytes.data() + m_used;
        m_used += n;
        return p;
    }

    int m_columns = 0;
    int m_rows = 0;
    std::vector<char> m_bytes; // its size is its capacity; m_used of it hold rows
    std::size_t m_used = 0;
    std::vector<QVariant> m_others;
    std::vector<std::pair<int, QString>> m_unreadable; // row in the block, why
};
