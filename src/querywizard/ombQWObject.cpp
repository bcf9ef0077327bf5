/*
 * Models one source of the query: a table, a query given as SQL text, or a join aggregate of two
 * sources. Tables and queries load their columns over an ODBC connection, tables from the host
 * catalog view or the driver's column list and queries by preparing their text. An aggregate takes
 * its columns and SQL from its join and that join's two sides. SQLText renders each kind as a FROM
 * item, nesting aggregates in parentheses together with the ON clause.
 */
#include <ombQueryWizard/ombQWErrors.h>
#include <ombQueryWizard/ombQWJoin.h>
#include <ombQueryWizard/ombQWObject.h>

#include "ombQWSqlName.h"

#include <ombODBC400/VariantMatrix.h>
#include <ombODBC400/VbErrorValue.h>
#include <ombODBC400/odbccon.h>
#include <ombODBC400/odbcstmt.h>
#include <ombRuntime/DbNull.h>

#include <QVariantList>

namespace ombQW::detail {

// One row of the column work set, in the order of the AS/400 catalog statement.
struct ColumnRecord
{
    QString name;
    QString dataType; // AS/400 mode: the catalog's type name
    int odbcType = 0; // generic mode
    int length = 0;
    int numericPrecision = 0;
    int charMaxLen = 0;
    QString heading;
    QString text;
    int ordinal = 0;
};

int toInt(const QVariant &v)
{
    // A database null and an invalid variant both read as 0 here, and as an empty string in
    // toText.
    return omb::isDbNull(v) || !v.isValid() ? 0 : v.toInt();
}

QString toText(const QVariant &v)
{
    return omb::isDbNull(v) || !v.isValid() ? QString() : v.toString();
}

const QString kBadTable = QStringLiteral("The table name or qualifier is not valid!");

} // namespace ombQW::detail

using namespace ombQW::detail;

bool ombQWObject::isDefaultQualifier(const QString &qualifier)
{
    // Blank text, or <DEFAULT> in any letter case, counts as no qualifier.
    return qualifier.trimmed().isEmpty()
        || qualifier.trimmed().compare(QStringLiteral("<DEFAULT>"), Qt::CaseInsensitive) == 0;
}

std::shared_ptr<ombQWColumns> ombQWObject::Columns()
{
    // An aggregate builds a fresh collection from its join on every call, so additions to it are
    // not kept; the other kinds create their own list on first use.
    if (m_type == ombJoinAggregate && m_join)
        return m_join->SourceColumns();
    if (!m_columns)
        m_columns = std::make_shared<ombQWColumns>();
    return m_columns;
}

QString ombQWObject::QueryObjectTypeText() const
{
    switch (m_type) {
    case ombTable:
        return QStringLiteral("TABLE");
    case ombQuery:
        return QStringLiteral("QUERY");
    case ombJoinAggregate:
        return QStringLiteral("JOIN");
    }
    return QString();
}

QString ombQWObject::SQLText(const QString &sepChar) const
{
    switch (m_type) {
    case ombTable:
        // A source without schemas lists its tables under a placeholder library, which is no SQL name.
        return QLatin1Char(' ') + (isDefaultQualifier(m_qualifier) ? QString() : ombQWSqlName(m_qualifier) + sepChar)
            + ombQWSqlName(m_source) + QStringLiteral(" AS ") + ombQWSqlName(m_name);
    case ombQuery:
        // The query text goes in as written, without ombQWSqlName, because it is a statement and
        // not a name.
        return QStringLiteral(" ( ") + m_source + QStringLiteral(" ) AS ") + ombQWSqlName(m_name) + QLatin1Char(' ');
    case ombJoinAggregate: {
        if (!m_join)
            return QString();
        const auto source = m_join->SourceObject();
        const auto target = m_join->TargetObject();
        // Sides render recursively, so nested aggregates nest their parentheses.
        return QStringLiteral(" ( ") + (source ? source->SQLText(sepChar) : QString()) + QLatin1Char(' ')
            + m_join->JoinTypeText() + QLatin1Char(' ') + (target ? target->SQLText(sepChar) : QString())
            + QStringLiteral(" \r\n\t") + m_join->OnClause() + QStringLiteral(" ) ");
    }
    }
    return QString();
}

void ombQWObject::UpdateColumns(const std::shared_ptr<odbccon> &con, const QString &sqlSep, bool as400Specific)
{
    // Aggregates load nothing, because their columns come from the join.
    if (m_type == ombQuery)
        LoadQueryColumns(con);
    else if (m_type == ombTable)
        LoadTableColumns(con, sqlSep, as400Specific);
}

void ombQWObject::LoadQueryColumns(const std::shared_ptr<odbccon> &con)
{
    auto stmt = odbcstmt::create();
    stmt->Make(con);
    if (!stmt->Prep(m_source, 200)) {
        const QString error = stmt->ErrorDescription();
        stmt->Kill();
        ombQWErrors::raise(ombQWErrors::SqlPrepare, QStringLiteral("SQLPREPARE"), error);
    }
    // The list is replaced before the loop, so an error below leaves it holding only the columns
    // added so far.
    m_columns = std::make_shared<ombQWColumns>();
    const int n = stmt->Ncols();
    for (int i = 1; i <= n; ++i) {
        auto column = std::make_shared<ombQWColumn>();
        column->TableAlias = m_name;
        column->ColumnName = stmt->ColName(i);
        // A result column whose name starts with a digit is refused with an error asking for an AS
        // alias; the statement is killed first.
        if (!column->ColumnName.isEmpty() && column->ColumnName.at(0).isDigit()) {
            stmt->Kill();
            ombQWErrors::raise(ombQWErrors::ColumnsPrepare, QStringLiteral("COLUMNS PREPARE"),
                QStringLiteral("Column %1 has an invalid alias of %2. Please edit the query and give that column a "
                               "valid alias using the AS clause.")
                    .arg(i)
                    .arg(column->ColumnName));
        }
        column->ColumnType = stmt->ColTypeAdo(i);
        column->Length = std::int32_t(stmt->ColPrecision(i));
        column->Precision = toInt(stmt->ColScale(i));
        column->Offset = i;
        // Kills the statement before passing on any error from Add.
        try {
            m_columns->Add(column);
        } catch (...) {
            stmt->Kill();
            throw;
        }
    }
    stmt->Kill();
}

void ombQWObject::LoadTableColumns(const std::shared_ptr<odbccon> &con, const QString &sqlSep, bool as400Specific)
{
    QList<ColumnRecord> records;
    auto stmt = odbcstmt::create();
    stmt->Make(con);
    // Host catalog mode reads qsys2 syscolumns, with the separator between library and view, and
    // binds the qualifier and the table name.
    if (as400Specific) {
        const QString sql = QStringLiteral(
            "select trim(column_name),is_nullable,trim(data_Type),length,numeric_scale, numeric_precision, "
            "character_maximum_length, character_octet_length, trim(ifnull(column_heading,' ')), "
            "trim(ifnull(column_text,' ')), ordinal_position, has_default, system_column_name from qsys2%1syscolumns "
            "where table_schema = ? and table_name=? order by ordinal_position")
                                .arg(sqlSep);
        if (!stmt->Prep(sql, 200)) {
            const QString error = stmt->ErrorDescription();
            stmt->Kill();
            ombQWErrors::raise(ombQWErrors::CatalogPrepare, QStringLiteral("PREPARE"), error);
        }
        if (!stmt->Bind({ m_qualifier, m_source }) || !stmt->Execute()) {
            const QString error = stmt->ErrorDescription();
            stmt->Kill();
            ombQWErrors::raise(ombQWErrors::CatalogExecute, QStringLiteral("PREPARE"), error);
        }
        const QVariant all = stmt->FetchAll();
        stmt->Kill();
        // The matrix is indexed field first and row second, with fields counted from 1 in select
        // order: 1 name, 3 type, 4 length, 6 numeric precision, 7 character maximum length, 9
        // heading, 10 text, 11 ordinal.
        if (VariantMatrix::is(all)) {
            const VariantMatrix m = VariantMatrix::from(all);
            for (int r = m.lbound(2); r <= m.ubound(2); ++r) {
                ColumnRecord rec;
                rec.name = toText(m.at(1, r));
                rec.dataType = toText(m.at(3, r)).trimmed();
                rec.length = toInt(m.at(4, r));
                rec.numericPrecision = toInt(m.at(6, r));
                rec.charMaxLen = toInt(m.at(7, r));
                rec.heading = toText(m.at(9, r));
                rec.text = toText(m.at(10, r));
                rec.ordinal = toInt(m.at(11, r));
                records.append(rec);
            }
        }
    } else {
        // A default qualifier is passed as null, so the column list is not limited to one schema.
        const QVariant schema = isDefaultQualifier(m_qualifier) ? QVariant() : QVariant(m_qualifier);
        const QVariant list = stmt->ColumnList(QVariant(), schema, m_source, QVariant());
        if (VbErrorValue::is(list)) {
            const QString error = stmt->ErrorDescription();
            stmt->Kill();
            ombQWErrors::raise(ombQWErrors::CatalogList, QStringLiteral("COLUMNS"), error);
        }
        stmt->Kill();
        if (VariantMatrix::is(list)) {
            const VariantMatrix m = VariantMatrix::from(list);
            // The fields used from the driver's list are 4 name, 5 ODBC type, 7 size for all three
            // lengths and 12 remarks as text; the ordinal is the row's position.
            for (int r = m.lbound(2); r <= m.ubound(2); ++r) {
                ColumnRecord rec;
                rec.name = toText(m.at(4, r));
                rec.odbcType = toInt(m.at(5, r));
                rec.length = rec.numericPrecision = rec.charMaxLen = toInt(m.at(7, r));
                rec.text = toText(m.at(12, r));
                rec.ordinal = int(records.size()) + 1;
                records.append(rec);
            }
        }
    }
    // No rows in either mode is raised as a bad table or qualifier.
    if (records.isEmpty())
        ombQWErrors::raise(ombQWErrors::BadTable, QStringLiteral("TABLE"), kBadTable);

    auto columns = std::make_shared<ombQWColumns>();
    for (const ColumnRecord &rec : records) {
        auto column = std::make_shared<ombQWColumn>();
        column->TableAlias = m_name;
        column->ColumnName = rec.name.trimmed();
        column->ColumnType = as400Specific ? odbcstmt::SyscolsToADOType(rec.dataType)
                                           : odbcstmt::ODBCtoADOType(std::int16_t(rec.odbcType));
        // Numeric types take Length from the precision field and Precision from the character
        // maximum length field; in generic mode both hold the same size.
        if (odbcstmt::isNumericType(column->ColumnType)) {
            column->Length = rec.numericPrecision;
            column->Precision = rec.charMaxLen;
        } else {
            // Three type codes get fixed lengths of 10, 8 and 19; every other type keeps the
            // catalog length, and Precision is 0.
            switch (column->ColumnType) {
            case 133:
                column->Length = 10;
                break;
            case 134:
                column->Length = 8;
                break;
            case 135:
                column->Length = 19;
                break;
            default:
                column->Length = rec.length;
            }
            column->Precision = 0;
        }
        column->ColHeading = rec.heading;
        column->ColText = rec.text;
        column->Offset = rec.ordinal;
        columns->Add(column);
    }
    // The list is assigned only after every row converts, so a failure above keeps the previous
    // list.
    m_columns = columns;
}

std::shared_ptr<ombQWTermAbstract> ombQWObject::Arg(std::int32_t i) const
{
    // Only an aggregate with a join has arguments: 1 is the source side, 2 the target side, and
    // any other index gives null.
    if (m_type != ombJoinAggregate || !m_join)
        return nullptr;
    if (i == 1)
        return m_join->SourceObject();
    if (i == 2)
        return m_join->TargetObject();
    return nullptr;
}

std::int32_t ombQWObject::Arity() const
{
    // Aggregates report 3, queries 7 and tables 0, independently of Arg, which answers only 1 and
    // 2.
    switch (m_type) {
    case ombJoinAggregate:
        return 3;
    case ombQuery:
        return 7;
    default:
        return 0;
    }
}
