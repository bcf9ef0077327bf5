#include "ResultsTestHelpers.h"

#include "AdoHelpers.h"
#include "ChartControl.h"
#include "CodeEditor.h"
#include "CodeWindow.h"
#include "CrossTabWindows.h"
#include "DataWindowClipboard.h"
#include "DataWindowInfoCommands.h"
#include "DataWindowReportCommands.h"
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
#include <QPushButton>
#include <QTemporaryDir>
#include <QTest>
#include <gtest/gtest.h>

namespace {

class FakeDesigner : public QObject, public IGridDesigner
{
public:
    void Setup(QWidget *, const std::shared_ptr<ombGridReport> &report, omb::FlexGrid &,
        std::function<void()> configured, std::function<void()> dying) override
    {
        m_report = report;
        m_configured = std::move(configured);
        m_dying = std::move(dying);
    }
    void Show() override { shown = true; }
    QObject *qobject() override { return this; }
    std::shared_ptr<ombGridReport> m_report;
    std::function<void()> m_configured;
    std::function<void()> m_dying;
    bool shown = false;
};

class FakeSave : public QObject, public IGridReportSave
{
public:
    void Setup(const std::shared_ptr<ombGridReport> &r, const QString &path) override
    {
        report = r;
        fileName = path;
    }
    void Show() override { shown = true; }
    QObject *qobject() override { return this; }
    std::shared_ptr<ombGridReport> report;
    QString fileName;
    bool shown = false;
};

class FakeConfigure : public IGridOutputConfigure
{
public:
    explicit FakeConfigure(Result r, bool start)
        : m_result(r)
        , m_start(start)
    {
    }
    Result configure(PrintPreview &preview, const QString &sql, const QString &c) override
    {
        sqlText = sql;
        caption = c;
        if (m_start)
            preview.VP().startDoc();
        return m_result;
    }
    Result m_result;
    bool m_start;
    QString sqlText;
    QString caption;
};

class DataWindowCommandsTest : public SqliteOdbcTest
{
protected:
    void SetUp() override
    {
        SqliteOdbcTest::SetUp();
        ResultWindows::registerWindows(&registrations);
        CrossTabWindows::registerWindows(&registrations);
        ASSERT_TRUE(connectMain(dsn(), QString(), QString()));
        OdbcExec ex(connectionString());
        ASSERT_TRUE(ex.execAll({ "create table t (n integer, grp varchar(10), amt double, txt varchar(20))",
            "insert into t values (1, 'A', 10.5, 'one')", "insert into t values (2, 'B', 20, 'a<b & c')",
            "insert into t values (3, 'A', 30, 'three')", "insert into t values (4, 'B', 40, null)" }))
            << ex.lastError().toStdString();
    }
    void TearDown() override
    {
        closeAllWindows();
        closeAll<G>();
        closeAll<CodeWindow>();
        closeAll<PrintPreview>();
        flushDeletes();
        // The program-wide bound set a test made goes with it.
        Session::instance().recall().LastBoundParms.reset();
        closeMainConnection();
        SqliteOdbcTest::TearDown();
    }
    DataWindow *open(const QString &sql = "select n, grp, amt, txt from t order by n")
    {
        run = runQuery(sql, 250);
        return run.window;
    }
    // Selects grid columns by key, all rows.
    void selectColumns(DataWindow *w, const QString &first, const QString &last)
    {
        omb::FlexGrid *g = w->grid();
        g->select(1, g->colIndex(first), g->rows() - 1, g->colIndex(last));
    }
    QStringList subtotalFields(DataWindow *w)
    {
        QStringList out;
        for (const ombGridSubtotalPtr &s : *w->gridReport()->Subtotals())
            out << QStringLiteral("%1:%2:%3").arg(s->SubtotalField()).arg(s->TotalType()).arg(s->GrandTotal());
        return out;
    }
    void trigger(DataWindow *w, const char *item)
    {
        QAction *a = w->menuAction(QString::fromLatin1(item));
        ASSERT_TRUE(a) << item;
        ASSERT_TRUE(a->isEnabled()) << item;
        a->trigger();
    }
    QObject registrations;
    WindowRun run;
};

} // namespace

TEST_F(DataWindowCommandsTest, TotalsAddOneGrandTotalPerColumnAndKeepTheFirstKind)
{
    DataWindow *w = open();
    ASSERT_TRUE(w);
    selectColumns(w, "n", "amt");
    trigger(w, "mnuDWTotalSum");
    EXPECT_EQ(subtotalFields(w), QStringList({ "n:0:1", "grp:0:1", "amt:0:1" }));
    omb::FlexGrid *g = w->grid();
    const int last = g->rows() - 1;
    ASSERT_TRUE(g->isSubtotal(last));
    EXPECT_EQ(g->textMatrix(last, g->colIndex("n")), "10");
    EXPECT_EQ(g->textMatrix(last, g->colIndex("amt")).toDouble(), 100.5);

    // "Count" on the same columns changes nothing; a new column takes the new kind.
    selectColumns(w, "n", "txt");
    trigger(w, "mnuDWTotalCount");
    EXPECT_EQ(subtotalFields(w), QStringList({ "n:0:1", "grp:0:1", "amt:0:1", "txt:1:1" }));

    // Every kind of the menu maps to its code.
    const struct
    {
        const char *item;
        int kind;
    } kinds[] = { { "mnuDWTotalMin", 5 }, { "mnuDWTotalMax", 4 }, { "mnuDWTotalPercent", 2 }, { "mnuDWTotalStdDev", 6 },
        { "mnuDWTotalVar", 8 } };
    for (const auto &k : kinds) {
        w->gridReport()->ClearSubTotals();
        selectColumns(w, "amt", "amt");
        trigger(w, k.item);
        EXPECT_EQ(subtotalFields(w), QStringList({ QStringLiteral("amt:%1:1").arg(k.kind) })) << k.item;
    }
}

TEST_F(DataWindowCommandsTest, FormatsTakeOnlyNumericColumnsAndSelectionsRunEitherWay)
{
    DataWindow *w = open();
    omb::FlexGrid *g = w->grid();
    // Dragged from right to left over a text and a decimal column.
    g->select(3, g->colIndex("amt"), 1, g->colIndex("grp"));
    trigger(w, "mnuDWFormatCurrency");
    EXPECT_EQ(w->gridReport()->Field(QString("amt"))->FormatString(), "$#,###,###,###.00");
    EXPECT_EQ(w->gridReport()->Field(QString("grp"))->FormatString(), "");
    EXPECT_EQ(g->textDisplay(2, g->colIndex("amt")), "$20.00");

    const struct
    {
        const char *item;
        const char *format;
    } formats[] = { { "mnuDWFormatPercentage", "###,###.00%" }, { "mnuDWFormatNoDecimals", "###,###,###,###" },
        { "mnuDWFormatFixed2", "#,###,###,###.00" } };
    for (const auto &f : formats) {
        selectColumns(w, "n", "n");
        trigger(w, f.item);
        EXPECT_EQ(w->gridReport()->Field(QString("n"))->FormatString(), f.format);
        EXPECT_EQ(g->colFormat(g->colIndex("n")), f.format);
    }
    // The record-number column is numeric like any other.
    selectColumns(w, "R#", "R#");
    trigger(w, "mnuDWFormatFixed2");
    EXPECT_EQ(w->gridReport()->Field(QString("R#"))->FormatString(), "#,###,###,###.00");
}

TEST_F(DataWindowCommandsTest, GroupByAddsLevelsInTheTotalColoursAndStopsAtAGroupedColumn)
{
    DataWindow *w = open();
    selectColumns(w, "grp", "grp");
    w->gridReport()->AddSubTotal([] {
        auto s = std::make_shared<ombGridSubtotal>();
        s->setSubtotalField("amt");
        s->setTotalType(0);
        return s;
    }());
    trigger(w, "mnuDWGroupBy");
    ASSERT_EQ(w->gridReport()->Groups()->Count(), 1);
    const ombGridGroupPtr level = w->gridReport()->Groups()->Item(1);
    EXPECT_EQ(level->GroupField(), "grp");
    EXPECT_EQ(level->Caption(), "Totals for %s");
    EXPECT_EQ(level->Backcolor(), w->gridReport()->TotalRowBackgroundColor());
    EXPECT_EQ(level->ForeColor(), w->gridReport()->TotalRowForeGroundColor());
    EXPECT_FALSE(level->Bold());
    EXPECT_EQ(level->SortDirection(), 0);
    omb::FlexGrid *g = w->grid();
    QStringList captions;
    for (int r = 1; r < g->rows(); ++r)
        if (g->isSubtotal(r))
            captions << g->textMatrix(r, g->colIndex("grp")) + "=" + g->textMatrix(r, g->colIndex("amt"));
    // Sorted descending: B before A.
    EXPECT_EQ(captions, QStringList({ "Totals for B=60", "Totals for A=40.5" }));

    // A selection that starts at the grouped column does nothing at all.
    selectColumns(w, "grp", "txt");
    trigger(w, "mnuDWGroupBy");
    EXPECT_EQ(w->gridReport()->Groups()->Count(), 1);
    // Two new columns become two levels, outer first.
    selectColumns(w, "n", "n");
    trigger(w, "mnuDWGroupBy");
    EXPECT_EQ(w->gridReport()->Groups()->Item(2)->GroupField(), "n");
}

TEST_F(DataWindowCommandsTest, MergeHideAndSortByRecordNumber)
{
    DataWindow *w = open();
    omb::FlexGrid *g = w->grid();
    w->gridReport()->setMergeType(2);
    selectColumns(w, "grp", "grp");
    trigger(w, "mnuDWMergeColumn");
    EXPECT_EQ(w->gridReport()->MergeType(), 1);
    EXPECT_TRUE(w->gridReport()->Field(QString("grp"))->MergeCol());
    EXPECT_EQ(g->mergeCells(), 1);
    EXPECT_TRUE(g->mergeCol(g->colIndex("grp")));

    QAction *hide = w->menuAction("mnuDWHideRecordNumbers");
    EXPECT_FALSE(hide->isChecked());
    trigger(w, "mnuDWHideRecordNumbers");
    EXPECT_TRUE(hide->isChecked());
    EXPECT_TRUE(w->gridReport()->Field(QString("R#"))->Hidden());
    EXPECT_FALSE(w->gridReport()->FirstColumnFixed());
    EXPECT_EQ(g->colWidth(g->colIndex("R#")), 0);
    trigger(w, "mnuDWHideRecordNumbers");
    EXPECT_FALSE(hide->isChecked());
    EXPECT_FALSE(w->gridReport()->Field(QString("R#"))->Hidden());
    EXPECT_TRUE(w->gridReport()->FirstColumnFixed());
    EXPECT_EQ(g->fixedCols(), 1);

    // Sorted by a heading, then back in record order; the current column stays.
    g->setCol(g->colIndex("txt"));
    g->sort(omb::flex::SortStringDescending);
    ASSERT_NE(columnTexts(w, "R#"), numbers(1, 4));
    g->setCol(g->colIndex("amt"));
    QAction *sortRec = w->toolbarButton("SortRec");
    ASSERT_TRUE(sortRec->isEnabled());
    sortRec->trigger();
    EXPECT_EQ(columnTexts(w, "R#"), numbers(1, 4));
    EXPECT_EQ(g->col(), g->colIndex("amt"));
}

TEST_F(DataWindowCommandsTest, TheSortAscMenuSetsWhatAHeadingClickDoes)
{
    DataWindow *w = open();
    QAction *sortAsc = w->toolbarButton("SortAsc");
    ASSERT_TRUE(sortAsc->isEnabled());
    ASSERT_TRUE(sortAsc->menu());
    const QList<QAction *> items = sortAsc->menu()->actions();
    ASSERT_EQ(items.size(), 3);
    EXPECT_EQ(items[0]->text(), "Select Column");
    EXPECT_EQ(items[1]->text(), "Sort");
    EXPECT_EQ(items[2]->text(), "Move");
    sortAsc->trigger();
    EXPECT_EQ(w->grid()->explorerBar(), 0);
    for (int i : { 1, 2, 0 }) {
        items[i]->trigger();
        EXPECT_EQ(w->grid()->explorerBar(), i);
    }
    w->reportCommands().setHeadingClickMode(7);
    EXPECT_EQ(w->grid()->explorerBar(), 0);

    // After a move the column commands still find their fields by key.
    w->grid()->setColPosition(w->grid()->colIndex("amt"), 1);
    w->grid()->select(1, 1, 1, 1);
    trigger(w, "mnuDWTotalSum");
    EXPECT_EQ(subtotalFields(w), QStringList({ "amt:0:1" }));
}

TEST_F(DataWindowCommandsTest, CopyCtrlCAndTheCopyKeyPutTheSameText)
{
    DataWindow *w = open();
    omb::FlexGrid *g = w->grid();
    QClipboard *clipboard = QGuiApplication::clipboard();
    g->select(1, g->colIndex("n"), 2, g->colIndex("grp"));
    const QString expected = "1\tA\r2\tB";
    clipboard->setText("x");
    trigger(w, "mnuEditCopy");
    EXPECT_EQ(clipboard->text(), expected);
    clipboard->setText("x");
    w->toolbarButton("Copy")->trigger();
    EXPECT_EQ(clipboard->text(), expected);
    clipboard->setText("x");
    g->setFocus();
    QTest::keyClick(g, Qt::Key_C, Qt::ControlModifier);
    EXPECT_EQ(clipboard->text(), expected);
    EXPECT_EQ(g->selectionRange().row2, 2) << "the keys keep the selection";

    trigger(w, "mnuEditSelectAll");
    trigger(w, "mnuEditCopy");
    const QStringList lines = clipboard->text().split('\r');
    ASSERT_EQ(lines.size(), 5);
    EXPECT_EQ(lines[0], "R#\tn\tgrp\tamt\ttxt");
    EXPECT_TRUE(lines[4].startsWith("4\t4\tB\t40"));
}

TEST_F(DataWindowCommandsTest, HtmlCopyEscapesCellTextsAndRefusesOneCell)
{
    DataWindow *w = open();
    omb::FlexGrid *g = w->grid();
    ScriptedUserPrompt prompt;
    QClipboard *clipboard = QGuiApplication::clipboard();
    g->select(2, g->colIndex("n"), 2, g->colIndex("txt"));
    prompt.answer(UserPrompt::Ok);
    trigger(w, "mnuEditCopyHTML");
    EXPECT_EQ(clipboard->text(),
        "<table><tr>\r\n<th>n</th>\r\n<th>grp</th>\r\n<th>amt</th>\r\n<th>txt</th>\r\n</tr>\r\n<tr>\r\n<td>2</td>\r\n"
        "<td>B</td>\r\n<td>20</td>\r\n<td>a&lt;b &amp; c</td>\r\n</tr>\r\n</table>");
    ASSERT_EQ(prompt.questions().size(), 1);
    EXPECT_EQ(prompt.questions()[0].text, "Data pasted to windows clipboard!");

    // A selection holding row 0 repeats the headings as a data row.
    const QString html = DataWindowClipboard::htmlTable(*g, { 0, 1, 1, 1 });
    EXPECT_EQ(html.count("<td>n</td>"), 1);

    clipboard->setText("kept");
    g->select(1, 1);
    prompt.answer(UserPrompt::Ok);
    trigger(w, "mnuEditCopyHTML");
    EXPECT_EQ(clipboard->text(), "kept");
    EXPECT_EQ(prompt.questions().last().text,
        "Only one column is selected, you should select multiple records/columns in order to use this function");
}

TEST_F(DataWindowCommandsTest, CreateTableTextRunsAndMakesTheResultsColumns)
{
    OdbcExec ex(connectionString());
    ASSERT_TRUE(ex.exec("create table odd (\"Order No\" integer, \"x\"\"y\" varchar(12), plain char(3))"));
    DataWindow *w = open("select \"Order No\", \"x\"\"y\", plain from odd");
    ASSERT_TRUE(w);
    const QString text = DataWindowInfoCommands::createTableText(*w->cursor()->recordset());
    EXPECT_TRUE(text.startsWith("CREATE TABLE <table-name> (\r\n\t\"Order No\"  INTEGER,\r\n\t\"x\"\"y\"  VarChar("));
    EXPECT_TRUE(text.endsWith("plain  VarChar(3))\r\n\t"));

    trigger(w, "mnuDWBuildSQLCreate");
    const QList<CodeWindow *> code = openWindows<CodeWindow>();
    ASSERT_EQ(code.size(), 1);
    EXPECT_EQ(code[0]->editor()->text(), text);

    // The text makes a table with the result's columns.
    QString create = text;
    create.replace("<table-name>", "copy");
    ASSERT_TRUE(ex.exec(create)) << ex.lastError().toStdString();
    ASSERT_TRUE(ex.exec("insert into copy select * from odd"));
    DataWindow *copy = open("select * from copy");
    ASSERT_TRUE(copy);
    QStringList names;
    for (int i = 0; i < copy->cursor()->recordset()->Fields().Count(); ++i)
        names << copy->cursor()->recordset()->Fields().Item(i).Name();
    EXPECT_EQ(names, QStringList({ "Order No", "x\"y", "plain" }));
}

TEST_F(DataWindowCommandsTest, PropertySheetsOfTheRecordsetItsFieldsAndTheirAttributes)
{
    DataWindow *w = open();
    trigger(w, "mnuDWRecordsetProperties");
    QList<G *> sheets = openWindows<G>();
    ASSERT_EQ(sheets.size(), 1);
    G *props = sheets[0];
    new QAbstractItemModelTester(
        props->grid()->gridModel(), QAbstractItemModelTester::FailureReportingMode::Fatal, props);
    EXPECT_EQ(props->windowTitle(), "Object Properties");
    EXPECT_EQ(props->sheetKind(), G::Kind::PropertyList);
    const AdoProperties &expected = w->cursor()->recordset()->Properties();
    omb::FlexGrid *pg = props->grid();
    EXPECT_EQ(pg->rows(), expected.Count() + 1);
    EXPECT_EQ(pg->textMatrix(0, 1), "Name");
    EXPECT_EQ(pg->textMatrix(0, 4), "Value");
    if (expected.Count() > 0) {
        EXPECT_EQ(pg->textMatrix(1, 1), expected.Item(0).Name());
        EXPECT_EQ(pg->textMatrix(1, 2), AdoHelpers::DecodeProperties(qint32(expected.Item(0).Attributes())));
    }

    trigger(w, "mnuDWConnectionProperties");
    trigger(w, "mnuDWCommandProperties");
    EXPECT_EQ(openWindows<G>().size(), 3);

    trigger(w, "mnuDWFieldInformation");
    G *fields = G::fieldListSheet();
    EXPECT_EQ(fields->windowTitle(), "Recordset Properties");
    omb::FlexGrid *fg = fields->grid();
    ASSERT_EQ(fg->rows(), 5);
    EXPECT_EQ(fg->textMatrix(0, 0), "Field #");
    EXPECT_EQ(fg->textMatrix(2, 0), "1");
    EXPECT_EQ(fg->textMatrix(2, 1), "grp");
    EXPECT_EQ(fg->textMatrix(2, 6), "View Properties");
    EXPECT_EQ(fg->textMatrix(2, 7), "View Attributes");
    // A second use refills the same sheet.
    trigger(w, "mnuDWFieldInformation");
    EXPECT_EQ(G::fieldListSheet(), fields);
    EXPECT_EQ(openWindows<G>().size(), 4);

    // Row 0 and columns 0 to 5 do nothing; 6 and 7 open the field's sheets.
    fields->PG_Click(0, 6);
    fields->PG_Click(2, 3);
    EXPECT_EQ(openWindows<G>().size(), 4);
    fields->PG_Click(2, 7);
    QStringList titles;
    for (G *g : openWindows<G>())
        titles << g->windowTitle();
    EXPECT_TRUE(titles.contains("Field Attributes: grp")) << titles.join(", ").toStdString();
    fields->PG_Click(2, 6);
    EXPECT_EQ(openWindows<G>().size(), 6);
    // The sheet outlives the result window.
    w->close();
    flushDeletes();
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
    EXPECT_EQ(shownError(), qMakePair(QString("Warning"), QString("Last parameters not available")));
    EXPECT_TRUE(openWindows<G>().isEmpty());

    auto mine = AdoRecordset::create();
    for (const char *name :
        { "ParmNum", "Name", "Type", "TextType", "NumericScale", "Precision", "Size", "Value", "ReturnVal" })
        mine->Fields().Append(name, adVariant);
    mine->Open();
    mine->AddNew();
    mine->Fields().Item(0).setValue(1);
    mine->Fields().Item(1).setValue("P1");
    mine->Fields().Item(7).setValue(omb::dbNull());
    mine->Update();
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

TEST_F(DataWindowCommandsTest, PrintRendersTheGridIntoTheConfiguredPreview)
{
    DataWindow *w = open();
    w->gridReport()->setSQLStatement("select n from t");
    // Without a configuration dialog the grid goes straight to the preview.
    w->toolbarButton("Print")->trigger();
    QList<PrintPreview *> previews = openWindows<PrintPreview>();
    ASSERT_EQ(previews.size(), 1);
    EXPECT_GE(previews[0]->VP().pageCount(), 1);
    EXPECT_FALSE(previews[0]->VP().isDocOpen());
    closeAll<PrintPreview>();

    const struct
    {
        bool confirmed;
        bool started;
        int previews;
    } cases[] = { { false, false, 0 }, { true, false, 0 }, { true, true, 1 } };
    for (const auto &c : cases) {
        QObject owner;
        FakeConfigure *configure = nullptr;
        Windows::registerService<IGridOutputConfigure>(
            [&configure, c] {
                auto f = std::make_unique<FakeConfigure>(IGridOutputConfigure::Result { c.confirmed, 0 }, c.started);
                configure = f.get();
                return f;
            },
            &owner);
        w->toolbarButton("Print")->trigger();
        ASSERT_TRUE(configure);
        EXPECT_EQ(configure->caption, "Configure Grid Report Printing");
        EXPECT_EQ(configure->sqlText, "select n from t");
        EXPECT_EQ(openWindows<PrintPreview>().size(), c.previews) << c.confirmed << c.started;
        closeAll<PrintPreview>();
        flushDeletes();
    }
}

TEST_F(DataWindowCommandsTest, SaveChecksTheFileAndHandsTheReportToTheSaveDialog)
{
    DataWindow *w = open();
    QAction *save = w->toolbarButton("Save");
    EXPECT_FALSE(save->isEnabled()) << "no save dialog registered";
    FakeSave *dialog = nullptr;
    Windows::registerFactory<IGridReportSave>(
        [&dialog]() -> IGridReportSave * {
            dialog = new FakeSave;
            return dialog;
        },
        &registrations);
    w->reportCommands().refreshAvailability();
    ASSERT_TRUE(save->isEnabled());

    QTemporaryDir dir;
    auto write = [&dir](const QString &name, const QByteArray &text) {
        QFile f(dir.filePath(name));
        f.open(QIODevice::WriteOnly);
        f.write(text);
        return f.fileName();
    };
    const struct
    {
        QString path;
        QString message;
    } refused[] = {
        { dir.filePath("report.txt"), "The file name must have the extension .XML." },
        { write("bad.xml", "not xml <"), "File is not an Valid XML File, Pick another file." },
        { write("other.xml", "<Other/>"),
            "File is not an Ombrix XML file, either pick and OMBX file or create a new file." },
    };
    for (const auto &r : refused) {
        ScriptedUserPrompt prompt;
        prompt.chooseSave(r.path);
        prompt.answer(UserPrompt::Ok);
        save->trigger();
        ASSERT_EQ(prompt.questions().size(), 1) << r.path.toStdString();
        EXPECT_EQ(prompt.questions()[0].text, r.message);
        EXPECT_FALSE(dialog);
    }
    {
        ScriptedUserPrompt prompt;
        prompt.cancelSave();
        save->trigger();
        EXPECT_FALSE(dialog);
        ASSERT_EQ(prompt.fileDialogs().size(), 1);
        EXPECT_EQ(prompt.fileDialogs()[0].title, "Choose a File or enter a new file name");
        EXPECT_EQ(prompt.fileDialogs()[0].filter, "Ombrix XML (*.XML)|*.XML");
    }
    // An XML declaration ahead of the root is read as the report list reads it.
    for (const QString &path : { dir.filePath("new.xml"), write("reports.XML", "<Ombrix><GridQuery/></Ombrix>"),
             write("decl.XML", "<?xml version=\"1.0\"?><Ombrix/>") }) {
        ScriptedUserPrompt prompt;
        prompt.chooseSave("  " + path + " ");
        save->trigger();
        ASSERT_TRUE(dialog);
        EXPECT_EQ(dialog->fileName, path);
        EXPECT_EQ(dialog->report, w->gridReport());
        EXPECT_TRUE(dialog->shown);
        delete dialog;
        dialog = nullptr;
    }
}

TEST_F(DataWindowCommandsTest, TheDesignerEditsTheLiveReportUntilItGoes)
{
    DataWindow *w = open();
    QAction *view = w->toolbarButton("ViewReport");
    EXPECT_FALSE(view->isEnabled());
    QList<FakeDesigner *> designers;
    Windows::registerFactory<IGridDesigner>(
        [&designers]() -> IGridDesigner * {
            designers << new FakeDesigner;
            return designers.last();
        },
        &registrations);
    w->reportCommands().refreshAvailability();
    ASSERT_TRUE(view->isEnabled());
    view->trigger();
    view->trigger();
    ASSERT_EQ(designers.size(), 2);
    EXPECT_EQ(designers[0]->m_report, w->gridReport());
    EXPECT_TRUE(designers[1]->shown);
    EXPECT_EQ(w->reportCommands().gridDesigner(), designers[1]);

    auto s = std::make_shared<ombGridSubtotal>();
    s->setSubtotalField("n");
    s->setGrandTotal(true);
    w->gridReport()->AddSubTotal(s);
    // The first designer no longer reaches the window.
    designers[0]->m_configured();
    EXPECT_FALSE(w->grid()->isSubtotal(w->grid()->rows() - 1));
    designers[1]->m_configured();
    EXPECT_TRUE(w->grid()->isSubtotal(w->grid()->rows() - 1));
    designers[1]->m_dying();
    EXPECT_EQ(w->reportCommands().gridDesigner(), nullptr);
    qDeleteAll(designers);
}

TEST_F(DataWindowCommandsTest, GraphSelectedCellsFillsTheSharedChartWindow)
{
    DataWindow *w = open();
    omb::FlexGrid *g = w->grid();
    const int grp = g->colIndex("grp");
    const int amt = g->colIndex("amt");
    ScriptedUserPrompt prompt;
    g->select(2, grp, 2, grp);
    prompt.answer(UserPrompt::Ok);
    const auto errorBefore = shownError();
    trigger(w, "mnuDWGraphSelectedCells");
    ASSERT_EQ(prompt.questions().size(), 1);
    EXPECT_EQ(prompt.questions().first().text, "Only selecting one cell would make a boring graph.....");
    EXPECT_EQ(prompt.questions().first().icon, UserPrompt::Icon::Information);
    EXPECT_EQ(shownError(), errorBefore) << "a hint is no error";

    struct Case
    {
        const char *name;
        omb::FlexCellRange corners; // cursor row, col, far row, col
        UserPrompt::Answer labels;
        QStringList legends;
        QList<QList<double>> values;
        QStringList points;
    };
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
        IChartWindow *shared = Windows::madeService<IChartWindow>();
        ASSERT_TRUE(shared);
        if (chartWindow) {
            EXPECT_EQ(shared->qobject(), chartWindow->qobject()) << "the same window is refilled";
        }
        chartWindow = shared;
        omb::ChartControl *chart = shared->ChartFX1();
        EXPECT_EQ(chart->title(omb::ChartControl::TitleTop), "Grid Chart");
        ASSERT_EQ(chart->seriesCount(), c.legends.size());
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
}

// Pictures for a person to look at: a result window with groups and totals,
// its field list and a chart of its cells.
TEST_F(DataWindowCommandsTest, Screenshots)
{
    // The program's default colours, as start-up reads them from empty settings.
    SessionOptions options = Session::instance().options();
    const SessionOptions saved = options;
    options.RowColor1 = 16770017;
    options.RowColor2 = 16777215;
    options.FixedBackColor = 14737632;
    options.TotalRowBackColor = 14737632;
    Session::instance().setOptions(options);
    DataWindow *w = open();
    w->resize(700, 360);
    selectColumns(w, "grp", "grp");
    trigger(w, "mnuDWGroupBy");
    selectColumns(w, "amt", "amt");
    trigger(w, "mnuDWTotalSum");
    trigger(w, "mnuDWFormatFixed2");
    QTest::qWait(20);
    const QString dir = QDir::currentPath() + "/artifacts";
    QDir().mkpath(dir);
    EXPECT_TRUE(w->grab().save(dir + "/result-window-totals.png"));

    w->toolbarButton("Print")->trigger();
    QList<PrintPreview *> previews = openWindows<PrintPreview>();
    ASSERT_EQ(previews.size(), 1);
    previews[0]->resize(800, 600);
    QTest::qWait(50);
    EXPECT_TRUE(previews[0]->grab().save(dir + "/result-print-preview.png"));

    trigger(w, "mnuDWFieldInformation");
    G *fields = G::fieldListSheet();
    QTest::qWait(20);
    EXPECT_TRUE(fields->grab().save(dir + "/property-sheet-fields.png"));

    ScriptedUserPrompt prompt;
    prompt.answer(UserPrompt::Yes);
    DataWindow *plain = open("select txt, n, amt from t order by n");
    plain->grid()->select(1, 1, 4, 3);
    trigger(plain, "mnuDWGraphSelectedCells");
    IChartWindow *chart = Windows::madeService<IChartWindow>();
    ASSERT_TRUE(chart);
    auto *chartWidget = qobject_cast<QWidget *>(chart->qobject());
    chartWidget->resize(600, 400);
    QTest::qWait(50);
    EXPECT_TRUE(chartWidget->grab().save(dir + "/grid-chart.png"));
    Session::instance().setOptions(saved);
}

namespace {

class DataWindowCommandsHostTest : public DataWindowHostTest
{
protected:
    void SetUp() override
    {
        DataWindowHostTest::SetUp();
        Session::instance().setAS400SpecificMode(true);
    }
    void TearDown() override
    {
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
    EXPECT_TRUE(text.contains("\t\"Order No\"  INTEGER,\r\n")) << text.toStdString();
    EXPECT_TRUE(text.contains("\t\"x\"\"y\"  Char(3))")) << text.toStdString();
    QString create = text;
    create.replace("<table-name>", "QTEMP.RESULTCOPY");
    const AdoConnectionPtr con = Session::instance().MainConnection();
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
    EXPECT_EQ(copy.window->grid()->textMatrix(1, copy.window->grid()->colIndex(names[0])), "7");

    // The connection's properties on the host.
    QAction *connectionProperties = copy.window->menuAction("mnuDWConnectionProperties");
    ASSERT_TRUE(connectionProperties->isEnabled());
    connectionProperties->trigger();
    const QList<G *> sheets = openWindows<G>();
    ASSERT_EQ(sheets.size(), 1);
    EXPECT_EQ(sheets[0]->grid()->rows(), con->Properties().Count() + 1);
}

// Two runs with bound values: each window's "Parameter Information" lists its own.
TEST_F(DataWindowCommandsTest, EachWindowListsTheValuesItsStatementWasBoundWith)
{
    RunnerWindows::registerWindows(&registrations);
    auto runWith = [](const QString &value) -> QPointer<DataWindow> {
        auto runner = SQLStmtRunner::create();
        runner->RunStatement("select n, grp from t where n = ?", Session::instance().MainConnection(), true);
        fBindParms *dialog = nullptr;
        for (QWidget *w : QApplication::topLevelWidgets())
            if (auto *d = qobject_cast<fBindParms *>(w); d && d->isVisible())
                dialog = d;
        if (!dialog)
            return nullptr;
        dialog->findChild<QLineEdit *>("BindData_0")->setText(value);
        QTest::mouseClick(dialog->findChild<QPushButton *>("Command1"), Qt::LeftButton);
        IDataWindow *w = runner->mDw();
        return w ? qobject_cast<DataWindow *>(w->qobject()) : nullptr;
    };
    QPointer<DataWindow> first = runWith("2");
    ASSERT_TRUE(first);
    QPointer<DataWindow> second = runWith("3");
    ASSERT_TRUE(second);
    EXPECT_EQ(columnTexts(first, "grp"), QStringList({ "B" }));
    trigger(first, "mnuDWParmInformation");
    QList<G *> sheets = openWindows<G>();
    ASSERT_EQ(sheets.size(), 1);
    const omb::FlexGrid *pg = sheets[0]->grid();
    int value = -1;
    for (int c = 0; c < pg->cols(); ++c)
        if (pg->textMatrix(0, c) == "Value")
            value = c;
    ASSERT_GE(value, 0);
    EXPECT_EQ(pg->textMatrix(1, value), "2");
}
