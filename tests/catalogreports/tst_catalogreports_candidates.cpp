// The relation candidates sheet over a real catalog (SQLite through its ODBC
// driver): the rows it makes of candidate groups, and the one sheet window the
// ER diagram's search hands them to.
#include "ColDef.h"
#include "ErdSqliteTest.h"
#include "ErdTestHelpers.h"
#include "FKdef.h"
#include "FlexGrid.h"
#include "KeyDef.h"
#include "PKDef.h"
#include "RelationCandidateRows.h"
#include "RelationCandidates.h"
#include "RelationCandidatesSheet.h"

#include <ombRuntime/AdoFields.h>
#include <ombRuntime/Session.h>
#include <ombRuntime/Windows.h>

#include <QAbstractItemModelTester>
#include <QApplication>
#include <QPointer>

#include <gtest/gtest.h>

namespace {

// Every record as "FIELD=value" texts of the non-empty fields, in field order.
QStringList records(AdoRecordset &rs)
{
    // An empty recordset is both Bof and Eof; returning at once avoids calling MoveFirst on it.
    QStringList out;
    if (rs.Bof() && rs.Eof())
        return out;
    rs.MoveFirst();
    for (; !rs.Eof(); rs.MoveNext()) {
        QStringList fields;
        for (int i = 0; i < rs.Fields().Count(); ++i) {
            const QString v = rs.Fields().Item(i).Value().toString();
            // Empty values are left out, so a row missing LDIR or LFILE simply has no such text,
            // and the expected rows can omit them.
            if (!v.isEmpty())
                fields << rs.Fields().Item(i).Name() + '=' + v;
        }
        out << fields.join(' ');
    }
    return out;
}

// A length of 0 (a type without one) is not shown.
QString length(const ColDefPtr &c)
{
    // Matches how the sheet shows LENG, so expected rows can be built with the same rule.
    return c->Lng() > 0 ? " LENG=" + QString::number(c->Lng()) : QString();
}

} // namespace

class RelationCandidatesSheetTest : public ErdSqliteTest
{
protected:
    // The base SetUp must succeed before the table is added. The row color options are the ones
    // the sheet reads when painting its grid.
    void SetUp() override
    {
        ErdSqliteTest::SetUp();
        if (HasFatalFailure())
            return;
        // A column that refers to the stock under another name than the stock's own.
        ASSERT_TRUE(m_exec->execAll({ "create table delivery (del_no integer primary key, dest_stock integer)" }))
            << m_exec->lastError().toStdString();
        m_ctx.session.changeOptions([](SessionOptions &o) {
            o.RowColor1 = 16770017;
            o.RowColor2 = 16777215;
            o.DetailForeColor = 0;
        });
    }
    void TearDown() override
    {
        // The sheet is a single window made by the tests, so it is deleted here. Pending events
        // are processed before the base teardown runs.
        delete RelationCandidatesSheet::sheet();
        QApplication::processEvents();
        ErdSqliteTest::TearDown();
    }

    // A candidate with one column on each side. Columns are looked up by name in their own tables.
    static LinkCandidatePtr candidate(const TableDefPtr &from, const char *fromColumn, const TableDefPtr &to,
        const char *toColumn, LinkCandidate::RelationRef relation, const char *reason)
    {
        auto c = LinkCandidate::create();
        c->Tbl1 = from;
        c->Tbl2 = to;
        c->Cols1 << from->Column(fromColumn);
        c->Cols2 << to->Column(toColumn);
        c->Relation = std::move(relation);
        c->ReasonCode = reason;
        return c;
    }

    // The candidates of the stock: its declared key to the bin (two candidates
    // in that group), the delivery referring to its primary key, an index match
    // and a candidate resting on nothing, from another object of the stock.
    L2Coll<LinkCandidatePtr> stockCandidates()
    {
        // sameStock has the stock's library and name but is a separate TableDef object.
        const TableDefPtr stock = table("stock");
        auto fk = FKdef::create();
        fk->FK_NAME = "FK_BIN";
        auto pk = PKDef::create();
        pk->PK_Name = "PK_STOCK";
        auto ix = KeyDef::create();
        ix->IndexName = "WHBYNAME";
        ix->IndexLib = "IXLIB";
        ix->IndexComment = "Warehouses by name";
        auto sameStock = TableDef::create();
        sameStock->SetId(stock->LibName(), stock->Name());

        // The two bin candidates share the group qual("bin"), so 5 candidates make 4 groups.
        L2Coll<LinkCandidatePtr> found;
        found.Add(candidate(stock, "wh_no", table("bin"), "wh_no", fk, "Relational constraint"), qual("bin"), "f1");
        found.Add(candidate(stock, "bin_no", table("bin"), "bin_no", fk, "Second of the group"), qual("bin"), "f2");
        found.Add(
            candidate(table("delivery"), "dest_stock", stock, "stock_no", pk, "Primary Key from `Target"), "d", "p1");
        found.Add(candidate(stock, "wh_no", table("warehouse"), "wh_name", ix, "Index"), qual("warehouse"), "i1");
        found.Add(candidate(sameStock, "stock_no", table("visit"), "visit_no", {}, "Nothing"), qual("visit"), "n1");
        return found;
    }
};

TEST_F(RelationCandidatesSheetTest, NoGroupsGiveNoRowsUnderTheNineteenFields)
{
    // Even with no groups the sheet has all 19 fields, each a 128-long VarChar, and no rows.
    const AdoRecordsetPtr rs = RelationCandidateRows::sheet(table("stock"), {});
    ASSERT_EQ(rs->Fields().Count(), 19);
    QStringList names;
    for (int i = 0; i < rs->Fields().Count(); ++i) {
        names << rs->Fields().Item(i).Name();
        EXPECT_EQ(rs->Fields().Item(i).Type(), adVarChar);
        EXPECT_EQ(rs->Fields().Item(i).DefinedSize(), 128);
    }
    EXPECT_EQ(names, RelationCandidateRows::fieldNames());
    EXPECT_EQ(names.first(), "TARGTABLE");
    EXPECT_EQ(names.last(), "REASON");
    EXPECT_TRUE(rs->Bof() && rs->Eof());
}

TEST_F(RelationCandidatesSheetTest, EachGroupGivesOneRowReadFromItsReferringSideToItsReferredSide)
{
    const TableDefPtr stock = table("stock");
    const QString lib = stock->LibName();
    const QString whNo = stock->Column("wh_no")->dtype();
    const QString destStock = table("delivery")->Column("dest_stock")->dtype();
    ASSERT_FALSE(whNo.isEmpty());
    const QString target = "TARGTABLE=stock TARGLIB=" + lib;
    // Only the first candidate of a group makes its row: the bin group shows wh_no, not bin_no.
    // LDIR reads FK TO when stock refers, PK FROM when stock is referred to, and TO for an index.
    // LTYPE is Confident for a key and Inducted for an index. LFILE and LLIB appear only with an
    // index.
    const AdoRecordsetPtr rs = RelationCandidateRows::sheet(stock, stockCandidates());
    const QStringList rows = records(*rs);
    const QString len = length(stock->Column("wh_no"));
    // The from-table is the table whose column FROMFIELD names, whichever table is listed.
    const QStringList expected {
        target + " FTABLE=stock FLIB=" + lib + " TTABLE=bin TLIB=" + lib + " LDIR=FK TO FROMFIELD=wh_no TOFIELD=wh_no"
            + " DTYPE=" + whNo + len + " LDESC=FK_BIN LTYPE=Confident REASON=Relational constraint",
        target + " FTABLE=delivery FLIB=" + lib + " TTABLE=stock TLIB=" + lib
            + " LDIR=PK FROM FROMFIELD=dest_stock TOFIELD=stock_no DTYPE=" + destStock
            + length(table("delivery")->Column("dest_stock"))
            + " LDESC=PK_STOCK LTYPE=Confident REASON=Primary Key from `Target",
        target + " FTABLE=stock FLIB=" + lib + " TTABLE=warehouse TLIB=" + lib
            + " LDIR=TO FROMFIELD=wh_no TOFIELD=wh_name DTYPE=" + whNo + len
            + " LDESC=Warehouses by name LFILE=WHBYNAME LLIB=IXLIB LTYPE=Inducted REASON=Index",
        // Another object of the same table is not the listed table; no relation, no kind.
        target + " FTABLE=stock FLIB=" + lib + " TTABLE=visit TLIB=" + lib
            + " FROMFIELD=stock_no TOFIELD=visit_no DTYPE=" + stock->Column("stock_no")->dtype()
            + length(stock->Column("stock_no")) + " REASON=Nothing",
    };
    // The sizes are checked first, with every row printed, so that a missing or extra row shows in
    // full.
    ASSERT_EQ(rows.size(), expected.size()) << rows.join('\n').toStdString();
    for (int i = 0; i < rows.size(); ++i)
        EXPECT_EQ(rows[i], expected[i]);
}

TEST_F(RelationCandidatesSheetTest, DirectionComparesTheObjectAndAColumnNoLongerThereLeavesItsTypeEmpty)
{
    const TableDefPtr stock = table("stock");
    auto sameStock = TableDef::create();
    sameStock->SetId(stock->LibName(), stock->Name());
    auto pk = PKDef::create();
    auto gone = ColDef::create();
    gone->SetId(stock->QualName(), "dropped_col");

    // toward and away differ only in the table object. away's sameStock is not the listed stock,
    // so its direction reads FROM.
    auto toward = candidate(stock, "wh_no", table("warehouse"), "wh_no", pk, "r");
    auto away = candidate(sameStock, "wh_no", table("warehouse"), "wh_no", pk, "r");
    auto missing = candidate(stock, "wh_no", table("warehouse"), "wh_no", pk, "r");
    // A column not found in the table keeps its name but leaves DTYPE and LENG empty; a candidate
    // with no columns leaves FROMFIELD empty too.
    missing->Cols1 = { gone };
    auto empty = LinkCandidate::create();
    empty->Tbl1 = stock;
    empty->Tbl2 = table("warehouse");
    empty->Relation = pk;
    L2Coll<LinkCandidatePtr> found;
    found.Add(toward, "a", "1");
    found.Add(away, "b", "1");
    found.Add(missing, "c", "1");
    found.Add(empty, "d", "1");
    const AdoRecordsetPtr rs = RelationCandidateRows::sheet(stock, found);
    QStringList shown;
    for (rs->MoveFirst(); !rs->Eof(); rs->MoveNext())
        shown << QStringList { rs->Fields().Item("LDIR").Value().toString(),
            rs->Fields().Item("FROMFIELD").Value().toString(), rs->Fields().Item("DTYPE").Value().toString(),
            rs->Fields().Item("LENG").Value().toString() }
                     .join('|');
    const QString whNo = stock->Column("wh_no")->dtype();
    // The same rule as length(): no LENG text when Lng is 0.
    const QString len = stock->Column("wh_no")->Lng() > 0 ? QString::number(stock->Column("wh_no")->Lng()) : QString();
    EXPECT_EQ(shown,
        (QStringList { "PK TO|wh_no|" + whNo + "|" + len, "PK FROM|wh_no|" + whNo + "|" + len, "PK TO|dropped_col||",
            "PK TO|||" }));
}

TEST_F(RelationCandidatesSheetTest, OneSheetIsRefilledByEachSearchAndMadeAgainAfterItWasClosed)
{
    QObject owner;
    // The window has to be registered before RelationCandidates reports itself available and can
    // hand candidates on.
    RelationCandidatesSheet::registerWindow(&owner);
    ASSERT_TRUE(RelationCandidates::available());
    ASSERT_TRUE(RelationCandidates::handOn(table("stock"), stockCandidates()));
    QPointer<RelationCandidatesSheet> sheet = RelationCandidatesSheet::sheet();
    ASSERT_TRUE(sheet->isVisible());
    EXPECT_EQ(sheet->windowTitle(), "Relation Candidates: <Default> / stock");
    omb::FlexGrid *pg = sheet->grid();
    EXPECT_EQ(pg->objectName(), "PG");
    // In fatal mode the tester aborts as soon as the grid's model breaks a model rule, including
    // during the refill below.
    QAbstractItemModelTester tester(pg->model(), QAbstractItemModelTester::FailureReportingMode::Fatal);
    // Five grid rows: the heading row plus the four groups. Grid column c shows field c - 1:
    // column 4 is FTABLE, 10 is LDIR and 11 is FROMFIELD, and row 2 is the second group
    // (delivery).
    ASSERT_EQ(pg->rows(), 5);
    ASSERT_EQ(pg->cols(), 20) << "the sheet's own first column, then one per field";
    QStringList headings;
    for (int c = 1; c < pg->cols(); ++c)
        headings << pg->textMatrix(0, c);
    EXPECT_EQ(headings, RelationCandidateRows::fieldNames());
    EXPECT_EQ(pg->textMatrix(2, 4), "delivery");
    EXPECT_EQ(pg->textMatrix(2, 11), "dest_stock");
    EXPECT_EQ(pg->textMatrix(2, 10), "PK FROM");
    sheet->resize(1200, 260);
    ErdTestHelpers::saveShot(sheet, QStringLiteral("relation-candidates-sheet.png"));

    // With no groups, only the heading row is left, while the 20 columns stay.
    ASSERT_TRUE(RelationCandidates::handOn(table("visit"), {}));
    EXPECT_EQ(RelationCandidatesSheet::sheet(), sheet.data()) << "the same sheet, refilled";
    EXPECT_EQ(sheet->windowTitle(), "Relation Candidates: <Default> / visit");
    EXPECT_EQ(pg->rows(), 1);
    EXPECT_EQ(pg->cols(), 20);
    EXPECT_EQ(pg->textMatrix(0, 19), "REASON");

    // close() leads to deletion only once DeferredDelete events are sent. After that the QPointer
    // is null, and the next handOn must build a new sheet.
    sheet->close();
    QApplication::processEvents();
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    EXPECT_FALSE(sheet);
    ASSERT_TRUE(RelationCandidates::handOn(table("stock"), stockCandidates()));
    EXPECT_EQ(RelationCandidatesSheet::sheet()->grid()->rows(), 5);
}
