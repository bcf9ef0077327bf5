#pragma once
#include <QString>
#include <QVariant>

#include <cstddef>
#include <cstring>
#include <memory>
#include <span>
#include <vector>

class ResultRow;

// One row's cell texts as UTF-8, one after another, and where each cell ends:
// the form a grid row is stored in, built without a string per value. Kept
// from row to row by its reader, so that its buffer is reused.
class Utf8Row
{
public:
    void clear()
    {
        m_size = 0;
        m_ends.clear();
    }
    // Room for n more bytes at the end; wrote() says how many were written.
    char *room(std::size_t n) { return m_size + n <= m_capacity ? m_data.get() + m_size : grow(n); }
    void wrote(const char *end) { m_size = std::size_t(end - m_data.get()); }
    void append(const char *p, std::size_t n)
    {
        if (n > 0) {
            std::memcpy(room(n), p, n);
            m_size += n;
        }
    }
    // Ends the current cell: the bytes since the last end are its text.
    void endCell();
    const char *data() const { return m_data.get(); }
    std::size_t size() const { return m_size; }
    std::span<const quint32> ends() const { return m_ends; }
    // Lets go of a buffer grown for long values.
    void trim(std::size_t keep);

private:
    char *grow(std::size_t n);
    std::unique_ptr<char[]> m_data;
    std::size_t m_size = 0;
    std::size_t m_capacity = 0;
    std::vector<quint32> m_ends;
};

// The text a result grid shows for one value of a result row.
class ResultCellText
{
public:
    // A database NULL.
    static QString nullText() { return QStringLiteral("#NULL#"); }
    // A value the provider could not deliver, or whose read failed otherwise:
    // the cell must show that something is there, never stay empty.
    static QString errorText() { return QStringLiteral("++++++++"); }

    // Dates and times follow the locale as it was at the last refresh: a reader
    // refreshes once before its rows (the one-value conversions, text() and
    // read(), refresh themselves).
    static void refreshLocale();
    // The value's plain text as VB's conversion to text gives it.
    static QString text(const QVariant &value);
    // Reads field `index` of the row; never raises. `failed` (optional) tells
    // whether the read failed.
    static QString read(const ResultRow &row, int index, bool *failed = nullptr);
    // The same into out, reusing its buffer where it can: for readers that
    // keep one string per column from row to row.
    static void textInto(const QVariant &value, QString &out);
    static void readInto(const ResultRow &row, int index, QString &out, bool *failed = nullptr);
    // A record number's text ("1234"), the same way.
    static void numberInto(qint64 number, QString &out);
    // The same texts as UTF-8, each appended to out as its next cell: the
    // provider's bound bytes are written straight into text (characters the
    // driver gave as valid UTF-8 are copied as they are); what they do not
    // cover takes the general way through readInto.
    static void readUtf8(const ResultRow &row, int index, Utf8Row &out, bool *failed = nullptr);
    static void numberUtf8(qint64 number, Utf8Row &out);
    static void textUtf8(QStringView text, Utf8Row &out);
};
