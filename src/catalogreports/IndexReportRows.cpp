/*
 * Builds in-memory recordsets for the index reports from the loaded catalog model rather than from
 * server queries. createRows opens an empty recordset with the first N entries of Fields. Each
 * report then fills one Row per key column through setCommon plus its own fields, appends it, and
 * moves to the first row. findTable and keyColumn turn a missing table or key column into an
 * OmbError with its own number. combinedIndexes tolerates missing columns and raises only for
 * tables it cannot find.
 */
#include "IndexReportRows.h"

#include "CatalogModel.h"
#include "ColDef.h"
#include "KeyDef.h"
#include "LibDef.h"
#include "TableDef.h"
#include <ombRuntime/AdoFields.h>
#include <ombRuntime/AdoRecordset.h>
#include <ombRuntime/AdoTypes.h>
#include <ombRuntime/OmbError.h>

#include <QCoreApplication>

namespace {

const QString Source = QStringLiteral("CatalogReports");

// size is the text length for adChar fields and 0 for the numeric types.
struct FieldDef
{
    const char *name;
    int type;
    long size;
};

// In append order; the three reports take the first 17, 21 or all 25.
// Names are held whole (a source's index and table names are longer than a host
// system name of 10).
const FieldDef Fields[] = {
    { "PHFILE", adChar, 128 },
    { "PHLIB", adChar, 128 },
    { "TABLE_NAME", adChar, 128 },
    { "TABLE_SCHEMA", adChar, 128 },
    { "PHTXT", adChar, 50 },
    { "ISUNIQUE", adChar, 1 },
    { "IXCOLNUM", adInteger, 0 },
    { "INDEXTYPE", adChar, 10 },
    { "IXLIB", adChar, 128 },
    { "IXTBL", adChar, 128 },
    { "IXDESC", adChar, 50 },
    { "IXCOL", adChar, 128 },
    { "ASCDESC", adChar, 4 },
    { "DATATYPE", adChar, 10 },
    { "DLEN", adInteger, 0 },
    { "DPREC", adChar, 4 },
    { "DSCALE", adChar, 4 },
    { "ABSSEL", adDouble, 0 },
    { "RELSEL", adDouble, 0 },
    { "NUNI", adDouble, 0 },
    { "TBLRECS", adInteger, 0 },
    { "IXRECS", adInteger, 0 },
    { "SELO", adChar, 1 },
    { "JLF", adChar, 1 },
    { "IXCOLDESC", adChar, 50 },
};

// fieldCount indexes Fields directly, so it must stay within its 25 entries. The recordset is
// opened empty and ready for AddNew.
AdoRecordsetPtr createRows(int fieldCount)
{
    const AdoRecordsetPtr rs = AdoRecordset::create();
    for (int i = 0; i < fieldCount; ++i)
        rs->Fields().Append(QString::fromLatin1(Fields[i].name), Fields[i].type, Fields[i].size);
    rs->Open();
    return rs;
}

// One row under construction: texts are cut to their field's size, so a long
// catalog value never makes the recordset refuse the row.
class Row
{
public:
    // m_count limits set to the fields that this recordset actually has.
    explicit Row(int fieldCount)
        : m_count(fieldCount)
    {
    }
    // Searches the first m_count fields by name. A name outside them is dropped without error:
    // ABSSEL, for example, is ignored in a 17-field row, so setCommon serves all three reports.
    // Null values pass through unchanged. Non-null text is cut to the field size, so a
    // 60-character PHTXT keeps 50 characters.
    void set(const char *name, const QVariant &value)
    {
        for (int i = 0; i < m_count; ++i) {
            if (qstrcmp(Fields[i].name, name) != 0)
                continue;
            QVariant v = value;
            if (Fields[i].type == adChar && !v.isNull())
                v = v.toString().left(int(Fields[i].size));
            m_names.append(QString::fromLatin1(name));
            m_values.append(v);
            return;
        }
    }
    // All the collected values go into one AddNew, in the order they were set.
    void addTo(AdoRecordset &rs) { rs.AddNew(m_names, m_values); }

private:
    int m_count;
    QStringList m_names;
    QList<QVariant> m_values;
};

// A null or invalid value becomes a single blank, not an empty string.
QString orNull(const QVariant &v)
{
    return v.isNull() || !v.isValid() ? QStringLiteral(" ") : v.toString();
}

// "Asc" and "Desc" only where the catalog says so; a key without a stated
// collation shows nothing rather than a direction it may not have.
QString direction(short collation)
{
    // For example, 1 gives "Asc", 2 gives "Desc", and 0 or any other value gives an empty string.
    return collation == 1 ? QStringLiteral("Asc") : collation == 2 ? QStringLiteral("Desc") : QString();
}

// When the table is missing, the library's own load error is rethrown if it has one. Otherwise the
// error is 30201.
TableDefPtr findTable(const QString &library, const QString &table)
{
    const LibDefPtr lib = GetLibrary(library);
    const TableDefPtr t = lib->Table(table);
    if (!t) {
        if (lib->LoadError())
            throw *lib->LoadError();
        throw OmbError(
            30201, Source, QStringLiteral("There is no table \"%1\" in library \"%2\".").arg(table, library));
    }
    return t;
}

// i is the 1-based key position. A key column the table lacks raises 30202.
ColDefPtr keyColumn(TableDef &table, const KeyDef &key, int i)
{
    const QString name = key.ColName(i);
    const ColDefPtr column = table.Column(name);
    if (!column)
        throw OmbError(30202, Source,
            QStringLiteral("The key column \"%1\" of index \"%2\" is not a column of \"%3\".")
                .arg(name, key.IndexName, table.Name()));
    return column;
}

// Fields 1 to 17, shared by every index report.
void setCommon(Row &row, TableDef &table, KeyDef &key, int i, const ColDef &column)
{
    // PHFILE takes the system name, while TABLE_NAME takes the SQL name.
    row.set("PHFILE", table.SysName());
    row.set("PHLIB", table.LibName());
    row.set("TABLE_NAME", table.Name());
    row.set("TABLE_SCHEMA", table.LibName());
    row.set("PHTXT", table.Text());
    row.set("ISUNIQUE", key.Unique ? QStringLiteral("Y") : QStringLiteral("N"));
    row.set("IXCOLNUM", i);
    row.set("INDEXTYPE", key.IndexType);
    // The library that holds the index's own file, which may differ from the table's.
    row.set("IXLIB", key.IndexLib.isEmpty() ? key.LibName : key.IndexLib);
    row.set("IXTBL", key.IndexName);
    row.set("IXDESC", column.Text());
    row.set("IXCOL", key.ColName(i));
    row.set("ASCDESC", direction(key.Collation(i)));
    row.set("DATATYPE", column.dtype());
    row.set("DLEN", column.Lng());
    row.set("DPREC", orNull(column.nPrec()));
    row.set("DSCALE", orNull(column.nScale()));
}

// lenient: a key column the table lacks leaves its column fields empty.
void addIndexRows(AdoRecordset &rs, TableDef &table, int fieldCount, bool lenient = false)
{
    // Keys and their columns are numbered from 1, so both loops run to Count and Ncols inclusive.
    KeyCollection &keys = table.Keys();
    for (int k = 1; k <= keys.Count(); ++k) {
        const KeyDefPtr key = keys.Item(k);
        for (int i = 1; i <= key->Ncols; ++i) {
            Row row(fieldCount);
            // In lenient mode a missing column is replaced by a blank ColDef, so the key still
            // gets a row.
            ColDefPtr column = lenient ? table.Column(key->ColName(i)) : keyColumn(table, *key, i);
            if (!column)
                column = ColDef::create();
            setCommon(row, table, *key, i, *column);
            row.addTo(rs);
        }
    }
}

// Leaves a recordset with no rows untouched and moves any other to its first row.
void first(AdoRecordset &rs)
{
    if (!(rs.Bof() && rs.Eof()))
        rs.MoveFirst();
}

} // namespace

namespace IndexReportRows {

// Statistics are loaded for the table and then for each key before their counts are read. PHLIB,
// TABLE_NAME and TABLE_SCHEMA are set again from the caller's names after setCommon. processEvents
// after each key lets the interface respond while many keys are read.
AdoRecordsetPtr indexStatistics(const QString &library, const QString &table)
{
    const AdoRecordsetPtr rs = createRows(25);
    const TableDefPtr t = findTable(library, table);
    t->GetBasicStats();
    KeyCollection &keys = t->Keys();
    for (int k = 1; k <= keys.Count(); ++k) {
        const KeyDefPtr key = keys.Item(k);
        key->GetBasicStats();
        for (qint32 i = 1; i <= key->Ncols; ++i) {
            const ColDefPtr column = keyColumn(*t, *key, i);
            Row row(25);
            setCommon(row, *t, *key, i, *column);
            row.set("PHLIB", library);
            row.set("TABLE_NAME", table);
            row.set("TABLE_SCHEMA", library);
            // The index's own text; the column's text has IXCOLDESC.
            row.set("IXDESC", key->IndexComment.isEmpty() ? key->IndexDesc : key->IndexComment);
            qint32 n = i;
            row.set("ABSSEL", key->AbsoluteSelectivity(n));
            row.set("RELSEL", key->RelativeSelectivity(i));
            row.set("NUNI", double(key->NumKeyVals(i)));
            row.set("TBLRECS", t->TotalEntries());
            row.set("IXRECS", key->RecordCount());
            row.set("SELO", key->SelectOmit ? QStringLiteral("Y") : QStringLiteral("N"));
            row.set("JLF", key->Join_Logical ? QStringLiteral("Y") : QStringLiteral("N"));
            row.set("IXCOLDESC", column->Text());
            row.addTo(*rs);
        }
        QCoreApplication::processEvents();
    }
    first(*rs);
    return rs;
}

// Strict: a key column missing from the table raises 30202 instead of producing a row.
AdoRecordsetPtr usableIndexes(const QString &library, const QString &table)
{
    const AdoRecordsetPtr rs = createRows(17);
    addIndexRows(*rs, *findTable(library, table), 17);
    first(*rs);
    return rs;
}

// One row per index, built from its first key column only. Keys with no columns are skipped.
// TBLRECS holds the index's record count here, not the table's.
AdoRecordsetPtr uniqueValues(const QString &library, const QString &table)
{
    const AdoRecordsetPtr rs = createRows(21);
    const TableDefPtr t = findTable(library, table);
    KeyCollection &keys = t->Keys();
    for (int k = 1; k <= keys.Count(); ++k) {
        const KeyDefPtr key = keys.Item(k);
        key->GetBasicStats();
        if (key->Ncols < 1)
            continue;
        Row row(21);
        setCommon(row, *t, *key, 1, *keyColumn(*t, *key, 1));
        qint32 n = 1;
        row.set("ABSSEL", key->AbsoluteSelectivity(n));
        row.set("RELSEL", key->RelativeSelectivity(1));
        row.set("NUNI", double(key->NumKeyVals(1)));
        row.set("TBLRECS", key->RecordCount());
        row.addTo(*rs);
        QCoreApplication::processEvents();
    }
    first(*rs);
    return rs;
}

// With an empty schema, each loaded library is searched in order and the first match wins. No
// libraries raises 30203, and a table found nowhere raises 30204. These are the two codes that run
// shows without wrapping.
AdoRecordsetPtr combinedIndexes(const QList<TableRef> &tables)
{
    const AdoRecordsetPtr rs = createRows(17);
    for (const TableRef &ref : tables) {
        TableDefPtr t;
        if (!ref.schema.isEmpty()) {
            t = GetLibrary(ref.schema)->Table(ref.table);
        } else {
            LibraryCollection &libraries = GetLibraries();
            if (libraries.Count() == 0)
                throw OmbError(30203, Source, QStringLiteral("Qualifiers not used and no libraries loaded"));
            for (int l = 1; l <= libraries.Count() && !t; ++l)
                t = libraries.Item(l)->Table(ref.table);
        }
        if (!t)
            throw OmbError(
                30204, Source, ref.table + QStringLiteral(" could not be found in the collections of table data."));
        addIndexRows(*rs, *t, 17, true);
    }
    first(*rs);
    return rs;
}

} // namespace IndexReportRows
