#include "CodeEditor.h"
#include "CodeWindow.h"
#include "EditorTestHelpers.h"
#include "ErrDisplay.h"
#include "IBrowse3dSetup.h"
#include "ICrossTabWindow.h"
#include "IExportWizard.h"
#include "IPageWizard.h"
#include "IQueryDiagram.h"
#include "OdbcExec.h"
#include "RunnerWindows.h"
#include "SQLStmtRunner.h"
#include "ScopedSession.h"
#include "ScriptedUserPrompt.h"
#include "SmallDisk.h"
#include "SqliteOdbcTest.h"
#include "StatementCodeText.h"
#include "frmDocument.h"
#include "frmDocumentStatementCommands.h"
#include "frmDocumentStatusBar.h"
#include <ombODBC400/odbccon.h>
#include <ombODBC400/odbcenv.h>
#include <ombRuntime/AdoConnection.h>
#include <ombRuntime/AdoRecordset.h>
#include <ombRuntime/Windows.h>

#include <QApplication>
#include <QClipboard>
#include <QFile>
#include <QLineEdit>
#include <QMenu>
#include <QPlainTextEdit>
#include <QPointer>
#include <QPushButton>
#include <QTemporaryDir>
#include <QTest>
#include <QXmlStreamReader>
#include <gtest/gtest.h>

#include <csignal>
#include <pwd.h>
#include <sys/inotify.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

namespace {

QList<CodeWindow *> codeWindows()
{
    QList<CodeWindow *> out;
    for (QWidget *w : QApplication::topLevelWidgets())
        if (auto *c = qobject_cast<CodeWindow *>(w))
            out << c;
    return out;
}

QString readFile(const QString &path)
{
    QFile f(path);
    return f.open(QIODevice::ReadOnly) ? QString::fromUtf8(f.readAll()) : QString();
}

} // namespace

// --- the generated texts

TEST(StatementCodeTextTest, BasicLinesKeepTheStatementsLinesQuotesAndLiterals)
{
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
    for (const auto &c : cases)
        EXPECT_EQ(StatementCodeText::vbLines(QString::fromUtf8(c.statement)), QString::fromUtf8(c.expected))
            << c.statement;
}

TEST(StatementCodeTextTest, ClassTypeWordsByAdoType)
{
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
    const QString code = StatementCodeText::adoParameterCode("STMT = \"call p(?,?,?)\"",
        { { 3, 1, 4, 0, 10, 64 }, { 200, 2, 20, 0, 0, 64 }, { 131, 3, 19, 2, 11, 80 }, { 3, 4, 4, 0, 10, 0 } });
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
    EXPECT_EQ(StatementCodeText::directionName(0), "adParamUnknown");
}

// --- the commands of the window

namespace {

class FakeExportWizard : public IExportWizard
{
public:
    explicit FakeExportWizard(QList<AdoRecordsetPtr> &given)
        : m_given(given)
    {
    }
    void SetupExport(const AdoRecordsetPtr &rs) override { m_given << rs; }
    void Show() override { delete this; }
    QList<AdoRecordsetPtr> &m_given;
};

class FakePageWizard : public IPageWizard
{
public:
    explicit FakePageWizard(QList<AdoRecordsetPtr> &given)
        : m_given(given)
    {
    }
    void SetupPage(const AdoCommandPtr &, const AdoRecordsetPtr &rs) override { m_given << rs; }
    void Show() override { delete this; }
    QList<AdoRecordsetPtr> &m_given;
};

// A cross-tab setup that is answered by the test: it keeps the runner, as the real one does.
class FakeBrowseSetup : public QObject, public IBrowse3dSetup
{
public:
    void setHandlers(std::function<void()> configured, std::function<void()> canceled) override
    {
        m_configured = std::move(configured);
        m_canceled = std::move(canceled);
    }
    void SetupScreen(const AdoRecordsetPtr &rs, const std::shared_ptr<SQLStmtRunner> &runner) override
    {
        m_rs = rs;
        m_runner = runner;
    }
    void Show() override { shown = this; }
    int browseType() const override { return 0; }
    QString xField() const override { return QStringLiteral("id"); }
    QString yField() const override { return QStringLiteral("name"); }
    QString zField() const override { return QString(); }
    QStringList aggregateFields() const override { return { QStringLiteral("amt") }; }
    void Unload() override
    {
        m_runner.reset();
        deleteLater();
    }
    QObject *qobject() override { return this; }
    void cancel()
    {
        auto canceled = m_canceled;
        m_runner.reset();
        canceled();
        deleteLater();
    }
    static inline QPointer<FakeBrowseSetup> shown;

private:
    std::function<void()> m_configured, m_canceled;
    AdoRecordsetPtr m_rs;
    std::shared_ptr<SQLStmtRunner> m_runner;
};

class frmDocumentStatementCommandsTest : public SqliteOdbcTest
{
protected:
    void SetUp() override
    {
        SqliteOdbcTest::SetUp();
        RunnerWindows::registerWindows(&registrations);
        ErrDisplay::unload();
        db = std::make_unique<OdbcExec>(connectionString());
        ASSERT_TRUE(db->execAll({ "create table t (id integer, amt double, name varchar(20))",
            "insert into t values (1, 2.5, 'a \"quoted\" name')", "insert into t values (2, 3, 'b')" }));
        const AdoConnectionPtr main = AdoConnection::create();
        main->Open(connectionString());
        session->setMainConnection(main);
        auto env = std::make_shared<odbcenv>();
        env->Sql_Init();
        auto odbc = std::make_shared<odbccon>();
        ASSERT_TRUE(odbc->DriverConnect(env, nullptr, connectionString(), 0));
        session->setOdbcConnection(env, odbc);
        doc = std::make_unique<frmDocument>();
        doc->show();
    }
    void TearDown() override
    {
        for (CodeWindow *w : codeWindows())
            delete w;
        doc.reset();
        // The connection and its environment hold each other until it is disconnected.
        if (const std::shared_ptr<odbccon> odbc = session->MainOdbcConnection())
            odbc->Disconnect();
        session->setOdbcConnection(nullptr, nullptr);
        if (session->MainConnection()->State())
            session->MainConnection()->Close();
        ErrDisplay::unload();
        db.reset();
        SqliteOdbcTest::TearDown();
    }
    void setScript(const QString &text, int caretLine)
    {
        doc->editor()->setText(text);
        doc->editor()->setCaret(caretLine, 0);
    }
    void trigger(const char *name)
    {
        QAction *a = doc->menuAction(QString::fromLatin1(name));
        ASSERT_TRUE(a) << name;
        doc->statementCommands()->refreshAvailability();
        ASSERT_TRUE(a->isEnabled()) << name;
        a->trigger();
    }
    QObject registrations;
    ScopedSession session;
    std::unique_ptr<OdbcExec> db;
    std::unique_ptr<frmDocument> doc;
};

} // namespace

TEST_F(frmDocumentStatementCommandsTest, BreakStatementForVBOpensTheLinesInACodeWindow)
{
    setScript("select 1;\nselect name\n  from t\n  where name <> 'x;y';\nselect 3;", 2);
    trigger("mnuStatementWrapVB");
    const QList<CodeWindow *> windows = codeWindows();
    ASSERT_EQ(windows.size(), 1);
    EXPECT_EQ(windows[0]->editor()->text(),
        "Dim Stmt as String\r\nStmt = \"\"\r\nSTMT = STMT & \"select name\" & vbCrLf\r\n"
        "STMT = STMT & \"  from t\" & vbCrLf\r\nSTMT = STMT & \"  where name <> 'x;y'\"\r\n");
    EXPECT_EQ(doc->editor()->markedLine(), -1);
}

// Break Statement takes the statement that F5 runs (GetSqlStmt): a script
// without ";" is that statement whole, and where F5 finds none, or one it
// refuses, Break Statement says the same and opens no window.
TEST_F(frmDocumentStatementCommandsTest, BreakStatementTakesTheStatementF5RunsAndOpensNoWindowWithout)
{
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
        for (CodeWindow *w : codeWindows())
            delete w;
        ErrDisplay::unload();
        setScript(QString::fromUtf8(c.script), c.caretLine);
        const QString f5 = doc->GetSqlStmt();
        const QString f5Operation = errOperation();
        const QString f5Description = errDescription();
        ErrDisplay::unload();

        trigger("mnuStatementWrapVB");
        EXPECT_EQ(errOperation(), QString::fromUtf8(c.errOperation));
        EXPECT_EQ(errDescription(), QString::fromUtf8(c.errDescription));
        EXPECT_EQ(doc->editor()->markedLine(), -1);
        const QList<CodeWindow *> windows = codeWindows();
        if (c.code) {
            ASSERT_EQ(windows.size(), 1);
            EXPECT_EQ(windows[0]->editor()->text(), QString::fromUtf8(c.code));
            EXPECT_FALSE(f5.isEmpty());
        } else {
            EXPECT_TRUE(windows.isEmpty());
            EXPECT_TRUE(f5.isEmpty());
        }
        EXPECT_EQ(f5Operation, errOperation());
        EXPECT_EQ(f5Description, errDescription());
    }
}

// A ";" inside a literal, a delimited name or a comment ends no statement: a
// script holding such a statement and no ";" that ends one is that statement
// whole, for every command that takes the statement at the cursor.
TEST_F(frmDocumentStatementCommandsTest, ASemicolonInALiteralANameOrACommentEndsNoStatementInAnyCommand)
{
    ASSERT_TRUE(db->execAll({ "create table pt (x integer, \"a;b\" varchar(10))", "insert into pt values (1, 'v')" }));
    QList<AdoRecordsetPtr> exported;
    QList<AdoRecordsetPtr> paged;
    QObject owner;
    Windows::registerFactory<IExportWizard>(
        [&exported]() -> IExportWizard * { return new FakeExportWizard(exported); }, &owner);
    Windows::registerFactory<IPageWizard>([&paged]() -> IPageWizard * { return new FakePageWizard(paged); }, &owner);
    Windows::registerFactory<IBrowse3dSetup>([]() -> IBrowse3dSetup * { return new FakeBrowseSetup; }, &owner);
    Windows::registerFactory<ICrossTabWindow>([]() -> ICrossTabWindow * { return nullptr; }, &owner);
    // Only registered, so that the item is offered; the parse or the drawing
    // may fail afterwards, but not for want of a statement.
    Windows::registerFactory<IQueryDiagram>([]() -> IQueryDiagram * { return nullptr; }, &owner);
    QTemporaryDir dir;
    ScriptedUserPrompt prompt;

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
            for (CodeWindow *w : codeWindows())
                delete w;
            ErrDisplay::unload();
            doc->ClearLog();
            QGuiApplication::clipboard()->setText("before");
            QFile::remove(dir.filePath("out.XML"));
            exported.clear();
            paged.clear();
            if (FakeBrowseSetup::shown)
                FakeBrowseSetup::shown->cancel();
            FakeBrowseSetup::shown = nullptr;
            if (QString(c.item) == "mnuStatmentExportXML")
                prompt.chooseSave(dir.filePath("out.XML"));
            setScript(QString::fromUtf8(script), 0);
            EXPECT_TRUE(frmDocument::isWholeTextStatement(doc->editor()->text()));
            // The diagram item is offered as the menu opens.
            emit doc->statementMenu()->aboutToShow();

            trigger(c.item);
            EXPECT_NE(errOperation(), "Parse Error") << errDescription().toStdString();
            if (QString(c.item) != "mnuStatementDiagramCurrent") {
                EXPECT_EQ(errOperation(), "") << errDescription().toStdString();
            }
            EXPECT_TRUE(c.done());
        }
    }
    if (FakeBrowseSetup::shown)
        FakeBrowseSetup::shown->cancel();

    // A ";" that ends a statement still counts, wherever the others lie.
    for (const char *ended : { "SELECT 'a;b' FROM pt;", "SELECT x FROM pt; -- see; later", "/* ; */ SELECT x FROM pt;",
             "; SELECT x FROM pt" }) {
        EXPECT_FALSE(frmDocument::isWholeTextStatement(QString::fromUtf8(ended))) << ended;
    }
    // Nothing but comments is no statement, whatever ";" they hold.
    EXPECT_FALSE(frmDocument::isWholeTextStatement("/* ; */"));
    EXPECT_FALSE(frmDocument::isWholeTextStatement("-- ;"));
}

TEST_F(frmDocumentStatementCommandsTest, NetClassDescribesTheColumnsAndRefusesAFailedPrepare)
{
    QClipboard *clipboard = QGuiApplication::clipboard();
    clipboard->setText("before");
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
    setScript("select nosuch from t;", 0);
    trigger("mnuStatementClass");
    EXPECT_EQ(clipboard->text(), "before");
    EXPECT_EQ(errOperation(), "Statement Prepare");
    EXPECT_TRUE(errDescription().contains("nosuch")) << errDescription().toStdString();
}

TEST_F(frmDocumentStatementCommandsTest, AdoParameterDeclarationsForEachParameterOrNothing)
{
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

    setScript("select * from t;", 0);
    trigger("mnuStatementCreateADO");
    EXPECT_EQ(codeWindows().size(), 1);
    EXPECT_EQ(errOperation(), "");
}

TEST_F(frmDocumentStatementCommandsTest, OutputXmlRecordsetWritesQueriesOnlyAndKeepsTheOldFileOnFailure)
{
    QTemporaryDir dir;
    const QString target = dir.filePath("out.XML");
    {
        QFile old(target);
        ASSERT_TRUE(old.open(QIODevice::WriteOnly));
        old.write("old");
    }
    ScriptedUserPrompt prompt;
    setScript("select id, name from t order by id;", 0);
    prompt.chooseSave(target);
    trigger("mnuStatmentExportXML");
    ASSERT_EQ(prompt.fileDialogs().size(), 1);
    EXPECT_EQ(prompt.fileDialogs()[0].title, "Save As");
    EXPECT_EQ(prompt.fileDialogs()[0].filter, "XML Files (*.XML)|*.XML");
    const QString xml = readFile(target);
    EXPECT_TRUE(xml.contains("rs:data")) << xml.toStdString();
    EXPECT_TRUE(xml.contains("a &quot;quoted&quot; name") || xml.contains("a \"quoted\" name"));
    EXPECT_EQ(xml.count("<z:row "), 2);

    // A statement that fails leaves the file as it was; so does a cancel.
    setScript("select nosuch from t;", 0);
    prompt.chooseSave(target);
    trigger("mnuStatmentExportXML");
    EXPECT_EQ(errOperation(), "Output XML Recordset");
    EXPECT_EQ(readFile(target), xml);
    setScript("select id from t;", 0);
    prompt.cancelSave();
    trigger("mnuStatmentExportXML");
    EXPECT_EQ(readFile(target), xml);
    EXPECT_EQ(QDir(dir.path()).entryList(QDir::Files), QStringList({ "out.XML" })) << "no partial file is left";

    // An UPDATE is not run and no dialog is shown.
    setScript("update t set name = 'changed';", 0);
    const qsizetype dialogs = prompt.fileDialogs().size();
    trigger("mnuStatmentExportXML");
    EXPECT_EQ(errOperation(), "User Error");
    EXPECT_EQ(prompt.fileDialogs().size(), dialogs);
    EXPECT_EQ(db->scalar("select count(*) from t where name = 'changed'").toInt(), 0);
}

namespace {

// The attributes of every z:row as a strict XML 1.0 reader reads them; the
// error text instead when the document is not well formed.
QList<QXmlStreamAttributes> strictRows(const QByteArray &xml, QString *error)
{
    QList<QXmlStreamAttributes> rows;
    QXmlStreamReader reader(xml);
    while (!reader.atEnd()) {
        if (reader.readNext() == QXmlStreamReader::StartElement && reader.qualifiedName() == QLatin1String("z:row"))
            rows << reader.attributes();
    }
    if (reader.hasError())
        *error = reader.errorString();
    return rows;
}

QByteArray fileBytes(const QString &path)
{
    QFile f(path);
    return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray();
}

} // namespace

TEST_F(frmDocumentStatementCommandsTest, OutputXmlRecordsetIsStrictXmlWhateverTheValuesHold)
{
    // Values XML 1.0 cannot hold, beside ones it can, each in a row of its own.
    const struct
    {
        const char *sql; // an SQLite expression for the value
        QString value; // what the row's attribute must read back as
        bool escaped;
    } cases[] = {
        { "'plain <&> \"text\"'", QStringLiteral("plain <&> \"text\""), false },
        { "'tab' || char(9) || 'lf' || char(10) || 'cr' || char(13)", QStringLiteral("tab\tlf\ncr\r"), false },
        { "'back\\slash'", QStringLiteral("back\\slash"), false },
        { "'a' || char(1) || 'b' || char(31)", QStringLiteral("a\\u0001b\\u001f"), true },
        { "char(12) || 'x\\y'", QStringLiteral("\\u000cx\\\\y"), true },
        { "char(65535) || char(128512)", QStringLiteral("\\uffff") + QString::fromUtf8("\xF0\x9F\x98\x80"), true },
    };
    ASSERT_TRUE(db->exec("create table odd (k integer, v varchar(40))"));
    int k = 0;
    for (const auto &c : cases)
        ASSERT_TRUE(db->exec(QStringLiteral("insert into odd values (%1, %2)").arg(++k).arg(QString::fromUtf8(c.sql))))
            << c.sql;

    QTemporaryDir dir;
    const QString target = dir.filePath("odd.XML");
    ScriptedUserPrompt prompt;
    setScript("select k, v from odd order by k;", 0);
    prompt.chooseSave(target);
    trigger("mnuStatmentExportXML");
    EXPECT_TRUE(errOperation().isEmpty()) << errOperation().toStdString();
    const QByteArray xml = fileBytes(target);
    QString error;
    const QList<QXmlStreamAttributes> rows = strictRows(xml, &error);
    ASSERT_TRUE(error.isEmpty()) << error.toStdString() << "\n" << xml.toStdString();
    ASSERT_EQ(rows.size(), int(std::size(cases)));
    EXPECT_TRUE(xml.contains("xmlns:omb=\"urn:schemas-ombrix:escaped\""));
    for (int i = 0; i < rows.size(); ++i) {
        SCOPED_TRACE(cases[i].sql);
        EXPECT_EQ(rows[i].value("v").toString(), cases[i].value);
        EXPECT_EQ(rows[i].value("omb:escaped").toString(), cases[i].escaped ? "v" : "");
        EXPECT_EQ(rows[i].value("k").toString(), QString::number(i + 1));
    }

    // A NUL, which the driver here does not deliver, from a recordset of the program's own.
    auto own = AdoRecordset::create();
    own->Fields().Append(QStringLiteral("v"), adVarWChar, 40, adFldIsNullable);
    own->Open();
    own->AddNew();
    own->Fields().Item(0).setValue(QStringLiteral("nul") + QChar(0) + QStringLiteral("after"));
    own->Update();
    const QString ownFile = dir.filePath("own.XML");
    own->Save(ownFile);
    const QList<QXmlStreamAttributes> ownRows = strictRows(fileBytes(ownFile), &error);
    ASSERT_TRUE(error.isEmpty()) << error.toStdString();
    ASSERT_EQ(ownRows.size(), 1);
    EXPECT_EQ(ownRows[0].value("v").toString(), "nul\\u0000after") << "the value is not cut at the NUL";
    EXPECT_EQ(ownRows[0].value("omb:escaped").toString(), "v");

    // A result without such values is written as before, without the namespace.
    const QString plain = dir.filePath("plain.XML");
    setScript("select k, v from odd where k <= 3 order by k;", 0);
    prompt.chooseSave(plain);
    trigger("mnuStatmentExportXML");
    const QByteArray plainXml = fileBytes(plain);
    EXPECT_FALSE(plainXml.contains("omb:")) << plainXml.toStdString();
    EXPECT_TRUE(strictRows(plainXml, &error).size() == 3 && error.isEmpty()) << error.toStdString();
}

TEST_F(frmDocumentStatementCommandsTest, OutputXmlRecordsetOnAFullDiskKeepsTheOldFile)
{
    SmallDisk disk(QStringLiteral("64k"));
    if (!disk.mounted())
        GTEST_SKIP() << disk.reason().toStdString();
    const QString target = disk.filePath("out.XML");
    {
        QFile old(target);
        ASSERT_TRUE(old.open(QIODevice::WriteOnly));
        old.write("the old file");
    }
    // About 200 KB of rows: more than the disk holds.
    ASSERT_TRUE(db->exec("create table big (n integer, filler varchar(200))"));
    ASSERT_TRUE(db->exec("insert into big values (1, replace(hex(zeroblob(100)), '0', 'x'))"));
    for (int i = 0; i < 11; ++i)
        ASSERT_TRUE(db->exec("insert into big select n + (select count(*) from big), filler from big"));
    ASSERT_EQ(db->scalar("select count(*) from big").toInt(), 2048);
    ScriptedUserPrompt prompt;
    setScript("select n, filler from big;", 0);
    prompt.chooseSave(target);
    trigger("mnuStatmentExportXML");
    EXPECT_EQ(errOperation(), "Output XML Recordset");
    EXPECT_TRUE(errDescription().contains("No space left on device")) << errDescription().toStdString();
    EXPECT_EQ(fileBytes(target), "the old file");
    EXPECT_EQ(QDir(disk.path()).entryList(QDir::Files | QDir::Hidden), QStringList({ "out.XML" }))
        << "no partial file is left";
}

// In a folder everyone may write (sticky, as /tmp), another user waits for a
// temporary's name to be let go and puts a link there to a folder only root may
// enter. The save writes into its own temporary and never lets its name go: no
// link is ever followed, and every save succeeds.
TEST_F(frmDocumentStatementCommandsTest, OutputXmlRecordsetNeverWritesWhereALinkPutMeanwhileLeads)
{
    if (::geteuid() != 0)
        GTEST_SKIP() << "a second user's links need root to set up";
    const passwd *nobody = ::getpwnam("nobody");
    ASSERT_TRUE(nobody);
    QTemporaryDir locked; // 0700: root's alone
    QTemporaryDir drop;
    ASSERT_EQ(::chmod(QFile::encodeName(drop.path()).constData(), 01777), 0);
    const QByteArray lure = QFile::encodeName(locked.filePath("lured.XML"));
    const QByteArray folder = QFile::encodeName(drop.path());
    int ready[2];
    ASSERT_EQ(::pipe(ready), 0);
    const pid_t planter = ::fork();
    ASSERT_GE(planter, 0);
    if (planter == 0) {
        // As "nobody": a link at every name of the folder the moment it goes.
        if (::setgid(nobody->pw_gid) != 0 || ::setuid(nobody->pw_uid) != 0)
            ::_exit(2);
        const int watch = ::inotify_init1(IN_CLOEXEC);
        if (watch < 0 || ::inotify_add_watch(watch, folder.constData(), IN_DELETE | IN_MOVED_FROM) < 0)
            ::_exit(3);
        [[maybe_unused]] const ssize_t told = ::write(ready[1], "r", 1);
        alignas(inotify_event) char events[64 * 1024];
        for (;;) {
            const ssize_t n = ::read(watch, events, sizeof events);
            for (ssize_t at = 0; n > 0 && at < n;) {
                const auto *event = reinterpret_cast<const inotify_event *>(events + at);
                if (event->len > 0) {
                    [[maybe_unused]] const int rc
                        = ::symlink(lure.constData(), (folder + '/' + event->name).constData());
                }
                at += ssize_t(sizeof(inotify_event) + event->len);
            }
        }
    }
    ::close(ready[1]);
    char c = 0;
    ASSERT_EQ(::read(ready[0], &c, 1), 1) << "the other user's watch did not start";
    ::close(ready[0]);
    ScriptedUserPrompt prompt;
    setScript("select id, name from t order by id;", 0);
    const QString target = drop.filePath("export.XML");
    for (int i = 0; i < 20; ++i) {
        prompt.chooseSave(target);
        trigger("mnuStatmentExportXML");
    }
    ::kill(planter, SIGKILL);
    ::waitpid(planter, nullptr, 0);
    EXPECT_EQ(errOperation(), "") << errDescription().toStdString();
    EXPECT_EQ(readFile(target).count("<z:row "), 2);
    EXPECT_TRUE(QDir(locked.path()).entryList(QDir::Files | QDir::Hidden).isEmpty())
        << "a file was written where a link led";
}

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
        doc->statusBarControl()->setPanelText(3, QStringLiteral("before"));
        progress.clear();
        trigger(c.item);
        EXPECT_EQ(progress, QStringList({ "Executing!" })) << c.item;
        EXPECT_EQ(doc->panelText(3), "Ready!") << c.item;
    }
    EXPECT_EQ(exported.size(), 1);
    EXPECT_EQ(paged.size(), 1);
    ASSERT_TRUE(FakeBrowseSetup::shown);
    FakeBrowseSetup::shown->cancel();
    EXPECT_EQ(doc->panelText(3), "Ready!");

    // With a parameter the hand-off goes on in the parameter dialog's Bind, and ends idle there too.
    setScript("select id from t where id = ?;", 0);
    trigger("mnuStatementExportWizard");
    QWidget *dialog = nullptr;
    for (QWidget *w : QApplication::topLevelWidgets()) {
        if (w->objectName() == QLatin1String("fBindParms") && w->isVisible())
            dialog = w;
    }
    ASSERT_TRUE(dialog);
    EXPECT_NE(doc->panelText(3), "Ready!");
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
    doc->statementCommands()->refreshAvailability();
    EXPECT_FALSE(exportWizard->isEnabled());
    EXPECT_FALSE(page->isEnabled());
    EXPECT_FALSE(crossTab->isEnabled());
    EXPECT_FALSE(doc->menuAction("mnuStatementCreateReport")->isEnabled());

    QList<AdoRecordsetPtr> exported;
    QList<AdoRecordsetPtr> paged;
    {
        QObject owner;
        Windows::registerFactory<IExportWizard>(
            [&exported]() -> IExportWizard * { return new FakeExportWizard(exported); }, &owner);
        Windows::registerFactory<IPageWizard>(
            [&paged]() -> IPageWizard * { return new FakePageWizard(paged); }, &owner);
        setScript("select id from t;", 0);
        trigger("mnuStatementExportWizard");
        ASSERT_EQ(exported.size(), 1);
        EXPECT_EQ(exported[0]->Fields().Item(0).Name(), "id");
        EXPECT_EQ(doc->editor()->markedLine(), -1);
        trigger("mnuStatementCreateASP");
        EXPECT_EQ(paged.size(), 1);
        EXPECT_TRUE(doc->xx());

        // An empty script: the export wizard says so itself.
        setScript("  ", 0);
        trigger("mnuStatementExportWizard");
        EXPECT_EQ(errOperation(), "No Statement");
        EXPECT_EQ(exported.size(), 1);
    }
    doc->statementCommands()->refreshAvailability();
    EXPECT_FALSE(exportWizard->isEnabled());
    EXPECT_FALSE(page->isEnabled());
}
