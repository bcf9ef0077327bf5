#include "CSVAggr.h"
#include "CrossTabDecimal.h"
#include "CrossTabLoader.h"
#include "OdbcExec.h"
#include "SqliteOdbcTest.h"
#include <ombRuntime/AdoConnection.h>
#include <ombRuntime/AdoRecordset.h>
#include <ombRuntime/DbNull.h>
#include <ombRuntime/OmbError.h>
#include <ombRuntime/Progress.h>
#include <ombRuntime/ResultCursor.h>

#include <gtest/gtest.h>

namespace {

class NoProgress : public Progress
{
public:
    void step(qint64, qint64) override { }
    bool cancelled() const override { return false; }
};

} // namespace

class CrossTabLoaderTest : public SqliteOdbcTest
{
protected:
    void SetUp() override
    {
        SqliteOdbcTest::SetUp();
        OdbcExec db(connectionString());
        ASSERT_TRUE(db.execAll({
            "create table sales (region varchar(10), price numeric(8,2), qty integer, amount double)",
            "insert into sales values ('North', 1.50, 1, 10.0)",
            "insert into sales values ('north', 1.5, 2, 20.0)",
            "insert into sales values ('', 10.00, 3, null)",
            "insert into sales values (null, 9.99, 4, 5.5)",
            "insert into sales values ('North', 1.5, 5, 1.0)",
        })) << db.lastError().toStdString();
        con = AdoConnection::create();
        con->Open(connectionString());
    }
    void TearDown() override
    {
        if (con && con->State())
            con->Close();
        SqliteOdbcTest::TearDown();
    }
    ResultCursor::ReadResult load(const QString &sql, const QStringList &dimensions, const QStringList &aggregates)
    {
        AdoRecordsetPtr rs = AdoRecordset::create();
        rs->Open(sql, con);
        ResultCursor cursor(rs);
        CrossTabLoader loader(aggr, dimensions, aggregates);
        NoProgress progress;
        const ResultCursor::ReadResult result = cursor.readAll(loader, progress);
        rows = loader.rows();
        return result;
    }

    AdoConnectionPtr con;
    CSVAggr aggr;
    qint64 rows = 0;
};

TEST_F(CrossTabLoaderTest, RowsBecomeObservationsFieldsFoundByNameIgnoringCase)
{
    aggr.Setup(2, 2);
    EXPECT_EQ(
        load("select * from sales", { "REGION", "Price" }, { "amount", "QTY" }), ResultCursor::ReadResult::Complete);
    EXPECT_EQ(rows, 5);
    aggr.Total();
    // NULL first, then the empty text, then by code unit: "North" before "north".
    const QVariantList regions = aggr.Keylist(1);
    ASSERT_EQ(regions.size(), 4);
    EXPECT_TRUE(omb::isDbNull(regions.at(0)));
    EXPECT_EQ(regions.at(1).toString(), "");
    EXPECT_EQ(regions.at(2).toString(), "North");
    EXPECT_EQ(regions.at(3).toString(), "north");
    const CrossTabCube c = aggr.Qry2(1, 2);
    EXPECT_DOUBLE_EQ(c.at(0, 3, 0), 2.0) << "two rows of North";
    EXPECT_DOUBLE_EQ(c.at(1, 3, 0), 11.0);
    EXPECT_DOUBLE_EQ(c.at(2, 0, 0), 15.0) << "every qty";
    EXPECT_DOUBLE_EQ(c.at(1, 2, 0), 0.0) << "a NULL amount adds nothing";
    EXPECT_DOUBLE_EQ(c.at(0, 2, 0), 1.0) << "but its row counts";
}

// Two columns whose names differ only in case are two columns: each is read
// under its own name, whichever comes first.
TEST_F(CrossTabLoaderTest, NamesThatDifferOnlyInCaseAreTwoFields)
{
    aggr.Setup(1, 1);
    ASSERT_EQ(load("select price as k, 'text' as \"v\", qty as \"V\" from sales", { "k" }, { "V" }),
        ResultCursor::ReadResult::Complete);
    aggr.Total();
    EXPECT_DOUBLE_EQ(aggr.Qry1(1).at(1, 1), 8.0) << "the qty of price 1.5, read from V, not from the text v";
}

TEST_F(CrossTabLoaderTest, NumericValuesAreExactAndSortByNumber)
{
    aggr.Setup(1, 1);
    ASSERT_EQ(load("select price, qty from sales", { "price" }, { "qty" }), ResultCursor::ReadResult::Complete);
    aggr.Total();
    const QVariantList prices = aggr.Keylist(1);
    QStringList texts;
    for (const QVariant &p : prices)
        texts << (p.typeId() == qMetaTypeId<CrossTabDecimal>() ? p.value<CrossTabDecimal>().canonical() : p.toString());
    EXPECT_EQ(texts, QStringList({ "1.5", "9.99", "10" })) << "by number, 1.50 and 1.5 one value";
    const CrossTabCube c = aggr.Qry1(1);
    EXPECT_DOUBLE_EQ(c.at(1, 1), 8.0);
}

TEST_F(CrossTabLoaderTest, AFieldNotInTheResultIsAnError)
{
    aggr.Setup(2, 1);
    try {
        load("select * from sales", { "region", "nosuch" }, { "qty" });
        ADD_FAILURE() << "no error";
    } catch (const OmbError &e) {
        EXPECT_TRUE(e.description().endsWith("nosuch")) << e.description().toStdString();
    }
}
