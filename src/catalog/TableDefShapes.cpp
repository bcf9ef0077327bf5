// A table's keys in other shapes: the index set and the relationships as
// two-level in-memory recordsets, the key columns, and the column-match query.
#include "TableDef.h"

#include "CatalogModel.h"
#include "CatalogUtilities.h"
#include "ColDef.h"
#include "FKdef.h"
#include "KeyDef.h"
#include "LibDef.h"
#include "PKDef.h"
#include "ShapedRecordset.h"
#include <ombRuntime/AdoRecordset.h>
#include <ombRuntime/SqlText.h>

namespace {

// One field of an in-memory recordset: the field name, its ADO data type and the width passed to
// Fields().Append.
struct FieldSpec
{
    const char *name;
    int type;
    long size;
};

// Builds an empty recordset with no connection, its fields appended in list order before Open,
// each one nullable. It is opened static and optimistic so that rows can be added with AddNew and
// Update and then walked from the first row again.
AdoRecordsetPtr inMemory(const QList<FieldSpec> &fields)
{
    const AdoRecordsetPtr rs = AdoRecordset::create();
    for (const FieldSpec &f : fields)
        rs->Fields().Append(QString::fromLatin1(f.name), f.type, f.size, adFldIsNullable | adFldMayBeNull);
    rs->setCursorType(adOpenStatic);
    rs->setLockType(adLockOptimistic);
    rs->Open();
    return rs;
}

// Values are set by position, so the list must follow the field order of the FieldSpec list the
// recordset was built from. A shorter list leaves the trailing fields unset.
void addRow(const AdoRecordsetPtr &rs, const QList<QVariant> &values)
{
    rs->AddNew();
    for (int i = 0; i < values.size(); ++i)
        rs->Fields().Item(i).setValue(values[i]);
    rs->Update();
}

// The move to the first row is made only when the recordset holds a row, so an empty child or
// parent is left as it is.
void rewind(const AdoRecordsetPtr &rs)
{
    if (rs->RecordCount() > 0)
        rs->MoveFirst();
}

// Raises error 91 with the name that was not found in parentheses. Because it never returns,
// callers use the looked-up pointer as non-null after the check.
[[noreturn]] void noObject(const QString &what)
{
    throw OmbError(91, QStringLiteral("TableDef"),
        QStringLiteral("Object variable or With block variable not set (%1)").arg(what));
}

// Names reach up to 128 characters in SQL; the widths are those of SQL names.
const QList<FieldSpec> kIndexParent
    = { { "INDEX_NAME", adVarChar, 128 }, { "PRIMARY", adChar, 1 }, { "UNIQUE", adChar, 1 } };
// One row per key column, linked to its parent row by INDEX_NAME. COLLATION holds
// KeyDef::Collation as text and is empty for the primary key.
const QList<FieldSpec> kIndexChild = { { "INDEX_NAME", adVarChar, 128 }, { "COLUMN_NAME", adVarChar, 128 },
    { "DATA_TYPE", adChar, 30 }, { "COLLATION", adVarChar, 10 }, { "COLUMN_TEXT", adVarChar, 250 } };
// RELATION_TYPE is "Foreign" for a key this table holds and "Primary" for another table's key that
// references this table.
const QList<FieldSpec> kRelationParent = { { "RELATION_TYPE", adVarChar, 12 }, { "CONSTRAINT_NAME", adVarChar, 128 },
    { "LIBRARY", adVarChar, 128 }, { "TABLE_NAME", adVarChar, 128 }, { "TABLE_TEXT", adVarChar, 250 } };
const QList<FieldSpec> kRelationChild = { { "CONSTRAINT_NAME", adVarChar, 128 }, { "COLUMN_NAME", adVarChar, 128 },
    { "DATA_TYPE", adChar, 30 }, { "COLUMN_TEXT", adVarChar, 250 } };

// The table under library and name in the library collection, without making a library.
TableDefPtr registeredTable(const QString &library, const QString &table)
{
    // The library is only looked up in the collection, never created. A missing library or table
    // stops the build with error 91.
    const LibDefPtr lib = GetLibraries().Item(library);
    if (!lib)
        noObject(library);
    const TableDefPtr t = lib->Table(table);
    if (!t)
        noObject(library + QLatin1Char('.') + table);
    return t;
}

ColDefPtr columnOf(TableDef &table, const QString &name)
{
    const ColDefPtr c = table.Column(name);
    if (!c)
        noObject(table.Name() + QLatin1Char('.') + name);
    return c;
}

} // namespace

// Parent rows come first for the primary key, with PRIMARY and UNIQUE both "Y", then for each
// index in Keys() order with PRIMARY "N". Each parent row gets its own child recordset of key
// columns, appended in the same order as the parent rows, so the shape pairs them by INDEX_NAME
// under the name SCOLS. A key column this table does not hold raises error 91, and no recordset is
// returned.
ShapedRecordset TableDef::IndexSetRS()
{
    ShapedRecordset shaped(inMemory(kIndexParent), QStringLiteral("SCOLS"), QStringLiteral("INDEX_NAME"));
    const AdoRecordsetPtr parent = shaped.Parent();
    if (const PKDefPtr pk = PrimaryKey()) {
        addRow(parent, { pk->PK_Name, QStringLiteral("Y"), QStringLiteral("Y") });
        const AdoRecordsetPtr child = inMemory(kIndexChild);
        // Key columns are numbered from 1 to Ncols.
        for (int c = 1; c <= pk->Ncols(); ++c) {
            const ColDefPtr col = columnOf(*this, pk->Column(c));
            addRow(child, { pk->PK_Name, col->Name(), col->dtype(), QString(), col->Text() });
        }
        // Each child is moved to its first row before it is appended, so a reader starts at the
        // first key column.
        rewind(child);
        shaped.appendChild(child);
    }
    for (const KeyDefPtr &k : Keys()) {
        addRow(parent, { k->IndexName, QStringLiteral("N"), k->Unique ? QStringLiteral("Y") : QStringLiteral("N") });
        const AdoRecordsetPtr child = inMemory(kIndexChild);
        for (int c = 1; c <= k->Ncols; ++c) {
            const ColDefPtr col = columnOf(*this, k->ColName(c));
            // The collation number goes in as text; for example, collation 2 becomes "2".
            addRow(child, { k->IndexName, col->Name(), col->dtype(), QString::number(k->Collation(c)), col->Text() });
        }
        rewind(child);
        shaped.appendChild(child);
    }
    rewind(parent);
    return shaped;
}

// Foreign keys this table holds come first, then the keys of other tables that reference it
// (m_relatedkeys). The other table is looked up in the library collection, and the column type and
// text of each child row come from that other table, not this one. The children are linked under
// COLS by CONSTRAINT_NAME.
ShapedRecordset TableDef::RelationshipRS()
{
    ShapedRecordset shaped(inMemory(kRelationParent), QStringLiteral("COLS"), QStringLiteral("CONSTRAINT_NAME"));
    const AdoRecordsetPtr parent = shaped.Parent();
    for (const FKdefPtr &fk : Foreignkeys()) {
        const TableDefPtr other = registeredTable(fk->PrimaryLibName, fk->PrimaryTableName);
        addRow(parent,
            { QStringLiteral("Foreign"), fk->FK_NAME, fk->PrimaryLibName, fk->PrimaryTableName, other->Text() });
        const AdoRecordsetPtr child = inMemory(kRelationChild);
        const QStringList referenced = fk->ReferencedColumns();
        for (int c = 1; c <= fk->Ncols(); ++c) {
            // The referenced table's key column; a key that references a unique
            // key instead of the primary key names its own referenced columns.
            QString name = fk->PrimaryColumn(c);
            // For example, if PrimaryColumn(2) is empty, the name is referenced.value(1), the
            // second referenced column. If that list is shorter, the name is empty and columnOf
            // raises error 91.
            if (name.isEmpty())
                name = referenced.value(c - 1);
            const ColDefPtr col = columnOf(*other, name);
            addRow(child, { fk->FK_NAME, col->Name(), col->dtype(), col->Text() });
        }
        rewind(child);
        shaped.appendChild(child);
    }
    for (const FKdefPtr &fk : std::as_const(m_relatedkeys)) {
        const TableDefPtr other = registeredTable(fk->ForeignLibName, fk->ForeignTableName);
        addRow(parent,
            { QStringLiteral("Primary"), fk->FK_NAME, fk->ForeignLibName, fk->ForeignTableName, other->Text() });
        const AdoRecordsetPtr child = inMemory(kRelationChild);
        for (int c = 1; c <= fk->Ncols(); ++c) {
            // For a key that references this table, Column(c) names a column of the referencing
            // table, so the column is looked up there.
            const ColDefPtr col = columnOf(*other, fk->Column(c));
            addRow(child, { fk->FK_NAME, col->Name(), col->dtype(), col->Text() });
        }
        rewind(child);
        shaped.appendChild(child);
    }
    rewind(parent);
    return shaped;
}

// Returns each marked column once, in load order, even when it belongs to several keys. The marks
// are indexed from 1 to Count, and slot 0 is unused. For example, with columns A, B and C, a
// primary key (C) and an index (A, C), slots 1 and 3 are set and the result is A, C.
ColumnCollection TableDef::AllKeyColumns(bool checkPrimary, bool checkForeign, bool checkIndices)
{
    ensureColumns();
    QList<bool> marks(m_columns.Count() + 1, false);
    // A name the table does not hold raises error 91. The slot is found by comparing the ColDef
    // pointer with the items, not by reading an ordinal.
    const auto mark = [&](const QString &name) {
        const ColDefPtr c = m_columns.Item(name);
        if (!c)
            noObject(m_name + QLatin1Char('.') + name);
        // Ordinals with gaps or beyond the count: the column's place in load order counts.
        const std::vector<ColDefPtr> &items = m_columns.items();
        for (std::size_t i = 0; i < items.size(); ++i)
            if (items[i] == c) {
                marks[int(i) + 1] = true;
                return;
            }
    };
    // Primary key columns are marked only when checkPrimary is set and a primary key is loaded.
    if (checkPrimary && m_primaryKey)
        for (const QString &n : m_primaryKey->ColList())
            mark(n);
    if (checkForeign)
        for (const FKdefPtr &fk : m_foreignkeys)
            for (const QString &n : fk->ColList())
                mark(n);
    if (checkIndices)
        for (const KeyDefPtr &k : m_keys)
            for (const QString &n : k->ColList())
                mark(n);
    ColumnCollection out;
    // Item(i) is 1-based, matching the slots in marks.
    for (int i = 1; i < marks.size(); ++i)
        if (marks[i])
            out.Add(m_columns.Item(i));
    return out;
}

// Builds SQL that lists the schema, table and column of the other tables holding a column that
// matches one of this table's columns by its SQLEqvExpr. In AS400 mode it reads qsys2 syscolumns
// joined to systables, limited to table types P and T and leaving out DBFREF and DBFREFSV;
// otherwise it reads INFORMATION_SCHEMA. libs and tbls narrow the result through an IN clause only
// when given and non-empty, and cols defaults to every column name of this table.
QString TableDef::MatchQuery1(const std::optional<QStringList> &libs, const std::optional<QStringList> &tbls,
    const std::optional<QStringList> &cols)
{
    QString sql;
    if (CatalogModel::AS400Mode()) {
        const QString sep = CatalogModel::Separator();
        sql = QStringLiteral("select distinct a.table_schema,a.table_name,a.column_name from qsys2") + sep
            + QStringLiteral("syscolumns a inner join qsys2") + sep
            + QStringLiteral("systables b on (a.table_schema=b.table_schema and a.table_name = b.table_name) where "
                             "table_type in ('P','T') and b.table_name not in ('DBFREF','DBFREFSV') and ");
    } else {
        sql = QStringLiteral(
            "select distinct a.table_schema,a.table_name,a.column_name from INFORMATION_SCHEMA.columns "
            "a left join INFORMATION_SCHEMA.tables b on (a.table_schema=b.table_schema and "
            "a.table_name = b.table_name) where ");
    }
    // The table itself is left out by its schema and name as the catalog views
    // spell them (in a library without schemas, the schema it came from).
    const QString schema = CatalogModel::AS400Mode() || CatalogModel::SchemasSupported() || m_sourceSchema.isEmpty()
        ? m_libName
        : m_sourceSchema;
    // A row passes when either its schema or its table name differs, so only this table's own
    // columns drop out.
    sql += QStringLiteral("(a.table_schema <> ") + omb::sqlLiteral(schema) + QStringLiteral(" or a.table_name <> ")
        + omb::sqlLiteral(restrictionName()) + QStringLiteral(") ");
    if (libs && !libs->isEmpty())
        sql += QStringLiteral(" and a.table_schema ") + MakeInClause(*libs);
    if (tbls && !tbls->isEmpty())
        sql += QStringLiteral(" and a.table_name ") + MakeInClause(*tbls);
    ensureColumns();
    const QStringList list = cols ? *cols : m_columnNames;
    QStringList predicates;
    for (const QString &name : list)
        predicates << columnOf(*this, name)->SQLEqvExpr();
    // One predicate p gives " and p"; two predicates p and q give " and ((p) or (q))".
    if (predicates.size() == 1)
        sql += QStringLiteral(" and ") + predicates.first();
    else if (!predicates.isEmpty())
        sql += QStringLiteral(" and ((") + predicates.join(QStringLiteral(") or (")) + QStringLiteral("))");
    else
        // No column to match: the query must find nothing rather than every column.
        sql += QStringLiteral(" and 1 = 0");
    sql += QStringLiteral(" order by a.table_schema,a.table_name");
    return sql;
}
