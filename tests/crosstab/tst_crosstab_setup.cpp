/*
 * Exercises the 3D browse setup dialog in two ways. Browse3dSetupTest builds the dialog over an
 * in-memory recordset of five columns and installs handlers that log "configured" or "canceled"
 * into events. It then drives the dialog through its widgets by object name, checking how axes and
 * aggregates move, the order of OK's checks, and that the dialog unloads after OK or a frame
 * close. SetupRunnerTest starts a real run on the host connection and checks that cancelling
 * closes the result and releases the runner.
 */
#include "CrossTabTestHelpers.h"

#include <ombRuntime/AdoFields.h>
#include <ombRuntime/AdoTypes.h>

#include <QComboBox>
#include <QDir>
#include <QLabel>
#include <gtest/gtest.h>

using namespace crosstabtest;

namespace {

// Builds an opened, empty recordset whose field list is all the dialog reads; adVarWChar columns
// get a defined size of 20, every other type 0.
AdoRecordsetPtr fields(const QList<QPair<QString, int>> &columns)
{
    AdoRecordsetPtr rs = AdoRecordset::create();
    for (const auto &[name, type] : columns)
        rs->Fields().Append(name, type, type == adVarWChar ? 20 : 0);
    rs->Open();
    return rs;
}

// Returns a list widget's texts top to bottom, so the comparisons below also check order.
QStringList items(QListWidget *list)
{
    QStringList names;
    for (int i = 0; i < list->count(); ++i)
        names << list->item(i)->text();
    return names;
}

} // namespace

// The dialog alone, on an in-memory result.
class Browse3dSetupTest : public ::testing::Test
{
protected:
    // Each test gets a fresh dialog shown in two-dimensional mode over REGION, YR, AMOUNT, RATE
    // and NOTE; only AMOUNT and RATE are numeric, which the aggregate tests rely on.
    void SetUp() override
    {
        setup = new Browse3dSetup;
        // The handlers only record how the dialog ended, so a test can assert that none ran while
        // a check failed.
        setup->setHandlers([this] { events << "configured"; }, [this] { events << "canceled"; });
        setup->SetupScreen(fields({ { "REGION", adVarWChar }, { "YR", adInteger }, { "AMOUNT", adNumeric },
                               { "RATE", adDouble }, { "NOTE", adVarWChar } }),
            nullptr);
        setup->Show();
        available = setup->findChild<QListWidget *>("listAvailable");
        aggregates = setup->findChild<QListWidget *>("listAgg");
    }
    void TearDown() override
    {
        // If the dialog already unloaded itself, the QPointer is null and the delete does nothing.
        delete setup.data();
        ErrDisplay::unload();
        flushDeletes();
    }
    QPushButton *button(const char *name) { return setup->findChild<QPushButton *>(name); }
    QString box(const char *name) { return setup->findChild<QLineEdit *>(name)->text(); }

    // A guarded pointer turns null when the dialog deletes itself, which is how the tests see an
    // unload.
    QPointer<Browse3dSetup> setup;
    QListWidget *available = nullptr;
    QListWidget *aggregates = nullptr;
    QStringList events;
};

TEST_F(Browse3dSetupTest, StartsInTwoDimensionsWithEveryField)
{
    EXPECT_EQ(setup->windowTitle(), "3D Browse Setup");
    EXPECT_EQ(items(available), QStringList({ "REGION", "YR", "AMOUNT", "RATE", "NOTE" }));
    auto *type = setup->findChild<QComboBox *>("Combo1");
    EXPECT_EQ(type->currentText(), "2 Dimensional");
    // Command3 follows the browse type: off at index 0, on at index 1.
    EXPECT_FALSE(button("Command3")->isEnabled());
    type->setCurrentIndex(1);
    EXPECT_TRUE(button("Command3")->isEnabled());
    EXPECT_TRUE(setup->findChild<QLabel *>("Label3")->text().startsWith("Choose the type of browse"));
    for (const char *name : { "txtX", "txtY", "txtZ" })
        EXPECT_FALSE(setup->findChild<QLineEdit *>(name)->isEnabled()) << name;

    setAxis(setup, "REGION", "Command1");
    addAggregate(setup, "AMOUNT");
    QCoreApplication::processEvents();
    // mkpath creates the artifacts folder if it is absent, so the screenshot save can succeed on a
    // clean run.
    QDir().mkpath(QDir::currentPath() + "/artifacts");
    EXPECT_TRUE(setup->grab().save(QDir::currentPath() + "/artifacts/crosstab-setup.png"));
}

TEST_F(Browse3dSetupTest, AxesMoveFieldsAndUnsettingPutsThemLast)
{
    QTest::mouseClick(button("Command1"), Qt::LeftButton);
    EXPECT_EQ(shownError(),
        qMakePair(
            QString("Input Error"), QString("Must have an available field highlighted in the available fields list!")));
    setAxis(setup, "REGION", "Command1");
    EXPECT_EQ(box("txtX"), "REGION");
    EXPECT_EQ(button("Command1")->text(), "Unset &X");
    EXPECT_FALSE(items(available).contains("REGION"));
    // A second click on the same button unsets X, so one button toggles between set and unset.
    QTest::mouseClick(button("Command1"), Qt::LeftButton);
    EXPECT_EQ(box("txtX"), "");
    EXPECT_EQ(button("Command1")->text(), "Set &X");
    EXPECT_EQ(items(available).last(), "REGION") << "back at the end, not at its old place";
}

TEST_F(Browse3dSetupTest, OnlyNumericFieldsBecomeAggregatesAndAClickTakesThemBack)
{
    addAggregate(setup, "NOTE");
    EXPECT_EQ(
        shownError(), qMakePair(QString("Input Error"), QString("Field does not represent a numeric data type!")));
    EXPECT_TRUE(items(available).contains("NOTE"));
    addAggregate(setup, "AMOUNT");
    addAggregate(setup, "RATE");
    EXPECT_EQ(items(aggregates), QStringList({ "AMOUNT", "RATE" }));
    // The signal is emitted directly instead of clicking at a position, so the test does not
    // depend on item geometry.
    emit aggregates->itemClicked(aggregates->item(0));
    EXPECT_EQ(items(aggregates), QStringList({ "RATE" }));
    EXPECT_EQ(items(available).last(), "AMOUNT");
}

TEST_F(Browse3dSetupTest, OkChecksInOrder)
{
    struct Step
    {
        std::function<void()> act;
        const char *message;
    };
    // Each step clears the complaint of the one before it, so the next check in OK's order shows:
    // X, Y, Z (asked only once Combo1 is at index 1), then aggregates; going back to index 0 drops
    // the Z requirement.
    const Step steps[] = {
        { [] {}, "No X axis specified." },
        { [this] { setAxis(setup, "REGION", "Command1"); }, "No Y axis specified." },
        { [this] {
             setAxis(setup, "YR", "Command2");
             setup->findChild<QComboBox *>("Combo1")->setCurrentIndex(1);
         },
            "No Z axis specified." },
        { [this] { setup->findChild<QComboBox *>("Combo1")->setCurrentIndex(0); }, "No aggregate columns specified." },
    };
    for (const Step &s : steps) {
        s.act();
        QTest::mouseClick(button("Command4"), Qt::LeftButton);
        EXPECT_EQ(shownError(), qMakePair(QString("Input Error"), QString(s.message)));
        EXPECT_TRUE(events.isEmpty());
        // ASSERT, not EXPECT: later steps dereference setup, so a failed check must not have
        // unloaded the dialog.
        ASSERT_TRUE(setup);
    }
    addAggregate(setup, "AMOUNT");
    QTest::mouseClick(button("Command4"), Qt::LeftButton);
    EXPECT_EQ(events, QStringList({ "configured" }));
    flushDeletes();
    EXPECT_FALSE(setup) << "OK unloads the dialog";
}

TEST_F(Browse3dSetupTest, ClosingTheFrameIsACancel)
{
    setup->close();
    EXPECT_EQ(events, QStringList({ "canceled" }));
    flushDeletes();
    EXPECT_FALSE(setup);
}

TEST_F(Browse3dSetupTest, TheConfiguredHandlerSeesTheChoicesAndTheDialogRefusesEverythingMeanwhile)
{
    setAxis(setup, "REGION", "Command1");
    setAxis(setup, "YR", "Command2");
    addAggregate(setup, "AMOUNT");
    addAggregate(setup, "RATE");
    QStringList seen;
    bool closedMeanwhile = true;
    // The new configured handler records the choices, then tries OK, Cancel and a close from
    // inside the run; all three must be refused.
    setup->setHandlers(
        [&] {
            seen << QString::number(setup->browseType()) << setup->xField() << setup->yField() << setup->zField()
                 << setup->aggregateFields();
            // While the rows load: OK, Cancel and a close through the frame reach nothing.
            QTest::mouseClick(button("Command4"), Qt::LeftButton);
            QTest::mouseClick(button("Command5"), Qt::LeftButton);
            closedMeanwhile = setup->close();
            events << "configured";
        },
        [&] { events << "canceled"; });
    QTest::mouseClick(button("Command4"), Qt::LeftButton);
    // Type 0 is two dimensions, Z is empty because none was set, and the aggregates keep the order
    // they were added in.
    EXPECT_EQ(seen, QStringList({ "0", "REGION", "YR", "", "AMOUNT", "RATE" }));
    EXPECT_EQ(events, QStringList({ "configured" }));
    EXPECT_FALSE(closedMeanwhile);
}

// The runner's end of the dialog, on the host.
class SetupRunnerTest : public CrossTabHostTest
{
};

TEST_F(SetupRunnerTest, CancelOrClosingThroughTheFrameClosesTheResultAndEndsTheRun)
{
    for (const bool byFrame : { true, false }) {
        SCOPED_TRACE(byFrame ? "closed through the frame" : "Cancel");
        auto starter = SQLStmtRunner::create();
        starter->Run3dBrowse(QStringLiteral("select 1 as a, 2 as b"), con);
        const AdoRecordsetPtr opened = starter->rs;
        ASSERT_TRUE(opened);
        EXPECT_EQ(opened->State(), adStateOpen);
        // From here only a weak reference is held, so the runner stays alive only through the
        // dialog, and expiry later shows the run ended.
        std::weak_ptr<SQLStmtRunner> weak = starter;
        starter.reset();
        EXPECT_FALSE(weak.expired()) << "the dialog holds the runner";
        const auto setups = childWindows<Browse3dSetup>(frame);
        ASSERT_EQ(setups.size(), 1);
        QPointer<Browse3dSetup> alive = setups.first();
        // The host labels the ordinary names a and b as it folds them, upper case.
        ASSERT_EQ(items(alive->findChild<QListWidget *>("listAvailable")), QStringList({ "A", "B" }));

        if (byFrame)
            subWindowOf(alive)->close();
        else
            QTest::mouseClick(alive->findChild<QPushButton *>("Command5"), Qt::LeftButton);
        flushDeletes();
        EXPECT_FALSE(alive);
        EXPECT_EQ(opened->State(), adStateClosed) << "the result is closed";
        EXPECT_TRUE(weak.expired()) << "the run is over";
        EXPECT_TRUE(childWindows<f3dBrowse>(frame).isEmpty());
    }
    // The connection is free for the next run.
    f3dBrowse *w = browse(QStringLiteral("select 1 as a, 2 as b, 3 as c"), 0, "A", "B", QString(), { "C" });
    // The same connection takes a new run: with X = A (1), Y = B (2) and aggregate C, cell (2, 2)
    // is the grand total, 3.
    ASSERT_NE(w, nullptr);
    EXPECT_EQ(w->grid()->textMatrix(2, 2), "3");
}
