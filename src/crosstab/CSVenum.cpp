/*
 * Maps each distinct value of one dimension to a code through a hashed Key, and sorts the distinct
 * values into ranks. GenKey reduces a QVariant to a tag, a 64-bit number and a text. Encode looks
 * the Key up in m_codes and appends unseen values to m_values, whose 1-based position is the code.
 * Sort copies the participating values, orders them with CSVsorts and derives each code's rank.
 */
#include "CSVenum.h"

#include "CSVsorts.h"
#include "CrossTabDecimal.h"
#include <ombRuntime/AdoTimestamp.h>
#include <ombRuntime/DbNull.h>

#include <QDateTime>

#include <cstring>
#include <limits>

size_t qHash(const CSVenum::Key &key, size_t seed) noexcept
{
    return qHashMulti(seed, key.tag, key.number, key.text);
}

CSVenum::CSVenum()
{
    Clear();
}

CSVenum::Key CSVenum::GenKey(const QVariant &value)
{
    Key key;
    // NULL and Empty both give the default Key (tag 'N'), which Clear maps to code 1.
    if (omb::isDbNull(value) || omb::isEmptyValue(value))
        return key;
    switch (value.typeId()) {
    case QMetaType::Bool:
        // Bool has its own tag, so true and an integer 1 are two values.
        key.tag = 'B';
        key.number = value.toBool() ? 1 : 0;
        break;
    case QMetaType::Int:
    case QMetaType::Short:
    case QMetaType::SChar:
    case QMetaType::Char:
    case QMetaType::Long:
    case QMetaType::LongLong:
    case QMetaType::UInt:
    case QMetaType::UShort:
    case QMetaType::UChar:
    case QMetaType::ULong:
        key.tag = 'I';
        key.number = value.toLongLong();
        break;
    case QMetaType::ULongLong: {
        const quint64 u = value.toULongLong();
        // Values above the signed maximum keep their bits in number under tag 'U', so they never
        // collide with a negative 'I'.
        key.tag = u > quint64(std::numeric_limits<qint64>::max()) ? 'U' : 'I';
        key.number = qint64(u);
        break;
    }
    case QMetaType::Float:
    case QMetaType::Double: {
        const double d = value.toDouble();
        key.tag = 'F';
        // The bits of the double are the key, so 0.0 and -0.0 differ; a Float is widened first, so
        // a Float 5 and a Double 5 are one value.
        std::memcpy(&key.number, &d, sizeof d);
        break;
    }
    case QMetaType::QDate:
        key.tag = 'd';
        key.number = value.toDate().toJulianDay();
        break;
    case QMetaType::QDateTime: {
        const QDateTime dt = value.toDateTime();
        key.tag = 'D';
        // This counts milliseconds from day 0: the day times 86400000, plus the milliseconds into
        // it. A QDate has tag 'd', so a date and its midnight QDateTime are two values.
        key.number = dt.date().toJulianDay() * 86400000 + dt.time().msecsSinceStartOfDay();
        break;
    }
    case QMetaType::QTime:
        key.tag = 'T';
        key.number = value.toTime().msecsSinceStartOfDay();
        break;
    case QMetaType::QString:
        key.tag = 'S';
        key.text = value.toString();
        break;
    case QMetaType::QByteArray:
        key.tag = 'X';
        key.text = QString::fromLatin1(value.toByteArray().toHex());
        break;
    default:
        if (value.typeId() == qMetaTypeId<CrossTabDecimal>()) {
            key.tag = 'M';
            key.text = value.value<CrossTabDecimal>().canonical();
        } else if (value.metaType() == QMetaType::fromType<AdoTimestamp>()) {
            // The same moment as its QDateTime (QTime) to the millisecond,
            // then the digits past them; the host's 24:00:00 is a day's own
            // moment, not the next day's first.
            const auto *t = static_cast<const AdoTimestamp *>(value.constData());
            const std::uint64_t picos = t->picosecondsOfDay();
            const qint64 ms = qint64(picos / 1000000000);
            key.tag = t->isTimeOfDay() ? 'T' : 'D';
            key.number = t->isTimeOfDay() ? ms : t->date.toJulianDay() * 86400000 + ms;
            // For example, 5000000007 picoseconds give 5 milliseconds in number and 7 in text.
            const std::uint64_t rest = picos % 1000000000;
            if (rest != 0 || t->hour == 24)
                key.text = QString::number(rest) + (t->hour == 24 ? QStringLiteral("E") : QString());
        } else {
            key.tag = 'O';
            // The type id prefix keeps equal texts of different types apart.
            key.text = QString::number(value.typeId()) + QLatin1Char(':') + value.toString();
        }
        break;
    }
    return key;
}

void CSVenum::Clear()
{
    // Code 1 is held from the start, so other values get codes from 2.
    m_values = { omb::dbNull() };
    m_codes.clear();
    m_codes.insert(Key(), 1);
    HasNull = false;
}

std::int32_t CSVenum::Find(const QVariant &value) const
{
    return m_codes.value(GenKey(value), 0);
}

std::int32_t CSVenum::NumVals() const
{
    // The Null entry is always stored at code 1, but it is counted only once a NULL was encoded.
    return std::int32_t(m_values.size()) - (HasNull ? 0 : 1);
}

QVariant CSVenum::Decode(std::int32_t code) const
{
    if (code < 1 || code > m_values.size())
        return {};
    return m_values.at(code - 1);
}

std::int32_t CSVenum::Encode(const QVariant &value)
{
    Key key = GenKey(value);
    if (key.tag == 'N')
        HasNull = true;
    const auto it = m_codes.constFind(key);
    if (it != m_codes.cend())
        return it.value();
    // The first value met for a Key is the one kept; the code is the new size of m_values, so the
    // first value other than NULL gets 2.
    m_values.append(value);
    const auto code = std::int32_t(m_values.size());
    m_codes.insert(std::move(key), code);
    return code;
}

std::optional<CSVenum::SortResult> CSVenum::Sort() const
{
    const int skip = HasNull ? 0 : 1;
    const int count = int(m_values.size());
    const int n = count - skip;
    // Only a dictionary with no value and no NULL has an n of 0.
    if (n < 1)
        return std::nullopt;
    SortResult r;
    // Position 0 of index and values is unused, so that positions read as in
    // the result (1-based).
    CSVsorts::Index index(std::size_t(n) + 1, 0);
    r.values.reserve(n + 1);
    r.values.append(QVariant());
    for (int i = 1; i <= n; ++i) {
        index[std::size_t(i)] = i;
        r.values.append(m_values.at(skip + i - 1));
    }
    // With a NULL, position 1 holds it and is left out of the comparisons.
    CSVsorts::SortIndexed(r.values, index, 2 - skip, count - 1);
    r.rank.assign(std::size_t(count) + 1, 0);
    // Example without a NULL: codes 2 ('b') and 3 ('a') sit at positions 1 and 2. The sort leaves
    // index as [0, 2, 1], so rank[3] = 1 and rank[2] = 2.
    for (int i = 1; i <= n; ++i)
        r.rank[std::size_t(index[std::size_t(i)] + skip)] = i;
    // Dropping the placeholder makes values[r - 1] hold rank r.
    r.values.removeFirst();
    r.index.assign(index.begin() + 1, index.end());
    return r;
}
