#include "GridReportSamples.h"

#include <ombGridReport/ombGridErrors.h>
#include <ombGridReport/ombGridReport.h>

#include "OdbcExec.h"
#include "SqliteOdbcTest.h"
#include <ombRuntime/AdoCommand.h>
#include <ombRuntime/AdoConnection.h>
#include <ombRuntime/AdoRecordset.h>
#include <ombRuntime/OmbError.h>

#include <gtest/gtest.h>

#include <functional>

namespace {

long errorOf(const std::function<void()> &f)
{
    try {
        f();
    } catch (const OmbError &e) {
        return e.number();
    }
    return 0;
}

class ombGridReportAdoTest : public SqliteOdbcTest
{
protected:
    void SetUp() override
    {
        SqliteOdbcTest::SetUp();
        OdbcExec db(connectionString());
        ASSERT_TRUE(
            db.execAll({ QStringLiteral("create table customer (custno integer, name varchar(30), region char(4), "
                                        "balance double, big bigint, small smallint, real4 real, opened date, "
                                        "at_time time, stamp timestamp, notes text)"),
                QStringLiteral("insert into customer values (1, 'Ann', 'N', 10.5, 5000000000, 3, 1.5, '2026-01-02', "
                               "'10:11:12', '2026-01-02 10:11:12', 'x')") }))
            << db.lastError().toStdString();
        m_conn = AdoConnection::create();
        m_conn->Open(connectionString());
    }

    AdoConnectionPtr m_conn;
};

QStringList fieldNames(const ombGridReport &r)
{
    QStringList out;
    for (const ombGridFieldPtr &f : *r.Fields())
        out << f->FieldName();
    return out;
}

} // namespace

TEST_F(ombGridReportAdoTest, ReportFromARecordsetHasTheRecordNumberThenEveryColumn)
{
    const QString sql = QStringLiteral("select * from customer");
    auto rs = AdoRecordset::create();
    rs->Open(sql, m_conn);
    ombGridReport r;
    r.SetupFromStatement(*rs);

    EXPECT_EQ(r.SQLStatement(), sql);
    EXPECT_EQ(fieldNames(r),
        QStringList({ "R#", "custno", "name", "region", "balance", "big", "small", "real4", "opened", "at_time",
            "stamp", "notes" }));
    // Each field: its ADO type as the driver reports it, and what that type gives.
    struct Expect
    {
        const char *name;
        qint32 ado, fg, head, detail, offset;
    };
    const Expect expected[] = {
        { "R#", 3, 20, 8, 7, -1 },
        { "custno", 20, 20, 8, 7, 0 }, // SQLite's INTEGER holds 64 bits
        { "name", 200, 8, 2, 0, 1 },
        { "region", 200, 8, 2, 0, 2 },
        { "balance", 5, 5, 8, 7, 3 },
        { "big", 20, 20, 8, 7, 4 },
        { "small", 2, 2, 8, 7, 5 },
        { "real4", 5, 5, 8, 7, 6 },
        { "opened", 133, 7, 5, 4, 7 },
        { "at_time", 134, 12, 5, 4, 8 },
        { "stamp", 135, 7, 5, 4, 9 },
        { "notes", 201, 8, 2, 0, 10 },
    };
    for (const Expect &e : expected) {
        const ombGridFieldPtr f = r.Field(QString::fromLatin1(e.name));
        EXPECT_EQ(f->DataType(), e.ado) << e.name;
        EXPECT_EQ(f->FGDataType(), e.fg) << e.name;
        EXPECT_EQ(f->HeaderAlignment(), e.head) << e.name;
        EXPECT_EQ(f->DetailsAlignment(), e.detail) << e.name;
        EXPECT_EQ(f->StatementOffset(), e.offset) << e.name;
        EXPECT_EQ(f->DisplayColumn(), e.offset + 1) << e.name;
        EXPECT_EQ(f->Header(), f->FieldName());
        EXPECT_FALSE(f->Hidden());
        EXPECT_FALSE(f->MergeCol());
        EXPECT_TRUE(f->FormatString().isEmpty());
        EXPECT_EQ(f->GridWidth(), 0);
    }
    // Opened from text: no command, so an empty prompt collection rather than none.
    ASSERT_NE(r.Prompts(), nullptr);
    EXPECT_EQ(r.Prompts()->Count(), 0);
}

TEST_F(ombGridReportAdoTest, PromptsComeFromTheCommandsParameters)
{
    auto cmd = AdoCommand::create();
    cmd->setActiveConnection(m_conn);
    cmd->setCommandText(QStringLiteral("select custno, name from customer where region = ? and balance > ?"));
    cmd->Parameters().Refresh();
    ASSERT_EQ(cmd->Parameters().Count(), 2);
    cmd->Parameters().Item(0).setValue(QStringLiteral("N"));
    cmd->Parameters().Item(1).setValue(5);
    auto rs = AdoRecordset::create();
    rs->Open(cmd);
    ombGridReport r;
    r.SetupFromStatement(*rs);

    EXPECT_EQ(r.SQLStatement(), cmd->CommandText());
    ASSERT_EQ(r.PromptCount(), 2);
    for (int i = 0; i < 2; ++i) {
        const ombGridParamPtr p = r.Prompt(i + 1);
        const AdoParameter &ap = cmd->Parameters().Item(i);
        EXPECT_EQ(p->ParamName(), ap.Name());
        EXPECT_EQ(p->ParamDesc(), ap.Name());
        EXPECT_EQ(p->DataType(), ap.Type());
        EXPECT_EQ(p->ParmLen(), qint32(ap.Size()));
        EXPECT_EQ(p->ParmPrec(), ap.Precision());
        EXPECT_EQ(p->NumericScale(), ap.NumericScale());
        EXPECT_EQ(p->ParmOffset(), i);
        EXPECT_EQ(p->PromptType(), ombPromptTypeValue);
        EXPECT_TRUE(p->FormatString().isEmpty());
        EXPECT_TRUE(p->PromptList().isEmpty());
        EXPECT_TRUE(p->PromptSQLStmt().isEmpty());
    }
    EXPECT_EQ(r.Prompt(1)->ParmValue(), QVariant(QStringLiteral("N")));
    EXPECT_EQ(r.Prompt(2)->ParmValue(), QVariant(5));

    // A report built from a recordset and read back is the same report, with
    // its prompt values as text.
    ombGridReport loaded;
    ASSERT_TRUE(loaded.setXML(r.XML()));
    EXPECT_EQ(GridReportSamples::describe(loaded), GridReportSamples::describe(r));
    EXPECT_EQ(loaded.Prompt(2)->ParmValue(), QVariant(QStringLiteral("5")));
}

TEST_F(ombGridReportAdoTest, ACommandWithoutParametersGivesAnEmptyPromptCollection)
{
    auto cmd = AdoCommand::create();
    cmd->setActiveConnection(m_conn);
    cmd->setCommandText(QStringLiteral("select custno from customer"));
    auto rs = cmd->Execute();
    ombGridReport r;
    r.SetupFromStatement(*rs);
    ASSERT_NE(r.Prompts(), nullptr);
    EXPECT_EQ(r.Prompts()->Count(), 0);
    EXPECT_EQ(fieldNames(r), QStringList({ "R#", "custno" }));
}

TEST_F(ombGridReportAdoTest, RepeatedColumnNamesFailAtTheSecond)
{
    auto rs = AdoRecordset::create();
    rs->Open(QStringLiteral("select custno as ID, name, custno as id from customer"), m_conn);
    ombGridReport r;
    EXPECT_EQ(errorOf([&] { r.SetupFromStatement(*rs); }), ombGridErrors::DuplicateKey);
    EXPECT_EQ(fieldNames(r), QStringList({ "R#", "ID", "name" }));
    EXPECT_EQ(r.Prompts(), nullptr);

    auto rs2 = AdoRecordset::create();
    rs2->Open(QStringLiteral("select custno as \"R#\" from customer"), m_conn);
    ombGridReport r2;
    EXPECT_EQ(errorOf([&] { r2.SetupFromStatement(*rs2); }), ombGridErrors::DuplicateKey);
}

TEST_F(ombGridReportAdoTest, ARecordsetWithoutColumnsGivesTheRecordNumberAlone)
{
    AdoRecordset rs;
    ombGridReport r;
    r.SetupFromStatement(rs);
    EXPECT_EQ(fieldNames(r), QStringList({ "R#" }));
    EXPECT_EQ(r.PromptCount(), 0);
}
