#include "tst_routine_windows_helpers.h"

// Procedure > Test reads the procedure's parameters from the host's catalog,
// and so do Make Java Call and Make VB Call: without the host (generic mode)
// their items and the toolbar key that runs a test from the procedure list
// are off and say why, whatever tab is shown, and the commands do nothing;
// with the host they are on.
void expectHostCommandsFollowTheMode(frmProcedureEditor *editor, bool host)
{
    SCOPED_TRACE(host ? "AS/400 mode" : "generic mode");
    QAction *test = editor->menuAction("mnuProcedureTest");
    QAction *execute = editor->toolbarButton("Execute");
    ASSERT_TRUE(test && execute);
    for (int tab : { frmProcedureEditor::EditorTab, frmProcedureEditor::ProcedureTab, frmProcedureEditor::FunctionTab,
             frmProcedureEditor::ProcedureTab }) {
        SCOPED_TRACE(tab);
        editor->SSTab1()->setCurrentIndex(tab);
        EXPECT_EQ(test->isEnabled(), host);
        EXPECT_EQ(test->toolTip() == SharedMenus::needsHostText(), !host);
        // On the editor tab the key compiles, which needs no host.
        const bool runsTest = tab == frmProcedureEditor::ProcedureTab;
        EXPECT_EQ(execute->isEnabled(), tab == frmProcedureEditor::EditorTab || (runsTest && host));
        EXPECT_EQ(execute->toolTip() == SharedMenus::needsHostText(), runsTest && !host);
    }
    // The call code is made from the host's parameter rows as a test run is.
    editor->SSTab1()->setCurrentIndex(frmProcedureEditor::ProcedureTab);
    for (const char *name : { "mnuProcedureMakeJavaCall", "mnuProcedureMakeVBCall" }) {
        SCOPED_TRACE(name);
        QAction *make = editor->menuAction(QString::fromLatin1(name));
        ASSERT_TRUE(make);
        EXPECT_EQ(make->isEnabled(), host);
        EXPECT_EQ(make->toolTip() == SharedMenus::needsHostText(), !host);
    }
    if (host)
        return;
    ErrDisplay::unload();
    const int history = editor->fgHist()->rows();
    const int windows = QApplication::topLevelWidgets().size();
    editor->commands()->Test();
    test->trigger();
    execute->trigger();
    for (const char *name : { "mnuProcedureMakeJavaCall", "mnuProcedureMakeVBCall" })
        editor->menuAction(QString::fromLatin1(name))->trigger();
    EXPECT_EQ(editor->fgHist()->rows(), history) << "a test run was started";
    EXPECT_EQ(QApplication::topLevelWidgets().size(), windows) << "a window was opened";
    EXPECT_FALSE(ErrDisplay::exists());
}

namespace {

// The code window opened by the last command: the one that was not there before.
QString newCodeWindowText(const QSet<QWidget *> &before)
{
    for (QWidget *w : QApplication::topLevelWidgets())
        if (w->objectName() == QLatin1String("CodeWindow") && w->isVisible() && !before.contains(w))
            return w->findChild<CodeEditor *>()->text();
    return {};
}

QSet<QWidget *> openCodeWindows()
{
    QSet<QWidget *> out;
    for (QWidget *w : QApplication::topLevelWidgets())
        if (w->objectName() == QLatin1String("CodeWindow") && w->isVisible())
            out.insert(w);
    return out;
}

} // namespace

// An overloaded procedure's specific name is no name to call it by: the call code
// calls the routine name, with the parameters of the specific routine chosen.
TEST_F(frmProcedureEditorTest, CallCodeCallsTheRoutineNameOfAnOverloadedProcedure)
{
    ScriptedUserPrompt prompt;
    m_conn->Execute(QStringLiteral("create procedure ") + m_lib
        + QStringLiteral(".ov(in a integer) language plpgsql as $$ begin null; end $$"));
    m_conn->Execute(QStringLiteral("create procedure ") + m_lib
        + QStringLiteral(".ov(in a integer, in b varchar(10)) language plpgsql as $$ begin null; end $$"));
    frmProcedureEditor *editor = frmProcedureEditor::instance();
    listProcedures(editor, m_lib);
    omb::FlexGrid *grid = editor->lists()->procGrid();
    ASSERT_EQ(grid->rows(), 3);
    int two = -1;
    for (int r = 1; r < grid->rows(); ++r) {
        EXPECT_EQ(ProcedureLists::cell(grid, r, "ROUTINE_NAME").trimmed(), "OV");
        EXPECT_NE(ProcedureLists::cell(grid, r, "SPECIFIC_NAME").trimmed(), "OV");
        if (ProcedureLists::cell(grid, r, "IN_PARMS").trimmed() == "2")
            two = r;
    }
    ASSERT_GT(two, 0);
    grid->setRow(two);
    grid->setCol(0);
    for (const char *command : { "mnuProcedureMakeVBCall", "mnuProcedureMakeJavaCall" }) {
        SCOPED_TRACE(command);
        const QSet<QWidget *> before = openCodeWindows();
        editor->SSTab1()->setCurrentIndex(frmProcedureEditor::ProcedureTab);
        editor->menuAction(command)->trigger();
        const QString code = newCodeWindowText(before);
        ASSERT_FALSE(code.isEmpty());
        EXPECT_TRUE(code.contains(m_lib + QStringLiteral(".OV"))) << code.toStdString();
        EXPECT_FALSE(code.contains(QRegularExpression(QStringLiteral("OV_[0-9]")))) << code.toStdString();
        // Both parameters of the chosen procedure, one placeholder each.
        EXPECT_TRUE(code.contains(QStringLiteral("(?,?)")) || code.contains(QStringLiteral("(?,?) ")))
            << code.toStdString();
    }
}

// Every command of the procedure list writes the library and the routine's name
// into SQL as names: an ordinary upper-case name as it is, any other delimited,
// so that a routine whose delimited name keeps its case or holds a blank or a
// quote is the one tested, called, retrieved and dropped.
TEST_F(frmProcedureEditorTest, EveryCommandOfTheProcedureListQuotesTheNameItWrites)
{
    const struct
    {
        const char *name; // as the catalog gives it
        const char *sql; // as a statement names it
    } names[] = {
        { "MYPROC", "MYPROC" },
        { "MyProc", "\"MyProc\"" },
        { "my proc", "\"my proc\"" },
        { "A\"B", "\"A\"\"B\"" },
    };
    ScriptedUserPrompt prompt;
    frmProcedureEditor *editor = frmProcedureEditor::instance();
    omb::FlexGrid *grid = editor->lists()->procGrid();
    omb::FlexGrid *hist = editor->fgHist();
    const auto select = [&](const QString &name) {
        listProcedures(editor, m_lib);
        const int row = findRow(grid, "SPECIFIC_NAME", name);
        if (row > 0) {
            grid->setRow(row);
            grid->setCol(0);
        }
        return row;
    };
    const auto lastTags = [&](int from) {
        QStringList tags;
        for (int r = from; r < hist->rows(); ++r)
            tags << hist->textMatrix(r, 1) + QLatin1Char(' ') + hist->textMatrix(r, 2);
        return tags.join(QLatin1Char('\n'));
    };
    for (const auto &n : names) {
        const QString name = QString::fromUtf8(n.name);
        const QString target = m_lib + QLatin1Char('.') + QString::fromUtf8(n.sql);
        SCOPED_TRACE(n.name);
        m_conn->Execute(QStringLiteral("CREATE PROCEDURE ") + target
            + QStringLiteral(" (IN A INTEGER, INOUT B INTEGER) LANGUAGE SQL SET B = A * 3"));
        ASSERT_GT(select(name), 0) << "the catalog gives the name as it was written";

        // Procedure > Test: the call reaches the routine and completes.
        int from = hist->rows();
        whenModalOpens([](QWidget *w) { QTest::mouseClick(w->findChild<QPushButton *>("cmdOK"), Qt::LeftButton); });
        editor->menuAction("mnuProcedureTest")->trigger();
        QWidget *bind = nullptr;
        for (QWidget *w : QApplication::topLevelWidgets())
            if (w->objectName() == "fBindParms" && w->isVisible())
                bind = w;
        ASSERT_TRUE(bind) << lastTags(from).toStdString();
        bind->findChild<QLineEdit *>("BindData_0")->setText("4");
        bind->findChild<QLineEdit *>("BindData_1")->setText("0");
        QTest::mouseClick(bind->findChild<QPushButton *>("Command1"), Qt::LeftButton);
        const QString run = lastTags(from);
        EXPECT_TRUE(run.contains("Execute Complete")) << run.toStdString();
        EXPECT_FALSE(run.contains("Error")) << run.toStdString();

        // Make VB Call and Make Java Call: the call names it inside each language's string.
        ASSERT_GT(select(name), 0);
        const struct
        {
            const char *command;
            QString call;
        } calls[] = {
            { "mnuProcedureMakeVBCall", QStringLiteral("{Call ") + QString(target).replace("\"", "\"\"") },
            { "mnuProcedureMakeJavaCall", QStringLiteral("Call ") + QString(target).replace("\"", "\\\"") + "(?,?)" },
        };
        for (const auto &c : calls) {
            SCOPED_TRACE(c.command);
            const QSet<QWidget *> before = openCodeWindows();
            editor->menuAction(c.command)->trigger();
            const QString code = newCodeWindowText(before);
            EXPECT_TRUE(code.contains(c.call)) << code.toStdString();
        }

        // Retrieve Code: the CREATE PROCEDURE text names it.
        editor->procText()->setModified(false);
        editor->menuAction("mnuProcedureRetrieveCode")->trigger();
        EXPECT_TRUE(editor->procText()->text().contains(QStringLiteral("CREATE PROCEDURE ") + target))
            << editor->procText()->text().toStdString();
        editor->procText()->setModified(false);

        // Drop: the routine is gone from the host.
        ASSERT_GT(select(name), 0);
        from = hist->rows();
        prompt.answer(UserPrompt::Ok);
        editor->menuAction("mnuProcedureDrop")->trigger();
        EXPECT_TRUE(lastTags(from).startsWith("Dropped")) << lastTags(from).toStdString();
        EXPECT_EQ(select(name), -1);
    }
}

// A trigger selected on the trigger tab is dropped through the drop command, on the host.
TEST_F(frmProcedureEditorTest, DropRemovesATriggerFromTheHost)
{
    ScriptedUserPrompt prompt;
    for (const QString &sql :
        { QStringLiteral("create table %1.tt (a integer)"),
            QStringLiteral("create function %1.trg1() returns trigger language plpgsql as $$ begin return new; end $$"),
            QStringLiteral("create trigger trg1 before insert on %1.tt for each row execute function %1.trg1()") })
        m_conn->Execute(sql.arg(m_lib));
    auto triggersOnHost = [&] {
        return m_conn
            ->Execute(QStringLiteral("select count(*) from qsys2.systriggers where trigger_schema = '%1'").arg(m_lib))
            ->Fields()
            .Item(0)
            .Value()
            .toInt();
    };
    ASSERT_EQ(triggersOnHost(), 1);
    frmProcedureEditor *editor = frmProcedureEditor::instance();
    ASSERT_GT(selectTrigger(editor, "TRG1"), 0);
    omb::FlexGrid *trigs = editor->lists()->fgTrigs();
    prompt.answer(UserPrompt::Ok);
    editor->menuAction("mnuProcedureDrop")->trigger();
    EXPECT_TRUE(prompt.questions().last().text.startsWith("Are you sure you want to drop trigger TRG1"))
        << prompt.questions().last().text.toStdString();
    omb::FlexGrid *hist = editor->fgHist();
    EXPECT_EQ(hist->textMatrix(hist->rows() - 1, 1), "Dropped") << hist->textMatrix(hist->rows() - 1, 2).toStdString();
    EXPECT_EQ(findRow(trigs, "TRIGGER_NAME", "TRG1"), -1);
    EXPECT_EQ(triggersOnHost(), 0);
}

// A trigger retrieved into the editor compiles back once it is dropped; while it
// is there, the compile names it as the trigger it is.
TEST_F(frmProcedureEditorTest, ARetrievedTriggerCompilesAndIsNamedWhenItExists)
{
    ScriptedUserPrompt prompt;
    m_conn->Execute(QStringLiteral("create table %1.tt (a integer, b varchar(10))").arg(m_lib));
    m_conn->Execute(QStringLiteral("CREATE TRIGGER %1.TTUPPER NO CASCADE BEFORE INSERT ON %1.TT REFERENCING NEW AS N "
                                   "FOR EACH ROW MODE DB2ROW BEGIN ATOMIC SET N.B = UPPER(N.B); END")
                        .arg(m_lib));
    frmProcedureEditor *editor = frmProcedureEditor::instance();
    ASSERT_GT(selectTrigger(editor, "TTUPPER"), 0);
    editor->menuAction("mnuProcedureRetrieveCode")->trigger();
    ASSERT_EQ(editor->SSTab1()->currentIndex(), frmProcedureEditor::EditorTab);
    ASSERT_TRUE(editor->procText()->text().contains("REFERENCING")) << qPrintable(editor->procText()->text());

    ErrDisplay::unload();
    editor->menuAction("mnuProcedureCompile")->trigger();
    ASSERT_TRUE(ErrDisplay::exists());
    const QString shown = ErrDisplay::instance()->findChild<QPlainTextEdit *>("Description")->toPlainText();
    EXPECT_TRUE(shown.startsWith("Trigger named TTUPPER already exists.  If you want to write over this trigger"))
        << shown.toStdString();

    m_conn->Execute(QStringLiteral("DROP TRIGGER %1.TTUPPER").arg(m_lib));
    prompt.answer(UserPrompt::No); // no harvest
    editor->menuAction("mnuProcedureCompile")->trigger();
    omb::FlexGrid *hist = editor->fgHist();
    EXPECT_EQ(hist->textMatrix(hist->rows() - 1, 1), "Compiled") << hist->textMatrix(hist->rows() - 1, 2).toStdString();
    m_conn->Execute(QStringLiteral("insert into %1.tt values (1, 'abc')").arg(m_lib));
    EXPECT_EQ(
        m_conn->Execute(QStringLiteral("select b from %1.tt").arg(m_lib))->Fields().Item(0).Value().toString(), "ABC");
}

// A text only retrieved is the server's, not a change: closing right after a
// retrieve asks nothing; after an edit it asks.
TEST_F(frmProcedureEditorTest, ARetrievedTextIsNoChangeToSave)
{
    ScriptedUserPrompt prompt;
    m_conn->Execute(QStringLiteral("create table %1.tt (a integer, b varchar(10))").arg(m_lib));
    m_conn->Execute(QStringLiteral("CREATE TRIGGER %1.TTUPPER NO CASCADE BEFORE INSERT ON %1.TT REFERENCING NEW AS N "
                                   "FOR EACH ROW MODE DB2ROW BEGIN ATOMIC\n  SET N.B = UPPER(N.B);\nEND")
                        .arg(m_lib));
    frmProcedureEditor *editor = frmProcedureEditor::instance();
    auto retrieve = [&] {
        ASSERT_GT(selectTrigger(editor, "TTUPPER"), 0);
        editor->menuAction("mnuProcedureRetrieveCode")->trigger();
        ASSERT_EQ(editor->SSTab1()->currentIndex(), frmProcedureEditor::EditorTab);
        ASSERT_TRUE(editor->procText()->text().endsWith("BEGIN ATOMIC\n  SET N.B = UPPER(N.B);\nEND  "))
            << qPrintable(editor->procText()->text());
    };
    retrieve();
    EXPECT_FALSE(editor->procText()->isModified());

    // A line typed is a change: closing asks, and Cancel keeps the window and the text.
    editor->procText()->setFocus();
    QTest::keyClicks(editor->procText(), "-- checked");
    ASSERT_TRUE(editor->procText()->text().contains("-- checked"));
    prompt.answer(UserPrompt::Cancel);
    EXPECT_FALSE(editor->close());
    ASSERT_EQ(prompt.questions().size(), 1);
    EXPECT_EQ(prompt.questions().last().text, "The procedure text has changed. Do you want to save it?");

    // Retrieved again over the edit (which asks first), the text is the server's once more.
    prompt.answer(UserPrompt::Yes);
    retrieve();
    ASSERT_EQ(prompt.questions().size(), 2);
    EXPECT_TRUE(editor->close());
    EXPECT_EQ(prompt.questions().size(), 2) << qPrintable(prompt.questions().last().text);
}

// A procedure, a function and a trigger written over several lines, with LF and
// with CR LF, read from a .SQLP file into the editor and compiled, then retrieved,
// dropped and compiled again from the editor four times: the host keeps the body
// byte for byte as written, every retrieve gives the editor the same text with
// one line end throughout, and lines typed into it and saved end alike.
TEST_F(frmProcedureEditorTest, EveryRoutineKindKeepsItsTextThroughFourRoundsInTheEditor)
{
    ScriptedUserPrompt prompt;
    m_conn->Execute(QStringLiteral("create table %1.item (item_no integer, qty integer)").arg(m_lib));
    m_conn->Execute(QStringLiteral("create table %1.rtlog (item_no integer, what varchar(20))").arg(m_lib));
    const QString lib = m_lib;
    frmProcedureEditor *editor = frmProcedureEditor::instance();
    editor->resize(900, 600);
    omb::FlexGrid *hist = editor->fgHist();
    auto stored = [&](const QString &sql) {
        const AdoRecordsetPtr rs = m_conn->Execute(sql);
        return rs->Eof() ? QStringLiteral("<none>") : rs->Fields().Item(0).Value().toString();
    };
    const QString routineSql = QStringLiteral(
        "select routine_definition from qsys2.sysroutines where specific_schema = '%1' and specific_name = '%2'");
    // Each kind points at its routine on its own tab; false when it is not listed.
    const struct
    {
        const char *what;
        QString name;
        QStringList lines;
        int bodyFrom;
        QString marker;
        std::function<bool()> select;
        QString storedSql;
    } kinds[] = {
        { "procedure", QStringLiteral("PRT"),
            { QStringLiteral("CREATE PROCEDURE %1.PRT (IN P_N INTEGER, OUT P_OUT INTEGER)").arg(lib),
                QStringLiteral("LANGUAGE SQL"), QStringLiteral("MODIFIES SQL DATA"), QStringLiteral("BEGIN"),
                QStringLiteral("  INSERT INTO %1.RTLOG SELECT ITEM_NO, 'one; two' FROM %1.ITEM WHERE QTY = P_N;")
                    .arg(lib),
                QStringLiteral("  SET P_OUT = P_N * 2;"), QStringLiteral("END") },
            3, QStringLiteral("/*Begin Procedure Code*/"),
            [&] {
                listProcedures(editor, lib);
                omb::FlexGrid *g = editor->lists()->procGrid();
                const int row = findRow(g, "SPECIFIC_NAME", "PRT");
                g->setRow(std::max(row, 1));
                g->setCol(0);
                return row > 0;
            },
            routineSql.arg(lib, QStringLiteral("PRT")) },
        { "function", QStringLiteral("FRT"),
            { QStringLiteral("CREATE FUNCTION %1.FRT (P_N INTEGER)").arg(lib), QStringLiteral("RETURNS INTEGER"),
                QStringLiteral("LANGUAGE SQL"), QStringLiteral("READS SQL DATA"), QStringLiteral("BEGIN"),
                QStringLiteral("  RETURN (SELECT COUNT(*) FROM %1.ITEM").arg(lib),
                QStringLiteral("    WHERE QTY > P_N) * 2;"), QStringLiteral("END") },
            4, QStringLiteral("/*Begin Function Code*/"),
            [&] {
                editor->SSTab1()->setCurrentIndex(frmProcedureEditor::FunctionTab);
                editor->lists()->cmbFuncs()->setEditText(lib);
                QTest::mouseClick(editor->lists()->cmdRefreshFunctionsList(), Qt::LeftButton);
                omb::FlexGrid *g = editor->lists()->fgFuncs();
                const int row = findRow(g, "SPECIFIC_NAME", "FRT");
                g->setRow(std::max(row, 1));
                g->setCol(0);
                return row > 0;
            },
            routineSql.arg(lib, QStringLiteral("FRT")) },
        { "trigger", QStringLiteral("TRT"),
            { QStringLiteral("CREATE TRIGGER %1.TRT AFTER INSERT ON %1.ITEM").arg(lib),
                QStringLiteral("REFERENCING NEW AS N"), QStringLiteral("FOR EACH ROW MODE DB2ROW"),
                QStringLiteral("WHEN (N.QTY > 0)"), QStringLiteral("BEGIN ATOMIC"),
                QStringLiteral("  INSERT INTO %1.RTLOG VALUES (N.ITEM_NO, 'one; two');").arg(lib),
                QStringLiteral("  INSERT INTO %1.RTLOG SELECT ITEM_NO, 'all' FROM %1.ITEM WHERE QTY > N.QTY;").arg(lib),
                QStringLiteral("END") },
            4, QStringLiteral("/*Procedure Definition*/"), [&] { return selectTrigger(editor, "TRT") > 0; },
            QStringLiteral("select action_statement from qsys2.systriggers where trigger_schema = '%1' and "
                           "trigger_name = 'TRT'")
                .arg(lib) },
    };
    auto compile = [&] {
        editor->SSTab1()->setCurrentIndex(frmProcedureEditor::EditorTab);
        prompt.answer(UserPrompt::No); // no harvest
        editor->menuAction("mnuProcedureCompile")->trigger();
        EXPECT_EQ(hist->textMatrix(hist->rows() - 1, 1), "Compiled") << qPrintable(
            hist->textMatrix(hist->rows() - 1, 2)) << "\n" << qPrintable(editor->procText()->text());
    };
    const struct
    {
        const char *what;
        QString lineEnd;
    } lineEnds[] = { { "LF", QStringLiteral("\n") }, { "CR LF", QStringLiteral("\r\n") } };
    for (const auto &k : kinds) {
        for (const auto &e : lineEnds) {
            SCOPED_TRACE(std::string(k.what) + ", " + e.what);
            const QString body = k.lines.mid(k.bodyFrom).join(e.lineEnd);
            const QString written = m_dir.filePath(QStringLiteral("%1-%2.SQLP").arg(k.name).arg(e.lineEnd.size()));
            {
                QFile f(written);
                ASSERT_TRUE(f.open(QIODevice::WriteOnly));
                f.write(k.lines.join(e.lineEnd).toUtf8());
            }
            prompt.chooseOpen(written);
            editor->menuAction("mnuFileOpen")->trigger();
            ASSERT_EQ(editor->procText()->text(), k.lines.join(e.lineEnd));
            compile();
            EXPECT_EQ(stored(k.storedSql), body);

            QString first;
            for (int round = 1; round <= 4; ++round) {
                SCOPED_TRACE(round);
                ASSERT_TRUE(k.select());
                editor->menuAction("mnuProcedureRetrieveCode")->trigger();
                ASSERT_EQ(editor->SSTab1()->currentIndex(), frmProcedureEditor::EditorTab);
                const QString retrieved = editor->procText()->text();
                if (round == 1) {
                    first = retrieved;
                    EXPECT_EQ(strayLineEnds(first, e.lineEnd), QStringList()) << qPrintable(first);
                    const QString tail = k.marker + e.lineEnd + body;
                    EXPECT_TRUE(first.endsWith(tail) || first.endsWith(tail + QStringLiteral("  ")))
                        << qPrintable(first);
                }
                EXPECT_EQ(retrieved, first);
                EXPECT_FALSE(editor->procText()->isModified());
                ASSERT_TRUE(k.select());
                prompt.answer(UserPrompt::Ok);
                editor->menuAction("mnuProcedureDrop")->trigger();
                EXPECT_EQ(hist->textMatrix(hist->rows() - 1, 1), "Dropped");
                compile();
                EXPECT_EQ(stored(k.storedSql), body);
            }

            // Lines typed into the retrieved text end as its own lines do, and so does the file saved.
            editor->SSTab1()->setCurrentIndex(frmProcedureEditor::EditorTab);
            editor->procText()->setFocus();
            QTest::keyClick(editor->procText(), Qt::Key_End, Qt::ControlModifier);
            QTest::keyClick(editor->procText(), Qt::Key_Return);
            QTest::keyClicks(editor->procText(), "-- checked");
            QTest::keyClick(editor->procText(), Qt::Key_Return);
            QTest::keyClicks(editor->procText(), "-- twice");
            const QString saved = m_dir.filePath(QStringLiteral("%1-%2-saved.SQLP").arg(k.name).arg(e.lineEnd.size()));
            prompt.chooseSave(saved);
            editor->menuAction("mnuFileSaveAs")->trigger();
            QFile f(saved);
            ASSERT_TRUE(f.open(QIODevice::ReadOnly));
            const QString text = QString::fromUtf8(f.readAll());
            EXPECT_EQ(strayLineEnds(text, e.lineEnd), QStringList()) << qPrintable(text);
            EXPECT_TRUE(
                text.contains(e.lineEnd + QStringLiteral("-- checked") + e.lineEnd + QStringLiteral("-- twice")))
                << qPrintable(text);
            if (k.name == QLatin1String("TRT") && e.lineEnd.size() == 2) {
                EXPECT_TRUE(editor->grab().save(artifactDir() + "/routine-round-trip.png"));
            }

            // The next routine starts from a file again; this one goes.
            ASSERT_TRUE(k.select());
            prompt.answer(UserPrompt::Ok);
            editor->menuAction("mnuProcedureDrop")->trigger();
        }
    }
}

// The older row-by-row procedure list, and the compile through RUNSQLSTM: neither has
// a menu item, both work on the host.
TEST_F(frmProcedureEditorTest, RowByRowListAndCompileThroughRunSqlStm)
{
    ScriptedUserPrompt prompt;
    m_conn->Execute(QStringLiteral("create procedure ") + m_lib
        + QStringLiteral(".p2(in a integer) language plpgsql as $$ begin null; end $$"));
    frmProcedureEditor *editor = frmProcedureEditor::instance();
    ProcedureLists *lists = editor->lists();
    omb::FlexGrid *grid = lists->procGrid();

    // A library typed in lower case reads in upper case; every library otherwise.
    editor->SSTab1()->setCurrentIndex(frmProcedureEditor::EditorTab);
    lists->LibCombo()->setEditText(m_lib.toLower());
    lists->RefreshProcGrid();
    EXPECT_EQ(editor->SSTab1()->currentIndex(), frmProcedureEditor::ProcedureTab);
    ASSERT_EQ(grid->rows(), 2);
    EXPECT_EQ(grid->textMatrix(0, 0), "Library");
    EXPECT_EQ(grid->textMatrix(0, 7), "Routine Name");
    EXPECT_EQ(grid->textMatrix(1, 0).trimmed(), m_lib);
    EXPECT_EQ(grid->textMatrix(1, 1).trimmed(), "P2");
    EXPECT_EQ(grid->textMatrix(1, 2), " ") << "a null value is one blank";
    EXPECT_EQ(grid->textMatrix(1, 6).trimmed(), "SQL");
    EXPECT_EQ(grid->row(), 1);
    lists->LibCombo()->setCurrentIndex(0);
    lists->FillProcGrid400();
    QStringList libraries;
    for (int r = 1; r < grid->rows(); ++r)
        libraries << grid->textMatrix(r, 0).trimmed();
    EXPECT_TRUE(libraries.contains("DEMOLIB"));
    EXPECT_TRUE(libraries.contains(m_lib));
    EXPECT_TRUE(std::is_sorted(libraries.begin(), libraries.end()));

    // RUNSQLSTM runs the editor's statements from QTEMP/A member B, in debug mode.
    editor->SSTab1()->setCurrentIndex(frmProcedureEditor::EditorTab);
    editor->procText()->setText(QStringLiteral("create table %1.viarun (a integer,\r\n  b varchar(10));\r\n"
                                               "insert into %1.viarun values (1, 'it''s');\r\n")
                                    .arg(m_lib));
    editor->commands()->CompileViaRunSqlStm();
    omb::FlexGrid *hist = editor->fgHist();
    EXPECT_EQ(hist->textMatrix(hist->rows() - 1, 1), "Compiled") << hist->textMatrix(hist->rows() - 1, 2).toStdString();
    auto scalar = [&](const QString &sql) { return m_conn->Execute(sql)->Fields().Item(0).Value().toString(); };
    EXPECT_EQ(scalar(QStringLiteral("select b from %1.viarun").arg(m_lib)), "it's");
    EXPECT_EQ(scalar(QStringLiteral("select count(*) from qtemp.a")), "3");
    EXPECT_EQ(scalar(QStringLiteral("select rtrim(srcdta) from qtemp.a where srcseq = 2")), "  b varchar(10));");
    EXPECT_EQ(scalar(QStringLiteral("select value from qsysjob.jobattr where job = pg_backend_pid() and attr = "
                                    "'DEBUG'")),
        "*YES");

    // A statement the host refuses is reported; so is a line longer than a record, before anything runs.
    editor->procText()->setText(QStringLiteral("insert into %1.no_such_table values (1);").arg(m_lib));
    editor->commands()->CompileViaRunSqlStm();
    EXPECT_EQ(hist->textMatrix(hist->rows() - 1, 1), "Input Error");
    EXPECT_TRUE(hist->textMatrix(hist->rows() - 1, 2).contains("SQL9010"))
        << hist->textMatrix(hist->rows() - 1, 2).toStdString();
    editor->procText()->setText(
        QStringLiteral("drop table %1.viarun; -- ").arg(m_lib) + QString(200, QLatin1Char('x')));
    editor->commands()->CompileViaRunSqlStm();
    EXPECT_EQ(hist->textMatrix(hist->rows() - 1, 1), "Input Error");
    EXPECT_TRUE(hist->textMatrix(hist->rows() - 1, 2).startsWith("Line 1 holds"));
    EXPECT_EQ(scalar(QStringLiteral("select count(*) from %1.viarun").arg(m_lib)), "1");

    // A harvest that finds no C code says so.
    editor->procText()->setText(QStringLiteral("create table %1.harvested (a integer)").arg(m_lib));
    prompt.answer(UserPrompt::Yes);
    prompt.answer(UserPrompt::Ok);
    const QSet<QWidget *> before = openCodeWindows();
    editor->menuAction("mnuProcedureCompile")->setEnabled(true);
    editor->menuAction("mnuProcedureCompile")->trigger();
    EXPECT_EQ(prompt.questions().last().title, "Ploviks Procedure Harvester");
    EXPECT_TRUE(prompt.questions().last().text.contains("no C code")) << prompt.questions().last().text.toStdString();
    EXPECT_TRUE(newCodeWindowText(before).isEmpty());
}

TEST_F(frmProcedureEditorTest, ToolsMenuOffersTheOverrideDialog)
{
    QObject owner;
    int shown = 0;
    Commands::registerHandler(
        CommandId::ShowOverrideDatabaseFile, [&] { ++shown; }, &owner);
    frmProcedureEditor *editor = frmProcedureEditor::instance();
    QAction *item = editor->findChild<QAction *>("mnuToolsOverrideDbf");
    ASSERT_TRUE(item);
    EXPECT_EQ(item->text(), "O&verride Database File");
    EXPECT_TRUE(item->isEnabled());
    item->trigger();
    EXPECT_EQ(shown, 1);
}

// Generic mode on PostgreSQL: the list of all libraries is the users' routines; the
// database's own schemas come only with "Show System Schemas".
TEST_F(frmProcedureEditorTest, GenericModeListsTheUsersRoutinesAndTheSystemOnesOnRequest)
{
    ScriptedUserPrompt prompt;
    session->setAS400SpecificMode(false);
    frmProcedureEditor *editor = frmProcedureEditor::instance();
    ProcedureLists *lists = editor->lists();
    QCheckBox *system = lists->chkSystemSchemas();
    EXPECT_FALSE(system->isHidden());
    EXPECT_FALSE(system->isChecked());
    editor->SSTab1()->setCurrentIndex(frmProcedureEditor::ProcedureTab);
    lists->LibCombo()->setCurrentIndex(0);
    QTest::mouseClick(lists->cmdProcList(), Qt::LeftButton);
    omb::FlexGrid *grid = lists->procGrid();
    const auto schemas = [grid] {
        QSet<QString> out;
        const int col = grid->colIndex("PROCEDURE_SCHEMA");
        for (int r = 1; r < grid->rows(); ++r)
            out.insert(grid->textMatrix(r, col).trimmed().toUpper());
        return out;
    };
    ASSERT_GE(grid->colIndex("PROCEDURE_SCHEMA"), 0);
    const QSet<QString> users = schemas();
    EXPECT_TRUE(users.contains("DEMOLIB"));
    EXPECT_FALSE(users.contains("PG_CATALOG"));
    EXPECT_FALSE(users.contains("INFORMATION_SCHEMA"));
    editor->resize(900, 600);
    EXPECT_TRUE(editor->grab().save(artifactDir() + "/routine-editor-generic.png"));

    QTest::mouseClick(system, Qt::LeftButton, {}, QPoint(8, system->height() / 2));
    ASSERT_TRUE(system->isChecked());
    QTest::mouseClick(lists->cmdProcList(), Qt::LeftButton);
    EXPECT_TRUE(schemas().contains("PG_CATALOG"));
}

// Procedure > Test on PostgreSQL: the host stand-in in AS/400 mode, the same
// server as a plain ODBC source in generic mode, with a procedure listed and
// pointed at.
TEST_F(frmProcedureEditorTest, TestIsOnWithTheHostAndOffInGenericMode)
{
    ScriptedUserPrompt prompt;
    m_conn->Execute(QStringLiteral("create procedure ") + m_lib
        + QStringLiteral(".pt(in a integer) language plpgsql as $$ begin null; end $$"));
    for (const bool host : { true, false }) {
        session->setAS400SpecificMode(host);
        frmProcedureEditor *editor = frmProcedureEditor::instance();
        listProcedures(editor, host ? m_lib : m_lib.toLower());
        omb::FlexGrid *grid = editor->lists()->procGrid();
        ASSERT_GE(grid->rows(), 2) << "the procedure is listed";
        grid->setRow(1);
        grid->setCol(1);
        expectHostCommandsFollowTheMode(editor, host);
        closeRoutineWindows();
    }
}

// Procedure > Test on SQLite, which knows no procedures: generic mode.
class ProcedureEditorSqliteTest : public SqliteOdbcTest
{
protected:
    void SetUp() override
    {
        SqliteOdbcTest::SetUp();
        Ombrix40MainMod::MainFrame = nullptr;
        session->setAS400SpecificMode(false);
        m_conn = AdoConnection::create();
        m_conn->Open(connectionString());
        session->setMainConnection(m_conn);
    }
    void TearDown() override
    {
        closeRoutineWindows();
        session->setMainConnection(nullptr);
        if (m_conn && m_conn->State())
            m_conn->Close();
        SqliteOdbcTest::TearDown();
    }
    ScopedSession session;
    AdoConnectionPtr m_conn;
};

TEST_F(ProcedureEditorSqliteTest, TestIsOffInGenericMode)
{
    ScriptedUserPrompt prompt;
    frmProcedureEditor *editor = frmProcedureEditor::instance();
    editor->SSTab1()->setCurrentIndex(frmProcedureEditor::ProcedureTab);
    QTest::mouseClick(editor->lists()->cmdProcList(), Qt::LeftButton);
    expectHostCommandsFollowTheMode(editor, false);
}
