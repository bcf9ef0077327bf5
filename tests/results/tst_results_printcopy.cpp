// Printing a result read only in part, and binary values, exact numbers,
// times and timestamps in the grid and its copies, on SQLite and on the host
// stand-in's PostgreSQL.
#include "DataWindowCommandsTest.h"
#include "PostedEvents.h"
#include "ResultsTestHelpers.h"

#include "FlexGridModel.h"

#include "OdbcExec.h"
#include "OpenWidgets.h"
#include "PrintDoc.h"
#include "PrintPreview.h"
#include "ScriptedUserPrompt.h"
#include "frmFetchRemaining.h"

#include <QClipboard>
#include <QDir>
#include <QLocale>
#include <QMimeData>
#include <QPushButton>
#include <QTest>
#include <gtest/gtest.h>

namespace {

// Whether the one open preview's document holds the text; false without one.
bool printed(const QString &text)
{
    const QList<PrintPreview *> previews = openWindows<PrintPreview>();
    return previews.size() == 1 && previews[0]->VP().find(text, 1, 0, true, true).found();
}

const QString kFetchQuestion
    = QStringLiteral("Only the first 249 records have been fetched. Fetch Remaining Records before printing?");

// Reads past the first batch of a result of `total` rows under each answer to
// the print's question: the rows in the grid and the rows printed.
template <typename Open> void expectPrintAsks(Open open, int total, const QString &last)
{
    const struct
    {
        UserPrompt::Answer answer;
        int rows; // in the grid afterwards
        bool preview;
    } cases[] = { { UserPrompt::Yes, total, true }, { UserPrompt::No, 249, true }, { UserPrompt::Cancel, 249, false } };
    for (const auto &c : cases) {
        SCOPED_TRACE(ScriptedUserPrompt::buttonName(c.answer).toStdString());
        DataWindow *w = open();
        ASSERT_TRUE(w);
        ScriptedUserPrompt prompt;
        prompt.answer(c.answer);
        w->toolbarButton("Print")->trigger();
        ASSERT_EQ(prompt.questions().size(), 1);
        const UserPrompt::Question q = prompt.questions()[0];
        EXPECT_EQ(q.text, kFetchQuestion);
        EXPECT_EQ(q.buttons, UserPrompt::Yes | UserPrompt::No | UserPrompt::Cancel);
        EXPECT_EQ(q.defaultButton, UserPrompt::Yes);
        EXPECT_EQ(w->cursor()->rowsRead(), c.rows);
        EXPECT_EQ(w->grid()->rows() - 1, c.rows);
        EXPECT_EQ(openWindows<PrintPreview>().size(), c.preview ? 1 : 0);
        if (c.preview) {
            EXPECT_TRUE(printed(QStringLiteral("k0249")));
            EXPECT_EQ(printed(last), c.rows == total);
        }
        closeAll<PrintPreview>();
        delete w;
        flushDeletes();
    }
}

class PrintHostTest : public DataWindowHostTest
{
protected:
    void TearDown() override
    {
        closeAll<PrintPreview>();
        DataWindowHostTest::TearDown();
    }
};

} // namespace

TEST_F(DataWindowCommandsTest, PrintOfAResultReadInPartAsksToFetchTheRestFirst)
{
    OdbcExec ex(connectionString());
    ASSERT_TRUE(ex.exec("create table many as with recursive c(x) as (select 1 union all select x + 1 from c "
                        "where x < 500) select x as n, printf('k%04d', x) as k from c"))
        << ex.lastError().toStdString();
    expectPrintAsks([this] { return open("select n, k from many order by n"); }, 500, "k0500");

    // A result read whole prints without a question.
    DataWindow *w = open("select n, k from many where n <= 249 order by n");
    ScriptedUserPrompt prompt;
    w->toolbarButton("Print")->trigger();
    EXPECT_TRUE(prompt.questions().isEmpty());
    EXPECT_TRUE(printed("k0249"));
}

TEST_F(DataWindowCommandsTest, PrintAfterAFetchTheUserStoppedPrintsNothing)
{
    OdbcExec ex(connectionString());
    ASSERT_TRUE(ex.exec("create table many as with recursive c(x) as (select 1 union all select x + 1 from c "
                        "where x < 2000) select x as n, printf('k%04d', x) as k from c"))
        << ex.lastError().toStdString();
    DataWindow *w = open("select n, k from many order by n");
    ASSERT_TRUE(w);
    w->setYieldInterval(0);
    // "Print" once more while the rest is being read (the progress dialog
    // is not modal) prints nothing and says why; then the user stops the read.
    bool printedDuringRead = false;
    w->setYieldHook([w, &printedDuringRead] {
        if (w->cursor()->rowsRead() >= 500 && !printedDuringRead) {
            printedDuringRead = true;
            w->toolbarButton("Print")->trigger();
        }
        if (w->cursor()->rowsRead() >= 1000 && w->fetchDialog())
            w->fetchDialog()->cancelButton()->click();
    });
    ScriptedUserPrompt prompt;
    prompt.answer(UserPrompt::Yes);
    prompt.answer(UserPrompt::Ok);
    w->toolbarButton("Print")->trigger();
    EXPECT_TRUE(w->cursor()->moreRows());
    EXPECT_LT(w->cursor()->rowsRead(), 2000);
    EXPECT_TRUE(openWindows<PrintPreview>().isEmpty());
    ASSERT_EQ(prompt.questions().size(), 2);
    EXPECT_EQ(prompt.questions()[1].text,
        "The remaining records are still being fetched. Print when Fetch Remaining Records has ended.");

    // Asked again, the rest is read and all of it printed.
    w->setYieldHook(nullptr);
    prompt.answer(UserPrompt::Yes);
    w->toolbarButton("Print")->trigger();
    EXPECT_EQ(w->cursor()->rowsRead(), 2000);
    EXPECT_TRUE(printed("k2000"));
}

TEST_F(PrintHostTest, PrintOfAResultReadInPartAsksToFetchTheRestFirst)
{
    expectPrintAsks(
        [] {
            return runQuery("select g as n, 'k' || lpad(g::text, 4, '0') as k from generate_series(1, 600) as x(g) "
                            "order by g",
                250)
                .window;
        },
        600, "k0600");
}

namespace {

// The grid's texts of column "b" and its copies as text and as HTML are the
// texts given: every binary value in hexadecimal, never its bytes decoded as
// text; every number and date with its digits.
void expectColumnShownAndCopied(DataWindow *w, const QStringList &hex)
{
    ASSERT_TRUE(w);
    omb::FlexGrid *g = w->grid();
    EXPECT_EQ(columnTexts(w, "b"), hex);
    const int b = g->colIndex("b");
    g->select(1, b, int(hex.size()), b);
    w->menuAction("mnuEditCopy")->trigger();
    EXPECT_EQ(QGuiApplication::clipboard()->text(), hex.join("\r\n"));

    ScriptedUserPrompt prompt;
    prompt.answer(UserPrompt::Ok);
    w->menuAction("mnuEditHTMLCopy")->trigger();
    const QMimeData *data = QGuiApplication::clipboard()->mimeData();
    ASSERT_TRUE(data);
    for (const QString &h : hex)
        EXPECT_TRUE(data->html().contains("<td>" + h + "</td>")) << h.left(40).toStdString();
    for (const QString &copied : { QGuiApplication::clipboard()->text(), data->html() }) {
        EXPECT_FALSE(copied.contains(QChar(0)));
        EXPECT_FALSE(copied.contains(QChar(QChar::ReplacementCharacter)));
    }
}

// The program's default colours, as start-up reads them from empty settings,
// for the windows opened while it lives: their pictures show what the user sees.
class DefaultColours
{
public:
    DefaultColours()
        : m_saved(Session::instance().options())
    {
        SessionOptions options = m_saved;
        options.RowColor1 = 16770017;
        options.RowColor2 = 16777215;
        options.FixedBackColor = 14737632;
        options.TotalRowBackColor = 14737632;
        Session::instance().setOptions(options);
    }
    ~DefaultColours() { Session::instance().setOptions(m_saved); }
    DefaultColours(const DefaultColours &) = delete;
    DefaultColours &operator=(const DefaultColours &) = delete;

private:
    SessionOptions m_saved;
};

// A picture of the window in artifacts/.
void saveScreenshot(DataWindow *w, int height, const QString &name)
{
    w->resize(700, height);
    handlePostedEvents();
    const QString dir = QDir::currentPath() + "/artifacts";
    QDir().mkpath(dir);
    EXPECT_TRUE(w->grab().save(dir + "/" + name));
}

} // namespace

TEST_F(DataWindowCommandsTest, BinaryValuesShowAndCopyAsHexadecimal)
{
    OdbcExec ex(connectionString());
    ASSERT_TRUE(ex.execAll({ "create table bin (k integer, i integer, b blob)",
        QStringLiteral("insert into bin values (1, 1.75, x'00ff41'), (2, 'not a number', x''), (3, 7, null), "
                       "(4, null, x'%1c328')")
            .arg(QString(600, QLatin1Char('0'))) }))
        << ex.lastError().toStdString();
    const QStringList hex = { "00ff41", "", "#NULL#", QString(600, QLatin1Char('0')) + "c328" };
    DataWindow *w = open("select k, i, b from bin order by k");
    ASSERT_TRUE(w);
    // SQLite keeps what it was given in an INTEGER column; the grid shows that.
    EXPECT_EQ(columnTexts(w, "i"), QStringList({ "1.75", "not a number", "7", "#NULL#" }));
    expectColumnShownAndCopied(w, hex);
    // Read value by value beside a long text.
    expectColumnShownAndCopied(open("select k, cast('x' as text) as t, b from bin order by k"), hex);
}

TEST_F(DataWindowHostTest, BinaryValuesShowAndCopyAsHexadecimal)
{
    const QStringList hex = { "00ff41", "", "#NULL#", QString("00c328").repeated(20000) };
    expectColumnShownAndCopied(runQuery("select k, b from (values (1, '\\x00ff41'::bytea), (2, ''::bytea), (3, null), "
                                        "(4, hextoraw(repeat('00c328', 20000)))) as v(k, b) order by k",
                                   250)
                                   .window,
        hex);
}

TEST_F(DataWindowCommandsTest, ExactNumbersShowAndCopyWithEveryDigit)
{
    // NUMERIC is a double column to SQLite's driver; an integer kept in it
    // shows and copies with every digit, the largest double and an infinity
    // as the numbers they are, a blob as hexadecimal. DECIMAL, which the
    // driver describes as text, shows its numbers the same way, and INTEGER
    // every digit of its 64 bits; all of them right-aligned as numbers.
    OdbcExec ex(connectionString());
    ASSERT_TRUE(ex.execAll({ "create table num (k integer, b numeric, i integer, d decimal(20,0))",
        "insert into num values (1, 123456789012345678, 1700000000123, 9e999), (2, 9e999, 4294967296, -9e999), "
        "(3, 1.7976931348623157e308, -5, 1.7976931348623157e308), (4, x'00ff', 9223372036854775807, 12), "
        "(5, -9223372036854775808, -9223372036854775808, -1.5)" }))
        << ex.lastError().toStdString();
    expectColumnShownAndCopied(open("select k, b from num order by k"),
        { "123456789012345678", "Infinity", "1.79769313486232E+308", "00ff", "-9223372036854775808" });
    const struct
    {
        const char *column;
        QStringList texts;
    } numbers[] = {
        { "i", { "1700000000123", "4294967296", "-5", "9223372036854775807", "-9223372036854775808" } },
        { "d", { "Infinity", "-Infinity", "1.79769313486232E+308", "12", "-1.5" } },
    };
    for (const auto &n : numbers) {
        SCOPED_TRACE(n.column);
        DataWindow *w = open(QStringLiteral("select k, %1 as b from num order by k").arg(QLatin1String(n.column)));
        expectColumnShownAndCopied(w, n.texts);
        ASSERT_TRUE(w);
        const int b = w->grid()->colIndex("b");
        for (int r = 1; r <= int(n.texts.size()); ++r)
            EXPECT_EQ(w->grid()->gridModel()->indexOf(r, b).data(omb::FlexGridModel::AlignmentCodeRole).toInt(),
                omb::flex::AlignRightCenter)
                << r;
    }
    const DefaultColours colours;
    DataWindow *all = open("select k, b, i, d from num order by k");
    ASSERT_TRUE(all);
    saveScreenshot(all, 260, "result-window-exact-numbers.png");
}

TEST_F(DataWindowHostTest, TimesAndTimestampsShowAndCopyTheFractionDigitsOfTheirType)
{
    // en_US, as the tests of the window run
    const QLocale saved;
    QLocale::setDefault(QLocale(QLocale::English, QLocale::UnitedStates));
    const QString values
        = QStringLiteral("(values (1, '2024-02-29 23:59:59.123456'::timestamp, '12:34:56.123456'::time(6)), "
                         "(2, '2024-02-29 13:01:02.1'::timestamp, '01:02:03'::time(6)), "
                         "(3, '1999-12-31 00:00:00.000001'::timestamp, '23:59:59.5'::time(6)), "
                         "(4, '2024-01-02 00:00:00'::timestamp, null::time(6))) as v(k, ts, tm)");
    const QStringList timestamps = { "2/29/2024 11:59:59.123456 PM", "2/29/2024 1:01:02.100000 PM",
        "12/31/1999 12:00:00.000001 AM", "1/2/2024 12:00:00.000000 AM" };
    const QStringList times = { "12:34:56.123456 PM", "1:02:03.000000 AM", "11:59:59.500000 PM", "#NULL#" };
    expectColumnShownAndCopied(runQuery("select k, ts as b from " + values + " order by k", 250).window, timestamps);
    expectColumnShownAndCopied(runQuery("select k, tm as b from " + values + " order by k", 250).window, times);
    const DefaultColours colours;
    DataWindow *all = runQuery("select k, ts, tm from " + values + " order by k", 250).window;
    QLocale::setDefault(saved);
    ASSERT_TRUE(all);
    saveScreenshot(all, 220, "result-window-fractions.png");
}
