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
#include "HostValueDomain.h"
#include "OdbcExec.h"
#include "ResultsTestHelpers.h"
#include "RunnerWindows.h"
#include "ScratchLibrary.h"
#include "ScriptedUserPrompt.h"
#include "ValueDomainChecks.h"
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

using valuedomain::CLocale;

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

// The library of this process's tests, made anew for each test with the
// table of the domain in it.
QString library()
{
    return scratchlibrary::name(QStringLiteral("HV"));
}

QString tableName()
{
    return library() + QStringLiteral(".VALS");
}

const valuedomain::Domain &domain()
{
    static const valuedomain::Domain d { HostValueDomain::columns(), HostValueDomain::values() };
    return d;
}

bool makeTable(const QString &connectionString, QString *error)
{
    OdbcExec ex(connectionString);
    if (!ex.connected()) {
        *error = ex.lastError();
        return false;
    }
    if (!scratchlibrary::make(ex, library())) {
        *error = ex.lastError();
        return false;
    }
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
    scratchlibrary::drop(ex, library());
}

QString selectAll()
{
    return QStringLiteral("SELECT * FROM %1 ORDER BY K").arg(tableName());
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

    void checkWindow(DataWindow *w) { valuedomain::checkWindow(w, domain()); }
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
    const QString procedure = library() + QStringLiteral(".HVP");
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
    valuedomain::checkPropertySheet(w, *source, domain());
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
        const QStringList headings = CrossTabHostTest::headings(w);
        // Its values in the column's order, the NULL of every other row first.
        QStringList expected { HostValueDomain::nullText() };
        QList<std::pair<int, QString>> mine; // the value's row (K), its heading
        for (int k = 0; k < values.size(); ++k)
            if (name == QLatin1String(values[k].column))
                mine << std::make_pair(k + 1, valuedomain::Domain::heading(values[k]));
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
    QList<int> rows;
    for (int k = 0; k < HostValueDomain::values().size(); ++k)
        rows << k;
    valuedomain::checkSavedRecordset(m_con, selectAll(), m_dir.filePath(QStringLiteral("values.xml")), domain(), rows);
}

// The wizard calls a procedure only when the user exports, asking first, and
// another export runs the procedure again, which may change data: it asks
// again, and exports again only on Yes.
TEST_F(HostValuesExportTest, AnotherExportOfAProcedureCallAsksBeforeCallingItAgain)
{
    const CLocale c;
    QObject registrations;
    RunnerWindows::registerWindows(&registrations);
    const QString procedure = library() + QStringLiteral(".HVE");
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

// The host's moments: TIME and DATE, and the timestamps, whose types but
// TIMESTAMP(0) have digits of a second.
valuedomain::Moments hostMoments(const QString &column)
{
    valuedomain::Moments m;
    m.moment = column == u"T" || column == u"D" || column.startsWith(u"TS");
    m.timestamp = column.startsWith(u"TS");
    m.fraction = m.moment && column != u"TS0";
    return m;
}

TEST_F(HostValuesExportTest, EveryExportTypeWritesEveryValueOrSaysWhyNot)
{
    const CLocale c;
    valuedomain::checkExports(m_con, selectAll(), QDir(m_dir.path()), domain(), hostMoments);
}
