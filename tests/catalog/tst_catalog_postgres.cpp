// The catalog in generic ODBC mode on PostgreSQL as a plain data source (the
// host stand-in's server reached directly, without its DB2 front end): schemas
// are libraries, keys come from the schema rowsets, and a source whose schemata
// rowset fails keeps every table in "<Default>".
#include "CatalogQuery.h"
#include "CatalogTestSession.h"
#include "ColDef.h"
#include "FKdef.h"
#include "HostOdbcTest.h"
#include "KeyDef.h"
#include "LibDef.h"
#include "OdbcExec.h"
#include "PKDef.h"
#include "ShapedRecordset.h"
#include "TableDef.h"
#include <ombRuntime/AdoRecordset.h>

#include <QFile>
#include <QRegularExpression>

#include <gtest/gtest.h>

namespace {

// A value of the host's env file (the environment wins).
QString hostSetting(const char *name)
{
    // The environment variable takes precedence, but only when it is set to a non-empty value; an
    // empty one falls through to the env file.
    const QByteArray env = qgetenv(name);
    if (!env.isEmpty())
        return QString::fromLocal8Bit(env);
    // An unreadable env file gives an empty string, which then goes into the connection string as
    // an empty field instead of stopping the test.
    QFile f(OdbcTestEnv::hostEnvFile());
    if (!f.open(QIODevice::ReadOnly | QIODevice::Text))
        return QString();
    // The name must start at a word boundary and the value runs to the next whitespace; the first
    // match in the file wins. For example, with name PGPORT, "PGPORT=1234 X=1" yields "1234",
    // while "MY_PGPORT=9" does not match, because the underscore leaves no boundary.
    const QRegularExpression re(QStringLiteral("\\b%1=(\\S+)").arg(QLatin1String(name)));
    return re.match(QString::fromUtf8(f.readAll())).captured(1);
}

} // namespace

// Builds two schemas on the host's PostgreSQL server, each with its own table named item, then
// prepares a catalog session in generic ODBC mode. Each test opens that session itself, so it can
// change the session first.
class CatalogPostgresTest : public HostOdbcTest
{
protected:
    void SetUp() override
    {
        HostOdbcTest::SetUp();
        // When the base fixture skips or fails, the members stay null, and TearDown guards each
        // one for that case.
        if (IsSkipped() || HasFatalFailure())
            return;
        m_connectionString
            = QStringLiteral("Driver={PostgreSQL Unicode};Servername=127.0.0.1;Port=%1;Database=%2;"
                             "UID=%3;PWD=%4;")
                  .arg(hostSetting("OMBRIX_HOST_PGPORT"), hostSetting("OMBRIX_HOST_DB"), user(), password());
        // m_exec is a connection separate from the catalog session. It runs the DDL here and the
        // direct queries in the tests, so catalog round-trip counts never include its statements.
        m_exec = std::make_unique<OdbcExec>(m_connectionString);
        ASSERT_TRUE(m_exec->connected()) << m_exec->lastError().toStdString();
        // Dropping first lets a run that aborted earlier start clean. The tables cover one name in
        // two schemas, a foreign key to a unique non-primary column, a descending composite index,
        // a table with only a unique key, and a table name containing an apostrophe.
        ASSERT_TRUE(m_exec->execAll({
            "drop schema if exists gena cascade",
            "drop schema if exists genb cascade",
            "create schema gena",
            "create schema genb",
            "create table gena.item (id integer primary key, name varchar(20) not null unique)",
            "create table genb.item (code char(4) primary key, qty integer)",
            "create table gena.lot (lot_no integer primary key, item_id integer references gena.item(id), "
            "item_name varchar(20) references gena.item(name))",
            "create index lot_by_item on gena.lot (item_id desc, lot_no)",
            // Referenced through a unique key only: no primary key.
            "create table genb.code_list (code char(4) not null unique, label varchar(30))",
            "create table genb.usage (use_no integer primary key, code char(4) references genb.code_list(code))",
            "create table genb.\"o'hara\" (hara_no integer, item_id integer)",
        })) << m_exec->lastError().toStdString();
        // AS400-specific mode is off, so libraries and keys come from the ODBC schema rowsets and
        // not from the host's cross-reference.
        m_ctx = std::make_unique<CatalogTestSession>();
        m_ctx->session->setAS400SpecificMode(false);
    }
    void TearDown() override
    {
        // Only an open connection is closed; the session is reset before the schemas are dropped.
        if (m_ctx && m_ctx->connection() && m_ctx->connection()->State())
            m_ctx->connection()->Close();
        m_ctx.reset();
        if (m_exec)
            m_exec->execAll({ "drop schema if exists gena cascade", "drop schema if exists genb cascade" });
        m_exec.reset();
    }

    // Opening is deferred so a test can swap the main connection before the first open, as the
    // tests without schemata do.
    void open() { m_ctx->open(m_connectionString); }

    QString m_connectionString;
    std::unique_ptr<OdbcExec> m_exec;
    std::unique_ptr<CatalogTestSession> m_ctx;
};

TEST_F(CatalogPostgresTest, SchemasAreLibrariesWithTheirOwnTablesColumnsAndKeys)
{
    open();
    const LibDefPtr a = GetLibrary("gena");
    // Schema support is checked only after the first library lookup has listed the libraries
    // through the schemata rowset.
    ASSERT_TRUE(CatalogModel::SchemasSupported());
    ASSERT_EQ(a->Name(), "gena") << "listed by the schemata rowset";
    const TableDefPtr itemA = a->Table("item");
    const TableDefPtr itemB = GetLibrary("genb")->Table("item");
    ASSERT_NE(itemA, nullptr);
    ASSERT_NE(itemB, nullptr);
    EXPECT_EQ(columnNames(itemA->Columns()), (QStringList { "id", "name" }));
    EXPECT_EQ(columnNames(itemB->Columns()), (QStringList { "code", "qty" }));
    // Column lookup ignores case, so "ID" finds "id", and a PostgreSQL integer reads as adInteger.
    EXPECT_EQ(itemA->Column("ID")->dtype(), "adInteger");

    ASSERT_NE(itemA->PrimaryKey(), nullptr);
    EXPECT_EQ(itemA->PrimaryKey()->ColList(), QStringList { "id" });
    EXPECT_EQ(itemA->PrimaryKey()->TblDef(), itemA);
    EXPECT_EQ(itemB->PrimaryKey()->ColList(), QStringList { "code" });
    QStringList indexes;
    // Each index is recorded as its name plus "!" when unique. The expected order is the
    // primary-key index first, then the index backing the unique name column; both use
    // PostgreSQL's default constraint index names.
    for (const KeyDefPtr &k : itemA->Keys())
        indexes << k->IndexName + (k->Unique ? "!" : "");
    EXPECT_EQ(indexes, (QStringList { "item_pkey!", "item_name_key!" }));

    const TableDefPtr lot = a->Table("lot");
    const KeyDefPtr byItem = lot->Keys().Item(QStringLiteral("lot_by_item"));
    ASSERT_NE(byItem, nullptr);
    EXPECT_EQ(byItem->ColList(), (QStringList { "item_id", "lot_no" }));
    // Collation positions are 1-based: item_id, declared desc, reads 2, and lot_no, left
    // ascending, reads 1.
    EXPECT_EQ(byItem->Collation(1), 2);
    EXPECT_EQ(byItem->Collation(2), 1);
    EXPECT_EQ(byItem->IndexLib, "gena");
    EXPECT_EQ(byItem->IndexType, "IX");
    // lot has two foreign keys, item_id to item.id and item_name to item.name; the second
    // references a unique key and not the primary key.
    ASSERT_EQ(lot->Foreignkeys().Count(), 2);
    EXPECT_EQ(lot->Foreignkeys().Item(QStringLiteral("lot_item_name_fkey"))->PrimaryTable(), itemA);
    // Both foreign keys of lot point at gena.item, so it sees two related keys.
    EXPECT_EQ(itemA->Relatedkeys().Count(), 2);

    // The parent holds one row per relation, and Child(1) holds the column rows of the first one.
    // Its column "id" shows that the item_id relation comes first.
    ShapedRecordset rel = lot->RelationshipRS();
    ASSERT_EQ(rel.Parent()->RecordCount(), 2);
    EXPECT_EQ(rel.Parent()->Fields().Item(QStringLiteral("TABLE_NAME")).Value().toString(), "item");
    EXPECT_EQ(rel.Child(1)->Fields().Item(QStringLiteral("COLUMN_NAME")).Value().toString(), "id");
}

TEST_F(CatalogPostgresTest, KeysThatReferenceAUniqueKeyAreFoundWithoutAPrimaryKey)
{
    open();
    const LibDefPtr b = GetLibrary("genb");
    const TableDefPtr codes = b->Table("code_list");
    ASSERT_NE(codes, nullptr);
    // code_list has only a unique constraint, so no primary key is built for it. Its related key
    // must still be found.
    EXPECT_EQ(codes->PrimaryKey(), nullptr);
    ASSERT_EQ(codes->Relatedkeys().Count(), 1);
    // Collection items are 1-based.
    EXPECT_EQ(codes->Relatedkeys().Item(1)->ForeignTable(), b->Table("usage"));

    // The relation names the referenced unique column, as the key does.
    ShapedRecordset rel = b->Table("usage")->RelationshipRS();
    ASSERT_EQ(rel.Parent()->RecordCount(), 1);
    EXPECT_EQ(rel.Parent()->Fields().Item(QStringLiteral("TABLE_NAME")).Value().toString(), "code_list");
    EXPECT_EQ(rel.Child(1)->Fields().Item(QStringLiteral("COLUMN_NAME")).Value().toString(), "code");
}

TEST_F(CatalogPostgresTest, WithoutSchemataTwoTablesOfOneNameBothLoadIntoDefault)
{
    // The schemata rowset fails (no connection yet): every table goes to "<Default>".
    m_ctx->session->setMainConnection(AdoConnection::create());
    ASSERT_EQ(GetLibraries().Count(), 1);
    ASSERT_FALSE(CatalogModel::SchemasSupported());
    open();

    const LibDefPtr def = GetLibrary("<Default>");
    // Called only for its side effect of loading the table list.
    def->Tables();
    ASSERT_FALSE(def->LoadError().has_value()) << def->LoadError()->description().toStdString();
    EXPECT_TRUE(def->TablesLoaded()) << "the load finishes";
    const TableDefPtr first = def->Table("item");
    // The gena table keeps the bare name. The genb table of the same name is qualified as
    // "genb.item", while SysName keeps "item" and SourceSchema records where it came from.
    const TableDefPtr second = def->Table("genb.item");
    ASSERT_NE(first, nullptr);
    ASSERT_NE(second, nullptr);
    EXPECT_EQ(first->SourceSchema(), "gena");
    EXPECT_EQ(second->SourceSchema(), "genb");
    EXPECT_EQ(second->SysName(), "item");
    EXPECT_EQ(second->QualName(), "<Default>.genb.item");

    EXPECT_EQ(columnNames(first->Columns()), (QStringList { "id", "name" }));
    EXPECT_EQ(columnNames(second->Columns()), (QStringList { "code", "qty" }));
    EXPECT_FALSE(second->ColumnLoadError().has_value());
    ASSERT_NE(second->PrimaryKey(), nullptr);
    EXPECT_EQ(second->PrimaryKey()->ColList(), QStringList { "code" });
    EXPECT_EQ(second->PrimaryKey()->TblDef(), second);
    // genb.item has no index other than its primary key, so that key is the only one.
    EXPECT_EQ(second->Keys().Count(), 1);

    // Keys name their tables as the library does.
    const TableDefPtr lot = def->Table("lot");
    ASSERT_EQ(lot->Foreignkeys().Count(), 2);
    // Within "<Default>", gena.item is the table named "item", and every foreign key of lot
    // resolves to it.
    for (const FKdefPtr &fk : lot->Foreignkeys()) {
        EXPECT_EQ(fk->PrimaryLibName, "<Default>");
        EXPECT_EQ(fk->PrimaryTable(), first);
        EXPECT_EQ(fk->ForeignTable(), lot);
    }
}

TEST_F(CatalogPostgresTest, AWholeLibraryReadsItsColumnsInOneQuery)
{
    open();
    const LibDefPtr b = GetLibrary("genb");
    const int tables = b->Tables().Count();
    // genb holds item, code_list, usage and o'hara.
    ASSERT_EQ(tables, 4);
    // The difference in roundTrips counts the catalog queries made between two marks.
    qint64 mark = CatalogQuery::roundTrips();
    ASSERT_TRUE(b->LoadAllColumns());
    // One columns query serves the whole library, not one per table.
    EXPECT_EQ(CatalogQuery::roundTrips() - mark, 1);
    EXPECT_EQ(columnNames(b->Table("item")->Columns()), (QStringList { "code", "qty" }));
    EXPECT_EQ(columnNames(b->Table("o'hara")->Columns()), (QStringList { "hara_no", "item_id" }));
    // colnum is 1-based: qty is the second column.
    EXPECT_EQ(b->Table("item")->Column("qty")->colnum(), 2);
    mark = CatalogQuery::roundTrips();
    ASSERT_TRUE(b->LoadAllKeys());
    // Keys cost four queries per table, 16 here.
    EXPECT_EQ(CatalogQuery::roundTrips() - mark, 4 * tables) << "the indexes rowset comes per table";
    EXPECT_EQ(b->Table("usage")->Foreignkeys().Count(), 1);
}

TEST_F(CatalogPostgresTest, WithoutSchemataAWholeLoadKeepsTablesOfOneNameApart)
{
    // Same unopened-connection setup as the other "<Default>" test, but here the bulk column load
    // must also assign columns by source schema and not by bare name.
    m_ctx->session->setMainConnection(AdoConnection::create());
    // Lists the libraries while the connection is still unopened.
    GetLibraries();
    open();
    const LibDefPtr def = GetLibrary("<Default>");
    ASSERT_TRUE(def->LoadAllColumns());
    EXPECT_EQ(columnNames(def->Table("item")->Columns()), (QStringList { "id", "name" }));
    EXPECT_EQ(columnNames(def->Table("genb.item")->Columns()), (QStringList { "code", "qty" }));
}

TEST_F(CatalogPostgresTest, ColumnMatchQueryFindsOtherTablesAndNeverTheTableItself)
{
    open();
    const TableDefPtr lot = GetLibrary("gena")->Table("lot");
    ASSERT_NE(lot, nullptr);
    // item_id exists in both lot and o'hara. lot is in the table list but excluded by the
    // schema/name clause, so only genb.o'hara.item_id remains.
    const QString sql = lot->MatchQuery1(std::nullopt, QStringList { "o'hara", "lot" }, QStringList { "item_id" });
    EXPECT_TRUE(sql.contains("(a.table_schema <> 'gena' or a.table_name <> 'lot') ")) << sql.toStdString();
    // The apostrophe is doubled in the SQL literal.
    EXPECT_TRUE(sql.contains(" and a.table_name  in ('o''hara','lot') ")) << sql.toStdString();
    const auto found = m_exec->query(sql);
    ASSERT_TRUE(m_exec->lastError().isEmpty()) << m_exec->lastError().toStdString();
    ASSERT_EQ(found.size(), 1);
    EXPECT_EQ(
        found[0][0].toString() + "." + found[0][1].toString() + "." + found[0][2].toString(), "genb.o'hara.item_id");

    // Every column of the table, in any library.
    const auto all = m_exec->query(lot->MatchQuery1(QStringList { "gena", "genb" }, std::nullopt, std::nullopt));
    ASSERT_TRUE(m_exec->lastError().isEmpty()) << m_exec->lastError().toStdString();
    QStringList tables;
    for (const auto &row : all)
        tables << row[1].toString() + "." + row[2].toString();
    EXPECT_EQ(tables, (QStringList { "o'hara.item_id" }));

    // An empty list restricts nothing; a name that is no column is refused.
    EXPECT_FALSE(lot->MatchQuery1(QStringList {}, std::nullopt, QStringList { "lot_no" }).contains(" in ("));
    // A column that lot does not have is refused with an OmbError, not ignored.
    EXPECT_THROW(lot->MatchQuery1(std::nullopt, std::nullopt, QStringList { "nosuch" }), OmbError);
}

TEST_F(CatalogPostgresTest, EachKindIsReadOnceOnFirstAccess)
{
    open();
    const LibDefPtr a = GetLibrary("gena");
    qint64 mark = CatalogQuery::roundTrips();
    const TableDefPtr lot = a->Table("lot");
    // Looking up a table issues the tables rowset once.
    EXPECT_EQ(CatalogQuery::roundTrips() - mark, 1) << "the tables rowset";
    mark = CatalogQuery::roundTrips();
    lot->Foreignkeys();
    // The first key access pulls five rowsets together.
    EXPECT_EQ(CatalogQuery::roundTrips() - mark, 5) << "columns, indexes, primary key, referencing and own keys";
    mark = CatalogQuery::roundTrips();
    lot->Keys();
    lot->PrimaryKey();
    lot->Relatedkeys();
    lot->Columns();
    lot->IndexSetRS();
    lot->AllKeyColumns(true, true, true);
    // Everything read above is cached, so none of these accesses queries again.
    EXPECT_EQ(CatalogQuery::roundTrips(), mark);
}
