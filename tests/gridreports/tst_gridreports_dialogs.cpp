/*
 * Google Test cases for the grid report dialogs: the grid designer, the print configuration
 * dialog, the report router, and the building of a report's command. Each designer test opens a
 * fresh designer on an in-memory sample report, drives its widgets by object name or through its
 * public slots, and checks that the report changes only when the OK button (Command1) is used.
 * Answers to message boxes are queued on a ScriptedUserPrompt with answer() before the step that
 * asks, and questions() is read afterwards. ReportRoute holds a shared route value that
 * constructing the configure dialog or the router resets to -1.
 */
#include "ColorPicker.h"
#include "FlexGrid.h"
#include "GridReportRun.h"
#include "GridReportsTestHelpers.h"
#include "PrintDoc.h"
#include "PrintPreview.h"
#include "ReportRoute.h"
#include "ScriptedUserPrompt.h"
#include "frmGridDesigner.h"
#include "frmGridOutputConfigure.h"
#include "frmReportRouter.h"
#include <ombGridReport/ombGridField.h>
#include <ombGridReport/ombGridGroup.h>
#include <ombGridReport/ombGridParam.h>
#include <ombGridReport/ombGridReport.h>
#include <ombGridReport/ombGridSubtotal.h>
#include <ombRuntime/AdoParameter.h>
#include <ombRuntime/AdoParameters.h>

#include <QAbstractItemModelTester>
#include <QCheckBox>
#include <QComboBox>
#include <QFontMetrics>
#include <QLayout>
#include <QLineEdit>
#include <QListWidget>
#include <QPlainTextEdit>
#include <QPointer>
#include <QPushButton>
#include <QRadioButton>
#include <QSignalSpy>
#include <QSpinBox>
#include <QStyle>
#include <QTabWidget>
#include <QTemporaryDir>
#include <QTest>
#include <QTimer>

#include <gtest/gtest.h>

namespace {

// Builds one field with its ADO type code and its statement offset, the position of its column in
// the select list: N, GRP and AMT get 0, 1 and 2 to match "select n, grp, amt", and R# gets -1
// because the statement does not select it.
ombGridFieldPtr makeField(const QString &name, int adoType, int offset)
{
    auto f = std::make_shared<ombGridField>();
    f->setFieldName(name);
    f->setDataType(adoType);
    f->setStatementOffset(offset);
    return f;
}

// A report as a result window builds it: R#, then N (integer), GRP (text), AMT (double).
std::shared_ptr<ombGridReport> sampleReport()
{
    auto r = std::make_shared<ombGridReport>();
    r->setSQLStatement(QStringLiteral("select n, grp, amt from t"));
    r->AddField(makeField(QStringLiteral("R#"), 3, -1));
    r->AddField(makeField(QStringLiteral("N"), 3, 0));
    r->AddField(makeField(QStringLiteral("GRP"), 200, 1));
    r->AddField(makeField(QStringLiteral("AMT"), 5, 2));
    // The one existing subtotal, on AMT with total type 3, is what the designer shows as "
    // Average" and what Configure must keep, format string included.
    auto s = std::make_shared<ombGridSubtotal>();
    s->setSubtotalField(QStringLiteral("AMT"));
    s->setFormatString(QStringLiteral("#,##0.00"));
    s->setTotalType(3);
    r->AddSubTotal(s);
    return r;
}

// The whole report as XML text, so a cancel test can compare before and after as strings: any
// setting that leaks into the report changes the text.
QString reportXml(const ombGridReport &r)
{
    return r.XML();
}

// Each test gets a fresh sample report and a fresh designer. The model testers are parented to the
// designer, so they are destroyed with it, and their Fatal mode stops the test on any
// inconsistency in the three grid models while cells are edited.
class GridDesignerTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        report = sampleReport();
        designer = new frmGridDesigner;
        // The testers are attached before Setup, so they also watch the models while Setup fills
        // them.
        new QAbstractItemModelTester(designer->gridFormat()->gridModel(),
            QAbstractItemModelTester::FailureReportingMode::Fatal, designer.data());
        new QAbstractItemModelTester(designer->groupsGrid()->gridModel(),
            QAbstractItemModelTester::FailureReportingMode::Fatal, designer.data());
        new QAbstractItemModelTester(designer->aggregatesGrid()->gridModel(),
            QAbstractItemModelTester::FailureReportingMode::Fatal, designer.data());
        // The first callback counts Configure runs and the second counts Dying calls; tests expect
        // one Dying call for every way out, and a Configure call only for OK.
        designer->Setup(
            &window, report, grid, [this] { ++configured; }, [this] { ++dying; });
        designer->Show();
    }
    // Because designer is a QPointer, it is already null once the designer has removed itself
    // after OK, and the delete then does nothing.
    void TearDown() override { delete designer; }

    // Finds a widget by object name and returns null when no such child exists, which is why some
    // tests check the result with ASSERT_TRUE first.
    template <class T> T *child(const char *name) { return designer->findChild<T *>(QString::fromLatin1(name)); }
    // Maps a field name to its column in the format grid; for the sample report R# is 1, N 2, GRP
    // 3 and AMT 4, with column 0 holding the row labels.
    int column(const QString &field) { return designer->gridFormat()->colIndex(field); }

    QWidget window;
    omb::FlexGrid grid;
    std::shared_ptr<ombGridReport> report;
    // A guarded pointer, so a test can check whether the designer has destroyed itself.
    QPointer<frmGridDesigner> designer;
    int configured = 0;
    int dying = 0;
    // Held for the whole test; tests queue answers on it and read back the text and title of each
    // question asked.
    ScriptedUserPrompt prompt;
};

} // namespace

TEST_F(GridDesignerTest, OpensOnTheReport)
{
    omb::FlexGrid *format = designer->gridFormat();
    EXPECT_EQ(designer->windowTitle(), "Grid Designer");
    // Seven property rows, and one column per field plus the label column: 4 fields + 1 = 5.
    EXPECT_EQ(format->rows(), 7);
    EXPECT_EQ(format->cols(), 5);
    EXPECT_EQ(format->textMatrix(0, 0), "ColName: ");
    EXPECT_EQ(format->textMatrix(6, 0), "Merge Column:");
    // Column c is the c-th field; the record number is column 1.
    EXPECT_EQ(format->textMatrix(0, 1), "R#");
    EXPECT_EQ(format->textMatrix(0, 4), "AMT");
    EXPECT_EQ(format->textMatrix(4, 3), "Left Bottom");
    EXPECT_EQ(format->textMatrix(5, 4), "Right Center");
    // Row 3 is the hidden flag, shown as the text "False"; typing "True" there hides the field on
    // OK.
    EXPECT_EQ(format->textMatrix(3, 2), "False");
    auto *list = child<QListWidget>("List1");
    ASSERT_TRUE(list);
    ASSERT_EQ(list->count(), 4);
    EXPECT_EQ(list->item(0)->text(), "R#");
    omb::FlexGrid *aggregates = designer->aggregatesGrid();
    ASSERT_EQ(aggregates->rows(), 2);
    EXPECT_EQ(aggregates->textMatrix(1, 0), "AMT");
    // The cell stores the total type code (3), while textDisplay gives the text the user sees,
    // leading space included.
    EXPECT_EQ(aggregates->textDisplay(1, 1), " Average");
    EXPECT_EQ(child<QComboBox>("cbMergeType")->currentText(), "Never");
    EXPECT_EQ(child<QComboBox>("cboxGridLinesFixed")->currentText(), "Flat");
    EXPECT_EQ(child<QComboBox>("cboxGridLines")->currentText(), "No Lines");
    EXPECT_TRUE(child<QRadioButton>("SubtotalBelow")->isChecked());
    EXPECT_TRUE(child<QCheckBox>("cbFirstFixed")->isChecked());
    EXPECT_EQ(child<ColorPicker>("cbDetailBackground")->value(), 16770017u);
    // 14737632 is the colour written as "&H00E0E0E0&" elsewhere in these tests.
    EXPECT_EQ(child<ColorPicker>("cBoxTotalRowBack")->value(), 14737632u);
    // A fixed size gives the screenshots under artifacts/ the same layout from run to run.
    designer->resize(760, 460);
    EXPECT_TRUE(saveScreenshot(designer, QStringLiteral("grid-designer.png")));
    // A group is added first so that the groups tab screenshot shows a row.
    ASSERT_TRUE(designer->dropOnGroups(QStringLiteral("GRP")));
    auto *tabs = child<QTabWidget>("SSTab1");
    tabs->setCurrentIndex(1);
    EXPECT_TRUE(saveScreenshot(designer, QStringLiteral("grid-designer-groups.png")));
    tabs->setCurrentIndex(2);
    EXPECT_TRUE(saveScreenshot(designer, QStringLiteral("grid-designer-colors.png")));
}

// Shows the row meanings of the format grid through what OK writes: row 1 heading, 2 format
// string, 3 hidden, 4 heading alignment, 6 merge column.
TEST_F(GridDesignerTest, ConfigureWritesEverySettingAndTellsTheWindow)
{
    omb::FlexGrid *format = designer->gridFormat();
    ASSERT_TRUE(typeIntoCell(*format, 1, column("AMT"), QStringLiteral("Amount")));
    ASSERT_TRUE(typeIntoCell(*format, 2, column("AMT"), QStringLiteral("#,##0.0")));
    ASSERT_TRUE(typeIntoCell(*format, 3, column("R#"), QStringLiteral("True")));
    // The words "Center Center" are stored as heading alignment code 4, as checked after OK.
    ASSERT_TRUE(typeIntoCell(*format, 4, column("GRP"), QStringLiteral("Center Center")));
    ASSERT_TRUE(typeIntoCell(*format, 6, column("GRP"), QStringLiteral("True")));
    // The field name row is not edited.
    EXPECT_FALSE(typeIntoCell(*format, 0, column("GRP"), QStringLiteral("X")));
    child<QSpinBox>("txtHeaderLines")->setValue(2);
    // The heading row grows at once when the line count changes: 2 lines give a height of 480.
    EXPECT_EQ(format->rowHeight(1), 480);
    child<QComboBox>("cbMergeType")->setCurrentIndex(1);
    // The combo index is stored as the style code unchanged: index 13 comes back as
    // GridLinesDetailStyle 13, and merge index 1 as MergeType 1.
    child<QComboBox>("cboxGridLines")->setCurrentIndex(13);
    child<QCheckBox>("OutlineGrid")->setChecked(true);
    child<QRadioButton>("SubtotalAbove")->setChecked(true);
    child<ColorPicker>("cbDetailForeground")->setValue(255);
    ASSERT_TRUE(designer->dropOnGroups(QStringLiteral("GRP")));
    ASSERT_TRUE(designer->dropOnAggregates(QStringLiteral("N")));
    // Nothing reaches the report before Configure.
    EXPECT_EQ(report->Field(QStringLiteral("AMT"))->Header(), "AMT");
    EXPECT_EQ(report->Groups()->Count(), 0);
    EXPECT_EQ(report->HeaderLines(), 1);

    // Command1 is OK: it writes every setting into the report, then calls the configure callback
    // and the dying callback once each.
    QTest::mouseClick(child<QPushButton>("Command1"), Qt::LeftButton);
    EXPECT_EQ(configured, 1);
    EXPECT_EQ(dying, 1);
    EXPECT_EQ(report->Field(QStringLiteral("AMT"))->Header(), "Amount");
    EXPECT_EQ(report->Field(QStringLiteral("AMT"))->FormatString(), "#,##0.0");
    EXPECT_TRUE(report->Field(QStringLiteral("R#"))->Hidden());
    EXPECT_EQ(report->Field(QStringLiteral("GRP"))->HeaderAlignment(), 4);
    EXPECT_TRUE(report->Field(QStringLiteral("GRP"))->MergeCol());
    EXPECT_EQ(report->HeaderLines(), 2);
    EXPECT_EQ(report->MergeType(), 1);
    EXPECT_EQ(report->GridLinesDetailStyle(), 13);
    EXPECT_TRUE(report->UseOutlines());
    EXPECT_EQ(report->SubtotalPosition(), 1);
    EXPECT_EQ(report->DetailForeGroundColor(), 255);
    ASSERT_EQ(report->Groups()->Count(), 1);
    // Groups and subtotals are numbered from 1. A dropped group takes its defaults: sort direction
    // 1, caption "<field> %s Total", fore colour 0, back colour 14737632 and bold.
    const ombGridGroupPtr g = report->Group(1);
    EXPECT_EQ(g->GroupField(), "GRP");
    EXPECT_EQ(g->SortDirection(), 1);
    EXPECT_EQ(g->Caption(), "GRP %s Total");
    EXPECT_EQ(g->ForeColor(), 0);
    EXPECT_EQ(g->Backcolor(), 14737632);
    EXPECT_TRUE(g->Bold());
    // The AMT subtotal already in the report stays first; the dropped N is appended second, with
    // total type 0 and the grand total set.
    ASSERT_EQ(report->Subtotals()->Count(), 2);
    EXPECT_EQ(report->Subtotal(1)->SubtotalField(), "AMT");
    EXPECT_EQ(report->Subtotal(1)->TotalType(), 3);
    // An aggregate kept from the report keeps its format.
    EXPECT_EQ(report->Subtotal(1)->FormatString(), "#,##0.00");
    EXPECT_EQ(report->Subtotal(2)->SubtotalField(), "N");
    EXPECT_EQ(report->Subtotal(2)->TotalType(), 0);
    EXPECT_TRUE(report->Subtotal(2)->GrandTotal());
    // Pending events have to run before the designer is gone; after that the QPointer tests null.
    QApplication::processEvents();
    EXPECT_FALSE(designer);
}

// Only the heading row edits with the multi-line editor "flexEditLines", and only once the heading
// has more than one line, so the line count is set to 2 first.
TEST_F(GridDesignerTest, ShiftEnterBreaksAHeadingLineAndEnterEndsTheEdit)
{
    omb::FlexGrid *format = designer->gridFormat();
    // The designer is shown and the grid focused so that the key clicks reach the editor.
    designer->show();
    child<QSpinBox>("txtHeaderLines")->setValue(2);
    format->setFocus();
    ASSERT_TRUE(format->editCell(1, column("AMT")));
    auto *editor = format->findChild<QPlainTextEdit *>(QStringLiteral("flexEditLines"));
    ASSERT_TRUE(editor) << "a heading cell edits several lines";
    // Ctrl+A selects the text already there, so the typed text replaces it and does not add to it.
    QTest::keyClick(editor, Qt::Key_A, Qt::ControlModifier);
    QTest::keyClicks(editor, QStringLiteral("Total"));
    QTest::keyClick(editor, Qt::Key_Return, Qt::ShiftModifier);
    QTest::keyClicks(editor, QStringLiteral("Amount"));
    EXPECT_TRUE(format->isEditing());
    QTest::keyClick(editor, Qt::Key_Return);
    QApplication::processEvents();
    EXPECT_FALSE(format->isEditing());
    EXPECT_EQ(format->textMatrix(1, column("AMT")), "Total\nAmount");
    // The multi-line editor is deleted through a deferred delete; flushing those deletes keeps the
    // old editor from being found by the check below.
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    // Other rows keep the one-line editor.
    ASSERT_TRUE(format->editCell(2, column("AMT")));
    EXPECT_FALSE(format->findChild<QPlainTextEdit *>(QStringLiteral("flexEditLines")));
    // The edit of row 2 is cancelled so the format string stays and only the heading change
    // reaches the report.
    format->finishEditing(false);
    QTest::mouseClick(child<QPushButton>("Command1"), Qt::LeftButton);
    EXPECT_EQ(report->Field(QStringLiteral("AMT"))->Header(), "Total\nAmount");
}

// Makes a change of every kind (cell, group, removed aggregate, line count, fixed grid lines) and
// then uses Command3, Cancel: Dying runs, Configure does not, and the report's XML is unchanged.
TEST_F(GridDesignerTest, CancelLeavesTheReportAsItWas)
{
    const QString before = reportXml(*report);
    omb::FlexGrid *format = designer->gridFormat();
    ASSERT_TRUE(typeIntoCell(*format, 1, column("N"), QStringLiteral("Number")));
    ASSERT_TRUE(designer->dropOnGroups(QStringLiteral("GRP")));
    // The Yes is queued before the removal asks its question; row 1 of the aggregates grid is the
    // AMT subtotal.
    prompt.answer(UserPrompt::Yes);
    ASSERT_TRUE(designer->removeAggregateRow(1));
    EXPECT_EQ(prompt.questions().last().text, "Remove the subtotal for: AMT?");
    EXPECT_EQ(prompt.questions().last().title, "Remove Report Group");
    child<QSpinBox>("txtHeaderLines")->setValue(3);
    child<QComboBox>("cboxGridLinesFixed")->setCurrentIndex(5);
    QTest::mouseClick(child<QPushButton>("Command3"), Qt::LeftButton);
    EXPECT_EQ(configured, 0);
    EXPECT_EQ(dying, 1);
    EXPECT_EQ(reportXml(*report), before);
}

TEST_F(GridDesignerTest, EscapeAndTheCloseBoxCancelToo)
{
    const QString before = reportXml(*report);
    ASSERT_TRUE(typeIntoCell(*designer->gridFormat(), 2, column("AMT"), QStringLiteral("0.0")));
    // Escape on the designer ends it the same way Cancel does.
    QTest::keyClick(designer, Qt::Key_Escape);
    EXPECT_EQ(dying, 1);
    EXPECT_EQ(configured, 0);
    EXPECT_EQ(reportXml(*report), before);

    // A second designer on the same report checks that closing through the close box also calls
    // Dying once and writes nothing.
    frmGridDesigner second;
    int secondDying = 0;
    second.Setup(
        &window, report, grid, [] {}, [&] { ++secondDying; });
    second.show();
    second.close();
    EXPECT_EQ(secondDying, 1);
    EXPECT_EQ(reportXml(*report), before);
}

TEST_F(GridDesignerTest, DropsAreCheckedAndRemovalsAsked)
{
    // R# is accepted the first time; dropping it again is refused with "Already there", and the
    // queued Ok answers that message.
    EXPECT_TRUE(designer->dropOnGroups(QStringLiteral("R#")));
    prompt.answer(UserPrompt::Ok);
    EXPECT_FALSE(designer->dropOnGroups(QStringLiteral("R#")));
    EXPECT_EQ(prompt.questions().last().text, "Already there");
    prompt.answer(UserPrompt::Ok);
    // A grouped field cannot be aggregated, and AMT, already aggregated, is refused again with a
    // "User Error" message.
    EXPECT_FALSE(designer->dropOnAggregates(QStringLiteral("R#")));
    EXPECT_EQ(prompt.questions().last().text, "Can not subtotal on a grouped column.  Please choose another column.");
    prompt.answer(UserPrompt::Ok);
    EXPECT_FALSE(designer->dropOnAggregates(QStringLiteral("AMT")));
    EXPECT_EQ(prompt.questions().last().title, "User Error");
    // An aggregated field may still be grouped on; a name that is no field is refused quietly.
    EXPECT_TRUE(designer->dropOnGroups(QStringLiteral("AMT")));
    EXPECT_FALSE(designer->dropOnGroups(QStringLiteral("NOPE")));
    // The drop reaches the designer through the grid's own drop signal.
    emit designer->groupsGrid()->textDropped(QStringLiteral("N"), 1, 1);
    omb::FlexGrid *groups = designer->groupsGrid();
    // Header row plus R#, AMT and N gives 4 rows; the new row shows "*" in column 0 and its fore
    // and back colours as "&H...&" text in columns 4 and 5.
    ASSERT_EQ(groups->rows(), 4);
    EXPECT_EQ(groups->textMatrix(3, 0), "*");
    EXPECT_EQ(groups->textMatrix(3, 4), "&H00000000&");
    EXPECT_EQ(groups->textMatrix(3, 5), "&H00E0E0E0&");
    // Field and marker columns are not edited; the caption is.
    EXPECT_FALSE(typeIntoCell(*groups, 3, 1, QStringLiteral("X")));
    EXPECT_TRUE(typeIntoCell(*groups, 3, 3, QStringLiteral("N is %s")));
    // A colour typed as a decimal number is taken as that colour.
    EXPECT_TRUE(typeIntoCell(*groups, 3, 5, QStringLiteral("255")));
    // Column 2 is the sort direction: "2" is saved as SortDirection 2.
    EXPECT_TRUE(typeIntoCell(*groups, 3, 2, QStringLiteral("2")));
    // Answering No keeps the group and the call returns false; answering Yes removes R#. Row 0 is
    // the header row and cannot be removed.
    prompt.answer(UserPrompt::No);
    EXPECT_FALSE(designer->removeGroupRow(1));
    prompt.answer(UserPrompt::Yes);
    EXPECT_TRUE(designer->removeGroupRow(1));
    EXPECT_EQ(prompt.questions().last().text, "Remove the group: R#?");
    EXPECT_FALSE(designer->removeGroupRow(0));
    // Calling the OK slot directly does what clicking it does; with R# removed the groups are AMT
    // then N.
    designer->Command1_Click();
    ASSERT_EQ(report->Groups()->Count(), 2);
    EXPECT_EQ(report->Group(1)->GroupField(), "AMT");
    EXPECT_EQ(report->Group(2)->Caption(), "N is %s");
    EXPECT_EQ(report->Group(2)->Backcolor(), 255);
    EXPECT_EQ(report->Group(2)->SortDirection(), 2);
}

TEST(GridDesignerStaticTest, ColourTextBothWays)
{
    // Colours are written as "&H", eight hex digits and "&"; a negative value shows its 32-bit
    // form, -2147483643 + 2^32 = 0x80000005.
    EXPECT_EQ(frmGridDesigner::ColorText(0), "&H00000000&");
    EXPECT_EQ(frmGridDesigner::ColorText(14737632), "&H00E0E0E0&");
    EXPECT_EQ(frmGridDesigner::ColorText(-2147483643), "&H80000005&");
    // ColorValue trims spaces, reads the "&H...&" form or a plain decimal number, and returns a
    // value that tests false for any other text.
    EXPECT_EQ(frmGridDesigner::ColorValue(QStringLiteral(" &H00E0E0E0& ")), 14737632);
    EXPECT_EQ(frmGridDesigner::ColorValue(QStringLiteral("&H80000005&")), -2147483643);
    EXPECT_EQ(frmGridDesigner::ColorValue(QStringLiteral("255")), 255);
    EXPECT_FALSE(frmGridDesigner::ColorValue(QStringLiteral("red")));
    EXPECT_EQ(frmGridDesigner::AlignmentCode(QStringLiteral("General")), 9);
    // Alignment names are matched case by case: "General" gives 9, "general" gives -1.
    EXPECT_EQ(frmGridDesigner::AlignmentCode(QStringLiteral("general")), -1);
}

// A heading line count of 0 opens as 1 in the spin box; Cancel stores nothing, so the 0 stays,
// while OK stores the shown 1. A subtotal position of 1 checks SubtotalAbove, and a merge type the
// list cannot show passes through OK unchanged.
TEST(GridDesignerHeaderLinesTest, NoHeadingLinesOpenAsOneAndCancelStoresNothing)
{
    ScriptedUserPrompt prompt;
    auto report = sampleReport();
    report->setHeaderLines(0);
    report->setSubtotalPosition(1);
    report->setMergeType(12); // not a merge mode the list can show
    QWidget window;
    omb::FlexGrid grid;
    {
        // Each designer lives in its own block, so it is destroyed before the report is checked.
        frmGridDesigner d;
        d.Setup(
            &window, report, grid, [] {}, [] {});
        EXPECT_EQ(d.findChild<QSpinBox *>(QStringLiteral("txtHeaderLines"))->value(), 1);
        EXPECT_TRUE(d.findChild<QRadioButton *>(QStringLiteral("SubtotalAbove"))->isChecked());
        d.Command3_Click();
    }
    EXPECT_EQ(report->HeaderLines(), 0);
    {
        frmGridDesigner d;
        d.Setup(
            &window, report, grid, [] {}, [] {});
        d.Command1_Click();
    }
    EXPECT_EQ(report->HeaderLines(), 1);
    EXPECT_EQ(report->SubtotalPosition(), 1);
    EXPECT_EQ(report->MergeType(), 12);
}

// The designer is shown over a window that is then deleted. The designer emits its Dying signal
// once and destroys itself, but it does not run the dying callback, which belongs to the window
// that is gone.
TEST(GridDesignerWindowTest, ClosingTheWindowClosesTheDesigner)
{
    auto report = sampleReport();
    auto *window = new QWidget;
    omb::FlexGrid grid;
    int dying = 0;
    QPointer<frmGridDesigner> d = new frmGridDesigner;
    d->Setup(
        window, report, grid, [] {}, [&] { ++dying; });
    QSignalSpy died(d.data(), &frmGridDesigner::Dying);
    d->Show();
    delete window;
    QApplication::processEvents();
    // Deferred deletes are flushed so that the QPointer is null by the time it is checked.
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    EXPECT_FALSE(d);
    EXPECT_EQ(died.count(), 1);
    // The window is gone: the designer does not call back into it.
    EXPECT_EQ(dying, 0);
}

// --- print configuration

namespace {

// Each test gets its own preview and dialog; the dialog's Go output goes into the preview's
// document.
class GridOutputConfigureTest : public ::testing::Test
{
protected:
    template <class T> T *child(const char *name) { return dialog.findChild<T *>(QString::fromLatin1(name)); }
    PrintPreview preview;
    frmGridOutputConfigure dialog;
    ScriptedUserPrompt prompt;
};

} // namespace

TEST_F(GridOutputConfigureTest, LoadsWithItsInitialValues)
{
    // Constructing the dialog resets the shared route to -1, whatever it held before.
    ReportRoute::setValue(3);
    frmGridOutputConfigure fresh;
    EXPECT_EQ(ReportRoute::value(), -1);
    EXPECT_EQ(fresh.windowTitle(), "Configure Printing");
    EXPECT_EQ(fresh.findChild<QComboBox *>(QStringLiteral("Combo1"))->currentText(), "8.5 X 11 (Letter)");
    auto *route = fresh.findChild<QComboBox *>(QStringLiteral("Combo2"));
    // Nine route entries with "Printer" last, but the route box is disabled and the route reads 0.
    EXPECT_EQ(route->count(), 9);
    EXPECT_EQ(route->itemText(8), "Printer");
    EXPECT_FALSE(route->isEnabled());
    EXPECT_EQ(fresh.route(), 0);
    EXPECT_EQ(fresh.findChild<QLineEdit *>(QStringLiteral("txtMarginTop"))->text(), ".5");
    fresh.show();
    EXPECT_TRUE(saveScreenshot(&fresh, QStringLiteral("grid-print-configure.png")));
}

TEST_F(GridOutputConfigureTest, GoSetsUpAndStartsTheDocument)
{
    // FormSetup takes the preview, the SQL statement and a flag; Go then opens the document in the
    // preview.
    dialog.FormSetup(&preview, QStringLiteral("select * from t"), false);
    child<QComboBox>("Combo1")->setCurrentIndex(1);
    child<QRadioButton>("optLandscape")->setChecked(true);
    dialog.cmdGo_Click();
    PrintDoc &vp = preview.VP();
    EXPECT_FALSE(dialog.DCan());
    EXPECT_TRUE(vp.isDocOpen());
    // Margins are stored in twips, 1440 to the inch, so the default ".5" gives 720.
    EXPECT_EQ(vp.marginTop(), 720);
    EXPECT_EQ(vp.marginLeft(), 720);
    EXPECT_EQ(vp.marginRight(), 720);
    EXPECT_EQ(vp.marginBottom(), 720);
    // 20160 twips is 14 × 1440 and 12240 is 8.5 × 1440; with landscape and paper index 1, the
    // 14-inch side is the page width.
    EXPECT_EQ(vp.pageWidth(), 20160);
    EXPECT_EQ(vp.paperWidth(), 12240);
    // Neither title nor page numbers: no header, no footer.
    EXPECT_TRUE(vp.header().isEmpty());
    EXPECT_TRUE(vp.footer().isEmpty());
    // Go left the document open, so the test closes it.
    vp.endDoc();
}

TEST_F(GridOutputConfigureTest, CancelEscapeAndCloseBoxStartNothing)
{
    // Cancel, Escape and the close box are each tried on a new dialog; every one must set DCan,
    // hide the dialog and leave the document closed.
    for (int way = 0; way < 3; ++way) {
        PrintPreview p;
        frmGridOutputConfigure d;
        d.FormSetup(&p, QString(), false);
        d.show();
        if (way == 0)
            QTest::mouseClick(d.findChild<QPushButton *>(QStringLiteral("cmdCancel")), Qt::LeftButton);
        else if (way == 1)
            QTest::keyClick(&d, Qt::Key_Escape);
        else
            d.close();
        EXPECT_TRUE(d.DCan()) << way;
        EXPECT_FALSE(d.isVisible()) << way;
        EXPECT_FALSE(p.VP().isDocOpen()) << way;
    }
}

TEST_F(GridOutputConfigureTest, AMarginThatIsNoNumberIsRefused)
{
    dialog.FormSetup(&preview, QString(), false);
    dialog.show();
    // A margin that is not a number stops Go: the message is answered with the queued Ok, the
    // dialog stays open and no document starts.
    child<QLineEdit>("txtMarginLeft")->setText(QStringLiteral("half"));
    prompt.answer(UserPrompt::Ok);
    dialog.cmdGo_Click();
    EXPECT_EQ(prompt.questions().last().text, "The Left margin must be a number of inches from 0 to 20.");
    EXPECT_FALSE(preview.VP().isDocOpen());
    EXPECT_TRUE(dialog.isVisible());
    // marginTwips multiplies inches by 1440 (1.25 × 1440 = 1800), trims spaces, and gives a value
    // that tests false for a negative or empty text.
    EXPECT_EQ(frmGridOutputConfigure::marginTwips(QStringLiteral("1.25")), 1800);
    EXPECT_EQ(frmGridOutputConfigure::marginTwips(QStringLiteral(" 0 ")), 0);
    EXPECT_FALSE(frmGridOutputConfigure::marginTwips(QStringLiteral("-1")));
    EXPECT_FALSE(frmGridOutputConfigure::marginTwips(QString()));
}

TEST_F(GridOutputConfigureTest, ThePdfCarriesTitleStatementAndPageNumbers)
{
    // The check reads the PDF back as text through pdftotext, so the test is skipped when that
    // tool cannot be found.
    if (!havePdfToText())
        GTEST_SKIP() << "pdftotext is not installed (scripts/setup installs poppler-utils)";
    dialog.FormSetup(&preview, QStringLiteral("select n, grp from sales where n > 1"), false);
    QTest::keyClicks(child<QLineEdit>("txtTitle"), QStringLiteral("Quarterly Sales"));
    child<QCheckBox>("cbIncludeSQL")->setChecked(true);
    child<QCheckBox>("cbPageBreak")->setChecked(true);
    child<QCheckBox>("cbNumberPages")->setChecked(true);
    child<QRadioButton>("optPortrait")->setChecked(true);
    // With the statement included and a page break, page 1 holds the title, "SQL Statement:", the
    // statement and "Page 1", and the grid text starts page 2.
    dialog.cmdGo_Click();
    PrintDoc &vp = preview.VP();
    vp.paragraph(QStringLiteral("the grid rows"));
    vp.endDoc();
    ASSERT_EQ(vp.pageCount(), 2);
    EXPECT_TRUE(vp.headerFont().bold());
    QTemporaryDir dir;
    const QString pdf = dir.filePath(QStringLiteral("grid.pdf"));
    ASSERT_TRUE(vp.saveAsPdf(pdf)) << vp.errorString().toStdString();
    // pdftotext writes a form feed between pages, so splitting on it gives one string per page.
    const QStringList pages = pdfText(pdf).split(QLatin1Char('\f'));
    ASSERT_GE(pages.size(), 2);
    EXPECT_TRUE(pages[0].contains(QStringLiteral("Quarterly Sales")));
    EXPECT_TRUE(pages[0].contains(QStringLiteral("SQL Statement:")));
    EXPECT_TRUE(pages[0].contains(QStringLiteral("select n, grp from sales where n > 1")));
    EXPECT_TRUE(pages[0].contains(QStringLiteral("Page 1")));
    EXPECT_FALSE(pages[0].contains(QStringLiteral("the grid rows")));
    EXPECT_TRUE(pages[1].contains(QStringLiteral("the grid rows")));
    // The title heads page 2 as well, as a repeated header.
    EXPECT_TRUE(pages[1].contains(QStringLiteral("Quarterly Sales")));
    EXPECT_TRUE(pages[1].contains(QStringLiteral("Page 2")));
}

// A page break alone still starts the grid on page 2, and page 1 then carries no statement;
// pageText counts pages from 1.
TEST_F(GridOutputConfigureTest, APageBreakWithoutTheStatementStartsTheGridOnPageTwo)
{
    dialog.FormSetup(&preview, QStringLiteral("select 1"), false);
    child<QCheckBox>("cbPageBreak")->setChecked(true);
    dialog.cmdGo_Click();
    PrintDoc &vp = preview.VP();
    vp.paragraph(QStringLiteral("grid"));
    vp.endDoc();
    ASSERT_EQ(vp.pageCount(), 2);
    EXPECT_FALSE(vp.pageText(1).contains(QStringLiteral("grid")));
    EXPECT_TRUE(vp.pageText(2).contains(QStringLiteral("grid")));
    EXPECT_FALSE(vp.pageText(1).contains(QStringLiteral("SQL Statement:")));
}

// --- report router

TEST(ReportRouterTest, OkWithoutAChoiceIsTheScreen)
{
    // Constructing the router resets the route to -1; OK with nothing chosen stores 0.
    ReportRoute::setValue(5);
    frmReportRouter router;
    EXPECT_EQ(ReportRoute::value(), -1);
    auto *combo = router.findChild<QComboBox *>(QStringLiteral("Combo1"));
    ASSERT_EQ(combo->count(), 7);
    EXPECT_EQ(combo->itemText(4), "Ombrix Portable");
    EXPECT_EQ(router.windowTitle(), "Report Router");
    router.show();
    EXPECT_TRUE(saveScreenshot(&router, QStringLiteral("report-router.png")));
    // Wide enough for the whole title beside the title bar's buttons, and for the content.
    const int title = QFontMetrics(QApplication::font("QMdiSubWindowTitleBar")).horizontalAdvance(router.windowTitle());
    EXPECT_GT(router.width(), title + 3 * router.style()->pixelMetric(QStyle::PM_TitleBarHeight));
    EXPECT_GE(router.width(), router.layout()->minimumSize().width());
    EXPECT_GE(router.height(), router.layout()->minimumSize().height());
    EXPECT_GE(router.findChild<QComboBox *>(QStringLiteral("Combo1"))->width(),
        router.findChild<QComboBox *>(QStringLiteral("Combo1"))->sizeHint().width());
    QTest::mouseClick(router.findChild<QPushButton *>(QStringLiteral("cmdOK")), Qt::LeftButton);
    EXPECT_EQ(ReportRoute::value(), 0);
    EXPECT_FALSE(router.isVisible());
}

TEST(ReportRouterTest, TheChosenRouteOrNoneAtAll)
{
    // 0 OK on "PDF File", 1 Cancel, 2 Esc, 3 the close box.
    for (int way = 0; way < 4; ++way) {
        ReportRoute::setValue(6);
        // choose() runs the router modally, so this zero-delay timer fires inside its event loop
        // and drives the active modal widget. Only OK on index 2 returns 2; Cancel, Escape and the
        // close box return -1.
        QTimer::singleShot(0, [way] {
            auto *router = qobject_cast<frmReportRouter *>(QApplication::activeModalWidget());
            // An ASSERT inside the lambda returns only from the lambda, not from the test.
            ASSERT_TRUE(router);
            router->findChild<QComboBox *>(QStringLiteral("Combo1"))->setCurrentIndex(2);
            if (way == 0)
                QTest::mouseClick(router->findChild<QPushButton *>(QStringLiteral("cmdOK")), Qt::LeftButton);
            else if (way == 1)
                QTest::mouseClick(router->findChild<QPushButton *>(QStringLiteral("cmdCancel")), Qt::LeftButton);
            else if (way == 2)
                QTest::keyClick(router, Qt::Key_Escape);
            else
                router->close();
        });
        // The route is set to 6 before each turn, so a result of -1 or 2 cannot be a value left
        // from before.
        EXPECT_EQ(frmReportRouter::choose(), way == 0 ? 2 : -1) << way;
    }
}

// --- running a report: the command's parameters

TEST(GridReportRunTest, ParametersKeepTheirPrecisionAndTakeTheirLength)
{
    auto report = std::make_shared<ombGridReport>();
    // Two prompts given by their XML: P1 with offset 0 and P2 with offset 1, each with its own
    // length, precision and scale.
    ASSERT_TRUE(report->setXML(QStringLiteral(
        "<GridQuery StmtDesc=\"d\"><FirstColFixed>True</FirstColFixed><HdrLines>1</HdrLines>"
        "<SubtotalPos>0</SubtotalPos><GridLinesFixed>1</GridLinesFixed><DtlBackColor>0</DtlBackColor>"
        "<DtlForeColor>0</DtlForeColor><DtlBackColorAlt>0</DtlBackColorAlt><HdrBackColor>0</HdrBackColor>"
        "<HdrForeColor>0</HdrForeColor><TotalBackColor>0</TotalBackColor><TotalForeColor>0</TotalForeColor>"
        "<UseOutlines>False</UseOutlines><GridLinesDetail>0</GridLinesDetail><FontSize>10</FontSize>"
        "<FontBold>False</FontBold><FontItalic>False</FontItalic>"
        "<SQLStatement>select * from t where a = ? and b = ?</SQLStatement>"
        "<ombPrompt><ParamName>P1</ParamName><DataType>131</DataType><ParmValue>1.5</ParmValue>"
        "<ParmOffset>0</ParmOffset><PromptType>0</PromptType><ParmLen>19</ParmLen><ParmPrec>300</ParmPrec>"
        "<NumericScale>260</NumericScale></ombPrompt>"
        "<ombPrompt><ParamName>P2</ParamName><DataType>200</DataType><ParmValue>abc</ParmValue>"
        "<ParmOffset>1</ParmOffset><PromptType>0</PromptType><ParmLen>12</ParmLen><ParmPrec>0</ParmPrec>"
        "<NumericScale>0</NumericScale></ombPrompt></GridQuery>")));
    ASSERT_EQ(report->PromptCount(), 2);
    // Each prompt becomes one command parameter in the order of its offset, with Size taken from
    // ParmLen and precision and scale copied as given: 300 and 260 come through as they are.
    const AdoCommandPtr command = GridReportRun::makeCommand(*report, nullptr);
    ASSERT_EQ(command->Parameters().Count(), 2);
    const AdoParameter &p1 = command->Parameters().Item(0);
    EXPECT_EQ(p1.Name(), "P1");
    EXPECT_EQ(p1.Type(), 131);
    EXPECT_EQ(p1.Size(), 19);
    EXPECT_EQ(p1.Precision(), 300);
    EXPECT_EQ(p1.NumericScale(), 260);
    EXPECT_EQ(p1.Value().toString(), "1.5");
    const AdoParameter &p2 = command->Parameters().Item(1);
    EXPECT_EQ(p2.Size(), 12);
    EXPECT_EQ(p2.Value().toString(), "abc");
    EXPECT_EQ(command->CommandText(), "select * from t where a = ? and b = ?");
    // The command carries the report's statement text and is prepared.
    EXPECT_TRUE(command->Prepared());
}
