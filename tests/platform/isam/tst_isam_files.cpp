#include "tst_isam_helpers.h"

namespace {

struct RaceCase
{
    const char *label;
    Format format;
    const char *reader;
    const char *file; // the table's file: in the folder, or the workbook
    const char *version = "";
};

void PrintTo(const RaceCase &c, std::ostream *os)
{
    *os << c.label;
}

// Ends of pipes, closed when the test leaves however it leaves: a child
// waiting on a closed pipe goes on by itself.
struct Fd
{
    int fd = -1;
    ~Fd() { close(); }
    void close()
    {
        if (fd >= 0)
            ::close(fd);
        fd = -1;
    }
};

struct Pipe
{
    Fd read, write;
    Pipe()
    {
        int fds[2];
        if (::pipe(fds) == 0) {
            read.fd = fds[0];
            write.fd = fds[1];
        }
    }
};

class IsamRaceTest : public ::testing::TestWithParam<RaceCase>
{
protected:
    QTemporaryDir m_dir;

    // Two rows marked with `who` in a table made and filled, not yet finished;
    // none, with the reason in why, where it could not be.
    std::unique_ptr<IsamTarget> startExport(const QString &who, QString &why)
    {
        const RaceCase &c = GetParam();
        const bool folder = c.format != Format::Excel && c.format != Format::Lotus;
        auto t = openAt(c.format, folder ? m_dir.path() : m_dir.filePath(QString::fromLatin1(c.file)), c.version);
        if (!t) {
            why = QStringLiteral("the target was not opened");
            return nullptr;
        }
        // The note is long enough for dBASE's memo file.
        bool made = t->createTable(QStringLiteral("RACE"),
            { { QStringLiteral("N"), QStringLiteral("Long") }, { QStringLiteral("WHO"), QStringLiteral("VarChar(10)") },
                { QStringLiteral("NOTE"), QStringLiteral("LongText") } });
        for (int i = 1; made && i <= 2; ++i)
            made = t->appendRow({ i, who, who + QStringLiteral(" wrote this note. ").repeated(12) });
        if (!made) {
            why = t->error();
            return nullptr;
        }
        return t;
    }
};

} // namespace

// Two processes export to one table name at once: the rename that puts a file
// in place refuses to replace one, so exactly one export is kept, whole, and
// the other says the table was made by someone else; no temporary is left.
// dBASE's table and memo file are both the winner's.
TEST_P(IsamRaceTest, TwoProcessesExportingToOneNameKeepOneTableWhole)
{
    const RaceCase &c = GetParam();
    Pipe ready, go, result;
    ASSERT_GE(ready.read.fd, 0);
    ASSERT_GE(go.read.fd, 0);
    ASSERT_GE(result.read.fd, 0);
    const pid_t child = ::fork();
    ASSERT_GE(child, 0);
    if (child == 0) {
        ready.read.close();
        go.write.close();
        result.read.close();
        QString why;
        auto t = startExport(QStringLiteral("child"), why);
        // 'r', or 'x' and the reason, ending with a line feed.
        const QByteArray state = t ? QByteArray("r\n") : "x" + why.toUtf8() + '\n';
        (void)!::write(ready.write.fd, state.constData(), std::size_t(state.size()));
        char byte = 0;
        (void)!::read(go.read.fd, &byte, 1);
        const bool kept = t && t->finish();
        const QByteArray answer = (kept ? QByteArray("1") : QByteArray("0")) + (t ? t->error().toUtf8() : "not made");
        (void)!::write(result.write.fd, answer.constData(), std::size_t(answer.size()));
        ::_exit(0);
    }
    ready.write.close();
    go.read.close();
    result.write.close();
    QString why;
    auto mine = startExport(QStringLiteral("parent"), why);
    ASSERT_TRUE(mine) << why.toStdString();
    QByteArray state;
    char byte = 0;
    while (!state.endsWith('\n') && ::read(ready.read.fd, &byte, 1) == 1)
        state.append(byte);
    ASSERT_TRUE(state == "r\n") << "the child could not make its table: " << state.mid(1).trimmed().toStdString();
    // Both tables are made and filled: both finish at once.
    ASSERT_EQ(::write(go.write.fd, "g", 1), 1);
    const bool keptHere = mine->finish();
    QByteArray answer;
    char buffer[512];
    for (ssize_t n; (n = ::read(result.read.fd, buffer, sizeof buffer)) > 0;)
        answer.append(buffer, n);
    int status = 0;
    ASSERT_EQ(::waitpid(child, &status, 0), child);
    ASSERT_FALSE(answer.isEmpty());
    const bool keptThere = answer.startsWith('1');
    ASSERT_NE(keptHere, keptThere) << "parent: " << mine->error().toStdString() << "; child: " << answer.constData();
    const QString loserError = keptHere ? QString::fromUtf8(answer.mid(1)) : mine->error();
    EXPECT_TRUE(loserError.contains(u"made by someone else")) << loserError.toStdString();
    if (!keptHere) {
        EXPECT_EQ(mine->rowsKept(), 0);
    }

    const QString winner = keptHere ? QStringLiteral("parent") : QStringLiteral("child");
    const IsamReadBack back
        = IsamReadBack::file(QString::fromLatin1(c.reader), m_dir.filePath(QString::fromLatin1(c.file)));
    ASSERT_TRUE(back.failure.isEmpty()) << back.failure.toStdString();
    ASSERT_EQ(back.rows.size(), 2);
    for (const QStringList &row : back.rows) {
        EXPECT_EQ(row.value(1), winner);
        EXPECT_TRUE(row.value(2).startsWith(winner + QStringLiteral(" wrote"))) << row.value(2).toStdString();
    }
    QStringList expected { QString::fromLatin1(c.file) };
    if (c.format == Format::DBase)
        expected << QStringLiteral("RACE.dbt");
    expected.sort();
    EXPECT_EQ(QDir(m_dir.path()).entryList(QDir::Files | QDir::Hidden, QDir::Name), expected) << "no temporary left";
}

INSTANTIATE_TEST_SUITE_P(Targets, IsamRaceTest,
    ::testing::Values(RaceCase { "Dbf", Format::DBase, "dbf", "RACE.dbf" },
        RaceCase { "Paradox", Format::Paradox, "px", "RACE.db", "Paradox 5.x;" },
        RaceCase { "Xlsx", Format::Excel, "xlsx", "race.xlsx" }, RaceCase { "Wk1", Format::Lotus, "wk1", "race.wk1" },
        RaceCase { "Wk3", Format::Lotus, "wk3", "race.wk3", "Lotus WK3;" },
        RaceCase { "Html", Format::Html, "html", "RACE.htm" }, RaceCase { "Text", Format::Text, "text", "RACE.txt" }),
    [](const ::testing::TestParamInfo<RaceCase> &p) { return std::string(p.param.label); });

// dBASE's table and memo file are made together or not at all: a file that
// appeared under either name during the export is left as it is, and the
// export makes neither.
TEST_F(IsamTargetTest, DbaseMakesItsTableAndMemoFileTogetherOrNeither)
{
    for (const char *suffix : { ".dbf", ".dbt" }) {
        SCOPED_TRACE(suffix);
        QTemporaryDir dir;
        QString error;
        auto t = IsamTarget::open(Format::DBase, dir.path(), {}, &error);
        ASSERT_TRUE(t) << error.toStdString();
        ASSERT_TRUE(t->createTable(QStringLiteral("BOTH"),
            { { QStringLiteral("N"), QStringLiteral("Long") },
                { QStringLiteral("NOTE"), QStringLiteral("LongText") } }));
        ASSERT_TRUE(t->appendRow({ 1, QString(600, u'n') }));
        const QString foreign = dir.filePath(QStringLiteral("BOTH") + QLatin1String(suffix));
        ASSERT_TRUE(SafeFileWriter::writeFile(foreign, "someone else's"));
        EXPECT_FALSE(t->finish());
        EXPECT_TRUE(t->error().contains(u"made by someone else")) << t->error().toStdString();
        EXPECT_EQ(t->rowsKept(), 0);
        EXPECT_EQ(QDir(dir.path()).entryList(QDir::Files | QDir::Hidden),
            QStringList { QStringLiteral("BOTH") + QLatin1String(suffix) });
        QFile kept(foreign);
        ASSERT_TRUE(kept.open(QIODevice::ReadOnly));
        EXPECT_EQ(kept.readAll(), QByteArray("someone else's"));
    }
}

// The pages pxlib writes through, against the same reads and writes on a
// plain array: small writes all over a file many times larger than the pages
// held, reads of pages let go and read in again, and the file as flush()
// leaves it.
TEST(IsamPagedFileTest, ReadsAndWritesAsAFileDoes)
{
    QTemporaryDir dir;
    QFile file(dir.filePath(QStringLiteral("paged")));
    ASSERT_TRUE(file.open(QIODevice::ReadWrite));
    const QByteArray start(1000, 's');
    ASSERT_EQ(file.write(start), start.size());
    ASSERT_TRUE(file.flush());
    QByteArray model = start;
    IsamPagedFile paged(file.handle(), start.size());
    std::mt19937 random(7);
    const qint64 span = 40 * IsamPagedFile::PageSize;
    for (int i = 0; i < 20000; ++i) {
        const qint64 at = qint64(random() % std::uint32_t(span));
        const int length = i % 50 == 0 ? int(random() % 70000) : int(random() % 8) + 1;
        ASSERT_EQ(paged.seek(at, SEEK_SET), 0);
        if (random() % 3 == 0) {
            QByteArray got(length, '\0');
            const std::size_t n = paged.read(got.data(), std::size_t(length));
            const qint64 expected = qBound(qint64(0), qint64(model.size()) - at, qint64(length));
            ASSERT_EQ(qint64(n), expected) << "read at " << at;
            ASSERT_EQ(got.left(qsizetype(n)), model.mid(at, qsizetype(n))) << "read at " << at;
            continue;
        }
        const QByteArray bytes(length, char('a' + i % 26));
        ASSERT_EQ(paged.write(bytes.constData(), std::size_t(length)), std::size_t(length));
        if (model.size() < at + length)
            model.resize(at + length, '\0');
        model.replace(at, length, bytes);
        ASSERT_EQ(paged.tell(), at + length);
    }
    EXPECT_EQ(paged.size(), model.size());
    ASSERT_TRUE(paged.flush());
    EXPECT_EQ(paged.error(), 0);
    file.close();
    ASSERT_TRUE(file.open(QIODevice::ReadOnly));
    EXPECT_TRUE(file.readAll() == model);
    EXPECT_EQ(paged.seek(-1, SEEK_SET), -1);
}

// Thousands of wide rows, megabytes more than the pages held: every row reads
// back as it was written.
TEST_F(IsamTargetTest, ParadoxKeepsEveryRowOfALargeTable)
{
    auto t = openAt(Format::Paradox, path(), "Paradox 5.x;");
    ASSERT_TRUE(t);
    QList<IsamColumn> columns { { QStringLiteral("N"), QStringLiteral("Long") } };
    for (int c = 1; c <= 8; ++c)
        columns << IsamColumn { QStringLiteral("T%1").arg(c), QStringLiteral("VarChar(255)") };
    ASSERT_TRUE(t->createTable(QStringLiteral("Large"), columns)) << t->error().toStdString();
    const int rows = 4000;
    const auto text = [](int row, int column) {
        return QStringLiteral("%1.%2 ").arg(row).arg(column).leftJustified(200 + (row + column) % 50, u'x');
    };
    for (int r = 0; r < rows; ++r) {
        QList<QVariant> values { r };
        for (int c = 1; c <= 8; ++c)
            values << text(r, c);
        ASSERT_TRUE(t->appendRow(values)) << t->rowError().toStdString();
    }
    ASSERT_TRUE(t->finish()) << t->error().toStdString();
    const IsamReadBack back = IsamReadBack::file(QStringLiteral("px"), path(QStringLiteral("Large.db")));
    ASSERT_TRUE(back.failure.isEmpty()) << back.failure.toStdString();
    ASSERT_EQ(back.rows.size(), rows);
    for (int r = 0; r < rows; ++r) {
        ASSERT_EQ(back.rows[r].value(0), QString::number(r));
        for (int c = 1; c <= 8; ++c)
            ASSERT_EQ(back.rows[r].value(c), text(r, c)) << "row " << r << " column " << c;
    }
}

// Binary data is text in every target that has no binary field, in the one
// hexadecimal form the result grid shows.
TEST_F(IsamTargetTest, BinaryValuesAreWrittenInTheGridsHexadecimal)
{
    const struct
    {
        Format format;
        const char *reader;
        const char *file;
        const char *version;
    } cases[] = {
        { Format::Paradox, "px", "BIN.db", "Paradox 5.x;" },
        { Format::Paradox, "px", "BIN.db", "Paradox 3.x;" },
        { Format::DBase, "dbf", "BIN.dbf", "" },
        { Format::Text, "text", "BIN.txt", "" },
        { Format::Excel, "xlsx", "bin.xlsx", "" },
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(std::string(c.file) + c.version);
        QTemporaryDir dir;
        const bool folder = c.format != Format::Excel;
        auto t = openAt(c.format, folder ? dir.path() : dir.filePath(QLatin1String(c.file)), c.version);
        ASSERT_TRUE(t);
        ASSERT_TRUE(t->createTable(QStringLiteral("BIN"),
            { { QStringLiteral("K"), QStringLiteral("Short") },
                { QStringLiteral("B"), QStringLiteral("VarBinary(4)") } }))
            << t->error().toStdString();
        EXPECT_TRUE(t->appendRow({ 1, QByteArray("\x00\xff\xab\x0c", 4) })) << t->rowError().toStdString();
        EXPECT_TRUE(t->appendRow({ 2, QByteArray("\x7f", 1) })) << t->rowError().toStdString();
        ASSERT_TRUE(t->finish()) << t->error().toStdString();
        const IsamReadBack back = IsamReadBack::file(QLatin1String(c.reader), dir.filePath(QLatin1String(c.file)));
        ASSERT_TRUE(back.failure.isEmpty()) << back.failure.toStdString();
        ASSERT_EQ(back.rows.size(), 2);
        EXPECT_EQ(back.rows[0].value(1), omb::binaryHex(QByteArray("\x00\xff\xab\x0c", 4)));
        EXPECT_EQ(back.rows[0].value(1), "00ffab0c");
        EXPECT_EQ(back.rows[1].value(1), "7f");
    }
}
