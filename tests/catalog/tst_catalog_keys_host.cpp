// Indexes, keys, members and statistics in AS/400 mode against the host
// stand-in's library CATDEMO: a key chain WAREHOUSE <- BIN <- STOCK (a
// two-column key), two foreign keys named FK_WH on BIN and TRANSFER, SHIPMENT
// with two indexes and a logical file, SHIPMENT_HISTORY whose SQL name is no
// system name, and the source file QDDSSRC with three members.
#include "CatalogHostTest.h"
#include "CatalogQuery.h"
#include "ColDef.h"
#include "FKdef.h"
#include "KeyDef.h"
#include "Mlist.h"
#include "OdbcExec.h"
#include "PKDef.h"
#include "ShapedRecordset.h"
#include "TableDef.h"
#include <ombRuntime/AdoRecordset.h>

#include <QRegularExpression>

#include <gtest/gtest.h>

namespace {

// Upper-cases each name so expectations hold whichever case the host returns key and column names
// in.
QStringList upper(const QStringList &names)
{
    QStringList out;
    for (const QString &n : names)
        out << n.toUpper();
    return out;
}

QStringList keyNames(const KeyCollection &keys)
{
    QStringList out;
    for (const KeyDefPtr &k : keys)
        out << k->IndexName;
    return out;
}

// Every row of a recordset as "A|B|C" texts.
QStringList rows(AdoRecordset &rs)
{
    QStringList out;
    // An empty recordset returns at once, without moving its cursor.
    if (rs.RecordCount() == 0)
        return out;
    for (rs.MoveFirst(); !rs.Eof(); rs.MoveNext()) {
        QStringList cells;
        for (const AdoField &f : rs.Fields())
            cells << f.Value().toString().trimmed();
        out << cells.join(QLatin1Char('|'));
    }
    // The cursor goes back to the first row so a caller following the current parent row sees the
    // first one.
    rs.MoveFirst();
    return out;
}

} // namespace

class CatalogKeysHostTest : public CatalogHostTest
{
protected:
    // Uses EXPECT rather than ASSERT because a fatal assertion cannot return a value; callers
    // assert on the result themselves.
    TableDefPtr table(const char *name)
    {
        const TableDefPtr t = hostLibrary("CATDEMO")->Table(QLatin1String(name));
        EXPECT_NE(t, nullptr) << name;
        return t;
    }
};

TEST_F(CatalogKeysHostTest, KeyChainIsFollowedBothWays)
{
    const TableDefPtr stock = table("STOCK");
    const TableDefPtr bin = table("BIN");
    const TableDefPtr warehouse = table("WAREHOUSE");
    ASSERT_TRUE(stock && bin && warehouse);

    // Foreignkeys() loads the keys on first use, so KeyLoadError() is checked after it.
    ASSERT_EQ(stock->Foreignkeys().Count(), 1);
    ASSERT_FALSE(stock->KeyLoadError().has_value()) << stock->KeyLoadError()->description().toStdString();
    // Collections are 1-based: Item(1) is the first and here the only foreign key.
    const FKdefPtr toBin = stock->Foreignkeys().Item(1);
    EXPECT_EQ(toBin->FK_NAME.toUpper(), "FK_BIN");
    EXPECT_EQ(upper(toBin->ColList()), (QStringList { "WH_NO", "BIN_NO" }));
    EXPECT_EQ(toBin->Ncols(), 2);
    // Primary and foreign tables resolve to the same TableDef objects the library returned, not
    // copies.
    EXPECT_EQ(toBin->PrimaryTable(), bin);
    EXPECT_EQ(toBin->ForeignTable(), stock);
    EXPECT_EQ(toBin->PrimaryColumn(1).toUpper(), "WH_NO");
    EXPECT_EQ(toBin->PrimaryColumn(2).toUpper(), "BIN_NO");
    EXPECT_EQ(toBin->DeleteRule.toString(), "CASCADE");
    // Nothing references STOCK, so its list of referencing keys is empty.
    EXPECT_EQ(stock->Relatedkeys().Count(), 0);

    const PKDefPtr binKey = bin->PrimaryKey();
    ASSERT_NE(binKey, nullptr);
    EXPECT_EQ(upper(binKey->ColList()), (QStringList { "WH_NO", "BIN_NO" }));
    EXPECT_EQ(binKey->TblDef(), bin);
    EXPECT_EQ(binKey->TableQualName().toUpper(), "CATDEMO.BIN");
    ASSERT_EQ(bin->Relatedkeys().Count(), 1);
    EXPECT_EQ(bin->Relatedkeys().Item(1)->ForeignTable(), stock);
    ASSERT_EQ(bin->Foreignkeys().Count(), 1);
    EXPECT_EQ(bin->Foreignkeys().Item(1)->PrimaryTable(), warehouse);
    EXPECT_EQ(warehouse->Foreignkeys().Count(), 0);

    // BIN and TRANSFER each declare a key named FK_WH: two keys, not one merged.
    const FKCollection &referencing = warehouse->Relatedkeys();
    // Keys are kept per constraint and table, so two keys with the same name from different tables
    // both appear.
    ASSERT_EQ(referencing.Count(), 2);
    QStringList from;
    for (const FKdefPtr &fk : referencing) {
        EXPECT_EQ(fk->FK_NAME.toUpper(), "FK_WH");
        EXPECT_EQ(upper(fk->ColList()), QStringList { "WH_NO" });
        from << fk->ForeignTableName.toUpper();
    }
    EXPECT_EQ(from, (QStringList { "BIN", "TRANSFER" }));
    // By name, Item returns BIN's key, the first of the two in the list.
    EXPECT_EQ(referencing.Item(QStringLiteral("fk_wh"))->ForeignTable(), bin);
}

TEST_F(CatalogKeysHostTest, IndexesLogicalFileAndTheIndexSet)
{
    const TableDefPtr ship = table("SHIPMENT");
    ASSERT_NE(ship, nullptr);
    const KeyCollection &keys = ship->Keys();
    ASSERT_FALSE(ship->KeyLoadError().has_value()) << ship->KeyLoadError()->description().toStdString();
    EXPECT_TRUE(ship->KeysLoaded());
    // Keys come sorted by name; SHIPMENT is the table's own keyed access path, listed with type
    // TB.
    EXPECT_EQ(keyNames(keys), (QStringList { "SHIPBYCARR", "SHIPBYDATE", "SHIPBYWGT", "SHIPMENT" }));

    struct Expect
    {
        const char *name;
        const char *type;
        bool unique;
        QStringList cols;
        // Per-column collation codes as the key reports them; Collation() takes a 1-based column
        // position.
        QList<short> collations;
        const char *comment;
    };
    const Expect expected[] = {
        { "SHIPBYCARR", "IX", true, { "CARRIER", "SHIP_NO" }, { 1, 1 }, "" },
        { "SHIPBYDATE", "IX", false, { "SHIPPED" }, { 2 }, "" },
        { "SHIPBYWGT", "LF", false, { "WEIGHT", "CARRIER" }, { 1, 1 }, "Shipments by weight" },
        { "SHIPMENT", "TB", true, { "SHIP_NO" }, { 1 }, "Shipments" },
    };
    for (const Expect &e : expected) {
        const KeyDefPtr k = keys.Item(QLatin1String(e.name));
        ASSERT_NE(k, nullptr) << e.name;
        EXPECT_EQ(k->IndexType, e.type) << e.name;
        EXPECT_EQ(k->Unique, e.unique) << e.name;
        EXPECT_EQ(k->ColList(), e.cols) << e.name;
        // Ncols equals the number of key columns, e.g. 2 for SHIPBYCARR.
        EXPECT_EQ(k->Ncols, e.cols.size()) << e.name;
        for (int i = 0; i < e.collations.size(); ++i)
            EXPECT_EQ(k->Collation(i + 1), e.collations[i]) << e.name;
        EXPECT_EQ(k->IndexComment, e.comment) << e.name;
        EXPECT_EQ(k->IndexLib, "CATDEMO");
        EXPECT_EQ(k->LibName, "CATDEMO");
        EXPECT_EQ(k->TableName, "SHIPMENT");
        // Loading the keys fetches no statistics; they are read on demand.
        EXPECT_FALSE(k->BasicStatsFetched);
    }
    const KeyDefPtr byDate = keys.Item(QStringLiteral("shipbydate"));
    EXPECT_EQ(byDate->FullID(), "CATDEMO.SHIPMENT;SHIPBYDATE");
    EXPECT_EQ(byDate->QualTableName(), "CATDEMO.SHIPMENT");
    // HasMatchColumn takes a 1-based position or -1 for any: CARRIER is second in SHIPBYWGT, so it
    // fails at 1, and 0 does not match WEIGHT.
    EXPECT_TRUE(keys.Item(QStringLiteral("SHIPBYWGT"))->HasMatchColumn("CARRIER", -1));
    EXPECT_FALSE(keys.Item(QStringLiteral("SHIPBYWGT"))->HasMatchColumn("CARRIER", 1));
    EXPECT_FALSE(keys.Item(QStringLiteral("SHIPBYWGT"))->HasMatchColumn("WEIGHT", 0));

    // The primary key first, then every index with its columns.
    ShapedRecordset set = ship->IndexSetRS();
    AdoRecordset &parent = *set.Parent();
    EXPECT_EQ(set.ChildField(), "SCOLS");
    const QStringList parents = rows(parent);
    ASSERT_EQ(parents.size(), 5);
    // The primary-key constraint comes first, marked Y|Y; each index row then shows N and its
    // unique flag (Y for SHIPBYCARR and SHIPMENT).
    EXPECT_EQ(parents.first().toUpper(), "SHIPMENT_PKEY|Y|Y");
    EXPECT_EQ(parents.mid(1), (QStringList { "SHIPBYCARR|N|Y", "SHIPBYDATE|N|N", "SHIPBYWGT|N|N", "SHIPMENT|N|Y" }));
    // Child(n) gives the columns of the nth parent row; the primary-key column has no collation.
    EXPECT_EQ(rows(*set.Child(1)).join(';').toUpper(), "SHIPMENT_PKEY|SHIP_NO|INTEGER||");
    EXPECT_EQ(rows(*set.Child(2)), (QStringList { "SHIPBYCARR|CARRIER|CHAR|1|", "SHIPBYCARR|SHIP_NO|INTEGER|1|" }));
    parent.MoveFirst();
    // From the first row, Move(2) lands on the third row, SHIPBYDATE, and Child() with no argument
    // follows that current row.
    parent.Move(2);
    EXPECT_EQ(rows(*set.Child()), QStringList { "SHIPBYDATE|SHIPPED|DATE|2|" }) << "the child of the current row";

    // Dropping one index object removes it from its table only.
    byDate->Drop();
    // Drop takes SHIPBYDATE out of the table's key list.
    EXPECT_EQ(keyNames(ship->Keys()), (QStringList { "SHIPBYCARR", "SHIPBYWGT", "SHIPMENT" }));
    // A refresh reads the host again and shows four keys, so the index itself is still there.
    ship->RefreshIndexes();
    EXPECT_EQ(ship->Keys().Count(), 4);
}

TEST_F(CatalogKeysHostTest, RelationshipsShowTheColumnsOnTheOtherSide)
{
    const TableDefPtr bin = table("BIN");
    ASSERT_NE(bin, nullptr);
    // Each parent row is a key seen from BIN: FOREIGN for the key BIN declares, PRIMARY for a key
    // that refers to BIN, followed by the other table and its text.
    ShapedRecordset rel = bin->RelationshipRS();
    EXPECT_EQ(rel.ChildField(), "COLS");
    EXPECT_EQ(upper(rows(*rel.Parent())),
        (QStringList { "FOREIGN|FK_WH|CATDEMO|WAREHOUSE|WAREHOUSES", "PRIMARY|FK_BIN|CATDEMO|STOCK|STOCK BY BIN" }));
    EXPECT_EQ(upper(rows(*rel.Child(1))), QStringList { "FK_WH|WH_NO|INTEGER|" });
    EXPECT_EQ(upper(rows(*rel.Child(2))), (QStringList { "FK_BIN|WH_NO|INTEGER|", "FK_BIN|BIN_NO|SMALLINT|" }));
    // SQL names reach 128 characters: the name fields are that wide.
    for (const char *field : { "CONSTRAINT_NAME", "LIBRARY", "TABLE_NAME" })
        EXPECT_EQ(rel.Parent()->Fields().Item(QLatin1String(field)).DefinedSize(), 128) << field;
    EXPECT_EQ(rel.Child(1)->Fields().Item(QStringLiteral("CONSTRAINT_NAME")).DefinedSize(), 128);

    // A table without keys of either kind.
    const TableDefPtr history = table("SHIPMENT_HISTORY");
    // With no keys of either kind, both shaped recordsets have empty parents rather than failing.
    EXPECT_EQ(history->RelationshipRS().Parent()->RecordCount(), 0);
    EXPECT_EQ(history->IndexSetRS().Parent()->RecordCount(), 0);
}

TEST_F(CatalogKeysHostTest, KeyColumnsInColumnOrder)
{
    const TableDefPtr stock = table("STOCK");
    ASSERT_NE(stock, nullptr);
    const auto names = [](const ColumnCollection &cols) {
        QStringList out;
        for (const ColDefPtr &c : cols)
            out << c->Name();
        return out;
    };
    // AllKeyColumns reads only what was loaded, so before Keys() every flag combination gives
    // nothing.
    EXPECT_TRUE(names(stock->AllKeyColumns(true, true, true)).isEmpty()) << "the keys were never loaded";
    stock->Keys();
    // The first flag gives the primary-key columns and the second the foreign-key columns;
    // combined, the columns come in table-column order with no repeats.
    EXPECT_EQ(names(stock->AllKeyColumns(true, false, false)), QStringList { "STOCK_NO" });
    EXPECT_EQ(names(stock->AllKeyColumns(false, true, false)), (QStringList { "WH_NO", "BIN_NO" }));
    EXPECT_EQ(names(stock->AllKeyColumns(true, true, true)), (QStringList { "STOCK_NO", "WH_NO", "BIN_NO" }));
    EXPECT_TRUE(names(stock->AllKeyColumns(false, false, false)).isEmpty());
}

TEST_F(CatalogKeysHostTest, MembersAndStatisticsOfFilesAndIndexes)
{
    const TableDefPtr src = table("QDDSSRC");
    ASSERT_NE(src, nullptr);
    const MemberCollection &members = src->GetMembers();
    ASSERT_EQ(members.Count(), 3);
    QStringList names;
    for (const MlistPtr &m : members) {
        names << m->Name;
        // Each member's last-change time is text of the form two digits/two digits/four digits and
        // a 24-hour time.
        EXPECT_TRUE(QRegularExpression("^\\d\\d/\\d\\d/\\d{4} \\d\\d:\\d\\d:\\d\\d$").match(m->LastChange).hasMatch())
            << m->LastChange.toStdString();
    }
    EXPECT_EQ(names, (QStringList { "BIN", "SHIPBYWGT", "WAREHOUSE" }));
    // Member lookup by name ignores case.
    EXPECT_EQ(members.Item(QStringLiteral("bin"))->Description, "Bin file");
    // roundTrips() counts host queries, so an unchanged count means the second call used the
    // stored members.
    const qint64 before = CatalogQuery::roundTrips();
    src->GetMembers();
    EXPECT_EQ(CatalogQuery::roundTrips(), before) << "a table reads its members once";

    // A file whose SQL name is no system name is asked for by its system name.
    const TableDefPtr history = table("SHIPMENT_HISTORY");
    // Members are requested by system name; the single member of SHIPMENT_HISTORY carries that
    // name.
    ASSERT_NE(history->SysName(), history->Name());
    ASSERT_EQ(history->GetMembers().Count(), 1);
    EXPECT_EQ(history->GetMembers().Item(1)->Name, history->SysName());
    history->GetBasicStats();
    EXPECT_EQ(history->TotalEntries(), 2);

    const TableDefPtr ship = table("SHIPMENT");
    ship->GetBasicStats();
    EXPECT_TRUE(ship->StatsFetched());
    EXPECT_EQ(ship->TotalEntries(), 5);
    EXPECT_EQ(ship->DeletedEntries(), 0);

    const KeyDefPtr carr = ship->Keys().Item(QStringLiteral("SHIPBYCARR"));
    ASSERT_NE(carr, nullptr);
    // With no statistics read, IsUnique falls back to the key's unique flag.
    EXPECT_EQ(carr->IsUnique(-1), QVariant(true)) << "before any statistics: the unique flag";
    // -1 means the key-value counts are not read yet; RecordCount() below triggers that read.
    EXPECT_EQ(carr->RelativeSelectivity(2), -1) << "counts not read yet";
    EXPECT_EQ(carr->RecordCount(), 5);
    EXPECT_TRUE(carr->BasicStatsFetched);
    // NumKeyVals(n) is the count of distinct values over the first n key columns; n=0 gives the
    // record count 5, CARRIER alone 3, and the unique pair 5.
    EXPECT_EQ(carr->NumKeyVals(0), 5);
    EXPECT_EQ(carr->NumKeyVals(1), 3) << "UPS, DHL, FDX";
    EXPECT_EQ(carr->NumKeyVals(2), 5);
    qint32 all = -1;
    // -1 is replaced by the key width 2 through the reference; 5 records over 5 distinct pairs
    // gives 1.0, and 5 over 3 carriers gives 5/3.
    EXPECT_DOUBLE_EQ(carr->AbsoluteSelectivity(all), 1.0);
    EXPECT_EQ(all, 2) << "-1 stands for every key column";
    qint32 first = 1;
    EXPECT_DOUBLE_EQ(carr->AbsoluteSelectivity(first), 5.0 / 3.0);
    // 5/3 here also equals NumKeyVals(2) / NumKeyVals(1).
    EXPECT_DOUBLE_EQ(carr->RelativeSelectivity(2), 5.0 / 3.0);
    EXPECT_EQ(carr->IsUnique(9).toDouble(), 1.0);
    EXPECT_EQ(carr->WeightedSelectivity(1), 0.0);
    EXPECT_FALSE(carr->SelectOmit);
}

TEST_F(CatalogKeysHostTest, NamesThatBreakTheHostRulesSendNoCommand)
{
    const LibDefPtr lib = hostLibrary("CATDEMO");
    ASSERT_NE(lib->Table("SHIPMENT"), nullptr);
    // Each name breaks a host naming rule: a parenthesis with extra text, a quote, a blank, twelve
    // characters where ten is the limit, and an empty name.
    for (const QString &bad : { QStringLiteral("X) TYPE(*ALL"), QStringLiteral("SHIP'MENT"), QStringLiteral("A B"),
             QStringLiteral("TOOLONGNAME1"), QString() }) {
        // A table built directly takes its library and name from SetId, and the bad system name is
        // set afterwards.
        const TableDefPtr t = TableDef::create();
        t->SetId(QStringLiteral("CATDEMO"), QStringLiteral("SHIPMENT"));
        t->setSysName(bad);
        const qint64 before = CatalogQuery::roundTrips();
        EXPECT_EQ(t->GetMembers().Count(), 0) << bad.toStdString();
        t->GetBasicStats();
        EXPECT_EQ(t->TotalEntries(), 0);
        // The unchanged round-trip count shows the name was refused before any query; members come
        // back empty and the entry count stays 0.
        EXPECT_EQ(CatalogQuery::roundTrips(), before) << bad.toStdString();

        const KeyDefPtr k = KeyDef::create();
        k->IndexLib = QStringLiteral("CATDEMO");
        k->IndexName = bad;
        // For an index, the same check throws OmbError and leaves BasicStatsFetched false.
        EXPECT_THROW(k->GetBasicStats(), OmbError) << bad.toStdString();
        EXPECT_FALSE(k->BasicStatsFetched);
        EXPECT_EQ(CatalogQuery::roundTrips(), before) << bad.toStdString();
    }
}

TEST_F(CatalogKeysHostTest, EachKindLoadsOnceOnFirstAccess)
{
    const LibDefPtr lib = hostLibrary("CATDEMO");
    qint64 mark = CatalogQuery::roundTrips();
    const TableDefPtr ship = lib->Table("SHIPMENT");
    // The first table lookup loads the library list: one count query and one list query.
    EXPECT_EQ(CatalogQuery::roundTrips() - mark, 2) << "count and list";
    mark = CatalogQuery::roundTrips();
    lib->Tables();
    lib->Table("BIN");
    EXPECT_EQ(CatalogQuery::roundTrips(), mark);

    ship->Columns();
    EXPECT_EQ(CatalogQuery::roundTrips() - mark, 1) << "columns";
    mark = CatalogQuery::roundTrips();
    ship->Column("CARRIER");
    ship->ColList();
    EXPECT_EQ(CatalogQuery::roundTrips(), mark);

    ship->Keys();
    // Keys() issues four queries: index rows, primary key, keys referring to the table and its own
    // foreign keys; later key accessors and IndexSetRS reuse them.
    EXPECT_EQ(CatalogQuery::roundTrips() - mark, 4) << "index rows, primary key, referencing and own foreign keys";
    mark = CatalogQuery::roundTrips();
    ship->PrimaryKey();
    ship->Foreignkeys();
    ship->Relatedkeys();
    ship->Keys();
    ship->IndexSetRS();
    EXPECT_EQ(CatalogQuery::roundTrips(), mark);

    // A table whose columns were not read yet reads them first, in the same pass.
    const TableDefPtr bin = lib->Table("BIN");
    bin->PrimaryKey();
    // BIN's columns were not loaded, so its first key access adds a column query to the four key
    // queries, 5 in all.
    EXPECT_EQ(CatalogQuery::roundTrips() - mark, 5);
    EXPECT_TRUE(bin->ColumnsLoaded());
}

TEST_F(CatalogKeysHostTest, AFailedKeyPassKeepsNothingAndTheNextAccessTriesAgain)
{
    const TableDefPtr ship = table("SHIPMENT");
    ASSERT_NE(ship, nullptr);
    ship->Columns();
    // Closing the connection makes the next host query fail.
    m_ctx->connection()->Close();

    EXPECT_EQ(ship->Keys().Count(), 0);
    EXPECT_TRUE(ship->KeyLoadError().has_value());
    EXPECT_FALSE(ship->KeysLoaded()) << "a failed host query does not leave the table keyless for good";
    // A failed pass keeps no partial keys and leaves KeysLoaded false, so the next access queries
    // again.
    EXPECT_EQ(ship->PrimaryKey(), nullptr);

    // After reopening, the same table loads its keys normally on the next access.
    m_ctx->open(QStringLiteral("DSN=%1;UID=%2;PWD=%3;").arg(dsn(), user(), password()));
    EXPECT_EQ(keyNames(ship->Keys()), (QStringList { "SHIPBYCARR", "SHIPBYDATE", "SHIPBYWGT", "SHIPMENT" }));
    EXPECT_FALSE(ship->KeyLoadError().has_value());
    EXPECT_TRUE(ship->KeysLoaded());
    ASSERT_NE(ship->PrimaryKey(), nullptr);

    // Once loaded, a failing refresh keeps what was there until it succeeds.
    ship->ClearIndexes();
    m_ctx->connection()->Close();
    // After ClearIndexes, a failed LoadIndexes leaves KeysLoaded false but keeps the primary key
    // that was there.
    ship->LoadIndexes();
    EXPECT_FALSE(ship->KeysLoaded());
    EXPECT_NE(ship->PrimaryKey(), nullptr);
}

TEST_F(CatalogKeysHostTest, DroppedLibraryLoadsAgainIntoNewObjects)
{
    const LibDefPtr first = hostLibrary("CATDEMO");
    const TableDefPtr oldBin = first->Table("BIN");
    ASSERT_NE(oldBin, nullptr);
    ASSERT_EQ(oldBin->Foreignkeys().Count(), 1);

    DropLibrary("CATDEMO");
    EXPECT_EQ(CatalogModel::CatalogTables().Item("CATDEMO.BIN"), nullptr);
    // The old BIN object keeps its loaded keys after the drop, though the registry no longer finds
    // it.
    EXPECT_EQ(oldBin->Foreignkeys().Count(), 1) << "a holder keeps what it holds";

    const LibDefPtr second = hostLibrary("CATDEMO");
    EXPECT_NE(second, first);
    const TableDefPtr newBin = second->Table("BIN");
    ASSERT_NE(newBin, nullptr);
    EXPECT_NE(newBin, oldBin);
    // The new library gives new table objects whose keys are not loaded until first asked for.
    EXPECT_FALSE(newBin->KeysLoaded());
    EXPECT_EQ(newBin->Foreignkeys().Count(), 1);
    // The key is resolved against the new objects, so its foreign table is newBin itself.
    EXPECT_EQ(newBin->Foreignkeys().Item(1)->ForeignTable(), newBin);
}

TEST_F(CatalogKeysHostTest, LargeLibraryListShowsItsProgress)
{
    OdbcExec exec(connectionString());
    ASSERT_TRUE(exec.connected()) << exec.lastError().toStdString();
    constexpr int kTables = 2500;
    // lpad pads the number to five digits, giving tables t00001 to t02500.
    ASSERT_TRUE(exec.execAll({ "drop schema if exists catbulk cascade", "create schema catbulk",
        QStringLiteral("do $$ begin for i in 1..%1 loop execute format('create table catbulk.t%s (id integer, "
                       "v varchar(10))', lpad(i::text, 5, '0')); end loop; end $$")
            .arg(kTables) }))
        << exec.lastError().toStdString();

    const LibDefPtr lib = GetLibrary("CATBULK");
    const qint64 before = CatalogQuery::roundTrips();
    EXPECT_EQ(lib->Tables().Count(), kTables);
    // The list still takes exactly two queries, count and rows, whatever the number of tables.
    EXPECT_EQ(CatalogQuery::roundTrips() - before, 2);
    const ProgressLog &log = *m_ctx->progress;
    EXPECT_EQ(log.events,
        (QStringList { "started CATBULK", "Getting Count of Objects!",
            QStringLiteral("Loading %1 objects").arg(kTables), "finished" }));
    EXPECT_EQ(log.maximum, kTables);
    EXPECT_EQ(log.value, kTables);
    EXPECT_EQ(lib->Table("T00001")->Ncols(), 2);
    // Item() is 1-based, so Item(2500) is the last table; zero-padding 2500 to five digits gives
    // T02500.
    EXPECT_EQ(lib->Tables().Item(kTables)->Name(), QStringLiteral("T%1").arg(kTables, 5, 10, QLatin1Char('0')));
    EXPECT_TRUE(exec.exec("drop schema catbulk cascade")) << exec.lastError().toStdString();
}

TEST_F(CatalogKeysHostTest, AWholeLibraryLoadsWithOneQueryPerKindAndGivesWhatLazyLoadsGive)
{
    // What each table gives when it loads on its own.
    QStringList lazy;
    // Builds one text per table from its columns, keys, foreign keys, primary key and count of
    // referencing keys, so lazy and bulk loads can be compared as strings.
    const auto describe = [](const TableDefPtr &t) {
        QStringList keys;
        for (const KeyDefPtr &k : t->Keys())
            keys << k->IndexName + "(" + k->ColList().join(',') + ")" + k->IndexType;
        QStringList fks;
        for (const FKdefPtr &fk : t->Foreignkeys())
            fks << fk->FK_NAME + ">" + fk->PrimaryTableName;
        return t->Name() + ":" + t->ColList().join(',') + "|" + keys.join(',') + "|" + fks.join(',') + "|"
            + (t->PrimaryKey() ? t->PrimaryKey()->ColList().join(',') : QString()) + "|"
            + QString::number(t->Relatedkeys().Count());
    };
    for (const TableDefPtr &t : hostLibrary("CATDEMO")->Tables())
        lazy << describe(t);

    // Dropping the library gives new objects with nothing loaded for the bulk pass.
    DropLibrary("CATDEMO");
    const LibDefPtr lib = hostLibrary("CATDEMO");
    const int tables = lib->Tables().Count();
    RecordedProgress progress;
    qint64 mark = CatalogQuery::roundTrips();
    ASSERT_TRUE(lib->LoadAllColumns(&progress));
    EXPECT_EQ(CatalogQuery::roundTrips() - mark, 1) << "one column query for the library";
    ASSERT_FALSE(progress.steps.isEmpty());
    // The last progress step reports all tables of all tables.
    EXPECT_EQ(progress.steps.last(), qMakePair(qint64(tables), qint64(tables)));

    mark = CatalogQuery::roundTrips();
    ASSERT_TRUE(lib->LoadAllKeys(&progress));
    // Indexes come from one library-wide query, while the three key rowsets are still read table
    // by table.
    EXPECT_EQ(CatalogQuery::roundTrips() - mark, 1 + 3 * tables)
        << "one index query for the library, and each table's three key rowsets";
    mark = CatalogQuery::roundTrips();
    QStringList bulk;
    for (const TableDefPtr &t : lib->Tables()) {
        EXPECT_TRUE(t->ColumnsLoaded() && t->KeysLoaded()) << t->Name().toStdString();
        bulk << describe(t);
    }
    // After both bulk passes, reading every table's details issues no more queries.
    EXPECT_EQ(CatalogQuery::roundTrips(), mark) << "nothing left to load";
    EXPECT_EQ(bulk, lazy);
    // With no progress argument and everything loaded, a second run succeeds without querying.
    EXPECT_TRUE(lib->LoadAllKeys()) << "a second run finds everything loaded";
    EXPECT_EQ(CatalogQuery::roundTrips(), mark);
}

TEST_F(CatalogKeysHostTest, ACancelledLibraryLoadLeavesTheRestToLoadOnFirstUse)
{
    const LibDefPtr lib = hostLibrary("CATDEMO");
    RecordedProgress progress;
    // The recorded progress cancels after three steps.
    progress.cancelAfter = 3;
    // Columns are loaded first so the key pass below loads only keys.
    ASSERT_TRUE(lib->LoadAllColumns());
    // A cancelled pass returns false, and exactly the three tables handled before cancelling keep
    // their keys.
    EXPECT_FALSE(lib->LoadAllKeys(&progress));
    int loaded = 0;
    for (const TableDefPtr &t : lib->tableCollection())
        loaded += t->KeysLoaded() ? 1 : 0;
    EXPECT_EQ(loaded, 3);
    const TableDefPtr last = lib->tableCollection().Item(lib->tableCollection().Count());
    EXPECT_FALSE(last->KeysLoaded());
    // An unfinished table loads its keys on first access as usual.
    last->Keys();
    EXPECT_TRUE(last->KeysLoaded());
}

TEST_F(CatalogKeysHostTest, DemoLibraryKeysMembersAndStatistics)
{
    const LibDefPtr lib = hostLibrary("DEMOLIB");
    const TableDefPtr customer = lib->Table("CUSTOMER");
    const TableDefPtr orders = lib->Table("ORDERS");
    const TableDefPtr lines = lib->Table("ORDER_LINE");
    ASSERT_TRUE(customer && orders && lines);

    // The chain CUSTOMER <- ORDERS <- ORDER_LINE.
    ASSERT_EQ(orders->Foreignkeys().Count(), 1);
    EXPECT_EQ(orders->Foreignkeys().Item(1)->PrimaryTable(), customer);
    ASSERT_EQ(customer->Relatedkeys().Count(), 1);
    EXPECT_EQ(customer->Relatedkeys().Item(1)->ForeignTable(), orders);
    ASSERT_EQ(orders->Relatedkeys().Count(), 1);
    EXPECT_EQ(orders->Relatedkeys().Item(1)->ForeignTable(), lines);
    QStringList referenced;
    for (const FKdefPtr &fk : lines->Foreignkeys())
        referenced << fk->PrimaryTableName.toUpper() + ":" + fk->DeleteRule.toString();
    // ORDER_LINE has two foreign keys with different delete rules.
    EXPECT_EQ(referenced, (QStringList { "ORDERS:CASCADE", "PRODUCT:NO ACTION" }));
    EXPECT_EQ(upper(lines->PrimaryKey()->ColList()), (QStringList { "ORDER_NO", "LINE_NO" }));

    // The logical file over CUSTOMER and the table's own keyed access path.
    EXPECT_EQ(keyNames(customer->Keys()), (QStringList { "CUSTBYNAME", "CUSTOMER" }));
    EXPECT_EQ(customer->Keys().Item(QStringLiteral("CUSTBYNAME"))->IndexType, "LF");
    EXPECT_EQ(orders->Keys().Item(QStringLiteral("ORDBYDATE"))->ColList(), (QStringList { "ORDER_DATE", "CUST_NO" }));

    // A view has neither keys nor members of its own here.
    const TableDefPtr view = lib->Table("CUST_ORDERS");
    // The view has neither keys nor a primary key.
    EXPECT_EQ(view->Keys().Count(), 0);
    EXPECT_EQ(view->PrimaryKey(), nullptr);

    QStringList members;
    for (const MlistPtr &m : lib->Table("QSQLSRC")->GetMembers())
        members << m->Name + ":" + m->Description;
    EXPECT_EQ(members, (QStringList { "CUSTLIST:List customers", "ORDSUM:Order totals" }));
    customer->GetBasicStats();
    EXPECT_EQ(customer->TotalEntries(), 4);
    // NumKeyVals(1) equals the 4 rows in CUSTOMER, so every customer name is distinct.
    EXPECT_EQ(customer->Keys().Item(QStringLiteral("CUSTBYNAME"))->NumKeyVals(1), 4);
}
