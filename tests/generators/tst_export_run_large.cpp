#include "EventWait.h"
#include "tst_export_run_helpers.h"

namespace {

// A result large enough that most of its rows go through the writing thread:
// ROWS rows of (ID, NAME, AMOUNT, DAY, PRICE) in ID order; the rows whose IDs
// are in `longNames` get a NAME of 27 characters, the others one of 12 at most.
class ExportRunLargeTest : public ExportRunTest
{
protected:
    static constexpr int ManyRows = 200000;

    // Made once per test program for each set of rows, copied for each test.
    void makeTable(int rows, const QList<int> &longNames = {})
    {
        QStringList ids;
        for (int id : longNames)
            ids << QString::number(id);
        const QString file = kept(
            QStringLiteral("BIG %1 %2").arg(rows).arg(ids.join(u',')),
            [&](const QString &path) { return generateTable(path, rows, ids); }, true);
        ASSERT_FALSE(file.isEmpty());
        replaceDatabase(file);
    }

    static QString generateTable(const QString &path, int rows, const QStringList &ids)
    {
        QProcess sqlite;
        sqlite.start(QStringLiteral("sqlite3"),
            { path,
                QStringLiteral("DROP TABLE IF EXISTS BIG; CREATE TABLE BIG (ID INTEGER, NAME VARCHAR(30), AMOUNT "
                               "DOUBLE, DAY DATE, PRICE NUMERIC(12,2)); INSERT INTO BIG WITH RECURSIVE r(n) AS "
                               "(SELECT 1 UNION ALL SELECT n + 1 FROM r WHERE n < %1) SELECT n, CASE WHEN n IN (%2) "
                               "THEN 'a name that is far too long' ELSE 'name ' || n END, n / 4.0, "
                               "date('2000-01-01', '+' || (n % 9000) || ' days'), (n % 100000) / 100.0 FROM r;")
                    .arg(rows)
                    .arg(ids.isEmpty() ? QStringLiteral("0") : ids.join(u',')) });
        if (!sqlite.waitForFinished(120000) || sqlite.exitCode() != 0)
            return QString::fromUtf8(sqlite.readAllStandardError()) + QStringLiteral(" (the table BIG)");
        return QString();
    }

    // In ID order without a sort, which could need temporary files: a table
    // without a key is read in the order its rows went in.
    static QString bigQuery() { return QStringLiteral("SELECT ID, NAME, AMOUNT, DAY, PRICE FROM BIG"); }

    // The IDs of the rows read back, in the file's order.
    static QList<int> ids(const IsamReadBack &back)
    {
        QList<int> out;
        for (const QStringList &r : back.rows)
            out << r.value(0).toInt();
        return out;
    }
    static QList<int> firstIds(int n)
    {
        QList<int> out;
        for (int id = 1; id <= n; ++id)
            out << id;
        return out;
    }
};

} // namespace

TEST_F(ExportRunLargeTest, RefusedRowsAmongManyAreListedInTheirOrderAndTheOthersWritten)
{
    // Refused rows among the first rows, which are written as they are read,
    // and among the later ones, which the writing thread writes in blocks.
    const QList<int> refused = { 10, 1500, 3001, 3002, 5999 };
    const int rows = 6000;
    makeTable(rows, refused);
    const IsamReadBack source = sourceRows(bigQuery(),
        { QStringLiteral("ID"), QStringLiteral("NAME"), QStringLiteral("AMOUNT"), QStringLiteral("DAY"),
            QStringLiteral("PRICE") });
    ASSERT_TRUE(source.failure.isEmpty()) << source.failure.toStdString();
    QList<QStringList> expected;
    for (const QStringList &r : source.rows)
        if (!refused.contains(r.value(0).toInt()))
            expected << r;
    // The SQLite file and the text file again with the source read ahead, as
    // the export wizard reads it.
    const struct
    {
        const TargetKind &kind;
        bool ahead;
    } runs[] = { { Kinds[0], false }, { Kinds[1], false }, { Kinds[5], false }, { Kinds[6], false }, { Kinds[0], true },
        { Kinds[6], true } };
    for (const auto &run : runs) {
        const TargetKind &k = run.kind;
        m_readAhead = run.ahead;
        SCOPED_TRACE(std::string(k.label) + (run.ahead ? " read ahead" : ""));
        const QString table = run.ahead ? QStringLiteral("BIGAHEAD") : QStringLiteral("BIG");
        // The column may not be empty: a name too long refuses its row.
        const Export e = runExport(k, table, open(bigQuery()), [](QList<IsamColumn> &cols) {
            cols[1].typeText = QStringLiteral("VarChar(12)");
            cols[1].notNull = true;
        });
        EXPECT_EQ(int(e.outcome), int(ExportRun::Outcome::Complete)) << e.failure.toStdString();
        EXPECT_EQ(e.counts.read, rows);
        EXPECT_EQ(e.counts.written, rows - refused.size());
        EXPECT_EQ(e.counts.failed, refused.size());
        ASSERT_EQ(e.failures.size(), refused.size());
        for (int i = 0; i < refused.size(); ++i) {
            EXPECT_EQ(e.failures[i].number, i + 1);
            EXPECT_EQ(e.failures[i].sourceRow, refused[i]);
            EXPECT_EQ(e.failures[i].values.value(0), QString::number(refused[i]));
            EXPECT_EQ(e.failures[i].values.value(1), QStringLiteral("a name that is far too long"));
            EXPECT_TRUE(e.failures[i].reason.contains(u"NAME")) << e.failures[i].reason.toStdString();
        }
        // Every report counts only rows before its own; within the first
        // thousand rows exactly those.
        qint64 lastWritten = 0;
        for (const ExportRun::Counts &r : e.reports) {
            EXPECT_EQ(r.read % ExportRun::ReportEvery, 0);
            EXPECT_LE(r.written + r.failed, r.read - 1);
            if (r.read <= 1000) {
                EXPECT_EQ(r.written + r.failed, r.read - 1) << r.read;
            }
            EXPECT_GE(r.written, lastWritten);
            lastWritten = r.written;
        }
        const IsamReadBack back = readBack(k, e, table);
        ASSERT_TRUE(back.failure.isEmpty()) << back.failure.toStdString();
        ASSERT_EQ(back.rows.size(), expected.size());
        for (int r = 0; r < expected.size(); ++r)
            for (int c = 0; c < expected[r].size(); ++c)
                ASSERT_EQ(comparable(back.rows[r].value(c), k.nullIsEmpty), comparable(expected[r][c], k.nullIsEmpty))
                    << "row " << r << " column " << c;
    }
}

TEST_F(ExportRunLargeTest, AStopMidwayKeepsEveryRowReadInItsOrder)
{
    makeTable(ManyRows);
    // Into the text file with the source read ahead, as the export wizard reads it.
    for (const bool ahead : { false, true }) {
        const TargetKind &k = ahead ? TextKind : SqliteKind;
        m_readAhead = ahead;
        SCOPED_TRACE(std::string(k.label) + (ahead ? " read ahead" : ""));
        ScriptedProgress progress;
        bool stop = false;
        progress.stop = [&] { return stop; };
        const Export e = runExport(k, QStringLiteral("STOPPED"), open(bigQuery()), {}, &progress,
            [&](const ExportRun::Counts &c) { stop = c.read >= 20000; });
        EXPECT_EQ(int(e.outcome), int(ExportRun::Outcome::Stopped));
        EXPECT_GE(e.counts.read, 20000);
        EXPECT_LT(e.counts.read, ManyRows);
        EXPECT_EQ(e.counts.written, e.counts.read);
        EXPECT_EQ(e.counts.failed, 0);
        const IsamReadBack back = readBack(k, e, QStringLiteral("STOPPED"));
        ASSERT_TRUE(back.failure.isEmpty()) << back.failure.toStdString();
        EXPECT_EQ(ids(back), firstIds(int(e.counts.written)));
    }
}

TEST_F(ExportRunLargeTest, ASourceThatFailsMidReadKeepsTheRowsBeforeIt)
{
    makeTable(ManyRows);
    for (const TargetKind &k : { SqliteKind, TextKind }) {
        SCOPED_TRACE(k.label);
        const Export e
            = runExport(k, QStringLiteral("BROKEN"), open(bigQuery()), {}, nullptr, [&](const ExportRun::Counts &c) {
                  if (c.read == 20000)
                      m_con->Close();
              });
        EXPECT_EQ(int(e.outcome), int(ExportRun::Outcome::SourceFailed));
        EXPECT_FALSE(e.failure.isEmpty());
        EXPECT_GE(e.counts.read, 20000);
        EXPECT_LT(e.counts.read, 21000);
        EXPECT_EQ(e.counts.written, e.counts.read);
        const IsamReadBack back = readBack(k, e, QStringLiteral("BROKEN"));
        ASSERT_TRUE(back.failure.isEmpty()) << back.failure.toStdString();
        EXPECT_EQ(ids(back), firstIds(int(e.counts.written)));
        m_con = AdoConnection::create();
        m_con->Open(connectionString());
    }
}

namespace {

// The program's way out on SIGINT or SIGTERM, as the thread that takes the
// signal begins it (RunningStatements::beginCancelling), and its last step
// (allowReading), which this guard takes whatever the row's checks did.
struct ProgramEnding
{
    void begin() { RunningStatements::beginCancelling(); }
    ~ProgramEnding()
    {
        RunningStatements::stopCancelling();
        RunningStatements::allowReading();
    }
};

// Every entry of a folder, hidden ones too, with its bytes.
QMap<QString, QByteArray> folderContents(const QString &path)
{
    QMap<QString, QByteArray> out;
    const QDir dir(path);
    for (const QString &name :
        dir.entryList(QDir::AllEntries | QDir::Hidden | QDir::System | QDir::NoDotAndDotDot, QDir::Name)) {
        QFile f(dir.filePath(name));
        out.insert(name, f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray("<unreadable>"));
    }
    return out;
}

} // namespace

// A signal is not the user's Stop: an export the program's end cuts short
// leaves nothing of itself at the target. Every format, with the source read
// ahead as the export wizard reads it (and the SQLite and text targets also
// without): no file of the table, no temporary; the folder's other files keep
// their bytes; a database keeps its tables and their rows and gets no new
// table, whether it held tables before (the safe defaults) or none (the fast
// path of a new database). The rows after the first thousand are in the
// writing thread's blocks when the signal comes.
TEST_F(ExportRunLargeTest, ASignalMidwayLeavesNothingOfTheExportAtTheTarget)
{
    makeTable(ManyRows);
    const TargetKind sqliteEmpty { "SqliteEmpty", Format::Access, "sqlite", ".db", false, false };
    const struct
    {
        const TargetKind &kind;
        bool ahead;
    } rows[] = { { Kinds[0], true }, { Kinds[0], false }, { sqliteEmpty, true }, { Kinds[1], true }, { Kinds[2], true },
        { Kinds[3], true }, { Kinds[4], true }, { Kinds[5], true }, { Kinds[6], true }, { Kinds[6], false },
        { ParadoxKinds[0], true }, { ParadoxKinds[1], true } };
    int n = 0;
    for (const auto &row : rows) {
        const TargetKind &k = row.kind;
        SCOPED_TRACE(std::string(k.label) + (row.ahead ? " read ahead" : ""));
        const QString folder = m_dir.filePath(QStringLiteral("signal%1").arg(++n));
        ASSERT_TRUE(QDir().mkpath(folder));
        const QString table = QStringLiteral("CUT");
        const QString file = QDir(folder).filePath(table + QString::fromLatin1(k.suffix));
        // What the target held before: a file of another name in the folder,
        // and for the database a table with rows.
        {
            QFile keep(QDir(folder).filePath(QStringLiteral("KEEP.txt")));
            ASSERT_TRUE(keep.open(QIODevice::WriteOnly));
            keep.write("old bytes\r\n");
        }
        QString error;
        if (k.format == Format::Access) {
            ASSERT_TRUE(IsamTarget::createEmpty(k.format, file, &error)) << error.toStdString();
            if (&k != &sqliteEmpty) {
                IsamReadBack::run(QStringLiteral("sqlite3"),
                    { file,
                        QStringLiteral("CREATE TABLE OLD (A INTEGER, B TEXT); INSERT INTO OLD VALUES (1, 'x'), "
                                       "(2, 'y');") },
                    &error);
                ASSERT_TRUE(error.isEmpty()) << error.toStdString();
            }
        }
        const auto tablesOf = [&] {
            QString failure;
            const QByteArray out = IsamReadBack::run(QStringLiteral("sqlite3"),
                { file, QStringLiteral("SELECT name FROM sqlite_master ORDER BY name; SELECT count(*) FROM OLD;") },
                &failure);
            return failure.isEmpty() ? QString::fromUtf8(out) : failure;
        };
        const QString tablesBefore = k.format == Format::Access ? tablesOf() : QString();
        const QMap<QString, QByteArray> before = folderContents(folder);

        IsamTarget::Options options;
        options.versionName = QString::fromLatin1(k.version);
        auto target = IsamTarget::open(k.format, k.folder ? folder : file, options, &error);
        ASSERT_TRUE(target) << error.toStdString();
        ResultCursor cursor(open(bigQuery()));
        ASSERT_TRUE(target->createTable(table, columnsOf(cursor.fields()))) << target->error().toStdString();
        ExportRun run(cursor, *target);
        run.readAhead = row.ahead;
        ProgramEnding ending;
        run.countsReported = [&](const ExportRun::Counts &c) {
            if (c.read == 20000)
                ending.begin();
        };
        ScriptedProgress none;
        const ExportRun::Outcome outcome = run.run(none);
        EXPECT_EQ(int(outcome), int(ExportRun::Outcome::Discarded)) << run.failure().toStdString();
        EXPECT_GE(run.counts().read, 20000);
        EXPECT_LT(run.counts().read, ManyRows);
        EXPECT_EQ(run.counts().written, 0);
        EXPECT_EQ(target->rowsKept(), 0);
        target.reset();
        if (k.format == Format::Access) {
            // The file's bytes may differ (the dropped table's pages are free
            // pages now); what it holds may not.
            EXPECT_EQ(tablesOf(), tablesBefore);
            EXPECT_EQ(folderContents(folder).keys(), before.keys()) << "no journal or temporary left";
            continue;
        }
        const QMap<QString, QByteArray> after = folderContents(folder);
        EXPECT_EQ(after.keys(), before.keys()) << "no file of the table, no temporary";
        for (const QString &name : before.keys())
            EXPECT_TRUE(after.value(name) == before.value(name)) << name.toStdString() << " keeps its bytes";
    }
}

// Every file writer on a disk that fills up during the export: the export
// ends with the system's reason, and the count of rows written is what the
// target keeps. A file target makes no file at all (and leaves no temporary
// behind); the SQLite database keeps the rows it committed, which the count
// says.
TEST_F(ExportRunLargeTest, OnAFullDiskEveryTargetEndsTheExportAndCountsWhatItKeeps)
{
    makeTable(ManyRows);
    const TargetKind kinds[]
        = { Kinds[0], Kinds[1], Kinds[2], Kinds[3], Kinds[4], Kinds[5], Kinds[6], ParadoxKinds[0], ParadoxKinds[1] };
    for (const TargetKind &k : kinds) {
        SCOPED_TRACE(k.label);
        SmallDisk disk(QStringLiteral("256k"));
        if (!disk.mounted())
            GTEST_SKIP() << disk.reason().toStdString();
        const QString table = QStringLiteral("FULL");
        const QString file = disk.filePath(table + QString::fromLatin1(k.suffix));
        QString error;
        if (k.format == Format::Access) {
            ASSERT_TRUE(IsamTarget::createEmpty(k.format, file, &error)) << error.toStdString();
        }
        IsamTarget::Options options;
        options.versionName = QString::fromLatin1(k.version);
        auto target = IsamTarget::open(k.format, k.folder ? disk.path() : file, options, &error);
        ASSERT_TRUE(target) << error.toStdString();
        ResultCursor cursor(open(bigQuery()));
        ASSERT_TRUE(target->createTable(table, columnsOf(cursor.fields()))) << target->error().toStdString();
        ExportRun run(cursor, *target);
        ScriptedProgress none;
        const ExportRun::Outcome outcome = run.run(none);
        EXPECT_EQ(int(outcome), int(ExportRun::Outcome::TargetFailed)) << run.failure().toStdString();
        // libxlsxwriter reports no failed write before it closes the workbook.
        if (k.format != Format::Excel) {
            EXPECT_LT(run.counts().read, ManyRows);
        }
        // The database refuses the row that found the disk full; the files
        // end the export at the first write that fails.
        EXPECT_LE(run.counts().failed, k.format == Format::Access ? 1 : 0);
        if (k.format == Format::Access) {
            EXPECT_TRUE(run.failure().contains(u"full")) << run.failure().toStdString();
            const IsamReadBack back = IsamReadBack::sqlite(file, table);
            ASSERT_TRUE(back.failure.isEmpty()) << back.failure.toStdString();
            EXPECT_EQ(back.rows.size(), run.counts().written);
            continue;
        }
        EXPECT_TRUE(run.failure().contains(QStringLiteral("No space left on device")) || k.format == Format::Excel)
            << run.failure().toStdString();
        EXPECT_TRUE(run.failure().contains(QStringLiteral("none of the"))) << run.failure().toStdString();
        EXPECT_EQ(run.counts().written, 0);
        EXPECT_EQ(target->rowsKept(), 0);
        EXPECT_EQ(QDir(disk.path()).entryList(QDir::AllEntries | QDir::Hidden | QDir::System | QDir::NoDotAndDotDot),
            QStringList())
            << "no file, no temporary";
    }
}

// A file that may grow no further (the limit of a process, EFBIG): the text
// target ends the export as on a full disk.
TEST_F(ExportRunLargeTest, ATargetThatFailsMidwayStopsTheReadAndMakesNoFile)
{
    makeTable(ManyRows);
    const rlim_t limit = 600000;
    Export e;
    {
        FileSizeLimit full(limit);
        e = runExport(TextKind, QStringLiteral("FULL"), open(bigQuery()));
    }
    EXPECT_EQ(int(e.outcome), int(ExportRun::Outcome::TargetFailed));
    EXPECT_TRUE(e.failure.contains(u"cannot be written")) << e.failure.toStdString();
    EXPECT_TRUE(e.failure.contains(u"none of the")) << e.failure.toStdString();
    EXPECT_LT(e.counts.read, ManyRows);
    EXPECT_EQ(e.counts.written, 0);
    EXPECT_EQ(e.counts.failed, 0);
    EXPECT_FALSE(QFile::exists(e.file));
}

TEST_F(ExportRunLargeTest, ACallbackThatThrowsEndsTheRunWithItsWriterStopped)
{
    makeTable(ManyRows);
    ResultCursor cursor(open(bigQuery()));
    auto target = openTarget(SqliteKind, QStringLiteral("THROWN"));
    ASSERT_TRUE(target);
    ASSERT_TRUE(target->createTable(QStringLiteral("THROWN"), columnsOf(cursor.fields())));
    ExportRun run(cursor, *target);
    run.countsReported = [](const ExportRun::Counts &c) {
        if (c.read == 30000)
            throw std::runtime_error("the window went away");
    };
    ScriptedProgress none;
    EXPECT_THROW(run.run(none), std::runtime_error);
    // The writing thread has ended: the target is the caller's again.
    EXPECT_TRUE(target->finish()) << target->error().toStdString();
    const IsamReadBack back
        = IsamReadBack::sqlite(m_dir.filePath(QStringLiteral("THROWN.db")), QStringLiteral("THROWN"));
    ASSERT_TRUE(back.failure.isEmpty()) << back.failure.toStdString();
    EXPECT_LT(back.rows.size(), 30000);
    EXPECT_EQ(ids(back), firstIds(int(back.rows.size())));
}

TEST_F(ExportRunLargeTest, ADatabaseThatCannotGrowEndsTheExportInsteadOfRefusingEveryRow)
{
    makeTable(ManyRows);
    Export e;
    {
        // Far less than the rows need: the database's page cache spills into
        // the file before the first commit, and the file cannot grow.
        FileSizeLimit full(1000000);
        e = runExport(SqliteKind, QStringLiteral("FULL"), open(bigQuery()));
    }
    EXPECT_EQ(int(e.outcome), int(ExportRun::Outcome::TargetFailed));
    EXPECT_TRUE(e.failure.contains(u"cannot take more rows")) << e.failure.toStdString();
    EXPECT_LT(e.counts.read, ManyRows);
    EXPECT_LE(e.counts.failed, 1);
    // The file is a sound database with the table and the rows it kept, the first ones.
    const IsamReadBack back = readBack(SqliteKind, e, QStringLiteral("FULL"));
    ASSERT_TRUE(back.failure.isEmpty()) << back.failure.toStdString();
    EXPECT_EQ(back.columns.size(), 5);
    EXPECT_EQ(ids(back), firstIds(int(back.rows.size())));
    EXPECT_EQ(back.rows.size(), e.counts.written);
}

// Rows of every kind of value the export turns into bytes: whole numbers up to
// 64 bits, doubles, dates, date-times, decimals, NULLs, empty texts and texts
// beyond Latin-1 (accents, CJK, a character outside the BMP), quotes, commas
// and line breaks. Each case row comes `Repeats` times, so that the rows after
// the first thousand go through the writing thread's blocks.
class ExportRunBytesTest : public ExportRunTest
{
protected:
    static constexpr int Repeats = 100;

    void makeTable()
    {
        QProcess sqlite;
        sqlite.start(QStringLiteral("sqlite3"),
            { databasePath(),
                QStringLiteral(
                    "DROP TABLE IF EXISTS CASES; DROP TABLE IF EXISTS MIXED; "
                    "CREATE TABLE CASES (K INTEGER, ID BIGINT, NAME VARCHAR(40), AMOUNT DOUBLE, DAY DATE, "
                    "STAMP TIMESTAMP, PRICE NUMERIC(12,2)); "
                    "INSERT INTO CASES VALUES "
                    "(1, 1, 'plain', 1.5, '2024-03-02', '2024-03-02 13:05:00', 123.45), "
                    "(2, -2, 'Z' || char(252) || 'rich ' || char(8211) || ' caf' || char(233), -0.1, "
                    "'1999-12-31', '1999-12-31 23:59:59', -0.5), "
                    "(3, 3000000000, char(26085, 26412, 35486), 1e20, '2000-02-29', NULL, 0), "
                    "(4, 4, 'quote \" and, comma', 3.0, NULL, '1970-01-01 00:00:00', NULL), "
                    "(5, NULL, '', NULL, '1900-01-01', '2038-01-19 03:14:08', 9999999999.99), "
                    "(6, 9223372036854775807, NULL, 0.0, '2038-01-19', NULL, 0.01), "
                    "(7, -9223372036854775807, '=1+2', 2.5e-7, '0001-01-01', '2000-01-01 00:00:00', -0.01), "
                    "(8, 0, 'smile ' || char(128512) || ' end', 1.0 / 3.0, '9999-12-31', NULL, 10), "
                    "(9, 9, 'two' || char(13, 10) || 'lines', -1e-300, '2024-02-29', '2024-02-29 12:00:00', 12.3), "
                    "(10, 10, '  blanks  ', 123456789.125, '2010-10-10', NULL, NULL); "
                    "CREATE TABLE MIXED (ID BIGINT, NAME VARCHAR(40), AMOUNT DOUBLE, DAY DATE, STAMP TIMESTAMP, "
                    "PRICE NUMERIC(12,2)); "
                    "INSERT INTO MIXED WITH RECURSIVE r(n) AS (SELECT 1 UNION ALL SELECT n + 1 FROM r "
                    "WHERE n < %1) SELECT ID, NAME, AMOUNT, DAY, STAMP, PRICE FROM r, CASES ORDER BY n, K;")
                    .arg(Repeats) });
        ASSERT_TRUE(sqlite.waitForFinished(eventwait::kLimitMs));
        ASSERT_EQ(sqlite.exitCode(), 0) << sqlite.readAllStandardError().toStdString();
    }

    // The file's bytes, the golden file's case lines after `header` lines kept
    // once, the rest `Repeats` times; OMBRIX_WRITE_GOLDEN writes the golden file.
    static void expectRepeatedGolden(const QByteArray &bytes, const char *file, int header, const char *lineEnd)
    {
        const QString path = QStringLiteral(OMB_EXPORT_GOLDEN_DIR "/") + QString::fromLatin1(file);
        QList<QByteArray> lines = bytes.split('\n');
        if (qEnvironmentVariableIsSet("OMBRIX_WRITE_GOLDEN")) {
            QFile golden(path);
            ASSERT_TRUE(golden.open(QIODevice::WriteOnly));
            const int caseLines = (int(lines.size()) - 1 - header) / Repeats;
            golden.write(lines.mid(0, header + caseLines).join('\n') + '\n');
        }
        QFile golden(path);
        ASSERT_TRUE(golden.open(QIODevice::ReadOnly)) << path.toStdString();
        const QByteArray expectedCases = golden.readAll();
        ASSERT_TRUE(expectedCases.endsWith(QByteArray(lineEnd)));
        QList<QByteArray> caseLines = expectedCases.split('\n');
        caseLines.removeLast();
        QByteArray expected = caseLines.mid(0, header).join('\n');
        const QByteArray body = caseLines.mid(header).join('\n');
        if (header)
            expected += '\n';
        for (int i = 0; i < Repeats; ++i)
            expected += body + '\n';
        EXPECT_EQ(bytes.size(), expected.size());
        // The first line that differs, rather than two files of thousands of lines.
        const QList<QByteArray> want = expected.split('\n');
        for (int i = 0; i < want.size() && i < lines.size(); ++i)
            ASSERT_EQ(lines[i].toStdString(), want[i].toStdString()) << "line " << i + 1;
        EXPECT_EQ(bytes, expected);
    }
};

TEST_F(ExportRunBytesTest, TextAndSqliteFilesHoldEveryValueAsBefore)
{
    makeTable();
    const QString sql = QStringLiteral("SELECT * FROM MIXED");
    for (const bool readAhead : { false, true }) {
        SCOPED_TRACE(readAhead ? "read ahead" : "read on the run's thread");
        m_readAhead = readAhead;
        QDir(m_dir.path()).removeRecursively();
        QDir().mkpath(m_dir.path());
        const Export text = runExport(TextKind, QStringLiteral("MIXED"), open(sql));
        ASSERT_EQ(int(text.outcome), int(ExportRun::Outcome::Complete)) << text.failure.toStdString();
        EXPECT_EQ(text.counts.failed, 0);
        EXPECT_EQ(text.counts.written, 10 * Repeats);
        QFile file(text.file);
        ASSERT_TRUE(file.open(QIODevice::ReadOnly));
        expectRepeatedGolden(file.readAll(), "export_mixed.txt", 1, "\r\n");

        const Export db = runExport(SqliteKind, QStringLiteral("MIXED"), open(sql));
        ASSERT_EQ(int(db.outcome), int(ExportRun::Outcome::Complete)) << db.failure.toStdString();
        EXPECT_EQ(db.counts.written, 10 * Repeats);
        // Each value as SQLite keeps it: its storage class and its exact bytes
        // (quote() gives a real's every digit, a text's characters).
        QStringList select;
        for (const QString &c : text.sourceNames)
            select << QStringLiteral("typeof(\"%1\") || ':' || quote(\"%1\")").arg(c);
        QString failure;
        const QByteArray dump = IsamReadBack::run(QStringLiteral("sqlite3"),
            { db.file, QStringLiteral("SELECT %1 FROM \"MIXED\" ORDER BY rowid").arg(select.join(u" || ' | ' || ")) },
            &failure);
        ASSERT_TRUE(failure.isEmpty()) << failure.toStdString();
        expectRepeatedGolden(dump, "export_mixed_sqlite.txt", 0, "\n");
    }
}
