// The catalog in generic ODBC mode against SQLite, which has no schemata
// rowset: every table lands in the pseudo library "<Default>".
#include "CatalogTestSession.h"
#include "ColDef.h"
#include "FKdef.h"
#include "KeyDef.h"
#include "LibDef.h"
#include "OdbcExec.h"
#include "PKDef.h"
#include "ShapedRecordset.h"
#include "SqliteCatalogTest.h"
#include "TableDef.h"
#include <ombRuntime/AdoRecordset.h>
#include <ombRuntime/DbNull.h>

#include <QTimer>

#include <gtest/gtest.h>

// The base fixture builds a SQLite database from schema(): customer with a primary key and a
// declared default, orders with no key, and a view joining the two.
class CatalogSqliteTest : public SqliteCatalogTest
{
protected:
    QStringList schema() const override
    {
        return {
            "create table customer (cust_no integer not null primary key, cust_name varchar(40) not null, "
            "city char(20), credit numeric(11,2) default 0)",
            "create table orders (order_no integer not null, cust_no integer, placed date)",
            "create view cust_orders as select c.cust_no, c.cust_name, o.order_no from customer c join orders o "
            "on o.cust_no = c.cust_no",
        };
    }
};

TEST_F(CatalogSqliteTest, WithoutSchemataTheOneLibraryIsDefaultAndLookupsNeverFail)
{
    LibraryCollection &libs = GetLibraries();
    // With no schemata rowset, the only library is the pseudo library "<Default>".
    ASSERT_EQ(libs.Count(), 1);
    EXPECT_EQ(libs.Item(1)->Name(), "<Default>");
    EXPECT_EQ(libs.Item(1)->SysName(), "<Default>");
    EXPECT_FALSE(CatalogModel::SchemasSupported());
    EXPECT_TRUE(CatalogModel::LibrariesLoaded());

    // Library lookup ignores case.
    const LibDefPtr def = GetLibrary("<DEFAULT>");
    EXPECT_EQ(def, libs.Item(1)) << "names match without regard to case";
    // Lookup by position is 1-based.
    EXPECT_EQ(GetLibrary(1), def);

    // A miss creates and registers a library named by the key, so the count rises to 2.
    const LibDefPtr other = GetLibrary("Sales");
    EXPECT_EQ(other->Name(), "Sales");
    EXPECT_EQ(other->SysName(), "Sales");
    EXPECT_EQ(GetLibraries().Count(), 2) << "a miss registers the new library";
    EXPECT_EQ(GetLibrary(2), other);
    EXPECT_EQ(GetLibrary("SALES"), other);
    // A numeric miss beyond the count creates a library named by the number, here "7".
    EXPECT_EQ(GetLibrary(7)->Name(), "7");

    // Renaming onto a registered name is refused and leaves the library
    // unregistered. (A name differing only in case is another library's, as
    // DB2 keeps TWIN and "twin" apart.)
    try {
        // Renaming to a name already registered throws DuplicateKey. Afterwards "Sales" is
        // registered under neither name, and "<Default>" still maps to def.
        other->setName("<Default>");
        FAIL() << "duplicate library name accepted";
    } catch (const OmbError &e) {
        EXPECT_EQ(e.number(), CatalogCollectionError::DuplicateKey);
    }
    EXPECT_FALSE(GetLibraries().Contains("Sales"));
    EXPECT_EQ(GetLibrary("<Default>"), def);

    // Dropping an unknown name or an out-of-range position does nothing.
    DropLibrary("no such library"); // ignored
    DropLibrary(99); // ignored
    // Removes the library that GetLibrary(7) created.
    DropLibrary("7");
    EXPECT_FALSE(GetLibraries().Contains("7"));
}

TEST_F(CatalogSqliteTest, TablesAndColumnsFromTheSchemaRowsets)
{
    const LibDefPtr lib = GetLibrary("<Default>");
    // Nothing is loaded until Tables() is first called.
    EXPECT_FALSE(lib->TablesLoaded());
    TableCollection &tables = lib->Tables();
    EXPECT_TRUE(lib->TablesLoaded());
    EXPECT_TRUE(lib->WhenTablesLoaded().isValid());
    EXPECT_FALSE(lib->LoadError().has_value());
    const QStringList names = tableNames(tables);
    EXPECT_TRUE(names.contains("customer")) << names.join(',').toStdString();
    EXPECT_TRUE(names.contains("orders"));
    EXPECT_TRUE(names.contains("cust_orders"));

    // Table lookup ignores case, but Name keeps the stored case.
    const TableDefPtr cust = lib->Table("CUSTOMER");
    ASSERT_NE(cust, nullptr);
    EXPECT_EQ(cust->Name(), "customer");
    EXPECT_EQ(cust->LibName(), "<Default>");
    EXPECT_EQ(cust->SysName(), "customer");
    EXPECT_EQ(cust->Ttype(), "TABLE");
    EXPECT_EQ(cust->Text(), "");
    // Ncols stays 0 until the columns load, and then becomes 4.
    EXPECT_EQ(cust->Ncols(), 0) << "the generic list does not know the column count";
    EXPECT_EQ(cust->Row_length(), 0);
    EXPECT_EQ(cust->QualName(), "<Default>.customer");
    EXPECT_EQ(cust->Library(), lib);
    EXPECT_EQ(lib->Table("cust_orders")->Ttype(), "VIEW");
    EXPECT_EQ(lib->Table("nothing"), nullptr);
    // The global table registry is keyed "library.table" and ignores case.
    EXPECT_EQ(CatalogModel::CatalogTables().Item("<default>.CUSTOMER"), cust);
    // The global registry holds exactly this library's tables.
    EXPECT_EQ(CatalogModel::CatalogTables().Count(), tables.Count());

    ColumnCollection &cols = cust->Columns();
    EXPECT_TRUE(cust->ColumnsLoaded());
    EXPECT_FALSE(cust->ColumnLoadError().has_value());
    EXPECT_EQ(columnNames(cols), (QStringList { "cust_no", "cust_name", "city", "credit" }));
    EXPECT_EQ(cust->Ncols(), 4);
    EXPECT_EQ(cust->ColList(), (QStringList { "cust_no", "cust_name", "city", "credit" }));

    const ColDefPtr no = cust->Column("CUST_NO");
    ASSERT_NE(no, nullptr);
    EXPECT_EQ(no->colnum(), 1);
    EXPECT_EQ(no->dtype(), "adInteger");
    EXPECT_FALSE(no->Nullable());
    // An integer has no character length, so CMaxLng is DbNull and Lng is 0.
    EXPECT_TRUE(omb::isDbNull(no->CMaxLng()));
    EXPECT_EQ(no->Lng(), 0);
    EXPECT_EQ(no->Heading(), "") << "a null description gives an empty heading";
    EXPECT_EQ(no->Text(), "");
    EXPECT_EQ(no->QualName(), "<Default>.customer.cust_no");
    EXPECT_EQ(no->Table(), cust);

    // Column by position is 1-based.
    const ColDefPtr name = cust->Column(2);
    ASSERT_NE(name, nullptr);
    EXPECT_EQ(name->Name(), "cust_name");
    EXPECT_EQ(name->dtype(), "adVarChar");
    EXPECT_EQ(name->CMaxLng().toInt(), 40);
    EXPECT_EQ(name->Lng(), 40);
    EXPECT_TRUE(cust->Column("city")->Nullable());
    // (The SQLite driver reports every column as having a default, so only the
    // declared one is checked.)
    EXPECT_TRUE(cust->Column("credit")->HasDefault());
    EXPECT_EQ(cust->Column("credit")->DefaultValue().toString(), "0");
    // A position past the four columns yields null rather than throwing.
    EXPECT_EQ(cust->Column(5), nullptr);
    EXPECT_EQ(cust->Column("nothing"), nullptr);

    const auto byName = cust->ColsByName();
    ASSERT_NE(byName, nullptr);
    // ColsByName is the same columns sorted by name.
    EXPECT_EQ(columnNames(*byName), (QStringList { "city", "credit", "cust_name", "cust_no" }));
    // Unlike Column(), FindMatches compares names exactly, so "CITY" finds nothing.
    EXPECT_EQ(cust->FindMatches("city").Count(), 1);
    EXPECT_EQ(cust->FindMatches("CITY").Count(), 0) << "match names compare exactly";

    // "cust" selects customer and cust_orders but not orders, and the match is case-sensitive; an
    // empty filter selects every table.
    EXPECT_EQ(lib->SelectedTables("cust").Count(), 2);
    EXPECT_EQ(lib->SelectedTables("CUST").Count(), 0);
    EXPECT_EQ(lib->SelectedTables("").Count(), tables.Count());
}

TEST_F(CatalogSqliteTest, FirstAccessLoadsLaterAccessesDoNotAndDropThenGetReloads)
{
    const LibDefPtr lib = GetLibrary("<Default>");
    const int before = lib->Tables().Count();
    const QDateTime when = lib->WhenTablesLoaded();
    const TableDefPtr cust = lib->Table("customer");
    ASSERT_EQ(cust->Columns().Count(), 4);
    const ColDefPtr heldColumn = cust->Column("city");

    // These schema changes come after the load, and the loaded objects do not see them.
    ASSERT_TRUE(m_exec->exec("create table later (x integer)"));
    ASSERT_TRUE(m_exec->exec("alter table customer add column added integer"));
    EXPECT_EQ(lib->Tables().Count(), before);
    EXPECT_EQ(lib->Table("later"), nullptr);
    EXPECT_EQ(lib->WhenTablesLoaded(), when);
    EXPECT_EQ(cust->Columns().Count(), 4) << "loaded columns stay as they were read";

    // Clearing empties the list for good: the object never loads twice.
    lib->ClearTables();
    EXPECT_FALSE(lib->TablesLoaded());
    EXPECT_EQ(lib->Tables().Count(), 0);
    EXPECT_EQ(lib->Table("customer"), nullptr);
    EXPECT_EQ(CatalogModel::CatalogTables().Count(), 0);
    EXPECT_FALSE(cust->ColumnsLoaded()) << "dropping a table clears its columns";
    // The held pointer keeps the column alive, but its link to the dropped table is gone.
    EXPECT_EQ(heldColumn->Table(), nullptr) << "the column's table is no longer registered";
    EXPECT_EQ(heldColumn->Name(), "city") << "a window keeps the objects it holds";

    // Only dropping and getting again yields a new object that reads the catalog afresh.
    DropLibrary("<Default>");
    EXPECT_FALSE(GetLibraries().Contains("<Default>"));
    const LibDefPtr fresh = GetLibrary("<Default>");
    EXPECT_NE(fresh, lib);
    // before + 1 counts the table "later".
    EXPECT_EQ(fresh->Tables().Count(), before + 1);
    const TableDefPtr freshCust = fresh->Table("customer");
    ASSERT_NE(freshCust, nullptr);
    EXPECT_NE(freshCust, cust);
    // Five columns: the original four plus "added".
    EXPECT_EQ(freshCust->Columns().Count(), 5);
    EXPECT_EQ(CatalogModel::CatalogTables().Item("<Default>.customer"), freshCust);
    EXPECT_EQ(CatalogModel::CatalogTables().Count(), fresh->Tables().Count());

    // The columns of a table can be reloaded in place.
    ASSERT_TRUE(m_exec->exec("alter table customer add column added2 integer"));
    // RefreshColumns reloads on the same object, picking up added2 for six columns.
    freshCust->RefreshColumns();
    EXPECT_EQ(freshCust->Columns().Count(), 6);
    EXPECT_EQ(freshCust->Ncols(), 6);
}

TEST_F(CatalogSqliteTest, AColumnLoadThatFindsNothingLeavesNoColumnsAndNoSortedList)
{
    // ghost exists in the catalog object only. Its column load finds no rows but still counts as
    // loaded, and the Ncols of 3 set beforehand is reset to 0.
    const TableDefPtr ghost = TableDef::create();
    ghost->SetId("<Default>", "ghost");
    ghost->setNcols(3);
    EXPECT_EQ(ghost->Columns().Count(), 0);
    EXPECT_TRUE(ghost->ColumnsLoaded());
    EXPECT_EQ(ghost->Ncols(), 0);
    EXPECT_EQ(ghost->ColsByName(), nullptr);
    EXPECT_TRUE(ghost->ColList().isEmpty());
    ghost->ClearColumns();
    // ColsByName stays null after an empty load, but after ClearColumns it is an empty list.
    ASSERT_NE(ghost->ColsByName(), nullptr) << "cleared columns leave an empty sorted list";
    EXPECT_EQ(ghost->ColsByName()->Count(), 0);
}

TEST_F(CatalogSqliteTest, FailingLoadsLeaveEmptyCollectionsAndAnError)
{
    const LibDefPtr lib = GetLibrary("<Default>");
    // With the connection closed, the table load fails: the error is kept and the list is not
    // marked loaded.
    m_ctx.connection()->Close();
    EXPECT_EQ(lib->Tables().Count(), 0);
    EXPECT_FALSE(lib->TablesLoaded());
    ASSERT_TRUE(lib->LoadError().has_value());
    EXPECT_FALSE(lib->LoadError()->description().isEmpty());
    EXPECT_EQ(lib->Table("customer"), nullptr);

    // The failed object does not query again, even when the connection is back.
    m_ctx.open(QStringLiteral("Provider=MSDASQL;DSN=%1;UID=;PWD=;").arg(dsn()));
    // A failed table load is not retried by the same object, even after reconnecting; only a fresh
    // object from drop and get reloads.
    EXPECT_EQ(lib->Tables().Count(), 0);
    DropLibrary("<Default>");
    const LibDefPtr fresh = GetLibrary("<Default>");
    ASSERT_NE(fresh->Table("customer"), nullptr);
    EXPECT_FALSE(fresh->LoadError().has_value());

    // A failing column load is tried again at the next access.
    const TableDefPtr cust = fresh->Table("customer");
    m_ctx.connection()->Close();
    // Unlike tables, a failed column load is retried at the next access, and it succeeds once the
    // connection is back.
    EXPECT_EQ(cust->Columns().Count(), 0);
    EXPECT_FALSE(cust->ColumnsLoaded());
    EXPECT_TRUE(cust->ColumnLoadError().has_value());
    EXPECT_EQ(cust->Column("cust_no"), nullptr);
    m_ctx.open(QStringLiteral("Provider=MSDASQL;DSN=%1;UID=;PWD=;").arg(dsn()));
    EXPECT_EQ(cust->Columns().Count(), 4);
    EXPECT_FALSE(cust->ColumnLoadError().has_value());
}

TEST_F(CatalogSqliteTest, NoConnectionGivesTheDefaultLibraryAndEmptyLists)
{
    m_ctx.connection()->Close();
    // With no main connection at all, the library list still yields "<Default>", but its table
    // load fails with an error.
    m_ctx.session->setMainConnection(nullptr);
    EXPECT_EQ(GetLibraries().Count(), 1);
    const LibDefPtr lib = GetLibrary("<Default>");
    EXPECT_EQ(lib->Tables().Count(), 0);
    EXPECT_TRUE(lib->LoadError().has_value());
}

TEST_F(CatalogSqliteTest, HostModeAgainstAGenericSourceFailsCleanly)
{
    // The host cross-reference does not exist here: the load must fail, close
    // its progress window and leave the list empty and not loaded.
    m_ctx.session->setAS400SpecificMode(true);
    const LibDefPtr lib = GetLibrary("DEMOLIB");
    EXPECT_EQ(lib->Tables().Count(), 0);
    EXPECT_FALSE(lib->TablesLoaded());
    EXPECT_TRUE(lib->LoadError().has_value());
    // The failed load opened exactly one progress sink, closed it, and ended with a "finished"
    // event.
    EXPECT_EQ(m_ctx.progress->sinks, 1);
    EXPECT_FALSE(m_ctx.progress->open);
    EXPECT_EQ(m_ctx.progress->events.last(), "finished");
    // A second access starts no new load, so no second sink appears.
    lib->Tables();
    EXPECT_EQ(m_ctx.progress->sinks, 1) << "a failed load is not repeated by the same object";
}

TEST_F(CatalogSqliteTest, OddNamesReachTheCatalogIntactAndRestrictExactly)
{
    // Unquoted, the first table is named we'ird "t", with columns o'col and x%y.
    ASSERT_TRUE(m_exec->execAll({
        R"(create table "we'ird ""t""" ("o'col" integer, "x%y" varchar(5)))",
        // "a_b" as a pattern would also match "axb"; the column lookup must not mix them.
        "create table a_b (only_ab integer)",
        "create table axb (only_axb integer, second integer)",
    })) << m_exec->lastError().toStdString();

    const LibDefPtr lib = GetLibrary("<Default>");
    const TableDefPtr odd = lib->Table(R"(we'ird "t")");
    ASSERT_NE(odd, nullptr) << tableNames(lib->Tables()).join('|').toStdString();
    EXPECT_EQ(columnNames(odd->Columns()), (QStringList { "o'col", "x%y" }));
    // Column lookup ignores case even with an apostrophe, and QualName joins the raw names without
    // quoting.
    EXPECT_EQ(odd->Column("O'COL")->QualName(), R"(<Default>.we'ird "t".o'col)");

    // The underscore is a pattern wildcard, so a_b must receive only its own column and not axb's.
    EXPECT_EQ(columnNames(lib->Table("a_b")->Columns()), QStringList { "only_ab" });
    EXPECT_EQ(columnNames(lib->Table("axb")->Columns()), (QStringList { "only_axb", "second" }));

    // The match predicate built from a name with an apostrophe stays one predicate.
    const QString predicate = odd->Column("o'col")->SQLEqvExpr();
    const QVariant hits = m_exec->scalar(
        "select count(*) from (select 'o''col' as column_name union all select 'x' union all select 'o') where "
        + predicate);
    EXPECT_EQ(hits.toInt(), 1) << predicate.toStdString();
}

TEST_F(CatalogSqliteTest, KeysWithoutSchemasOrConstraintNames)
{
    // The tables are: warehouse with a unique index, bin with a composite primary key and a named
    // foreign key, stock with a composite cascading key to bin, and move with two unnamed keys to
    // warehouse.
    ASSERT_TRUE(m_exec->execAll({
        "create table warehouse (wh_no integer primary key, wh_name varchar(30) not null)",
        "create unique index wh_by_name on warehouse (wh_name)",
        "create table bin (wh_no integer not null, bin_no smallint not null, aisle char(3), primary key (wh_no, "
        "bin_no), constraint fk_wh foreign key (wh_no) references warehouse(wh_no))",
        "create table stock (stock_no integer primary key, wh_no integer not null, bin_no smallint not null, "
        "foreign key (wh_no, bin_no) references bin(wh_no, bin_no) on delete cascade)",
        // Two nameless keys of one table to the same table stay two keys.
        "create table move (move_no integer primary key, from_wh integer references warehouse(wh_no), to_wh integer "
        "references warehouse(wh_no))",
    })) << m_exec->lastError().toStdString();

    const LibDefPtr lib = GetLibrary("<Default>");
    const TableDefPtr warehouse = lib->Table("warehouse");
    const TableDefPtr bin = lib->Table("bin");
    const TableDefPtr stock = lib->Table("stock");
    ASSERT_TRUE(warehouse && bin && stock);

    // On failure, the message shows the key load error if there is one.
    ASSERT_NE(bin->PrimaryKey(), nullptr)
        << (bin->KeyLoadError() ? bin->KeyLoadError()->description().toStdString() : "");
    EXPECT_EQ(bin->PrimaryKey()->ColList(), (QStringList { "wh_no", "bin_no" }));
    EXPECT_EQ(bin->PrimaryKey()->LibName, "<Default>");
    EXPECT_EQ(bin->PrimaryKey()->TblDef(), bin);
    ASSERT_EQ(stock->Foreignkeys().Count(), 1);
    const FKdefPtr toBin = stock->Foreignkeys().Item(1);
    EXPECT_EQ(toBin->ColList(), (QStringList { "wh_no", "bin_no" }));
    EXPECT_EQ(toBin->PrimaryTable(), bin);
    // PrimaryColumn(2) is the referenced column paired with the key's second column.
    EXPECT_EQ(toBin->PrimaryColumn(2), "bin_no");
    EXPECT_EQ(toBin->DeleteRule.toString(), "CASCADE");
    EXPECT_EQ(bin->Relatedkeys().Count(), 1);
    EXPECT_EQ(lib->Table("move")->Foreignkeys().Count(), 2);
    // stock references bin and not warehouse, so warehouse's related keys are bin's plus move's
    // two.
    EXPECT_EQ(warehouse->Relatedkeys().Count(), 3) << "bin, and move twice";

    const KeyDefPtr byName = warehouse->Keys().Item(QStringLiteral("wh_by_name"));
    ASSERT_NE(byName, nullptr);
    EXPECT_TRUE(byName->Unique);
    EXPECT_EQ(byName->IndexLib, "<Default>");
    EXPECT_EQ(byName->ColList(), QStringList { "wh_name" });

    // The parent has one row per index, at least the primary key and wh_by_name. Its first row is
    // the primary key, and Child(1) lists that index's columns.
    ShapedRecordset set = warehouse->IndexSetRS();
    AdoRecordset &parent = *set.Parent();
    ASSERT_GE(parent.RecordCount(), 2);
    EXPECT_EQ(parent.Fields().Item(QStringLiteral("PRIMARY")).Value().toString(), "Y");
    EXPECT_EQ(set.Child(1)->Fields().Item(QStringLiteral("COLUMN_NAME")).Value().toString(), "wh_no");
    EXPECT_EQ(set.Child(1)->Fields().Item(QStringLiteral("DATA_TYPE")).Value().toString().trimmed(), "adInteger");

    ShapedRecordset rel = bin->RelationshipRS();
    QStringList relations;
    AdoRecordset &rp = *rel.Parent();
    // Child() is read at each parent row and gives that relation's column count: bin's one-column
    // key to warehouse, then stock's two-column key to bin.
    for (rp.MoveFirst(); !rp.Eof(); rp.MoveNext())
        relations << rp.Fields().Item(QStringLiteral("RELATION_TYPE")).Value().toString() + " "
                + rp.Fields().Item(QStringLiteral("TABLE_NAME")).Value().toString() + " "
                + QString::number(rel.Child()->RecordCount());
    EXPECT_EQ(relations, (QStringList { "Foreign warehouse 1", "Primary stock 2" }));
}

TEST_F(CatalogSqliteTest, ColumnMatchQueryShapesInGenericMode)
{
    const TableDefPtr cust = GetLibrary("<Default>")->Table("customer");
    ASSERT_NE(cust, nullptr);
    // Every query shares this head, which excludes the table itself by library and name.
    const QString head = "select distinct a.table_schema,a.table_name,a.column_name from INFORMATION_SCHEMA.columns a "
                         "left join INFORMATION_SCHEMA.tables b on (a.table_schema=b.table_schema and a.table_name = "
                         "b.table_name) where (a.table_schema <> '<Default>' or a.table_name <> 'customer') ";
    const QString tail = " order by a.table_schema,a.table_name";
    // A single column gives a bare equality with no grouping parentheses.
    EXPECT_EQ(cust->MatchQuery1(std::nullopt, std::nullopt, QStringList { "city" }),
        head + " and column_name = 'city' " + tail);
    // A single schema uses "=", several tables use an in-list with the apostrophe doubled, and
    // several columns are ORed in parentheses.
    EXPECT_EQ(cust->MatchQuery1(QStringList { "S1" }, QStringList { "T1", "T'2" }, QStringList { "city", "credit" }),
        head
            + " and a.table_schema  = 'S1'  and a.table_name  in ('T1','T''2')  and ((column_name = 'city' ) or "
              "(column_name = 'credit' ))"
            + tail);
    // No column list means every column of the table.
    const QString all = cust->MatchQuery1(std::nullopt, std::nullopt, std::nullopt);
    EXPECT_TRUE(all.contains("((column_name = 'cust_no' ) or (column_name = 'cust_name' ) or (column_name = 'city' ) "
                             "or (column_name = 'credit' ))"))
        << all.toStdString();
    // An empty column list gives "1 = 0", which matches nothing.
    EXPECT_EQ(cust->MatchQuery1(std::nullopt, std::nullopt, QStringList {}), head + " and 1 = 0" + tail)
        << "no column matches nothing";

    // With SkipCharCount 2, the predicate drops two leading characters from both sides: "city" is
    // compared as "ty", taking the substring from position 3 for the trimmed length minus 2.
    m_ctx.session.changeOptions([](SessionOptions &o) { o.SkipCharCount = 2; });
    EXPECT_EQ(cust->Column("city")->SQLEqvExpr(), "substring(column_name,3,length(trim(column_name))-2) = 'ty' ");
}

TEST_F(CatalogSqliteTest, AWholeLibraryLoadGivesWhatLazyLoadsGiveAndRefusesASecondRunWhileItYields)
{
    ASSERT_TRUE(m_exec->execAll({
        "create table parent (id integer primary key, label varchar(10))",
        "create table child (cid integer primary key, pid integer references parent(id), note text)",
        "create index child_by_parent on child (pid)",
    })) << m_exec->lastError().toStdString();

    QStringList lazy;
    // This snapshot is made with per-table lazy loads. The library is then dropped, so the bulk
    // load runs on a fresh object for comparison.
    for (const TableDefPtr &t : GetLibrary("<Default>")->Tables())
        lazy << t->Name() + ":" + columnNames(t->Columns()).join(',') + ":" + QString::number(t->Keys().Count());
    DropLibrary("<Default>");

    const LibDefPtr lib = GetLibrary("<Default>");
    lib->Tables();
    bool secondRun = true;
    // The zero-delay timer fires while the bulk load yields to the event loop, so this second call
    // overlaps the first and must return false at once.
    QTimer::singleShot(0, [&] { secondRun = lib->LoadAllKeys(); });
    RecordedProgress progress;
    ASSERT_TRUE(lib->LoadAllKeys(&progress));
    EXPECT_FALSE(secondRun) << "a second run while the first yields returns at once";
    // The last progress step reports n of n, where n is the table count.
    EXPECT_EQ(progress.steps.last(), qMakePair(qint64(lazy.size()), qint64(lazy.size())));
    QStringList bulk;
    for (const TableDefPtr &t : lib->Tables()) {
        EXPECT_TRUE(t->ColumnsLoaded());
        EXPECT_TRUE(t->KeysLoaded());
        bulk << t->Name() + ":" + columnNames(t->Columns()).join(',') + ":" + QString::number(t->Keys().Count());
    }
    EXPECT_EQ(bulk, lazy);
    EXPECT_EQ(lib->Table("customer")->Column("credit")->colnum(), 4);

    // A library dropped while the load yields ends the load.
    DropLibrary("<Default>");
    const LibDefPtr again = GetLibrary("<Default>");
    again->Tables();
    // The drop fires while the load yields, so LoadAllColumns returns false.
    QTimer::singleShot(0, [] { DropLibrary("<Default>"); });
    EXPECT_FALSE(again->LoadAllColumns());
}

// The columns rowset reads repeated names (catalog, schema, table, type) once
// per change: names longer than the read buffer, names that differ only past
// it or in their last letter, and long defaults each reach their own columns.
TEST_F(CatalogSqliteTest, AWholeLibraryLoadKeepsLongAndNearlyEqualNamesApart)
{
    // The 600-character stem gives table and column names that differ only in their last letter
    // after a long shared prefix. Every column also carries a 1500-character default.
    const QString stem = QString(600, QLatin1Char('w'));
    const QString longDefault = QString(1500, QLatin1Char('d'));
    const struct
    {
        QString table;
        QStringList columns;
    } cases[] = {
        { stem + "a", { "a1", "a2" } },
        { stem + "b", { "b1" } },
        { "pair1", { "p1", "p2", "p3" } },
        { "pair2", { "q1" } },
        { "single", { stem + "c" } },
    };
    for (const auto &c : cases) {
        QStringList defs;
        for (const QString &col : c.columns)
            defs << "\"" + col + "\" varchar(20) default '" + longDefault + "'";
        ASSERT_TRUE(m_exec->execAll({ "create table \"" + c.table + "\" (" + defs.join(',') + ")" }))
            << m_exec->lastError().toStdString();
    }

    const LibDefPtr lib = GetLibrary("<Default>");
    ASSERT_TRUE(lib->LoadAllColumns());
    for (const auto &c : cases) {
        const TableDefPtr t = lib->Table(c.table);
        ASSERT_NE(t, nullptr) << c.table.left(20).toStdString();
        EXPECT_TRUE(t->ColumnsLoaded());
        EXPECT_EQ(columnNames(t->Columns()), c.columns) << c.table.left(20).toStdString();
        for (const ColDefPtr &col : t->Columns()) {
            EXPECT_EQ(col->Table(), t);
            EXPECT_EQ(col->dtype(), "adVarChar");
            EXPECT_EQ(col->CMaxLng().toInt(), 20);
            EXPECT_TRUE(col->DefaultValue().toString().contains(longDefault));
        }
    }

    // The rowset itself: each row names its own table.
    const AdoRecordsetPtr rs
        = m_ctx.connection()->OpenSchema(adSchemaColumns, { QVariant(), QVariant(), QVariant(), QVariant() });
    QStringList rows;
    for (; !rs->Eof(); rs->MoveNext()) {
        const QString table = rs->Fields().Item(QStringLiteral("TABLE_NAME")).Value().toString();
        // Only this test's tables are kept. Stem names are shortened to their last letter, and
        // column names to their last two characters, so stem + "c" reads "wc".
        if (table.startsWith(stem) || table.startsWith("pair") || table == "single")
            rows << (table.startsWith(stem) ? "stem+" + table.mid(stem.size()) : table) + "."
                    + rs->Fields().Item(QStringLiteral("COLUMN_NAME")).Value().toString().right(2);
    }
    // Sorting makes the check independent of the rowset's order.
    rows.sort();
    EXPECT_EQ(rows,
        (QStringList {
            "pair1.p1", "pair1.p2", "pair1.p3", "pair2.q1", "single.wc", "stem+a.a1", "stem+a.a2", "stem+b.b1" }));
}
