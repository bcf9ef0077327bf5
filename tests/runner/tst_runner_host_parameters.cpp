// The sizes a procedure's parameters show on the AS/400 host stand-in: the
// bind dialog of a CALL run in the editor and of Procedure > Test, and the Run
// Status window after the call, give each parameter the length, precision and
// scale its procedure declares (DECIMAL(13,2): 13 and 2; VARCHAR(30): 30), not
// what PostgreSQL's driver makes of the type alone (numeric 28,6; 255).
#include "FlexGrid.h"
#include "HostSessionTest.h"
#include "RunnerTestHelpers.h"
#include "RunnerWindows.h"
#include "fBindParms.h"
#include "frmProcedureResults.h"

#include <QLineEdit>
#include <QPushButton>
#include <QTest>
#include <gtest/gtest.h>

namespace {

struct Declared
{
    const char *declared;
    const char *value; // bound in the dialog
    const char *type; // the ADO type the dialog names
    int length; // the dialog's length (a numeric's precision); -1 not asserted
    int scale;
};

// Sized types first: their sizes are the declaration's.
const Declared kDeclared[] = {
    { "DECIMAL(13, 2)", "12345.67", "adNumeric", 13, 2 },
    { "VARCHAR(30)", "thirty", "adVarChar", 30, 0 },
    { "CHAR(8)", "EIGHT", "adChar", 8, 0 },
    { "NUMERIC(7, 3)", "1.5", "adNumeric", 7, 3 },
    { "DECIMAL(5)", "42", "adNumeric", 5, 0 },
    { "VARCHAR(200)", "long", "adVarChar", 200, 0 },
    { "INTEGER", "3", "adInteger", -1, 0 },
    { "SMALLINT", "2", "adSmallInt", -1, 0 },
    { "BIGINT", "7", "adBigInt", -1, 0 },
    { "DATE", "2026-12-15", "adDBDate", -1, 0 },
    { "TIMESTAMP", "2026-12-15 10:11:12", "adDBTimeStamp", -1, 0 },
};

class RunnerHostParametersTest : public HostSessionTest
{
protected:
    void SetUp() override
    {
        HostSessionTest::SetUp();
        if (IsSkipped() || HasFailure())
            return;
        RunnerWindows::registerWindows(&registrations);
        con = openMainConnection();
        try {
            con->Execute(QStringLiteral("drop schema if exists runparms cascade"));
        } catch (const OmbError &) {
        }
        con->Execute(QStringLiteral("CREATE SCHEMA RUNPARMS"));
        QStringList parms;
        for (int i = 0; i < int(std::size(kDeclared)); ++i)
            parms << QStringLiteral("IN P%1 %2").arg(i).arg(QLatin1String(kDeclared[i].declared));
        con->Execute(QStringLiteral("CREATE PROCEDURE RUNPARMS.SIZES (%1) LANGUAGE SQL BEGIN END")
                         .arg(parms.join(QStringLiteral(", "))));
    }
    void TearDown() override
    {
        for (QWidget *w : QApplication::topLevelWidgets())
            if ((w->objectName() == QLatin1String("fBindParms")
                    || w->objectName() == QLatin1String("frmProcedureResults"))
                && w->isVisible())
                w->close();
        QApplication::processEvents();
        windows.reset();
        if (con && con->State()) {
            try {
                con->Execute(QStringLiteral("drop schema if exists runparms cascade"));
            } catch (...) {
            }
        }
        HostSessionTest::TearDown();
    }
    EventRecorder &start()
    {
        recorder = std::make_unique<EventRecorder>(SQLStmtRunner::create(), &log);
        return *recorder;
    }
    fBindParms *dialog() { return findTopLevel<fBindParms>(QStringLiteral("fBindParms")); }
    // Each parameter's line in the bind dialog against its declaration.
    void expectDialogShowsTheDeclarations()
    {
        fBindParms *dlg = dialog();
        ASSERT_TRUE(dlg);
        ASSERT_EQ(dlg->numParms(), int(std::size(kDeclared)));
        for (int i = 0; i < int(std::size(kDeclared)); ++i) {
            const Declared &d = kDeclared[i];
            SCOPED_TRACE(d.declared);
            EXPECT_EQ(dlg->gridValue(i, 1).toString(), QLatin1String(d.type));
            if (d.length >= 0) {
                EXPECT_EQ(dlg->gridValue(i, 3).toLongLong(), d.length);
            }
            EXPECT_EQ(dlg->gridValue(i, 4).toInt(), d.scale);
        }
    }
    void bindAll()
    {
        fBindParms *dlg = dialog();
        ASSERT_TRUE(dlg);
        for (int i = 0; i < int(std::size(kDeclared)); ++i) {
            // The dialog shows seven lines at a time; the rest are bound by
            // their grid values, which the lines scroll over.
            if (auto *line = dlg->findChild<QLineEdit *>(QStringLiteral("BindData_%1").arg(i)))
                line->setText(QString::fromLatin1(kDeclared[i].value));
        }
        QTest::mouseClick(dlg->findChild<QPushButton *>("Command1"), Qt::LeftButton);
    }
    // The Run Status window's column of each parameter, by its heading.
    QStringList statusColumn(const QString &heading)
    {
        QStringList out;
        auto *status = findTopLevel<frmProcedureResults>(QStringLiteral("frmProcedureResults"));
        if (!status)
            return out;
        const auto *grid = status->findChild<omb::FlexGrid *>("gridOutParms");
        int column = -1;
        for (int c = 0; c < grid->cols(); ++c)
            if (grid->textMatrix(0, c) == heading)
                column = c;
        if (column < 0)
            return out;
        for (int row = grid->fixedRows(); row < grid->rows(); ++row)
            out << grid->textMatrix(row, column);
        return out;
    }

    AdoConnectionPtr con;
    QStringList log;
    std::unique_ptr<FakeDataWindows> windows = std::make_unique<FakeDataWindows>(&log);
    std::unique_ptr<EventRecorder> recorder;
    QObject registrations;
};

QString markers()
{
    QStringList out;
    for (int i = 0; i < int(std::size(kDeclared)); ++i)
        out << QStringLiteral("?");
    return out.join(QStringLiteral(", "));
}

} // namespace

// A CALL with a marker for every parameter, run in the editor: the bind
// dialog and, after the call, Run Status show each declared size.
TEST_F(RunnerHostParametersTest, ACallsBindDialogAndRunStatusShowTheDeclaredSizes)
{
    session.changeOptions([](SessionOptions &o) { o.ProcReturnsResultSet = true; });
    for (const QString &call : { QStringLiteral("CALL RUNPARMS.SIZES(%1)").arg(markers()),
             QStringLiteral("{call runparms.sizes(%1)}").arg(markers()) }) {
        SCOPED_TRACE(call.toStdString());
        for (QWidget *w : QApplication::topLevelWidgets())
            if (w->objectName() == QLatin1String("frmProcedureResults") && w->isVisible())
                w->close();
        log.clear();
        EventRecorder &rec = start();
        rec.runner()->RunStatement(call, con, true);
        expectDialogShowsTheDeclarations();
        bindAll();
        EXPECT_EQ(log.value(log.size() - 1), "RunComplete") << rec.description.toStdString();
        const QStringList precision = statusColumn(QStringLiteral("Precision"));
        const QStringList size = statusColumn(QStringLiteral("Size"));
        const QStringList scale = statusColumn(QStringLiteral("NumericScale"));
        ASSERT_EQ(precision.size(), int(std::size(kDeclared)));
        ASSERT_EQ(size.size(), precision.size());
        ASSERT_EQ(scale.size(), precision.size());
        for (int i = 0; i < int(std::size(kDeclared)); ++i) {
            const Declared &d = kDeclared[i];
            SCOPED_TRACE(d.declared);
            if (d.length >= 0) {
                EXPECT_EQ(
                    (QLatin1String(d.type) == QLatin1String("adNumeric") ? precision : size).at(i).toInt(), d.length);
            }
            EXPECT_EQ(scale.at(i).toInt(), d.scale);
        }
    }
}

// Procedure > Test of the same procedure: its bind dialog shows each declared size.
TEST_F(RunnerHostParametersTest, ProcedureTestsBindDialogShowsTheDeclaredSizes)
{
    EventRecorder &rec = start();
    rec.runner()->RunProcedure(
        QStringLiteral("SIZES"), QStringLiteral("RUNPARMS"), con, false, QStringLiteral("SIZES"));
    EXPECT_EQ(rec.runner()->CMD1->CommandText(), QStringLiteral("CALL RUNPARMS.SIZES (%1)").arg(markers().remove(' ')));
    expectDialogShowsTheDeclarations();
}
