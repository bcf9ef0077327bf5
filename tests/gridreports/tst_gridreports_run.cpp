/*
 * Drives the grid report windows against a SQLite database reached through ODBC. The fixture fills
 * a five-row table t in three groups and gives helpers that open a result window, save its report
 * through the save dialog, and open a list on the report file. Other helpers run a report by
 * double-clicking its description, write a report file with chosen prompts, and answer the prompt
 * dialog from a zero-delay timer. Message boxes and file dialogs go through the scripted prompt,
 * whose queued answers must be set before the call that asks, and whose recorded questions the
 * tests then read.
 */
#include "../results/ResultsTestHelpers.h"

#include "CommonDialog.h"
#include "GridReportWindows.h"
#include "GridReportsTestHelpers.h"
#include "ModalHelpers.h"
#include "OdbcExec.h"
#include "OpenWidgets.h"
#include "PrintDoc.h"
#include "PrintPreview.h"
#include "ResultWindows.h"
#include "ScriptedUserPrompt.h"
#include "SqliteOdbcTest.h"
#include "frmGridDesigner.h"
#include "frmGridOutputConfigure.h"
#include "frmGridReportSave.h"
#include "frmGridReports.h"
#include "frmUserParm.h"
#include <ombGridReport/ombGridField.h>
#include <ombGridReport/ombGridReport.h>
#include <ombGridReport/ombGridReportFile.h>
#include <ombRuntime/AdoConnection.h>
#include <ombRuntime/Commands.h>
#include <ombRuntime/Windows.h>

#include <QCheckBox>
#include <QComboBox>
#include <QFile>
#include <QLineEdit>
#include <QPushButton>
#include <QScreen>
#include <QTemporaryDir>
#include <QTest>
#include <QTimer>

#include <gtest/gtest.h>
#include <pugixml.hpp>

namespace {

// An empty string when the file cannot be opened, so a missing file reads like an empty one.
QString readFile(const QString &path)
{
    QFile f(path);
    return f.open(QIODevice::ReadOnly) ? QString::fromUtf8(f.readAll()) : QString();
}

void writeFile(const QString &path, const QString &text)
{
    QFile f(path);
    // An ASSERT here only ends this helper, so a caller goes on after a failed write.
    ASSERT_TRUE(f.open(QIODevice::WriteOnly | QIODevice::Truncate));
    f.write(text.toUtf8());
}

class GridReportsRunTest : public SqliteOdbcTest
{
protected:
    void SetUp() override
    {
        SqliteOdbcTest::SetUp();
        ResultWindows::registerWindows(&registrations);
        GridReportWindows::registerWindows(&registrations);
        ASSERT_TRUE(connectMain(dsn(), QString(), QString()));
        // The grid colours a user's settings give, so that the pictures show what a user sees.
        SessionOptions options = Session::instance().options();
        options.RowColor1 = 16777215;
        options.RowColor2 = 16770017;
        options.FixedBackColor = 14737632;
        options.TotalRowBackColor = 14737632;
        options.GridLinesFixedStyle = 1;
        options.GridLinesStyle = 1;
        Session::instance().setOptions(options);
        // The rows go in through a separate ODBC connection. Groups: A holds n 1 and 3, B holds n
        // 2 and 4, C holds n 5.
        OdbcExec ex(connectionString());
        ASSERT_TRUE(ex.execAll({ "create table t (n integer, grp varchar(10), amt double, txt varchar(20))",
            "insert into t values (1, 'A', 10.5, 'one')", "insert into t values (2, 'B', 20, 'two')",
            "insert into t values (3, 'A', 30, 'three')", "insert into t values (4, 'B', 40, 'four')",
            "insert into t values (5, 'C', 50, 'five')" }))
            << ex.lastError().toStdString();
        path = dir.filePath(QStringLiteral("reports.xml"));
    }
    // Dialogs go before the lists and result windows they belong to; the connection is closed only
    // when it is open, since one test closes it itself.
    void TearDown() override
    {
        closeAll<frmUserParm>();
        closeAll<frmGridDesigner>();
        closeAll<frmGridReportSave>();
        closeAll<frmGridReports>();
        closeAllWindows();
        closeAll<PrintPreview>();
        flushDeletes();
        if (Session::instance().MainConnection() && Session::instance().MainConnection()->State())
            Session::instance().MainConnection()->Close();
        SqliteOdbcTest::TearDown();
    }
    // Each run is kept in runs, so the fixture holds every window it opened.
    DataWindow *open(const QString &sql = QStringLiteral("select n, grp, amt, txt from t order by n"))
    {
        runs << runQuery(sql, 250);
        return runs.last().window;
    }
    // Saves a window's report through its "Save" key and the dialog.
    frmGridReportSave *startSave(DataWindow *w)
    {
        // The save dialog's file question is answered with the fixture's path before the key is
        // pressed.
        prompt.chooseOpen(path);
        QAction *save = w->toolbarButton(QStringLiteral("Save"));
        EXPECT_TRUE(save && save->isEnabled());
        // The new dialog is found by comparing the windows before and after the trigger; null if
        // none opened.
        const QList<frmGridReportSave *> before = openWindows<frmGridReportSave>();
        save->trigger();
        for (frmGridReportSave *d : openWindows<frmGridReportSave>())
            if (!before.contains(d))
                return d;
        return nullptr;
    }
    bool finishSave(
        frmGridReportSave *d, const QString &desc, const QString &cls = QString(), const QString &subClass = QString())
    {
        d->findChild<QLineEdit *>(QStringLiteral("txtReportDescription"))->setText(desc);
        d->findChild<QLineEdit *>(QStringLiteral("txtClass"))->setText(cls);
        d->findChild<QLineEdit *>(QStringLiteral("txtSubClass"))->setText(subClass);
        // Returns what cmdOK_Click returns, which the tests read as whether the report was saved.
        return d->cmdOK_Click();
    }
    frmGridReports *list(const QString &file)
    {
        auto *l = new frmGridReports;
        // The model tester is made a child of the list, so it goes with it. It is attached before
        // Setup, so every change loading makes to the grid model is checked and any fault fails
        // the test at once.
        new QAbstractItemModelTester(
            l->fgList()->gridModel(), QAbstractItemModelTester::FailureReportingMode::Fatal, l);
        l->Setup(file);
        return l;
    }
    // Double-clicks the description of the report in the list.
    DataWindow *runFromList(frmGridReports *l, const QString &desc)
    {
        omb::FlexGrid *g = l->fgList();
        // Column 2 is the description column of the list. The row must be 1 or more, since row 0
        // is the heading, which runs nothing.
        const int row = g->findRow(desc, 1, 2);
        EXPECT_GE(row, 1) << desc.toStdString();
        g->select(row, 2);
        const QList<DataWindow *> before = openWindows<DataWindow>();
        // The run happens inside the emit. The window it opened is the one not in the before list;
        // null if the run opened none.
        emit g->dblClick();
        for (DataWindow *w : openWindows<DataWindow>())
            if (!before.contains(w))
                return w;
        return nullptr;
    }
    // A report file with one report over t whose statement takes parameters.
    void writePromptReport(const QString &sql, const QString &prompts, const QString &desc = QStringLiteral("P"))
    {
        // A real result window gives a complete report element, which is then edited as text: the
        // statement is replaced, any prompts are removed, the given prompts are added and the
        // description is set.
        DataWindow *w = open(QStringLiteral("select n, grp from t order by n"));
        ASSERT_TRUE(w);
        QString xml = w->gridReport()->XML();
        // The statement is escaped, so "<" or "&" in the SQL keep the XML valid.
        xml.replace(QRegularExpression(QStringLiteral("<SQLStatement>.*</SQLStatement>")),
            QStringLiteral("<SQLStatement>") + sql.toHtmlEscaped() + QStringLiteral("</SQLStatement>"));
        // DotMatchesEverything lets the match cover prompts that span lines.
        xml.replace(QRegularExpression(
                        QStringLiteral("<ombPrompt>.*</ombPrompt>"), QRegularExpression::DotMatchesEverythingOption),
            QString());
        xml.replace(QStringLiteral("</GridQuery>"), prompts + QStringLiteral("</GridQuery>"));
        xml.replace(
            QRegularExpression(QStringLiteral("StmtDesc=\"[^\"]*\"")), QStringLiteral("StmtDesc=\"%1\"").arg(desc));
        writeFile(path, QStringLiteral("<Ombrix>") + xml + QStringLiteral("</Ombrix>"));
        // The window is only the source of the XML, so it is destroyed before the test goes on.
        delete w;
        flushDeletes();
    }
    static QString promptXml(const QString &name, int adoType, int len, int kind, const QString &list = QString(),
        const QString &sql = QString())
    {
        // The placeholders are filled lowest-numbered first, so adoType goes to %2, len to %3 and
        // kind to %4, though %4 appears before %3 in the text. The list and the SQL are escaped
        // into %5 and %6. The description is always the name followed by " please".
        return QStringLiteral(
            "<ombPrompt><ParamName>%1</ParamName><ParamDesc>%1 please</ParamDesc><DataType>%2</DataType>"
            "<ParmValue></ParmValue><ParmOffset>0</ParmOffset><PromptType>%4</PromptType>"
            "<ParmLen>%3</ParmLen><ParmPrec>0</ParmPrec><FormatString></FormatString>"
            "<PromptList>%5</PromptList><PromptSQLStmt>%6</PromptSQLStmt>"
            "<NumericScale>0</NumericScale></ombPrompt>")
            .arg(name)
            .arg(adoType)
            .arg(len)
            .arg(kind)
            .arg(list.toHtmlEscaped(), sql.toHtmlEscaped());
    }
    // Answers the prompt dialog the run is about to open.
    void whenPromptsAsked(std::function<void(frmUserParm *)> answer)
    {
        // Zero-delay timers fire in the prompt dialog's modal loop, once the run has opened it.
        // The callback is copied into the lambda, since the lambda outlives this call. Exactly one
        // dialog must be open.
        QTimer::singleShot(0, [answer] {
            const QList<frmUserParm *> dialogs = openWindows<frmUserParm>();
            ASSERT_EQ(dialogs.size(), 1);
            answer(dialogs.first());
        });
    }

    QObject registrations;
    QList<WindowRun> runs;
    QTemporaryDir dir;
    QString path;
    ScriptedUserPrompt prompt;
};

} // namespace

TEST_F(GridReportsRunTest, ADesignedReportSavedListedAndRunGivesTheSameGrid)
{
    DataWindow *w = open();
    ASSERT_TRUE(w);
    w->resize(700, 360);
    QAction *view = w->toolbarButton(QStringLiteral("ViewReport"));
    ASSERT_TRUE(view && view->isEnabled());
    view->trigger();
    const QList<frmGridDesigner *> designers = openWindows<frmGridDesigner>();
    ASSERT_EQ(designers.size(), 1);
    frmGridDesigner *d = designers.first();
    omb::FlexGrid *format = d->gridFormat();
    const int amt = format->colIndex(QStringLiteral("amt"));
    ASSERT_GT(amt, 0);
    // Rows 1, 2 and 3 of the format grid take the heading, the display format and the hidden flag
    // of a column, as the checks on the result grid below show.
    ASSERT_TRUE(typeIntoCell(*format, 1, amt, QStringLiteral("Amount")));
    ASSERT_TRUE(typeIntoCell(*format, 2, amt, QStringLiteral("#,##0.00")));
    ASSERT_TRUE(typeIntoCell(*format, 3, format->colIndex(QStringLiteral("txt")), QStringLiteral("True")));
    ASSERT_TRUE(d->dropOnGroups(QStringLiteral("grp")));
    ASSERT_TRUE(d->dropOnAggregates(QStringLiteral("amt")));
    d->findChild<QComboBox *>(QStringLiteral("cboxGridLines"))->setCurrentIndex(1);
    // Command1 applies the design and closes the designer, which the empty list of designers then
    // confirms.
    QTest::mouseClick(d->findChild<QPushButton *>(QStringLiteral("Command1")), Qt::LeftButton);
    flushDeletes();
    EXPECT_TRUE(openWindows<frmGridDesigner>().isEmpty());

    // The window laid the report on: headings, a hidden column, group and total rows.
    omb::FlexGrid *g = w->grid();
    EXPECT_EQ(g->textMatrix(0, g->colIndex(QStringLiteral("amt"))), "Amount");
    EXPECT_TRUE(g->colHidden(g->colIndex(QStringLiteral("txt"))));
    int subtotalRows = 0;
    for (int r = 1; r < g->rows(); ++r)
        subtotalRows += g->isSubtotal(r) ? 1 : 0;
    // Grouping on grp over groups A, B and C gives one subtotal row for each group and one grand
    // total row.
    EXPECT_EQ(subtotalRows, 4); // three groups and the grand total
    EXPECT_TRUE(saveScreenshot(w, QStringLiteral("designed-result-window.png")));

    frmGridReportSave *save = startSave(w);
    ASSERT_TRUE(save);
    save->show();
    EXPECT_TRUE(saveScreenshot(save, QStringLiteral("grid-report-save.png")));
    // The class and subclass are shown in columns 0 and 1 of the list.
    ASSERT_TRUE(finishSave(save, QStringLiteral("Sales by group"), QStringLiteral("Sales"), QStringLiteral("Monthly")));
    flushDeletes();
    EXPECT_TRUE(openWindows<frmGridReportSave>().isEmpty());
    EXPECT_TRUE(readFile(path).startsWith(QStringLiteral("<Ombrix>")));

    frmGridReports *l = list(path);
    ASSERT_EQ(l->fgList()->rows(), 2);
    EXPECT_EQ(l->fgList()->textMatrix(1, 0), "Sales");
    EXPECT_EQ(l->fgList()->textMatrix(1, 1), "Monthly");
    l->show();
    EXPECT_TRUE(saveScreenshot(l, QStringLiteral("grid-reports-list.png")));
    DataWindow *w2 = runFromList(l, QStringLiteral("Sales by group"));
    ASSERT_TRUE(w2);
    EXPECT_TRUE(w2->reportMode());
    // The rerun from the file must lay out the same cells, keep txt hidden and keep the grid lines
    // set from the combo's index 1.
    EXPECT_EQ(gridTexts(*w2->grid()), gridTexts(*g));
    EXPECT_EQ(w2->grid()->colHidden(w2->grid()->colIndex(QStringLiteral("txt"))), true);
    EXPECT_EQ(w2->grid()->gridLines(), 1);
}

TEST_F(GridReportsRunTest, ListSortsMergesAndIgnoresClicksOutsideTheDescriptions)
{
    // Four reports, written out of order, with one class in lower case and one with no subclass.
    writeFile(path,
        QStringLiteral(
            "<Ombrix><GridQuery StmtDesc=\"z\"><StmtClass>B</StmtClass><StmtSubClass>x</StmtSubClass></GridQuery>"
            "<GridQuery StmtDesc=\"b\"><StmtClass>A</StmtClass><StmtSubClass>y</StmtSubClass></GridQuery>"
            "<GridQuery StmtDesc=\"a\"><StmtClass>A</StmtClass><StmtSubClass>y</StmtSubClass></GridQuery>"
            "<GridQuery StmtDesc=\"c\"><StmtClass>a</StmtClass></GridQuery></Ombrix>"));
    frmGridReports *l = list(path);
    omb::FlexGrid *g = l->fgList();
    ASSERT_EQ(g->rows(), 5);
    QStringList rows;
    for (int r = 1; r < g->rows(); ++r)
        rows << g->textMatrix(r, 0) + g->textMatrix(r, 1) + g->textMatrix(r, 2);
    // Rows are sorted by class, then subclass, then description, with upper case before lower
    // case: A/y/a, A/y/b, B/x/z, then a with no subclass.
    EXPECT_EQ(rows, QStringList({ "Aya", "Ayb", "Bxz", "ac" }));
    // Equal class cells merge in column 0; descriptions never merge.
    EXPECT_TRUE(g->mergeCol(0));
    EXPECT_FALSE(g->mergeCol(2));
    // The heading row and the class column run nothing.
    g->select(0, 2);
    emit g->dblClick();
    g->select(1, 0);
    emit g->dblClick();
    EXPECT_TRUE(openWindows<DataWindow>().isEmpty());
    EXPECT_TRUE(prompt.questions().isEmpty());
}

TEST_F(GridReportsRunTest, AFileThatIsNoReportFileIsSaidSo)
{
    // Text that is not XML and XML with no element must both bring the same error, and leave the
    // list with only its heading row.
    for (const QString &text : { QStringLiteral("not xml at all"), QStringLiteral("<!-- nothing -->") }) {
        writeFile(path, text);
        // The error box needs an answer queued before the list loads the file.
        prompt.answer(UserPrompt::Ok);
        frmGridReports *l = list(path);
        ASSERT_FALSE(prompt.questions().isEmpty());
        EXPECT_EQ(prompt.questions().last().text, "This file is not in the proper Ombrix Grid Reports XML Format");
        EXPECT_EQ(prompt.questions().last().title, "Error");
        EXPECT_EQ(l->fgList()->rows(), 1);
    }
}

namespace {

// A prompt type and the choice list the prompt dialog is expected to offer for it, with entries
// separated by "|".
struct KindCase
{
    int kind;
    const char *choices;
};

class GridReportsPromptKindTest : public GridReportsRunTest, public ::testing::WithParamInterface<KindCase>
{
};

} // namespace

TEST_P(GridReportsPromptKindTest, EachKindOffersItsChoicesAndRuns)
{
    const KindCase c = GetParam();
    // The prompt has the fixed list A|B, and an SQL statement that gives the distinct groups A, B
    // and C. Each kind shows which of these it offers, and whether it offers an empty first
    // choice.
    writePromptReport(QStringLiteral("select n, grp from t where grp = ? order by n"),
        promptXml(QStringLiteral("G"), 200, 10, c.kind, QStringLiteral("A|B"),
            QStringLiteral("select distinct grp from t order by grp")));
    frmGridReports *l = list(path);
    QString offered;
    whenPromptsAsked([&offered](frmUserParm *p) {
        EXPECT_EQ(p->windowTitle(), "This GridReport Requires the Following Parameters");
        omb::FlexGrid *g = p->pGrid();
        // Row 1 of the prompt grid shows the prompt's number in column 0, its description in
        // column 1 and its value in column 2.
        EXPECT_EQ(g->textMatrix(1, 0), "1");
        EXPECT_EQ(g->textMatrix(1, 1), "G please");
        offered = p->choiceList(1);
        EXPECT_TRUE(typeIntoCell(*g, 1, 2, QStringLiteral("B")));
        QTest::mouseClick(p->findChild<QPushButton *>(QStringLiteral("cmdOK")), Qt::LeftButton);
    });
    DataWindow *w = runFromList(l, QStringLiteral("P"));
    EXPECT_EQ(offered, QString::fromLatin1(c.choices));
    ASSERT_TRUE(w);
    // grp = 'B' keeps n 2 and 4.
    EXPECT_EQ(columnTexts(w, QStringLiteral("n")), QStringList({ "2", "4" }));
    EXPECT_TRUE(openWindows<frmUserParm>().isEmpty());
}

// Kinds 0 and 3 offer no choices. Kinds 1 and 2 offer the fixed list, kinds 4 and 5 the
// statement's rows, with 2 and 5 adding an empty first choice.
INSTANTIATE_TEST_SUITE_P(Kinds, GridReportsPromptKindTest,
    ::testing::Values(KindCase { 0, "" }, KindCase { 1, "A|B" }, KindCase { 2, "|A|B" }, KindCase { 3, "" },
        KindCase { 4, "A|B|C" }, KindCase { 5, "|A|B|C" }));

TEST_F(GridReportsRunTest, PromptValuesAreCheckedAndCancelEndsTheRun)
{
    // N takes a length of 4, G 3 and T 10; the lengths drive the checks further down.
    writePromptReport(QStringLiteral("select n, grp from t where n >= ? and grp <> ? and txt <> ? order by n"),
        promptXml(QStringLiteral("N"), 3, 4, 0) + promptXml(QStringLiteral("G"), 200, 3, 0)
            + promptXml(QStringLiteral("T"), 200, 10, 0));
    frmGridReports *l = list(path);
    // Cancel, then the close box: no window, no message.
    whenPromptsAsked([l](frmUserParm *p) {
        // A second run while the first waits for its values does not start.
        EXPECT_TRUE(l->running());
        // While the first run waits in its dialog, a second RunReport returns null and opens no
        // second dialog.
        EXPECT_FALSE(l->RunReport(QStringLiteral("P")));
        EXPECT_EQ(openWindows<frmUserParm>().size(), 1);
        QTest::mouseClick(p->findChild<QPushButton *>("cmdCancel"), Qt::LeftButton);
    });
    EXPECT_FALSE(runFromList(l, QStringLiteral("P")));
    whenPromptsAsked([](frmUserParm *p) { p->close(); });
    EXPECT_FALSE(runFromList(l, QStringLiteral("P")));
    // The list closed while its prompt dialog waits: the run ends there.
    auto *closing = list(path);
    whenPromptsAsked([closing](frmUserParm *p) {
        delete closing;
        p->cmdCancel_Click();
    });
    QPointer<frmGridReports> guard(closing);
    EXPECT_FALSE(closing->RunReport(QStringLiteral("P")));
    EXPECT_FALSE(guard);
    EXPECT_TRUE(prompt.questions().isEmpty());

    // A value too long for its parameter is refused as it is typed; OK names the
    // first bad row and stores the rows before it.
    std::shared_ptr<ombGridReport> seen;
    whenPromptsAsked([this](frmUserParm *p) {
        omb::FlexGrid *g = p->pGrid();
        // Column 1 holds the description, which cannot be typed into.
        EXPECT_FALSE(typeIntoCell(*g, 1, 1, QStringLiteral("typed")));
        prompt.answer(UserPrompt::Ok);
        // ABCD is four letters, more than G's length of 3, so typing it is refused and the message
        // is shown at once.
        EXPECT_FALSE(typeIntoCell(*g, 2, 2, QStringLiteral("ABCD")));
        EXPECT_EQ(prompt.questions().last().text, "Length of string is greater than target field");
        EXPECT_EQ(prompt.questions().last().title, "User Entry Error");
        // setTextMatrix skips the checks made while typing, so the value that is too long reaches
        // OK. Row 3 has 15 letters against T's length of 10.
        g->setTextMatrix(1, 2, QStringLiteral("2"));
        g->setTextMatrix(2, 2, QStringLiteral("x"));
        g->setTextMatrix(3, 2, QStringLiteral("fifteen letters"));
        prompt.answer(UserPrompt::Ok);
        // OK names row 3 and keeps the dialog open; once row 3 is corrected, OK closes it.
        p->cmdOK_Click();
        EXPECT_EQ(prompt.questions().last().text, "Parameter 3 error: Length of string is greater than target field");
        EXPECT_TRUE(p->isVisible());
        g->setTextMatrix(3, 2, QStringLiteral("two"));
        p->cmdOK_Click();
    });
    DataWindow *w = runFromList(l, QStringLiteral("P"));
    ASSERT_TRUE(w);
    // n >= 2, grp <> 'x', txt <> 'two'
    EXPECT_EQ(columnTexts(w, QStringLiteral("n")), QStringList({ "3", "4", "5" }));
}

TEST_F(GridReportsRunTest, TheLastReportOfADescriptionRunsAndAnEmptyResultOpensNothing)
{
    DataWindow *w = open(QStringLiteral("select n from t order by n"));
    ASSERT_TRUE(w);
    w->gridReport()->setStmtDesc(QStringLiteral("same"));
    ombGridReportFile file;
    // Two reports with the same description go into the file; the run must use the later one,
    // whose n heading is Later.
    file.writeReport(*w->gridReport(), false);
    w->gridReport()->Field(QStringLiteral("n"))->setHeader(QStringLiteral("Later"));
    file.writeReport(*w->gridReport(), false);
    w->gridReport()->setStmtDesc(QStringLiteral("none"));
    // No row has n over 100, so this report's run returns nothing.
    w->gridReport()->setSQLStatement(QStringLiteral("select n from t where n > 100"));
    file.writeReport(*w->gridReport(), false);
    ASSERT_TRUE(file.save(path));
    frmGridReports *l = list(path);
    DataWindow *w2 = runFromList(l, QStringLiteral("same"));
    ASSERT_TRUE(w2);
    EXPECT_EQ(w2->grid()->textMatrix(0, w2->grid()->colIndex(QStringLiteral("n"))), "Later");
    // An empty result opens no window and asks nothing.
    EXPECT_FALSE(runFromList(l, QStringLiteral("none")));
    EXPECT_TRUE(prompt.questions().isEmpty());
}

TEST_F(GridReportsRunTest, FailuresAreToldWithTheProviderTextOrTheirOwn)
{
    DataWindow *w = open(QStringLiteral("select n from t order by n"));
    ASSERT_TRUE(w);
    w->gridReport()->setStmtDesc(QStringLiteral("missing table"));
    w->gridReport()->setSQLStatement(QStringLiteral("select n from no_such_table"));
    ombGridReportFile file;
    file.writeReport(*w->gridReport());
    // A report element that does not load: the error list has nothing to say.
    file.loadText(file.text().replace(QStringLiteral("</Ombrix>"),
        QStringLiteral("<GridQuery StmtDesc=\"broken\"><HdrLines>many</HdrLines></GridQuery></Ombrix>")));
    ASSERT_TRUE(file.save(path));
    frmGridReports *l = list(path);
    prompt.answer(UserPrompt::Ok);
    EXPECT_FALSE(runFromList(l, QStringLiteral("missing table")));
    ASSERT_EQ(prompt.questions().size(), 1);
    // The database error must reach the user with the provider's own text, which names the missing
    // table.
    EXPECT_TRUE(prompt.questions().last().text.contains(QStringLiteral("no_such_table")))
        << prompt.questions().last().text.toStdString();
    prompt.answer(UserPrompt::Ok);
    EXPECT_FALSE(runFromList(l, QStringLiteral("broken")));
    ASSERT_EQ(prompt.questions().size(), 2);
    EXPECT_FALSE(prompt.questions().last().text.isEmpty());
    // The load failure brings its own message, not the previous database error.
    EXPECT_FALSE(prompt.questions().last().text.contains(QStringLiteral("no_such_table")));
}

TEST_F(GridReportsRunTest, TwoDialogsOnOneFileKeepBothReports)
{
    DataWindow *a = open(QStringLiteral("select n from t"));
    DataWindow *b = open(QStringLiteral("select grp from t"));
    ASSERT_TRUE(a && b);
    // Both dialogs are open on the same file at once; each save must keep the report the other
    // stored.
    frmGridReportSave *first = startSave(a);
    frmGridReportSave *second = startSave(b);
    ASSERT_TRUE(first && second);
    ASSERT_TRUE(finishSave(first, QStringLiteral("numbers")));
    ASSERT_TRUE(finishSave(second, QStringLiteral("groups")));
    ombGridReportFile file;
    ASSERT_EQ(file.load(path), ombGridReportFile::Ok);
    ASSERT_EQ(file.reports().size(), 2);
    EXPECT_EQ(file.reports()[0].StmtDesc, "numbers");
    EXPECT_EQ(file.reports()[1].StmtDesc, "groups");

    // The same description again: asked, and Cancel changes nothing, not even the report.
    frmGridReportSave *third = startSave(b);
    ASSERT_TRUE(third);
    prompt.answer(UserPrompt::Cancel);
    // The description already in the file brings the overwrite question. Cancel returns false,
    // leaves the window's report unchanged and keeps the dialog open.
    EXPECT_FALSE(finishSave(third, QStringLiteral("numbers"), QStringLiteral("C")));
    EXPECT_EQ(prompt.questions().last().text, "Element exists in document, overwrite?");
    EXPECT_EQ(prompt.questions().last().title, "User Action Required");
    EXPECT_EQ(b->gridReport()->StmtDesc(), "groups");
    EXPECT_TRUE(third->isVisible());
    prompt.answer(UserPrompt::Ok);
    ASSERT_TRUE(third->cmdOK_Click());
    ASSERT_EQ(file.load(path), ombGridReportFile::Ok);
    ASSERT_EQ(file.reports().size(), 2);
    // After the overwrite the replaced report is last and carries the new class C.
    EXPECT_EQ(file.reports()[0].StmtDesc, "groups");
    EXPECT_EQ(file.reports()[1].StmtDesc, "numbers");
    EXPECT_EQ(file.reports()[1].StmtClass, "C");
}

TEST_F(GridReportsRunTest, ADescriptionWithQuotesIsFoundAsTyped)
{
    DataWindow *w = open(QStringLiteral("select n from t order by n"));
    ASSERT_TRUE(w);
    // Quotes, an apostrophe, a bracket, an ampersand and tags must all survive saving and looking
    // up.
    const QString desc = QStringLiteral("He said \"hi\" ' ] & <b>");
    ASSERT_TRUE(finishSave(startSave(w), desc));
    frmGridReportSave *again = startSave(w);
    prompt.answer(UserPrompt::Ok);
    ASSERT_TRUE(finishSave(again, desc));
    // The second save finds the first one, so it asks to overwrite, once, and the file still holds
    // one report.
    EXPECT_EQ(prompt.questions().size(), 1);
    ombGridReportFile file;
    ASSERT_EQ(file.load(path), ombGridReportFile::Ok);
    EXPECT_EQ(file.reports().size(), 1);
    frmGridReports *l = list(path);
    EXPECT_TRUE(runFromList(l, desc));
}

TEST_F(GridReportsRunTest, TheSaveDialogOpensOverItsWindowAndInsideTheScreen)
{
    DataWindow *w = open(QStringLiteral("select n from t order by n"));
    ASSERT_TRUE(w);
    // The window saved from stands at the screen's right edge.
    QWidget *owner = w->window();
    owner->show();
    const QRect area = owner->screen()->availableGeometry();
    // The window's left edge is a third of its width from the screen's right edge, so most of it
    // is off screen.
    owner->move(area.right() - owner->frameGeometry().width() / 3, area.top() + 40);
    owner->activateWindow();
    QApplication::setActiveWindow(owner);
    frmGridReportSave *d = startSave(w);
    ASSERT_TRUE(d);
    // The save dialog must lie wholly within the screen's available area, not at the window's
    // position.
    EXPECT_TRUE(area.contains(d->frameGeometry()))
        << "dialog at " << d->frameGeometry().x() << "," << d->frameGeometry().y() << " size " << d->width() << "x"
        << d->height();
    d->close();
}

TEST_F(GridReportsRunTest, WhatTheSaveDialogRefuses)
{
    DataWindow *w = open(QStringLiteral("select n from t order by n"));
    ASSERT_TRUE(w);
    frmGridReportSave *d = startSave(w);
    ASSERT_TRUE(d);
    prompt.answer(UserPrompt::Ok);
    // Spaces only count as no description.
    EXPECT_FALSE(finishSave(d, QStringLiteral("   ")));
    EXPECT_EQ(prompt.questions().last().text, "Report must have a description in order to be saved.");
    d->setTxtFileName(QStringLiteral("  "));
    prompt.answer(UserPrompt::Ok);
    EXPECT_FALSE(finishSave(d, QStringLiteral("x")));
    EXPECT_EQ(prompt.questions().last().text, "You must either pick and existing file or supply a valid filename!");
    // A file that cannot be written is told, and the dialog stays for another try.
    d->setTxtFileName(dir.filePath(QStringLiteral("no/such/folder/r.xml")));
    prompt.answer(UserPrompt::Ok);
    EXPECT_FALSE(finishSave(d, QStringLiteral("x")));
    EXPECT_TRUE(prompt.questions().last().text.startsWith(QStringLiteral("The grid report file")));
    EXPECT_EQ(prompt.questions().last().title, "Error");
    EXPECT_TRUE(d->isVisible());
    // Nothing was stored, so the report keeps its names.
    EXPECT_TRUE(w->gridReport()->StmtDesc().isEmpty());
    // A file spoilt since the dialog opened is not written over.
    writeFile(path, QStringLiteral("<Other/>"));
    d->setTxtFileName(path);
    prompt.answer(UserPrompt::Ok);
    EXPECT_FALSE(finishSave(d, QStringLiteral("x")));
    EXPECT_EQ(prompt.questions().last().text,
        "File is not an Ombrix XML file, either pick and OMBX file or create a new file.");
    EXPECT_EQ(readFile(path), "<Other/>");
    d->cmdCancel_Click();
}

TEST_F(GridReportsRunTest, ThePromptGridTakesOnlyDescriptions)
{
    writePromptReport(QStringLiteral("select n from t where n > ?"), promptXml(QStringLiteral("N"), 3, 4, 1));
    ombGridReportFile file;
    ASSERT_EQ(file.load(path), ombGridReportFile::Ok);
    const std::shared_ptr<ombGridReport> report = file.readReport(QStringLiteral("P"));
    ASSERT_TRUE(report);
    auto *d = new frmGridReportSave;
    // The dialog is given the report read from the file, and gets no parent.
    d->Setup(report, path);
    omb::FlexGrid *g = d->gridPrompts();
    new QAbstractItemModelTester(g->gridModel(), QAbstractItemModelTester::FailureReportingMode::Fatal, d);
    ASSERT_EQ(g->rows(), 2);
    EXPECT_EQ(g->textMatrix(0, 9), "Prompt Description");
    EXPECT_EQ(g->textMatrix(1, g->colIndex(QStringLiteral("ParamName"))), "N");
    EXPECT_EQ(g->textDisplay(1, g->colIndex(QStringLiteral("PromptType"))), "List");
    // The parameter name and length cannot be typed into; the description and the prompt type can.
    EXPECT_FALSE(typeIntoCell(*g, 1, g->colIndex(QStringLiteral("ParamName")), QStringLiteral("X")));
    EXPECT_FALSE(typeIntoCell(*g, 1, g->colIndex(QStringLiteral("ParmLen")), QStringLiteral("9")));
    EXPECT_TRUE(typeIntoCell(*g, 1, g->colIndex(QStringLiteral("ParamDesc")), QStringLiteral("Smallest n")));
    // The prompt type typed here is accepted in the grid but not stored: after OK the prompt is
    // still a list.
    EXPECT_TRUE(typeIntoCell(*g, 1, g->colIndex(QStringLiteral("PromptType")), QStringLiteral("3")));
    // Nothing is written before OK; then only the description.
    EXPECT_EQ(report->Prompt(1)->ParamDesc(), "N please");
    prompt.answer(UserPrompt::Ok);
    ASSERT_TRUE(finishSave(d, QStringLiteral("P")));
    EXPECT_EQ(report->Prompt(1)->ParamDesc(), "Smallest n");
    EXPECT_EQ(report->Prompt(1)->PromptType(), ombPromptTypeList);
    ASSERT_EQ(file.load(path), ombGridReportFile::Ok);
    const auto saved = file.readReport(QStringLiteral("P"));
    ASSERT_TRUE(saved);
    EXPECT_EQ(saved->Prompt(1)->ParamDesc(), "Smallest n");
    EXPECT_EQ(saved->Prompt(1)->PromptType(), ombPromptTypeList);
}

TEST_F(GridReportsRunTest, GridReportsCommandOpensAListOnTheChosenFile)
{
    writeFile(path, QStringLiteral("<Ombrix><GridQuery StmtDesc=\"one\"/></Ombrix>"));
    ASSERT_TRUE(Commands::available(CommandId::OpenGridReports));
    // With the file dialog cancelled the command opens no list; the second run chooses the file.
    prompt.cancelOpen();
    Commands::run(CommandId::OpenGridReports);
    EXPECT_TRUE(openWindows<frmGridReports>().isEmpty());
    prompt.chooseOpen(path);
    Commands::run(CommandId::OpenGridReports);
    const QList<frmGridReports *> lists = openWindows<frmGridReports>();
    ASSERT_EQ(lists.size(), 1);
    EXPECT_EQ(lists.first()->windowTitle(), QStringLiteral("Grid Reports: ") + path);
    EXPECT_EQ(lists.first()->fgList()->rows(), 2);
    // Both commands asked for a file, through an Open dialog filtered to XML files.
    ASSERT_EQ(prompt.fileDialogs().size(), 2);
    EXPECT_EQ(prompt.fileDialogs().last().title, "Open");
    EXPECT_EQ(prompt.fileDialogs().last().filter, "XML Files (*.XML)|*.XML");
}

TEST_F(GridReportsRunTest, PrintingGoesThroughTheConfigurationIntoThePreview)
{
    DataWindow *w = open();
    ASSERT_TRUE(w);
    QAction *print = w->toolbarButton(QStringLiteral("Print"));
    ASSERT_TRUE(print);
    // Answers the print configuration dialog: sets a title, asks for the SQL to be printed and
    // presses Go.
    whenModalOpens([](QWidget *m) {
        auto *d = qobject_cast<frmGridOutputConfigure *>(m);
        ASSERT_TRUE(d);
        EXPECT_EQ(d->windowTitle(), "Configure Grid Report Printing");
        d->findChild<QLineEdit *>(QStringLiteral("txtTitle"))->setText(QStringLiteral("Rows of t"));
        d->findChild<QCheckBox *>(QStringLiteral("cbIncludeSQL"))->setChecked(true);
        QTest::mouseClick(d->findChild<QPushButton *>(QStringLiteral("cmdGo")), Qt::LeftButton);
    });
    print->trigger();
    QList<PrintPreview *> previews = openWindows<PrintPreview>();
    ASSERT_EQ(previews.size(), 1);
    const PrintDoc &doc = previews.first()->VP();
    // The preview holds a finished document whose first page has the statement and the row text
    // three.
    EXPECT_FALSE(doc.isDocOpen());
    ASSERT_GE(doc.pageCount(), 1);
    EXPECT_TRUE(doc.pageText(1).contains(QStringLiteral("select n, grp, amt, txt from t order by n")));
    EXPECT_TRUE(doc.pageText(1).contains(QStringLiteral("three")));
    EXPECT_EQ(doc.header(), "|Rows of t|");

    // The close box prints nothing.
    whenModalOpens([](QWidget *m) { m->close(); });
    print->trigger();
    flushDeletes();
    EXPECT_EQ(openWindows<PrintPreview>().size(), 1);
}

TEST_F(GridReportsRunTest, ARunWithoutAnOpenConnectionSaysWhy)
{
    DataWindow *w = open(QStringLiteral("select n from t order by n"));
    ASSERT_TRUE(w);
    w->gridReport()->setStmtDesc(QStringLiteral("n"));
    ombGridReportFile file;
    file.writeReport(*w->gridReport());
    ASSERT_TRUE(file.save(path));
    frmGridReports *l = list(path);
    // The report's connection is closed after the list is open, so the run itself must fail.
    Session::instance().MainConnection()->Close();
    prompt.answer(UserPrompt::Ok);
    EXPECT_FALSE(runFromList(l, QStringLiteral("n")));
    ASSERT_EQ(prompt.questions().size(), 1);
    EXPECT_FALSE(prompt.questions().last().text.isEmpty());
    // After the failure the list takes new runs again.
    EXPECT_FALSE(l->running());
}
