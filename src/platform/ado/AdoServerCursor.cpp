/*
 * Turns the rows of an executed ODBC statement into QVariants typed after ADO. The constructor's
 * describe maps each column to an ADO type and a C buffer, and marks as deferred the columns read
 * by SQLGetData. With no deferred column, fetchBlock hands out rowsets fetched into column arrays,
 * and can fetch the next rowset on a worker thread into a second set of arrays that is then
 * swapped in. Otherwise it fetches one row at a time and stores whole rows in m_rows. After each
 * fetchBlock, value reads that block's rows; close frees the statement and joins the worker.
 */
#include "AdoServerCursor.h"

#include "AdoParameterBuffers.h"
#include <ombRuntime/AdoConnection.h>
#include <ombRuntime/AdoTypes.h>
#include <ombRuntime/DbNull.h>

#include <QDate>
#include <QDateTime>
#include <QRegularExpression>
#include <QTime>

#include <algorithm>
#include <charconv>
#include <condition_variable>
#include <cstdint>
#include <cstring>
#include <functional>
#include <mutex>
#include <odbcinst.h>
#include <thread>

namespace {

// Text columns wider than this (in characters) are read value by value rather
// than bound into block arrays.
constexpr SQLULEN kMaxBoundChars = 4000;
// The bound arrays of one rowset hold about this much, and at most this many
// rows: a narrow result comes in a few hundred fetches per million rows, each
// of which costs two thread hand-overs when the rows are read ahead.
constexpr std::size_t kRowsetBytes = 1 << 20;
constexpr long kMaxRowsetRows = 4000;
// Bytes SQLGetData delivers per call of a long value, and at least in the
// first call for each value.
constexpr SQLLEN kPieceBytes = 65536;
// readLongData keeps each column's next first piece between this and kPieceBytes.
constexpr SQLLEN kFirstPieceBytes = 256;

// Reads exactly count decimal digits of s from pos into out; it gives false, with out untouched,
// when the text is too short or any of them is not a digit. For "0725" at pos 0 with count 4, v
// goes 0, 7, 72, 725.
bool digitsAt(const QString &s, int pos, int count, int &out)
{
    if (pos + count > s.size())
        return false;
    int v = 0;
    for (int i = 0; i < count; ++i) {
        const QChar c = s.at(pos + i);
        if (!c.isDigit())
            return false;
        v = v * 10 + c.digitValue();
    }
    out = v;
    return true;
}

// Needs digits and dashes at the fixed places of "YYYY-MM-DD" in the first ten characters;
// anything after them is ignored here. A well-shaped but impossible day, such as month 13 or day
// 31 of a 30-day month, fails through QDate::isValid.
bool parseDate(const QString &s, QDate &d)
{
    int y, m, dd;
    if (s.size() < 10 || s.at(4) != QLatin1Char('-') || s.at(7) != QLatin1Char('-') || !digitsAt(s, 0, 4, y)
        || !digitsAt(s, 5, 2, m) || !digitsAt(s, 8, 2, dd))
        return false;
    d = QDate(y, m, dd);
    return d.isValid();
}

// "hh:mm:ss[.fraction]" from pos; the fraction rounds to milliseconds.
bool parseTime(const QString &s, int pos, QTime &t)
{
    // Seconds default to 0, so "hh:mm" alone is accepted.
    int h, mi, se = 0;
    if (!digitsAt(s, pos, 2, h) || s.size() < pos + 5 || s.at(pos + 2) != QLatin1Char(':')
        || !digitsAt(s, pos + 3, 2, mi))
        return false;
    int p = pos + 5;
    // Seconds are optional, but a colon that is not followed by two digits fails the whole time.
    if (p < s.size() && s.at(p) == QLatin1Char(':')) {
        if (!digitsAt(s, p + 1, 2, se))
            return false;
        p += 3;
    }
    int ms = 0;
    if (p < s.size() && s.at(p) == QLatin1Char('.')) {
        ++p;
        // The first three fraction digits weigh 100, 10 and 1 ms; the fourth only decides
        // rounding, and later ones are skipped. For ".1237", ms is 100 + 20 + 3 = 123 and rest is
        // 7, so the result is 124.
        int scale = 100;
        double rest = 0;
        for (int i = 0; p < s.size() && s.at(p).isDigit(); ++p, ++i) {
            if (scale >= 1) {
                ms += s.at(p).digitValue() * scale;
                scale /= 10;
            } else if (i == 3) {
                rest = s.at(p).digitValue();
            }
        }
        // Rounding stops at 999, since 1000 ms would make the QTime invalid: ".9996" stays 999.
        if (rest >= 5 && ms < 999)
            ++ms;
    }
    // Anything left must be a time zone or blanks, which the naive VB date ignores.
    t = QTime(h, mi, se, ms);
    return t.isValid();
}

// Gives the value of n ASCII digits at p, or -1 when any byte is not a digit (a sign included),
// which callers take as failure; with n at most 4 it cannot overflow.
int num(const char *p, int n)
{
    int v = 0;
    for (int i = 0; i < n; ++i) {
        if (p[i] < '0' || p[i] > '9')
            return -1;
        v = v * 10 + (p[i] - '0');
    }
    return v;
}

// "YYYY-MM-DD" and, with time, "YYYY-MM-DD HH:MM:SS[.f...]"; false for anything else.
bool quickDateTime(const char *p, SQLLEN n, bool withTime, QDate &d, QTime &t)
{
    // p is the driver's bytes of length n, not a terminated string, so each index is reached only
    // after n has been checked.
    if (n < 10 || p[4] != '-' || p[7] != '-')
        return false;
    const int y = num(p, 4), m = num(p + 5, 2), dd = num(p + 8, 2);
    if (y < 0 || m < 0 || dd < 0)
        return false;
    d = QDate(y, m, dd);
    if (!d.isValid())
        return false;
    // A date alone is accepted even when withTime is set, and t keeps what the caller put in it.
    if (n == 10)
        return true;
    // A date with more after it is refused when no time is wanted. The separator may be a blank or
    // 'T'. On false the caller falls back to the general parse.
    if (!withTime || n < 19 || (p[10] != ' ' && p[10] != 'T') || p[13] != ':' || p[16] != ':')
        return false;
    const int h = num(p + 11, 2), mi = num(p + 14, 2), se = num(p + 17, 2);
    if (h < 0 || mi < 0 || se < 0)
        return false;
    int ms = 0;
    // Unlike parseTime, anything but digits after the point refuses the fast path. For ".1235", ms
    // is 123 and the fourth digit, at index 23, rounds it to 124; later digits are only checked.
    if (n > 19) {
        if (p[19] != '.')
            return false;
        int scale = 100;
        for (SQLLEN i = 20; i < n; ++i) {
            if (p[i] < '0' || p[i] > '9')
                return false;
            if (scale) {
                ms += (p[i] - '0') * scale;
                scale /= 10;
            } else if (i == 23 && p[i] >= '5' && ms < 999) {
                ++ms; // rounded to milliseconds, as the other readers do
            }
        }
    }
    t = QTime(h, mi, se, ms);
    return t.isValid();
}

// The driver cut the bound value to its buffer (character data keeps a byte
// for its terminator).
inline bool cutToBuffer(const AdoColumn &c, SQLLEN ind)
{
    // SQL_NO_TOTAL (length unknown) counts as cut. With a bufLen of 65, a text of 64 bytes fits
    // beside its terminator and one of 65 is cut, while binary data of 65 bytes still fits.
    return ind == SQL_NO_TOTAL || (c.cType == SQL_C_BINARY ? ind > c.bufLen : ind >= c.bufLen);
}

inline bool mayBeCut(const AdoColumn &c)
{
    // Only bound character and binary columns can be cut: the other C types are fixed-size, and
    // deferred columns are read whole by SQLGetData.
    return !c.deferred && (c.cType == SQL_C_CHAR || c.cType == SQL_C_BINARY);
}

// A byte that is a whole character and not white space to QString::trimmed.
inline bool visibleAscii(unsigned char c)
{
    // Excludes the blank, the controls from tab through carriage return, and any byte from 0x80
    // up, which belongs to a multi-byte UTF-8 sequence.
    return c < 0x80 && c != ' ' && (c < '\t' || c > '\r');
}

// QString::fromUtf8(p, n).trimmed(), without the second string when nothing
// needs trimming (the usual case).
// A bound value of a fixed-size C type, wherever its bytes sit in the array.
template <typename T> T loadBound(const char *p)
{
    // Uses memcpy because row * bufLen need not be aligned for T.
    T v;
    std::memcpy(&v, p, sizeof v);
    return v;
}

QString trimmedUtf8(const char *p, SQLLEN n)
{
    // When the first and last bytes are visible ASCII, trimmed would remove nothing, so the second
    // QString is skipped; " 12.5" takes the longer way.
    if (n > 0 && visibleAscii(static_cast<unsigned char>(p[0])) && visibleAscii(static_cast<unsigned char>(p[n - 1])))
        return QString::fromUtf8(p, n);
    return QString::fromUtf8(p, n).trimmed();
}

bool leapYear(int y)
{
    // Years divisible by 100 are leap only when they are also divisible by 400, so 1900 is not a
    // leap year and 2000 is.
    return (y % 4 == 0 && y % 100 != 0) || y % 400 == 0;
}

// QDate(y, m, d) for the years 1 to 9999 that databases give, by the civil
// calendar's day count rather than the general calendar code; anything else
// goes the general way.
QDate civilDate(int y, int m, int d)
{
    static constexpr unsigned char monthDays[] = { 31, 28, 31, 30, 31, 30, 31, 31, 30, 31, 30, 31 };
    // Out-of-range fields, including a day past the month's end outside a leap February, go to
    // QDate's own constructor; the fast path below handles only days that exist.
    if (y < 1 || y > 9999 || m < 1 || m > 12 || d < 1 || (d > monthDays[m - 1] && !(m == 2 && d == 29 && leapYear(y))))
        return QDate(y, m, d);
    // Years are counted from March, so the leap day falls last; January and February belong to the
    // year before.
    const int yy = m <= 2 ? y - 1 : y;
    const int era = yy / 400;
    const int yoe = yy - era * 400;
    // Day of the year counted from March 1: March (index 0) gives (0 + 2) / 5 + d - 1 = d - 1, and
    // February (index 11) gives 1685 / 5 = 337, so its 29th is day 365, the last of a leap year.
    const int doy = (153 * (m > 2 ? m - 3 : m + 9) + 2) / 5 + d - 1;
    // Days from the era's start: 365 per year plus the leap days yoe/4 - yoe/100. yoe stays below
    // 400, so no /400 term is needed.
    const int doe = yoe * 365 + yoe / 4 - yoe / 100 + doy;
    // days since 0000-03-01 to the Julian day number (1970-01-01 is 2440588)
    return QDate::fromJulianDay(qint64(era) * 146097 + doe - 719468 + 2440588);
}

} // namespace

// Reads driver text as the value for adoType. Text that cannot be read gives the AdoUndeliverable
// marker rather than a guess, and types not listed keep their text untrimmed.
QVariant adoValueFromText(int adoType, const QString &text)
{
    switch (adoType) {
    case adSmallInt:
    case adInteger:
    case adTinyInt:
    case adUnsignedTinyInt:
    case adUnsignedSmallInt: {
        bool ok = false;
        // " 42 " gives 42; "12.6" fails as an int but reads as a double and rounds to 13.
        const int v = text.trimmed().toInt(&ok);
        if (ok)
            return v;
        const double d = text.trimmed().toDouble(&ok);
        return ok ? QVariant(int(qRound(d))) : QVariant::fromValue(AdoUndeliverable {});
    }
    case adBigInt:
    case adUnsignedInt: {
        bool ok = false;
        // adUnsignedInt shares the 64-bit path, so values above the int range still fit.
        const qlonglong v = text.trimmed().toLongLong(&ok);
        return ok ? QVariant(v) : QVariant::fromValue(AdoUndeliverable {});
    }
    case adUnsignedBigInt: {
        bool ok = false;
        const qulonglong v = text.trimmed().toULongLong(&ok);
        return ok ? QVariant(v) : QVariant::fromValue(AdoUndeliverable {});
    }
    case adSingle: {
        bool ok = false;
        const float v = text.trimmed().toFloat(&ok);
        return ok ? QVariant(v) : QVariant::fromValue(AdoUndeliverable {});
    }
    case adDouble:
    case adCurrency: {
        bool ok = false;
        const double v = text.trimmed().toDouble(&ok);
        return ok ? QVariant(v) : QVariant::fromValue(AdoUndeliverable {});
    }
    case adBoolean: {
        // Case and surrounding blanks are ignored: "Yes", " T " and "-1" give true, "No" and "0"
        // give false, and anything else is undeliverable.
        const QString t = text.trimmed().toLower();
        if (t == QLatin1String("1") || t == QLatin1String("t") || t == QLatin1String("true") || t == QLatin1String("y")
            || t == QLatin1String("yes") || t == QLatin1String("-1"))
            return true;
        if (t == QLatin1String("0") || t == QLatin1String("f") || t == QLatin1String("false") || t == QLatin1String("n")
            || t == QLatin1String("no"))
            return false;
        return QVariant::fromValue(AdoUndeliverable {});
    }
    case adDBDate: {
        QDate d;
        return parseDate(text.trimmed(), d) ? QVariant(d) : QVariant::fromValue(AdoUndeliverable {});
    }
    case adDBTime: {
        QTime t;
        return parseTime(text.trimmed(), 0, t) ? QVariant(t) : QVariant::fromValue(AdoUndeliverable {});
    }
    // The date is read first. A time is then read from position 11 whatever character sits at 10,
    // and text of exactly ten characters gives midnight.
    case adDBTimeStamp:
    case adDate: {
        const QString s = text.trimmed();
        QDate d;
        if (!parseDate(s, d))
            return QVariant::fromValue(AdoUndeliverable {});
        QTime t(0, 0);
        if (s.size() > 10 && !parseTime(s, 11, t))
            return QVariant::fromValue(AdoUndeliverable {});
        return QDateTime(d, t);
    }
    case adNumeric:
    case adDecimal:
    case adVarNumeric:
        // the driver's digits, all of them
        return text.trimmed();
    default:
        return text;
    }
}

// Derives the ADO view of a described column: its type, defined size, precision and scale, and
// attribute flags. describe calls it for each column before choosing the C buffer.
void adoDescribe(AdoColumn &c)
{
    c.adoType = AdoTypes::fromOdbc(c.sqlType, c.isUnsigned, c.typeName);
    const int t = c.adoType;
    const bool charLike = t == adChar || t == adVarChar || t == adWChar || t == adVarWChar || t == adLongVarChar
        || t == adLongVarWChar || t == adBinary || t == adVarBinary || t == adLongVarBinary;
    if (charLike) {
        // Character and binary types of unknown size (0), or with a size beyond the int range, get
        // 0x7fffffff, which also marks them long below.
        c.definedSize = (c.size == 0 || c.size > 0x7fffffff) ? 0x7fffffffL : long(c.size);
    } else if (t == adVarChar) {
        c.definedSize = long(c.size);
    } else {
        // Other types take their fixed ADO size when they have one, else the column size capped to
        // the int range.
        c.definedSize = AdoTypes::fixedSize(t) ? AdoTypes::fixedSize(t) : long(qMin<SQLULEN>(c.size, 0x7fffffff));
    }
    switch (t) {
    case adNumeric:
        // For numerics, the driver's column size is the digit count and digits is the number of
        // places after the point.
        c.precision = int(c.size);
        c.scale = c.digits;
        break;
    case adTinyInt:
    case adUnsignedTinyInt:
        c.precision = 3;
        break;
    case adSmallInt:
    case adUnsignedSmallInt:
        c.precision = 5;
        break;
    case adInteger:
    case adUnsignedInt:
        c.precision = 10;
        break;
    case adBigInt:
        c.precision = 19;
        break;
    case adUnsignedBigInt:
        c.precision = 20;
        break;
    case adSingle:
        c.precision = 7;
        break;
    case adDouble:
        c.precision = 15;
        break;
    case adDBDate:
        c.precision = 10;
        break;
    case adDBTime:
        c.precision = 8;
        break;
    case adDBTimeStamp:
        c.precision = 19;
        c.scale = c.digits;
        break;
    default:
        break;
    }
    long a = 0;
    // SQL_NULLABLE sets both nullable flags; unknown nullability only says that a NULL may come.
    if (c.nullable == SQL_NULLABLE)
        a |= adFldIsNullable | adFldMayBeNull;
    else if (c.nullable == SQL_NULLABLE_UNKNOWN)
        a |= adFldMayBeNull;
    if (AdoTypes::isFixedLength(t))
        a |= adFldFixed;
    // A column is long when its ADO type is long or when a character or binary column has no
    // bounded size.
    if (AdoTypes::isLong(t) || (charLike && c.definedSize == 0x7fffffffL))
        a |= adFldLong | adFldMayDefer;
    // Comes from the driver's SQL_DESC_UPDATABLE, which describe defaults to unknown.
    if (c.updatable == SQL_ATTR_WRITE)
        a |= adFldUpdatable;
    else if (c.updatable == SQL_ATTR_READWRITE_UNKNOWN)
        a |= adFldUnknownUpdatable;
    c.attributes = a;
}

// Registers with the connection, which close undoes, and describes the columns at once, so their
// types exist before any fetch.
AdoServerCursor::AdoServerCursor(
    std::shared_ptr<AdoConnection> connection, SQLHSTMT stmt, std::shared_ptr<AdoParameterBuffers> params)
    : m_connection(std::move(connection))
    , m_stmt(stmt)
    , m_params(std::move(params))
{
    if (m_connection)
        m_connection->registerCursor(this);
    describe();
}

// The one thread that fetches a cursor's next rowset ahead: started with the
// cursor's first fetch ahead, and joined when the cursor closes.
class AdoServerCursor::FetchWorker
{
public:
    // The thread starts here, with every other member already constructed because m_thread is
    // declared last.
    FetchWorker()
        : m_thread([this] { run(); })
    {
    }
    // Stop is set under the lock, then the thread is woken and joined. A job already queued still
    // runs first, since run returns only when no job is waiting.
    ~FetchWorker()
    {
        {
            const std::lock_guard lock(m_mutex);
            m_stop = true;
        }
        m_wake.notify_one();
        m_thread.join();
    }
    FetchWorker(const FetchWorker &) = delete;
    FetchWorker &operator=(const FetchWorker &) = delete;

    // Busy is set together with the job under the lock, so a wait that follows blocks until this
    // job has returned.
    void start(std::function<SQLRETURN()> job)
    {
        {
            const std::lock_guard lock(m_mutex);
            m_job = std::move(job);
            m_busy = true;
        }
        m_wake.notify_one();
    }
    // The fetch's return code, once it has returned.
    SQLRETURN wait()
    {
        std::unique_lock lock(m_mutex);
        m_done.wait(lock, [this] { return !m_busy; });
        return m_rc;
    }

private:
    // The lock is held only while waiting and while recording results. It is released around the
    // job, so a long fetch does not block start or wait.
    void run()
    {
        std::unique_lock lock(m_mutex);
        for (;;) {
            m_wake.wait(lock, [this] { return m_stop || m_job; });
            if (!m_job)
                return; // stopped
            // The job is taken out and cleared so that the wait predicate does not run it again.
            const std::function<SQLRETURN()> job = std::move(m_job);
            m_job = nullptr;
            lock.unlock();
            const SQLRETURN rc = job();
            lock.lock();
            m_rc = rc;
            m_busy = false;
            // Wakes every waiter; wait returns only once busy is false.
            m_done.notify_all();
        }
    }

    std::mutex m_mutex;
    std::condition_variable m_wake;
    std::condition_variable m_done;
    std::function<SQLRETURN()> m_job;
    SQLRETURN m_rc = SQL_SUCCESS;
    bool m_busy = false;
    bool m_stop = false;
    std::thread m_thread; // last: started once the rest is set up
};

AdoServerCursor::~AdoServerCursor()
{
    close();
}

// Waits for a fetch running ahead and keeps its return code in m_aheadRc for fetchBound. The
// worker and the caller share the statement handle, so the handle must not be touched while the
// fetch is Running. Ready means rows are waiting in the ahead arrays.
void AdoServerCursor::settle() const
{
    if (m_ahead == Ahead::Running) {
        m_aheadRc = m_worker->wait();
        m_ahead = Ahead::Ready;
    }
}

void AdoServerCursor::setReadAhead(bool on)
{
    // Turning read-ahead off waits for a running fetch but keeps its rowset, which the next
    // fetchBound still delivers.
    if (!on) {
        settle();
        m_readAhead = false;
        return;
    }
    // SQLGetData reads the current row: rows read value by value cannot be fetched ahead.
    m_readAhead = m_bound;
    // Starts at once only when a rowset is in hand and nothing is ahead yet; otherwise finishFetch
    // starts the next read-ahead after a fetch.
    if (m_readAhead && m_ahead == Ahead::None && m_stmt != SQL_NULL_HSTMT && !m_exhausted && m_rowsetRows > 0)
        startAhead();
}

void AdoServerCursor::close()
{
    // Settles first because the worker may still be fetching on the statement about to be freed;
    // resetting the worker joins its thread.
    settle();
    m_ahead = Ahead::None; // a rowset read ahead is lost with the statement
    m_worker.reset();
    m_readAhead = false;
    // The statement is freed once; a second close finds it null and only marks the cursor
    // exhausted.
    if (m_stmt != SQL_NULL_HSTMT) {
        SQLFreeHandle(SQL_HANDLE_STMT, m_stmt);
        m_stmt = SQL_NULL_HSTMT;
        if (m_connection)
            m_connection->unregisterCursor(this);
    }
    // From here on, fetchBlock returns 0.
    m_exhausted = true;
}

void AdoServerCursor::abandon()
{
    settle();
    // m_lost records that rows were left unread; a result already read to its end is not counted
    // as lost.
    if (!m_exhausted)
        m_lost = true;
    close();
}

long AdoServerCursor::odbcCursorType() const
{
    // Forward-only is returned when the statement is gone or a rowset read ahead has not yet been
    // taken.
    SQLULEN v = SQL_CURSOR_FORWARD_ONLY;
    settle();
    // A rowset read ahead keeps its diagnostics on the statement until it is taken.
    if (m_stmt && m_ahead == Ahead::None)
        SQLGetStmtAttr(m_stmt, SQL_ATTR_CURSOR_TYPE, &v, 0, nullptr);
    return long(v);
}

namespace {

// Fixes once per column how boundValue converts a bound value: by the C type first, then, for
// columns bound as text, by the ADO type. adBoolean and adGUID are bound as text, so they become
// OtherText and go through adoValueFromText.
AdoColumn::ReadAs readAsFor(const AdoColumn &c)
{
    using R = AdoColumn::ReadAs;
    switch (c.cType) {
    case SQL_C_SLONG:
        return R::Int32;
    case SQL_C_SBIGINT:
        return R::Int64;
    case SQL_C_FLOAT:
        return R::Float;
    case SQL_C_DOUBLE:
        return R::Double;
    case SQL_C_TYPE_DATE:
        return R::Date;
    case SQL_C_TYPE_TIME:
        return R::Time;
    case SQL_C_TYPE_TIMESTAMP:
        return R::Timestamp;
    case SQL_C_BINARY:
        return R::Binary;
    default:
        break;
    }
    switch (c.adoType) {
    case adChar:
    case adVarChar:
    case adWChar:
    case adVarWChar:
    case adLongVarChar:
    case adLongVarWChar:
        return R::Text;
    case adNumeric:
    case adDecimal:
    case adVarNumeric:
        return R::DecimalText;
    case adDBDate:
    case adDBTimeStamp:
        return R::DateText;
    default:
        return R::OtherText;
    }
}

} // namespace

void AdoServerCursor::describe()
{
    // A statement with no result columns leaves the cursor with none, and fetchBlock then returns
    // 0.
    SQLSMALLINT n = 0;
    SQLNumResultCols(m_stmt, &n);
    m_cols.resize(n);
    m_columnCount = int(n);
    // SQLite keeps dates as text of any shape, and its driver turns text that is
    // no date into NULL when asked for a date structure; reading the text keeps
    // such a value visible as one that cannot be delivered.
    const bool textDates = m_connection && m_connection->isSqlite();
    for (SQLUSMALLINT i = 1; i <= SQLUSMALLINT(n); ++i) {
        AdoColumn &c = m_cols[i - 1];
        // Names longer than the buffer are cut to its 511 bytes; nameLen holds the full length,
        // hence the qMin.
        SQLCHAR name[512] = { 0 };
        SQLSMALLINT nameLen = 0;
        SQLDescribeCol(m_stmt, i, name, sizeof name, &nameLen, &c.sqlType, &c.size, &c.digits, &c.nullable);
        c.name = QString::fromUtf8(reinterpret_cast<char *>(name), qMin<int>(nameLen, sizeof name - 1));
        // Gives empty text when the driver cannot supply the attribute.
        auto text = [&](SQLUSMALLINT field) {
            char buf[512] = { 0 };
            SQLSMALLINT len = 0;
            if (!AdoOdbc::succeeded(SQLColAttribute(m_stmt, i, field, buf, sizeof buf, &len, nullptr)))
                return QString();
            return QString::fromUtf8(buf, qMin<int>(len, sizeof buf - 1));
        };
        auto number = [&](SQLUSMALLINT field, SQLLEN fallback) {
            SQLLEN v = fallback;
            if (!AdoOdbc::succeeded(SQLColAttribute(m_stmt, i, field, nullptr, 0, nullptr, &v)))
                return fallback;
            return v;
        };
        c.typeName = text(SQL_DESC_TYPE_NAME);
        c.baseColumn = text(SQL_DESC_BASE_COLUMN_NAME);
        c.baseTable = text(SQL_DESC_BASE_TABLE_NAME);
        c.baseSchema = text(SQL_DESC_SCHEMA_NAME);
        c.baseCatalog = text(SQL_DESC_CATALOG_NAME);
        // The driver's unsigned flag counts only for integer SQL types.
        c.isUnsigned = number(SQL_DESC_UNSIGNED, SQL_FALSE) == SQL_TRUE
            && (c.sqlType == SQL_INTEGER || c.sqlType == SQL_SMALLINT || c.sqlType == SQL_BIGINT
                || c.sqlType == SQL_TINYINT);
        c.autoIncrement = number(SQL_DESC_AUTO_UNIQUE_VALUE, SQL_FALSE) == SQL_TRUE;
        c.updatable = number(SQL_DESC_UPDATABLE, SQL_ATTR_READWRITE_UNKNOWN);
        adoDescribe(c);

        // Chooses the C type and per-row buffer size for each column. The small integers all bind
        // as 32-bit. adUnsignedInt binds as 64-bit, so its values above the int range fit.
        // adUnsignedBigInt falls through to text, which adoValueFromText reads with toULongLong.
        switch (c.adoType) {
        case adSmallInt:
        case adInteger:
        case adTinyInt:
        case adUnsignedTinyInt:
        case adUnsignedSmallInt:
            c.cType = SQL_C_SLONG;
            c.bufLen = sizeof(SQLINTEGER);
            break;
        case adBigInt:
        case adUnsignedInt:
            c.cType = SQL_C_SBIGINT;
            c.bufLen = sizeof(SQLBIGINT);
            break;
        case adSingle:
            c.cType = SQL_C_FLOAT;
            c.bufLen = sizeof(SQLREAL);
            break;
        case adDouble:
            c.cType = SQL_C_DOUBLE;
            c.bufLen = sizeof(SQLDOUBLE);
            break;
        // Booleans come as text that adoValueFromText reads. Numerics come as 40 bytes of text,
        // keeping every digit the driver gives.
        case adBoolean:
            c.cType = SQL_C_CHAR;
            c.bufLen = 16;
            break;
        case adNumeric:
            c.cType = SQL_C_CHAR;
            c.bufLen = 40;
            break;
        case adDBDate:
        case adDBTime:
        case adDBTimeStamp:
            if (textDates) {
                c.cType = SQL_C_CHAR;
                c.bufLen = 64;
            } else if (c.adoType == adDBDate) {
                c.cType = SQL_C_TYPE_DATE;
                c.bufLen = sizeof(DATE_STRUCT);
            } else if (c.adoType == adDBTime) {
                c.cType = SQL_C_TYPE_TIME;
                c.bufLen = sizeof(TIME_STRUCT);
            } else {
                c.cType = SQL_C_TYPE_TIMESTAMP;
                c.bufLen = sizeof(TIMESTAMP_STRUCT);
            }
            break;
        case adGUID:
            c.cType = SQL_C_CHAR;
            c.bufLen = 48;
            break;
        case adBinary:
        case adVarBinary:
        case adLongVarBinary:
            c.cType = SQL_C_BINARY;
            // Binary data is deferred when its size is unknown, above kMaxBoundChars, or of a long
            // type. The bound buffer is the declared size, at least one byte.
            c.deferred = c.size == 0 || c.size > kMaxBoundChars || AdoTypes::isLong(c.adoType);
            c.bufLen = SQLLEN(qMax<SQLULEN>(c.size, 1));
            break;
        default:
            c.cType = SQL_C_CHAR;
            c.deferred = c.size == 0 || c.size > kMaxBoundChars || AdoTypes::isLong(c.adoType);
            // Text buffers allow four UTF-8 bytes per character plus a terminator, for at least 16
            // characters: VARCHAR(10) gets 16 * 4 + 1 = 65 bytes and VARCHAR(100) gets 401.
            c.bufLen = SQLLEN(qMax<SQLULEN>(c.size, 16) * 4 + 1);
            break;
        }
        c.readAs = readAsFor(c);
    }
    const auto firstDeferred
        = std::find_if(m_cols.begin(), m_cols.end(), [](const AdoColumn &c) { return c.deferred; });
    // With every column bound, rowsets are fetched into arrays. SQLite with a column that may be
    // cut fetches them one row at a time instead.
    if (firstDeferred == m_cols.end()) {
        // SQLite keeps text and bytes longer than their declared size, and its
        // driver cannot position within a rowset it streams: a value cut to
        // its buffer is read whole only while its row is the current one.
        m_rowByRow = m_connection && m_connection->isSqlite()
            && std::any_of(m_cols.begin(), m_cols.end(), [](const AdoColumn &c) { return mayBeCut(c); });
        return;
    }
    // Any deferred column makes the whole cursor read row by row with SQLGetData.
    m_bound = false;
    // Unless the driver reads any column, SQLGetData reaches only columns after
    // the last bound one: every column after a long one waits too. The deferred
    // columns are read in column order, which every driver allows.
    SQLUINTEGER extensions = 0;
    // For the columns INT, long TEXT, INT, the last INT is deferred too unless the driver reports
    // SQL_GD_ANY_COLUMN. Without a connection, the same holds.
    if (!m_connection
        || !AdoOdbc::succeeded(SQLGetInfo(
            SQLHDBC(m_connection->handle()), SQL_GETDATA_EXTENSIONS, &extensions, sizeof extensions, nullptr))
        || !(extensions & SQL_GD_ANY_COLUMN))
        for (auto it = firstDeferred; it != m_cols.end(); ++it)
            it->deferred = true;
}

// Allocates n rows of value and indicator arrays for each bound column, laid out by column. The
// statement now writes into the main set, so the ahead flag is cleared.
void AdoServerCursor::bindColumns(long n)
{
    m_capacity = n;
    m_bindingsOnAhead = false;
    m_status.assign(size_t(n), SQL_ROW_NOROW);
    // In row-by-row mode the driver stays bound to the one-row block, which is bound only once,
    // and these arrays receive copies.
    if (m_rowByRow) {
        for (AdoColumn &c : m_cols) {
            if (c.deferred)
                continue;
            c.data.assign(size_t(c.bufLen) * size_t(n), 0);
            c.ind.assign(size_t(n), 0);
        }
        if (!m_singleBound)
            bindSingle();
        return;
    }
    // The driver keeps these pointers, so the vectors must not be resized until the next
    // bindColumns rebinds them; fetchBound sets the row array size.
    SQLSetStmtAttr(m_stmt, SQL_ATTR_ROW_BIND_TYPE, reinterpret_cast<SQLPOINTER>(SQL_BIND_BY_COLUMN), 0);
    SQLSetStmtAttr(m_stmt, SQL_ATTR_ROW_STATUS_PTR, m_status.data(), 0);
    SQLSetStmtAttr(m_stmt, SQL_ATTR_ROWS_FETCHED_PTR, &m_fetched, 0);
    for (size_t i = 0; i < m_cols.size(); ++i) {
        AdoColumn &c = m_cols[i];
        if (c.deferred)
            continue;
        c.data.assign(size_t(c.bufLen) * size_t(n), 0);
        c.ind.assign(size_t(n), 0);
        SQLBindCol(m_stmt, SQLUSMALLINT(i + 1), c.cType, c.data.data(), c.bufLen, c.ind.data());
    }
}

// Lays out one block for a single row: the header fields at kSingleStatusAt and kSingleFetchedAt,
// then one indicator per bound column, then each value at an offset rounded up to 8.
void AdoServerCursor::bindSingle()
{
    m_singleBound = true;
    // A zero array size makes the next fetchBound set the rows per rowset afresh.
    m_arraySize = 0;
    constexpr std::size_t line = 64;
    // Rounds up to a multiple of 8: 13 gives 16, and 16 stays 16.
    const auto aligned = [](std::size_t at) { return (at + 7) & ~std::size_t(7); };
    std::size_t at = kSingleFetchedAt + sizeof(SQLULEN);
    for (AdoColumn &c : m_cols) {
        if (c.deferred)
            continue;
        c.singleIndAt = at;
        at += sizeof(SQLLEN);
    }
    for (AdoColumn &c : m_cols) {
        if (c.deferred)
            continue;
        c.singleAt = at;
        at = aligned(at + std::size_t(c.bufLen));
    }
    // A line before for the alignment, one after to keep the next block off it.
    m_singleBlock.assign(at + 2 * line, 0);
    const auto base = reinterpret_cast<std::uintptr_t>(m_singleBlock.data());
    // Moves the block's start to a 64-byte boundary: an address 40 bytes past one moves by 24, and
    // one already on a boundary does not move.
    m_single = m_singleBlock.data() + ((line - base % line) % line);
    SQLSetStmtAttr(m_stmt, SQL_ATTR_ROW_BIND_TYPE, reinterpret_cast<SQLPOINTER>(SQL_BIND_BY_COLUMN), 0);
    // Each SQLFetchScroll now delivers one row into the block.
    SQLSetStmtAttr(m_stmt, SQL_ATTR_ROW_ARRAY_SIZE, reinterpret_cast<SQLPOINTER>(SQLULEN(1)), 0);
    SQLSetStmtAttr(m_stmt, SQL_ATTR_ROW_STATUS_PTR, m_single + kSingleStatusAt, 0);
    SQLSetStmtAttr(m_stmt, SQL_ATTR_ROWS_FETCHED_PTR, m_single + kSingleFetchedAt, 0);
    for (size_t i = 0; i < m_cols.size(); ++i) {
        AdoColumn &c = m_cols[i];
        if (c.deferred)
            continue;
        SQLBindCol(m_stmt, SQLUSMALLINT(i + 1), c.cType, m_single + c.singleAt, c.bufLen,
            reinterpret_cast<SQLLEN *>(m_single + c.singleIndAt));
    }
}

long AdoServerCursor::fetchBlock(long n)
{
    // A count below 1 is taken as 1.
    if (n < 1)
        n = 1;
    // The last block's row count lets fetchBound go on within the same rowset.
    const long previous = m_blockRows;
    m_blockRows = 0;
    m_rows.clear();
    // At the end, without a statement, or with no columns, the block is empty.
    if (m_exhausted || m_stmt == SQL_NULL_HSTMT || m_cols.empty())
        return 0;
    m_blockRows = m_bound ? fetchBound(n, previous) : fetchByGetData(n);
    return m_blockRows;
}

long AdoServerCursor::rowsetFor(long n)
{
    // -1 means not yet checked, and the answer is cached as 0 or 1. Only non-SQLite connections
    // are checked.
    if (m_ownFetchSize < 0) {
        m_ownFetchSize = 0;
        if (m_connection && !m_connection->isSqlite()) {
            static const QRegularExpression fetchKey(
                QStringLiteral("(^|;)\\s*Fetch\\s*="), QRegularExpression::CaseInsensitiveOption);
            static const QRegularExpression dsnKey(QStringLiteral("(^|;)\\s*(DSN|Data Source)\\s*=\\s*([^;]*)"),
                QRegularExpression::CaseInsensitiveOption);
            const QString cs = m_connection->ConnectionString();
            // A Fetch key in the connection string, or in the named DSN's odbc.ini section, means
            // the caller's n is used as the rowset size.
            bool own = cs.contains(fetchKey);
            if (const QRegularExpressionMatch m = dsnKey.match(cs); !own && m.hasMatch()) {
                char buf[64] = { 0 };
                const QByteArray dsn = m.captured(3).trimmed().toUtf8();
                // When the key is missing the default comes back, so own stays false.
                own = SQLGetPrivateProfileString(dsn.constData(), "Fetch", "\x01", buf, sizeof buf, "odbc.ini") > 0
                    && buf[0] != '\x01';
            }
            m_ownFetchSize = own ? 1 : 0;
        }
    }
    if (m_ownFetchSize == 1)
        return n;
    // Bytes per row are the status word plus each bound column's buffer and indicator. With an
    // 8-byte SQLLEN, INT and VARCHAR(10) give 2 + (4 + 8) + (65 + 8) = 87, and 1048576 / 87 =
    // 12052 rows, capped at 4000; a VARCHAR(4000) row of 16011 bytes fits 65. The result is never
    // below n.
    std::size_t rowBytes = sizeof(SQLUSMALLINT);
    for (const AdoColumn &c : m_cols)
        if (!c.deferred)
            rowBytes += std::size_t(c.bufLen) + sizeof(SQLLEN);
    const long fits = long(kRowsetBytes / rowBytes);
    return std::max(n, std::min(fits, kMaxRowsetRows));
}

long AdoServerCursor::fetchBound(long n, long previous)
{
    // The rest of the last rowset first.
    if (previous > 0 && m_base + previous < m_rowsetRows) {
        m_base += previous;
        return std::min(n, m_rowsetRows - m_base);
    }
    m_base = 0;
    m_rowsetRows = 0;
    // A rowset fetched ahead, whether running or ready, becomes the current one: wait for it, swap
    // the arrays so its data is the read set, and finish with its return code.
    if (m_ahead != Ahead::None) {
        settle();
        m_ahead = Ahead::None;
        swapSets();
        return finishFetch(m_aheadRc, n);
    }
    // The set the statement writes into becomes the one read.
    if (m_bindingsOnAhead)
        swapSets();
    // The arrays only grow; a smaller rowset reuses them.
    const long rows = rowsetFor(n);
    if (rows > m_capacity)
        bindColumns(rows);
    // In row-by-row mode the array size is only the number of single-row fetches per rowset.
    if (rows != m_arraySize) {
        if (!m_rowByRow)
            SQLSetStmtAttr(m_stmt, SQL_ATTR_ROW_ARRAY_SIZE, reinterpret_cast<SQLPOINTER>(SQLULEN(rows)), 0);
        m_arraySize = rows;
    }
    m_fetched = 0;
    return finishFetch(fetchNow(), n);
}

// With m_fetchThread set, the fetch runs on the worker while the caller waits, so the statement is
// fetched from the same thread that read-ahead fetches use.
SQLRETURN AdoServerCursor::fetchNow()
{
    if (!m_fetchThread)
        return fetchRowset(false);
    if (!m_worker)
        m_worker = std::make_unique<FetchWorker>();
    m_worker->start([this] { return fetchRowset(false); });
    return m_worker->wait();
}

SQLRETURN AdoServerCursor::fetchRowset(bool aheadSet)
{
    // One block fetch fills every bound array at once; the cut values are then read whole.
    if (!m_rowByRow) {
        const SQLRETURN rc = SQLFetchScroll(m_stmt, SQL_FETCH_NEXT, 0);
        readTruncated(rc, aheadSet);
        return rc;
    }
    // Row by row: up to m_arraySize single-row fetches, each copied from the one-row block into
    // row r of the chosen set, with cut values read whole while their row is current.
    std::vector<SQLUSMALLINT> &status = aheadSet ? m_aheadStatus : m_status;
    for (AdoColumn &c : m_cols)
        (aheadSet ? c.aheadWhole : c.whole).clear();
    // Starts as SQL_NO_DATA, so a rowset with no rows reports it and finishFetch closes the
    // cursor. Once a row returns SQL_SUCCESS_WITH_INFO, that code is kept.
    SQLRETURN result = SQL_NO_DATA;
    long r = 0;
    for (; r < m_arraySize; ++r) {
        const SQLRETURN rc = SQLFetchScroll(m_stmt, SQL_FETCH_NEXT, 0);
        if (rc == SQL_NO_DATA)
            break;
        if (!AdoOdbc::succeeded(rc)) {
            // The rowset fails as a whole, as one fetch of all its rows would.
            m_fetched = 0;
            return rc;
        }
        if (result != SQL_SUCCESS_WITH_INFO)
            result = rc;
        std::memcpy(&status[size_t(r)], m_single + kSingleStatusAt, sizeof(SQLUSMALLINT));
        for (size_t i = 0; i < m_cols.size(); ++i) {
            AdoColumn &c = m_cols[i];
            if (c.deferred)
                continue;
            SQLLEN ind;
            std::memcpy(&ind, m_single + c.singleIndAt, sizeof ind);
            (aheadSet ? c.aheadInd : c.ind)[size_t(r)] = ind;
            if (ind == SQL_NULL_DATA)
                continue;
            const bool cut = mayBeCut(c) && cutToBuffer(c, ind);
            // Character data needs only its length; the rest of the buffer is never read.
            const SQLLEN bytes = mayBeCut(c) && !cut ? ind : c.bufLen;
            std::memcpy((aheadSet ? c.aheadData : c.data).data() + size_t(r) * size_t(c.bufLen), m_single + c.singleAt,
                size_t(bytes));
            QByteArray value;
            // Read with SQLGetData now, because this row stops being current at the next fetch. If
            // the read fails, the row has no whole entry and boundValue reports the value
            // undeliverable.
            if (cut && readWhole(SQLUSMALLINT(i + 1), c.cType, value))
                (aheadSet ? c.aheadWhole : c.whole).emplace(r, std::move(value));
        }
    }
    m_fetched = SQLULEN(r);
    return result;
}

void AdoServerCursor::readTruncated(SQLRETURN rc, bool aheadSet)
{
    // The whole maps are cleared first, even when the fetch failed, so values from an earlier
    // rowset are never taken for this one.
    for (AdoColumn &c : m_cols)
        (aheadSet ? c.aheadWhole : c.whole).clear();
    if (!AdoOdbc::succeeded(rc))
        return;
    const std::vector<SQLUSMALLINT> &status = aheadSet ? m_aheadStatus : m_status;
    const long rows = std::min(long(m_fetched), long(status.size()));
    for (long r = 0; r < rows; ++r) {
        // Rows in error, or rows not filled, have nothing to reread.
        if (status[size_t(r)] == SQL_ROW_ERROR || status[size_t(r)] == SQL_ROW_NOROW)
            continue;
        bool positioned = false;
        for (size_t i = 0; i < m_cols.size(); ++i) {
            AdoColumn &c = m_cols[i];
            if (!mayBeCut(c) || !cutToBuffer(c, (aheadSet ? c.aheadInd : c.ind)[size_t(r)]))
                continue;
            // SQLGetData reads the row SQLSetPos positions on within the rowset.
            if (!positioned
                && !AdoOdbc::succeeded(SQLSetPos(m_stmt, SQLSETPOSIROW(r + 1), SQL_POSITION, SQL_LOCK_NO_CHANGE)))
                return; // the driver cannot: those values stay undeliverable
            positioned = true;
            QByteArray bytes;
            if (readWhole(SQLUSMALLINT(i + 1), c.cType, bytes))
                (aheadSet ? c.aheadWhole : c.whole).emplace(r, std::move(bytes));
        }
    }
}

// Reads the current row's column whole through SQLGetData in 16 KB pieces, where
// SQL_SUCCESS_WITH_INFO means more follows. A 40000-byte text arrives as 16383, 16383 and 7234
// bytes, each full piece keeping a byte for its terminator. SQL_NO_DATA on the first call, an
// error, or NULL give false.
bool AdoServerCursor::readWhole(SQLUSMALLINT number, SQLSMALLINT cType, QByteArray &out) const
{
    char buf[16384];
    const SQLLEN room = SQLLEN(sizeof buf) - (cType == SQL_C_BINARY ? 0 : 1);
    out.clear();
    for (bool first = true;; first = false) {
        SQLLEN ind = 0;
        const SQLRETURN rc = SQLGetData(m_stmt, number, cType, buf, SQLLEN(sizeof buf), &ind);
        if (rc == SQL_NO_DATA)
            return !first;
        if (!AdoOdbc::succeeded(rc) || ind == SQL_NULL_DATA)
            return false;
        // When the driver reports the full length, the buffer is reserved once.
        if (first && ind != SQL_NO_TOTAL)
            out.reserve(qsizetype(ind));
        out.append(buf, qsizetype(ind == SQL_NO_TOTAL || ind > room ? room : ind));
        if (rc == SQL_SUCCESS)
            return true;
    }
}

long AdoServerCursor::finishFetch(SQLRETURN rc, long n)
{
    // The end of the result closes the cursor.
    if (rc == SQL_NO_DATA) {
        close();
        return 0;
    }
    // Any other code goes to AdoOdbc::check with the statement's diagnostics.
    AdoOdbc::check(rc, SQL_HANDLE_STMT, m_stmt, m_connection.get(), QStringLiteral("Fetch"));
    m_rowsetRows = long(m_fetched);
    // The next rowset is fetched on the worker while the caller reads this one.
    if (m_readAhead && m_rowsetRows > 0)
        startAhead();
    return std::min(n, m_rowsetRows);
}

// vector::swap exchanges the buffers without moving them, so the driver's bound pointers now
// address the other named set. The flag flips to say which set that is.
void AdoServerCursor::swapSets()
{
    for (AdoColumn &c : m_cols) {
        if (c.deferred)
            continue;
        c.data.swap(c.aheadData);
        c.ind.swap(c.aheadInd);
        c.whole.swap(c.aheadWhole);
    }
    m_status.swap(m_aheadStatus);
    std::swap(m_capacity, m_aheadCapacity);
    m_bindingsOnAhead = !m_bindingsOnAhead;
}

void AdoServerCursor::bindAheadSet()
{
    // As large as the rowset in hand: a failing fetch loses the rows of its
    // rowset before the failure, as many as it would without reading ahead.
    const long rows = m_arraySize;
    // The ahead arrays grow to the current rowset's size; a smaller rowset reuses them.
    if (m_aheadCapacity < rows) {
        for (AdoColumn &c : m_cols) {
            if (c.deferred)
                continue;
            c.aheadData.assign(size_t(c.bufLen) * size_t(rows), 0);
            c.aheadInd.assign(size_t(rows), 0);
        }
        m_aheadStatus.assign(size_t(rows), SQL_ROW_NOROW);
        m_aheadCapacity = rows;
    }
    m_bindingsOnAhead = true;
    if (m_rowByRow)
        return; // the rows are copied into the set from the one row bound
    // The fetched-rows pointer stays on m_fetched; only the status and column buffers move to the
    // ahead set.
    SQLSetStmtAttr(m_stmt, SQL_ATTR_ROW_STATUS_PTR, m_aheadStatus.data(), 0);
    for (size_t i = 0; i < m_cols.size(); ++i) {
        AdoColumn &c = m_cols[i];
        if (!c.deferred)
            SQLBindCol(m_stmt, SQLUSMALLINT(i + 1), c.cType, c.aheadData.data(), c.bufLen, c.aheadInd.data());
    }
}

void AdoServerCursor::startAhead()
{
    if (!m_bindingsOnAhead)
        bindAheadSet();
    // Zeroed for the fetch about to run; it belongs to that fetch until settle.
    m_fetched = 0;
    if (!m_worker)
        m_worker = std::make_unique<FetchWorker>();
    // Stays Running until settle turns it into Ready.
    m_ahead = Ahead::Running;
    m_worker->start([this] { return fetchRowset(true); });
}

long AdoServerCursor::fetchByGetData(long n)
{
    // SQLGetData needs a rowset of one row; the columns that are not deferred
    // are still bound, into row 0 of their arrays.
    if (m_capacity != 1)
        bindColumns(1);
    qint64 blockBytes = 0;
    for (long r = 0; r < n; ++r) {
        // Reset so that a fetch which writes no status is not read with the previous row's status.
        m_status[0] = SQL_ROW_NOROW;
        const SQLRETURN rc = SQLFetch(m_stmt);
        if (rc == SQL_NO_DATA) {
            close();
            break;
        }
        AdoOdbc::check(rc, SQL_HANDLE_STMT, m_stmt, m_connection.get(), QStringLiteral("Fetch"));
        // A row in error still reads its deferred values, but its bound values become
        // undeliverable.
        const bool rowError = m_status[0] == SQL_ROW_ERROR;
        QList<QVariant> row;
        row.reserve(qsizetype(m_cols.size()));
        for (size_t i = 0; i < m_cols.size(); ++i) {
            AdoColumn &c = m_cols[i];
            if (c.deferred) {
                row.append(readGetData(c, SQLUSMALLINT(i + 1)));
                const QVariant &v = row.constLast();
                // Only deferred texts and bytes count toward the block, at two bytes per character
                // and one per byte. With 200000-character texts, a block stops after three rows,
                // at 1200000 bytes.
                if (v.typeId() == QMetaType::QString)
                    blockBytes += 2 * static_cast<const QString *>(v.constData())->size();
                else if (v.typeId() == QMetaType::QByteArray)
                    blockBytes += static_cast<const QByteArray *>(v.constData())->size();
            } else if (rowError)
                row.append(QVariant::fromValue(AdoUndeliverable {}));
            else {
                // A rowset of one row: the value the driver cut reads whole
                // where it stands, in column order with the deferred ones.
                c.whole.clear();
                QByteArray bytes;
                if (mayBeCut(c) && cutToBuffer(c, c.ind[0]) && readWhole(SQLUSMALLINT(i + 1), c.cType, bytes))
                    c.whole.emplace(0, std::move(bytes));
                QVariant v = boundValue(c, 0);
                row.append(v.isValid() ? std::move(v) : QVariant::fromValue(AdoUndeliverable {}));
            }
        }
        m_rows.push_back(std::move(row));
        // A block of long values stops at about a rowset's bytes, so that the
        // first rows of a result of large values come at once.
        if (blockBytes >= qint64(kRowsetBytes))
            break;
    }
    return long(m_rows.size());
}

// Integers of every listed size are read as 64-bit and narrowed for the types under 64 bits.
// Floats are read as double and narrowed for adSingle. Other types go through readLongData.
QVariant AdoServerCursor::readGetData(AdoColumn &c, SQLUSMALLINT number)
{
    SQLLEN ind = 0;
    switch (c.adoType) {
    case adSmallInt:
    case adInteger:
    case adTinyInt:
    case adUnsignedTinyInt:
    case adUnsignedSmallInt:
    case adBigInt:
    case adUnsignedInt: {
        SQLBIGINT v = 0;
        const SQLRETURN rc = SQLGetData(m_stmt, number, SQL_C_SBIGINT, &v, sizeof v, &ind);
        if (!AdoOdbc::succeeded(rc))
            return QVariant::fromValue(AdoUndeliverable {});
        // A failed read gives the undeliverable marker; NULL gives omb::dbNull.
        if (ind == SQL_NULL_DATA)
            return omb::dbNull();
        if (c.adoType == adBigInt || c.adoType == adUnsignedInt)
            return QVariant(qlonglong(v));
        return QVariant(int(v));
    }
    case adSingle:
    case adDouble: {
        SQLDOUBLE v = 0;
        const SQLRETURN rc = SQLGetData(m_stmt, number, SQL_C_DOUBLE, &v, sizeof v, &ind);
        if (!AdoOdbc::succeeded(rc))
            return QVariant::fromValue(AdoUndeliverable {});
        if (ind == SQL_NULL_DATA)
            return omb::dbNull();
        return c.adoType == adSingle ? QVariant(float(v)) : QVariant(double(v));
    }
    default:
        break;
    }
    return readLongData(c, number);
}

QVariant AdoServerCursor::readLongData(AdoColumn &c, SQLUSMALLINT number)
{
    const bool binary = c.cType == SQL_C_BINARY;
    const SQLSMALLINT cType = binary ? SQL_C_BINARY : SQL_C_CHAR;
    // The 64 KB piece buffer is allocated once per cursor and reused.
    if (!m_pieceBuf)
        m_pieceBuf.reset(new char[std::size_t(kPieceBytes)]);
    char *const buf = m_pieceBuf.get();
    const SQLLEN terminator = binary ? 0 : 1;
    // The first piece is sized after the column's last value: a driver may
    // fill the rest of the buffer it is given (SQLite's pads it with zeros),
    // which for a short value in a piece of 64 KB costs more than the value.
    const SQLLEN first = c.firstPiece;
    SQLLEN ind = 0;
    SQLRETURN rc = SQLGetData(m_stmt, number, cType, buf, first, &ind);
    // No data on the first call gives an empty value.
    if (rc == SQL_NO_DATA)
        return binary ? QVariant(QByteArray()) : adoTextValue(c, QString());
    if (!AdoOdbc::succeeded(rc))
        return QVariant::fromValue(AdoUndeliverable {});
    if (ind == SQL_NULL_DATA)
        return omb::dbNull();
    QByteArray acc;
    const char *bytes = buf;
    // The first piece holds at most first bytes minus its terminator; a value that fits uses ind.
    SQLLEN length = (ind == SQL_NO_TOTAL || ind > first - terminator) ? first - terminator : ind;
    if (rc != SQL_SUCCESS) {
        // A value longer than one piece: gathered once, at its full size when the driver tells it.
        const SQLLEN room = kPieceBytes - terminator;
        // Reserved at the full length when the driver gives it, otherwise for four pieces.
        acc.reserve(ind > length ? qsizetype(ind) : 4 * qsizetype(room));
        acc.append(buf, length);
        for (;;) {
            rc = SQLGetData(m_stmt, number, cType, buf, kPieceBytes, &ind);
            if (rc == SQL_NO_DATA)
                break;
            if (!AdoOdbc::succeeded(rc))
                return QVariant::fromValue(AdoUndeliverable {});
            acc.append(buf, (ind == SQL_NO_TOTAL || ind > room) ? room : ind);
            if (rc == SQL_SUCCESS)
                break;
        }
        bytes = acc.constData();
        length = acc.size();
    }
    // The next first piece is about twice this value: a 100-byte text gives 2 * 100 + 2 = 202,
    // raised to 256, and a 40000-byte one gives 80002, lowered to 65536.
    c.firstPiece = std::clamp<SQLLEN>(2 * length + 1 + terminator, kFirstPieceBytes, kPieceBytes);
    if (binary)
        return acc.isEmpty() ? QByteArray(bytes, length) : acc;
    return adoTextValue(c, QString::fromUtf8(bytes, length));
}

QVariant AdoServerCursor::adoTextValue(const AdoColumn &c, const QString &text)
{
    // Text types keep the text as read; other types are parsed by adoValueFromText.
    switch (c.adoType) {
    case adChar:
    case adVarChar:
    case adWChar:
    case adVarWChar:
    case adLongVarChar:
    case adLongVarWChar:
        return text;
    default:
        return adoValueFromText(c.adoType, text);
    }
}

bool AdoServerCursor::boundBytes(const AdoColumn &c, long row, SQLLEN ind, const char *&p, SQLLEN &n)
{
    // A value that is not cut is read in place, with length ind. A cut value needs the whole copy
    // read for its row; without one, the caller treats the value as undeliverable.
    if (!cutToBuffer(c, ind)) {
        n = ind;
        return true;
    }
    const auto it = c.whole.find(row);
    if (it == c.whole.end())
        return false;
    p = it->second.constData();
    n = SQLLEN(it->second.size());
    return true;
}

QVariant AdoServerCursor::boundValue(const AdoColumn &c, long row) const
{
    // An invalid QVariant means undeliverable, and value turns it into the marker.
    SQLLEN ind = c.ind[size_t(row)];
    if (ind == SQL_NULL_DATA)
        return omb::dbNull();
    const char *p = c.data.data() + size_t(row) * size_t(c.bufLen);
    using R = AdoColumn::ReadAs;
    switch (c.readAs) {
    case R::Int32:
        return QVariant(int(loadBound<SQLINTEGER>(p)));
    case R::Int64:
        return QVariant(qlonglong(loadBound<SQLBIGINT>(p)));
    case R::Float: {
        SQLREAL v;
        std::memcpy(&v, p, sizeof v);
        return QVariant(float(v));
    }
    case R::Double: {
        SQLDOUBLE v;
        std::memcpy(&v, p, sizeof v);
        return QVariant(double(v));
    }
    case R::Date: {
        DATE_STRUCT d;
        std::memcpy(&d, p, sizeof d);
        // A date the driver gives outside the calendar, such as month 0, is undeliverable.
        const QDate date = civilDate(d.year, d.month, d.day);
        if (date.isValid())
            return date;
        break;
    }
    case R::Time: {
        TIME_STRUCT t;
        std::memcpy(&t, p, sizeof t);
        // The time structure carries no fraction.
        const QTime time(t.hour, t.minute, t.second);
        if (time.isValid())
            return time;
        break;
    }
    case R::Timestamp: {
        TIMESTAMP_STRUCT t;
        std::memcpy(&t, p, sizeof t);
        const QDate date = civilDate(t.year, t.month, t.day);
        // The fraction is in nanoseconds, rounded to milliseconds and capped at 999: 123456789
        // gives 123, while 999600000 would give 1000 and becomes 999.
        const QTime time(t.hour, t.minute, t.second,
            int((t.fraction + 500000) / 1000000 > 999 ? 999 : (t.fraction + 500000) / 1000000));
        if (date.isValid() && time.isValid())
            return QDateTime(date, time);
        break;
    }
    case R::Binary: {
        SQLLEN n = 0;
        if (!boundBytes(c, row, ind, p, n))
            break;
        return QByteArray(p, n);
    }
    case R::Text:
    case R::DecimalText:
    case R::DateText:
    case R::OtherText: {
        // ind becomes the whole value's length when the value was cut.
        if (!boundBytes(c, row, ind, p, ind))
            break;
        if (c.readAs == R::Text)
            return QString::fromUtf8(p, ind);
        if (c.readAs == R::DecimalText)
            return trimmedUtf8(p, ind); // the driver's digits, all of them
        if (c.readAs == R::DateText) {
            // SQLite's dates come as text; the usual shapes are read without a QString.
            QDate d;
            QTime t(0, 0);
            // Only adDBDate and adDBTimeStamp columns read as DateText. A timestamp's text given
            // for an adDBDate fails the quick path and goes to adoValueFromText, which ignores
            // what follows the date.
            if (quickDateTime(p, ind, c.adoType == adDBTimeStamp, d, t))
                return c.adoType == adDBDate ? QVariant(d) : QVariant(QDateTime(d, t));
        }
        QVariant v = adoValueFromText(c.adoType, QString::fromUtf8(p, ind));
        // Text that does not parse is undeliverable.
        if (isUndeliverable(v))
            break;
        return v;
    }
    }
    return QVariant(); // undeliverable
}

namespace {

// out = the ASCII text p[0..n), in out's own buffer when it has room.
bool setAscii(QString &out, const char *p, qsizetype n)
{
    // Any byte from 0x80 up refuses, and the caller must decode the UTF-8 another way.
    for (qsizetype i = 0; i < n; ++i)
        if (static_cast<unsigned char>(p[i]) >= 0x80)
            return false;
    // The QString's own buffer is reused only when no other string shares it and it has room;
    // otherwise a new string is made.
    if (!out.isDetached() || out.capacity() < n) {
        out = QString::fromLatin1(p, n);
        return true;
    }
    out.resize(n);
    char16_t *d = reinterpret_cast<char16_t *>(out.data());
    for (qsizetype i = 0; i < n; ++i)
        d[i] = char16_t(p[i]);
    return true;
}

template <typename Int> bool setDecimal(QString &out, Int v)
{
    // to_chars needs at most 20 bytes for a 64-bit value, the minimum included with its sign.
    char buf[24];
    const auto r = std::to_chars(buf, buf + sizeof buf, v);
    return setAscii(out, buf, r.ptr - buf);
}

} // namespace

// Writes a bound value's text into out, reusing its buffer, for columns whose text needs no
// conversion. False leaves out as it was and asks the caller to take another way.
bool AdoServerCursor::boundText(const AdoColumn &c, long row, QString &out)
{
    const SQLLEN ind = c.ind[size_t(row)];
    // A negative indicator is NULL or SQL_NO_TOTAL, and neither has text here.
    if (ind < 0)
        return false; // NULL or no length
    const char *p = c.data.data() + size_t(row) * size_t(c.bufLen);
    using R = AdoColumn::ReadAs;
    switch (c.readAs) {
    case R::Int32:
        return setDecimal(out, loadBound<SQLINTEGER>(p));
    case R::Int64:
        return setDecimal(out, loadBound<SQLBIGINT>(p));
    case R::Text: {
        SQLLEN n = 0;
        return boundBytes(c, row, ind, p, n) && setAscii(out, p, n);
    }
    // Refused when empty, when cut (ind reaching bufLen), or when the ends would need trimming.
    case R::DecimalText:
        // As trimmedUtf8 reads them, when there is nothing to trim.
        return ind > 0 && ind < c.bufLen && visibleAscii(static_cast<unsigned char>(p[0]))
            && visibleAscii(static_cast<unsigned char>(p[ind - 1])) && setAscii(out, p, ind);
    // Floats, dates, binary and other text take the QVariant way.
    default:
        return false;
    }
}

// Gives values from a block read by SQLGetData. The row and column must lie within m_rows, which
// is not checked here. The undeliverable marker becomes an invalid QVariant.
QVariant AdoServerCursor::getDataValue(long row, int column) const
{
    const QVariant &v = m_rows[size_t(row)][column];
    return isUndeliverable(v) ? QVariant() : v;
}

QVariant AdoServerCursor::value(long row, int column) const
{
    // Indexes outside the block give an invalid QVariant, while a value that cannot be delivered
    // gives the AdoUndeliverable marker, so the two cases stay apart.
    if (row < 0 || row >= m_blockRows || column < 0 || column >= m_columnCount)
        return QVariant();
    QVariant v = blockValue(row, column);
    if (!v.isValid())
        v = QVariant::fromValue(AdoUndeliverable {});
    return v;
}

// Drains the cursor block by block into rows, one list of value results per row. fetchBlock
// returning 0 at the end also closes the cursor. Undeliverable values arrive as the marker.
void AdoServerCursor::readAll(std::vector<QList<QVariant>> &rows, long blockSize)
{
    for (;;) {
        const long n = fetchBlock(blockSize);
        if (n == 0)
            break;
        for (long r = 0; r < n; ++r) {
            QList<QVariant> row;
            row.reserve(qsizetype(m_cols.size()));
            for (int c = 0; c < int(m_cols.size()); ++c)
                row.append(value(r, c));
            rows.push_back(std::move(row));
        }
    }
}
