/*
 * Checks how statement commands hand their result to the export wizard, the page wizard and the
 * cross-tab setup, each faked and registered through Windows::registerFactory. The factory lambdas
 * here also record status panel 3 at the moment each window is built. This shows the panel reading
 * "Executing!" during the hand-off and "Ready!" after it, including when a parameter dialog
 * finishes the hand-off. A second test ties each item's availability to whether its factory is
 * registered, with registrations scoped to a QObject.
 */
#include "tst_statementcommands_helpers.h"

TEST_F(frmDocumentStatementCommandsTest, AfterAHandOffTheProgressPanelIsIdleAgain)
{
    QList<AdoRecordsetPtr> exported;
    QList<AdoRecordsetPtr> paged;
    // Each hand-off passes through "Executing!" on its way to its window.
    QStringList progress;
    QObject owner;
    Windows::registerFactory<IExportWizard>(
        [&]() -> IExportWizard * {
            progress << doc->panelText(3);
            return new FakeExportWizard(exported);
        },
        &owner);
    Windows::registerFactory<IPageWizard>(
        [&]() -> IPageWizard * {
            progress << doc->panelText(3);
            return new FakePageWizard(paged);
        },
        &owner);
    Windows::registerFactory<IBrowse3dSetup>(
        [&]() -> IBrowse3dSetup * {
            progress << doc->panelText(3);
            return new FakeBrowseSetup;
        },
        &owner);
    Windows::registerFactory<ICrossTabWindow>([]() -> ICrossTabWindow * { return nullptr; }, &owner);

    const struct
    {
        const char *item;
        const char *sql;
    } cases[] = {
        { "mnuStatementExportWizard", "select id from t;" },
        { "mnuStatementCreateASP", "select id, name from t;" },
        { "mnuStatement3DCreate", "select id, name, amt from t;" },
    };
    for (const auto &c : cases) {
        setScript(QString::fromLatin1(c.sql), 0);
        // Panel 3 is set to a known text first, so a hand-off that never touches the panel would
        // leave "before" and fail the check.
        doc->statusBarControl()->setPanelText(3, QStringLiteral("before"));
        progress.clear();
        trigger(c.item);
        // Exactly one reading is expected, taken when the single window was built.
        EXPECT_EQ(progress, QStringList({ "Executing!" })) << c.item;
        EXPECT_EQ(doc->panelText(3), "Ready!") << c.item;
    }
    EXPECT_EQ(exported.size(), 1);
    EXPECT_EQ(paged.size(), 1);
    // The cross-tab fake keeps the runner until it is canceled, and canceling must leave the panel
    // idle too.
    ASSERT_TRUE(FakeBrowseSetup::shown);
    FakeBrowseSetup::shown->cancel();
    EXPECT_EQ(doc->panelText(3), "Ready!");

    // With a parameter the hand-off goes on in the parameter dialog's Bind, and ends idle there too.
    setScript("select id from t where id = ?;", 0);
    // With a "?" in the statement, the command opens the fBindParms dialog and waits, so the panel
    // is not yet idle.
    trigger("mnuStatementExportWizard");
    QWidget *dialog = nullptr;
    for (QWidget *w : QApplication::topLevelWidgets()) {
        if (w->objectName() == QLatin1String("fBindParms") && w->isVisible())
            dialog = w;
    }
    ASSERT_TRUE(dialog);
    EXPECT_NE(doc->panelText(3), "Ready!");
    // Filling BindData_0 and clicking Command1 binds the value and finishes the hand-off, which
    // gives the second export.
    dialog->findChild<QLineEdit *>("BindData_0")->setText("2");
    QTest::mouseClick(dialog->findChild<QPushButton *>("Command1"), Qt::LeftButton);
    ASSERT_EQ(exported.size(), 2);
    EXPECT_EQ(doc->panelText(3), "Ready!");
}

TEST_F(frmDocumentStatementCommandsTest, HandOffsAreEnabledExactlyWhenTheirWindowsAreRegistered)
{
    QAction *exportWizard = doc->menuAction("mnuStatementExportWizard");
    QAction *page = doc->menuAction("mnuStatementCreateASP");
    QAction *crossTab = doc->menuAction("mnuStatement3DCreate");
    // Nothing is registered yet, so every hand-off item is disabled once availability is
    // refreshed.
    doc->statementCommands()->refreshAvailability();
    EXPECT_FALSE(exportWizard->isEnabled());
    EXPECT_FALSE(page->isEnabled());
    EXPECT_FALSE(crossTab->isEnabled());
    // This test registers nothing for the report item, so it stays disabled.
    EXPECT_FALSE(doc->menuAction("mnuStatementCreateReport")->isEnabled());

    QList<AdoRecordsetPtr> exported;
    QList<AdoRecordsetPtr> paged;
    {
        // owner lives only in this block. The checks after the block expect both items disabled
        // again once it is gone.
        QObject owner;
        Windows::registerFactory<IExportWizard>(
            [&exported]() -> IExportWizard * { return new FakeExportWizard(exported); }, &owner);
        Windows::registerFactory<IPageWizard>(
            [&paged]() -> IPageWizard * { return new FakePageWizard(paged); }, &owner);
        setScript("select id from t;", 0);
        trigger("mnuStatementExportWizard");
        ASSERT_EQ(exported.size(), 1);
        // The wizard receives the executed recordset, whose first field is the selected column.
        EXPECT_EQ(exported[0]->Fields().Item(0).Name(), "id");
        EXPECT_EQ(doc->editor()->markedLine(), -1);
        trigger("mnuStatementCreateASP");
        EXPECT_EQ(paged.size(), 1);
        EXPECT_TRUE(doc->xx());

        // An empty script: the export wizard says so itself.
        setScript("  ", 0);
        // A blank script still reaches the export item, which reports "No Statement" and exports
        // nothing more.
        trigger("mnuStatementExportWizard");
        EXPECT_EQ(errOperation(), "No Statement");
        EXPECT_EQ(exported.size(), 1);
    }
    doc->statementCommands()->refreshAvailability();
    EXPECT_FALSE(exportWizard->isEnabled());
    EXPECT_FALSE(page->isEnabled());
}
