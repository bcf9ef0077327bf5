// OpenSchema: OLE DB schema rowsets from the ODBC catalog functions.
#include <ombRuntime/AdoConnection.h>

#include "AdoOdbc.h"
#include "AdoServerCursor.h"
#include <ombRuntime/AdoRecordset.h>
#include <ombRuntime/DbNull.h>
#include <ombRuntime/RunningStatements.h>

#include <cstring>
#include <functional>
#include <utility>

namespace {

struct Col
{
    const char *name;
    int type;
};

QVariant nullable(const QVariant &v)
{
    return v.isValid() ? v : omb::dbNull();
}

QVariant toInt(const QVariant &v)
{
    if (!v.isValid())
        return omb::dbNull();
    bool ok = false;
    const int n = v.toString().trimmed().toInt(&ok);
    return ok ? QVariant(n) : omb::dbNull();
}

// A value that did not come whole in the first buffer: NULL, an error, or the
// start of a longer text, whose rest comes from the general reader.
QVariant restOfText(SQLHSTMT st, SQLUSMALLINT column, const char *buf, SQLLEN bufSize, SQLRETURN rc, SQLLEN ind)
{
    if (rc == SQL_NO_DATA || !SQL_SUCCEEDED(rc) || ind == SQL_NULL_DATA)
        return QVariant();
    const qsizetype got = (ind == SQL_NO_TOTAL || ind >= bufSize) ? qsizetype(bufSize - 1) : qsizetype(ind);
    const QVariant rest = AdoOdbc::getText(st, column);
    return QString::fromUtf8(buf, got) + rest.toString();
}

// One value as text; most catalog values fit the buffer and are converted
// without an intermediate byte array.
QVariant catalogText(SQLHSTMT st, SQLUSMALLINT column)
{
    char buf[512];
    SQLLEN ind = 0;
    const SQLRETURN rc = SQLGetData(st, column, SQL_C_CHAR, buf, sizeof buf, &ind);
    if (rc == SQL_SUCCESS && ind != SQL_NULL_DATA && ind != SQL_NO_TOTAL && ind >= 0 && ind < SQLLEN(sizeof buf))
        return QString::fromUtf8(buf, qsizetype(ind));
    return restOfText(st, column, buf, SQLLEN(sizeof buf), rc, ind);
}

// An integer value read as one, without text to parse; an invalid QVariant
// for NULL or for a value that is no integer.
QVariant catalogInt(SQLHSTMT st, SQLUSMALLINT column)
{
    SQLINTEGER v = 0;
    SQLLEN ind = 0;
    const SQLRETURN rc = SQLGetData(st, column, SQL_C_SLONG, &v, sizeof v, &ind);
    if (!SQL_SUCCEEDED(rc) || ind == SQL_NULL_DATA)
        return QVariant();
    return int(v);
}

// A text column that most rows repeat (catalog, schema, table and type
// names): a value equal to the previous row's shares its string, so that a
// library's columns do not hold one copy of the table name per column.
class RepeatedText
{
public:
    QVariant read(SQLHSTMT st, SQLUSMALLINT column)
    {
        char buf[512];
        SQLLEN ind = 0;
        const SQLRETURN rc = SQLGetData(st, column, SQL_C_CHAR, buf, sizeof buf, &ind);
        if (rc == SQL_SUCCESS && ind >= 0 && ind < SQLLEN(sizeof buf)) {
            if (!m_value.isValid() || ind != m_bytes.size()
                || std::memcmp(buf, m_bytes.constData(), size_t(ind)) != 0) {
                m_bytes = QByteArray(buf, qsizetype(ind));
                m_value = QString::fromUtf8(m_bytes);
            }
            return m_value;
        }
        m_value = QVariant();
        return restOfText(st, column, buf, SQLLEN(sizeof buf), rc, ind);
    }

private:
    QByteArray m_bytes;
    QVariant m_value;
};

// Runs one catalog call and hands the statement, on each row in turn, to
// `read`, which reads what it needs of the row.
void forEachFetchedRow(
    AdoConnection &conn, const std::function<SQLRETURN(SQLHSTMT)> &call, const std::function<void(SQLHSTMT)> &read)
{
    SQLHSTMT st = static_cast<SQLHSTMT>(conn.allocStatement());
    struct Free
    {
        SQLHSTMT h;
        ~Free() { SQLFreeHandle(SQL_HANDLE_STMT, h); }
    } guard { st };
    // Not cancelled: the SQLite driver builds the result in the statement
    // during the call, and a cancel would free it there (RunningStatements).
    const SQLRETURN called = call(st);
    AdoOdbc::check(called, SQL_HANDLE_STMT, st, &conn, QStringLiteral("Catalog"));
    for (;;) {
        // Ending the program stops the read between fetches.
        if (RunningStatements::readingStopped())
            AdoOdbc::raise(AdoErrorCode::adErrOperationCancelled, QString::fromUtf8(RunningStatements::stoppedText()),
                QStringLiteral("Catalog"));
        const SQLRETURN rc = SQLFetch(st);
        if (rc == SQL_NO_DATA)
            break;
        AdoOdbc::check(rc, SQL_HANDLE_STMT, st, &conn, QStringLiteral("Fetch"));
        read(st);
    }
}

// Runs one catalog call and hands each row, as text by ordinal from 1, to
// `take` while it is read.
void forEachCatalogRow(AdoConnection &conn, const std::function<SQLRETURN(SQLHSTMT)> &call,
    const std::function<void(const QList<QVariant> &)> &take)
{
    QList<QVariant> row;
    forEachFetchedRow(conn, call, [&](SQLHSTMT st) {
        if (row.isEmpty()) {
            SQLSMALLINT n = 0;
            SQLNumResultCols(st, &n);
            row.resize(qsizetype(n) + 1);
        }
        for (SQLUSMALLINT c = 1; c < SQLUSMALLINT(row.size()); ++c)
            row[c] = catalogText(st, c);
        take(row);
    });
}

QList<QList<QVariant>> catalogRows(AdoConnection &conn, const std::function<SQLRETURN(SQLHSTMT)> &call)
{
    QList<QList<QVariant>> rows;
    forEachCatalogRow(conn, call, [&](const QList<QVariant> &r) { rows.append(r); });
    return rows;
}

QString ruleText(const QVariant &v)
{
    switch (v.toString().toInt()) {
    case SQL_CASCADE:
        return QStringLiteral("CASCADE");
    case SQL_SET_NULL:
        return QStringLiteral("SET NULL");
    case SQL_SET_DEFAULT:
        return QStringLiteral("SET DEFAULT");
    default:
        return QStringLiteral("NO ACTION");
    }
}

// How long the primary key rows an indexes rowset read stay reusable: the
// callers that reuse them ask at once.
constexpr qint64 kPrimaryKeyMemoMs = 2000;

// One table's catalog restrictions as one key (the parts may hold any text).
QByteArray restrictionKey(const QByteArray &catalog, const QByteArray &schema, const QByteArray &table)
{
    QByteArray key;
    for (const QByteArray *part : { &catalog, &schema, &table }) {
        key += part->isNull() ? QByteArray("N") : QByteArray::number(part->size()) + ':' + *part;
        key += ';';
    }
    return key;
}

} // namespace

AdoRecordsetPtr AdoConnection::OpenSchema(int schema, const QList<QVariant> &restrictions)
{
    checkOpen();
    // Kept rows serve only the schema call right after the one that read them.
    PrimaryKeyMemo memo = std::exchange(m_primaryKeyMemo, {});
    SQLHDBC dbc = static_cast<SQLHDBC>(m_dbc);
    const QString escape = AdoOdbc::getInfoString(dbc, SQL_SEARCH_PATTERN_ESCAPE);
    // Restrictions are exact names; the ODBC arguments that take patterns get
    // their pattern characters escaped.
    auto arg = [&](int i, bool pattern) -> QByteArray {
        const QVariant v = restrictions.value(i);
        if (!v.isValid() || omb::isDbNull(v) || v.toString().isEmpty())
            return QByteArray();
        QString s = v.toString();
        if (pattern && !escape.isEmpty()) {
            s.replace(escape, escape + escape);
            s.replace(QLatin1String("_"), escape + QLatin1String("_"));
            s.replace(QLatin1String("%"), escape + QLatin1String("%"));
        }
        return s.toUtf8();
    };
    auto p = [](const QByteArray &b) { return b.isNull() ? nullptr : (SQLCHAR *)b.constData(); };
    auto l = [](const QByteArray &b) { return SQLSMALLINT(b.isNull() ? 0 : SQL_NTS); };
    const auto makeRowset = [](const QList<Col> &cols, QList<QList<QVariant>> &&rows) {
        AdoRecordsetPtr rs = AdoRecordset::create();
        for (const Col &c : cols)
            rs->Fields().Append(QString::fromLatin1(c.name), c.type, 0, adFldIsNullable | adFldMayBeNull);
        rs->openSchemaRows(std::move(rows));
        return rs;
    };

    switch (schema) {
    case adSchemaDBInfoLiterals: {
        const QList<Col> cols = { { "LiteralName", adVarWChar }, { "LiteralValue", adVarWChar },
            { "InvalidChars", adVarWChar }, { "InvalidStartingChars", adVarWChar }, { "Literal", adInteger },
            { "Supported", adBoolean }, { "Maxlen", adInteger } };
        QList<QList<QVariant>> rows;
        const QString sep = AdoOdbc::getInfoString(dbc, SQL_CATALOG_NAME_SEPARATOR);
        if (!sep.isEmpty())
            rows.append(
                { QStringLiteral("CATALOG_SEPARATOR"), sep, omb::dbNull(), omb::dbNull(), 3, true, sep.size() });
        const QString quote = AdoOdbc::getInfoString(dbc, SQL_IDENTIFIER_QUOTE_CHAR).trimmed();
        if (!quote.isEmpty()) {
            rows.append(
                { QStringLiteral("QUOTE_PREFIX"), quote, omb::dbNull(), omb::dbNull(), 15, true, quote.size() });
            rows.append(
                { QStringLiteral("QUOTE_SUFFIX"), quote, omb::dbNull(), omb::dbNull(), 28, true, quote.size() });
        }
        if (!escape.isEmpty()) {
            rows.append({ QStringLiteral("ESCAPE_PERCENT_PREFIX"), escape, omb::dbNull(), omb::dbNull(), 5, true,
                escape.size() });
            rows.append({ QStringLiteral("ESCAPE_UNDERSCORE_PREFIX"), escape, omb::dbNull(), omb::dbNull(), 7, true,
                escape.size() });
        }
        rows.append({ QStringLiteral("LIKE_PERCENT"), QStringLiteral("%"), omb::dbNull(), omb::dbNull(), 13, true, 1 });
        rows.append(
            { QStringLiteral("LIKE_UNDERSCORE"), QStringLiteral("_"), omb::dbNull(), omb::dbNull(), 14, true, 1 });
        return makeRowset(cols, std::move(rows));
    }
    case adSchemaSchemata: {
        // A source without schemas (SQLite) has no schemata rowset.
        if (AdoOdbc::getInfoNumber(dbc, SQL_SCHEMA_USAGE, 4) <= 0)
            AdoOdbc::raise(AdoErrorCode::DB_E_NOTSUPPORTED,
                QStringLiteral("Object or provider is not capable of performing requested operation."),
                AdoOdbc::providerSource());
        const auto raw = catalogRows(*this, [&](SQLHSTMT st) {
            return SQLTables(
                st, (SQLCHAR *)"", 0, (SQLCHAR *)SQL_ALL_SCHEMAS, SQL_NTS, (SQLCHAR *)"", 0, (SQLCHAR *)"", 0);
        });
        const QByteArray want = arg(1, false);
        QList<QList<QVariant>> rows;
        QStringList seen;
        for (const auto &r : raw) {
            const QString name = r.value(2).toString();
            if (name.isEmpty() || seen.contains(name) || (!want.isNull() && name != QString::fromUtf8(want)))
                continue;
            seen << name;
            rows.append({ nullable(r.value(1)), name, omb::dbNull(), omb::dbNull(), omb::dbNull(), omb::dbNull() });
        }
        return makeRowset(
            { { "CATALOG_NAME", adVarWChar }, { "SCHEMA_NAME", adVarWChar }, { "SCHEMA_OWNER", adVarWChar },
                { "DEFAULT_CHARACTER_SET_CATALOG", adVarWChar }, { "DEFAULT_CHARACTER_SET_SCHEMA", adVarWChar },
                { "DEFAULT_CHARACTER_SET_NAME", adVarWChar } },
            std::move(rows));
    }
    case adSchemaTables: {
        const QByteArray cat = arg(0, false), sch = arg(1, true), tab = arg(2, true), typ = arg(3, false);
        QList<QList<QVariant>> rows;
        forEachCatalogRow(
            *this,
            [&](SQLHSTMT st) { return SQLTables(st, p(cat), l(cat), p(sch), l(sch), p(tab), l(tab), p(typ), l(typ)); },
            [&](const QList<QVariant> &r) {
                rows.append({ nullable(r.value(1)), nullable(r.value(2)), nullable(r.value(3)), nullable(r.value(4)),
                    omb::dbNull(), nullable(r.value(5)), omb::dbNull(), omb::dbNull(), omb::dbNull() });
            });
        return makeRowset(
            { { "TABLE_CATALOG", adVarWChar }, { "TABLE_SCHEMA", adVarWChar }, { "TABLE_NAME", adVarWChar },
                { "TABLE_TYPE", adVarWChar }, { "TABLE_GUID", adGUID }, { "DESCRIPTION", adVarWChar },
                { "TABLE_PROPID", adUnsignedInt }, { "DATE_CREATED", adDate }, { "DATE_MODIFIED", adDate } },
            std::move(rows));
    }
    case adSchemaColumns: {
        const QByteArray cat = arg(0, false), sch = arg(1, true), tab = arg(2, true), col = arg(3, true);
        QList<QList<QVariant>> rows;
        const QVariant null = omb::dbNull();
        RepeatedText catalogName, schemaName, tableName, typeName;
        // The columns the rowset needs, in ascending order (the order every
        // driver allows SQLGetData in); numbers are read as numbers.
        const auto read = [&](SQLHSTMT st) {
            const QVariant catalogValue = catalogName.read(st, 1);
            const QVariant schemaValue = schemaName.read(st, 2);
            const QVariant tableValue = tableName.read(st, 3);
            const QVariant columnName = catalogText(st, 4);
            AdoColumn c;
            c.sqlType = SQLSMALLINT(catalogInt(st, 5).toInt());
            c.typeName = typeName.read(st, 6).toString();
            c.size = SQLULEN(qMax(0, catalogInt(st, 7).toInt()));
            c.digits = SQLSMALLINT(catalogInt(st, 9).toInt());
            const QVariant nullability = catalogInt(st, 11);
            c.nullable = SQLSMALLINT(nullability.isValid() ? nullability.toInt() : SQL_NULLABLE_UNKNOWN);
            const QVariant remarks = catalogText(st, 12);
            const QVariant def = catalogText(st, 13);
            const QVariant octet = catalogInt(st, 16);
            const QVariant ordinal = catalogInt(st, 17);
            adoDescribe(c);
            const int t = c.adoType;
            const bool charLike = t == adChar || t == adVarChar || t == adWChar || t == adVarWChar || t == adLongVarChar
                || t == adLongVarWChar || t == adBinary || t == adVarBinary || t == adLongVarBinary;
            const bool numeric = t == adNumeric || t == adDecimal
                || (AdoTypes::fixedSize(t) && t < adDBDate && t != adBoolean && !charLike && t != adGUID
                    && t != adDate);
            const bool datetime = t == adDBDate || t == adDBTime || t == adDBTimeStamp || t == adDate;
            long flags = c.attributes & (adFldFixed | adFldIsNullable | adFldMayBeNull | adFldLong);
            flags |= adFldUnknownUpdatable;
            rows.append({ nullable(catalogValue), nullable(schemaValue), nullable(tableValue), nullable(columnName),
                null, null, ordinal.isValid() ? ordinal : null, def.isValid(), nullable(def), int(flags),
                c.nullable != SQL_NO_NULLS, t, null, charLike ? QVariant(int(c.definedSize)) : null,
                charLike ? (octet.isValid() ? octet : QVariant(int(c.definedSize))) : null,
                numeric ? QVariant(c.precision == 255 ? int(c.size) : c.precision) : null,
                (t == adNumeric || t == adDecimal) ? QVariant(int(c.digits)) : null,
                datetime ? QVariant(int(c.digits)) : null, null, null, null, null, null, null, null, null, null,
                nullable(remarks) });
        };
        forEachFetchedRow(
            *this,
            [&](SQLHSTMT st) { return SQLColumns(st, p(cat), l(cat), p(sch), l(sch), p(tab), l(tab), p(col), l(col)); },
            read);
        return makeRowset(
            { { "TABLE_CATALOG", adVarWChar }, { "TABLE_SCHEMA", adVarWChar }, { "TABLE_NAME", adVarWChar },
                { "COLUMN_NAME", adVarWChar }, { "COLUMN_GUID", adGUID }, { "COLUMN_PROPID", adUnsignedInt },
                { "ORDINAL_POSITION", adUnsignedInt }, { "COLUMN_HASDEFAULT", adBoolean },
                { "COLUMN_DEFAULT", adVarWChar }, { "COLUMN_FLAGS", adUnsignedInt }, { "IS_NULLABLE", adBoolean },
                { "DATA_TYPE", adUnsignedSmallInt }, { "TYPE_GUID", adGUID },
                { "CHARACTER_MAXIMUM_LENGTH", adUnsignedInt }, { "CHARACTER_OCTET_LENGTH", adUnsignedInt },
                { "NUMERIC_PRECISION", adUnsignedSmallInt }, { "NUMERIC_SCALE", adSmallInt },
                { "DATETIME_PRECISION", adUnsignedInt }, { "CHARACTER_SET_CATALOG", adVarWChar },
                { "CHARACTER_SET_SCHEMA", adVarWChar }, { "CHARACTER_SET_NAME", adVarWChar },
                { "COLLATION_CATALOG", adVarWChar }, { "COLLATION_SCHEMA", adVarWChar },
                { "COLLATION_NAME", adVarWChar }, { "DOMAIN_CATALOG", adVarWChar }, { "DOMAIN_SCHEMA", adVarWChar },
                { "DOMAIN_NAME", adVarWChar }, { "DESCRIPTION", adVarWChar } },
            std::move(rows));
    }
    case adSchemaIndexes: {
        const QByteArray cat = arg(0, false), sch = arg(1, false), tab = arg(4, false);
        const QString indexName = restrictions.value(2).toString();
        if (tab.isNull())
            AdoOdbc::raise(AdoErrorCode::DB_E_NOTSUPPORTED,
                QStringLiteral("The indexes schema rowset needs a table name restriction."), AdoOdbc::providerSource());
        QString pkName;
        QList<QList<QVariant>> pk;
        bool pkRead = false;
        try {
            pk = catalogRows(
                *this, [&](SQLHSTMT st) { return SQLPrimaryKeys(st, p(cat), l(cat), p(sch), l(sch), p(tab), l(tab)); });
            pkRead = true;
            if (!pk.isEmpty())
                pkName = pk.first().value(6).toString();
        } catch (...) {
        }
        const auto raw = catalogRows(*this, [&](SQLHSTMT st) {
            return SQLStatistics(st, p(cat), l(cat), p(sch), l(sch), p(tab), l(tab), SQL_INDEX_ALL, SQL_QUICK);
        });
        QList<QList<QVariant>> rows;
        for (const auto &r : raw) {
            if (r.value(7).toInt() == SQL_TABLE_STAT || !r.value(6).isValid())
                continue;
            const QString name = r.value(6).toString();
            if (!indexName.isEmpty() && name != indexName)
                continue;
            const int type = r.value(7).toInt();
            rows.append({ nullable(r.value(1)), nullable(r.value(2)), nullable(r.value(3)), nullable(r.value(5)),
                nullable(r.value(2)), name, !pkName.isEmpty() && name == pkName, r.value(4).toInt() == 0,
                type == SQL_INDEX_CLUSTERED, type == SQL_INDEX_HASHED ? 2 : 1, omb::dbNull(), omb::dbNull(),
                omb::dbNull(), false, true, omb::dbNull(), toInt(r.value(8)), nullable(r.value(9)), omb::dbNull(),
                omb::dbNull(),
                // ODBC's ASC_OR_DESC text ("A", "D") is passed as it stands
                nullable(r.value(10)), toInt(r.value(11)), toInt(r.value(12)), nullable(r.value(13)), omb::dbNull() });
        }
        AdoRecordsetPtr rowset = makeRowset(
            { { "TABLE_CATALOG", adVarWChar }, { "TABLE_SCHEMA", adVarWChar }, { "TABLE_NAME", adVarWChar },
                { "INDEX_CATALOG", adVarWChar }, { "INDEX_SCHEMA", adVarWChar }, { "INDEX_NAME", adVarWChar },
                { "PRIMARY_KEY", adBoolean }, { "UNIQUE", adBoolean }, { "CLUSTERED", adBoolean },
                { "TYPE", adUnsignedSmallInt }, { "FILL_FACTOR", adInteger }, { "INITIAL_SIZE", adInteger },
                { "NULLS", adInteger }, { "SORT_BOOKMARKS", adBoolean }, { "AUTO_UPDATE", adBoolean },
                { "NULL_COLLATION", adInteger }, { "ORDINAL_POSITION", adUnsignedInt }, { "COLUMN_NAME", adVarWChar },
                { "COLUMN_GUID", adGUID }, { "COLUMN_PROPID", adUnsignedInt }, { "COLLATION", adVarWChar },
                { "CARDINALITY", adUnsignedBigInt }, { "PAGES", adInteger }, { "FILTER_CONDITION", adVarWChar },
                { "INTEGRATED", adBoolean } },
            std::move(rows));
        if (pkRead) {
            // Callers that read a table's indexes mostly ask for its primary
            // key next: kept for that one call (see adSchemaPrimaryKeys).
            m_primaryKeyMemo.activity = m_activity;
            m_primaryKeyMemo.table = restrictionKey(cat, sch, tab);
            m_primaryKeyMemo.rows = std::move(pk);
            m_primaryKeyMemo.age.start();
        }
        return rowset;
    }
    case adSchemaPrimaryKeys: {
        const QByteArray cat = arg(0, false), sch = arg(1, false), tab = arg(2, false);
        // The rows the indexes rowset of the same table has just read, when no
        // statement, transaction or reconnection ran on this connection since
        // and they are fresh: the same answer without a second driver call.
        const bool reuse = memo.activity == m_activity && memo.table == restrictionKey(cat, sch, tab)
            && memo.age.isValid() && memo.age.elapsed() < kPrimaryKeyMemoMs;
        const auto raw = reuse ? std::move(memo.rows) : catalogRows(*this, [&](SQLHSTMT st) {
            return SQLPrimaryKeys(st, p(cat), l(cat), p(sch), l(sch), p(tab), l(tab));
        });
        QList<QList<QVariant>> rows;
        for (const auto &r : raw)
            rows.append({ nullable(r.value(1)), nullable(r.value(2)), nullable(r.value(3)), nullable(r.value(4)),
                omb::dbNull(), omb::dbNull(), toInt(r.value(5)), nullable(r.value(6)) });
        return makeRowset(
            { { "TABLE_CATALOG", adVarWChar }, { "TABLE_SCHEMA", adVarWChar }, { "TABLE_NAME", adVarWChar },
                { "COLUMN_NAME", adVarWChar }, { "COLUMN_GUID", adGUID }, { "COLUMN_PROPID", adUnsignedInt },
                { "ORDINAL", adUnsignedInt }, { "PK_NAME", adVarWChar } },
            std::move(rows));
    }
    case adSchemaForeignKeys: {
        const QByteArray pc = arg(0, false), ps = arg(1, false), pt = arg(2, false);
        const QByteArray fc = arg(3, false), fs = arg(4, false), ft = arg(5, false);
        const auto raw = catalogRows(*this, [&](SQLHSTMT st) {
            return SQLForeignKeys(
                st, p(pc), l(pc), p(ps), l(ps), p(pt), l(pt), p(fc), l(fc), p(fs), l(fs), p(ft), l(ft));
        });
        QList<QList<QVariant>> rows;
        for (const auto &r : raw)
            rows.append({ nullable(r.value(1)), nullable(r.value(2)), nullable(r.value(3)), nullable(r.value(4)),
                omb::dbNull(), omb::dbNull(), nullable(r.value(5)), nullable(r.value(6)), nullable(r.value(7)),
                nullable(r.value(8)), omb::dbNull(), omb::dbNull(), toInt(r.value(9)), ruleText(r.value(10)),
                ruleText(r.value(11)), nullable(r.value(13)), nullable(r.value(12)), toInt(r.value(14)) });
        return makeRowset(
            { { "PK_TABLE_CATALOG", adVarWChar }, { "PK_TABLE_SCHEMA", adVarWChar }, { "PK_TABLE_NAME", adVarWChar },
                { "PK_COLUMN_NAME", adVarWChar }, { "PK_COLUMN_GUID", adGUID }, { "PK_COLUMN_PROPID", adUnsignedInt },
                { "FK_TABLE_CATALOG", adVarWChar }, { "FK_TABLE_SCHEMA", adVarWChar }, { "FK_TABLE_NAME", adVarWChar },
                { "FK_COLUMN_NAME", adVarWChar }, { "FK_COLUMN_GUID", adGUID }, { "FK_COLUMN_PROPID", adUnsignedInt },
                { "ORDINAL", adUnsignedInt }, { "UPDATE_RULE", adVarWChar }, { "DELETE_RULE", adVarWChar },
                { "PK_NAME", adVarWChar }, { "FK_NAME", adVarWChar }, { "DEFERRABILITY", adSmallInt } },
            std::move(rows));
    }
    case adSchemaProcedures: {
        const QByteArray cat = arg(0, false), sch = arg(1, true), name = arg(2, true);
        const auto raw = catalogRows(
            *this, [&](SQLHSTMT st) { return SQLProcedures(st, p(cat), l(cat), p(sch), l(sch), p(name), l(name)); });
        QList<QList<QVariant>> rows;
        for (const auto &r : raw) {
            const int odbcType = r.value(8).toInt();
            const int oledb = odbcType == SQL_PT_PROCEDURE ? 2 : odbcType == SQL_PT_FUNCTION ? 3 : 1;
            rows.append({ nullable(r.value(1)), nullable(r.value(2)), nullable(r.value(3)), oledb, omb::dbNull(),
                nullable(r.value(7)), omb::dbNull(), omb::dbNull() });
        }
        return makeRowset(
            { { "PROCEDURE_CATALOG", adVarWChar }, { "PROCEDURE_SCHEMA", adVarWChar }, { "PROCEDURE_NAME", adVarWChar },
                { "PROCEDURE_TYPE", adSmallInt }, { "PROCEDURE_DEFINITION", adVarWChar }, { "DESCRIPTION", adVarWChar },
                { "DATE_CREATED", adDate }, { "DATE_MODIFIED", adDate } },
            std::move(rows));
    }
    default:
        AdoOdbc::raise(AdoErrorCode::adErrFeatureNotAvailable,
            QStringLiteral("Object or provider is not capable of performing requested operation. (schema %1)")
                .arg(schema),
            QStringLiteral("ADODB.Connection"));
    }
}
