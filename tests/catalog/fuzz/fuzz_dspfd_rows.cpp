// The bytes are DSPFD outfile rows, one per line feed, their values separated by
// tabs as the driver would deliver them: text, "\N" for null, a value starting
// with the byte 1 a double and with the byte 2 a 64-bit integer (the digits
// after it). Each row goes through the member list's reader and, its values
// given the statistics columns in the query's order, through the table's and
// the index's reader. A reader either returns figures it could represent or
// raises OmbError; anything else (a crash, undefined behaviour, a negative
// count) stops the program.
#include "DspfdRows.h"
#include <ombRuntime/DbNull.h>
#include <ombRuntime/OmbError.h>

#include <QByteArray>
#include <QList>
#include <QString>
#include <QVariant>

#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <iterator>

namespace {

const char *const kStatsColumns[] = { "IDX_SIZE", "DS_USED", "UNIQUE_RULE", "SELECT_OMIT", "JOIN_LOGICAL", "JOURNALED",
    "NUM_ENTRIES", "DELETED_ENTRIES", "EVI_UNIQUE_KEYS", "KV_FIELD1", "KV_FIELD2", "KV_FIELD3", "KV_FIELD4",
    "EVI_OVERFLOW_KV", "MBFILE", "MBLIB" };

QVariant value(const QByteArray &field)
{
    if (field == "\\N")
        return omb::dbNull();
    if (field.startsWith('\x01')) {
        bool ok = false;
        const double d = field.mid(1).toDouble(&ok);
        return ok ? QVariant(d) : QVariant(QString::fromLatin1(field.mid(1)));
    }
    if (field.startsWith('\x02')) {
        bool ok = false;
        const qlonglong n = field.mid(1).toLongLong(&ok);
        return ok ? QVariant(n) : QVariant(QString::fromLatin1(field.mid(1)));
    }
    return QString::fromUtf8(field);
}

void check(const DspfdRows::MemberStats &s)
{
    if (s.totalEntries < 0 || s.deletedEntries < 0 || s.eviUniqueKeys < 0 || s.eviOverflowKeyValues < 0)
        abort();
    for (qint32 k : s.keyValues)
        if (k < 0)
            abort();
    // What an index's record count is made of must not overflow.
    volatile qint32 records = s.totalEntries - s.deletedEntries;
    (void)records;
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size)
{
    const QByteArray bytes(reinterpret_cast<const char *>(data), static_cast<qsizetype>(size));
    for (const QByteArray &line : bytes.split('\n')) {
        QVariantList columns;
        for (const QByteArray &field : line.split('\t'))
            columns << value(field);

        try {
            const Mlist m = DspfdRows::member(columns);
            if (m.Description != m.Description.trimmed())
                abort();
        } catch (const OmbError &) {
        }

        DspfdRows::Row row;
        for (qsizetype i = 0; i < columns.size() && i < qsizetype(std::size(kStatsColumns)); ++i)
            row.insert(QLatin1String(kStatsColumns[i]), columns[i]);
        try {
            check(DspfdRows::tableStats(row));
        } catch (const OmbError &) {
        }
        for (int keyColumns : { 0, 1, 4, 9 }) {
            try {
                check(DspfdRows::indexStats(row, keyColumns));
            } catch (const OmbError &) {
            }
        }
        for (const QVariant &v : columns) {
            try {
                if (DspfdRows::count(v, QStringLiteral("MBNRCD")) < 0)
                    abort();
            } catch (const OmbError &) {
            }
        }
    }
    return 0;
}
