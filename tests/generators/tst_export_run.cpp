#include "tst_export_run_helpers.h"

TEST_F(ExportRunTest, DemoTablesReachEveryTargetWithEveryValue)
{
    const QStringList queries = { QStringLiteral("SELECT * FROM REGION ORDER BY REGION_ID"),
        QStringLiteral("SELECT * FROM CUSTOMER ORDER BY CUSTOMER_ID"),
        QStringLiteral("SELECT * FROM PRODUCT ORDER BY PRODUCT_ID"),
        QStringLiteral("SELECT * FROM ORDERS WHERE ORDER_ID <= 3000 ORDER BY ORDER_ID") };
    for (const TargetKind &k : Kinds) {
        for (const QString &sql : queries) {
            const QString table = sql.section(u' ', 3, 3);
            SCOPED_TRACE(std::string(k.label) + " " + table.toStdString());
            const Export e = runExport(k, table, open(sql));
            EXPECT_EQ(int(e.outcome), int(ExportRun::Outcome::Complete)) << e.failure.toStdString();
            EXPECT_EQ(e.counts.failed, 0);
            ASSERT_TRUE(e.failures.isEmpty()) << e.failures.first().reason.toStdString();
            const IsamReadBack back = readBack(k, e, table);
            ASSERT_TRUE(back.failure.isEmpty()) << back.failure.toStdString();
            const IsamReadBack source = sourceRows(sql, e.sourceNames);
            QStringList names = e.sourceNames;
            if (k.format == Format::DBase)
                for (QString &n : names)
                    n = n.left(10);
            EXPECT_EQ(back.columns, names);
            ASSERT_TRUE(source.failure.isEmpty()) << source.failure.toStdString();
            ASSERT_EQ(back.rows.size(), source.rows.size());
            EXPECT_EQ(e.counts.written, source.rows.size());
            for (int r = 0; r < source.rows.size(); ++r) {
                ASSERT_EQ(back.rows[r].size(), source.rows[r].size()) << "row " << r;
                for (int c = 0; c < source.rows[r].size(); ++c)
                    ASSERT_EQ(comparable(back.rows[r][c], k.nullIsEmpty), comparable(source.rows[r][c], k.nullIsEmpty))
                        << "row " << r << " column " << names[c].toStdString();
            }
        }
    }
}

TEST_F(ExportRunTest, ARefusedRowIsListedAndTheOthersAreWritten)
{
    for (const TargetKind &k : Kinds) {
        SCOPED_TRACE(k.label);
        // Four characters: "North", "South" and "Central" do not fit, "East"
        // and "West" do; the column may not be empty, so their rows are refused.
        const Export e = runExport(k, QStringLiteral("SHORTNAMES"),
            open(QStringLiteral("SELECT REGION_ID, NAME FROM REGION ORDER BY REGION_ID")), [](QList<IsamColumn> &cols) {
                cols[1].typeText = QStringLiteral("VarChar(4)");
                cols[1].notNull = true;
            });
        // A sheet's cell holds any text: there the names are written whole, and said so.
        const bool sheet = k.format == Format::Excel || k.format == Format::Lotus;
        EXPECT_EQ(int(e.outcome), int(ExportRun::Outcome::Complete));
        EXPECT_EQ(e.counts.read, 5);
        EXPECT_EQ(e.counts.written, sheet ? 5 : 2);
        EXPECT_EQ(e.counts.failed, sheet ? 0 : 3);
        ASSERT_EQ(e.failures.size(), 3);
        const QStringList names = { QStringLiteral("North"), QStringLiteral("South"), QStringLiteral("Central") };
        const int ids[3] = { 1, 2, 5 };
        for (int i = 0; i < 3; ++i) {
            EXPECT_EQ(e.failures[i].number, i + 1);
            EXPECT_EQ(e.failures[i].written, sheet);
            EXPECT_EQ(e.failures[i].values, QStringList({ QString::number(ids[i]), names[i] }));
            EXPECT_TRUE(e.failures[i].reason.contains(u"NAME")) << e.failures[i].reason.toStdString();
        }
        EXPECT_EQ(e.failures[2].sourceRow, 5);
        const IsamReadBack back = readBack(k, e, QStringLiteral("SHORTNAMES"));
        ASSERT_EQ(back.rows.size(), sheet ? 5 : 2);
        EXPECT_EQ(back.rows[sheet ? 2 : 0].value(1), QStringLiteral("East"));
        EXPECT_EQ(back.rows[sheet ? 3 : 1].value(1), QStringLiteral("West"));
    }
}

// A value a field cannot hold where the column may be empty: the row is
// written with that field empty (a sheet's cell: the value's text), and
// listed as written, with the note naming the value.
TEST_F(ExportRunTest, AValueAFieldCannotHoldLeavesItEmptyAndTheRowIsWrittenAndListed)
{
    for (const TargetKind &k : Kinds) {
        SCOPED_TRACE(k.label);
        const Export e = runExport(k, QStringLiteral("EMPTYNAMES"),
            open(QStringLiteral("SELECT REGION_ID, NAME FROM REGION ORDER BY REGION_ID")),
            [](QList<IsamColumn> &cols) { cols[1].typeText = QStringLiteral("VarChar(4)"); });
        EXPECT_EQ(int(e.outcome), int(ExportRun::Outcome::Complete));
        EXPECT_EQ(e.counts.written, 5);
        EXPECT_EQ(e.counts.failed, 0);
        EXPECT_EQ(e.counts.noted, 3);
        ASSERT_EQ(e.failures.size(), 3);
        const int ids[3] = { 1, 2, 5 };
        // A sheet's cell takes the whole text; any other field is left empty.
        const bool sheet = k.format == Format::Excel || k.format == Format::Lotus;
        for (int i = 0; i < 3; ++i) {
            EXPECT_TRUE(e.failures[i].written);
            EXPECT_EQ(e.failures[i].sourceRow, ids[i]);
            EXPECT_TRUE(e.failures[i].reason.startsWith(u"NAME: ")) << e.failures[i].reason.toStdString();
            EXPECT_TRUE(e.failures[i].reason.endsWith(sheet ? u"written as text" : u"the field is left empty"))
                << e.failures[i].reason.toStdString();
        }
        const IsamReadBack back = readBack(k, e, QStringLiteral("EMPTYNAMES"));
        ASSERT_EQ(back.rows.size(), 5);
        EXPECT_EQ(back.rows[2].value(1), QStringLiteral("East"));
        EXPECT_EQ(comparable(back.rows[0].value(1), true), sheet ? QStringLiteral("North") : QString());
    }
}

// SQLite keeps a blob in a column of any type, and the grid shows it in its
// hexadecimal: a text column of every target takes that text, and so does a
// number column of a text file or an HTML table, whose every field is text;
// any other number column leaves the field empty naming the value as the grid
// shows it. Among the first rows, written as they are read, and past them,
// where the rows go to the writing thread in blocks.
TEST_F(ExportRunTest, ABlobInATextOrNumberColumnLeavesAsTheGridShowsIt)
{
    sqlite(QStringLiteral("DROP TABLE IF EXISTS BLOBS; CREATE TABLE BLOBS (K INTEGER, T TEXT, N NUMERIC); "
                          "INSERT INTO BLOBS WITH RECURSIVE r(n) AS (SELECT 1 UNION ALL SELECT n + 1 FROM r "
                          "WHERE n < 1201) SELECT n, CASE WHEN n IN (1, 1200) THEN X'00FF41' ELSE 'plain' END, "
                          "CASE WHEN n IN (2, 1201) THEN X'00FF' ELSE 2.5 END FROM r;"));
    QList<TargetKind> kinds(std::begin(Kinds), std::end(Kinds));
    kinds << ParadoxKinds[0] << ParadoxKinds[1];
    for (const TargetKind &k : std::as_const(kinds)) {
        SCOPED_TRACE(k.label);
        // One folder: the SQLite and Paradox files would share a name.
        const QString table = QStringLiteral("BLOBS_") + QLatin1String(k.label);
        const Export e = runExport(k, table, open(QStringLiteral("SELECT K, T, N FROM BLOBS ORDER BY K")));
        EXPECT_EQ(int(e.outcome), int(ExportRun::Outcome::Complete)) << e.failure.toStdString();
        const bool textFile = k.format == Format::Text || k.format == Format::Html;
        EXPECT_EQ(e.counts.written, 1201);
        EXPECT_EQ(e.counts.failed, 0);
        EXPECT_EQ(e.counts.noted, textFile ? 0 : 2);
        ASSERT_EQ(e.failures.size(), textFile ? 0 : 2);
        if (!textFile) {
            EXPECT_EQ(e.failures[0].values, QStringList({ "2", "plain", "00ff" }));
            EXPECT_EQ(e.failures[1].values, QStringList({ "1201", "plain", "00ff" }));
        }
        // A sheet's cell takes the grid's text; any other number field is left empty.
        const bool sheet = k.format == Format::Excel || k.format == Format::Lotus;
        for (const ExportRun::FailedRow &f : e.failures) {
            EXPECT_TRUE(f.written);
            EXPECT_EQ(f.reason,
                sheet ? QStringLiteral("N: '00ff' is not a number; written as text")
                      : QStringLiteral("N: '00ff' is not a number; the field is left empty"));
        }
        // K 1 and 1200 the blobs kept as text, K 2 and 1201 their number fields empty.
        const IsamReadBack back = readBack(k, e, table);
        ASSERT_TRUE(back.failure.isEmpty()) << back.failure.toStdString();
        ASSERT_EQ(back.rows.size(), 1201);
        EXPECT_EQ(back.rows[0].value(1), QStringLiteral("00ff41"));
        EXPECT_EQ(back.rows[1].value(1), QStringLiteral("plain"));
        EXPECT_EQ(back.rows[1199].value(1), QStringLiteral("00ff41"));
        EXPECT_EQ(comparable(back.rows[1].value(2), true), sheet || textFile ? QStringLiteral("00ff") : QString());
        EXPECT_EQ(comparable(back.rows[0].value(2), false), comparable(QStringLiteral("2.5"), false));
        if (k.format == Format::Access) {
            const QStringList stored = storedValues(e, table, QStringLiteral("T"));
            ASSERT_EQ(stored.size(), 1201);
            EXPECT_EQ(stored.first(), QStringLiteral("text:00ff41"));
            EXPECT_EQ(stored[1199], QStringLiteral("text:00ff41"));
        }
    }
}

// SQLite's INTEGER columns hold 64-bit integers: each target keeps one past
// 32 bits whole, and one past 2^53 with every digit where its own number type
// would round it.
TEST_F(ExportRunTest, SqliteIntegersPast32BitsReachEveryTargetWhole)
{
    sqlite(QStringLiteral("DROP TABLE IF EXISTS WIDE; CREATE TABLE WIDE (K INTEGER, N INTEGER); INSERT INTO WIDE "
                          "VALUES (1, 4294967296), (2, -9007199254740993), (3, 9223372036854775807), (4, 7), "
                          "(5, 4503599627370497);"));
    const QStringList digits = { "4294967296", "-9007199254740993", "9223372036854775807", "7", "4503599627370497" };
    const struct
    {
        const TargetKind &kind;
        QStringList expected; // as the target's reader gives them
    } cases[] = {
        { Kinds[0],
            { "integer:4294967296", "integer:-9007199254740993", "integer:9223372036854775807", "integer:7",
                "integer:4503599627370497" } },
        { Kinds[1], digits },
        // A sheet's numbers are doubles: the digits a double would round are a
        // text, a number up to 2^53 is one whatever its digits.
        { Kinds[2], digits },
        { Kinds[3], { "4294967296.0", "-9007199254740993", "9223372036854775807", "7.0", "4503599627370497.0" } },
        { Kinds[4], { "4294967296.0", "-9007199254740993", "9223372036854775807", "7.0", "4503599627370497.0" } },
        { Kinds[5], digits },
        { Kinds[6], digits },
        { ParadoxKinds[0], digits },
        { ParadoxKinds[1], digits },
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.kind.label);
        const QString table = QStringLiteral("WIDE_") + QLatin1String(c.kind.label);
        const Export e = runExport(c.kind, table, open(QStringLiteral("SELECT K, N FROM WIDE ORDER BY K")));
        EXPECT_EQ(int(e.outcome), int(ExportRun::Outcome::Complete)) << e.failure.toStdString();
        // Every row written; a sheet says which values it holds as text.
        const qsizetype texts = c.kind.format == Format::Excel || c.kind.format == Format::Lotus ? 2 : 0;
        ASSERT_EQ(e.failures.size(), texts) << e.failures.value(0).reason.toStdString();
        for (const ExportRun::FailedRow &f : e.failures) {
            EXPECT_TRUE(f.written);
            EXPECT_TRUE(f.reason.contains(u"written as text")) << f.reason.toStdString();
        }
        EXPECT_EQ(e.counts.written, 5);
        if (c.kind.format == Format::Access) {
            EXPECT_EQ(storedValues(e, table, QStringLiteral("N")), c.expected);
            continue;
        }
        const IsamReadBack back = readBack(c.kind, e, table);
        ASSERT_TRUE(back.failure.isEmpty()) << back.failure.toStdString();
        EXPECT_EQ(back.column(1), c.expected);
        if (c.kind.format == Format::Excel) {
            QStringList types;
            for (const QJsonValue &row : back.meta.value(QLatin1String("types")).toArray())
                types << row.toArray().at(1).toString();
            EXPECT_EQ(types, QStringList({ "n", "inlineStr", "inlineStr", "n", "n" }));
        }
    }
}

TEST_F(ExportRunTest, CountsAreReportedEvery25RowsBeforeThatRowIsWritten)
{
    struct Case
    {
        int rows;
        QList<QPair<int, int>> reports; // read, written
    };
    const Case cases[] = { { 24, {} }, { 25, { { 25, 24 } } }, { 51, { { 25, 24 }, { 50, 49 } } } };
    for (const Case &c : cases) {
        const Export e = runExport(TextKind, QStringLiteral("C%1").arg(c.rows),
            open(QStringLiteral("SELECT CUSTOMER_ID FROM CUSTOMER WHERE CUSTOMER_ID <= %1").arg(c.rows)));
        QList<QPair<int, int>> got;
        for (const ExportRun::Counts &r : e.reports)
            got << qMakePair(int(r.read), int(r.written));
        EXPECT_EQ(got, c.reports) << c.rows;
        EXPECT_EQ(e.counts.read, c.rows);
        EXPECT_EQ(e.counts.written, c.rows);
    }
}

TEST_F(ExportRunTest, FixedLengthTextLosesItsPaddingButKeepsLeadingBlanks)
{
    // The SQLite driver describes CHAR columns as VARCHAR, so the source is a
    // recordset of the stand-in's own with the types a DB2 result has.
    AdoRecordsetPtr rs = AdoRecordset::create();
    rs->Fields().Append(QStringLiteral("C"), adChar, 8);
    rs->Fields().Append(QStringLiteral("W"), adWChar, 8);
    rs->Fields().Append(QStringLiteral("V"), adVarChar, 8);
    rs->Open();
    rs->AddNew({ QStringLiteral("C"), QStringLiteral("W"), QStringLiteral("V") },
        { QStringLiteral("  ab    "), QStringLiteral(" cd     "), QStringLiteral("  ab    ") });
    rs->Update();
    rs->MoveFirst();
    const Export e = runExport(TextKind, QStringLiteral("PADS"), rs);
    EXPECT_EQ(e.counts.written, 1);
    const IsamReadBack back = readBack(TextKind, e, QStringLiteral("PADS"));
    ASSERT_EQ(back.rows.size(), 1);
    EXPECT_EQ(back.rows[0], QStringList({ QStringLiteral("  ab"), QStringLiteral(" cd"), QStringLiteral("  ab    ") }));
}

TEST_F(ExportRunTest, AStoppedExportKeepsWhatItWrote)
{
    ScriptedProgress progress;
    bool stop = false;
    progress.stop = [&] { return stop; };
    const Export e = runExport(SqliteKind, QStringLiteral("STOPPED"), open(QStringLiteral("SELECT * FROM ORDERS")), {},
        &progress, [&](const ExportRun::Counts &c) { stop = c.read >= 1000; });
    EXPECT_EQ(int(e.outcome), int(ExportRun::Outcome::Stopped));
    EXPECT_GE(e.counts.read, 1000);
    EXPECT_LT(e.counts.read, 40000);
    const IsamReadBack back = readBack(SqliteKind, e, QStringLiteral("STOPPED"));
    EXPECT_EQ(back.rows.size(), e.counts.written);
}

TEST_F(ExportRunTest, ASourceThatCannotBeReadEndsTheRunAsFailed)
{
    const Export e = runExport(TextKind, QStringLiteral("BROKEN"), open(QStringLiteral("SELECT * FROM ORDERS"), 10), {},
        nullptr, [&](const ExportRun::Counts &c) {
            if (c.read == 50)
                m_con->Close();
        });
    EXPECT_EQ(int(e.outcome), int(ExportRun::Outcome::SourceFailed));
    EXPECT_FALSE(e.failure.isEmpty());
    EXPECT_LT(e.counts.read, 100);
    const IsamReadBack back = readBack(TextKind, e, QStringLiteral("BROKEN"));
    EXPECT_EQ(back.rows.size(), e.counts.written);
}
