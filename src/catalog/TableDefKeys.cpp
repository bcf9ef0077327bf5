// The index and key pass of a table: the indexes (host cross-reference files
// or the indexes schema rowset), then the primary key, the table's own foreign
// keys and the foreign keys of other tables that reference it.
#include "TableDef.h"

#include "CatalogModel.h"
#include "CatalogQuery.h"
#include "CatalogUtilities.h"
#include "FKdef.h"
#include "KeyDef.h"
#include "L2Coll.h"
#include "LibDef.h"
#include "PKDef.h"
#include "RSAbstract.h"
#include <ombRuntime/AdoConnection.h>
#include <ombRuntime/AdoRecordset.h>
#include <ombRuntime/DbNull.h>

namespace {

bool isNull(const QVariant &v)
{
    // An invalid QVariant (what RSAbstract returns outside its grid) counts as null, the same as a
    // database null.
    return !v.isValid() || omb::isDbNull(v);
}

OmbError nullError(const QString &field)
{
    // Error 94 with the field name added, for example "Invalid use of Null (ORDINAL)".
    return OmbError(94, QStringLiteral("TableDef"), QStringLiteral("Invalid use of Null (%1)").arg(field));
}

QString required(AdoFields &f, const QString &name)
{
    // A null here raises instead of returning empty text, so a missing required field fails the
    // whole pass.
    const QVariant v = f.Item(name).Value();
    if (isNull(v))
        throw nullError(name);
    return v.toString();
}

QString optionalText(AdoFields &f, const QString &name)
{
    const QVariant v = f.Item(name).Value();
    return isNull(v) ? QString() : v.toString();
}

bool truth(const QVariant &v)
{
    // Bool values are used as they are. Otherwise only trimmed "true" or "Y" in any case, or
    // exactly "1", is true; "0", empty text and anything else are false.
    if (v.typeId() == QMetaType::Bool)
        return v.toBool();
    const QString s = v.toString().trimmed();
    return s.compare(QLatin1String("true"), Qt::CaseInsensitive) == 0 || s == QLatin1String("1")
        || s.compare(QLatin1String("Y"), Qt::CaseInsensitive) == 0;
}

// A key goes into its collection under its own name; a second one of that
// name (another library's index over the table, another table's foreign key)
// under its qualified name, so that neither hides the other.
template <typename T>
void addNamed(CatalogCollection<T> &coll, const T &item, const QString &name, const QString &qualified)
{
    // For example, the first index named IX1 goes in as IX1 and a second IX1 from library B goes
    // in as B.IX1. A third with that same qualified name goes in without a key. An empty name goes
    // straight to the qualified key.
    if (!name.isEmpty() && !coll.Contains(name))
        coll.Add(item, name);
    else if (!coll.Contains(qualified))
        coll.Add(item, qualified);
    else
        coll.Add(item);
}

} // namespace

void TableDef::ensureKeys()
{
    // A failed pass leaves the flag false, so each later accessor tries the pass again.
    if (!m_keysLoaded)
        LoadIndexes();
}

KeyCollection &TableDef::Keys()
{
    ensureKeys();
    return m_keys;
}

PKDefPtr TableDef::PrimaryKey()
{
    ensureKeys();
    return m_primaryKey;
}

FKCollection &TableDef::Foreignkeys()
{
    ensureKeys();
    return m_foreignkeys;
}

FKCollection &TableDef::Relatedkeys()
{
    ensureKeys();
    return m_relatedkeys;
}

void TableDef::RefreshIndexes()
{
    // The flag is false before LoadIndexes either way, so the pass always runs, even when the keys
    // were never loaded.
    ClearIndexes();
    LoadIndexes();
}

void TableDef::LoadIndexes()
{
    if (m_keysLoaded)
        return;
    // Cleared first, so KeyLoadError always describes the latest attempt.
    m_keyLoadError.reset();
    // Holding a shared_ptr keeps the table alive for the pass; shared_from_this needs the table to
    // be owned by a shared_ptr, as create() makes it.
    const TableDefPtr self = shared_from_this();
    try {
        if (CatalogModel::AS400Mode())
            LoadIndexes400();
        else
            LoadIndexesADO();
    } catch (const std::exception &e) {
        // Members change only inside commitKeys, after every lookup has returned, so an error
        // raised here leaves the earlier indexes and keys in place.
        m_keyLoadError = CatalogQuery::asError(e);
    }
}

QString TableDef::restrictionSchema() const
{
    // With schemas, the library name is the schema; without them, the schema that the generic list
    // recorded is used.
    return CatalogModel::SchemasSupported() ? m_libName : m_sourceSchema;
}

QString TableDef::restrictionName() const
{
    // The generic list keeps the rowset's name in SysName; a table keyed by
    // schema and name in "<Default>" has its plain name there.
    return m_sysName.isEmpty() || CatalogModel::AS400Mode() ? m_name : m_sysName;
}

QString TableDef::hostIndexListSql(bool wholeLibrary)
{
    // Both halves select the same columns in the same order, as UNION needs, and each has its own
    // WHERE. That is why the parameters appear twice.
    const QString s = CatalogModel::Separator();
    // BASED_ON is added to both halves at once, so the two selects keep the same column count.
    const QString basedOn1 = wholeLibrary ? QStringLiteral(", trim(dbffil) AS BASED_ON") : QString();
    const QString basedOn2 = wholeLibrary ? QStringLiteral(", TRIM(DBIFIL) AS BASED_ON") : QString();
    const QString where1 = wholeLibrary ? QStringLiteral("dbflib=?") : QStringLiteral("dbffil=? AND dbflib=?");
    const QString where2 = wholeLibrary ? QStringLiteral("dbIlib=?") : QStringLiteral("dbIFIL=? AND dbIlib=?");
    return QStringLiteral(
               "SELECT  trim(DBFLDP) AS LIBRARY,     trim(DBFFDP) AS FILENAME,     trim(DBXTXT) AS SHORT_DESC,     "
               "DBKPOS AS ORDINAL_POS,     trim(DBILFL) AS KEY_FIELD,     DBITYP AS DATA_TYPE,     DBITXT AS "
               "FIELD_DESC,     DBICLN AS CHARACTER_LEN,     DBINLN AS NUMERIC_LEN,     DBINSC AS NUMERIC_SCALE,     "
               "DBXREL AS RELATIONAL,     DBkORD AS COLLATION,     dbxatr AS TYPE,     (CASE dbxunq WHEN 'U' THEN 'Y' "
               "ELSE 'N' END) AS UNIQUE")
        + basedOn1 + QStringLiteral(" From QSYS") + s + QStringLiteral("QADBLDEP    LEFT JOIN QSYS") + s
        + QStringLiteral("QADBXLFI         ON (dbffdp=dbxfil AND dbfldp=dbxlib)    LEFT JOIN QSYS") + s
        + QStringLiteral("QADBKATR         ON (DBFFDP=DBKFIL AND             DBFLDP = DBKLIB AND             DBFRDP = "
                         "DBKFMT)    LEFT JOIN QSYS")
        + s
        + QStringLiteral("QADBIATR         ON (DBFFDP=DBIFIL AND             DBFLDP=DBILIB AND             "
                         "DBFRDP=DBIFMT AND             DBKFLD=DBIFLD) WHERE ")
        + where1
        + QStringLiteral("    AND DBXATR IN ('LF','IX') AND dbxrel='Y' UNION  SELECT  TRIM(DBILIB) AS LIBRARY,     "
                         "TRIM(DBIFIL) AS FILENAME,     TRIM(DBXTXT) AS SHORT_DESC,     DBKPOS AS ORDINAL_POS,     "
                         "TRIM(DBILFL) AS KEY_FIELD,     DBITYP AS DATA_TYPE,     DBITXT AS FIELD_DESC,     DBICLN AS "
                         "CHARACTER_LEN,     DBINLN AS NUMERIC_LEN,     DBINSC AS NUMERIC_SCALE,     DBXREL AS "
                         "RELATIONAL,     DBkORD AS COLLATION,     dbxatr AS TYPE,     (CASE dbxunq WHEN 'U' THEN 'Y' "
                         "ELSE 'N' END) AS UNIQUE")
        + basedOn2 + QStringLiteral(" FROM QSYS") + s + QStringLiteral("QADBXLFI LEFT JOIN QSYS") + s
        + QStringLiteral("QADBKATR         ON (DBXFIL=DBKFIL AND             DBXLIB = DBKLIB)    LEFT JOIN QSYS") + s
        + QStringLiteral("QADBIATR         ON (DBKFIL=DBIFIL AND             DBKLIB=DBILIB AND             "
                         "DBKFMT=DBIFMT AND             DBKFLD=DBIFLD) WHERE ")
        + where2;
}

std::shared_ptr<AdoRecordset> TableDef::ADOIndexList()
{
    const auto conn = CatalogQuery::requireConnection();
    // The parameter order follows the two WHERE clauses: system name and then library for the
    // first half, and the same again for the second.
    const AdoRecordsetPtr rs = CatalogQuery::open(conn, hostIndexListSql(false),
        { m_sysName.trimmed(), m_libName.trimmed(), m_sysName.trimmed(), m_libName.trimmed() }, 500,
        CatalogQuery::Cursor::Client);
    // Detached before it is returned, so the caller reads it without the connection.
    rs->setActiveConnection(nullptr);
    return rs;
}

void TableDef::LoadIndexes400()
{
    if (m_keysLoaded)
        return;
    // A column load that fails only sets ColumnLoadError; it does not stop the key pass.
    if (!m_columnsLoaded)
        LoadColumns();
    const AdoRecordsetPtr rs = ADOIndexList();
    QList<KeyColTemp> rows;
    AdoFields &f = rs->Fields();
    // Every row becomes a KeyColTemp before any key is built, so a null required field raises
    // before anything is committed.
    for (; !rs->Eof(); rs->MoveNext())
        rows << hostIndexRow(f);

    rs->Close();
    KeyCollection keys = buildKeys(rows);
    commitKeys(std::move(keys));
}

KeyColTemp TableDef::hostIndexRow(AdoFields &f)
{
    KeyColTemp k;
    k.IndexLib = required(f, QStringLiteral("LIBRARY")).trimmed();
    // ORDINAL_POS goes through text to int; a value that is not a number becomes 0.
    k.setColnum(required(f, QStringLiteral("ORDINAL_POS")).toInt());
    k.Index = required(f, QStringLiteral("FILENAME")).trimmed();
    k.IxType = required(f, QStringLiteral("TYPE")).trimmed();
    k.Name = required(f, QStringLiteral("KEY_FIELD")).trimmed();
    // A file without text is described by an empty text, not a failed pass.
    k.short_desc = optionalText(f, QStringLiteral("SHORT_DESC")).trimmed();
    // Only an exact Y after trimming marks an index unique; the query itself maps dbxunq U to Y.
    k.Unique = optionalText(f, QStringLiteral("UNIQUE")).trimmed() == QLatin1String("Y");
    // Collate is 1 for A and 2 for anything else, including a null COLLATION; the schema-rowset
    // pass uses 0 for null instead.
    k.Collate = optionalText(f, QStringLiteral("COLLATION")).trimmed() == QLatin1String("A") ? 1 : 2;
    return k;
}

void TableDef::setIndexRows(const QList<KeyColTemp> &rows)
{
    // A table whose keys are already loaded ignores the rows read for the whole library.
    if (m_keysLoaded)
        return;
    m_keyLoadError.reset();
    const TableDefPtr self = shared_from_this();
    try {
        // buildKeys and commitKeys share one try block, so a failure in either one leaves the old
        // keys.
        commitKeys(buildKeys(rows));
    } catch (const std::exception &e) {
        m_keyLoadError = CatalogQuery::asError(e);
    }
}

void TableDef::LoadIndexesADO()
{
    if (m_keysLoaded)
        return;
    if (!m_columnsLoaded)
        LoadColumns();
    const auto conn = CatalogQuery::requireConnection();
    // The restrictions follow the index schema rowset: catalog, schema, index name and type (all
    // empty), then table name.
    const AdoRecordsetPtr rs = CatalogQuery::schema(
        conn, adSchemaIndexes, { QString(), restrictionSchema(), QString(), QString(), restrictionName() });
    QList<KeyColTemp> rows;
    AdoFields &f = rs->Fields();
    for (; !rs->Eof(); rs->MoveNext()) {
        // Rows without an index name are skipped instead of failing the pass.
        if (isNull(f.Item(QStringLiteral("INDEX_NAME")).Value()))
            continue;
        KeyColTemp k;
        const QVariant schema = f.Item(QStringLiteral("TABLE_SCHEMA")).Value();
        // Sources without schemas (SQLite) leave it null: the index is the table's library's.
        k.IndexLib = isNull(schema) || schema.toString().isEmpty() ? m_libName : schema.toString();
        k.setColnum(required(f, QStringLiteral("ORDINAL_POSITION")).toInt());
        k.Index = f.Item(QStringLiteral("INDEX_NAME")).Value().toString();
        // Every index from this rowset gets the type IX.
        k.IxType = QStringLiteral("IX");
        k.Name = required(f, QStringLiteral("COLUMN_NAME"));
        const QVariant unique = f.Item(QStringLiteral("UNIQUE")).Value();
        // Unlike a null COLLATION, a null UNIQUE fails the whole pass.
        if (isNull(unique))
            throw nullError(QStringLiteral("UNIQUE"));
        k.Unique = truth(unique);
        const QVariant collation = f.Item(QStringLiteral("COLLATION")).Value();
        // Collate is 0 for null, 1 for A and 2 for anything else.
        k.Collate = isNull(collation) ? 0 : (collation.toString() == QLatin1String("A") ? 1 : 2);
        rows << k;
    }
    rs->Close();
    KeyCollection keys = buildKeys(rows);
    commitKeys(std::move(keys));
}

KeyCollection TableDef::buildKeys(const QList<KeyColTemp> &rows) const
{
    // Grouped by library and name: two libraries' indexes of one name over the
    // table stay two indexes.
    L2Coll<KeyColTemp> groups;
    // Each row is added under the group key library/index, with its CNString as its key inside the
    // group.
    for (const KeyColTemp &k : rows)
        groups.Add(k, k.IndexLib + QLatin1Char('/') + k.Index, k.CNString());
    KeyCollection keys;
    for (int g = 1; g <= groups.Count(); ++g) {
        const auto group = groups.El().Item(g);
        // Each group is sorted by its CNString text before KeyDef::Setup receives it as a list.
        const CatalogCollection<KeyColTemp> sorted
            = SortCollection(*group, [](const KeyColTemp &k) { return k.CNString(); });
        const QList<KeyColTemp> ordered(sorted.items().begin(), sorted.items().end());
        const KeyDefPtr key = KeyDef::create();
        key->Setup(*this, ordered);
        // For example, an index X in LIBA and an index X in LIBB become X and LIBB.X; whichever is
        // built second takes the qualified key. Grouping uses '/', and the qualified key uses '.'.
        addNamed(keys, key, key->IndexName, key->IndexLib + QLatin1Char('.') + key->IndexName);
    }
    return keys;
}

void TableDef::commitKeys(KeyCollection keys)
{
    // primary starts as the current key, so if the primary-key rowset cannot be had, the old
    // primary key survives. The foreign and related lists always start empty.
    PKDefPtr primary = m_primaryKey;
    FKCollection foreign;
    FKCollection related;
    keyPass(primary, foreign, related);
    // Every member is assigned only after keyPass has returned, so a throw from keyPass commits
    // nothing.
    m_keys = std::move(keys);
    m_primaryKey = primary;
    m_foreignkeys = std::move(foreign);
    m_relatedkeys = std::move(related);
    m_keysLoaded = true;
    m_whenKeysLoaded = QDateTime::currentDateTime();
}

namespace {

// The key lookups answer nothing when the rowset cannot be had.
std::shared_ptr<AdoRecordset> keyRowset(int kind, const QList<QVariant> &restrictions)
{
    try {
        // Any failure, including a missing connection, becomes nullptr, and keyPass then skips
        // that rowset.
        return CatalogQuery::schema(CatalogQuery::requireConnection(), kind, restrictions);
    } catch (...) {
        return nullptr;
    }
}

} // namespace

std::shared_ptr<AdoRecordset> TableDef::ADOPrimaryKey()
{
    // The restrictions follow the primary-key rowset: catalog (empty), schema, table.
    return keyRowset(adSchemaPrimaryKeys, { QString(), restrictionSchema(), restrictionName() });
}

std::shared_ptr<AdoRecordset> TableDef::ADOForeignKeys()
{
    // This table goes into the FK_TABLE_SCHEMA and FK_TABLE_NAME restrictions, so the rowset lists
    // the table's own foreign keys.
    return keyRowset(
        adSchemaForeignKeys, { QString(), QString(), QString(), QString(), restrictionSchema(), restrictionName() });
}

std::shared_ptr<AdoRecordset> TableDef::ADORelatedKeys()
{
    // This table goes into the PK_TABLE restrictions, so the rowset lists other tables' foreign
    // keys that reference it.
    return keyRowset(
        adSchemaForeignKeys, { QString(), restrictionSchema(), restrictionName(), QString(), QString(), QString() });
}

void TableDef::catalogName(QString &schema, QString &table) const
{
    if (CatalogModel::SchemasSupported()) {
        // With schemas, only an empty schema is replaced by the library; the table name is kept.
        if (schema.isEmpty())
            schema = m_libName;
        return;
    }
    // Every table of a source without schemas is in this table's library.
    const LibDefPtr lib = Library();
    const QString plain = table;
    const QString sourceSchema = schema;
    // Without schemas, the schema always becomes this table's library, even when that library is
    // not registered.
    schema = m_libName;
    if (!lib)
        return;
    const TableDefPtr byName = lib->tableCollection().Item(plain);
    // The plain name stands when the library holds a table of that name and either no schema was
    // given or that table came from the same schema.
    if (byName && (sourceSchema.isEmpty() || byName->SourceSchema() == sourceSchema))
        return;
    const QString qualified = sourceSchema + QLatin1Char('.') + plain;
    // Otherwise an entry registered as schema.name gives its own Name. For example, schema S and
    // table T resolve to the name of the S.T entry; without such an entry the name stays as it is.
    if (!sourceSchema.isEmpty() && lib->tableCollection().Contains(qualified))
        table = lib->tableCollection().Item(qualified)->Name();
}

namespace {

// Rows of foreign keys grouped into keys: a row after the first of its key
// (ORDINAL above 1) belongs to the key of the row before it, whatever name it
// carries. Keys are told apart by the referencing table and name; nameless
// keys (SQLite) by their run of rows.
QList<QList<int>> groupForeignKeys(RSAbstract &rows)
{
    L2Coll<int> groups;
    int run = 0;
    for (int r = 0; r < rows.Nrecs(); ++r) {
        const QVariant ordinal = rows.Value(QStringLiteral("ORDINAL"), r);
        if (isNull(ordinal))
            throw nullError(QStringLiteral("ORDINAL"));
        // A follow-on row copies the name and referencing table of the row before it, which
        // already carries its key's first-row values. So every row of a key ends up with the first
        // row's values.
        if (ordinal.toInt() > 1 && r > 0) {
            rows.setValue(QStringLiteral("FK_NAME"), r, rows.Value(QStringLiteral("FK_NAME"), r - 1));
            rows.setValue(QStringLiteral("FK_TABLE_SCHEMA"), r, rows.Value(QStringLiteral("FK_TABLE_SCHEMA"), r - 1));
            rows.setValue(QStringLiteral("FK_TABLE_NAME"), r, rows.Value(QStringLiteral("FK_TABLE_NAME"), r - 1));
        } else {
            // run counts the rows that start a key: the first row and every row with ORDINAL 1 or
            // less.
            ++run;
        }
        const QVariant name = rows.Value(QStringLiteral("FK_NAME"), r);
        const QString nameText = isNull(name) ? QString() : name.toString();
        // Joining the parts with 0x1f keeps schema AB with table C apart from schema A with table
        // BC.
        QString key = rows.Value(QStringLiteral("FK_TABLE_SCHEMA"), r).toString() + QChar(0x1f)
            + rows.Value(QStringLiteral("FK_TABLE_NAME"), r).toString() + QChar(0x1f) + nameText;
        // For example, two nameless two-column keys of table T with ordinals 1, 2, 1, 2 form runs
        // 1 and 2, and so stay two groups.
        if (nameText.isEmpty())
            key += QChar(0x1f) + QString::number(run);
        // The row index is both the item and, as text, its key inside the group.
        groups.Add(r, key, QString::number(r));
    }
    QList<QList<int>> out;
    // Groups come out of L2Coll 1-based, and each one becomes the list of its row indexes.
    for (int g = 1; g <= groups.Count(); ++g) {
        const auto group = groups.El().Item(g);
        out << QList<int>(group->items().begin(), group->items().end());
    }
    return out;
}

} // namespace

void TableDef::keyPass(PKDefPtr &primary, FKCollection &foreign, FKCollection &related)
{
    if (const AdoRecordsetPtr pk = ADOPrimaryKey()) {
        // An empty rowset clears the primary key; when no rowset could be had at all, this block
        // is skipped and the old key is kept.
        if (pk->RecordCount() == 0 || pk->Eof()) {
            primary = nullptr;
        } else {
            const PKDefPtr def = PKDef::create();
            def->Setup(*pk);
            // The library and table names from the rowset are mapped to this catalog's names.
            catalogName(def->LibName, def->TableName);
            primary = def;
        }
        pk->Close();
    }
    // Read also for a table without primary key: a foreign key may reference a unique key.
    const auto fill = [this](const AdoRecordsetPtr &rs, FKCollection &into) {
        if (!rs)
            return;
        // An empty rowset adds nothing but is still closed.
        if (rs->RecordCount() > 0 && !rs->Eof()) {
            RSAbstract rows;
            // The snapshot lets groupForeignKeys rewrite the names on follow-on rows and lets
            // FKdef read them back.
            rows.Setup(*rs);
            for (const QList<int> &keyRows : groupForeignKeys(rows)) {
                const FKdefPtr fk = FKdef::create();
                fk->Setup(rows, keyRows);
                catalogName(fk->PrimaryLibName, fk->PrimaryTableName);
                catalogName(fk->ForeignLibName, fk->ForeignTableName);
                // For example, two tables that each have a key FK1 referencing this table go in as
                // FK1 and LIB.T2.FK1, using the names as catalogName mapped them.
                addNamed(into, fk, fk->FK_NAME,
                    fk->ForeignLibName + QLatin1Char('.') + fk->ForeignTableName + QLatin1Char('.') + fk->FK_NAME);
            }
        }
        rs->Close();
    };
    // Related keys are read before foreign keys, and each call fills only its own list.
    fill(ADORelatedKeys(), related);
    fill(ADOForeignKeys(), foreign);
}

void TableDef::KeyDrop(const KeyDef *key)
{
    // Works on m_keys without loading them. Only the first object with that address is removed, by
    // its 1-based index; a key that is not there changes nothing.
    const int n = m_keys.Count();
    for (int i = 1; i <= n; ++i)
        if (m_keys.Item(i).get() == key) {
            m_keys.Remove(i);
            return;
        }
}
