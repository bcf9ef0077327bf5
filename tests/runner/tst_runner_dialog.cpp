/*
 * Tests the bind-parameter dialog fBindParms and the procedure results window frmProcedureResults
 * through their own widgets, which it finds by object name. BindParmsTest builds an ADO command
 * with commandWith, opens the dialog with ParmsSetup and then Show, and reads each line's edit
 * boxes, named like "BindData_3". Its TearDown closes and deletes the dialog and unloads the error
 * window, so no test sees another's dialog or error text. The results tests create a frmMain as
 * MainFrame, so each window opens as an MDI child, fill it from boundSet through showParameters,
 * and check layout, visible columns and tooltips. They also save screenshots under an artifacts
 * folder in the working directory.
 */
#include "ErrDisplay.h"
#include "FlexGrid.h"
#include "Ombrix40MainMod.h"
#include "ScopedSession.h"
#include "fBindParms.h"
#include "frmMain.h"
#include "frmProcedureResults.h"
#include <ombRuntime/DbNull.h>

#include <QApplication>
#include <QClipboard>
#include <QDir>
#include <QHeaderView>
#include <QHelpEvent>
#include <QLabel>
#include <QLineEdit>
#include <QMdiArea>
#include <QMdiSubWindow>
#include <QMenu>
#include <QMenuBar>
#include <QPlainTextEdit>
#include <QPointer>
#include <QPushButton>
#include <QScrollBar>
#include <QSignalSpy>
#include <QTest>
#include <QTextDocument>
#include <QToolTip>
#include <gtest/gtest.h>

using namespace Ombrix40MainMod;

namespace {

// Makes one input parameter per entry of types, named P1, P2 and so on in order, each with the
// given size. Numeric and decimal parameters get precision 9 and scale 2. Only adInteger
// parameters are marked nullable and signed, which is why the tests expect "Y" in the Nullable
// column for integers alone.
AdoCommandPtr commandWith(const QList<int> &types, long size = 10)
{
    AdoCommandPtr cmd = AdoCommand::create();
    int i = 0;
    for (int t : types) {
        // The counter is incremented before use, so names are 1-based: the first parameter is
        // "P1".
        AdoParameterPtr p = cmd->CreateParameter(QStringLiteral("P%1").arg(++i), t, adParamInput, size);
        if (t == adNumeric || t == adDecimal) {
            p->setPrecision(9);
            p->setNumericScale(2);
        }
        // Every other type gets attributes 0, which NullsShowsTheNullableFlagOnly expects to show
        // as "N".
        p->setAttributes(t == adInteger ? adParamNullable | adParamSigned : 0);
        cmd->Parameters().Append(p);
    }
    return cmd;
}

class BindParmsTest : public ::testing::Test
{
protected:
    // dlg is a QPointer, so it is already null if the dialog deleted itself, and delete on null
    // does nothing. Unloading ErrDisplay keeps one test's input error from showing up in the next
    // test's lastInputError.
    void TearDown() override
    {
        if (dlg)
            dlg->close();
        delete dlg.data();
        ErrDisplay::unload();
    }
    fBindParms *open(const AdoCommandPtr &cmd)
    {
        // The command is handed to ParmsSetup before Show. Delete-on-close is turned off after
        // Show, so close only hides the dialog and the test or TearDown still owns the object.
        dlg = new fBindParms;
        dlg->ParmsSetup(cmd);
        dlg->Show();
        dlg->setAttribute(Qt::WA_DeleteOnClose, false);
        return dlg;
    }
    // Children are named "<column>_<line>", where line counts the visible rows from the top, not
    // the parameters. After scrolling to 3, box("Parm", 0) shows parameter 4.
    QLineEdit *box(const char *name, int line)
    {
        return dlg->findChild<QLineEdit *>(QStringLiteral("%1_%2").arg(name).arg(line));
    }
    QScrollBar *scroll() { return dlg->findChild<QScrollBar *>("pS"); }
    void clickBind() { QTest::mouseClick(dlg->findChild<QPushButton *>("Command1"), Qt::LeftButton); }
    // Returns an empty string when no error window exists; otherwise returns the text of its
    // Description box.
    QString lastInputError()
    {
        if (!ErrDisplay::exists())
            return QString();
        return ErrDisplay::instance()->findChild<QPlainTextEdit *>("Description")->toPlainText();
    }

    // Each test gets its own session; LastValuesComeBackOnlyForMatchingTypes stores earlier bound
    // values in it through recall().
    ScopedSession session;
    // A QPointer, so a dialog deleted by its sub-window leaves dlg null rather than dangling.
    QPointer<fBindParms> dlg;
};

} // namespace

TEST_F(BindParmsTest, OneParameterShowsOneLine)
{
    open(commandWith({ adInteger }));
    EXPECT_EQ(dlg->windowTitle(), "Statement Requires 1 bind parameters");
    EXPECT_FALSE(scroll()->isVisible());
    EXPECT_TRUE(box("BindData", 0)->isVisible());
    for (int k = 1; k < 7; ++k)
        EXPECT_FALSE(box("BindData", k)->isVisible()) << k;
    EXPECT_EQ(box("Parm", 0)->text(), "1");
    EXPECT_EQ(box("DataType", 0)->text(), "adInteger");
    EXPECT_EQ(box("Nullable", 0)->text(), "Y");
    EXPECT_EQ(box("BindData", 0)->text(), "0");
    EXPECT_TRUE(box("Parm", 0)->isReadOnly());
    // the dialog carries the program's menus
    QStringList titles;
    // The order of menus() matters: EditMenuCopiesAndPastes takes index 1 as the Edit menu.
    for (QMenu *m : dlg->menus())
        titles << m->objectName();
    EXPECT_EQ(titles, QStringList({ "mnuFile", "mnuEdit", "mnuTools", "mnuEnvironment", "mnuWindow", "mnuHelp" }));
}

TEST_F(BindParmsTest, NullsShowsTheNullableFlagOnly)
{
    // Only the adParamNullable bit decides the flag; the signed and long bits leave it unchanged
    // either way.
    const struct
    {
        long attributes;
        const char *shown;
    } cases[] = { { 0, "N" }, { adParamSigned, "N" }, { adParamLong, "N" }, { adParamSigned | adParamLong, "N" },
        { adParamNullable, "Y" }, { adParamNullable | adParamSigned | adParamLong, "Y" } };
    AdoCommandPtr cmd = AdoCommand::create();
    int i = 0;
    for (const auto &c : cases) {
        AdoParameterPtr p = cmd->CreateParameter(QStringLiteral("P%1").arg(++i), adInteger, adParamInput, 4);
        p->setAttributes(c.attributes);
        cmd->Parameters().Append(p);
    }
    open(cmd);
    // Six cases fit in the seven lines, so line k shows case k without scrolling.
    for (int k = 0; k < int(std::size(cases)); ++k)
        EXPECT_EQ(box("Nullable", k)->text(), cases[k].shown) << "attributes " << cases[k].attributes;
}

TEST_F(BindParmsTest, InstructionAndHeadingsAreNotClipped)
{
    open(commandWith({ adInteger }));
    auto *text = dlg->findChild<QLabel *>("Label7");
    ASSERT_NE(text, nullptr);
    // The instruction label must be at least as tall as its wrapped text needs at its current
    // width.
    EXPECT_GE(text->height(), text->heightForWidth(text->width()));
    QList<QLabel *> headings;
    for (const char *name : { "Label1", "Label2", "Label3", "Label4", "Label5", "Label6" }) {
        auto *l = dlg->findChild<QLabel *>(name);
        ASSERT_NE(l, nullptr) << name;
        EXPECT_GE(l->width(), l->sizeHint().width()) << name;
        EXPECT_GE(l->y(), text->geometry().bottom()) << name;
        EXPECT_LE(l->geometry().right(), dlg->width()) << name;
        headings << l;
    }
    // Each heading must end to the left of the next one's start, so no two headings overlap.
    for (int i = 1; i < headings.size(); ++i)
        EXPECT_LT(headings[i - 1]->geometry().right(), headings[i]->x()) << i;
    // Each heading stands over its column.
    EXPECT_EQ(headings[2]->x(), box("Nullable", 0)->x());
    EXPECT_EQ(headings[5]->x(), box("BindData", 0)->x());
    // The last line must end above the bind button, so the button covers no line.
    EXPECT_LE(box("BindData", 6)->geometry().bottom(), dlg->findChild<QPushButton *>("Command1")->y());
}

TEST_F(BindParmsTest, SevenParametersFitWithoutScrolling)
{
    open(commandWith(QList<int>(7, adVarChar)));
    // Seven parameters fill the seven lines exactly. The bar shows, but its range 0..0 allows no
    // scrolling.
    EXPECT_TRUE(scroll()->isVisible());
    EXPECT_EQ(scroll()->minimum(), 0);
    EXPECT_EQ(scroll()->maximum(), 0);
    for (int k = 0; k < 7; ++k)
        EXPECT_TRUE(box("BindData", k)->isVisible());
}

TEST_F(BindParmsTest, TenParametersScrollThroughTheLines)
{
    open(commandWith({ adInteger, adInteger, adInteger, adVarChar, adVarChar, adVarChar, adVarChar, adVarChar,
        adVarChar, adNumeric }));
    // Ten parameters in seven lines give a maximum top of 10 - 7 = 3.
    EXPECT_EQ(scroll()->maximum(), 3);
    scroll()->setValue(3);
    EXPECT_EQ(dlg->topParm(), 3);
    EXPECT_EQ(box("Parm", 0)->text(), "4");
    EXPECT_EQ(box("Parm", 6)->text(), "10");
    EXPECT_EQ(box("DataType", 6)->text(), "adNumeric");
    EXPECT_EQ(box("Length", 6)->text(), "9");
    EXPECT_EQ(box("pScale", 6)->text(), "2");
    box("BindData", 0)->setText("fourth");
    // Row 3 is the fourth parameter and column 5 holds its bind data. Typing writes through to
    // this grid, which is why the text is back after scrolling away and returning.
    EXPECT_EQ(dlg->gridValue(3, 5).toString(), "fourth");
    scroll()->setValue(0);
    EXPECT_EQ(box("Parm", 0)->text(), "1");
    scroll()->setValue(3);
    EXPECT_EQ(box("BindData", 0)->text(), "fourth");

    // Tab from the last line to the first scrolls one parameter; the focus stays at the bottom.
    scroll()->setValue(0);
    box("BindData", 6)->setFocus();
    QApplication::processEvents();
    box("BindData", 0)->setFocus();
    QApplication::processEvents();
    EXPECT_EQ(scroll()->value(), 1);
    EXPECT_EQ(box("Parm", 6)->text(), "8");
    EXPECT_EQ(QApplication::focusWidget(), box("BindData", 6));
    // and Shift+Tab from the first line to the last scrolls back
    box("BindData", 3)->setFocus();
    QApplication::processEvents();
    box("BindData", 0)->setFocus();
    QApplication::processEvents();
    box("BindData", 6)->setFocus();
    QApplication::processEvents();
    EXPECT_EQ(scroll()->value(), 0);
    EXPECT_EQ(QApplication::focusWidget(), box("BindData", 0));
}

TEST_F(BindParmsTest, InvalidValueStopsTheBindWithAnInputError)
{
    // Every parameter has size 5, so "abcdef" (6 characters) is too long for the adChar parameter.
    open(commandWith({ adInteger, adChar, adDBTime }, 5));
    // Counts emissions of ParamertsBound; the first argument of each emission is the recordset of
    // bound values.
    QSignalSpy bound(dlg.data(), &fBindParms::ParamertsBound);
    box("BindData", 0)->setText("12");
    box("BindData", 1)->setText("abcdef");
    box("BindData", 2)->setText("10:30");
    clickBind();
    EXPECT_EQ(bound.count(), 0);
    // The check stops at the first bad parameter, numbered from 1.
    EXPECT_EQ(lastInputError(), "Data is too long for parameter 2");
    EXPECT_EQ(ErrDisplay::instance()->findChild<QLineEdit *>("Operation")->text(), "Input Error");
    EXPECT_TRUE(dlg->isVisible());
    EXPECT_EQ(box("BindData", 1)->text(), "abcdef");
    dlg->parmSet()->MoveFirst();
    // Even the valid "12" for parameter 1 is not stored: values are written only once every
    // parameter passes.
    EXPECT_EQ(dlg->parmSet()->Fields().Item("Value").Value().toInt(), 0); // nothing written yet

    box("BindData", 1)->setText("ab");
    // "25:00" is not a valid time, so the third parameter now fails.
    box("BindData", 2)->setText("25:00");
    clickBind();
    EXPECT_EQ(lastInputError(), "Bind data # 3 can not be converted to a date!");

    box("BindData", 2)->setText("10:30");
    clickBind();
    ASSERT_EQ(bound.count(), 1);
    AdoRecordsetPtr rs = bound.at(0).at(0).value<AdoRecordsetPtr>();
    ASSERT_TRUE(rs);
    rs->MoveFirst();
    EXPECT_EQ(rs->Fields().Item("Value").Value().toInt(), 12);
    EXPECT_EQ(rs->Fields().Item("TextType").Value().toString(), "Integer");
    rs->MoveNext();
    // adChar pads to the parameter size: "ab" plus three spaces gives 5 characters.
    EXPECT_EQ(rs->Fields().Item("Value").Value().toString(), "ab   ");
    rs->MoveNext();
    EXPECT_EQ(rs->Fields().Item("Value").Value().toTime(), QTime(10, 30));
    // Once the signal has fired, the dialog is unloaded, marked done and hidden.
    EXPECT_EQ(dlg->ParmsLoaded.toBool(), false); // unloaded after the event
    EXPECT_TRUE(dlg->IAMDone);
    EXPECT_FALSE(dlg->isVisible());
}

TEST_F(BindParmsTest, LastValuesComeBackOnlyForMatchingTypes)
{
    // Builds the recordset the dialog reads back: one Type and Value row per parameter, in order.
    AdoRecordsetPtr last = AdoRecordset::create();
    last->Fields().Append("Type", adInteger);
    last->Fields().Append("Value", adVariant, 0, adFldIsNullable);
    last->Open();
    const QList<QPair<int, QVariant>> rows = { { adInteger, 42 }, { adVarChar, omb::dbNull() },
        { adDBTimeStamp, QDateTime(QDate(2024, 5, 6), QTime(7, 8, 9)) } };
    for (const auto &r : rows) {
        last->AddNew();
        last->Fields().Item("Type").setValue(r.first);
        last->Fields().Item("Value").setValue(r.second);
        last->Update();
    }
    // Earlier values are reused only at positions whose type matches, and only when the parameter
    // count is the same.
    session->recall().LastBoundParms = last;
    open(commandWith({ adInteger, adVarChar, adDBTimeStamp }));
    EXPECT_EQ(box("BindData", 0)->text(), "42");
    // A stored null shows as the "#NULL#" marker, not as an empty box.
    EXPECT_EQ(box("BindData", 1)->text(), "#NULL#");
    EXPECT_EQ(box("BindData", 2)->text(), "2024-05-06 07:08:09");
    // With delete-on-close off, the test deletes the dialog itself; dlg then turns null until the
    // next open.
    dlg->close();
    delete dlg.data();

    open(commandWith({ adInteger, adInteger, adDBTimeStamp }));
    EXPECT_EQ(box("BindData", 0)->text(), "42");
    // Position 2 now has adInteger where adVarChar was stored, so it gets the integer default.
    EXPECT_EQ(box("BindData", 1)->text(), "0"); // type differs: its default
    dlg->close();
    delete dlg.data();

    // a different count re-uses nothing
    open(commandWith({ adInteger, adVarChar }));
    EXPECT_EQ(box("BindData", 0)->text(), "0");
}

TEST_F(BindParmsTest, EditMenuCopiesAndPastes)
{
    open(commandWith({ adVarChar, adVarChar }));
    box("BindData", 0)->setText("hello");
    box("BindData", 0)->setFocus();
    box("BindData", 0)->selectAll();
    // The Edit menu's actions work on the focused line edit.
    QAction *copy = dlg->menus().at(1)->findChild<QAction *>("mnuEditCopy");
    QAction *paste = dlg->menus().at(1)->findChild<QAction *>("mnuEditPaste");
    QAction *cut = dlg->menus().at(1)->findChild<QAction *>("mnuEditCut");
    ASSERT_TRUE(copy && paste && cut);
    copy->trigger();
    EXPECT_EQ(QApplication::clipboard()->text(), "hello");
    box("BindData", 1)->setFocus();
    box("BindData", 1)->clear();
    paste->trigger();
    EXPECT_EQ(box("BindData", 1)->text(), "hello");
    box("BindData", 1)->selectAll();
    cut->trigger();
    EXPECT_EQ(box("BindData", 1)->text(), "");
    // Cut writes through to grid column 5 the same way typing does.
    EXPECT_EQ(dlg->gridValue(1, 5).toString(), "");
    // Find stays disabled in this dialog.
    EXPECT_FALSE(dlg->menus().at(1)->findChild<QAction *>("mnuEditFind")->isEnabled());
}

TEST_F(BindParmsTest, InsideTheFrameTheDialogIsAChildWindowWithItsMenus)
{
    auto *frame = new frmMain;
    // With MainFrame set, Show puts the dialog in a sub-window of the frame's MDI area.
    MainFrame = frame;
    frame->show();
    open(commandWith({ adInteger }));
    auto *sub = qobject_cast<QMdiSubWindow *>(dlg->parentWidget());
    ASSERT_TRUE(sub);
    EXPECT_EQ(frame->mdiArea()->subWindowList().size(), 1);
    // Activating the sub-window lets the frame show the dialog's menus, Edit among them.
    frame->mdiArea()->setActiveSubWindow(sub);
    QApplication::processEvents();
    QStringList shown;
    for (QAction *a : frame->menuBar()->actions())
        if (a->menu())
            shown << a->menu()->objectName();
    EXPECT_TRUE(shown.contains("mnuEdit")) << shown.join(",").toStdString();

    // Closing the child window drops the run as a confirmed Cancel does.
    QSignalSpy cancelled(dlg.data(), &fBindParms::ParametersCanceled);
    sub->close();
    // Runs the deleteLater calls still pending, so the QPointer check sees the deleted dialog.
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    EXPECT_EQ(cancelled.count(), 1);
    EXPECT_TRUE(dlg.isNull());
    EXPECT_TRUE(frame->mdiArea()->subWindowList().isEmpty());
    // The global is cleared before the frame is deleted, so it never points at a deleted frame.
    MainFrame = nullptr;
    delete frame;
}

namespace {

// A bound-values set as the parameter dialog makes it, with long names and values.
AdoRecordsetPtr boundSet(int rows)
{
    // Fields in order: ParmNum, Name, Type, TextType, NumericScale, Precision, Size, Value,
    // ReturnVal. The tests overwrite Item(1), Item(7) and Item(8) by these positions.
    AdoRecordsetPtr set = AdoRecordset::create();
    AdoFields &f = set->Fields();
    for (const char *name : { "ParmNum", "Name", "Type", "TextType", "NumericScale", "Precision", "Size" })
        f.Append(QString::fromLatin1(name), adVariant, 0, adFldUnspecified);
    f.Append(QStringLiteral("Value"), adVariant, 0, adFldIsNullable);
    f.Append(QStringLiteral("ReturnVal"), adVariant, 0, adFldIsNullable);
    set->Open();
    for (int i = 0; i < rows; ++i) {
        set->AddNew();
        f.Item(0).setValue(i);
        f.Item(1).setValue(QStringLiteral("CUSTOMER_BALANCE_%1").arg(i));
        f.Item(2).setValue(adVarChar);
        f.Item(3).setValue(QStringLiteral("VarChar"));
        f.Item(4).setValue(0);
        f.Item(5).setValue(0);
        f.Item(6).setValue(40);
        f.Item(7).setValue(QStringLiteral("value bound for parameter %1").arg(i));
        f.Item(8).setValue(QStringLiteral("returned value of parameter %1").arg(i));
        set->Update();
    }
    return set;
}

// The tooltip window on show; null when none shows.
QWidget *shownTip()
{
    // QTipLabel is the class of Qt's internal tooltip widget. It is found among the top-level
    // widgets by class name, because QToolTip hands out no pointer to it.
    for (QWidget *w : QApplication::topLevelWidgets())
        if (w->inherits("QTipLabel") && w->isVisible())
            return w;
    return nullptr;
}

// The text the tooltip shows, its lines joined again.
QString shownTipText()
{
    // The tooltip may be HTML with line breaks added. Converting it to plain text, removing the
    // separators and turning non-breaking spaces back into spaces rebuilds the original value for
    // comparison.
    QTextDocument shown;
    shown.setHtml(QToolTip::text());
    QString text = shown.toPlainText();
    text.remove(QChar::LineSeparator);
    text.remove(QChar::ParagraphSeparator);
    text.remove(QLatin1Char('\n'));
    return text.replace(QChar::Nbsp, QLatin1Char(' '));
}

// Compares each pair once and returns true at the first pair whose geometries intersect.
bool overlaps(const QList<QWidget *> &widgets)
{
    for (int i = 0; i < widgets.size(); ++i)
        for (int j = i + 1; j < widgets.size(); ++j)
            if (widgets[i]->geometry().intersects(widgets[j]->geometry()))
                return true;
    return false;
}

} // namespace

TEST(ProcedureResultsTest, TimingsAndReturnedValuesShowAndTheGridGrowsWithTheWindow)
{
    auto *frame = new frmMain;
    MainFrame = frame;
    frame->resize(1280, 900);
    frame->show();
    QPointer<frmProcedureResults> status = new frmProcedureResults;
    status->Show();
    status->setExecuteSeconds(12.3456789f);
    status->showParameters(boundSet(6));
    QApplication::processEvents();
    auto *sub = qobject_cast<QMdiSubWindow *>(status->parentWidget());
    ASSERT_TRUE(sub);

    // The timing labels stand apart, each showing its whole text.
    QList<QWidget *> labels;
    for (const char *name : { "Label2", "lblPrep", "lblExecute", "lblFetch", "lblNREF" }) {
        auto *l = status->findChild<QLabel *>(name);
        ASSERT_TRUE(l) << name;
        EXPECT_GE(l->width(), l->sizeHint().width()) << name;
        labels << l;
    }
    EXPECT_FALSE(overlaps(labels));
    // The value 12.3456789 is shown rounded to five decimals, 12.34568.
    EXPECT_TRUE(status->findChild<QLabel *>("lblExecute")->text().startsWith("Execute: 12.34568"));

    // The returned values, the last column, are in view without scrolling.
    auto *grid = status->findChild<omb::FlexGrid *>("gridOutParms");
    // Row 0 of textMatrix holds the column headings; the scan finds the ReturnVal heading, which
    // must be the last column.
    int returnColumn = -1;
    for (int c = 0; c < grid->cols(); ++c)
        if (grid->textMatrix(0, c) == "ReturnVal")
            returnColumn = c;
    ASSERT_EQ(returnColumn, grid->cols() - 1);
    // The right edge of the last column lies inside the viewport, so it is in view without
    // horizontal scrolling.
    EXPECT_LE(grid->columnViewportPosition(returnColumn) + grid->columnWidth(returnColumn), grid->viewport()->width());
    EXPECT_TRUE(frame->mdiArea()->viewport()->rect().contains(sub->geometry())) << "inside the workspace";
    auto *ok = status->findChild<QPushButton *>("Command1");
    EXPECT_TRUE(status->rect().contains(ok->geometry()));

    // mkpath creates the artifacts folder if it is missing, so the save can succeed on a fresh
    // checkout.
    const QString dir = QDir::currentPath() + "/artifacts";
    QDir().mkpath(dir);
    EXPECT_TRUE(frame->grab().save(dir + "/procedure-run-status.png"));

    // A bigger window is a bigger grid.
    const QSize before = grid->size();
    // The grid must grow by exactly the amounts the sub-window grows, so it follows both the
    // window's width and its height.
    sub->resize(sub->width() + 120, sub->height() + 160);
    QApplication::processEvents();
    EXPECT_EQ(grid->width(), before.width() + 120);
    EXPECT_EQ(grid->height(), before.height() + 160);

    QTest::mouseClick(ok, Qt::LeftButton);
    // The OK button's close deletes the window through deleteLater; this call runs that deletion
    // so the QPointer becomes null.
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    EXPECT_TRUE(status.isNull());
    MainFrame = nullptr;
    delete frame;
}

// A value of hundreds of characters must not take the window's width from the
// columns after it: every column stays in view, and a value its column cuts
// shows whole in the tooltip.
TEST(ProcedureResultsTest, LongValuesLeaveEveryColumnInView)
{
    // 199 'v' plus '!' gives 200 characters with no blanks; the name is "P_" plus 118 characters.
    const QString longValue = QString(199, QLatin1Char('v')) + QLatin1Char('!');
    const QString longName = QStringLiteral("P_") + QString(118, QLatin1Char('N'));
    const struct
    {
        const char *what;
        QSize frameSize;
        bool longName;
        bool longReturn;
    } cases[] = {
        { "a long value", QSize(1280, 900), false, false },
        { "a long value returned long", QSize(1280, 900), false, true },
        { "long name, value and return in a small frame", QSize(760, 560), true, true },
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.what);
        auto *frame = new frmMain;
        MainFrame = frame;
        frame->resize(c.frameSize);
        frame->show();
        AdoRecordsetPtr set = boundSet(3);
        // Moves to the second record. It is model row 1, but textMatrix row 2, because textMatrix
        // row 0 holds the headings.
        set->MoveFirst();
        set->MoveNext();
        set->Fields().Item(7).setValue(longValue);
        if (c.longReturn)
            set->Fields().Item(8).setValue(longValue.toUpper());
        if (c.longName)
            set->Fields().Item(1).setValue(longName);
        set->Update();
        QPointer<frmProcedureResults> status = new frmProcedureResults;
        status->Show();
        status->showParameters(set);
        QApplication::processEvents();
        auto *sub = qobject_cast<QMdiSubWindow *>(status->parentWidget());
        ASSERT_TRUE(sub);
        EXPECT_TRUE(frame->mdiArea()->viewport()->rect().contains(sub->geometry())) << "inside the workspace";

        auto *grid = status->findChild<omb::FlexGrid *>("gridOutParms");
        ASSERT_EQ(grid->textMatrix(0, grid->cols() - 1), "ReturnVal");
        for (int col = 0; col < grid->cols(); ++col) {
            SCOPED_TRACE(grid->textMatrix(0, col).toStdString());
            EXPECT_GE(grid->columnViewportPosition(col), 0);
            EXPECT_LE(grid->columnViewportPosition(col) + grid->columnWidth(col), grid->viewport()->width());
            // Narrowed, a column still shows its heading.
            EXPECT_GE(grid->columnWidth(col),
                QFontMetrics(grid->horizontalHeader()->font()).horizontalAdvance(grid->textMatrix(0, col)));
        }

        // The cut value shows whole in its tooltip; a value shown whole has none.
        const int valueCol = grid->cols() - 2;
        EXPECT_EQ(grid->textMatrix(2, valueCol), longValue);
        const QRect cut = grid->visualRect(grid->model()->index(1, valueCol));
        ASSERT_TRUE(cut.isValid());
        // The help event carries the cell centre both in viewport coordinates and in screen
        // coordinates, as a hover would.
        QHelpEvent help(QEvent::ToolTip, cut.center(), grid->viewport()->mapToGlobal(cut.center()));
        QApplication::sendEvent(grid->viewport(), &help);
        EXPECT_TRUE(QToolTip::isVisible());
        EXPECT_EQ(shownTipText(), longValue);
        // Only the wide frames leave room for the first record's value to show whole, so only they
        // check that it has no tooltip.
        if (c.frameSize.width() >= 1280) {
            // With room enough, only the long value is cut.
            const QRect whole = grid->visualRect(grid->model()->index(0, valueCol));
            EXPECT_EQ(status->cellToolTip(whole.center()), QString());
        }
        // The first column's short cell is not cut, so it has no tooltip.
        EXPECT_EQ(status->cellToolTip(grid->visualRect(grid->model()->index(1, 0)).center()), QString());
        QToolTip::hideText();

        const QString dir = QDir::currentPath() + "/artifacts";
        QDir().mkpath(dir);
        // &c - cases is the case index 0, 1 or 2, which keeps each screenshot apart.
        EXPECT_TRUE(frame->grab().save(dir + QStringLiteral("/procedure-run-status-long-%1.png").arg(&c - cases)));
        QTest::mouseClick(status->findChild<QPushButton *>("Command1"), Qt::LeftButton);
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
        EXPECT_TRUE(status.isNull());
        MainFrame = nullptr;
        delete frame;
    }
}

// A tooltip runs past the screen's edge only when it is wider than the screen:
// a long value without blanks is broken into lines that fit, shown as it is
// (markup included) and whole.
TEST(ProcedureResultsTest, TheTooltipOfALongValueWithoutBlanksFitsTheScreen)
{
    // Each value is 2,000 characters long; "<b>" plus 1,993 plus "</b>" makes 3 + 1993 + 4.
    const struct
    {
        const char *what;
        QString value;
    } cases[] = {
        { "2,000 characters", QString(1999, QLatin1Char('w')) + QLatin1Char('!') },
        { "what reads as markup", QStringLiteral("<b>") + QString(1993, QLatin1Char('m')) + QStringLiteral("</b>") },
    };
    auto *frame = new frmMain;
    MainFrame = frame;
    frame->resize(1000, 700);
    frame->show();
    for (const auto &c : cases) {
        SCOPED_TRACE(c.what);
        AdoRecordsetPtr set = boundSet(2);
        // MoveLast goes to the second of the two records, which is model row 1 below.
        set->MoveLast();
        set->Fields().Item(7).setValue(c.value);
        set->Update();
        QPointer<frmProcedureResults> status = new frmProcedureResults;
        status->Show();
        status->showParameters(set);
        QApplication::processEvents();
        auto *grid = status->findChild<omb::FlexGrid *>("gridOutParms");
        const QRect cut = grid->visualRect(grid->model()->index(1, grid->cols() - 2));
        ASSERT_TRUE(cut.isValid());
        QHelpEvent help(QEvent::ToolTip, cut.center(), grid->viewport()->mapToGlobal(cut.center()));
        QApplication::sendEvent(grid->viewport(), &help);
        QWidget *tip = shownTip();
        ASSERT_TRUE(tip);
        const QRect screen = grid->viewport()->screen()->geometry();
        // The tooltip's whole frame, border included, must lie on the screen.
        EXPECT_TRUE(screen.contains(tip->frameGeometry()))
            << "tooltip " << tip->x() << "," << tip->y() << " " << tip->width() << "x" << tip->height() << " on a "
            << screen.width() << "x" << screen.height() << " screen";
        // A height above four line spacings means the value was wrapped onto several lines.
        EXPECT_GT(tip->height(), 4 * QFontMetrics(QToolTip::font()).lineSpacing()) << "broken into lines";
        EXPECT_EQ(shownTipText(), c.value);
        const QString dir = QDir::currentPath() + "/artifacts";
        QDir().mkpath(dir);
        EXPECT_TRUE(tip->grab().save(dir + QStringLiteral("/procedure-run-status-tooltip-%1.png").arg(&c - cases)));
        QToolTip::hideText();
        // Each case closes its own window; the frame is shared by all cases and deleted after the
        // loop.
        QTest::mouseClick(status->findChild<QPushButton *>("Command1"), Qt::LeftButton);
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    }
    MainFrame = nullptr;
    delete frame;
}
