#pragma once
// Private to the ADO stand-in: a live ODBC result read in blocks of rows.
#include "AdoColumn.h"
#include "AdoOdbc.h"
#include <ombRuntime/AdoFieldBytes.h>
#include <ombRuntime/DriverDates.h>
#include <ombRuntime/RunningStatements.h>

#include <QList>
#include <QMetaType>
#include <QString>
#include <QVariant>

#include <cstring>
#include <memory>
#include <unordered_map>
#include <vector>

class AdoConnection;
class AdoFetchWorker;
class AdoParameterBuffers;

// Stands in a row for a value the driver could not deliver; AdoField::Value raises
// DB_E_ERRORSOCCURRED for it.
struct AdoUndeliverable
{
    bool operator==(const AdoUndeliverable &) const { return true; }
};
Q_DECLARE_METATYPE(AdoUndeliverable)

inline bool isUndeliverable(const QVariant &v)
{
    return v.metaType() == QMetaType::fromType<AdoUndeliverable>();
}

// Stands in a row of a block read value by value for a long text kept as the
// driver's bytes: where they are in the cursor's long-text buffer. Decoded only
// when the value is asked for, so that a reader of the bytes (the result grid)
// turns a megabyte of text into no string at all.
struct AdoLongText
{
    qsizetype at = 0;
    qsizetype size = 0;
    bool operator==(const AdoLongText &o) const { return at == o.at && size == o.size; }
};
Q_DECLARE_METATYPE(AdoLongText)

// Stands in a row of a block read value by value for a timestamp kept as the
// driver's structure, whose fraction may have digits beyond the milliseconds
// of its value: the value is made when asked for, the bytes read in place.
struct AdoKeptTimestamp
{
    TIMESTAMP_STRUCT t {};
    bool operator==(const AdoKeptTimestamp &o) const { return std::memcmp(&t, &o.t, sizeof t) == 0; }
};
Q_DECLARE_METATYPE(AdoKeptTimestamp)

class AdoServerCursor
{
public:
    // Takes over an executed statement; params are the buffers bound to it.
    AdoServerCursor(
        std::shared_ptr<AdoConnection> connection, SQLHSTMT stmt, std::shared_ptr<AdoParameterBuffers> params = {});
    ~AdoServerCursor();
    AdoServerCursor(const AdoServerCursor &) = delete;
    AdoServerCursor &operator=(const AdoServerCursor &) = delete;

    const std::vector<AdoColumn> &columns() const { return m_cols; }
    // Reads the next block of up to n rows (fewer at the end of a rowset, or once
    // long values fill about a rowset's bytes); returns the rows read, 0 at the end.
    long fetchBlock(long n);
    long blockRows() const { return m_blockRows; }
    bool exhausted() const { return m_exhausted; }
    QVariant value(long row, int column) const;
    // The same for the row loops, inline: an invalid QVariant (never a value
    // read) for a value the provider could not deliver or a place outside the
    // block, so that the caller tests validity instead of a marker type.
    QVariant blockValue(long row, int column) const
    {
        if (row < 0 || row >= m_blockRows || column < 0 || column >= m_columnCount)
            return QVariant();
        if (!m_bound)
            return getDataValue(row, column);
        if (m_status[size_t(m_base + row)] == SQL_ROW_ERROR)
            return QVariant();
        return boundValue(m_cols[size_t(column)], m_base + row);
    }
    // The text of a bound value whose text is its value as it stands (character
    // data, exact digits, integers) written into out's own buffer; false for
    // anything else (NULL, other types, cut and not read whole, not plain
    // ASCII, outside the block), which the caller reads as a value.
    bool blockText(long row, int column, QString &out) const
    {
        if (!m_bound || row < 0 || row >= m_blockRows || column < 0 || column >= m_columnCount
            || m_status[size_t(m_base + row)] == SQL_ROW_ERROR)
            return false;
        return boundText(m_cols[size_t(column)], m_base + row, out);
    }
    // The bytes of a bound value as they stand in the arrays (or read whole
    // when the driver cut them): false where blockValue is the way (rows read
    // value by value, a row in error, binary data, types converted from text,
    // a cut value not read whole, outside the block).
    bool blockBytes(long row, int column, AdoFieldBytes &out) const
    {
        if (row < 0 || row >= m_blockRows || column < 0 || column >= m_columnCount)
            return false;
        if (!m_bound)
            return longTextBytes(row, column, out);
        if (m_status[size_t(m_base + row)] == SQL_ROW_ERROR)
            return false;
        return boundFieldBytes(m_cols[size_t(column)], m_base + row, out);
    }
    // A timestamp or time in the exact form (AdoTimestamp) where the value
    // has more than its QDateTime (QTime) keeps: digits of a second its type
    // has, or a value no QDateTime holds. An invalid QVariant for every other
    // value, which value() reads.
    QVariant exactValue(long row, int column) const;
    // All remaining rows, as values (timestamps in their exact form).
    void readAll(std::vector<QList<QVariant>> &rows, long blockSize);
    // Frees the statement; the block already read stays readable.
    void close();
    // At the end of its rows the statement is kept when a result with columns
    // follows it (a procedure's further result sets, a text of several
    // queries), for a cursor over that one; without this it is freed there.
    void setKeepFollowing(bool on) { m_keepFollowing = on; }
    // The statement stands at a further result with columns (this one's rows are done).
    bool hasFollowing() const { return m_following; }
    // Leaves the rest of this result and moves the statement to the next
    // result with columns, past results of counts only (their warnings go to
    // the connection's errors); false, the statement freed, when none follows.
    bool moveToNextResult();
    // Hands the statement, standing at a further result, to whoever makes the
    // cursor over it: this cursor no longer frees it.
    SQLHSTMT release();
    const std::shared_ptr<AdoParameterBuffers> &parameters() const { return m_params; }
    // Closed by its connection: rows not yet read are lost (the recordset then
    // ends after the block already read; lost() tells that end from the real one).
    void abandon();
    bool lost() const { return m_lost; }
    bool isLive() const { return m_stmt != SQL_NULL_HSTMT; }
    SQLHSTMT handle() const { return m_stmt; }
    const std::shared_ptr<AdoConnection> &connection() const { return m_connection; }
    long odbcCursorType() const;

    // Reading ahead: while on, each rowset taken starts the fetch of the next one
    // on a worker thread, into the second set of arrays, so that the driver's
    // fetch runs while the caller turns the current block into text. Only for
    // a caller that makes no other ODBC call on this connection (nor lets
    // anything else run that might) until it turns it off again. Off waits for
    // a fetch in flight; the rowset it read stays for the next fetchBlock, and
    // so does its error. Rows read value by value (long columns) are never read
    // ahead.
    void setReadAhead(bool on);
    bool readAhead() const { return m_readAhead; }
    // Every rowset fetched on the worker thread, the caller waiting for the
    // ones not read ahead: for a result that will be read ahead, set before its
    // first fetch. The driver's working memory for the statement then stays
    // with the one thread that fetches; rows fetched first on the caller's
    // thread leave it in that thread's heap, and once the fetch moves to the
    // worker it keeps using that memory beside the caller's own allocations,
    // about a fifth slower (measured with the SQLite driver).
    void setFetchThread(bool on) { m_fetchThread = on; }
    // The block read is the last of its rowset and the next rowset is read
    // ahead: the next fetchBlock waits for the worker (or finds it done).
    bool atRowsetEnd() const { return m_ahead != Ahead::None && m_base + m_blockRows >= m_rowsetRows; }

private:
    enum class Ahead : unsigned char {
        None, // no fetch ahead
        Running, // the worker is fetching into the second set
        Ready // the second set holds the next rowset (or its end, or its error)
    };
    // Waits for a fetch in flight; every ODBC call on the statement comes after it.
    void settle() const;
    // Starts the fetch of the next rowset into the second set of arrays.
    void startAhead();
    // The fetch of a rowset into the set read, on the worker thread when the
    // result asks for it.
    SQLRETURN fetchNow();
    // The fetch given, inside RunningStatements' guard when it is the
    // result's first: see RunningStatements for why only the first.
    template <class Fetch> SQLRETURN firstFetchOr(const Fetch &fetch);
    // What a fetch returns when reading had stopped before it (no driver call was made).
    static constexpr SQLRETURN kStopped = -100;
    // Raises the error of a read that ending the program stopped.
    [[noreturn]] static void raiseStopped();
    // The worker thread, started on first use.
    AdoFetchWorker &worker();
    // Exchanges the two sets of arrays (and their row status): the one read
    // becomes the second, the bindings stay where they point.
    void swapSets();
    // Binds every column and the row status to the second set, as large as the rowset in hand.
    void bindAheadSet();
    // What follows a fetch of a rowset, in this thread or ahead: the end
    // closes, an error is raised, rows start the next fetch ahead when on.
    long finishFetch(SQLRETURN rc, long n);
    // A fetch's return: false at the end of the rows (endOfRows done). A fetch that ending
    // the program cancelled fails with the driver's words; any other failure is raised.
    bool fetchedRows(SQLRETURN rc);
    // The end of this result's rows: the statement freed, or kept at the result after it.
    void endOfRows();
    // Reads whole the values a fetch of rows cut to their bound buffers, in
    // the set the statement writes into; on the thread that fetched, before
    // the rowset is handed over, since the statement moves on with the next.
    void readTruncated(SQLRETURN rc, bool aheadSet);
    // Fetches the next rowset into a set of arrays, in one call or row by row,
    // with the values the driver cut read whole.
    SQLRETURN fetchRowset(bool aheadSet);
    // Turns the driver's text of the columns bound as text for their
    // structure (structFromText) into the structure, in place, in the first
    // rows of a set of arrays.
    void structsFromText(bool aheadSet, long rows);
    // What the driver's text of row `row` (of the rowset just fetched) of
    // such a column tells, the value asked for again as a number where the
    // text was made up.
    omb::DriverDateText driverDate(const AdoColumn &c, SQLUSMALLINT number, long row, const char *p, SQLLEN n);
    // Binds every column to the one row of a fetch row by row.
    void bindSingle();
    // SQLGetData of a whole value of the statement's current row, as bytes.
    bool readWhole(SQLUSMALLINT number, SQLSMALLINT cType, QByteArray &out) const;
    void describe();
    void bindColumns(long n);
    long fetchBound(long n, long previous);
    // Rows one SQLFetchScroll reads for a block of n: more than n when rows are
    // narrow, so that a driver that fetches as many rows from its server as
    // the rowset holds (psqlODBC) makes fewer round trips; n where the data
    // source sets its own fetch size.
    long rowsetFor(long n);
    long fetchByGetData(long n);
    QVariant readGetData(AdoColumn &c, SQLUSMALLINT number);
    QVariant readLongData(AdoColumn &c, SQLUSMALLINT number);
    static QVariant adoTextValue(const AdoColumn &c, const QString &text);
    // A value of a numeric column read as text (ReadAs::IntegerText, RealText).
    static QVariant numberTextValue(const AdoColumn &c, const char *p, SQLLEN n);
    QVariant boundValue(const AdoColumn &c, long row) const;
    static bool boundText(const AdoColumn &c, long row, QString &out);
    static bool boundFieldBytes(const AdoColumn &c, long row, AdoFieldBytes &out);
    // A long text of the block read value by value, as its bytes.
    bool longTextBytes(long row, int column, AdoFieldBytes &out) const;
    // The bytes of a bound value: its place in the array, or the value read
    // whole when the driver cut it; false for a cut value not read whole.
    static bool boundBytes(const AdoColumn &c, long row, SQLLEN ind, const char *&p, SQLLEN &n);
    QVariant getDataValue(long row, int column) const;

    std::shared_ptr<AdoConnection> m_connection;
    SQLHSTMT m_stmt;
    std::shared_ptr<AdoParameterBuffers> m_params;
    std::vector<AdoColumn> m_cols;
    int m_columnCount = 0;
    // false: a deferred column makes the rows come one at a time, the others
    // still bound (in row 0 of their arrays)
    bool m_bound = true;
    // Rowsets come one row per fetch, copied into the arrays (see describe()).
    bool m_rowByRow = false;
    bool m_singleBound = false;
    // The one row a fetch row by row writes into, with its indicators, status
    // and count: the driver writes them on every row, on the fetching thread,
    // so they lie in a block of their own, a cache line clear of anything
    // else, rather than beside the cursor's and columns' fields that the
    // reading thread goes through for every value.
    std::vector<char> m_singleBlock;
    char *m_single = nullptr; // within m_singleBlock, on a cache line of its own
    static constexpr std::size_t kSingleStatusAt = 0;
    static constexpr std::size_t kSingleFetchedAt = 8;
    // Where SQLGetData writes each piece; reused by every value, never cleared.
    std::unique_ptr<char[]> m_pieceBuf;
    // The long texts of the block read value by value, one after another as
    // the driver gave them (AdoLongText says where each is), kept from block to
    // block: a fresh block of a megabyte per value costs its page faults again
    // every time, and a string per value its decoding whether read or not.
    QByteArray m_longText;
    long m_capacity = 0; // rows the bound arrays hold
    SQLULEN m_fetched = 0;
    std::vector<SQLUSMALLINT> m_status;
    long m_blockRows = 0;
    long m_base = 0; // where the block starts in the bound arrays
    long m_rowsetRows = 0; // rows the last SQLFetchScroll put into them
    int m_ownFetchSize = -1; // whether the data source sets Fetch; -1 not yet asked
    bool m_exhausted = false;
    bool m_lost = false;
    bool m_fetchedOnce = false;
    bool m_keepFollowing = false;
    bool m_following = false;
    // The connection's, kept for a fetch on the fetch thread.
    std::shared_ptr<const RunningStatements::FetchCancel> m_fetchCancel;
    std::vector<QList<QVariant>> m_rows; // the block in getdata mode
    std::vector<SQLUSMALLINT> m_aheadStatus; // the second set's row status
    long m_aheadCapacity = 0; // rows the second set's arrays hold
    long m_arraySize = 0; // rows one SQLFetchScroll asks for
    bool m_bindingsOnAhead = false; // the statement writes into the second set
    bool m_readAhead = false;
    bool m_fetchThread = false;
    mutable Ahead m_ahead = Ahead::None;
    mutable SQLRETURN m_aheadRc = SQL_SUCCESS;
    std::unique_ptr<AdoFetchWorker> m_worker;
};
