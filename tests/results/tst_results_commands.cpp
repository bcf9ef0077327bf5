/*
 * Tests the result window's commands: menu keys, totals, number formats, grouping, merging, hiding
 * and sorting by record number, printing, saving and the report designer. Each test opens a window
 * through the fixture's open(), picks columns with selectColumns and runs menu items with trigger
 * by action name, then checks both the grid report's fields and what the grid itself shows. The
 * designer, save dialog and print configuration are fakes registered through Windows; they record
 * what the window hands them so a test can compare it. A registered factory only takes effect on
 * the window's buttons after reportCommands().refreshAvailability() has run, so the tests call it
 * right after registering.
 */
#include "DataWindowCommandsTest.h"
#include "PostedEvents.h"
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
#include "MenuKeys.h"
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
#include <QHeaderView>
#include <QLineEdit>
#include <QMimeData>
#include <QPushButton>
#include <QTemporaryDir>
#include <QTest>
#include <gtest/gtest.h>

namespace {

// Stands in for the report designer. Setup keeps the report and both callbacks, so a test can
// later run them as a designer would when it applies its changes or closes.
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
    // The report the window handed over; compared with the window's live report.
    std::shared_ptr<ombGridReport> m_report;
    // Run by the test to act as the designer applying its changes to the window's grid.
    std::function<void()> m_configured;
    // Run by the test to act as the designer closing, after which the window must forget it.
    std::function<void()> m_dying;
    bool shown = false;
};

// Stands in for the save dialog. It keeps the report and the path it was set up with, so a test
// can check the file name the window settled on.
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

// Stands in for the print configuration dialog. It answers with a fixed result, records the SQL
// text and caption it was given, and opens a document on the preview only when start is true.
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
        // Only a started document leaves a preview open: the case confirmed but not started
        // expects no preview at all.
        if (m_start)
            preview.VP().startDoc();
        return m_result;
    }
    Result m_result;
    bool m_start;
    QString sqlText;
    QString caption;
};

} // namespace

// The window's menu keys are its own through the shared key filter, outside the
// frame as in it: every key its menus show, and pressed on the grid each runs its item.
TEST_F(DataWindowCommandsTest, MenuKeysPressedOnTheGridRunTheirItems)
{
    DataWindow *w = open();
    ASSERT_TRUE(w);
    QSet<QAction *> shown;
    // std::function rather than auto, because the lambda calls itself to walk into submenus; only
    // leaf items with a shortcut are collected.
    const std::function<void(const QMenu *)> collect = [&](const QMenu *menu) {
        for (QAction *a : menu->actions()) {
            if (a->menu())
                collect(a->menu());
            else if (!a->shortcut().isEmpty())
                shown << a;
        }
    };
    for (const QMenu *m : w->menus())
        collect(m);
    const QList<QAction *> answered = MenuKeys::keyedItems(w);
    EXPECT_FALSE(shown.isEmpty());
    // Compared as sets, so order and repeats do not matter. Every shown key must be answered, and
    // no answered key may be missing from the menus.
    EXPECT_EQ(QSet<QAction *>(answered.begin(), answered.end()), shown);

    omb::FlexGrid *g = w->grid();
    // Each case presses one key and then checks, through done, the effect that key's menu item
    // has.
    const struct
    {
        const char *what;
        QKeyCombination key;
        std::function<bool()> done;
    } cases[] = {
        { "Ctrl+T totals the column", Qt::CTRL | Qt::Key_T,
            [&] { return subtotalFields(w) == QStringList({ "amt:0:1" }); } },
        { "Ctrl+H hides the record numbers", Qt::CTRL | Qt::Key_H,
            [&] { return w->menuAction("mnuDWHideRecordNumbers")->isChecked(); } },
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.what);
        // Only amt is selected before each key, so Ctrl+T must total that one column alone.
        selectColumns(w, "amt", "amt");
        // The key goes to the grid, not the window, so it reaches the item only through the key
        // filter.
        g->setFocus();
        QTest::keyClick(g, c.key.key(), c.key.keyboardModifiers());
        EXPECT_TRUE(c.done());
    }
}

TEST_F(DataWindowCommandsTest, TotalsAddOneGrandTotalPerColumnAndKeepTheFirstKind)
{
    DataWindow *w = open();
    ASSERT_TRUE(w);
    selectColumns(w, "n", "amt");
    trigger(w, "mnuDWTotalSum");
    // The selection from n to amt spans three columns in grid order, and each gets one total; the
    // middle number of each entry is the total kind, 0 for a sum.
    EXPECT_EQ(subtotalFields(w), QStringList({ "n:0:1", "grp:0:1", "amt:0:1" }));
    omb::FlexGrid *g = w->grid();
    const int last = g->rows() - 1;
    ASSERT_TRUE(g->isSubtotal(last));
    EXPECT_EQ(g->textMatrix(last, g->colIndex("n")), "10");
    EXPECT_EQ(g->textMatrix(last, g->colIndex("amt")).toDouble(), 100.5);

    // "Count" on the same columns changes nothing; a new column takes the new kind.
    selectColumns(w, "n", "txt");
    trigger(w, "mnuDWTotalCount");
    // n and grp already carry a sum and keep it; only txt is new, so only it takes the count kind,
    // 1.
    EXPECT_EQ(subtotalFields(w), QStringList({ "n:0:1", "grp:0:1", "amt:0:1", "txt:1:1" }));

    // Every kind of the menu maps to its code.
    const struct
    {
        const char *item;
        int kind;
    } kinds[] = { { "mnuDWTotalMin", 5 }, { "mnuDWTotalMax", 4 }, { "mnuDWTotalPercent", 2 }, { "mnuDWTotalStdDev", 6 },
        { "mnuDWTotalVar", 8 } };
    for (const auto &k : kinds) {
        // Cleared on each pass so that the kind being checked is the only total there.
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
    // Row 2's amt is 20, shown under the currency format as $20.00.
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
    // An amt sum is added before grouping, so each group row shows an amt subtotal.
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
    // txt is a new column, yet nothing is added, because the selection starts at grp.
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
    // Set to 2 beforehand, so the check below shows that the merge command sets it to 1.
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
    // A hidden column shows at width 0, and the first column stops being fixed; showing it again
    // restores one fixed column.
    EXPECT_EQ(g->colWidth(g->colIndex("R#")), 0);
    trigger(w, "mnuDWHideRecordNumbers");
    EXPECT_FALSE(hide->isChecked());
    EXPECT_FALSE(w->gridReport()->Field(QString("R#"))->Hidden());
    EXPECT_TRUE(w->gridReport()->FirstColumnFixed());
    EXPECT_EQ(g->fixedCols(), 1);

    // Sorted by a heading, then back in record order; the current column stays.
    g->setCol(g->colIndex("txt"));
    // Sorting on txt first moves R# out of its 1..4 order, so the SortRec check below proves
    // something.
    g->sort(omb::flex::SortStringDescending);
    ASSERT_NE(columnTexts(w, "R#"), numbers(1, 4));
    // The current column is moved to amt before SortRec, to check that the sort keeps it.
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
    // Triggering the button itself selects mode 0.
    EXPECT_EQ(w->grid()->explorerBar(), 0);
    // Modes are set in the order 1, 2, 0, so each check follows a change away from the previous
    // mode.
    for (int i : { 1, 2, 0 }) {
        items[i]->trigger();
        EXPECT_EQ(w->grid()->explorerBar(), i);
    }
    // A mode outside the menu's three items gives 0.
    w->reportCommands().setHeadingClickMode(7);
    EXPECT_EQ(w->grid()->explorerBar(), 0);

    // A heading click sorts with an arrow; "Sort by R#" puts the rows and the arrow back on R#.
    omb::FlexGrid *g = w->grid();
    items[1]->trigger();
    QHeaderView *header = g->horizontalHeader();
    const int amt = g->colIndex("amt");
    const QPoint at(header->sectionViewportPosition(amt) + header->sectionSize(amt) / 2, header->height() / 2);
    // Two clicks on amt's heading leave 40 in the first row; SortRec then brings back 10.5 and
    // puts the indicator on R#, ascending.
    QTest::mouseClick(header->viewport(), Qt::LeftButton, {}, at);
    QTest::mouseClick(header->viewport(), Qt::LeftButton, {}, at);
    EXPECT_EQ(header->sortIndicatorSection(), amt);
    EXPECT_EQ(g->textMatrix(1, amt), "40");
    w->toolbarButton("SortRec")->trigger();
    EXPECT_EQ(g->textMatrix(1, amt), "10.5");
    EXPECT_EQ(header->sortIndicatorSection(), g->colIndex("R#"));
    EXPECT_EQ(header->sortIndicatorOrder(), Qt::AscendingOrder);
    items[0]->trigger();

    // After a move the column commands still find their fields by key.
    w->grid()->setColPosition(w->grid()->colIndex("amt"), 1);
    w->grid()->select(1, 1, 1, 1);
    trigger(w, "mnuDWTotalSum");
    EXPECT_EQ(subtotalFields(w), QStringList({ "amt:0:1" }));
}

TEST_F(DataWindowCommandsTest, PrintRendersTheGridIntoTheConfiguredPreview)
{
    DataWindow *w = open();
    // Set so the configuration dialog can be shown to receive this SQL text.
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
        // Each case registers its own factory under a fresh owner, so the case's fake is the one
        // that gets made.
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
        // Deferred deletions are processed before the next case, so openWindows counts no preview
        // from an earlier case.
        flushDeletes();
    }
}

TEST_F(DataWindowCommandsTest, SaveChecksTheFileAndHandsTheReportToTheSaveDialog)
{
    DataWindow *w = open();
    QAction *save = w->toolbarButton("Save");
    // Save stays disabled until a save factory is registered and availability is refreshed.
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
    // Writes text to a file in the temporary directory and returns its full path.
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
        { write("bad.xml", "not xml <"), "File is not an Valid XML File, Pick another file." },
        { write("other.xml", "<Other/>"),
            "File is not an Ombrix XML file, either pick and OMBX file or create a new file." },
        // The extension is added, and the file with it is the one checked.
        { write("typed.XML", "<Other/>").chopped(4),
            "File is not an Ombrix XML file, either pick and OMBX file or create a new file." },
    };
    for (const auto &r : refused) {
        ScriptedUserPrompt prompt;
        prompt.chooseOpen(r.path);
        prompt.answer(UserPrompt::Ok);
        save->trigger();
        // Each refused file yields exactly one message, and no save dialog is made.
        ASSERT_EQ(prompt.questions().size(), 1) << r.path.toStdString();
        EXPECT_EQ(prompt.questions()[0].text, r.message);
        EXPECT_FALSE(dialog);
    }
    {
        ScriptedUserPrompt prompt;
        prompt.cancelOpen();
        save->trigger();
        EXPECT_FALSE(dialog);
        ASSERT_EQ(prompt.kinds(), QList<ScriptedUserPrompt::Kind> { ScriptedUserPrompt::Kind::OpenFile });
        EXPECT_EQ(prompt.fileDialogs()[0].title, "Choose a File or enter a new file name");
        EXPECT_EQ(prompt.fileDialogs()[0].filter, "Ombrix XML (*.XML)|*.XML");
        // An existing file is added to, not replaced: the file dialog must not ask to replace it.
        EXPECT_EQ(prompt.fileDialogs()[0].mode, UserPrompt::FileMode::AnyFile);
        // The Grid Reports Open dialog lists *.XML only: the dialog gives a name typed without one that extension.
        EXPECT_EQ(prompt.fileDialogs()[0].defaultSuffix, "XML");
    }
    // An XML declaration ahead of the root is read as the report list reads it;
    // a name typed without the extension gets it.
    const struct
    {
        QString typed;
        QString fileName;
    } taken[] = {
        { dir.filePath("new.xml"), dir.filePath("new.xml") },
        { write("reports.XML", "<Ombrix><GridQuery/></Ombrix>"), dir.filePath("reports.XML") },
        { write("decl.XML", "<?xml version=\"1.0\"?><Ombrix/>"), dir.filePath("decl.XML") },
        { dir.filePath("fresh"), dir.filePath("fresh.XML") },
        { dir.filePath("report.txt"), dir.filePath("report.txt.XML") },
    };
    for (const auto &t : taken) {
        ScriptedUserPrompt prompt;
        // The chosen name comes with blanks around it; the expected file names have none, so the
        // window trims them.
        prompt.chooseOpen("  " + t.typed + " ");
        save->trigger();
        ASSERT_TRUE(dialog) << t.typed.toStdString();
        EXPECT_TRUE(prompt.questions().isEmpty());
        EXPECT_EQ(dialog->fileName, t.fileName);
        EXPECT_EQ(dialog->report, w->gridReport());
        EXPECT_TRUE(dialog->shown);
        // The factory hands out a raw pointer, so the test deletes each dialog and resets the
        // pointer for the next ASSERT_TRUE.
        delete dialog;
        dialog = nullptr;
    }
    // A name typed without an extension is taken with ".XML", not refused.
    {
        ScriptedUserPrompt prompt;
        prompt.chooseOpen(dir.filePath("monthly"));
        save->trigger();
        ASSERT_TRUE(dialog);
        EXPECT_TRUE(prompt.questions().isEmpty());
        EXPECT_EQ(dialog->fileName, dir.filePath("monthly.XML"));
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
    // Two triggers make two designers, and the window keeps only the later one.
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
    // The current designer's callback rebuilds the grid, so its last row becomes the new grand
    // total.
    designers[1]->m_configured();
    EXPECT_TRUE(w->grid()->isSubtotal(w->grid()->rows() - 1));
    // Once its designer closes, the window holds no designer.
    designers[1]->m_dying();
    EXPECT_EQ(w->reportCommands().gridDesigner(), nullptr);
    // The factory's designers belong to the test, which frees them here.
    qDeleteAll(designers);
}

// Pictures for a person to look at: a result window with groups and totals,
// its field list and a chart of its cells.
TEST_F(DataWindowCommandsTest, Screenshots)
{
    // The program's default colours, as start-up reads them from empty settings.
    SessionOptions options = Session::instance().options();
    // Kept so the session's options are restored at the end, since they are shared with later
    // tests.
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
    handlePostedEvents();
    // The pictures go to an artifacts folder under the current directory.
    const QString dir = QDir::currentPath() + "/artifacts";
    QDir().mkpath(dir);
    EXPECT_TRUE(w->grab().save(dir + "/result-window-totals.png"));

    w->toolbarButton("Print")->trigger();
    QList<PrintPreview *> previews = openWindows<PrintPreview>();
    ASSERT_EQ(previews.size(), 1);
    previews[0]->resize(800, 600);
    handlePostedEvents();
    EXPECT_TRUE(previews[0]->grab().save(dir + "/result-print-preview.png"));

    trigger(w, "mnuDWFieldInformation");
    G *fields = G::fieldListSheet();
    handlePostedEvents();
    EXPECT_TRUE(fields->grab().save(dir + "/property-sheet-fields.png"));

    ScriptedUserPrompt prompt;
    // Any question asked from here on is answered Yes.
    prompt.answer(UserPrompt::Yes);
    DataWindow *plain = open("select txt, n, amt from t order by n");
    // Selects rows 1 to 4 and columns 1 to 3, the cells that are charted.
    plain->grid()->select(1, 1, 4, 3);
    trigger(plain, "mnuDWGraphSelectedCells");
    IChartWindow *chart = Windows::madeService<IChartWindow>();
    ASSERT_TRUE(chart);
    auto *chartWidget = qobject_cast<QWidget *>(chart->qobject());
    chartWidget->resize(600, 400);
    handlePostedEvents();
    EXPECT_TRUE(chartWidget->grab().save(dir + "/grid-chart.png"));

    // Values SQLite keeps under another type than their column's, and bytes in hexadecimal.
    OdbcExec ex(connectionString());
    // A second table, whose values are stored under another type than their column's.
    ASSERT_TRUE(ex.exec("create table stored (n integer, r real, b blob)"));
    ASSERT_TRUE(ex.exec("insert into stored values (1.75, 'not a number', x'00ff41'), ('text', 2, x''), "
                        "(7, -0.5, null)"));
    DataWindow *stored = open("select n, r, b from stored");
    stored->resize(500, 200);
    handlePostedEvents();
    EXPECT_TRUE(stored->grab().save(dir + "/result-window-stored-values.png"));
    // Restores the options saved at the start.
    Session::instance().setOptions(saved);
}
