// The query wizard's windows on the host stand-in, end to end: the shell's
// start command, two tables added (one by a drop), joined, columns chosen with
// criteria, the statement handed to a new editor and run on the host.
#include "EventWait.h"
#include "HostSessionTest.h"
#include "ModalHelpers.h"
#include "MouseDrag.h"
#include "OdbcExec.h"
#include "ScriptedUserPrompt.h"

#include "CodeEditor.h"
#include "ColumnsExplorer.h"
#include "FlexGrid.h"
#include "ISqlEditor.h"
#include "Ombrix40MainMod.h"
#include "QWCriterion.h"
#include "QueryWizardWindows.h"
#include "SharedCommands.h"
#include "TableListToolBar.h"
#include "frmMain.h"
#include "frmQWCreateExpression.h"
#include "frmQWJoinExpressions.h"
#include "frmTableList.h"
#include "ombIMQW.h"

#include <ombRuntime/Commands.h>
#include <ombRuntime/Windows.h>

#include <QApplication>
#include <QCheckBox>
#include <QClipboard>
#include <QComboBox>
#include <QDir>
#include <QLineEdit>
#include <QMdiArea>
#include <QPushButton>
#include <QTest>
#include <QTimer>

#include <functional>
#include <memory>

using Ombrix40MainMod::MainFrame;

namespace {

// The editor the frame opens for the statement: it keeps the text.
class CapturedEditor : public ISqlEditor
{
public:
    inline static QStringList scripts;
    bool OpenFile(const QString &) override { return false; }
    void setScript(const QString &text) override { scripts.append(text); }
    void Unload() override { }
};

void click(QWidget *parent, const char *name)
{
    auto *b = parent->findChild<QPushButton *>(QString::fromLatin1(name));
    ASSERT_NE(b, nullptr) << name;
    ASSERT_TRUE(b->isEnabled()) << name;
    b->click();
}

int rowOf(omb::FlexGrid *grid, int col, const QString &text)
{
    for (int r = 1; r < grid->rows(); ++r)
        if (grid->textMatrix(r, col) == text)
            return r;
    return -1;
}

// Answers the table chooser once it is the modal window: the add-table dialog
// stays the modal window while the chooser loads the library.
void whenChooserOpens(std::function<void(frmTableList *)> handler)
{
    auto *timer = new QTimer;
    auto remaining = std::make_shared<int>(500);
    QObject::connect(timer, &QTimer::timeout, [timer, handler, remaining] {
        auto *chooser = qobject_cast<frmTableList *>(QApplication::activeModalWidget());
        if (chooser || --*remaining <= 0) {
            timer->stop();
            timer->deleteLater();
        }
        if (chooser)
            handler(chooser);
    });
    timer->start(10);
}

void saveShot(QWidget *w, const QString &name)
{
    const QString dir = QDir::currentPath() + "/artifacts";
    QDir().mkpath(dir);
    w->grab().save(dir + "/" + name + ".png");
}

} // namespace

class QueryWizardWindowsTest : public HostSessionTest
{
protected:
    void SetUp() override
    {
        HostSessionTest::SetUp();
        if (IsSkipped() || HasFatalFailure())
            return;
        // The program's default grid colours.
        SessionOptions options = session->options();
        options.RowColor1 = 16770017;
        options.RowColor2 = 16777215;
        options.FixedBackColor = 14737632;
        session->setOptions(options);
        openMainConnection();
        ASSERT_TRUE(openOdbcConnection());
        frame = new frmMain;
        MainFrame = frame;
        frame->resize(1100, 760);
        frame->show();
        SharedCommands::registerCommands(frame);
        QueryWizardWindows::registerWindows(frame);
        Windows::registerFactory<ISqlEditor>(
            [this]() -> ISqlEditor * { return m_editors.emplace_back(std::make_unique<CapturedEditor>()).get(); },
            frame);
        CapturedEditor::scripts.clear();
    }
    void TearDown() override
    {
        // A wizard the test left running goes with the test, as it would with the program.
        if (frame)
            delete frame->IQW();
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
        delete frame;
        MainFrame = nullptr;
        HostSessionTest::TearDown();
    }
    ombIMQW *wizard() const { return dynamic_cast<ombIMQW *>(frame->IQW()); }

    frmMain *frame = nullptr;
    std::vector<std::unique_ptr<CapturedEditor>> m_editors;
    ScriptedUserPrompt prompt;
};

TEST_F(QueryWizardWindowsTest, TwoTablesJoinedFilteredAndRun)
{
    Commands::run(CommandId::StartQueryWizard);
    ASSERT_NE(wizard(), nullptr);
    // A second start is refused while the wizard runs.
    prompt.answer(UserPrompt::Ok);
    Commands::run(CommandId::StartQueryWizard);
    ASSERT_EQ(prompt.questions().size(), 1);
    EXPECT_EQ(prompt.questions().at(0).text, "Only one instance of the wizard can run at any given time!");
    EXPECT_EQ(prompt.questions().at(0).title, "User Error");
    EXPECT_EQ(wizard()->QueryWizard().SQLSepChar, ".");
    EXPECT_TRUE(wizard()->QueryWizard().AS400Specific);

    auto *sources = wizard()->DSourceForm();
    ASSERT_NE(sources, nullptr);
    EXPECT_FALSE(sources->findChild<QPushButton *>("cmdNext")->isEnabled());

    // Typed in lower case: stored in capitals.
    whenModalOpens([](QWidget *w) {
        w->findChild<QComboBox *>("txtQualifier")->setCurrentText("demolib");
        w->findChild<QLineEdit *>("txtTableName")->setText("customer");
        w->findChild<QLineEdit *>("txtObjectName")->setText("c");
        w->findChild<QPushButton *>("cmdNext")->click();
    });
    click(sources, "cmdAddTable");
    // A row of the explorer's table list dropped on the page.
    whenModalOpens([](QWidget *w) {
        EXPECT_EQ(w->findChild<QComboBox *>("txtQualifier")->currentText(), "DEMOLIB");
        EXPECT_EQ(w->findChild<QLineEdit *>("txtTableName")->text(), "ORDERS");
        w->findChild<QPushButton *>("cmdNext")->click();
    });
    // Dragged with the mouse from the explorer's table list, Ctrl held.
    ColumnsExplorer *explorer = ColumnsExplorer::ShowDatabaseExplorer();
    if (!explorer->toolBar()->selectLibrary("DEMOLIB")) {
        explorer->toolBar()->libraryBox()->addItem("DEMOLIB");
        explorer->toolBar()->selectLibrary("DEMOLIB");
    }
    explorer->ListTables();
    frame->mdiArea()->tileSubWindows();
    QApplication::processEvents();
    omb::FlexGrid *tables = explorer->grid();
    const int ordersRow = rowOf(tables, 0, "ORDERS");
    ASSERT_GT(ordersRow, 0);
    tables->scrollTo(tables->gridModel()->indexOf(ordersRow, 0));
    const QPoint from = tables->visualRect(tables->gridModel()->indexOf(ordersRow, 0)).center();
    const QPoint at(60, 60);
    ASSERT_TRUE(mouseReaches(sources->list()->viewport(), at));
    const MouseDragResult drag
        = mouseDrag(tables->viewport(), from, Qt::ControlModifier, sources->list()->viewport(), at);
    ASSERT_TRUE(drag.started);
    EXPECT_EQ(drag.text, "ORDERS\tDEMOLIB");
    EXPECT_TRUE(drag.dropAccepted);
    explorer->close();
    auto *list = sources->list();
    ASSERT_EQ(list->rows(), 3);
    EXPECT_EQ(list->textMatrix(1, 2), "C");
    EXPECT_EQ(list->textMatrix(1, 3), "DEMOLIB");
    EXPECT_EQ(list->textMatrix(2, 2), "ORDERS");
    saveShot(frame, "querywizard-sources");
    click(sources, "cmdNext");
    EXPECT_EQ(wizard()->State(), 1);

    auto *joins = wizard()->DJoinForm();
    ASSERT_NE(joins, nullptr);
    joins->findChild<QComboBox *>("Combo1")->setCurrentText("C");
    joins->findChild<QComboBox *>("Combo2")->setCurrentText("ORDERS");
    whenModalOpens([](QWidget *w) {
        auto *src = w->findChild<omb::FlexGrid *>("tb1Cols");
        auto *tgt = w->findChild<omb::FlexGrid *>("tb2Cols");
        const int r = rowOf(src, 2, "CUST_NO");
        ASSERT_GT(r, 0);
        src->setRow(r);
        emit src->click();
        EXPECT_EQ(tgt->textMatrix(tgt->row(), 2), "CUST_NO");
        w->findChild<QPushButton *>("Command1")->click();
        w->findChild<QPushButton *>("Command2")->click();
    });
    click(joins, "Command1");
    auto *joinGrid = joins->findChild<omb::FlexGrid *>("fgJoins");
    ASSERT_EQ(joinGrid->rows(), 2);
    EXPECT_EQ(joinGrid->textMatrix(1, 2), "Inner Join");
    EXPECT_EQ(joinGrid->textMatrix(1, 4), "C.CUST_NO = ORDERS.CUST_NO");
    saveShot(frame, "querywizard-joins");
    click(joins, "cmdNext");
    EXPECT_EQ(wizard()->State(), 3);

    auto *columns = wizard()->DChooseCol();
    ASSERT_NE(columns, nullptr);
    auto *available = columns->available();
    const int name = rowOf(available, 2, "CUST_NAME");
    const int order = rowOf(available, 2, "ORDER_NO");
    ASSERT_GT(name, 0);
    ASSERT_GT(order, 0);
    available->setIsSelected(name, true);
    available->setIsSelected(order, true);
    click(columns, "cmdAddSelected");
    auto *selected = columns->selected();
    ASSERT_EQ(selected->cols(), 3);
    EXPECT_EQ(selected->textMatrix(1, 1), "C.CUST_NAME");
    // Criteria as the user types them: checked and written in the stored form.
    auto type = [&](int row, int col, const QString &typed) {
        bool cancel = false;
        QString text = typed;
        emit selected->validateEdit(row, col, &cancel, &text);
        if (!cancel) {
            selected->setTextMatrix(row, col, text);
            emit selected->afterEdit(row, col);
        }
        return cancel;
    };
    prompt.answer(UserPrompt::Ok);
    EXPECT_TRUE(type(6, 2, "abc"));
    EXPECT_TRUE(prompt.questions().last().text.contains(" is not numeric"));
    EXPECT_FALSE(type(6, 2, ">=1002"));
    EXPECT_EQ(selected->textMatrix(6, 2), ">= 1002");
    EXPECT_FALSE(type(6, 1, "Bergmann GmbH"));
    EXPECT_FALSE(type(7, 1, "O'Neil"));
    EXPECT_EQ(selected->textMatrix(7, 1), "= 'O''Neil'");
    EXPECT_FALSE(type(8, 1, "Acme Tools"));
    // The third criterion is kept and shown again by a new page.
    auto display = wizard()->QueryWizard().DisplayColumns()->Item(1);
    EXPECT_EQ(display->ORList().size(), 3);
    saveShot(frame, "querywizard-columns");

    click(columns, "cmdNext");
    ASSERT_EQ(CapturedEditor::scripts.size(), 1);
    QString sql = CapturedEditor::scripts.first();
    ASSERT_TRUE(sql.endsWith(" ;"));
    sql.chop(2);
    EXPECT_EQ(QApplication::clipboard()->text(), sql);
    OdbcExec exec(connectionString());
    const auto rows = exec.query(sql);
    ASSERT_TRUE(exec.lastError().isEmpty()) << sql.toStdString() << exec.lastError().toStdString();
    ASSERT_EQ(rows.size(), 2) << sql.toStdString();
    QStringList got;
    for (const auto &r : rows)
        got.append(r[0].toString() + "/" + r[1].toString());
    got.sort();
    EXPECT_EQ(got, QStringList({ "Acme Tools/1002", "Bergmann GmbH/1003" }));

    // Back to the joins page and forward again: a new columns page shows the model.
    click(columns, "cmdPrevious");
    EXPECT_EQ(wizard()->State(), 1);
    click(wizard()->DJoinForm(), "cmdNext");
    auto *again = wizard()->DChooseCol()->selected();
    EXPECT_EQ(again->textMatrix(8, 1), "= 'Acme Tools'");

    // The group switch: numeric columns default to Sum, others to Group By; a
    // new page shows the switch as the model holds it.
    wizard()->DChooseCol()->findChild<QCheckBox *>("cbGroupQuery")->setChecked(true);
    EXPECT_EQ(again->textMatrix(5, 1), "Group By");
    EXPECT_EQ(again->textMatrix(5, 2), "Sum");
    click(wizard()->DChooseCol(), "cmdPrevious");
    click(wizard()->DJoinForm(), "cmdNext");
    auto *group = wizard()->DChooseCol()->findChild<QCheckBox *>("cbGroupQuery");
    EXPECT_TRUE(group->isChecked());
    group->setChecked(false);
    EXPECT_EQ(wizard()->DChooseCol()->selected()->textMatrix(5, 2), " ");

    // Back to the data sources, which show the same list, and forward again.
    click(wizard()->DChooseCol(), "cmdPrevious");
    click(wizard()->DJoinForm(), "cmdPrevious");
    EXPECT_EQ(wizard()->State(), 0);
    ASSERT_EQ(wizard()->DSourceForm()->list()->rows(), 3);
    EXPECT_TRUE(wizard()->DSourceForm()->isVisible());
    click(wizard()->DSourceForm(), "cmdNext");
    EXPECT_EQ(wizard()->DJoinForm()->findChild<omb::FlexGrid *>("fgJoins")->rows(), 2);
    click(wizard()->DJoinForm(), "cmdNext");

    // Closing the page ends the wizard; a new one can start.
    QPointer<ombIMQW> old = wizard();
    wizard()->DChooseCol()->parentWidget()->close();
    // The wizard goes once its page's close has been handled (a deferred delete).
    ASSERT_TRUE(QTest::qWaitFor([&] { return frame->IQW() == nullptr && old.isNull(); }, eventwait::kLimitMs))
        << "the wizard is still there 5 s after its page closed";
    Commands::run(CommandId::StartQueryWizard);
    EXPECT_NE(wizard(), nullptr);
}

TEST_F(QueryWizardWindowsTest, TheListButtonPicksATableFromTheChooser)
{
    Commands::run(CommandId::StartQueryWizard);
    ASSERT_NE(wizard(), nullptr);
    auto *sources = wizard()->DSourceForm();
    ASSERT_NE(sources, nullptr);

    struct Seen
    {
        QString title, library, table, alias, focus;
        QStringList listed;
    };
    Seen chosen, cancelled;
    // Opens the chooser from the add-table dialog with a library and a filter,
    // chooses ORDERS (or cancels) and records what the dialog then holds.
    auto pick = [](QWidget *dialog, bool choose, Seen *seen) {
        dialog->findChild<QComboBox *>("txtQualifier")->setCurrentText("DEMOLIB");
        dialog->findChild<QLineEdit *>("txtTableName")->setText("ord");
        dialog->findChild<QLineEdit *>("txtObjectName")->clear();
        whenChooserOpens([choose, seen](frmTableList *chooser) {
            seen->title = chooser->windowTitle();
            for (int r = 1; r < chooser->grid()->rows(); ++r)
                seen->listed.append(chooser->grid()->textMatrix(r, 0));
            if (!choose) {
                chooser->findChild<QPushButton *>("cmdCancel")->click();
                return;
            }
            const int row = rowOf(chooser->grid(), 0, "ORDERS");
            ASSERT_GT(row, 0);
            chooser->grid()->setRow(row);
            chooser->grid()->setIsSelected(row, true);
            saveShot(chooser, "querywizard-tablechooser");
            chooser->findChild<QPushButton *>("cmdOK")->click();
        });
        dialog->findChild<QPushButton *>("cmdListTables")->click();
        seen->library = dialog->findChild<QComboBox *>("txtQualifier")->currentText();
        seen->table = dialog->findChild<QLineEdit *>("txtTableName")->text();
        seen->alias = dialog->findChild<QLineEdit *>("txtObjectName")->text();
        if (QWidget *f = dialog->focusWidget())
            seen->focus = f->objectName();
        saveShot(dialog, choose ? "querywizard-addtable-chosen" : "querywizard-addtable-cancelled");
    };
    whenModalOpens([&](QWidget *w) {
        pick(w, false, &cancelled);
        pick(w, true, &chosen);
        w->findChild<QPushButton *>("cmdNext")->click();
    });
    click(sources, "cmdAddTable");

    EXPECT_EQ(cancelled.title, "Choose a table(s)");
    // The chooser lists the library filtered by the table-name box.
    cancelled.listed.sort();
    EXPECT_TRUE(cancelled.listed.contains("ORDERS")) << cancelled.listed.join(",").toStdString();
    EXPECT_TRUE(cancelled.listed.contains("ORDER_LINE")) << cancelled.listed.join(",").toStdString();
    EXPECT_FALSE(cancelled.listed.contains("CUSTOMER")) << cancelled.listed.join(",").toStdString();
    // Cancelled: the dialog keeps what was typed.
    EXPECT_EQ(cancelled.table, "ord");
    EXPECT_EQ(cancelled.alias, "");
    // Chosen: library, table and alias from the chooser's row, focus on OK.
    EXPECT_EQ(chosen.library, "DEMOLIB");
    EXPECT_EQ(chosen.table, "ORDERS");
    EXPECT_EQ(chosen.alias, "ORDERS");
    EXPECT_EQ(chosen.focus, "cmdNext");
    auto *list = sources->list();
    ASSERT_EQ(list->rows(), 2);
    EXPECT_EQ(list->textMatrix(1, 2), "ORDERS");
    EXPECT_EQ(list->textMatrix(1, 3), "DEMOLIB");
    EXPECT_EQ(list->textMatrix(1, 4), "ORDERS");

    // Without a library the chooser does not open.
    prompt.answer(UserPrompt::Ok);
    whenModalOpens([](QWidget *w) {
        w->findChild<QComboBox *>("txtQualifier")->setCurrentText(QString());
        w->findChild<QPushButton *>("cmdListTables")->click();
        w->findChild<QPushButton *>("cmdPrevious")->click();
    });
    click(sources, "cmdAddTable");
    ASSERT_EQ(prompt.questions().size(), 1);
    EXPECT_EQ(prompt.questions().at(0).text, "Must name a library to list tables");
    EXPECT_EQ(prompt.questions().at(0).title, "User Error");
    EXPECT_EQ(list->rows(), 2);
}

TEST_F(QueryWizardWindowsTest, ExpressionsAreCheckedByTheHost)
{
    ombQueryWizard model;
    model.MyConn = session->MainOdbcConnection();
    model.AS400Specific = true;
    QString alias = "C";
    model.AddTable("CUSTOMER", "DEMOLIB", alias);

    {
        frmQWCreateExpression dialog(frame);
        dialog.Setup(&model);
        dialog.name()->setText("  double limit ");
        dialog.expression()->setText("C.CREDIT_LIMIT * 2");
        prompt.answer(UserPrompt::Ok);
        dialog.findChild<QPushButton *>("cmdOK")->click();
        EXPECT_EQ(prompt.questions().last().text, "Expression name can not contain embedded blanks!");
        EXPECT_EQ(dialog.name()->text(), "DOUBLE LIMIT");
        dialog.name()->setText(" double ");
        dialog.findChild<QPushButton *>("cmdOK")->click();
        EXPECT_EQ(dialog.result(), QDialog::Accepted);
    }
    ASSERT_TRUE(model.Expressions()->Exists("DOUBLE"));
    EXPECT_EQ(model.Expressions()->Item("DOUBLE")->ExpressionText, "C.CREDIT_LIMIT * 2");
    model.Expressions()->AddExpression("OTHER", "1", 3, 10, 0);

    {
        // A misspelt column: the server's message, nothing stored.
        frmQWCreateExpression dialog(frame);
        dialog.Setup(&model);
        dialog.name()->setText("bad");
        dialog.expression()->setText("C.NO_SUCH_COLUMN + 1");
        prompt.answer(UserPrompt::Ok);
        dialog.findChild<QPushButton *>("cmdOK")->click();
        EXPECT_NE(dialog.result(), QDialog::Accepted);
        EXPECT_FALSE(model.Expressions()->Exists("BAD"));
    }
    {
        // Renamed onto another expression's name: refused, both stay as they were.
        frmQWCreateExpression dialog(frame);
        dialog.EditSetup(&model, "DOUBLE", "C.CREDIT_LIMIT * 2");
        dialog.name()->setText("other");
        prompt.answer(UserPrompt::Ok);
        dialog.findChild<QPushButton *>("cmdOK")->click();
        EXPECT_TRUE(prompt.questions().last().text.startsWith("An expression of that name already exists."));
        EXPECT_EQ(model.Expressions()->Item("OTHER")->ExpressionText, "1");
        EXPECT_EQ(model.Expressions()->Count(), 2);
    }
}

TEST_F(QueryWizardWindowsTest, DateAndTimestampCriteriaReadByTheHost)
{
    // Dates in USA form, timestamps in ISO form: the forms DB2 for i reads.
    QString error;
    const QString date = QWCriterion::accept(">=2021-01-01", 133, false, &error);
    const QString stamp = QWCriterion::accept(">=2021-01-01 00:00:00", 135, false, &error);
    ASSERT_TRUE(error.isEmpty());
    OdbcExec exec(connectionString());
    const auto reference = exec.query("select count(*) from DEMOLIB.CUSTOMER where CREATED >= '2021-01-01'");
    ASSERT_EQ(reference.size(), 1);
    for (const QString &condition : { "CREATED " + date, "cast(CREATED as timestamp) " + stamp }) {
        const auto rows = exec.query("select count(*) from DEMOLIB.CUSTOMER where " + condition);
        ASSERT_TRUE(exec.lastError().isEmpty()) << condition.toStdString() << exec.lastError().toStdString();
        ASSERT_EQ(rows.size(), 1);
        EXPECT_EQ(rows[0][0].toInt(), reference[0][0].toInt()) << condition.toStdString();
    }
}

TEST_F(QueryWizardWindowsTest, AJoinOnAColumnWhoseNameHoldsABlankIsMadeOnOK)
{
    Commands::run(CommandId::StartQueryWizard);
    ASSERT_NE(wizard(), nullptr);
    ombQueryWizard &model = wizard()->QueryWizard();
    QString c = "C";
    model.AddTable("CUSTOMER", "DEMOLIB", c);
    QString q = "Q";
    model.AddQuery(q, "select cust_no as \"CUST NO\", order_no as \"ORDER NO\" from DEMOLIB.ORDERS");
    ASSERT_TRUE(model.Objects()->Item("Q")->Columns()->Count() == 2);

    frmQWJoinExpressions dialog(frame);
    dialog.Setup(&model, "C", "Q", 0);
    auto *src = dialog.findChild<omb::FlexGrid *>("tb1Cols");
    auto *tgt = dialog.findChild<omb::FlexGrid *>("tb2Cols");
    const int s = rowOf(src, 2, "CUST_NO");
    const int t = rowOf(tgt, 2, "CUST NO");
    ASSERT_GT(s, 0);
    ASSERT_GT(t, 0);
    src->setRow(s);
    tgt->setRow(t);
    click(&dialog, "Command1");
    // A pair added and taken away again leaves the keys of the others in step.
    tgt->setRow(rowOf(tgt, 2, "ORDER NO"));
    click(&dialog, "Command1");
    auto *pairs = dialog.findChild<omb::FlexGrid *>("JExp");
    ASSERT_EQ(pairs->rows(), 3);
    pairs->setRow(1);
    emit pairs->dblClick();
    ASSERT_EQ(pairs->rows(), 2);
    src->setRow(s);
    tgt->setRow(t);
    click(&dialog, "Command1");
    click(&dialog, "Command2");
    EXPECT_EQ(dialog.result(), QDialog::Accepted);
    ASSERT_EQ(model.Joins()->Count(), 1);
    const auto join = model.Joins()->Item(1);
    ASSERT_EQ(join->JoinColumns()->Count(), 2);
    EXPECT_EQ(join->JoinColumns()->Item(1)->TargetColumn->ColumnName, "ORDER NO");
    EXPECT_EQ(join->JoinColumns()->Item(2)->SourceColumn->ColumnName, "CUST_NO");
    EXPECT_EQ(join->JoinColumns()->Item(2)->TargetColumn->ColumnName, "CUST NO");
}

// A table name the host does not know is refused and leaves nothing behind: the
// next table added in the same dialog takes its own name as its alias (or the
// alias the user typed), and Generate SQL names that table alone.
TEST_F(QueryWizardWindowsTest, ARefusedTableNameLeavesNothingBehind)
{
    struct Case
    {
        const char *label;
        QString typedAlias;
        QString alias;
    };
    const std::vector<Case> cases = {
        { "the alias taken from the table name as the field is left", {}, "CUSTOMER" },
        { "an alias the user typed", "K", "K" },
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.label);
        CapturedEditor::scripts.clear();
        Commands::run(CommandId::StartQueryWizard);
        ASSERT_NE(wizard(), nullptr);
        auto *sources = wizard()->DSourceForm();
        ASSERT_NE(sources, nullptr);
        const qsizetype asked = prompt.questions().size();
        prompt.answer(UserPrompt::Ok);
        whenModalOpens([&c](QWidget *w) {
            auto *table = w->findChild<QLineEdit *>("txtTableName");
            w->findChild<QComboBox *>("txtQualifier")->setCurrentText("DEMOLIB");
            w->findChild<QLineEdit *>("txtObjectName")->setText(c.typedAlias);
            for (const char *name : { "NO_SUCH_TABLE", "CUSTOMER" }) {
                table->setText(QString::fromLatin1(name));
                // What leaving the field does.
                emit table->editingFinished();
                w->findChild<QPushButton *>("cmdNext")->click();
            }
        });
        click(sources, "cmdAddTable");
        ASSERT_EQ(prompt.questions().size(), asked + 1);
        EXPECT_EQ(prompt.questions().last().text,
            "Your query did not prepare and returned the following error: The table name or qualifier is not valid!");
        auto *list = sources->list();
        ASSERT_EQ(list->rows(), 2);
        EXPECT_EQ(list->textMatrix(1, 2), c.alias);
        EXPECT_EQ(list->textMatrix(1, 4), "CUSTOMER");

        click(sources, "cmdNext");
        auto *columns = wizard()->DChooseCol();
        ASSERT_NE(columns, nullptr);
        click(columns, "cmdAddAll");
        click(columns, "cmdNext");
        ASSERT_EQ(CapturedEditor::scripts.size(), 1);
        const QString sql = CapturedEditor::scripts.first();
        EXPECT_TRUE(sql.startsWith("SELECT " + c.alias + ".CUST_NO")) << sql.toStdString();
        EXPECT_TRUE(sql.contains("FROM  DEMOLIB.CUSTOMER AS " + c.alias + " ;")) << sql.toStdString();
        EXPECT_FALSE(sql.contains("NO_SUCH_TABLE")) << sql.toStdString();

        columns->parentWidget()->close();
        ASSERT_TRUE(QTest::qWaitFor([&] { return frame->IQW() == nullptr; }, eventwait::kLimitMs))
            << c.alias.toStdString() << ": the wizard is still there 5 s after its page closed";
    }
}
