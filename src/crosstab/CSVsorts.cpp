/*
 * Orders QVariant values for the cross-tab. compareValues ranks values first by kind (numbers,
 * date-times, times, texts, bytes, other) and then within the kind. SortIndexed sorts a range of
 * index positions by those values with a stable merge sort, then reorders the values themselves.
 * MergeSortIndex splits down to runs of up to six, which BubbleSortIndex sorts in place, and
 * MergeIndexRuns merges neighboring runs through the shared scratch buffer. ApplyIndexPermutation
 * then follows the index's cycles to move each value once.
 */
#include "CSVsorts.h"

#include "CrossTabDecimal.h"
#include "VecboxBinding.h"
#include <ombRuntime/AdoTimestamp.h>

#include <QDateTime>

#include <cmath>
#include <utility>

namespace {

namespace vb {
VECBOX_BIND(std::int32_t, cfmove, (const void *src, void *dst, std::int32_t count), (src, dst, count))
}

// Moves `entries` index positions as one block of bytes.
void moveEntries(const std::int32_t *source, std::int32_t *destination, int entries)
{
    if (entries > 0)
        vb::cfmove(source, destination, std::int32_t(entries * sizeof(std::int32_t)));
}

enum class Kind { Number, DateTime, Time, Text, Bytes, Other };

Kind kindOf(const QVariant &v)
{
    switch (v.typeId()) {
    case QMetaType::Bool:
    case QMetaType::Int:
    case QMetaType::UInt:
    case QMetaType::LongLong:
    case QMetaType::ULongLong:
    case QMetaType::Short:
    case QMetaType::UShort:
    case QMetaType::Char:
    case QMetaType::SChar:
    case QMetaType::UChar:
    case QMetaType::Long:
    case QMetaType::ULong:
    case QMetaType::Double:
    case QMetaType::Float:
        // Bool is a number, so it is compared with the integers.
        return Kind::Number;
    case QMetaType::QDate:
    case QMetaType::QDateTime:
        return Kind::DateTime;
    case QMetaType::QTime:
        return Kind::Time;
    case QMetaType::QString:
        return Kind::Text;
    case QMetaType::QByteArray:
        return Kind::Bytes;
    default:
        if (v.typeId() == qMetaTypeId<CrossTabDecimal>())
            return Kind::Number;
        if (v.metaType() == QMetaType::fromType<AdoTimestamp>())
            return static_cast<const AdoTimestamp *>(v.constData())->isTimeOfDay() ? Kind::Time : Kind::DateTime;
        return Kind::Other;
    }
}

bool isInteger(const QVariant &v)
{
    const int t = v.typeId();
    // Anything that is not floating or decimal counts as an integer here, Bool included.
    return t != QMetaType::Double && t != QMetaType::Float && t != qMetaTypeId<CrossTabDecimal>();
}

template <typename T> int sign(T a, T b)
{
    return (a > b) - (a < b);
}

// VB's True is -1.
qint64 integerOf(const QVariant &v)
{
    return v.typeId() == QMetaType::Bool ? (v.toBool() ? -1 : 0) : v.toLongLong();
}

long double realOf(const QVariant &v)
{
    if (v.typeId() == qMetaTypeId<CrossTabDecimal>()) {
        const CrossTabDecimal d = v.value<CrossTabDecimal>();
        // A decimal goes through its canonical text; an invalid one counts as 0.
        return d.valid() ? std::strtold(d.canonical().toLatin1().constData(), nullptr) : 0.0L;
    }
    if (v.typeId() == QMetaType::ULongLong)
        return static_cast<long double>(v.toULongLong());
    if (isInteger(v))
        return static_cast<long double>(integerOf(v));
    return static_cast<long double>(v.toDouble());
}

int compareNumbers(const QVariant &a, const QVariant &b)
{
    const int decimal = qMetaTypeId<CrossTabDecimal>();
    // Two decimals compare exactly; a decimal paired with any other number goes through long
    // double below.
    if (a.typeId() == decimal && b.typeId() == decimal)
        return CrossTabDecimal::compare(a.value<CrossTabDecimal>(), b.value<CrossTabDecimal>());
    if (isInteger(a) && isInteger(b)) {
        const bool ua = a.typeId() == QMetaType::ULongLong, ub = b.typeId() == QMetaType::ULongLong;
        if (ua && ub)
            return sign(a.toULongLong(), b.toULongLong());
        if (ua || ub) {
            // A negative number is below every unsigned one.
            const qint64 s = ua ? integerOf(b) : integerOf(a);
            const quint64 u = ua ? a.toULongLong() : b.toULongLong();
            // Example: with a as an unsigned 2^63 and b as an Int -1, s is -1 and c is -1, so the
            // result is 1.
            const int c = s < 0 ? -1 : sign(quint64(s), u);
            return ua ? -c : c;
        }
        return sign(integerOf(a), integerOf(b));
    }
    const long double x = realOf(a), y = realOf(b);
    // NaN sorts after every number and equals itself, keeping the order total.
    const bool nx = std::isnan(x), ny = std::isnan(y);
    if (nx || ny)
        return sign(int(nx), int(ny));
    return sign(x, y);
}

// A moment as its day and picoseconds into it (a time of day on day 0):
// QDate, QTime and QDateTime to the millisecond, an exact timestamp
// (AdoTimestamp) to its last digit, the host's 24:00:00 after 23:59:59.
std::pair<qint64, std::uint64_t> momentOf(const QVariant &v)
{
    constexpr std::uint64_t picosPerMs = 1000000000;
    switch (v.typeId()) {
    case QMetaType::QDate:
        return { v.toDate().toJulianDay(), 0 };
    case QMetaType::QTime:
        return { 0, std::uint64_t(v.toTime().msecsSinceStartOfDay()) * picosPerMs };
    case QMetaType::QDateTime: {
        const QDateTime dt = v.toDateTime();
        return { dt.date().toJulianDay(), std::uint64_t(dt.time().msecsSinceStartOfDay()) * picosPerMs };
    }
    default:
        break;
    }
    if (v.metaType() == QMetaType::fromType<AdoTimestamp>()) {
        const auto *t = static_cast<const AdoTimestamp *>(v.constData());
        // A time of day sits on day 0, so every date-time kind compares by day first, then by
        // picoseconds; a QDate equals its QDateTime at midnight.
        return { t->isTimeOfDay() ? 0 : t->date.toJulianDay(), t->picosecondsOfDay() };
    }
    return { 0, 0 };
}

} // namespace

namespace CSVsorts {

int compareValues(const QVariant &a, const QVariant &b)
{
    const Kind ka = kindOf(a), kb = kindOf(b);
    if (ka != kb)
        return sign(int(ka), int(kb));
    switch (ka) {
    case Kind::Number:
        return compareNumbers(a, b);
    case Kind::DateTime:
    case Kind::Time:
        return sign(momentOf(a), momentOf(b));
    case Kind::Text: {
        const int c = QString::compare(a.toString(), b.toString(), Qt::CaseSensitive);
        return sign(c, 0);
    }
    case Kind::Bytes: {
        const int c = a.toByteArray().compare(b.toByteArray());
        return sign(c, 0);
    }
    case Kind::Other: {
        const int c = QString::compare(a.toString(), b.toString(), Qt::CaseSensitive);
        return sign(c, 0);
    }
    }
    return 0;
}

void SortIndexed(Values &values, Index &index, int start, int count)
{
    // Fewer than two positions are already in order.
    if (count < 2)
        return;
    // scratch is as long as index, so positions start .. start + count - 1 fit at the same
    // offsets.
    Index scratch(index.size());
    MergeSortIndex(values, index, start, count, scratch, start);
    ApplyIndexPermutation(values, index, start, count);
}

void MergeSortIndex(const Values &values, Index &index, int start, int count, Index &scratch, int scratchStart)
{
    if (count <= 6) {
        BubbleSortIndex(values, index, start, count);
        return;
    }
    const int half = count / 2;
    MergeSortIndex(values, index, start, half, scratch, scratchStart);
    MergeSortIndex(values, index, start + half, count - half, scratch, scratchStart);
    // The halves can share one scratch area because each one finishes its merge before the next
    // starts.
    MergeIndexRuns(values, index, start, half, count - half, scratch, scratchStart);
}

void BubbleSortIndex(const Values &values, Index &index, int start, int count)
{
    bool swapped = true;
    while (swapped && count > 1) {
        swapped = false;
        for (int i = start; i <= start + count - 2; ++i) {
            // Swapping only on greater keeps equal values in their order, as the merge does.
            if (greater(values.at(index[i]), values.at(index[i + 1]))) {
                std::swap(index[i], index[i + 1]);
                swapped = true;
            }
        }
    }
}

void MergeIndexRuns(
    const Values &values, Index &index, int start, int leftCount, int rightCount, Index &scratch, int scratchStart)
{
    int i = start, j = start + leftCount, k = scratchStart;
    const int mid = start + leftCount, end = mid + rightCount;
    while (i < mid) {
        // Once the right run is exhausted, the rest of the left run is copied after the merged
        // entries.
        if (j == end) {
            moveEntries(&index[i], &scratch[k], mid - i);
            k += mid - i;
            break;
        }
        // On equal values the left entry goes first, which keeps the sort stable.
        if (greater(values.at(index[i]), values.at(index[j])))
            scratch[k] = index[j++];
        else
            scratch[k] = index[i++];
        ++k;
    }
    // If the left run ran out first, the right run's remainder is already in its final place, so
    // only the k - scratchStart merged entries are copied back.
    moveEntries(&scratch[scratchStart], &index[start], k - scratchStart);
}

void ApplyIndexPermutation(Values &values, const Index &index, int start, int count)
{
    if (count < 2)
        return;
    std::vector<bool> visited(std::size_t(count), false);
    for (int a = start; a < start + count; ++a) {
        if (visited[std::size_t(a - start)])
            continue;
        // index[a] names the position whose value belongs at a. The loop follows that cycle,
        // pulling each value into place and putting the held value at the cycle's end. Example:
        // index 2, 3, 1 at positions 1..3 moves values[2] to 1, values[3] to 2, and the held
        // values[1] to 3.
        int b = index[a];
        if (b != a) {
            QVariant hold = std::move(values[a]);
            int c = a;
            while (b != a) {
                values[c] = std::move(values[b]);
                visited[std::size_t(c - start)] = true;
                c = b;
                b = index[b];
            }
            values[c] = std::move(hold);
            visited[std::size_t(c - start)] = true;
        }
        visited[std::size_t(a - start)] = true;
    }
}

} // namespace CSVsorts
