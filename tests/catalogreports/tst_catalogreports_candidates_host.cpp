// The relation candidates sheet on the host stand-in: the ER diagram's search
// for relations the demo library does not declare, handed to the sheet.
#include "CatalogHostTest.h"
#include "ColDef.h"
#include "ErdTestHelpers.h"
#include "ErrDisplay.h"
#include "FlexGrid.h"
#include "PKDef.h"
#include "RelationCandidateRows.h"
#include "RelationCandidates.h"
#include "RelationCandidatesSheet.h"
#include "TTf2.h"
#include "TableDef.h"

#include <ombRuntime/AdoFields.h>
#include <ombRuntime/Session.h>

#include <QApplication>

#include <gtest/gtest.h>

// Runs against the host catalog. SetUp returns early when the base skips, so later steps never
// touch a missing host.
class RelationCandidatesSheetHostTest : public CatalogHostTest
{
protected:
    void SetUp() override
    {
        CatalogHostTest::SetUp();
        if (IsSkipped() || HasFatalFailure())
            return;
        // SkipCharCount 0 keeps column names as stored, so CUST_NO matches. Unloading ErrDisplay
        // here and in TearDown keeps error text from other tests out of the errorDescription
        // check.
        m_ctx->session->dimensions().InitDimensions();
        m_ctx->session.changeOptions([](SessionOptions &o) {
            o.RowColor1 = 16770017;
            o.RowColor2 = 16777215;
            o.SkipCharCount = 0;
        });
        ErrDisplay::unload();
        RelationCandidatesSheet::registerWindow(&m_owner);
    }
    void TearDown() override
    {
        delete RelationCandidatesSheet::sheet();
        ErrDisplay::unload();
        CatalogHostTest::TearDown();
    }
    static TableDefPtr demo(const char *name) { return GetLibrary(QStringLiteral("DEMOLIB"))->Table(name); }

    QObject m_owner;
};

TEST_F(RelationCandidatesSheetHostTest, TheStatisticsListTheCustomerTheyReferToByItsPrimaryKey)
{
    const TableDefPtr stats = demo("CUSTOMER_STATISTICS");
    const TableDefPtr customer = demo("CUSTOMER");
    ASSERT_TRUE(stats && customer);
    L2Coll<LinkCandidatePtr> found;
    {
        // The search is kept to this block, so it is destroyed before the error text is read.
        TTf2 search;
        found = search.DrawXmatch(stats, QStringList { "CUST_NO" }, false);
    }
    ASSERT_EQ(ErdTestHelpers::errorDescription(), QString());
    // Groups are keyed by the referred table's qualified name, so the CUSTOMER group has to exist.
    ASSERT_TRUE(found.Subset(customer->QualName()));
    ASSERT_TRUE(RelationCandidates::handOn(stats, found));

    RelationCandidatesSheet *sheet = RelationCandidatesSheet::sheet();
    ASSERT_TRUE(sheet->isVisible());
    EXPECT_EQ(sheet->windowTitle(), "Relation Candidates: DEMOLIB / CUSTOMER_STATISTICS");
    AdoRecordset &rs = *sheet->rows();
    const QStringList fields = RelationCandidateRows::fieldNames();
    QList<QStringList> rows;
    for (rs.MoveFirst(); !rs.Eof(); rs.MoveNext()) {
        QStringList row;
        for (const QString &f : fields)
            row << rs.Fields().Item(f).Value().toString();
        rows << row;
    }
    // One recordset row per group, and one grid row more for the headings.
    ASSERT_EQ(rows.size(), found.Count()) << "one row per group";
    omb::FlexGrid *pg = sheet->grid();
    ASSERT_EQ(pg->rows(), rows.size() + 1);

    int at = -1;
    for (int i = 0; i < rows.size(); ++i) {
        // The first three fields name the listed table on every row. Field 6 (TTABLE) finds the
        // CUSTOMER row.
        EXPECT_EQ(rows[i].mid(0, 3), (QStringList { "CUSTOMER_STATISTICS", "DEMOLIB", stats->Text() }));
        if (rows[i][6] == "CUSTOMER")
            at = i;
    }
    ASSERT_GE(at, 0);
    const ColDefPtr custNo = stats->Column("CUST_NO");
    const PKDefPtr pk = customer->PrimaryKey();
    ASSERT_TRUE(custNo && pk);
    ASSERT_FALSE(pk->PK_Name.isEmpty());
    ASSERT_GT(custNo->Lng(), 0);
    // The statistics' CUST_NO points to the CUSTOMER primary key: PK TO, Confident, with no index
    // file or library.
    const QStringList expected { "CUSTOMER_STATISTICS", "DEMOLIB", stats->Text(), "CUSTOMER_STATISTICS", "DEMOLIB",
        stats->Text(), "CUSTOMER", "DEMOLIB", "Customer master", "PK TO", "CUST_NO", "CUST_NO", custNo->dtype(),
        QString::number(custNo->Lng()), pk->PK_Name, "", "", "Confident", "Primary Key from `Target" };
    EXPECT_EQ(rows[at], expected);
    EXPECT_EQ(custNo->dtype(), "INTEGER");
    // Grid column 0 is the sheet's own, so field c appears in column c + 1, and row at + 1 because
    // of the heading row.
    for (int c = 0; c < fields.size(); ++c)
        EXPECT_EQ(pg->textMatrix(at + 1, c + 1), expected[c]) << fields[c].toStdString();
    sheet->resize(1200, 200);
    ErdTestHelpers::saveShot(sheet, QStringLiteral("relation-candidates-demolib.png"));
}
