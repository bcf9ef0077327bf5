/*
 * Builds recordsets with no connection from the in-memory catalog model, with the same fields as
 * the host column and index reports. createRows opens an empty recordset from a field table. Row
 * collects named values, cut to each field's width, and adds them as one row. columns and
 * tableIndexes fill the recordset per column or per key column and then move it to its first row.
 * A missing library or table raises OmbError 30205 or 30201, or the library's own load error.
 */
#include "CatalogModelRows.h"

#include "CatalogModel.h"
#include "ColDef.h"
#include "KeyDef.h"
#include "LibDef.h"
#include "PKDef.h"
#include "TableDef.h"
#include <ombRuntime/AdoFields.h>
#include <ombRuntime/AdoRecordset.h>
#include <ombRuntime/AdoTypes.h>
#include <ombRuntime/OmbError.h>

#include <QCoreApplication>

#include <algorithm>

namespace {

const QString Source = QStringLiteral("CatalogReports");

// A report field: its name, ADO type and width, where integer fields have width 0.
struct FieldDef
{
    const char *name;
    int type;
    long size;
};

// Texts are held up to these sizes, wide enough for the names and texts of any
// source, so that no report cuts a name.
const FieldDef ColumnFields[] = {
    { "TABLE_NAME", adVarChar, 256 },
    { "TABLE_TYPE", adVarChar, 64 },
    { "COLUMN_COUNT", adInteger, 0 },
    { "ROW_LENGTH", adInteger, 0 },
    { "TABLE_TEXT", adVarChar, 2000 },
    { "ORDINAL_POSITION", adInteger, 0 },
    { "COLUMN_NAME", adVarChar, 256 },
    { "DATA_TYPE", adVarChar, 128 },
    { "LENGTH", adInteger, 0 },
    { "NUMERIC_SCALE", adInteger, 0 },
    { "IS_NULLABLE", adVarChar, 1 },
    { "COLUMN_TEXT", adVarChar, 2000 },
    { "SYSTEM_COLUMN_NAME", adVarChar, 256 },
};

// One row per key column: DATR names the key kind, DCOLLATION holds "Asc", "Desc" or nothing, and
// UNIRULE holds "Yes" or "No".
const FieldDef IndexFields[] = {
    { "MFILE", adVarChar, 256 },
    { "MLIB", adVarChar, 256 },
    { "MTEXT", adVarChar, 2000 },
    { "LIB", adVarChar, 256 },
    { "FNAME", adVarChar, 256 },
    { "SHDESC", adVarChar, 2000 },
    { "ORDPOS", adInteger, 0 },
    { "KFIELD", adVarChar, 256 },
    { "DTYPE", adVarChar, 128 },
    { "FDESC", adVarChar, 2000 },
    { "CHARLEN", adInteger, 0 },
    { "NUMSCALE", adInteger, 0 },
    { "RELATIONAL", adVarChar, 1 },
    { "DCOLLATION", adVarChar, 4 },
    { "DATR", adVarChar, 32 },
    { "UNIRULE", adVarChar, 3 },
};

// Fields are appended in table order before Open. N is taken from the array, so a Row built from
// the same table has the same size.
template <std::size_t N> AdoRecordsetPtr createRows(const FieldDef (&fields)[N])
{
    const AdoRecordsetPtr rs = AdoRecordset::create();
    for (const FieldDef &f : fields)
        rs->Fields().Append(QString::fromLatin1(f.name), f.type, f.size);
    rs->Open();
    return rs;
}

// One row, its texts held to their field's size.
template <std::size_t N> class Row
{
public:
    // Keeps a reference to the field table, which must outlive the row; the tables used here are
    // namespace-level arrays.
    explicit Row(const FieldDef (&fields)[N])
        : m_fields(fields)
    {
    }
    // The field is found by an exact name match, and an unknown name adds nothing. A VarChar value
    // is cut to the field's width; for example, a 300-character name set into TABLE_NAME keeps its
    // first 256 characters. Null values pass as they are.
    Row &set(const char *name, const QVariant &value)
    {
        for (const FieldDef &f : m_fields) {
            if (qstrcmp(f.name, name) != 0)
                continue;
            QVariant v = value;
            if (f.type == adVarChar && !v.isNull())
                v = v.toString().left(int(f.size));
            m_names << QString::fromLatin1(name);
            m_values << v;
            break;
        }
        return *this;
    }
    // Adds one row with the names and values in the order set was called.
    void addTo(AdoRecordset &rs) { rs.AddNew(m_names, m_values); }

private:
    const FieldDef (&m_fields)[N];
    QStringList m_names;
    QList<QVariant> m_values;
};

// A value of 0 or below becomes Null; for example, a row length of 0 is reported as Null rather
// than 0.
QVariant positiveOrNull(qint64 n)
{
    return n > 0 ? QVariant(n) : QVariant();
}

// A missing or Null value stays Null. Any other value becomes a 64-bit integer, so a scale of 0
// stays 0.
QVariant numberOrNull(const QVariant &v)
{
    return v.isValid() && !v.isNull() ? QVariant(v.toLongLong()) : QVariant();
}

LibDefPtr findLibrary(const QString &library)
{
    const LibDefPtr lib = GetLibrary(library);
    if (!lib)
        throw OmbError(30205, Source, QStringLiteral("There is no library \"%1\".").arg(library));
    return lib;
}

// When the table is absent and the library recorded a load error, that error is rethrown, so a
// failed load is not reported as a missing table.
TableDefPtr findTable(const LibDefPtr &lib, const QString &table)
{
    const TableDefPtr t = lib->Table(table);
    if (!t) {
        if (lib->LoadError())
            throw *lib->LoadError();
        throw OmbError(
            30201, Source, QStringLiteral("There is no table \"%1\" in library \"%2\".").arg(table, lib->Name()));
    }
    return t;
}

// Adds one row per column in collection order. ORDINAL_POSITION is the 1-based place in that
// order, and the table-level values repeat on every row. SYSTEM_COLUMN_NAME falls back to the
// column name when there is no system name.
void addColumnRows(AdoRecordset &rs, TableDef &t)
{
    ColumnCollection &cols = t.Columns();
    QVariant rowLength = positiveOrNull(t.Row_length());
    for (int i = 1; i <= cols.Count(); ++i) {
        const ColDefPtr c = cols.Item(i);
        Row<std::size(ColumnFields)>(ColumnFields)
            .set("TABLE_NAME", t.Name())
            .set("TABLE_TYPE", t.Ttype())
            .set("COLUMN_COUNT", cols.Count())
            .set("ROW_LENGTH", rowLength)
            .set("TABLE_TEXT", t.Text())
            .set("ORDINAL_POSITION", i)
            .set("COLUMN_NAME", c->Name())
            .set("DATA_TYPE", c->dtype())
            .set("LENGTH", positiveOrNull(c->Lng()))
            .set("NUMERIC_SCALE", numberOrNull(c->nScale()))
            .set("IS_NULLABLE", c->Nullable() ? QStringLiteral("Y") : QStringLiteral("N"))
            .set("COLUMN_TEXT", c->Text())
            .set("SYSTEM_COLUMN_NAME", c->SysName().isEmpty() ? c->Name() : c->SysName())
            .addTo(rs);
    }
}

// Bof and Eof both true means there are no rows, so MoveFirst is called only when there is at
// least one.
void first(AdoRecordset &rs)
{
    if (!(rs.Bof() && rs.Eof()))
        rs.MoveFirst();
}

} // namespace

namespace CatalogModelRows {

// With a table name, only that table's columns are added. Otherwise every table's columns are
// loaded at once, a load error is rethrown, and the tables are sorted by name. The sort is stable,
// so equal names keep their collection order.
AdoRecordsetPtr columns(const QString &library, const QString &table)
{
    const AdoRecordsetPtr rs = createRows(ColumnFields);
    const LibDefPtr lib = findLibrary(library);
    if (!table.isEmpty()) {
        addColumnRows(*rs, *findTable(lib, table));
        first(*rs);
        return rs;
    }
    // One catalog request for every table's columns.
    lib->LoadAllColumns(nullptr);
    if (lib->LoadError())
        throw *lib->LoadError();
    QList<TableDefPtr> tables;
    for (const TableDefPtr &t : lib->Tables())
        tables << t;
    std::stable_sort(
        tables.begin(), tables.end(), [](const TableDefPtr &a, const TableDefPtr &b) { return a->Name() < b->Name(); });
    for (const TableDefPtr &t : std::as_const(tables)) {
        addColumnRows(*rs, *t);
        // Lets the event loop run between tables while a large library is filled.
        QCoreApplication::processEvents();
    }
    first(*rs);
    return rs;
}

// The primary key takes the table's library and name when it has none of its own, and is given
// collation 1 (Asc) on every column, with unique set. An index takes IndexLib, or else LibName,
// and its comment, or else its description, and only its first Ncols columns. A key column the
// table does not hold keeps its name in KFIELD, with Null type, text, length and scale.
AdoRecordsetPtr tableIndexes(const QString &library, const QString &table)
{
    const AdoRecordsetPtr rs = createRows(IndexFields);
    const TableDefPtr t = findTable(findLibrary(library), table);
    struct KeyRow
    {
        QString lib, name, text, kind;
        bool unique;
        QStringList columns;
        QList<short> collations;
    };
    QList<KeyRow> keys;
    if (const PKDefPtr pk = t->PrimaryKey())
        keys << KeyRow { pk->LibName.isEmpty() ? t->LibName() : pk->LibName,
            pk->PK_Name.isEmpty() ? t->Name() : pk->PK_Name, t->Text(), QStringLiteral("Primary Key"), true,
            pk->ColList(), QList<short>(pk->ColList().size(), 1) };
    KeyCollection &indexes = t->Keys();
    for (int k = 1; k <= indexes.Count(); ++k) {
        const KeyDefPtr ix = indexes.Item(k);
        QList<short> collations;
        for (int i = 1; i <= ix->Ncols; ++i)
            collations << ix->Collation(i);
        keys << KeyRow { ix->IndexLib.isEmpty() ? ix->LibName : ix->IndexLib, ix->IndexName,
            ix->IndexComment.isEmpty() ? ix->IndexDesc : ix->IndexComment, QStringLiteral("SQL Index"), ix->Unique,
            ix->ColList().mid(0, ix->Ncols), collations };
    }
    // As the host query orders them: by index library, index name, key position.
    std::stable_sort(keys.begin(), keys.end(),
        [](const KeyRow &a, const KeyRow &b) { return a.lib != b.lib ? a.lib < b.lib : a.name < b.name; });
    for (const KeyRow &key : std::as_const(keys)) {
        for (int i = 0; i < key.columns.size(); ++i) {
            const ColDefPtr c = t->Column(key.columns.at(i));
            // value(i) gives 0 past the end of the list. Collation 2 maps to "Desc", 1 to "Asc",
            // and anything else to an empty text.
            const short collation = key.collations.value(i);
            Row<std::size(IndexFields)>(IndexFields)
                .set("MFILE", t->Name())
                .set("MLIB", t->LibName())
                .set("MTEXT", t->Text())
                .set("LIB", key.lib)
                .set("FNAME", key.name)
                .set("SHDESC", key.text)
                .set("ORDPOS", i + 1)
                .set("KFIELD", key.columns.at(i))
                .set("DTYPE", c ? QVariant(c->dtype()) : QVariant())
                .set("FDESC", c ? QVariant(c->Text()) : QVariant())
                .set("CHARLEN", c ? positiveOrNull(c->Lng()) : QVariant())
                .set("NUMSCALE", c ? numberOrNull(c->nScale()) : QVariant())
                .set("RELATIONAL", QStringLiteral("Y"))
                .set("DCOLLATION",
                    collation == 2       ? QStringLiteral("Desc")
                        : collation == 1 ? QStringLiteral("Asc")
                                         : QString())
                .set("DATR", key.kind)
                .set("UNIRULE", key.unique ? QStringLiteral("Yes") : QStringLiteral("No"))
                .addTo(*rs);
        }
    }
    first(*rs);
    return rs;
}

} // namespace CatalogModelRows
