/*
 * Checks how a result window shows a query's rows: how many rows each batch reads for a given
 * cache size or text size, what text each kind of value gets in its cell (nulls, unreadable dates,
 * doubles, integers, dates under several locales), and whether batches still land under the right
 * headings after a column move or stop while row changes are ignored. Each DataWindowTest case
 * fills SQLite tables over ODBC, opens a window with runQuery, and then compares grid texts,
 * status panel 3 and the runner's counts. The tests that set the default locale restore it,
 * because the other cases expect the C locale.
 */
#include "EventWait.h"
#include "PostedEvents.h"
#include "tst_results_window_helpers.h"

// Each case reads its query one batch at a time, with expectedBatches giving the row count after
// each batch. With a cache of 250 and 1000 rows that is 249, 497, 745, 993, then 1000.
TEST_F(DataWindowTest, BatchesFollowTheCacheSize)
{
    fill(1000);
    const int caches[] = { 1, 20, 250 };
    for (int cache : caches) {
        // At a cache of 1 this list holds 0, 17, 0, 1 and 1000; the repeated totals do no harm.
        for (int total : { 0, 17, cache - 1, cache, 1000 }) {
            SCOPED_TRACE(QStringLiteral("cache %1, rows %2").arg(cache).arg(total).toStdString());
            WindowRun run = runQuery(QStringLiteral("select n, txt from t where n <= %1 order by n").arg(total), cache);
            ASSERT_TRUE(run.window);
            DataWindow *w = run.window;
            EXPECT_TRUE(w->isVisible());
            // Column 0 is the row-number column, keyed "R#", so the grid has one more column than
            // the query.
            EXPECT_EQ(w->grid()->colKey(0), "R#");
            const QList<int> batches = expectedBatches(cache, total);
            for (int i = 0; i < batches.size(); ++i) {
                const int rows = batches[i];
                ASSERT_EQ(rowsRead(run), rows) << "batch " << i;
                EXPECT_EQ(run.runner->TotalRecords(), rows);
                // Row 0 holds the headings, so the grid has one row more than the rows read.
                EXPECT_EQ(w->grid()->rows(), rows + 1);
                EXPECT_EQ(columnTexts(w, "R#"), numbers(1, rows));
                EXPECT_EQ(columnTexts(w, "n"), numbers(1, rows));
                // The status text ends in "..." exactly when the result holds more rows than have
                // been read.
                const bool more = rows < total;
                EXPECT_EQ(run.runner->MoreRows(), more);
                EXPECT_EQ(panel(w, 3), QString::number(rows) + (more ? "..." : ""));
                // Moving the cursor to the last row is what starts the next batch.
                moveToLastRow(w);
            }
            // Nothing more is read: at a cache of 1 a further batch reads no row and rows remain.
            moveToLastRow(w);
            // A further move past the final batch must not read anything more.
            EXPECT_EQ(rowsRead(run), batches.last());
            if (total == 0) {
                EXPECT_EQ(w->grid()->rows(), 1);
                EXPECT_EQ(panel(w, 3), "0");
            }
            // The close only schedules the deletion; flushDeletes runs it before the next query
            // creates a window.
            w->close();
            flushDeletes();
        }
    }
}

TEST_F(DataWindowTest, BatchesOfLongValuesStopAtTheirTextsSize)
{
    // Values of 400,000 characters: a batch ends with the row that brings its
    // text past ResultGridSink::BatchChars, whatever the cache size allows.
    OdbcExec ex(connectionString());
    // Twelve rows each hold 400,000 'x' characters: hex of a 200,000-byte zero blob gives 400,000
    // '0' characters, which are then replaced. A thirteenth row holds a short value.
    ASSERT_TRUE(ex.execAll({ "create table big (n integer, v text)",
        "insert into big with recursive c(x) as (select 1 union all select x + 1 from c where x < 12) "
        "select x, substr(replace(hex(zeroblob(200000)), '0', 'x'), 1, 400000) from c",
        "insert into big values (13, 'short')" }))
        << ex.lastError().toStdString();
    // This rounds up. The static_assert pins BatchChars so that the third long row is the one that
    // crosses it, well below the 249 rows the cache would allow.
    constexpr int perBatch = int((ResultGridSink::BatchChars + 399999) / 400000);
    static_assert(perBatch == 3);
    WindowRun run = runQuery("select n, v from big order by n", 250);
    ASSERT_TRUE(run.window);
    DataWindow *w = run.window;
    EXPECT_EQ(rowsRead(run), perBatch);
    EXPECT_TRUE(run.runner->MoreRows());
    EXPECT_EQ(panel(w, 3), QString::number(perBatch) + "...");
    moveToLastRow(w);
    // A second batch again stops after three long rows, which gives 6 rows in total.
    EXPECT_EQ(rowsRead(run), 2 * perBatch);
    EXPECT_EQ(columnTexts(w, "n"), numbers(1, 2 * perBatch));
    const int v = w->grid()->colIndex(QStringLiteral("v"));
    // Grid row 6 is the sixth data row, and its value arrives whole, not cut short.
    EXPECT_EQ(w->grid()->textMatrix(2 * perBatch, v), QString(400000, QLatin1Char('x')));
    // A read of all rows is not bounded.
    w->FetchRest();
    // FetchRest reads all 13 rows at once, even though the text goes well past BatchChars.
    EXPECT_EQ(rowsRead(run), 13);
    EXPECT_EQ(columnTexts(w, "n"), numbers(1, 13));
    EXPECT_EQ(w->grid()->textMatrix(13, v), "short");
    EXPECT_EQ(w->grid()->textMatrix(12, v).size(), 400000);
}

TEST_F(DataWindowTest, NullAndUnreadableValuesAreVisible)
{
    OdbcExec ex(connectionString());
    ASSERT_TRUE(ex.execAll({ "create table bad (d date, n integer, s varchar(10))",
        "insert into bad values ('not a date', 5, null)", "insert into bad values ('2024-01-02', null, 'x')" }));
    WindowRun run = runQuery("select d, n, s from bad", 250);
    ASSERT_TRUE(run.window);
    const omb::FlexGrid &g = *run.window->grid();
    ASSERT_EQ(g.rows(), 3);
    // A value the driver cannot read as a date is shown as a row of '+' rather than as empty or
    // null.
    EXPECT_EQ(g.textMatrix(1, g.colIndex("d")), "++++++++");
    EXPECT_EQ(g.textMatrix(1, g.colIndex("n")), "5");
    // A SQL null shows as "#NULL#", whatever the column's type.
    EXPECT_EQ(g.textMatrix(1, g.colIndex("s")), "#NULL#");
    EXPECT_EQ(g.textMatrix(2, g.colIndex("d")), "2024-01-02"); // ISO 8601 under the C locale of the tests
    EXPECT_EQ(g.textMatrix(2, g.colIndex("n")), "#NULL#");
    EXPECT_EQ(g.textMatrix(2, g.colIndex("s")), "x");
}

TEST_F(DataWindowTest, ResultWindowScreenshot)
{
    // Numbers, texts, dates and a long value side by side: one vertical
    // alignment, long values elided, nothing painted right of the last column.
    OdbcExec ex(connectionString());
    ASSERT_TRUE(ex.execAll({ "create table shot (n integer, name varchar(30), born date, amount double, note text)",
        "insert into shot values (1, 'Alpha', '2024-01-02', 12.5, 'short note')",
        "insert into shot values (2, 'Beta', '1999-12-31', -3.25, printf('%.*c', 5000, 'x'))",
        "insert into shot values (3, null, null, 1e6, 'three')" }));
    // the colours a first start reads from its settings
    SessionOptions options = Session::instance().options();
    // These are fixed so that the saved image does not depend on the settings of the machine
    // running the test.
    options.RowColor1 = 16770017;
    options.RowColor2 = 16777215;
    options.FixedBackColor = 14737632;
    options.TotalRowBackColor = 14737632;
    Session::instance().setOptions(options);
    WindowRun run = runQuery("select n, name, born, amount, note from shot order by n", 250);
    ASSERT_TRUE(run.window);
    run.window->resize(900, 300);
    run.window->show();
    // The grab only shows real paint once the window is exposed and its posted events have been
    // handled.
    ASSERT_TRUE(QTest::qWaitForWindowExposed(run.window, eventwait::kLimitMs));
    handlePostedEvents();
    // When set, this variable holds the window on screen for that many milliseconds before the
    // grab.
    if (qEnvironmentVariableIsSet("OMB_HOLD_SCREENSHOT"))
        QTest::qWait(qEnvironmentVariableIntValue("OMB_HOLD_SCREENSHOT"));
    const QImage shot = run.window->grab().toImage();
    ASSERT_FALSE(shot.isNull());
    // The image is written under the working directory, and the directory is created if it is
    // missing.
    const QString dir = QDir::currentPath() + "/artifacts";
    QDir().mkpath(dir);
    EXPECT_TRUE(shot.save(dir + "/result-window.png"));
}

TEST_F(DataWindowTest, CellTextsOfValues)
{
    EXPECT_EQ(ResultCellText::text(omb::dbNull()), "#NULL#");
    // This is one past 2^53, which a double cannot hold. The exact digits show that integers never
    // pass through a double.
    EXPECT_EQ(ResultCellText::text(QVariant(qlonglong(9007199254740993LL))), "9007199254740993");
    EXPECT_EQ(ResultCellText::text(QVariant(-12)), "-12");
    // A string of digits is shown as it stands, trailing zero included, not reformatted as a
    // number.
    EXPECT_EQ(ResultCellText::text(QVariant(QStringLiteral("12.50"))), "12.50");
    EXPECT_EQ(ResultCellText::text(QVariant(true)), "True");
    // Doubles follow vbFormat with an empty format, which the following test pins down to fifteen
    // significant digits.
    EXPECT_EQ(ResultCellText::text(QVariant(0.5)), omb::vbFormat(0.5, QString()));
}

TEST(ResultCellTextTest, DoublesReadAsFifteenSignificantDigits)
{
    // The reference: fifteen significant digits, never an exponent in this range.
    const auto fifteen = [](double v) {
        char buf[40];
        // The general format with precision 15 switches to an exponent only below 1e-4 or at 1e15
        // and above, the range that the skip further down keeps out.
        const auto r = std::to_chars(buf, buf + sizeof buf, v, std::chars_format::general, 15);
        return QString::fromLatin1(buf, r.ptr - buf);
    };
    const double table[] = { 0.5, -0.5, 1.0, 0.1, 0.2 + 0.1, 1.0 / 3, 2.0 / 3, 100000.0, 120000.0, 1e14,
        99999999999999.9, 999999999999999.0, 123456789012345.0, 123456789012345.6, 0.0001, 0.00012345678901234567,
        -1234.5678, 12.34, 1e-4 * 3, 4503599627370495.5 / 10, 0.1 * 3 * 1e10, 987654321.123456789 };
    for (const double v : table)
        EXPECT_EQ(ResultCellText::text(QVariant(v)), fifteen(v)) << v;
    // Every magnitude of the range, with every length of digits.
    std::uint64_t state = 0x9E3779B97F4A7C15ULL;
    for (int i = 0; i < 200000; ++i) {
        // This linear congruential step makes the sweep repeat exactly from run to run.
        state = state * 6364136223846793005ULL + 1442695040888963407ULL;
        // The top 53 bits, divided by 2^53, give a mantissa in [0, 1).
        const double mantissa = double(state >> 11) / double(1ULL << 53);
        // The exponent runs from -4 to 14, so v lies in [1e-4, 1e15) before any rounding.
        const int exponent = int((state >> 3) % 19) - 4;
        double v = (1 + mantissa * 9) * std::pow(10.0, exponent);
        // Rounding to two decimals can take a small v down to 0 or a large one up to 1e15. The
        // range check below drops those.
        if (i % 3 == 0)
            v = std::round(v * 100) / 100; // money-like values with short digits
        if (i % 2)
            v = -v;
        if (std::fabs(v) < 1e-4 || std::fabs(v) >= 1e15)
            continue;
        ASSERT_EQ(ResultCellText::text(QVariant(v)), fifteen(v)) << v;
    }
}

TEST_F(DataWindowTest, CellsReadAsTextShowWhatTheirValuesShow)
{
    // Integers, characters and exact digits go to their cells as text straight
    // from the driver's buffers; they must read as the same values read one by one.
    OdbcExec ex(connectionString());
    ASSERT_TRUE(ex.execAll({ "create table cells (i integer, b bigint, s varchar(20), n numeric(12,2), t text)",
        "insert into cells values (42, 9007199254740993, 'plain', 12.5, 'Gr\u00fc\u00dfe')",
        "insert into cells values (-7, -1, '', 0, 'a b ')",
        "insert into cells values (2147483647, "
        "-9223372036854775808, ' x ', -0.01, '')",
        "insert into cells values (null, null, null, null, null)" }));
    const QString sql = QStringLiteral("select i, b, s, n, t from cells");
    WindowRun run = runQuery(sql, 250);
    ASSERT_TRUE(run.window);
    const omb::FlexGrid &g = *run.window->grid();
    auto c = AdoConnection::create();
    c->setCursorLocation(adUseClient);
    c->Open(connectionString());
    auto rs = AdoRecordset::create();
    rs->Open(sql, c);
    int row = 1;
    // Grid rows start at 1 below the headings, and grid columns start at 1 after "R#", hence row =
    // 1 and f + 1.
    for (; !rs->Eof(); rs->MoveNext(), ++row) {
        ASSERT_LT(row, g.rows());
        for (int f = 0; f < 5; ++f)
            EXPECT_EQ(g.textMatrix(row, f + 1), ResultCellText::text(rs->Fields().Item(f).Value())) << row << " " << f;
    }
    // After the loop, row equals the grid's row count only if the grid has no rows beyond the
    // recordset's.
    EXPECT_EQ(row, g.rows());
    EXPECT_EQ(g.textMatrix(1, 3), "plain");
    EXPECT_EQ(g.textMatrix(1, 5), QString::fromUtf8("Gr\u00fc\u00dfe"));
    EXPECT_EQ(g.textMatrix(2, 5), "a b ");
    // This is the smallest 64-bit value, which must come through the text path without overflow.
    EXPECT_EQ(g.textMatrix(3, 2), "-9223372036854775808");
    EXPECT_EQ(g.textMatrix(4, 1), "#NULL#");
}

TEST_F(DataWindowTest, ValuesWithTabsStayInTheirCells)
{
    OdbcExec ex(connectionString());
    ASSERT_TRUE(ex.execAll({ "create table tabs (a varchar(20), b varchar(20))",
        "insert into tabs values ('one' || char(9) || 'two', 'b')" }));
    WindowRun run = runQuery("select a, b from tabs", 250);
    ASSERT_TRUE(run.window);
    // The tab stays inside the cell's text and does not split the value into the next column.
    EXPECT_EQ(run.window->grid()->textMatrix(1, 1), "one\ttwo");
    EXPECT_EQ(run.window->grid()->textMatrix(1, 2), "b");
}

TEST_F(DataWindowTest, ABatchAfterAColumnMoveWritesUnderTheHeadings)
{
    fill(60);
    WindowRun run = runQuery("select n, txt from t order by n", 20);
    ASSERT_TRUE(run.window);
    DataWindow *w = run.window;
    // The user drags "txt" (column 2) to the front.
    w->grid()->setColPosition(2, 0);
    // Emitting the signal by hand does what the grid does after a user drag, so the report's field
    // order follows the move.
    emit w->grid()->afterMoveColumn(2, 0);
    EXPECT_EQ(w->gridReport()->FieldsByGridOffset()->Item(1)->FieldName(), "txt");
    moveToLastRow(w);
    // 19 rows from the first batch plus 18 from the next give 37. New rows are placed by heading,
    // so "n" and "txt" still line up.
    ASSERT_EQ(rowsRead(run), 37);
    EXPECT_EQ(columnTexts(w, "R#"), numbers(1, 37));
    EXPECT_EQ(columnTexts(w, "n"), numbers(1, 37));
    EXPECT_EQ(w->grid()->textMatrix(37, w->grid()->colIndex("txt")), "row 37");
    EXPECT_EQ(w->grid()->colKey(0), "txt");
}

TEST_F(DataWindowTest, TheCursorOnTheLastRowReadsNothingWhileIgnored)
{
    fill(100);
    WindowRun run = runQuery("select n from t order by n", 20);
    ASSERT_TRUE(run.window);
    const QString status = panel(run.window, 3);
    // While row and column changes are ignored, the move to the last row must not start a batch.
    run.window->reader().setIgnoreRowColChange(true);
    moveToLastRow(run.window);
    // 19 is still just the first batch, read with a cache of 20.
    EXPECT_EQ(rowsRead(run), 19);
    EXPECT_EQ(panel(run.window, 3), status);
    // Panel 1 still reads "1", so the ignored move left that panel unchanged as well.
    EXPECT_EQ(panel(run.window, 1), "1");
    // The flag is reset before TearDown closes the window.
    run.window->reader().setIgnoreRowColChange(false);
}

TEST(ResultCellTextTest, DatesAndTimesInTheLocalesShortFormatAndIsoUnderC)
{
    const struct
    {
        QVariant value;
        const char *c, *enUS, *deDE;
    } cases[] = {
        { QDate(2024, 1, 2), "2024-01-02", "1/2/2024", "02.01.2024" },
        { QDate(1999, 12, 31), "1999-12-31", "12/31/1999", "31.12.1999" },
        { QDate(1, 1, 1), "0001-01-01", "1/1/0001", "01.01.0001" },
        { QTime(0, 0, 0), "00:00:00", "12:00:00\u202FAM", "00:00:00" },
        { QTime(13, 5, 9), "13:05:09", "1:05:09\u202FPM", "13:05:09" },
        { QTime(23, 59, 59, 120), "23:59:59.120", "11:59:59.120\u202FPM", "23:59:59,120" },
        { QDateTime(QDate(2024, 2, 29), QTime(13, 1, 2)), "2024-02-29T13:01:02", "2/29/2024 1:01:02\u202FPM",
            "29.02.2024 13:01:02" },
        // midnight is the day alone, the day zero the time alone, as VB shows them
        { QDateTime(QDate(2024, 2, 29), QTime(0, 0)), "2024-02-29", "2/29/2024", "29.02.2024" },
        { QDateTime(QDate(1899, 12, 30), QTime(0, 0)), "1899-12-30", "12/30/1899", "30.12.1899" },
        { QDateTime(QDate(1899, 12, 30), QTime(7, 0)), "07:00:00", "7:00:00\u202FAM", "07:00:00" },
    };
    // setDefault changes the default locale for the whole process, so the starting one is saved
    // and restored at the end.
    const QLocale saved;
    for (const auto &c : cases) {
        const std::string what = c.value.toString().toStdString();
        // Under the C locale, dates and times read as ISO 8601, as in the first expected column.
        QLocale::setDefault(QLocale::c());
        EXPECT_EQ(ResultCellText::text(c.value), QString::fromUtf8(c.c)) << what;
        // The narrow no-break space before AM/PM is replaced on both sides, so the comparison
        // works whichever space the locale data uses.
        QLocale::setDefault(QLocale(QLocale::English, QLocale::UnitedStates));
        // the space before AM/PM is whatever the locale data of this Qt has
        EXPECT_EQ(ResultCellText::text(c.value).replace(QChar(0x202F), QLatin1Char(' ')),
            QString::fromUtf8(c.enUS).replace(QChar(0x202F), QLatin1Char(' ')))
            << what;
        QLocale::setDefault(QLocale(QLocale::German, QLocale::Germany));
        EXPECT_EQ(ResultCellText::text(c.value), QString::fromUtf8(c.deDE)) << what;
    }
    QLocale::setDefault(saved);
}

TEST(ResultCellTextTest, DirectTextsEqualTheGeneralConversion)
{
    QList<QVariant> values = { QVariant(0.0), QVariant(-0.0), QVariant(1e15), QVariant(1e-4), QVariant(9.99e-5),
        QVariant(123456789012345.6), QVariant(0.1f), QVariant(float(1e20)), QVariant(1.0 / 3.0), QVariant(-2.5) };
    // and a sweep of magnitudes and digit patterns
    double v = 1.0 / 7.0;
    // v grows by 1.37 each step and starts again just above 3e-7 once it passes 1e17, so the 400
    // steps sweep the magnitudes several times.
    for (int i = 0; i < 400; ++i) {
        // Each step adds v, a negative scaled copy, and v cut to a whole number stored as a
        // double.
        values << QVariant(v) << QVariant(-v * 3.7) << QVariant(double(qint64(v)));
        v *= 1.37;
        if (v > 1e17)
            v = 1e-6 / 3.0;
    }
    for (const QVariant &value : values)
        EXPECT_EQ(ResultCellText::text(value), omb::vbFormat(value, QString())) << value.toString().toStdString();
}

TEST(ResultCellTextTest, OneStringPerColumnGivesTheSameTexts)
{
    // A grid sink writes every row's texts over the last row's: whatever stood
    // there before, each text is the value's own.
    const QList<QVariant> values = { QVariant(123456789), QVariant(7), QVariant(-2.5), QVariant(0.0),
        QVariant(1.0 / 3.0), QVariant(qlonglong(-9007199254740993LL)), QVariant(QDate(2024, 1, 2)),
        QVariant(QDateTime(QDate(2024, 2, 29), QTime(13, 1, 2, 5))), QVariant(QDateTime(QDate(5, 1, 1), QTime(1, 0))),
        QVariant(QStringLiteral("a text")), omb::dbNull(), QVariant(1e300), QVariant(true), QVariant(42u) };
    QString slot;
    // Three rounds make each value overwrite texts of other kinds and lengths left in the same
    // slot by the previous values.
    for (int round = 0; round < 3; ++round) {
        for (const QVariant &v : values) {
            ResultCellText::textInto(v, slot);
            EXPECT_EQ(slot, ResultCellText::text(v)) << v.toString().toStdString();
        }
    }
    for (qint64 n : { 1LL, 999LL, 1000000LL, 7LL }) {
        ResultCellText::numberInto(n, slot);
        EXPECT_EQ(slot, QString::number(n));
    }
    // A year before 1000 is padded to four digits in the ISO form.
    EXPECT_EQ(ResultCellText::text(QDateTime(QDate(5, 1, 1), QTime(1, 0))), "0005-01-01T01:00:00");
}
