#pragma once
#include "Mlist.h"

#include <QHash>
#include <QString>
#include <QVariant>
#include <QVariantList>

#include <array>

// The rows of the DSPFD outfiles that the member list and the member
// statistics read (HostFileCommands), turned into the catalog's records. The
// values are those the driver delivers: text for the character columns, and for
// the host's decimal columns their digits as text (or a number where a driver
// gives one). Every reader raises OmbError on a row it cannot take, so that the
// caller's failure handling decides, and never hands on a figure it had to cut.
namespace DspfdRows {

// The columns of one statistics row by name, upper case (a server may give its
// column names in lower case).
using Row = QHash<QString, QVariant>;

// One row of the member list (HostFileCommands::memberListSql): member name,
// last change and member text. A null value raises "Invalid use of Null" (94),
// as assigning it to the record's text would. The text is trimmed; the name
// and the change stamp stay as the query gives them.
Mlist member(const QVariantList &columns);

// The statistics of a file's first member (HostFileCommands::memberStatsSql).
struct MemberStats
{
    qint32 totalEntries = 0; // NUM_ENTRIES
    qint32 deletedEntries = 0; // DELETED_ENTRIES
    bool selectOmit = false; // SELECT_OMIT is "Y"
    bool joinLogical = false; // JOIN_LOGICAL is "Y"
    qint32 eviUniqueKeys = 0; // EVI_UNIQUE_KEYS
    qint32 eviOverflowKeyValues = 0; // EVI_OVERFLOW_KV
    // Distinct values of the first 1..4 key columns (KV_FIELD1..KV_FIELD4); only
    // as many as the index has key columns are read, the others stay 0.
    std::array<qint32, 4> keyValues {};
};

// The counts are whole numbers from 0 to 2147483647: the host keeps them in
// ten-digit decimals, and a count above what a 32-bit integer holds raises
// "Overflow" (6) instead of turning into another number; a value that is no
// number raises "Type mismatch" (13), a missing column the recordset's
// item-not-found error.

// A table's statistics: NUM_ENTRIES and DELETED_ENTRIES only; a null count
// raises "Invalid use of Null" (94).
MemberStats tableStats(const Row &row);
// An index's statistics with keyColumns key columns (of which at most 4 are
// read); a null count reads as 0.
MemberStats indexStats(const Row &row, int keyColumns);

// The count in value (the rules above); column names it in the error's text.
qint32 count(const QVariant &value, const QString &column);

} // namespace DspfdRows
