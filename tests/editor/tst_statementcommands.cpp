/*
 * Checks StatementCodeText's text generators by calling them directly with fixed inputs. It then
 * checks the SQL window's statement menu commands through the fixture: each test sets a script and
 * caret, triggers a menu action by name, and reads what the command left in code windows, the
 * clipboard, the history grid, the error display or the files it wrote. Open code windows and the
 * error display outlive a single trigger. So loops that trigger many times delete the windows and
 * unload ErrDisplay before each run; otherwise a window or error from an earlier case would be
 * counted. Several commands are held to pick the statement exactly as F5's GetSqlStmt does.
 */
#include "ServerReading.h"
#include "tst_statementcommands_helpers.h"

// --- the generated texts

TEST(StatementCodeTextTest, BasicLinesKeepTheStatementsLinesQuotesAndLiterals)
{
    // Each statement line becomes one "STMT = STMT & ..." line, and every line but the last ends
    // with & vbCrLf. Double quotes are doubled, while single quotes and any ';' between them stay
    // as written. Both "\r\n" and a bare "\n" end a line, as the second and third cases show.
    const struct
    {
        const char *statement;
        const char *expected;
    } cases[] = {
        { "select 1", "Dim Stmt as String\r\nStmt = \"\"\r\nSTMT = STMT & \"select 1\"\r\n" },
        { "select a\r\nfrom t\r\nwhere x = 'a;b'",
            "Dim Stmt as String\r\nStmt = \"\"\r\nSTMT = STMT & \"select a\" & vbCrLf\r\n"
            "STMT = STMT & \"from t\" & vbCrLf\r\nSTMT = STMT & \"where x = 'a;b'\"\r\n" },
        { "select \"Order No\" -- the \"key\"\nfrom t",
            "Dim Stmt as String\r\nStmt = \"\"\r\nSTMT = STMT & \"select \"\"Order No\"\" -- the \"\"key\"\"\" & "
            "vbCrLf\r\n"
            "STMT = STMT & \"from t\"\r\n" },
    };
    // The statement is streamed with each failure so the failing case can be told apart.
    for (const auto &c : cases)
        EXPECT_EQ(StatementCodeText::vbLines(QString::fromUtf8(c.statement)), QString::fromUtf8(c.expected))
            << c.statement;
}

TEST(StatementCodeTextTest, ClassTypeWordsByAdoType)
{
    // The type codes fall into groups, and each group shares one suffix. The decimal and date
    // words come out in upper case, and the string words end with a space. A code matched by no
    // group, 0 among them, gets " as object".
    const struct
    {
        int type;
        const char *words;
    } cases[] = { { 2, " as integer" }, { 3, " as integer" }, { 16, " as integer" }, { 20, " as integer" },
        { 4, " as double" }, { 5, " as double" }, { 131, " as double" }, { 6, " AS DECIMAL" }, { 14, " AS DECIMAL" },
        { 7, " AS DATE" }, { 133, " AS DATE" }, { 134, " AS DATE" }, { 135, " AS DATE" }, { 129, " as string " },
        { 130, " as string " }, { 200, " as string " }, { 201, " as string " }, { 202, " as string " },
        { 203, " as string " }, { 11, " as object" }, { 17, " as object" }, { 0, " as object" } };
    for (const auto &c : cases)
        EXPECT_EQ(StatementCodeText::classTypeWords(c.type), c.words) << c.type;
}

TEST(StatementCodeTextTest, ClassTextHasAFieldAndAPropertyPerColumnInOrder)
{
    // Traced for "NAME" with type 200: the field line is "private _" + name + " " + " as string ",
    // which gives two spaces before "as" and one after "string". The statement text passed in sits
    // unchanged between the fields and the properties, and the whole text ends at "End Class" with
    // no line break.
    const QString text
        = StatementCodeText::classText({ { "ID", 3 }, { "AMT", 14 }, { "NAME", 200 } }, "STMT LINES\r\n");
    EXPECT_EQ(text,
        "Public Class xxxxxxx\r\n\r\n"
        "\r\nprivate _ID  as integer\r\n\r\nprivate _AMT  AS DECIMAL\r\n\r\nprivate _NAME  as string \r\n"
        "\r\n\r\nSTMT LINES\r\n\r\n\r\n"
        "\r\n public readonly property ID  as integer\r\n   Get\r\n       return _ID\r\n   End Get\r\nEnd Property\r\n"
        "\r\n public readonly property AMT  AS DECIMAL\r\n   Get\r\n       return _AMT\r\n   End Get\r\nEnd "
        "Property\r\n"
        "\r\n public readonly property NAME  as string \r\n   Get\r\n       return _NAME\r\n   End Get\r\n"
        "End Property\r\nEnd Class");
}

TEST(StatementCodeTextTest, AdoCodeDeclaresEachParameterWithItsOwnDirection)
{
    // Each parameter reads as type, direction, size, numeric scale, precision and attributes.
    // Traced from the first, {3, 1, 4, 0, 10, 64} gives adInteger, adParamInput, size 4,
    // numericscale 0, Precision 10 and Attributes 64. Parameters are named P0, P1 and so on by
    // position.
    const QString code = StatementCodeText::adoParameterCode("STMT = \"call p(?,?,?)\"",
        { { 3, 1, 4, 0, 10, 64 }, { 200, 2, 20, 0, 0, 64 }, { 131, 3, 19, 2, 11, 80 }, { 3, 4, 4, 0, 10, 0 } });
    // The closing section writes a Value line only for P0 and P2, the input and input/output
    // parameters. The output P1 and the return value P3 get none.
    EXPECT_EQ(code,
        "set Con1 = server.createobject(\"ADODB.Connection\")\r\n"
        "set Cmd1 = server.createobject(\"ADODB.Command\")\r\n"
        "Con1.open <replace-with-connection-info>\r\n"
        "Cmd1.ActiveConnection = Con1 \r\n"
        "STMT = \"call p(?,?,?)\"\r\n"
        "Cmd1.commandtext = STMT\r\n"
        "\r\nCmd1.Parameters.Append Cmd1.CreateParameter(\"P0\",adInteger,adParamInput,4)\r\n"
        "Cmd1.Parameters(\"P0\").numericscale = 0\r\nCmd1.Parameters(\"P0\").Precision = 10\r\n"
        "Cmd1.Parameters(\"P0\").Attributes = 64"
        "\r\nCmd1.Parameters.Append Cmd1.CreateParameter(\"P1\",adVarChar,adParamOutput,20)\r\n"
        "Cmd1.Parameters(\"P1\").numericscale = 0\r\nCmd1.Parameters(\"P1\").Precision = 0\r\n"
        "Cmd1.Parameters(\"P1\").Attributes = 64"
        "\r\nCmd1.Parameters.Append Cmd1.CreateParameter(\"P2\",adNumeric,adParamInputOutput,19)\r\n"
        "Cmd1.Parameters(\"P2\").numericscale = 2\r\nCmd1.Parameters(\"P2\").Precision = 11\r\n"
        "Cmd1.Parameters(\"P2\").Attributes = 80"
        "\r\nCmd1.Parameters.Append Cmd1.CreateParameter(\"P3\",adInteger,adParamReturnValue,4)\r\n"
        "Cmd1.Parameters(\"P3\").numericscale = 0\r\nCmd1.Parameters(\"P3\").Precision = 10\r\n"
        "Cmd1.Parameters(\"P3\").Attributes = 0"
        "\r\n\r\n'Following are the values statements for the parameters\r\n"
        "\r\nCmd1.Parameters(\"P0\").Value = <parmvalue>"
        "\r\nCmd1.Parameters(\"P2\").Value = <parmvalue>");
    // Direction 0 is used by none of the parameters above, yet it still has a name.
    EXPECT_EQ(StatementCodeText::directionName(0), "adParamUnknown");
}

// --- the commands of the window

TEST_F(frmDocumentStatementCommandsTest, BreakStatementForVBOpensTheLinesInACodeWindow)
{
    setScript("select 1;\nselect name\n  from t\n  where name <> 'x;y';\nselect 3;", 2);
    trigger("mnuStatementWrapVB");
    const QList<CodeWindow *> windows = codeWindows();
    ASSERT_EQ(windows.size(), 1);
    EXPECT_EQ(windows[0]->editor()->text(),
        "Dim Stmt as String\r\nStmt = \"\"\r\nSTMT = STMT & \"select name\" & vbCrLf\r\n"
        "STMT = STMT & \"  from t\" & vbCrLf\r\nSTMT = STMT & \"  where name <> 'x;y'\"\r\n");
    // No line of the script is left marked after the command.
    EXPECT_EQ(doc->editor()->markedLine(), -1);
}

// Break Statement takes the statement that F5 runs (GetSqlStmt): a script
// without ";" is that statement whole, and where F5 finds none, or one it
// refuses, Break Statement says the same and opens no window.
TEST_F(frmDocumentStatementCommandsTest, BreakStatementTakesTheStatementF5RunsAndOpensNoWindowWithout)
{
    // The text that both F5 and Break Statement give when there is no statement.
    const char *noStatement
        = "Ensure that 1) you have a statement in the editor and 2) the statement is ended with a ';' character";
    const struct
    {
        const char *name;
        const char *script;
        int caretLine;
        // The code window's text; nullptr: no window.
        const char *code;
        const char *errOperation;
        const char *errDescription;
    } cases[] = {
        { "no ';' at all", "SELECT * FROM pt", 0,
            "Dim Stmt as String\r\nStmt = \"\"\r\nSTMT = STMT & \"SELECT * FROM pt\"\r\n", "", "" },
        { "no ';', two lines and a comment", "select name\n  -- why\n  from t\n", 2,
            "Dim Stmt as String\r\nStmt = \"\"\r\nSTMT = STMT & \"select name\" & vbCrLf\r\n"
            "STMT = STMT & \"  -- why\" & vbCrLf\r\nSTMT = STMT & \"  from t\"\r\n",
            "", "" },
        { "blanks only", "   \n\t", 0, nullptr, "No Statement", noStatement },
        { "comments only", "-- a note\n/* and another */", 1, nullptr, "No Statement", noStatement },
        { "a comment left open", "/* select 1", 0, nullptr, "No Statement", noStatement },
        { "the last of several without ';'", "select 1;\nselect 2", 1, nullptr, "Parse Error",
            "Statement not terminated" },
        { "below the last statement", "select 1;\n\n-- done", 2, nullptr, "No Statement", noStatement },
        { "two on the caret line", "select 1; select 2;", 0, nullptr, "Parse Error", "Multiple statements on line." },
        { "an unclosed string", "select 'abc\nfrom t;", 0, nullptr, "Parse Error", "Unclosed string" },
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.name);
        // Windows and errors from the previous case are cleared, so the counts and texts below
        // belong to this case alone.
        for (CodeWindow *w : codeWindows())
            delete w;
        ErrDisplay::unload();
        setScript(QString::fromUtf8(c.script), c.caretLine);
        // F5's pick is taken first and its error captured. The error display is then cleared so
        // the trigger's error is measured on its own.
        const QString f5 = doc->GetSqlStmt();
        const QString f5Operation = errOperation();
        const QString f5Description = errDescription();
        ErrDisplay::unload();

        trigger("mnuStatementWrapVB");
        EXPECT_EQ(errOperation(), QString::fromUtf8(c.errOperation));
        EXPECT_EQ(errDescription(), QString::fromUtf8(c.errDescription));
        EXPECT_EQ(doc->editor()->markedLine(), -1);
        const QList<CodeWindow *> windows = codeWindows();
        // A window opens exactly when F5 found a statement; an empty F5 result goes with no
        // window.
        if (c.code) {
            ASSERT_EQ(windows.size(), 1);
            EXPECT_EQ(windows[0]->editor()->text(), QString::fromUtf8(c.code));
            EXPECT_FALSE(f5.isEmpty());
        } else {
            EXPECT_TRUE(windows.isEmpty());
            EXPECT_TRUE(f5.isEmpty());
        }
        // Break Statement leaves the same error as F5, or the same empty one.
        EXPECT_EQ(f5Operation, errOperation());
        EXPECT_EQ(f5Description, errDescription());
    }
}

// A ";" inside a literal, a delimited name or a comment ends no statement: a
// script holding such a statement and no ";" that ends one is that statement
// whole, for every command that takes the statement at the cursor.
TEST_F(frmDocumentStatementCommandsTest, ASemicolonInALiteralANameOrACommentEndsNoStatementInAnyCommand)
{
    // The second column's name "a;b" lets a delimited name hold a ';' in the third script.
    ASSERT_TRUE(db->execAll({ "create table pt (x integer, \"a;b\" varchar(10))", "insert into pt values (1, 'v')" }));
    QList<AdoRecordsetPtr> exported;
    QList<AdoRecordsetPtr> paged;
    QObject owner;
    // Fakes stand in for the hand-off windows, so their items are enabled and what they receive
    // can be counted. The registrations are tied to owner, which lives until the test ends.
    Windows::registerFactory<IExportWizard>(
        [&exported]() -> IExportWizard * { return new FakeExportWizard(exported); }, &owner);
    Windows::registerFactory<IPageWizard>([&paged]() -> IPageWizard * { return new FakePageWizard(paged); }, &owner);
    Windows::registerFactory<IBrowse3dSetup>([]() -> IBrowse3dSetup * { return new FakeBrowseSetup; }, &owner);
    Windows::registerFactory<ICrossTabWindow>([]() -> ICrossTabWindow * { return nullptr; }, &owner);
    // Only registered, so that the item is offered; the parse or the drawing
    // may fail afterwards, but not for want of a statement.
    Windows::registerFactory<IQueryDiagram>([]() -> IQueryDiagram * { return nullptr; }, &owner);
    // Holds the XML export's output file; the scripted prompt answers the save dialog with a path
    // inside it.
    QTemporaryDir dir;
    ScriptedUserPrompt prompt;

    // Searches column 1 of the history grid from row 1 on; row 0 is not searched.
    auto historyHas = [this](const char *action) {
        for (int r = 1; r < doc->history().rowCount(); ++r) {
            if (doc->history().cellText(r, 1) == QLatin1String(action))
                return true;
        }
        return false;
    };
    const struct
    {
        const char *item;
        // Whether the command took the statement and did its work.
        std::function<bool()> done;
    } commands[] = {
        { "mnuStatementExecute", [&] { return historyHas("Complete") && !historyHas("Error"); } },
        { "mnuStatementExecuteAll", [&] { return historyHas("Complete") && historyHas("End Batch"); } },
        { "mnuStatementWrapVB",
            [&] { return codeWindows().size() == 1 && codeWindows()[0]->editor()->text().contains("FROM pt"); } },
        { "mnuStatementClass", [&] { return QGuiApplication::clipboard()->text().contains("private _x "); } },
        // No parameters: nothing to generate, and nothing to complain of.
        { "mnuStatementCreateADO", [&] { return codeWindows().isEmpty(); } },
        { "mnuStatmentExportXML", [&] { return readFile(dir.filePath("out.XML")).contains("<z:row "); } },
        { "mnuStatementExportWizard", [&] { return exported.size() == 1; } },
        { "mnuStatementCreateASP", [&] { return paged.size() == 1; } },
        { "mnuStatement3DCreate", [&] { return bool(FakeBrowseSetup::shown); } },
        { "mnuStatementDiagramCurrent",
            [&] { return doc->panelText(3) != "Grabbing Statement..." && errOperation() != "No Statement"; } },
    };
    // Each script holds a ';' only inside a literal, a delimited name or a comment, and none has
    // an ending ';'.
    const char *scripts[] = {
        "SELECT 'a;b' AS x FROM pt",
        "SELECT x FROM pt -- see; later",
        "SELECT \"a;b\", x FROM pt",
        "SELECT x FROM pt /* ; */",
        "SELECT x\n  -- a note; and more\n  FROM pt WHERE 'a;b' <> \"a;b\"",
    };
    for (const char *script : scripts) {
        for (const auto &c : commands) {
            SCOPED_TRACE(std::string(script) + " / " + c.item);
            // Everything a command leaves behind is cleared first: windows, errors, history,
            // clipboard, the XML file, the fake lists and any cross-tab setup still open. This way
            // each check sees only this command's work.
            for (CodeWindow *w : codeWindows())
                delete w;
            ErrDisplay::unload();
            doc->ClearLog();
            QGuiApplication::clipboard()->setText("before");
            QFile::remove(dir.filePath("out.XML"));
            exported.clear();
            paged.clear();
            // Canceling an open cross-tab setup releases the runner it holds before the next
            // command runs.
            if (FakeBrowseSetup::shown)
                FakeBrowseSetup::shown->cancel();
            FakeBrowseSetup::shown = nullptr;
            // Only the XML export asks for a file, so only it gets a scripted save path.
            if (QString(c.item) == "mnuStatmentExportXML")
                prompt.chooseSave(dir.filePath("out.XML"));
            setScript(QString::fromUtf8(script), 0);
            EXPECT_TRUE(ServerReading::isWholeTextStatement(doc->editor()->text()));
            // The diagram item is offered as the menu opens.
            emit doc->statementMenu()->aboutToShow();

            trigger(c.item);
            // Every command must be free of a parse error. The diagram command alone may still
            // fail in its parse or drawing, so for it a non-empty error is allowed.
            EXPECT_NE(errOperation(), "Parse Error") << errDescription().toStdString();
            if (QString(c.item) != "mnuStatementDiagramCurrent") {
                EXPECT_EQ(errOperation(), "") << errDescription().toStdString();
            }
            EXPECT_TRUE(c.done());
        }
    }
    // The last cross-tab setup opened in the loop is canceled so it holds no runner afterwards.
    if (FakeBrowseSetup::shown)
        FakeBrowseSetup::shown->cancel();

    // A ";" that ends a statement still counts, wherever the others lie.
    for (const char *ended : { "SELECT 'a;b' FROM pt;", "SELECT x FROM pt; -- see; later", "/* ; */ SELECT x FROM pt;",
             "; SELECT x FROM pt" }) {
        // A leading ';', as in the last text, also keeps the text from being taken whole.
        EXPECT_FALSE(ServerReading::isWholeTextStatement(QString::fromUtf8(ended))) << ended;
    }
    // Nothing but comments is no statement, whatever ";" they hold.
    EXPECT_FALSE(ServerReading::isWholeTextStatement("/* ; */"));
    EXPECT_FALSE(ServerReading::isWholeTextStatement("-- ;"));
}

TEST_F(frmDocumentStatementCommandsTest, NetClassDescribesTheColumnsAndRefusesAFailedPrepare)
{
    QClipboard *clipboard = QGuiApplication::clipboard();
    clipboard->setText("before");
    // Column types come from the prepared statement. Table t's id integer, amt double and name
    // varchar(20) give integer, double and string fields, and the statement appears as VB lines
    // without its ';'.
    setScript("select id, amt, name from t;", 0);
    trigger("mnuStatementClass");
    const QString text = clipboard->text();
    EXPECT_TRUE(text.startsWith("Public Class xxxxxxx\r\n\r\n\r\nprivate _id  as integer\r\n")) << text.toStdString();
    EXPECT_TRUE(text.contains("private _amt  as double\r\n"));
    EXPECT_TRUE(text.contains("private _name  as string \r\n"));
    EXPECT_TRUE(text.contains("STMT = STMT & \"select id, amt, name from t\"\r\n"));
    EXPECT_TRUE(text.endsWith("End Property\r\nEnd Class"));

    // A script without ";" is the statement, as F5 takes it.
    clipboard->setText("before");
    setScript("select id from t", 0);
    trigger("mnuStatementClass");
    EXPECT_TRUE(clipboard->text().contains("private _id  as integer\r\n")) << clipboard->text().toStdString();
    EXPECT_TRUE(clipboard->text().contains("STMT = STMT & \"select id from t\"\r\n"));

    clipboard->setText("before");
    // A column that does not exist fails the prepare. The clipboard keeps "before", and the error
    // description names the column.
    setScript("select nosuch from t;", 0);
    trigger("mnuStatementClass");
    EXPECT_EQ(clipboard->text(), "before");
    EXPECT_EQ(errOperation(), "Statement Prepare");
    EXPECT_TRUE(errDescription().contains("nosuch")) << errDescription().toStdString();
}

TEST_F(frmDocumentStatementCommandsTest, AdoParameterDeclarationsForEachParameterOrNothing)
{
    // The delimited name "id" comes out with doubled quotes inside the single STMT = line. Both
    // "?" placeholders become input parameters P0 and P1, each with a Value line at the end.
    setScript("select * from t where \"id\" = ? and name = ?;", 0);
    trigger("mnuStatementCreateADO");
    ASSERT_EQ(codeWindows().size(), 1);
    const QString code = codeWindows()[0]->editor()->text();
    EXPECT_TRUE(code.contains("STMT = \"select * from t where \"\"id\"\" = ? and name = ?\"\r\n"))
        << code.toStdString();
    EXPECT_TRUE(code.contains("Cmd1.CreateParameter(\"P0\","));
    EXPECT_TRUE(code.contains("Cmd1.CreateParameter(\"P1\","));
    EXPECT_TRUE(code.contains(",adParamInput,"));
    EXPECT_TRUE(code.endsWith("\r\nCmd1.Parameters(\"P0\").Value = <parmvalue>\r\nCmd1.Parameters(\"P1\").Value = "
                              "<parmvalue>"));
    EXPECT_EQ(doc->editor()->markedLine(), -1);

    // With no placeholder, no new window opens and no error is raised. The count stays at the one
    // window left from the first trigger.
    setScript("select * from t;", 0);
    trigger("mnuStatementCreateADO");
    EXPECT_EQ(codeWindows().size(), 1);
    EXPECT_EQ(errOperation(), "");
}
