// The catalog against the AS/400 host stand-in: the host table list from the
// cross-reference file and the columns from SYSCOLUMNS in AS/400 mode, and the
// schema rowsets of a source with schemas in generic mode.
#include "CatalogHostTest.h"
#include "ColDef.h"
#include "HostOdbcTest.h"
#include "HostSortSequence.h"
#include "LibDef.h"
#include "OdbcExec.h"
#include "TableDef.h"
#include <ombRuntime/DbNull.h>

#include <QCoreApplication>

#include <gtest/gtest.h>

TEST_F(CatalogHostTest, DemoLibraryListsEveryKindInSystemNameOrder)
{
    const LibDefPtr lib = hostLibrary("DEMOLIB");
    ASSERT_EQ(lib->Name(), "DEMOLIB");
    const TableCollection &tables = lib->Tables();
    // ASSERT_FALSE streams its message only when the assertion fails, so LoadError() is
    // dereferenced only when it holds a value; Tables() runs first because the list load is what
    // sets that error.
    ASSERT_FALSE(lib->LoadError().has_value()) << lib->LoadError()->description().toStdString();
    EXPECT_TRUE(lib->TablesLoaded());

    struct Expect
    {
        const char *name;
        const char *kind;
        const char *text;
    };
    // Kind codes as the host list reports them: an SQL table, a DDS physical file, a DDS logical
    // file and a view, each with its object text.
    const Expect expected[] = { { "CUSTOMER", "SQL TBL", "Customer master" },
        { "CUSTMAST", "DDS PHY", "Customer master (DDS)" }, { "CUSTBYNAME", "DDS LGL", "Customers by name" },
        { "CUST_ORDERS", "VIEW", "Orders with customer names" }, { "ORDER_LINE", "SQL TBL", "Order lines" } };
    for (const Expect &e : expected) {
        const TableDefPtr t = lib->Table(e.name);
        ASSERT_NE(t, nullptr) << e.name;
        EXPECT_EQ(t->Ttype(), e.kind) << e.name;
        EXPECT_EQ(t->Text(), e.text) << e.name;
        EXPECT_EQ(t->LibName(), "DEMOLIB");
        EXPECT_EQ(t->QualName(), QStringLiteral("DEMOLIB.") + e.name);
        EXPECT_FALSE(t->pOwner().isEmpty());
        EXPECT_TRUE(t->pLastChange().isValid());
    }
    // ORDBYDATE is an index over ORDERS (see the keys tests); the list leaves out objects whose
    // cross-reference attribute is IX, so the lookup returns null.
    EXPECT_EQ(lib->Table("ORDBYDATE"), nullptr) << "indexes are not listed";

    // Lookups ignore case: "customer" finds the CUSTOMER entry.
    const TableDefPtr cust = lib->Table("customer");
    // Ncols is 6 here although no column query has run yet; the list row already carries the field
    // count, and the column load later gives the same 6.
    EXPECT_EQ(cust->Ncols(), 6) << "the field count of the list, before any column load";
    EXPECT_EQ(cust->Row_length(), 84);
    EXPECT_EQ(cust->SysName(), "CUSTOMER");
    EXPECT_EQ(cust->pMaxKeys(), 1);
    EXPECT_EQ(cust->pIsUpdateable(), "Y");
    EXPECT_EQ(cust->pRelational(), "Y");
    EXPECT_FALSE(cust->pIsSource());
    EXPECT_EQ(lib->Table("ORDER_LINE")->pMaxKeys(), 2);
    EXPECT_EQ(lib->Table("CUST_ORDERS")->pIsUpdateable(), "N");

    // The SQL name is longer than ten characters, so the host gives it a separate ten-character
    // system name that starts with its first five letters; no object text was set, so Text() is
    // empty.
    const TableDefPtr stats = lib->Table("CUSTOMER_STATISTICS");
    ASSERT_NE(stats, nullptr);
    EXPECT_TRUE(stats->SysName().startsWith("CUSTO"));
    EXPECT_EQ(stats->SysName().size(), 10);
    EXPECT_EQ(stats->Text(), "");

    const TableDefPtr src = lib->Table("QSQLSRC");
    ASSERT_NE(src, nullptr);
    EXPECT_TRUE(src->pIsSource());

    // System names are gathered in the order the collection holds the tables.
    QStringList sysNames;
    for (const TableDefPtr &t : tables)
        sysNames << t->SysName();
    // In the host's order of system names (its sort sequence, *HEX over CCSID 37: '_' before letters before digits).
    QStringList sorted = sysNames;
    // The sorted copy equals the original only if the rows already came in hostsort::less order.
    std::sort(sorted.begin(), sorted.end(), hostsort::less);
    EXPECT_EQ(sysNames, sorted) << "rows come in system-name order";
    // Loading the library also registers each table in the global catalog under its qualified
    // name, and the lookup there ignores case and returns the same object.
    EXPECT_EQ(CatalogModel::CatalogTables().Item("demolib.customer"), cust);
}

TEST_F(CatalogHostTest, ProgressShowsCountThenRowsAndTheLoadHappensOnce)
{
    // The expected count is taken straight from the cross-reference file with the same filter the
    // catalog applies (library DEMOLIB, no IX rows).
    OdbcExec exec(connectionString());
    const int count
        = exec.scalar("select count(*) from qsys.qadbxlfi where dbxlib = 'DEMOLIB' and DBXATR <> 'IX'").toInt();
    ASSERT_GT(count, 5);

    const LibDefPtr lib = hostLibrary("DEMOLIB");
    EXPECT_EQ(lib->Tables().Count(), count);
    const ProgressLog &log = *m_ctx->progress;
    // One progress sink per list load; events list the steps in order: start, count query, row
    // load with the count, finish.
    EXPECT_EQ(log.sinks, 1);
    EXPECT_EQ(log.events,
        (QStringList { "started DEMOLIB", "Getting Count of Objects!", QStringLiteral("Loading %1 objects").arg(count),
            "finished" }));
    // Maximum and value both equal the count, so the bar ends full; the sink is closed after the
    // load.
    EXPECT_EQ(log.maximum, count);
    EXPECT_EQ(log.value, count);
    EXPECT_FALSE(log.open);

    // Tables(), Table() and LoadTables() on a loaded library reuse the list, so the sink count
    // stays at 1.
    lib->Tables();
    lib->Table("CUSTOMER");
    lib->LoadTables();
    EXPECT_EQ(log.sinks, 1) << "later accesses do not load again";

    // DropLibrary forgets the library object; GetLibrary then builds a new one, whose first access
    // opens a second sink.
    DropLibrary("DEMOLIB");
    EXPECT_EQ(GetLibrary("DEMOLIB")->Tables().Count(), count);
    EXPECT_EQ(log.sinks, 2) << "a new library object loads afresh";
}

TEST_F(CatalogHostTest, RequestsWhileTheLoadYieldsNeitherLoadTwiceNorResurrectADroppedLibrary)
{
    const LibDefPtr lib = hostLibrary("DEMOLIB");
    int innerCount = -1;
    // The hook runs inside the load, between progress steps: it asks for the list again and drops
    // the library while the outer load is still running.
    m_ctx->progress->whileLoading = [&] {
        innerCount = lib->Tables().Count();
        DropLibrary("DEMOLIB");
    };
    // The outer load sees that its library was dropped and ends with an empty, not-loaded list
    // instead of registering the rows it read.
    EXPECT_EQ(lib->Tables().Count(), 0);
    EXPECT_EQ(innerCount, 0) << "a second request returns the list so far";
    EXPECT_EQ(m_ctx->progress->sinks, 1) << "and starts no second load";
    EXPECT_FALSE(m_ctx->progress->open);
    EXPECT_FALSE(lib->TablesLoaded());
    EXPECT_EQ(CatalogModel::CatalogTables().Count(), 0) << "no table of the dropped library is registered";
    EXPECT_FALSE(GetLibraries().Contains("DEMOLIB"));

    // With the hook cleared, GetLibrary builds a fresh object that loads normally, so the earlier
    // drop did not block the name.
    m_ctx->progress->whileLoading = nullptr;
    EXPECT_NE(GetLibrary("DEMOLIB")->Table("CUSTOMER"), nullptr);
}

TEST_F(CatalogHostTest, UnknownLibraryEndsAfterTheCountWithAnEmptyNotLoadedList)
{
    const LibDefPtr lib = GetLibrary("NOSUCHLIB");
    EXPECT_EQ(lib->Tables().Count(), 0);
    EXPECT_FALSE(lib->TablesLoaded());
    EXPECT_FALSE(lib->LoadError().has_value());
    // The count query returns zero, so the load stops there: no "Loading" event, no error, and
    // TablesLoaded() stays false.
    EXPECT_EQ(m_ctx->progress->events, (QStringList { "started NOSUCHLIB", "Getting Count of Objects!", "finished" }));
    // A second access after the empty result still opens no new sink.
    lib->Tables();
    EXPECT_EQ(m_ctx->progress->sinks, 1);

    // Blanks around the name are not part of it.
    const LibDefPtr padded = GetLibrary(" DEMOLIB ");
    EXPECT_NE(padded->Table("CUSTOMER"), nullptr);
}

TEST_F(CatalogHostTest, ColumnsCarryTypesHeadingsAndTexts)
{
    const TableDefPtr cust = hostLibrary("DEMOLIB")->Table("CUSTOMER");
    ASSERT_NE(cust, nullptr);
    const ColumnCollection &cols = cust->Columns();
    // Columns() runs first so ColumnLoadError() reflects the column load; the message is evaluated
    // only on failure.
    ASSERT_FALSE(cust->ColumnLoadError().has_value()) << cust->ColumnLoadError()->description().toStdString();
    EXPECT_EQ(cust->ColList(), (QStringList { "CUST_NO", "CUST_NAME", "CITY", "COUNTRY", "CREDIT_LIMIT", "CREATED" }));
    EXPECT_EQ(cols.Count(), 6);
    EXPECT_EQ(cust->Ncols(), 6);

    // Column lookup ignores case; colnum is 1-based in table order.
    const ColDefPtr no = cust->Column("cust_no");
    ASSERT_NE(no, nullptr);
    EXPECT_EQ(no->colnum(), 1);
    EXPECT_EQ(no->dtype(), "INTEGER");
    EXPECT_FALSE(no->Nullable());
    EXPECT_FALSE(no->HasDefault());
    EXPECT_EQ(no->Heading(), "Customer number");
    EXPECT_EQ(no->Text(), "Customer number");
    // CMaxLng is a database null for a numeric type; INTEGER reports precision 10, scale 0 and a
    // length of 4.
    EXPECT_TRUE(omb::isDbNull(no->CMaxLng()));
    EXPECT_EQ(no->nPrec().toInt(), 10);
    EXPECT_EQ(no->nScale().toInt(), 0);
    EXPECT_EQ(no->Lng(), 4);
    EXPECT_EQ(no->SysName(), "CUST_NO");
    EXPECT_EQ(no->QualName(), "DEMOLIB.CUSTOMER.CUST_NO");

    // Column(2) is positional and 1-based, so it gives CUST_NAME, the column after CUST_NO.
    const ColDefPtr name = cust->Column(2);
    EXPECT_EQ(name->dtype(), "VARCHAR");
    EXPECT_EQ(name->CMaxLng().toInt(), 40);
    EXPECT_EQ(name->COctLng().toInt(), 40);
    // For a character type it is the precision that is null, while the character and octet lengths
    // both give 40.
    EXPECT_TRUE(omb::isDbNull(name->nPrec()));

    const ColDefPtr city = cust->Column("CITY");
    EXPECT_EQ(city->dtype(), "CHAR");
    EXPECT_TRUE(city->Nullable());
    // With no column text set, Heading() gives the column name and Text() is empty.
    EXPECT_EQ(city->Heading(), "CITY");
    EXPECT_EQ(city->Text(), "") << "no column text";

    EXPECT_TRUE(cust->Column("COUNTRY")->HasDefault());
    const ColDefPtr credit = cust->Column("CREDIT_LIMIT");
    EXPECT_EQ(credit->dtype(), "DECIMAL");
    EXPECT_EQ(credit->nPrec().toInt(), 11);
    EXPECT_EQ(credit->nScale().toInt(), 2);
    // Like the table, the long column name has a ten-character system name beginning with its
    // first five letters.
    EXPECT_TRUE(credit->SysName().startsWith("CREDI"));
    EXPECT_EQ(credit->SysName().size(), 10);
    EXPECT_EQ(cust->Column("CREATED")->dtype(), "DATE");

    // AS/400 mode adds the type to the match predicate.
    EXPECT_EQ(credit->SQLEqvExpr(), "column_name = 'CREDIT_LIMIT' and data_type = 'DECIMAL'");
}

TEST_F(CatalogHostTest, SlashSeparatorWorksInTheHostQueries)
{
    // The separator is set before the library is first loaded, so the host queries and the
    // qualified names are built with "/".
    m_ctx->session->setCatalogSeparator("/");
    const LibDefPtr lib = hostLibrary("DEMOLIB");
    const TableDefPtr orders = lib->Table("ORDERS");
    ASSERT_NE(orders, nullptr) << (lib->LoadError() ? lib->LoadError()->description().toStdString() : "");
    EXPECT_EQ(orders->QualName(), "DEMOLIB/ORDERS");
    EXPECT_EQ(orders->Columns().Count(), 5);
    // Only the library and table are joined by the separator; the column stays joined with ".".
    EXPECT_EQ(orders->Column("STATUS")->QualName(), "DEMOLIB/ORDERS.STATUS");
    // The global registry keys tables by the same "/" form.
    EXPECT_EQ(CatalogModel::CatalogTables().Item("DEMOLIB/ORDERS"), orders);
}

TEST_F(CatalogHostTest, NamesWithQuotesTravelAsParameters)
{
    // A library and a table whose names would end a literal if spliced into the SQL.
    // The library is made delimited in lower case: the host keeps it as written.
    const QString schema = QStringLiteral("c'%1").arg(QCoreApplication::applicationPid() % 100000);
    const QString lib = schema;
    OdbcExec exec(connectionString());
    // The destructor drops the schema on every exit from the test, including a failed ASSERT that
    // returns early.
    struct DropSchema
    {
        OdbcExec &exec;
        QString schema;
        ~DropSchema() { exec.exec(QStringLiteral(R"(drop schema if exists "%1" cascade)").arg(schema)); }
    } cleanup { exec, schema };
    // Inside a delimited identifier the single quote is an ordinary character and "" stands for
    // one double quote, so the table is named we'ird "t" and its first column o'col.
    ASSERT_TRUE(exec.execAll({
        QStringLiteral(R"(drop schema if exists "%1" cascade)").arg(schema),
        QStringLiteral(R"(create schema "%1")").arg(schema),
        QStringLiteral(R"(create table "%1"."we'ird ""t""" ("o'col" integer, other char(3)))").arg(schema),
        QStringLiteral(R"(create table "%1".plain (x integer))").arg(schema),
    })) << exec.lastError().toStdString();

    const LibDefPtr odd = hostLibrary(lib);
    ASSERT_EQ(odd->Name(), lib);
    // A delimited name keeps its case in the catalog; the ordinary one is upper case.
    EXPECT_EQ(tableNames(odd->Tables()), (QStringList { "PLAIN", R"(we'ird "t")" }))
        << (odd->LoadError() ? odd->LoadError()->description().toStdString() : "");
    const TableDefPtr t = odd->Table(R"(we'ird "t")");
    ASSERT_NE(t, nullptr);
    QStringList cols;
    for (const ColDefPtr &c : t->Columns())
        cols << c->Name();
    EXPECT_EQ(cols, (QStringList { "o'col", "OTHER" }))
        << (t->ColumnLoadError() ? t->ColumnLoadError()->description().toStdString() : "");

    // A name that tries to widen the query finds nothing rather than everything.
    const LibDefPtr sneaky = GetLibrary("X' or dbxlib <> '");
    EXPECT_EQ(sneaky->Tables().Count(), 0);
    EXPECT_FALSE(sneaky->LoadError().has_value());
}

TEST_F(CatalogHostTest, GenericModeUsesSchemaRestrictedRowsets)
{
    // AS/400 mode is switched off before the library list is first built, so both the libraries
    // and the tables come from the schema-restricted rowsets.
    m_ctx->session->setAS400SpecificMode(false);
    LibraryCollection &libs = GetLibraries();
    EXPECT_TRUE(CatalogModel::SchemasSupported());
    ASSERT_TRUE(libs.Contains("DEMOLIB")) << "schemas are the libraries";
    const LibDefPtr lib = GetLibrary("DEMOLIB");
    const QStringList names = tableNames(lib->Tables());
    ASSERT_FALSE(lib->LoadError().has_value()) << lib->LoadError()->description().toStdString();
    // The rowsets give the host's names, as the AS/400 mode's list does.
    EXPECT_TRUE(names.contains("CUSTOMER")) << names.join(',').toStdString();
    EXPECT_FALSE(names.contains("SYSTABLES")) << "other schemas stay out";
    // Table kinds come from the rowset (TABLE, VIEW), not the host list's codes such as SQL TBL.
    EXPECT_EQ(lib->Table("CUSTOMER")->Ttype(), "TABLE");
    EXPECT_EQ(lib->Table("CUST_ORDERS")->Ttype(), "VIEW");
    // No progress sink opens, which shows the host list load was not used.
    EXPECT_EQ(m_ctx->progress->sinks, 0) << "no host load in generic mode";

    const TableDefPtr cust = lib->Table("CUSTOMER");
    EXPECT_EQ(cust->Columns().Count(), 6);
    // Column types in this mode are ADO type names (adInteger, adNumeric) rather than the SQL
    // names SYSCOLUMNS gives.
    EXPECT_EQ(cust->Column("CUST_NO")->dtype(), "adInteger");
    EXPECT_EQ(cust->Column("CUST_NO")->colnum(), 1);
    const ColDefPtr credit = cust->Column("CREDIT_LIMIT");
    EXPECT_EQ(credit->dtype(), "adNumeric");
    EXPECT_EQ(credit->nPrec().toInt(), 11);
    EXPECT_EQ(credit->nScale().toInt(), 2);
    EXPECT_EQ(cust->Column("CUST_NAME")->CMaxLng().toInt(), 40);
    EXPECT_TRUE(cust->Column("COUNTRY")->HasDefault());
}

// DB2 keeps the libraries TWIN and "twin" apart, as it does tables: each is
// listed under its own name with its own tables, in both modes. One library
// named like another but for case must not cost the whole list (the schemata
// rowset refused, the catalog taken for one without schemas).
TEST_F(CatalogHostTest, LibrariesNamedAlikeButForCaseAreTwoLibraries)
{
    // The pid suffix keeps the names unique per run; lower differs from upper only in case.
    const QString upper = QStringLiteral("TWIN%1").arg(QCoreApplication::applicationPid() % 100000);
    const QString lower = upper.toLower();
    OdbcExec exec(connectionString());
    struct DropSchemas
    {
        OdbcExec &exec;
        QString upper, lower;
        // The unquoted upper name folds to upper case; the lower one must stay quoted to name the
        // lower-case schema.
        ~DropSchemas()
        {
            exec.exec(QStringLiteral("DROP SCHEMA %1 CASCADE").arg(upper));
            exec.exec(QStringLiteral(R"(DROP SCHEMA "%1" CASCADE)").arg(lower));
        }
    } cleanup { exec, upper, lower };
    ASSERT_TRUE(exec.execAll({
        QStringLiteral("CREATE SCHEMA %1").arg(upper),
        QStringLiteral(R"(CREATE SCHEMA "%1")").arg(lower),
        QStringLiteral("CREATE TABLE %1.UPPERT (X INTEGER)").arg(upper),
        QStringLiteral(R"(CREATE TABLE "%1".LOWERT (X INTEGER))").arg(lower),
    })) << exec.lastError().toStdString();

    for (const bool as400 : { true, false }) {
        SCOPED_TRACE(as400 ? "AS/400 mode" : "generic mode");
        // Reset clears the cached catalog so each pass builds its library list anew in the mode
        // set next.
        CatalogModel::Reset();
        m_ctx->session->setAS400SpecificMode(as400);
        LibraryCollection &libs = GetLibraries();
        EXPECT_TRUE(CatalogModel::SchemasSupported());
        EXPECT_TRUE(libs.Contains("DEMOLIB"));
        const struct
        {
            QString name;
            QString table;
        } rows[] = { { upper, QStringLiteral("UPPERT") }, { lower, QStringLiteral("LOWERT") } };
        for (const auto &row : rows) {
            // Item must tell the two names apart by case, and each library must hold only its own
            // table.
            const LibDefPtr lib = libs.Item(row.name);
            ASSERT_NE(lib, nullptr) << row.name.toStdString();
            EXPECT_EQ(lib->Name(), row.name);
            EXPECT_EQ(tableNames(lib->Tables()), QStringList { row.table })
                << row.name.toStdString() << (lib->LoadError() ? lib->LoadError()->description().toStdString() : "");
        }
    }
}
