// The result window's Edit and Data Window commands: copy, HTML copy, CREATE
// TABLE text, property sheets, parameters and the graph of selected cells.
#include "DataWindowCommandsTest.h"
#include "ResultGridRows.h"
#include "ResultsTestHelpers.h"

#include "AdoHelpers.h"
#include "ChartControl.h"
#include "CodeEditor.h"
#include "CodeWindow.h"
#include "CrossTabWindows.h"
#include "DataWindowClipboard.h"
#include "DataWindowInfoCommands.h"
#include "DataWindowReportCommands.h"
#include "ErrDisplay.h"
#include "G.h"
#include "HostOdbcTest.h"
#include "IChartWindow.h"
#include "IGridDesigner.h"
#include "IGridOutputConfigure.h"
#include "IGridReportSave.h"
#include "OdbcExec.h"
#include "OpenWidgets.h"
#include "PrintDoc.h"
#include "PrintPreview.h"
#include "ResultWindows.h"
#include "RunnerWindows.h"
#include "ScriptedUserPrompt.h"
#include "SqliteOdbcTest.h"
#include "fBindParms.h"
#include <ombGridReport/ombGridField.h>
#include <ombGridReport/ombGridGroup.h>
#include <ombGridReport/ombGridReport.h>
#include <ombGridReport/ombGridSubtotal.h>
#include <ombRuntime/AdoConnection.h>
#include <ombRuntime/DbNull.h>
#include <ombRuntime/Windows.h>

#include <QClipboard>
#include <QDir>
#include <QFile>
#include <QLineEdit>
#include <QMimeData>
#include <QPushButton>
#include <QTemporaryDir>
#include <QTest>
#include <gtest/gtest.h>

// Each test opens a result window over the fixture's four-row result (columns n, grp, amt and txt,
// with amounts 10.5, 20, 30 and 40), triggers menu items by their object names, and checks what
// lands on the clipboard, in the sheet windows (G), in a code window or in the shared chart
// window. ScriptedUserPrompt answers message boxes from a queue, so each answer must be queued
// before the trigger that asks. Windows a test opens are counted with openWindows, and
// flushDeletes runs the deferred deletes after a close. The host fixture turns AS400 mode on
// around each of its tests and closes the sheet and code windows it leaves behind.
TEST_F(DataWindowCommandsTest, CopyCtrlCAndTheCopyKeyPutTheSameText)
{
    DataWindow *w = open();
    omb::FlexGrid *g = w->grid();
    QClipboard *clipboard = QGuiApplication::clipboard();
    // Rows 1 and 2, from column n through grp; the grid's first column is the row-number column,
    // so two text columns end up in the copy.
    g->select(1, g->colIndex("n"), 2, g->colIndex("grp"));
    // Rows end with CR LF, so a paste into an editor on any system keeps its lines.
    const QString expected = "1\tA\r\n2\tB";
    // The clipboard is reset before each route, so a check can only pass if that route wrote the
    // text itself.
    clipboard->setText("x");
    trigger(w, "mnuEditCopy");
    EXPECT_EQ(clipboard->text(), expected);
    clipboard->setText("x");
    w->toolbarButton("Copy")->trigger();
    EXPECT_EQ(clipboard->text(), expected);
    clipboard->setText("x");
    // Ctrl+C reaches the grid only while it has focus.
    g->setFocus();
    QTest::keyClick(g, Qt::Key_C, Qt::ControlModifier);
    EXPECT_EQ(clipboard->text(), expected);
    EXPECT_EQ(g->selectionRange().row2, 2) << "the keys keep the selection";

    // Select all takes in row 0 and the row-number column, so the headings and the R# values are
    // copied too.
    trigger(w, "mnuEditSelectAll");
    trigger(w, "mnuEditCopy");
    const QStringList lines = clipboard->text().split("\r\n");
    // A heading line plus four data lines gives five; the last row has no trailing CR LF, so the
    // split leaves no empty fifth part.
    ASSERT_EQ(lines.size(), 5);
    EXPECT_EQ(lines[0], "R#\tn\tgrp\tamt\ttxt");
    EXPECT_TRUE(lines[4].startsWith("4\t4\tB\t40"));
}

TEST_F(DataWindowCommandsTest, CopyQuotesCellsThatWouldBreakTheRowsApart)
{
    DataWindow *w = open();
    omb::FlexGrid *g = w->grid();
    const int txt = g->colIndex("txt");
    // A cell holding a line feed, a CR LF or a tab, or one that starts with a quote, is wrapped in
    // quotes with its own quotes doubled. A quote in the middle, or an empty cell, is copied as it
    // stands.
    const struct
    {
        const char *cell;
        const char *copied;
    } cases[] = {
        { "two\nlines", "\"two\nlines\"" },
        { "cr\r\nlf", "\"cr\r\nlf\"" },
        { "a\tb", "\"a\tb\"" },
        { "\"quoted\" start", "\"\"\"quoted\"\" start\"" },
        { "in \"the\" middle", "in \"the\" middle" },
        { "", "" },
    };
    for (const auto &c : cases) {
        g->setTextMatrix(1, txt, QString::fromUtf8(c.cell));
        // Rows 1 and 2 across amt and txt; row 2 keeps its own text "a<b & c", which is copied
        // without quotes.
        g->select(1, g->colIndex("amt"), 2, txt);
        trigger(w, "mnuEditCopy");
        EXPECT_EQ(QGuiApplication::clipboard()->text(),
            QStringLiteral("10.5\t") + QString::fromUtf8(c.copied) + QStringLiteral("\r\n20\ta<b & c"))
            << c.cell;
    }
}

TEST_F(DataWindowCommandsTest, HtmlCopyEscapesCellTextsAndRefusesOneCell)
{
    DataWindow *w = open();
    omb::FlexGrid *g = w->grid();
    ScriptedUserPrompt prompt;
    QClipboard *clipboard = QGuiApplication::clipboard();
    // A single row, columns n through txt: more than one cell, so the command goes ahead.
    g->select(2, g->colIndex("n"), 2, g->colIndex("txt"));
    // The Ok answers the confirmation box the command shows once the table is on the clipboard.
    prompt.answer(UserPrompt::Ok);
    trigger(w, "mnuEditHTMLCopy");
    // Headings always come from row 0 as th cells, and each tag sits on its own CR LF line. In the
    // cell text, < becomes &lt; and & becomes &amp;.
    const QString table
        = "<table><tr>\r\n<th>n</th>\r\n<th>grp</th>\r\n<th>amt</th>\r\n<th>txt</th>\r\n</tr>\r\n<tr>\r\n<td>2</td>\r\n"
          "<td>B</td>\r\n<td>20</td>\r\n<td>a&lt;b &amp; c</td>\r\n</tr>\r\n</table>";
    // A spreadsheet takes the table as HTML; an editor gets the markup as text.
    const QMimeData *data = clipboard->mimeData();
    ASSERT_TRUE(data);
    EXPECT_TRUE(data->hasHtml());
    EXPECT_TRUE(data->formats().contains("text/html"));
    EXPECT_EQ(data->html(), table);
    EXPECT_EQ(clipboard->text(), table);
    ASSERT_EQ(prompt.questions().size(), 1);
    EXPECT_EQ(prompt.questions()[0].text, "Data pasted to windows clipboard!");

    // A selection holding row 0 repeats the headings as a data row.
    const QString html = DataWindowClipboard::htmlTable(*g, { 0, 1, 1, 1 });
    EXPECT_EQ(html.count("<td>n</td>"), 1);

    clipboard->setText("kept");
    // A one-cell selection is refused; the clipboard keeps "kept", and the only effect is the
    // explanation box.
    g->select(1, 1);
    prompt.answer(UserPrompt::Ok);
    trigger(w, "mnuEditHTMLCopy");
    EXPECT_EQ(clipboard->text(), "kept");
    EXPECT_EQ(prompt.questions().last().text,
        "Only one column is selected, you should select multiple records/columns in order to use this function");
}

TEST_F(DataWindowCommandsTest, CreateTableTextRunsAndMakesTheResultsColumns)
{
    OdbcExec ex(connectionString());
    // One column name holds a space and another holds a doubled quote, so the generated text has
    // to quote both.
    ASSERT_TRUE(ex.exec("create table odd (\"Order No\" integer, \"x\"\"y\" varchar(12), plain char(3))"));
    DataWindow *w = open("select \"Order No\", \"x\"\"y\", plain from odd");
    ASSERT_TRUE(w);
    // The text is built from the recordset's fields alone, not from the statement.
    const QString text = DataWindowInfoCommands::createTableText(*w->cursor()->recordset());
    // SQLite's INTEGER holds 64 bits: the copy's column does too.
    EXPECT_TRUE(text.startsWith("CREATE TABLE <table-name> (\r\n\t\"Order No\"  BigInt,\r\n\t\"x\"\"y\"  VarChar("));
    // The char(3) column comes out as VarChar(3) through the SQLite driver, and its plain name
    // stays unquoted. The text ends with a CR LF and a tab after the closing parenthesis.
    EXPECT_TRUE(text.endsWith("plain  VarChar(3))\r\n\t"));

    // The menu command opens one code window holding exactly the text built above.
    trigger(w, "mnuDWBuildSQLCreate");
    const QList<CodeWindow *> code = openWindows<CodeWindow>();
    ASSERT_EQ(code.size(), 1);
    EXPECT_EQ(code[0]->editor()->text(), text);

    // The text makes a table with the result's columns.
    QString create = text;
    // The placeholder has to be replaced before the text can run.
    create.replace("<table-name>", "copy");
    ASSERT_TRUE(ex.exec(create)) << ex.lastError().toStdString();
    ASSERT_TRUE(ex.exec("insert into copy select * from odd"));
    DataWindow *copy = open("select * from copy");
    ASSERT_TRUE(copy);
    QStringList names;
    for (int i = 0; i < copy->cursor()->recordset()->Fields().Count(); ++i)
        names << copy->cursor()->recordset()->Fields().Item(i).Name();
    // The names come back unquoted, and the doubled quote becomes a single one.
    EXPECT_EQ(names, QStringList({ "Order No", "x\"y", "plain" }));
}

TEST_F(DataWindowCommandsTest, PropertySheetsOfTheRecordsetItsFieldsAndTheirAttributes)
{
    DataWindow *w = open();
    trigger(w, "mnuDWRecordsetProperties");
    QList<G *> sheets = openWindows<G>();
    ASSERT_EQ(sheets.size(), 1);
    G *props = sheets[0];
    // The tester checks the sheet's model for consistency as long as it lives and stops the run on
    // any fault; it is parented to the sheet, so it goes away with it.
    new QAbstractItemModelTester(
        props->grid()->gridModel(), QAbstractItemModelTester::FailureReportingMode::Fatal, props);
    EXPECT_EQ(props->windowTitle(), "Object Properties");
    EXPECT_EQ(props->sheetKind(), G::Kind::PropertyList);
    const AdoProperties &expected = w->cursor()->recordset()->Properties();
    omb::FlexGrid *pg = props->grid();
    // One grid row for each property, plus the heading row.
    EXPECT_EQ(pg->rows(), expected.Count() + 1);
    EXPECT_EQ(pg->textMatrix(0, 1), "Name");
    EXPECT_EQ(pg->textMatrix(0, 4), "Value");
    // A driver may report no properties, so row 1 is checked only when there is one.
    if (expected.Count() > 0) {
        EXPECT_EQ(pg->textMatrix(1, 1), expected.Item(0).Name());
        // Column 2 shows the property's attribute bits decoded to text.
        EXPECT_EQ(pg->textMatrix(1, 2), AdoHelpers::DecodeProperties(qint32(expected.Item(0).Attributes())));
    }

    trigger(w, "mnuDWConnectionProperties");
    trigger(w, "mnuDWCommandProperties");
    // Each of these commands opens a sheet of its own, so there are three now.
    EXPECT_EQ(openWindows<G>().size(), 3);

    trigger(w, "mnuDWFieldInformation");
    G *fields = G::fieldListSheet();
    EXPECT_EQ(fields->windowTitle(), "Recordset Properties");
    omb::FlexGrid *fg = fields->grid();
    // A heading row plus one row for each of the four fields; row 2 is field index 1, grp.
    ASSERT_EQ(fg->rows(), 5);
    EXPECT_EQ(fg->textMatrix(0, 0), "Field #");
    EXPECT_EQ(fg->textMatrix(2, 0), "1");
    EXPECT_EQ(fg->textMatrix(2, 1), "grp");
    EXPECT_EQ(fg->textMatrix(2, 6), "View Properties");
    EXPECT_EQ(fg->textMatrix(2, 7), "View Attributes");
    // A second use refills the same sheet.
    trigger(w, "mnuDWFieldInformation");
    // The second run refills the same sheet instead of opening another, so the count stays at
    // four.
    EXPECT_EQ(G::fieldListSheet(), fields);
    EXPECT_EQ(openWindows<G>().size(), 4);

    // Row 0 and columns 0 to 5 do nothing; 6 and 7 open the field's sheets.
    fields->PG_Click(0, 6);
    // Neither the heading row nor a plain column such as 3 opens anything.
    fields->PG_Click(2, 3);
    EXPECT_EQ(openWindows<G>().size(), 4);
    fields->PG_Click(2, 7);
    QStringList titles;
    for (G *g : openWindows<G>())
        titles << g->windowTitle();
    EXPECT_TRUE(titles.contains("Field Attributes: grp")) << titles.join(", ").toStdString();
    // Column 7 has already opened the attributes sheet; column 6 adds the properties sheet, making
    // six.
    fields->PG_Click(2, 6);
    EXPECT_EQ(openWindows<G>().size(), 6);
    // The sheet outlives the result window.
    w->close();
    flushDeletes();
    // Clicking still opens a field's sheet after the result window is gone, which brings the count
    // to seven.
    fields->PG_Click(1, 6);
    EXPECT_EQ(openWindows<G>().size(), 7);
}

TEST_F(DataWindowCommandsTest, ParameterInformationShowsThisWindowsValuesOnly)
{
    DataWindow *w = open();
    // Another run bound values since: this window's statement had none.
    auto other = AdoRecordset::create();
    other->Fields().Append("ParmNum", adInteger);
    other->Open();
    other->AddNew();
    other->Fields().Item(0).setValue(1);
    other->Update();
    Session::instance().recall().LastBoundParms = other;
    trigger(w, "mnuDWParmInformation");
    // shownError gives the title and the message of the error shown.
    EXPECT_EQ(shownError(), qMakePair(QString("Warning"), QString("Last parameters not available")));
    EXPECT_TRUE(openWindows<G>().isEmpty());

    auto mine = AdoRecordset::create();
    // Nine columns in this order; Value is column 7 and ReturnVal is column 8.
    for (const char *name :
        { "ParmNum", "Name", "Type", "TextType", "NumericScale", "Precision", "Size", "Value", "ReturnVal" })
        mine->Fields().Append(name, adVariant);
    mine->Open();
    mine->AddNew();
    mine->Fields().Item(0).setValue(1);
    mine->Fields().Item(1).setValue("P1");
    // A null value is shown as "#NULL#" in the sheet.
    mine->Fields().Item(7).setValue(omb::dbNull());
    mine->Update();
    // Tying the set to this window is what lets the command show it.
    w->infoCommands().noteBoundParameters(mine);
    trigger(w, "mnuDWParmInformation");
    const QList<G *> sheets = openWindows<G>();
    ASSERT_EQ(sheets.size(), 1);
    EXPECT_EQ(sheets[0]->windowTitle(), "Parameters");
    EXPECT_EQ(sheets[0]->grid()->textMatrix(0, 8), "ReturnVal");
    EXPECT_EQ(sheets[0]->grid()->textMatrix(1, 1), "P1");
    EXPECT_EQ(sheets[0]->grid()->textMatrix(1, 7), "#NULL#");

    // An empty set is passed over silently.
    mine->MoveFirst();
    mine->Delete();
    trigger(w, "mnuDWParmInformation");
    EXPECT_EQ(openWindows<G>().size(), 1);
}

TEST_F(DataWindowCommandsTest, GraphSelectedCellsFillsTheSharedChartWindow)
{
    DataWindow *w = open();
    omb::FlexGrid *g = w->grid();
    const int grp = g->colIndex("grp");
    const int amt = g->colIndex("amt");
    ScriptedUserPrompt prompt;
    g->select(2, grp, 2, grp);
    // Unloading the error display first means shownError starts empty, so the check below proves
    // no error was shown.
    ErrDisplay::unload();
    prompt.answer(UserPrompt::Ok);
    trigger(w, "mnuDWGraphSelectedCells");
    // A hint in an information box, never the statement error window.
    EXPECT_EQ(shownError(), qMakePair(QString(), QString()));
    ASSERT_EQ(prompt.questions().size(), 1);
    EXPECT_EQ(prompt.questions()[0].text, "Only selecting one cell would make a boring graph.....");
    EXPECT_EQ(prompt.questions()[0].title, "Information...");
    EXPECT_EQ(prompt.questions()[0].icon, UserPrompt::Icon::Information);

    struct Case
    {
        const char *name;
        omb::FlexCellRange corners; // cursor row, col, far row, col
        UserPrompt::Answer labels;
        QStringList legends;
        QList<QList<double>> values;
        QStringList points;
    };
    // With labels, the first column's texts name the points and the other columns become series;
    // without labels, every column is a series and text plots as 0, while the point names still
    // come from the first column. A single column answered yes leaves no series at all.
    const Case cases[] = {
        { "labels", { 1, grp, 3, amt }, UserPrompt::Yes, { "amt" }, { { 10.5, 20, 30 } }, { "A", "B", "A" } },
        { "dragged backwards", { 3, amt, 1, grp }, UserPrompt::Yes, { "amt" }, { { 10.5, 20, 30 } },
            { "A", "B", "A" } },
        { "no labels", { 3, grp, 4, amt }, UserPrompt::No, { "grp", "amt" }, { { 0, 0 }, { 30, 40 } }, { "A", "B" } },
        { "text and null plot as 0", { 3, amt, 4, g->colIndex("txt") }, UserPrompt::No, { "amt", "txt" },
            { { 30, 40 }, { 0, 0 } }, { "30", "40" } },
        { "one column answered yes", { 1, grp, 2, grp }, UserPrompt::Yes, {}, {}, {} },
    };
    IChartWindow *chartWindow = nullptr;
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        g->select(c.corners.row1, c.corners.col1, c.corners.row2, c.corners.col2);
        prompt.answer(c.labels);
        trigger(w, "mnuDWGraphSelectedCells");
        ASSERT_FALSE(prompt.questions().isEmpty());
        EXPECT_EQ(prompt.questions().last().text, "Is the first Column Labels?");
        EXPECT_EQ(prompt.questions().last().title, "User Input");
        // The chart window is made once as a service and then refilled by later graphs.
        IChartWindow *shared = Windows::madeService<IChartWindow>();
        ASSERT_TRUE(shared);
        if (chartWindow) {
            EXPECT_EQ(shared->qobject(), chartWindow->qobject()) << "the same window is refilled";
        }
        chartWindow = shared;
        omb::ChartControl *chart = shared->ChartFX1();
        EXPECT_EQ(chart->title(omb::ChartControl::TitleTop), "Grid Chart");
        ASSERT_EQ(chart->seriesCount(), c.legends.size());
        // One point for each row spanned, whichever way the selection runs: rows 3 back to 1 give
        // 3 - 1 + 1 = 3.
        ASSERT_EQ(chart->pointCount(),
            int(c.corners.row2 > c.corners.row1 ? c.corners.row2 - c.corners.row1 + 1
                                                : c.corners.row1 - c.corners.row2 + 1));
        for (int k = 0; k < c.legends.size(); ++k) {
            EXPECT_EQ(chart->seriesLegend(k), c.legends[k]);
            for (int p = 0; p < chart->pointCount(); ++p)
                EXPECT_DOUBLE_EQ(chart->value(k, p), c.values[k][p]) << k << "," << p;
        }
        for (int p = 0; p < c.points.size(); ++p)
            EXPECT_EQ(chart->pointLegend(p), c.points[p]);
        EXPECT_TRUE(qobject_cast<QWidget *>(shared->qobject())->isVisible());
    }

    // Closed as the user closes it, the chart window is freed; the next graph
    // shows a new one.
    QPointer<QWidget> shown = qobject_cast<QWidget *>(chartWindow->qobject());
    ASSERT_TRUE(shown);
    shown->close();
    flushDeletes();
    EXPECT_TRUE(shown.isNull());
    g->select(1, grp, 3, amt);
    prompt.answer(UserPrompt::Yes);
    trigger(w, "mnuDWGraphSelectedCells");
    IChartWindow *next = Windows::madeService<IChartWindow>();
    ASSERT_TRUE(next);
    EXPECT_TRUE(qobject_cast<QWidget *>(next->qobject())->isVisible());
}

// The commands that read the selected rows, after totals (Ctrl+T) and after a
// group: the chart takes the result's rows alone, while the copies take the
// grid's text as it shows, totals included.
TEST_F(DataWindowCommandsTest, SelectionCommandsTellTheResultsRowsFromItsTotals)
{
    struct Layout
    {
        const char *name;
        bool group;
        int totalRows; // subtotal and grand-total rows laid among the four
    };
    // Totals over amt alone add one grand-total row; grouping by grp first adds a subtotal for A
    // and one for B as well, making three.
    const Layout layouts[] = { { "grand total", false, 1 }, { "group subtotals and grand total", true, 3 } };
    struct Command
    {
        const char *item;
        bool dataRowsOnly;
        QList<UserPrompt::Answer> answers; // "Is the first Column Labels?", "Data pasted..."
    };
    const Command commands[] = { { "mnuDWGraphSelectedCells", true, { UserPrompt::Yes } }, { "mnuEditCopy", false, {} },
        { "mnuEditHTMLCopy", false, { UserPrompt::Ok } } };
    for (const Layout &layout : layouts) {
        DataWindow *w = open();
        omb::FlexGrid *g = w->grid();
        if (layout.group) {
            g->select(1, g->colIndex("grp"));
            trigger(w, "mnuDWGroupBy");
        }
        selectColumns(w, "amt", "amt");
        trigger(w, "mnuDWTotalSum");
        // One heading row, four data rows and the total rows.
        ASSERT_EQ(g->rows(), 1 + 4 + layout.totalRows) << layout.name;
        int totals = 0;
        for (int r = 0; r < g->rows(); ++r)
            totals += g->isSubtotal(r) ? 1 : 0;
        ASSERT_EQ(totals, layout.totalRows) << layout.name;
        // dataRows picks out only the four result rows and skips every subtotal row.
        EXPECT_EQ(ResultGridRows::dataRows(*g, 0, g->rows() - 1).size(), 4) << layout.name;
        for (const Command &c : commands) {
            SCOPED_TRACE(std::string(layout.name) + ", " + c.item);
            ScriptedUserPrompt prompt;
            // The labels and the amounts, every row of the grid below the headings.
            g->select(1, g->colIndex("grp"), g->rows() - 1, g->colIndex("amt"));
            for (UserPrompt::Answer a : c.answers)
                prompt.answer(a);
            // The clipboard is reset, so a command that copies nothing leaves "x", a single item
            // that fails the count check.
            QGuiApplication::clipboard()->setText("x");
            trigger(w, c.item);
            QStringList amounts;
            if (QString(c.item) == "mnuDWGraphSelectedCells") {
                omb::ChartControl *chart = Windows::madeService<IChartWindow>()->ChartFX1();
                for (int p = 0; p < chart->pointCount(); ++p)
                    amounts << QString::number(chart->value(0, p));
            } else {
                // Only the last td of each row is captured, which is the amt cell because the
                // selection ends at amt.
                static const QRegularExpression cell(QStringLiteral("<td>([^<]*)</td>\\r\\n</tr>"));
                const QString text = QGuiApplication::clipboard()->text();
                if (text.startsWith("<table>")) {
                    for (auto m = cell.globalMatch(text); m.hasNext();)
                        amounts << m.next().captured(1);
                } else {
                    // Each line is grp, a tab, then amt, so taking everything from field 1 on
                    // leaves the amount.
                    for (const QString &line : text.split("\r\n"))
                        amounts << line.section('\t', 1);
                }
            }
            const int expected = c.dataRowsOnly ? 4 : 4 + layout.totalRows;
            ASSERT_EQ(amounts.size(), expected) << amounts.join(',').toStdString();
            // The grand total is 10.5 + 20 + 30 + 40 = 100.5; it appears in both copies and never
            // in the chart.
            const bool hasGrandTotal = amounts.contains("100.5");
            EXPECT_EQ(hasGrandTotal, !c.dataRowsOnly) << amounts.join(',').toStdString();
        }
        w->close();
        flushDeletes();
    }
}

namespace {

class DataWindowCommandsHostTest : public DataWindowHostTest
{
protected:
    void SetUp() override
    {
        DataWindowHostTest::SetUp();
        // AS400 mode is turned on after the base setup, and TearDown turns it off before the base
        // teardown.
        Session::instance().setAS400SpecificMode(true);
    }
    void TearDown() override
    {
        // Sheets and code windows opened by a test are closed and deleted before the mode is
        // reset.
        closeAll<G>();
        closeAll<CodeWindow>();
        flushDeletes();
        Session::instance().setAS400SpecificMode(false);
        DataWindowHostTest::TearDown();
    }
};

} // namespace

TEST_F(DataWindowCommandsHostTest, CreateTableTextMakesTheResultsColumnsOnTheHost)
{
    const QString sql = "select 7 as \"Order No\", cast('ab' as varchar(10)) as lower_name, "
                        "cast(12.5 as decimal(9,2)) as AMT, cast('x' as char(3)) as \"x\"\"y\"";
    WindowRun run = runQuery(sql, 250);
    ASSERT_TRUE(run.window);
    const QString text = DataWindowInfoCommands::createTableText(*run.window->cursor()->recordset());
    // On the host an integer column comes out as INTEGER, where SQLite gave BigInt, and char(3)
    // stays Char(3).
    EXPECT_TRUE(text.contains("\t\"Order No\"  INTEGER,\r\n")) << text.toStdString();
    EXPECT_TRUE(text.contains("\t\"x\"\"y\"  Char(3))")) << text.toStdString();
    QString create = text;
    create.replace("<table-name>", "QTEMP.RESULTCOPY");
    const AdoConnectionPtr con = Session::instance().MainConnection();
    // The drop throws when the table does not exist, and that is ignored.
    try {
        con->Execute("drop table QTEMP.RESULTCOPY");
    } catch (const std::exception &) {
        // none left from an earlier run
    }
    con->Execute(create);
    con->Execute("insert into QTEMP.RESULTCOPY " + sql);
    WindowRun copy = runQuery("select * from QTEMP.RESULTCOPY", 250);
    ASSERT_TRUE(copy.window);
    const AdoRecordset &rs = *copy.window->cursor()->recordset();
    QStringList names;
    for (int i = 0; i < rs.Fields().Count(); ++i)
        names << rs.Fields().Item(i).Name();
    EXPECT_EQ(names.size(), 4);
    EXPECT_EQ(names[0], "Order No");
    EXPECT_EQ(names[3], "x\"y");
    // The value 7 reaches the copy under the quoted name.
    EXPECT_EQ(copy.window->grid()->textMatrix(1, copy.window->grid()->colIndex(names[0])), "7");

    // The connection's properties on the host.
    QAction *connectionProperties = copy.window->menuAction("mnuDWConnectionProperties");
    // The command is enabled for the host connection, so triggering it opens a sheet.
    ASSERT_TRUE(connectionProperties->isEnabled());
    connectionProperties->trigger();
    const QList<G *> sheets = openWindows<G>();
    ASSERT_EQ(sheets.size(), 1);
    EXPECT_EQ(sheets[0]->grid()->rows(), con->Properties().Count() + 1);
}

// Two runs with bound values: each window's "Parameter Information" lists its own.
TEST_F(DataWindowCommandsTest, EachWindowListsTheValuesItsStatementWasBoundWith)
{
    // Registering the runner windows lets a run make the DataWindow it shows its result in.
    RunnerWindows::registerWindows(&registrations);
    auto runWith = [](const QString &value) -> QPointer<DataWindow> {
        auto runner = SQLStmtRunner::create();
        // The statement has one marker, so the run shows the bind dialog and waits for it.
        runner->RunStatement("select n, grp from t where n = ?", Session::instance().MainConnection(), true);
        fBindParms *dialog = nullptr;
        // The visible bind dialog is found among the top-level widgets; a null return stands for
        // no dialog or no result window.
        for (QWidget *w : QApplication::topLevelWidgets())
            if (auto *d = qobject_cast<fBindParms *>(w); d && d->isVisible())
                dialog = d;
        if (!dialog)
            return nullptr;
        // The value goes into the first bind field, and the button click carries the run on to its
        // window.
        dialog->findChild<QLineEdit *>("BindData_0")->setText(value);
        QTest::mouseClick(dialog->findChild<QPushButton *>("Command1"), Qt::LeftButton);
        IDataWindow *w = runner->mDw();
        return w ? qobject_cast<DataWindow *>(w->qobject()) : nullptr;
    };
    QPointer<DataWindow> first = runWith("2");
    ASSERT_TRUE(first);
    QPointer<DataWindow> second = runWith("3");
    ASSERT_TRUE(second);
    // The first window holds only the row where n = 2, so the second run did not change it.
    EXPECT_EQ(columnTexts(first, "grp"), QStringList({ "B" }));
    trigger(first, "mnuDWParmInformation");
    QList<G *> sheets = openWindows<G>();
    ASSERT_EQ(sheets.size(), 1);
    const omb::FlexGrid *pg = sheets[0]->grid();
    int value = -1;
    // The Value column is found by its heading, not by a fixed index.
    for (int c = 0; c < pg->cols(); ++c)
        if (pg->textMatrix(0, c) == "Value")
            value = c;
    ASSERT_GE(value, 0);
    // The sheet shows the first run's value 2, not the 3 bound by the later run.
    EXPECT_EQ(pg->textMatrix(1, value), "2");
}
