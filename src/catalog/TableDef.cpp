#include "TableDef.h"

#include "CatalogModel.h"
#include "CatalogQuery.h"
#include "CatalogSql.h"
#include "CatalogUtilities.h"
#include "ColDef.h"
#include "LibDef.h"
#include <ombRuntime/AdoConnection.h>
#include <ombRuntime/AdoRecordset.h>
#include <ombRuntime/DbNull.h>

namespace {

bool isNull(const QVariant &v)
{
    return !v.isValid() || omb::isDbNull(v);
}

QString text(const QVariant &v)
{
    return isNull(v) ? QString() : v.toString();
}

// Values that the catalog may leave null keep the NULL; everything else arrives as it was read.
QVariant nullable(const QVariant &v)
{
    return v.isValid() ? v : omb::dbNull();
}

bool truth(const QVariant &v)
{
    if (isNull(v))
        return false;
    if (v.typeId() == QMetaType::Bool)
        return v.toBool();
    const QString s = v.toString().trimmed();
    return s.compare(QLatin1String("true"), Qt::CaseInsensitive) == 0 || s == QLatin1String("1")
        || s.compare(QLatin1String("Y"), Qt::CaseInsensitive) == 0;
}

OmbError asOmbError(const std::exception &e)
{
    if (const auto *o = dynamic_cast<const OmbError *>(&e))
        return *o;
    return OmbError(-1, QStringLiteral("Catalog"), QString::fromLocal8Bit(e.what()));
}

} // namespace

void TableDef::SetId(const QString &libraryName, const QString &tableName)
{
    m_libName = libraryName;
    m_name = tableName;
}

QString TableDef::QualName() const
{
    return m_libName + CatalogModel::Separator() + m_name;
}

LibDefPtr TableDef::Library() const
{
    try {
        return GetLibraries().Item(m_libName);
    } catch (...) {
        return nullptr;
    }
}

void TableDef::Drop()
{
    ClearColumns();
    const LibDefPtr lib = Library();
    if (!lib)
        throw OmbError(CatalogCollectionError::NotFound, QStringLiteral("TableDef"),
            QStringLiteral("The library %1 is not registered.").arg(m_libName));
    // Only this object leaves the lists: another table of the same name (loaded
    // by a newer library object) stays where it is.
    TableCollection &own = lib->tableCollection();
    if (own.Item(m_name).get() != this)
        throw OmbError(CatalogCollectionError::NotFound, QStringLiteral("TableDef"),
            QStringLiteral("Invalid procedure call or argument"));
    own.Remove(m_name);
    TableCollection &all = CatalogModel::CatalogTables();
    const QString key = QualName();
    if (all.Item(key).get() != this)
        throw OmbError(CatalogCollectionError::NotFound, QStringLiteral("TableDef"),
            QStringLiteral("Invalid procedure call or argument"));
    all.Remove(key);
}

void TableDef::ClearColumns()
{
    if (!m_columnsLoaded)
        return;
    ClearIndexes();
    m_columnsLoaded = false;
    for (const ColDefPtr &c : m_columns)
        c->Drop();
    m_columns.Clear();
    m_colsByName = std::make_shared<ColumnCollection>();
}

void TableDef::ClearIndexes()
{
    if (!m_keysLoaded)
        return;
    // The primary key and the foreign keys stay until the next pass replaces them.
    m_keys.Clear();
    m_keysLoaded = false;
}

void TableDef::RefreshColumns()
{
    ClearColumns();
    LoadColumns();
}

void TableDef::ensureColumns()
{
    if (!m_columnsLoaded)
        LoadColumns();
}

ColumnCollection &TableDef::Columns()
{
    ensureColumns();
    return m_columns;
}

ColDefPtr TableDef::Column(const QString &name)
{
    ensureColumns();
    return m_columns.Item(name);
}

ColDefPtr TableDef::Column(int position)
{
    ensureColumns();
    return m_columns.Item(position);
}

std::shared_ptr<ColumnCollection> TableDef::ColsByName()
{
    ensureColumns();
    return m_colsByName;
}

QStringList TableDef::ColList()
{
    ensureColumns();
    return m_columnNames;
}

QStringList TableDef::MatchColList()
{
    ensureColumns();
    QStringList list;
    list.reserve(m_columnNames.size());
    for (const QString &n : std::as_const(m_columnNames))
        list << StripSkipChars(n);
    return list;
}

ColumnCollection TableDef::FindMatches(const QString &matchName)
{
    ColumnCollection found;
    for (const ColDefPtr &c : Columns())
        if (c->Matchname() == matchName)
            found.Add(c);
    return found;
}

void TableDef::LoadColumns()
{
    m_columnLoadError.reset();
    // Held so that a window dropping the table meanwhile does not end the object mid-load.
    const TableDefPtr self = shared_from_this();
    try {
        if (CatalogModel::AS400Mode())
            LoadColumns400();
        else
            LoadColumnsADO();
    } catch (const std::exception &e) {
        m_columnLoadError = asOmbError(e);
    }
}

void TableDef::LoadColumns400()
{
    const auto conn = CatalogQuery::requireConnection();
    const QString sql
        = QStringLiteral(
              "select trim(column_name),is_nullable,trim(data_Type),length,numeric_scale, numeric_precision, "
              "character_maximum_length, character_octet_length, trim(ifnull(column_heading,'')), "
              "trim(ifnull(column_text,'')), ordinal_position,has_default,system_column_name from qsys2")
        + CatalogModel::Separator()
        + QStringLiteral("syscolumns where table_schema = ? and table_name=? order by ordinal_position");
    const AdoRecordsetPtr rs
        = CatalogQuery::open(conn, sql, { m_libName.trimmed(), m_name.trimmed() }, 1000, CatalogQuery::Cursor::Client);
    m_columns.Clear();
    const QString key = QualName();
    if (rs->State() == adStateOpen) {
        AdoFields &f = rs->Fields();
        for (; !rs->Eof(); rs->MoveNext()) {
            const ColDefPtr c = ColDef::create();
            c->SetId(key, text(f.Item(0).Value()));
            c->setNullable(text(f.Item(1).Value()).trimmed() == QLatin1String("Y"));
            c->setDtype(text(f.Item(2).Value()));
            const QVariant lng = f.Item(3).Value();
            c->setLng(isNull(lng) ? 0 : lng.toInt());
            c->setnScale(nullable(f.Item(4).Value()));
            c->setnPrec(nullable(f.Item(5).Value()));
            c->setCMaxLng(nullable(f.Item(6).Value()));
            c->setCOctLng(nullable(f.Item(7).Value()));
            c->setHeading(text(f.Item(8).Value()));
            c->setText(text(f.Item(9).Value()));
            c->setColnum(f.Item(10).Value().toInt());
            c->setHasDefault(text(f.Item(11).Value()).trimmed() == QLatin1String("Y"));
            c->setSysName(text(f.Item(12).Value()).trimmed());
            m_columns.Add(c, c->Name());
        }
        rs->setActiveConnection(nullptr);
    }
    finishColumnLoad();
}

void TableDef::LoadColumnsADO()
{
    const auto conn = CatalogQuery::requireConnection();
    const AdoRecordsetPtr rs
        = CatalogQuery::schema(conn, adSchemaColumns, { QString(), restrictionSchema(), restrictionName(), QString() });
    m_columns.Clear();
    const QString key = QualName();
    AdoFields &f = rs->Fields();
    int counter = 0;
    for (; !rs->Eof(); rs->MoveNext()) {
        ++counter;
        const ColDefPtr c = ColDef::create();
        c->SetId(key, text(f.Item(QStringLiteral("COLUMN_NAME")).Value()));
        c->setNullable(truth(f.Item(QStringLiteral("IS_NULLABLE")).Value()));
        c->setDtype(AdoTypes::constantName(f.Item(QStringLiteral("DATA_TYPE")).Value().toInt()));
        c->setHasDefault(truth(f.Item(QStringLiteral("COLUMN_HASDEFAULT")).Value()));
        c->setDefaultValue(nullable(f.Item(QStringLiteral("COLUMN_DEFAULT")).Value()));
        c->setnScale(nullable(f.Item(QStringLiteral("NUMERIC_SCALE")).Value()));
        c->setnPrec(nullable(f.Item(QStringLiteral("NUMERIC_PRECISION")).Value()));
        const QVariant cmax = nullable(f.Item(QStringLiteral("CHARACTER_MAXIMUM_LENGTH")).Value());
        c->setCMaxLng(cmax);
        c->setLng(isNull(cmax) ? 0 : cmax.toInt());
        c->setCOctLng(nullable(f.Item(QStringLiteral("CHARACTER_OCTET_LENGTH")).Value()));
        c->setFlags(nullable(f.Item(QStringLiteral("COLUMN_FLAGS")).Value()));
        c->setDateTimePrecision(nullable(f.Item(QStringLiteral("DATETIME_PRECISION")).Value()));
        c->setHeading(text(f.Item(QStringLiteral("DESCRIPTION")).Value()));
        c->setText(c->Heading());
        const QVariant ordinal = f.Item(QStringLiteral("ORDINAL_POSITION")).Value();
        c->setColnum(isNull(ordinal) ? counter : ordinal.toInt());
        m_columns.Add(c, c->Name());
    }
    rs->Close();
    finishColumnLoad();
}

void TableDef::finishColumnLoad()
{
    m_ncols = m_columns.Count();
    if (m_ncols > 0) {
        m_columnNames.clear();
        for (const ColDefPtr &c : m_columns)
            m_columnNames << c->Name();
        m_colsByName = std::make_shared<ColumnCollection>(
            SortCollection(m_columns, [](const ColDefPtr &c) { return c->Name(); }));
    }
    m_columnsLoaded = true;
    m_whenColumnsLoaded = QDateTime::currentDateTime();
}
