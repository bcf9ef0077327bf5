// The host's value domain (tests/support/HostValueDomain.h), every value of it
// through every path the program shows or writes it by: the result grid of a
// query and of a CALL's result set, its copy as text and as an HTML table, its
// print, the parameter property sheet, the cross-tab as a heading, and all
// fifteen export types, each file read back by a reader that shares no code
// with the program. The values come from the host stand-in through ODBC, in a
// table of one column per DB2 type and one row per value (the row's other
// columns NULL, so every column shows NULL too).
#include "CrossTabTestHelpers.h"
#include "DataWindowClipboard.h"
#include "DataWindowInfoCommands.h"
#include "ExportRun.h"
#include "ExportTableStructure.h"
#include "ExportTypeList.h"
#include "ExportValueChecks.h"
#include "G.h"
#include "HostValueDomain.h"
#include "IsamReadBack.h"
#include "IsamTarget.h"
#include "OdbcExec.h"
#include "OpenWidgets.h"
#include "PrintDoc.h"
#include "PrintPreview.h"
#include "ResultCellText.h"
#include "ResultsTestHelpers.h"
#include "RunnerWindows.h"
#include "ScriptedUserPrompt.h"
#include "WizExport3.h"
#include <ombRuntime/AdoCommand.h>
#include <ombRuntime/AdoConnection.h>
#include <ombRuntime/AdoFields.h>
#include <ombRuntime/AdoRecordset.h>
#include <ombRuntime/DbNull.h>
#include <ombRuntime/Progress.h>
#include <ombRuntime/ResultCursor.h>
#include <ombRuntime/ResultRow.h>

#include <QAction>
#include <QClipboard>
#include <QComboBox>
#include <QDir>
#include <QGuiApplication>
#include <QLabel>
#include <QLineEdit>
#include <QLocale>
#include <QMimeData>
#include <QPushButton>
#include <QTabWidget>
#include <QTemporaryDir>
#include <QTest>
#include <gtest/gtest.h>

#include <cstdlib>
#include <ctime>

using namespace exportchecks;

namespace {

// A local clock that skips an hour in March (the domain's skipped-hour
// timestamp falls in it): set before anything reads the zone.
[[maybe_unused]] const bool berlinClock = [] {
    qputenv("TZ", "Europe/Berlin");
    tzset();
    return true;
}();

using HostValueDomain::Kept;
using HostValueDomain::Value;

// The table of the domain in DEMOLIB, made anew for each test of this process.
QString tableName()
{
    return QStringLiteral("DEMOLIB.HV%1").arg(QCoreApplication::applicationPid());
}

// What the stand-in gives of the value, as the grid shows it.
QString shows(const Value &v)
{
    return QString::fromUtf8(v.standInShows ? v.standInShows : v.shows);
}

int columnIndex(const QString &name)
{
    const QList<HostValueDomain::Column> &cols = HostValueDomain::columns();
    for (int i = 0; i < cols.size(); ++i)
        if (name == QLatin1String(cols[i].name))
            return i + 1; // after K
    return -1;
}

bool makeTable(const QString &connectionString, QString *error)
{
    OdbcExec ex(connectionString);
    if (!ex.connected()) {
        *error = ex.lastError();
        return false;
    }
    ex.execAll({ QStringLiteral("DROP TABLE %1").arg(tableName()) });
    QStringList defs { QStringLiteral("K INTEGER NOT NULL") };
    for (const HostValueDomain::Column &c : HostValueDomain::columns())
        defs << QStringLiteral("%1 %2").arg(QLatin1String(c.name), QLatin1String(c.type));
    QStringList sql { QStringLiteral("CREATE TABLE %1 (%2)").arg(tableName(), defs.join(QStringLiteral(", "))) };
    const QList<Value> &values = HostValueDomain::values();
    for (int k = 0; k < values.size(); ++k)
        sql << QStringLiteral("INSERT INTO %1 (K, %2) VALUES (%3, %4)")
                   .arg(tableName(), QLatin1String(values[k].column))
                   .arg(k + 1)
                   .arg(QString::fromUtf8(values[k].sql));
    if (!ex.execAll(sql)) {
        *error = ex.lastError();
        return false;
    }
    return true;
}

void dropTable(const QString &connectionString)
{
    OdbcExec ex(connectionString);
    ex.execAll({ QStringLiteral("DROP TABLE %1").arg(tableName()) });
}

QString selectAll()
{
    return QStringLiteral("SELECT * FROM %1 ORDER BY K").arg(tableName());
}

// Every value's grid texts under the C locale: ISO dates and times.
class CLocale
{
public:
    CLocale() { QLocale::setDefault(QLocale::c()); }
    ~CLocale() { QLocale::setDefault(m_saved); }
    CLocale(const CLocale &) = delete;
    CLocale &operator=(const CLocale &) = delete;

private:
    QLocale m_saved;
};

// The one open preview's document, or null.
PrintDoc *printedDocument()
{
    const QList<PrintPreview *> previews = openWindows<PrintPreview>();
    return previews.size() == 1 ? &previews[0]->VP() : nullptr;
}

} // namespace

class HostValuesWindowTest : public DataWindowHostTest
{
protected:
    void SetUp() override
    {
        DataWindowHostTest::SetUp();
        if (IsSkipped() || HasFailure())
            return;
        QString error;
        ASSERT_TRUE(makeTable(connectionString(), &error)) << error.toStdString();
    }
    void TearDown() override
    {
        closeAll<PrintPreview>();
        closeAll<G>();
        DataWindowHostTest::TearDown();
        if (!IsSkipped())
            dropTable(connectionString());
    }

    // Each value of the domain in the window's grid, copied and printed as the
    // grid shows it; every other cell of its row "#NULL#".
    void checkWindow(DataWindow *w)
    {
        ASSERT_TRUE(w);
        omb::FlexGrid *g = w->grid();
        const QList<Value> &values = HostValueDomain::values();
        ASSERT_EQ(g->rows() - 1, values.size());
        const int columns = int(HostValueDomain::columns().size());
        for (int k = 0; k < values.size(); ++k) {
            const Value &v = values[k];
            SCOPED_TRACE(v.label);
            const int c = g->colIndex(QString::fromLatin1(v.column));
            ASSERT_GE(c, 0);
            EXPECT_EQ(g->textMatrix(k + 1, c), shows(v));
            for (int o = 0; o < columns; ++o) {
                const int other = g->colIndex(QString::fromLatin1(HostValueDomain::columns()[o].name));
                if (other != c) {
                    EXPECT_EQ(g->textMatrix(k + 1, other), HostValueDomain::nullText())
                        << HostValueDomain::columns()[o].name;
                }
            }
            // Copy: the cell alone.
            g->select(k + 1, c, k + 1, c);
            w->menuAction("mnuEditCopy")->trigger();
            EXPECT_EQ(QGuiApplication::clipboard()->text(), shows(v));
        }
        // The whole grid as an HTML table: each cell escaped, never changed.
        g->select(1, 1, g->rows() - 1, g->cols() - 1);
        ScriptedUserPrompt prompt;
        prompt.answer(UserPrompt::Ok);
        w->menuAction("mnuEditHTMLCopy")->trigger();
        const QMimeData *data = QGuiApplication::clipboard()->mimeData();
        ASSERT_TRUE(data);
        for (const Value &v : values)
            EXPECT_TRUE(data->html().contains("<td>" + shows(v).toHtmlEscaped() + "</td>")) << v.label;

        // Print: the print document holds each value's whole text.
        w->toolbarButton("Print")->trigger();
        PrintDoc *doc = printedDocument();
        ASSERT_TRUE(doc);
        for (const Value &v : values)
            EXPECT_TRUE(doc->find(shows(v), 1, 0, true, false).found()) << v.label << " is not printed whole";
        closeAll<PrintPreview>();
    }
};

TEST_F(HostValuesWindowTest, EveryValueShowsCopiesAndPrintsAsTheHostGivesIt)
{
    const CLocale c;
    DataWindow *w = runQuery(selectAll(), 250).window;
    checkWindow(w);
}

// A procedure's result set: the same values through a CALL.
TEST_F(HostValuesWindowTest, EveryValueOfACallsResultSetShowsAsTheHostGivesIt)
{
    const CLocale c;
    const QString procedure = QStringLiteral("DEMOLIB.HVP%1").arg(QCoreApplication::applicationPid());
    OdbcExec ex(connectionString());
    ASSERT_TRUE(ex.execAll({ QStringLiteral("CREATE PROCEDURE %1 () LANGUAGE SQL DYNAMIC RESULT SETS 1 BEGIN "
                                            "DECLARE C1 CURSOR WITH RETURN FOR %2; OPEN C1; END")
                                 .arg(procedure, selectAll()) }))
        << ex.lastError().toStdString();
    DataWindow *w = runQuery(QStringLiteral("CALL %1()").arg(procedure), 250).window;
    checkWindow(w);
    ex.execAll({ QStringLiteral("DROP PROCEDURE %1").arg(procedure) });
}

// The end of the day in the user's own locale: never a clock's midnight.
TEST_F(HostValuesWindowTest, TheEndOfTheDayShowsAs24InEveryLocale)
{
    const QLocale saved;
    for (const QLocale &l : { QLocale(QLocale::English, QLocale::UnitedStates),
             QLocale(QLocale::German, QLocale::Germany), QLocale(QLocale::French, QLocale::France) }) {
        QLocale::setDefault(l);
        SCOPED_TRACE(l.name().toStdString());
        DataWindow *w
            = runQuery(QStringLiteral("SELECT T FROM %1 WHERE T IS NOT NULL ORDER BY K").arg(tableName()), 250).window;
        ASSERT_TRUE(w);
        const QStringList texts = columnTexts(w, "T");
        ASSERT_EQ(texts.size(), 3);
        EXPECT_TRUE(texts[2].startsWith(QLatin1String("24"))) << texts[2].toStdString();
        EXPECT_NE(texts[2], texts[0]) << "the end of the day shows as its start";
        EXPECT_FALSE(texts.contains(ResultCellText::errorText()));
    }
    QLocale::setDefault(saved);
}

// The parameter list of the property sheet: each value bound (and returned)
// shows as the grid shows it.
TEST_F(HostValuesWindowTest, ThePropertySheetListsEveryValueAsTheGridShowsIt)
{
    const CLocale c;
    DataWindow *w = runQuery(selectAll(), 250).window;
    ASSERT_TRUE(w);
    auto source = AdoRecordset::create();
    source->setCursorLocation(adUseClient);
    const std::shared_ptr<AdoConnection> con = Session::instance().MainConnection();
    con->Errors().Clear();
    source->Open(selectAll(), con);
    // Every digit of a DECIMAL(63) comes whole into the buffer made for the
    // column: nothing is cut (01004) and read again on the way.
    for (const AdoError &e : con->Errors())
        EXPECT_NE(e.SQLState(), QLatin1String("01004")) << e.Description().toStdString();
    auto bound = AdoRecordset::create();
    for (const char *name :
        { "ParmNum", "Name", "Type", "TextType", "NumericScale", "Precision", "Size", "Value", "ReturnVal" })
        bound->Fields().Append(name, adVariant);
    bound->Open();
    const QList<Value> &values = HostValueDomain::values();
    for (int k = 0; k < values.size(); ++k, source->MoveNext()) {
        const int col = columnIndex(QString::fromLatin1(values[k].column));
        bound->AddNew();
        bound->Fields().Item(0).setValue(k + 1);
        bound->Fields().Item(1).setValue(QString::fromLatin1(values[k].label));
        bound->Fields().Item(7).setValue(source->fieldExactValue(col));
        bound->Fields().Item(8).setValue(source->fieldExactValue(col));
        bound->Update();
    }
    w->infoCommands().noteBoundParameters(bound);
    w->menuAction("mnuDWParmInformation")->trigger();
    const QList<G *> sheets = openWindows<G>();
    ASSERT_EQ(sheets.size(), 1);
    const omb::FlexGrid *pg = sheets[0]->grid();
    for (int k = 0; k < values.size(); ++k) {
        SCOPED_TRACE(values[k].label);
        EXPECT_EQ(pg->textMatrix(k + 1, 7), shows(values[k]));
        EXPECT_EQ(pg->textMatrix(k + 1, 8), shows(values[k]));
    }
}

// The cross-tab: each column of the domain as the X axis, its values the
// column headings (in order, NULL first), each heading as the domain says.
class HostValuesCrossTabTest : public crosstabtest::CrossTabHostTest
{
protected:
    void SetUp() override
    {
        CrossTabHostTest::SetUp();
        if (IsSkipped() || HasFatalFailure())
            return;
        QString error;
        ASSERT_TRUE(makeTable(connectionString(), &error)) << error.toStdString();
    }
    void TearDown() override
    {
        CrossTabHostTest::TearDown();
        if (!IsSkipped())
            dropTable(connectionString());
    }
};

TEST_F(HostValuesCrossTabTest, EveryValueHeadsItsColumn)
{
    const CLocale c;
    const QList<Value> &values = HostValueDomain::values();
    for (const HostValueDomain::Column &column : HostValueDomain::columns()) {
        SCOPED_TRACE(column.name);
        const QString name = QString::fromLatin1(column.name);
        f3dBrowse *w = browse(QStringLiteral("SELECT %1, 'ALL' AS GRP, K FROM %2 ORDER BY K").arg(name, tableName()), 0,
            name, QStringLiteral("GRP"), QString(), { QStringLiteral("K") });
        ASSERT_NE(w, nullptr) << errors.join("; ").toStdString();
        QStringList headings;
        for (int col = 1; col < w->grid()->cols() - 1; ++col)
            headings << w->grid()->textMatrix(0, col);
        // Its values in the column's order, the NULL of every other row first.
        QStringList expected { HostValueDomain::nullText() };
        QList<std::pair<int, QString>> mine; // the value's row (K), its heading
        for (int k = 0; k < values.size(); ++k)
            if (name == QLatin1String(values[k].column))
                mine << std::make_pair(k + 1,
                    values[k].standInHeading ? QString::fromUtf8(values[k].standInHeading)
                        : values[k].heading  ? QString::fromUtf8(values[k].heading)
                                             : shows(values[k]));
        for (const auto &m : mine)
            EXPECT_TRUE(headings.contains(m.second))
                << m.second.toStdString() << " is not a heading of " << headings.join(" | ").toStdString();
        EXPECT_EQ(headings.size(), mine.size() + 1) << headings.join(" | ").toStdString();
        // Each value's own sum of K is its row: the value kept apart from every other.
        for (const auto &m : mine) {
            const int col = int(headings.indexOf(m.second)) + 1;
            if (col > 0) {
                EXPECT_EQ(w->grid()->textMatrix(1, col), QString::number(m.first)) << m.second.toStdString();
            }
        }
        crosstabtest::subWindowOf(w)->close();
        crosstabtest::flushDeletes();
    }
}

// The cross-tab's raw sums of each number column: each value summed alone
// (its row's column), and the column's total, every digit (BIGINT's largest
// and smallest make -1, where their doubles make 0).
TEST_F(HostValuesCrossTabTest, EveryNumberSumsWithEveryDigit)
{
    const CLocale c;
    const QList<Value> &values = HostValueDomain::values();
    const QMap<QString, QString> totals {
        { QStringLiteral("BI"), QStringLiteral("-1") },
        { QStringLiteral("DEC"),
            QStringLiteral("1,000,000,000,000,000,000,000,000,000,000,000,000,000,000,000,000,000") },
        { QStringLiteral("NUM"), QStringLiteral("10") },
        { QStringLiteral("DF"), QStringLiteral("NaN") },
    };
    for (const QString &name : { QStringLiteral("BI"), QStringLiteral("DEC"), QStringLiteral("DEC0"),
             QStringLiteral("NUM"), QStringLiteral("DF") }) {
        SCOPED_TRACE(name.toStdString());
        f3dBrowse *w = browse(QStringLiteral("SELECT K, 'ALL' AS GRP, %1 FROM %2 ORDER BY K").arg(name, tableName()), 0,
            QStringLiteral("K"), QStringLiteral("GRP"), QString(), { name });
        ASSERT_NE(w, nullptr) << errors.join("; ").toStdString();
        const omb::FlexGrid *g = w->grid();
        ASSERT_EQ(g->cols(), values.size() + 2);
        for (int k = 0; k < values.size(); ++k) {
            if (name != QLatin1String(values[k].column))
                continue;
            SCOPED_TRACE(values[k].label);
            ASSERT_TRUE(values[k].summed);
            EXPECT_EQ(g->textMatrix(0, k + 1), QString::number(k + 1));
            EXPECT_EQ(g->textMatrix(1, k + 1), QString::fromUtf8(values[k].summed));
        }
        if (totals.contains(name)) {
            EXPECT_EQ(g->textMatrix(1, g->cols() - 1), totals.value(name));
        }
        crosstabtest::subWindowOf(w)->close();
        crosstabtest::flushDeletes();
    }
}

// Every export type, each value read back from the written file.
class HostValuesExportTest : public HostOdbcTest
{
protected:
    struct NoStop : Progress
    {
        void step(qint64, qint64) override { }
        bool cancelled() const override { return false; }
    };

    void SetUp() override
    {
        HostOdbcTest::SetUp();
        if (IsSkipped() || HasFailure())
            return;
        QString error;
        ASSERT_TRUE(makeTable(connectionString(), &error)) << error.toStdString();
        m_con = AdoConnection::create();
        m_con->Open(connectionString());
    }
    void TearDown() override
    {
        if (m_con && m_con->State())
            m_con->Close();
        if (!IsSkipped())
            dropTable(connectionString());
    }

    AdoConnectionPtr m_con;
    QTemporaryDir m_dir;
};

// The saved recordset ("Output XML Recordset"): each value in the form its
// declared type reads, checked by the independent reader, and opened again
// each shows as it showed before the save.
TEST_F(HostValuesExportTest, TheSavedRecordsetKeepsEveryValue)
{
    const CLocale c;
    const QString file = m_dir.filePath(QStringLiteral("values.xml"));
    {
        AdoRecordsetPtr rs = AdoRecordset::create();
        rs->setCursorLocation(adUseClient);
        rs->Open(selectAll(), m_con);
        rs->Save(file, adPersistXML);
        rs->Close();
    }
    const IsamReadBack x = IsamReadBack::file(QStringLiteral("xml"), file);
    ASSERT_TRUE(x.failure.isEmpty()) << x.failure.toStdString();
    const QList<Value> &values = HostValueDomain::values();
    ASSERT_EQ(x.rows.size(), values.size());
    AdoRecordsetPtr rs = AdoRecordset::create();
    rs->Open(file, nullptr, adOpenUnspecified, adLockUnspecified, adCmdFile);
    for (int k = 0; k < values.size(); ++k, rs->MoveNext()) {
        SCOPED_TRACE(values[k].label);
        ASSERT_FALSE(rs->Eof());
        const int col = columnIndex(QString::fromLatin1(values[k].column));
        EXPECT_EQ(ResultCellText::text(rs->fieldExactValue(col)), shows(values[k]));
    }
}

// The wizard calls a procedure only when the user exports, asking first, and
// another export runs the procedure again, which may change data: it asks
// again, and exports again only on Yes.
TEST_F(HostValuesExportTest, AnotherExportOfAProcedureCallAsksBeforeCallingItAgain)
{
    const CLocale c;
    QObject registrations;
    RunnerWindows::registerWindows(&registrations);
    const QString procedure = QStringLiteral("DEMOLIB.HVE%1").arg(QCoreApplication::applicationPid());
    OdbcExec ex(connectionString());
    ASSERT_TRUE(ex.execAll({ QStringLiteral("CREATE PROCEDURE %1 () LANGUAGE SQL DYNAMIC RESULT SETS 1 BEGIN "
                                            "DECLARE C1 CURSOR WITH RETURN FOR SELECT K, T FROM %2 WHERE T IS NOT "
                                            "NULL ORDER BY K; OPEN C1; END")
                                 .arg(procedure, tableName()) }))
        << ex.lastError().toStdString();
    const AdoCommandPtr call = AdoCommand::create();
    call->setActiveConnection(m_con);
    call->setCommandText(QStringLiteral("CALL %1()").arg(procedure));
    auto *w = new WizExport3;
    w->Show();
    w->SetupCall(call);
    const auto exportTo = [&](const QString &table) {
        w->findChild<QComboBox *>(QStringLiteral("Combo2"))->setCurrentIndex(14);
        w->findChild<QLineEdit *>(QStringLiteral("txtTable"))->setText(table);
        w->findChild<QLineEdit *>(QStringLiteral("TargetFileName"))->setText(m_dir.path());
        w->findChild<QTabWidget *>(QStringLiteral("SSTab1"))->setCurrentIndex(WizExport3::SetupTable);
        QTest::mouseClick(w->findChild<QPushButton *>(QStringLiteral("cmdExport")), Qt::LeftButton);
    };
    const auto lines = [&](const QString &table) {
        return IsamReadBack::file(QStringLiteral("text"), m_dir.filePath(table + QStringLiteral(".txt")));
    };
    {
        ScriptedUserPrompt prompt;
        prompt.answer(UserPrompt::Yes);
        exportTo(QStringLiteral("FIRST"));
        ASSERT_EQ(prompt.questions().size(), 1);
        EXPECT_TRUE(prompt.questions()[0].text.contains(QLatin1String("calls the procedure")));
    }
    EXPECT_EQ(w->counts().written, 3);
    // The end of the day as the host gives it, in the file.
    EXPECT_EQ(lines(QStringLiteral("FIRST")).column(1),
        QStringList({ QStringLiteral("00:00:00"), QStringLiteral("23:59:59"), QStringLiteral("24:00:00") }));
    {
        ScriptedUserPrompt prompt;
        prompt.answer(UserPrompt::No);
        exportTo(QStringLiteral("KEPT"));
        ASSERT_EQ(prompt.questions().size(), 1);
        EXPECT_TRUE(prompt.questions()[0].text.contains(QLatin1String("calls the procedure again")));
        EXPECT_FALSE(QFile::exists(m_dir.filePath(QStringLiteral("KEPT.txt"))));
    }
    {
        ScriptedUserPrompt prompt;
        prompt.answer(UserPrompt::Yes);
        exportTo(QStringLiteral("AGAIN"));
        EXPECT_EQ(prompt.questions().size(), 1);
        EXPECT_EQ(w->counts().written, 3);
        EXPECT_EQ(lines(QStringLiteral("AGAIN")).rows, lines(QStringLiteral("FIRST")).rows);
    }
    delete w;
    ex.execAll({ QStringLiteral("DROP PROCEDURE %1").arg(procedure) });
}

namespace {

struct TargetEntry
{
    const char *entry;
    const char *reader;
    unsigned family;
    Keeps keeps;
    int fractionDigits; // of a time or timestamp the target writes: 12 all the grid shows, 3 milliseconds
};

const TargetEntry kTargets[] = {
    { "Text;", "text", HostValueDomain::Text, Keeps::Text, 12 },
    { "HTML Export;", "html", HostValueDomain::Html, Keeps::Text, 12 },
    { "Access", "sqlite", HostValueDomain::Sqlite, Keeps::Binary, 12 },
    { "dBASE III;", "dbf", HostValueDomain::Dbase, Keeps::Digits, 3 },
    { "dBASE IV;", "dbf", HostValueDomain::Dbase, Keeps::Digits, 3 },
    { "dBASE 5.0;", "dbf", HostValueDomain::Dbase, Keeps::Digits, 3 },
    { "Paradox 3.x;", "px", HostValueDomain::Paradox34, Keeps::Binary, 3 },
    { "Paradox 4.x;", "px", HostValueDomain::Paradox34, Keeps::Binary, 3 },
    { "Paradox 5.x;", "px", HostValueDomain::Paradox5, Keeps::Binary, 3 },
    { "Excel 3.0;", "xlsx", HostValueDomain::Xlsx, Keeps::Binary, 3 },
    { "Excel 4.0;", "xlsx", HostValueDomain::Xlsx, Keeps::Binary, 3 },
    { "Excel 5.0;", "xlsx", HostValueDomain::Xlsx, Keeps::Binary, 3 },
    { "Excel 8.0;", "xlsx", HostValueDomain::Xlsx, Keeps::Binary, 3 },
    { "Lotus WK1;", "wk1", HostValueDomain::Lotus, Keeps::Binary, 12 },
    { "Lotus WK3;", "wk3", HostValueDomain::Lotus, Keeps::Binary, 12 },
};

// How the domain says the targets of `family` keep the value: nothing where
// they write the grid's text (as far as their types keep it).
std::optional<Kept> keptBy(const Value &v, unsigned family)
{
    for (const Kept &k : v.kept)
        if (k.families & family)
            return k;
    return std::nullopt;
}

// The double a value's text is, where it is a number (NaN and the infinities too).
std::optional<double> numberOf(const QString &text)
{
    if (text == u"NaN")
        return std::nan("");
    if (text == u"Infinity" || text == u"-Infinity")
        return text.startsWith(u'-') ? -HUGE_VAL : HUGE_VAL;
    if (!decimalOf(text))
        return std::nullopt;
    bool ok = false;
    const double d = text.toDouble(&ok);
    return ok ? std::optional<double>(d) : std::nullopt;
}

} // namespace

TEST_F(HostValuesExportTest, EveryExportTypeWritesEveryValueOrSaysWhyNot)
{
    const CLocale c;
    const QList<Value> &values = HostValueDomain::values();
    const QStringList entries = ExportTypeList::wizardEntries();
    ASSERT_EQ(entries.size(), 15);
    for (const TargetEntry &target : kTargets) {
        const QString entryName = QString::fromLatin1(target.entry);
        SCOPED_TRACE(target.entry);
        const int entry = int(entries.indexOf(entryName));
        ASSERT_GE(entry, 0);
        const QString name = QStringLiteral("HV%1").arg(entry);
        const QString reader = QString::fromLatin1(target.reader);
        exportchecks::NewTarget made = exportchecks::newTarget(QDir(m_dir.path()), entry, entryName, name, reader);
        ASSERT_TRUE(made.target) << made.error.toStdString();
        const QString &file = made.file;
        IsamTarget *t = made.target.get();

        AdoRecordsetPtr rs = AdoRecordset::create();
        rs->setCacheSize(250);
        rs->Open(selectAll(), m_con);
        ResultCursor cursor(rs);
        QList<IsamColumn> columns;
        for (const ExportTableStructure::Line &l : ExportTableStructure::linesFor(cursor.fields()))
            columns << ExportTableStructure::columnFor(l);
        ASSERT_TRUE(t->createTable(name, columns)) << t->error().toStdString();
        ExportRun run(cursor, *t);
        QMap<int, ExportRun::FailedRow> listed; // by the value's index
        run.rowFailed = [&](const ExportRun::FailedRow &f) { listed[int(f.sourceRow - 1)] = f; };
        NoStop progress;
        ASSERT_EQ(int(run.run(progress)), int(ExportRun::Outcome::Complete)) << run.failure().toStdString();
        EXPECT_EQ(run.counts().written, values.size()) << "every row is written";
        EXPECT_EQ(run.counts().failed, 0);
        const IsamReadBack back = IsamReadBack::file(reader, file, reader == u"sqlite" ? name : QString());
        ASSERT_TRUE(back.failure.isEmpty()) << back.failure.toStdString();
        ASSERT_EQ(back.rows.size(), values.size());

        for (int k = 0; k < values.size(); ++k) {
            const Value &v = values[k];
            SCOPED_TRACE(v.label);
            const int col = columnIndex(QString::fromLatin1(v.column));
            const QString got = back.rows[k].value(col);
            const QString grid = shows(v);
            const std::optional<Kept> kept = keptBy(v, target.family);
            if (kept && kept->note) {
                // Written otherwise, and said so, naming the value.
                EXPECT_TRUE(listed.contains(k) && listed[k].written) << "written without a word";
                EXPECT_TRUE(listed.value(k).reason.contains(QString::fromUtf8(kept->note)))
                    << listed.value(k).reason.toStdString();
                EXPECT_TRUE(listed.value(k).reason.contains(grid)
                    || listed.value(k).reason.contains(QString(grid).replace(u'T', u' ')))
                    << "the note does not name " << grid.toStdString() << ": " << listed.value(k).reason.toStdString();
            } else {
                EXPECT_FALSE(listed.contains(k)) << listed.value(k).reason.toStdString();
            }
            QString want = grid;
            if (kept)
                want = kept->readBack ? QString::fromUtf8(kept->readBack) : QString();
            const QString column = QString::fromLatin1(v.column);
            const bool moment = column == u"T" || column == u"D" || column.startsWith(u"TS");
            if (kept && !kept->readBack) {
                EXPECT_TRUE(got == IsamReadBack::nullText() || got.isEmpty())
                    << "the field holds " << got.toStdString();
            } else if (moment && !kept) {
                // A worksheet shows milliseconds by column: wherever the column's type has digits of a second.
                const bool columnFormat = reader == u"xlsx" && column != u"TS0";
                const QString moved = keptMoment(want, target.fractionDigits, columnFormat, column.startsWith(u"TS"));
                EXPECT_EQ(got, moved);
            } else {
                EXPECT_TRUE(sameValue(want, numberOf(want), got, target.keeps))
                    << "wrote " << got.toStdString() << " for " << want.toStdString();
            }
            for (int o = 1; o < back.rows[k].size(); ++o) {
                if (o != col) {
                    EXPECT_TRUE(back.rows[k][o] == IsamReadBack::nullText() || back.rows[k][o].isEmpty())
                        << back.columns.value(o).toStdString() << " " << back.rows[k][o].toStdString();
                }
            }
        }
    }
}
