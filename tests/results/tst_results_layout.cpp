#include "EventWait.h"
#include "FlexGrid.h"
#include "GridReportFileStore.h"
#include "GridReportLayout.h"
#include "ResultsTestHelpers.h"
#include "SmallDisk.h"
#include "ombGridFlexTarget.h"
#include <ombGridReport/ombGridGroup.h>
#include <ombGridReport/ombGridReport.h>
#include <ombGridReport/ombGridReportFile.h>
#include <ombGridReport/ombGridSubtotal.h>
#include <ombRuntime/SafeFileLock.h>
#include <ombRuntime/WinColor.h>

#include <QAbstractItemModelTester>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QTemporaryDir>
#include <gtest/gtest.h>
#include <pugixml.hpp>

#include <atomic>
#include <optional>
#include <thread>
#include <vector>

#include <cerrno>
#include <csignal>
#include <pwd.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <time.h>
#include <unistd.h>

namespace {
// Waits between a lock's tries: a save waiting for another program's lock
// (SafeFileLock::lock, and the lock of a save in place) sleeps with
// ::usleep, and nothing else in the runtime does.
std::atomic<int> g_lockWaits { 0 };
} // namespace

// This program's own usleep, which the runtime's calls reach before the C
// library's: it counts each wait, so that a test sees whether a save waited
// and in what order, never for how long.
extern "C" int usleep(useconds_t us)
{
    ++g_lockWaits;
    timespec t { time_t(us / 1000000), long(us % 1000000) * 1000 };
    while (::nanosleep(&t, &t) != 0)
        if (errno != EINTR)
            return -1;
    return 0;
}

namespace {

// A report over R#, A, B and V laid onto a grid holding the rows given as
// "A\tB\tV" texts (record numbers are added).
class GridReportLayoutTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        for (const char *name : { "R#", "A", "B", "V" }) {
            auto f = std::make_shared<ombGridField>();
            f->setFieldName(QString::fromLatin1(name));
            f->setDataType(name[0] == 'V' || name[0] == 'R' ? 3 : 200);
            report.AddField(f);
        }
        ombGridFlexTarget target(grid);
        report.MapToGridSetup(target);
        tester = std::make_unique<QAbstractItemModelTester>(
            grid.gridModel(), QAbstractItemModelTester::FailureReportingMode::Fatal);
    }
    void rows(const QStringList &data)
    {
        int n = 0;
        for (const QString &r : data)
            grid.addItem(QString::number(++n) + "\t" + r);
    }
    ombGridGroupPtr group(const QString &field, int direction, const QString &caption = QString())
    {
        auto g = std::make_shared<ombGridGroup>();
        g->setGroupField(field);
        g->setSortDirection(direction);
        g->setCaption(caption);
        g->setBackcolor(0x00FF00);
        g->setBold(true);
        report.AddGroup(g);
        return g;
    }
    ombGridSubtotalPtr total(const QString &field, int type, bool grand)
    {
        auto s = std::make_shared<ombGridSubtotal>();
        s->setSubtotalField(field);
        s->setTotalType(type);
        s->setGrandTotal(grand);
        report.AddSubTotal(s);
        return s;
    }
    QStringList column(const QString &key) const
    {
        QStringList out;
        for (int r = 1; r < grid.rows(); ++r)
            out << grid.textMatrix(r, grid.colIndex(key));
        return out;
    }
    QStringList keys() const
    {
        QStringList out;
        for (int c = 0; c < grid.cols(); ++c)
            out << grid.colKey(c);
        return out;
    }
    int subtotalRows() const
    {
        int n = 0;
        for (int r = 1; r < grid.rows(); ++r)
            n += grid.isSubtotal(r) ? 1 : 0;
        return n;
    }

    ombGridReport report;
    omb::FlexGrid grid;
    std::unique_ptr<QAbstractItemModelTester> tester;
};

} // namespace

TEST(GridReportLayoutCodes, TotalTypesMapToTheGridsAggregates)
{
    const int expected[][2] = { { 0, 2 }, { 1, 4 }, { 2, 3 }, { 3, 5 }, { 4, 6 }, { 5, 7 }, { 6, 8 }, { 7, 10 },
        { 8, 9 }, { 9, 11 }, { -1, -1 }, { 10, -1 }, { 99, -1 } };
    for (const auto &e : expected)
        EXPECT_EQ(GridReportLayout::gridAggregate(e[0]), e[1]) << e[0];
}

TEST_F(GridReportLayoutTest, AReportWithoutGroupsOrTotalsInsertsNothing)
{
    rows({ "x\tp\t1", "y\tq\t2" });
    GridReportLayout::apply(report, grid);
    EXPECT_EQ(grid.rows(), 3);
    EXPECT_EQ(keys(), QStringList({ "R#", "A", "B", "V" }));
    EXPECT_EQ(subtotalRows(), 0);
}

TEST_F(GridReportLayoutTest, GrandTotalBelowOrAbove)
{
    rows({ "x\tp\t1", "y\tq\t2", "z\tr\t4" });
    total("V", 0, true);
    report.setTotalRowBackgroundColor(0x0000FF); // red in Windows colours
    report.setTotalRowForeGroundColor(0xFFFFFF);
    for (int position : { 0, 1 }) {
        report.setSubtotalPosition(position);
        GridReportLayout::apply(report, grid);
        ASSERT_EQ(grid.rows(), 5);
        ASSERT_EQ(subtotalRows(), 1);
        const int row = position == 0 ? 4 : 1;
        EXPECT_TRUE(grid.isSubtotal(row));
        EXPECT_EQ(grid.textMatrix(row, grid.colIndex("V")), "7");
        EXPECT_TRUE(grid.textMatrix(row, 0) == "Grand Totals");
        EXPECT_TRUE(grid.cell(omb::FlexGridModel::CellFontBold, row, grid.colIndex("V")).toBool());
        EXPECT_EQ(grid.gridModel()->effectiveBackColor(row, 1), QColor(Qt::red));
    }
}

TEST_F(GridReportLayoutTest, TwoGroupLevelsSortNestAndGiveTheColumnsBack)
{
    rows({ "b\tq\t1", "a\tq\t2", "b\tp\t4", "a\tp\t8", "b\tq\t16" });
    // The user had moved V to the front.
    grid.setColPosition(3, 0);
    const QStringList before = keys();
    group("A", 1, "A %s");
    group("B", 2, "B %s");
    total("V", 0, true);
    total("R#", 1, true);
    GridReportLayout::apply(report, grid);
    EXPECT_EQ(keys(), before);

    // A ascending, B descending; heading rows below each group (position 0); both totals share them.
    const QStringList v = column("V");
    const QStringList n = column("R#");
    ASSERT_EQ(grid.rows(), 1 + 5 + 4 + 2 + 1);
    const QStringList a = column("A");
    const QStringList b = column("B");
    // Sorting: a before b, within a: q before p (descending).
    const QStringList dataRows = [&] {
        QStringList out;
        for (int r = 1; r < grid.rows(); ++r)
            if (!grid.isSubtotal(r))
                out << a[r - 1] + b[r - 1];
        return out;
    }();
    EXPECT_EQ(dataRows, QStringList({ "aq", "ap", "bq", "bq", "bp" }));
    // Heading rows, in order, with their sums of V and counts of R#.
    QStringList headings;
    for (int r = 1; r < grid.rows(); ++r)
        if (grid.isSubtotal(r))
            headings << QStringList(
                { grid.textMatrix(r, grid.colIndex("A")), grid.textMatrix(r, grid.colIndex("B")), v[r - 1], n[r - 1] })
                            .join("|");
    EXPECT_EQ(headings,
        QStringList(
            { "|B q|2|1", "|B p|8|1", "A a||10|2", "|B q|17|2", "|B p|4|1", "A b||21|3", "Grand Totals||31|5" }))
        << gridTexts(grid).join("\n").toStdString();

    // Running it again gives the same grid.
    const QStringList first = gridTexts(grid);
    GridReportLayout::apply(report, grid);
    EXPECT_EQ(gridTexts(grid), first);
}

TEST_F(GridReportLayoutTest, OnlyDirectionOneSortsAscending)
{
    for (int direction : { 0, 1, 2 }) {
        SCOPED_TRACE(direction);
        grid.setRows(1);
        rows({ "b\tp\t1", "c\tp\t2", "a\tp\t3" });
        report.ClearGroups();
        group("A", direction);
        GridReportLayout::apply(report, grid);
        QStringList data;
        for (int r = 1; r < grid.rows(); ++r)
            if (!grid.isSubtotal(r))
                data << grid.textMatrix(r, grid.colIndex("A"));
        EXPECT_EQ(data, direction == 1 ? QStringList({ "a", "b", "c" }) : QStringList({ "c", "b", "a" }));
    }
}

TEST_F(GridReportLayoutTest, ColumnSettingsOfTheFields)
{
    rows({ "x\tp\t1000", "y\tq\t2" });
    ombGridFieldPtr r = report.Field(QString("R#"));
    ombGridFieldPtr v = report.Field(QString("V"));
    r->setHidden(true);
    v->setFormatString("#,##0.00");
    v->setHeader("Value");
    v->setHeaderAlignment(4);
    v->setDetailsAlignment(7);
    v->setMergeCol(true);
    report.setHeaderLines(3);
    report.setFirstColumnFixed(false);
    report.setMergeType(2);
    report.setUseOutlines(true);
    GridReportLayout::apply(report, grid);
    const int rc = grid.colIndex("R#");
    const int vc = grid.colIndex("V");
    EXPECT_EQ(grid.colWidth(rc), 0);
    EXPECT_EQ(grid.textDisplay(1, vc), "1,000.00");
    EXPECT_EQ(grid.textMatrix(0, vc), "Value");
    EXPECT_EQ(grid.cell(omb::FlexGridModel::CellAlignment, 0, vc).toInt(), 4);
    EXPECT_EQ(grid.colAlignment(vc), 7);
    EXPECT_TRUE(grid.mergeCol(vc));
    EXPECT_EQ(grid.rowHeight(0), 720);
    EXPECT_EQ(grid.fixedCols(), 0);
    EXPECT_EQ(grid.mergeCells(), 2);
    EXPECT_EQ(grid.outlineBar(), 1);

    // Shown again: an automatic width; an emptied format clears the column's.
    r->setHidden(false);
    v->setFormatString(QString());
    report.setHeaderLines(1);
    report.setFirstColumnFixed(true);
    report.setUseOutlines(false);
    GridReportLayout::apply(report, grid);
    EXPECT_GT(grid.colWidth(rc), 0);
    EXPECT_EQ(grid.colFormat(vc), "");
    EXPECT_EQ(grid.textDisplay(1, vc), "1000");
    EXPECT_EQ(grid.rowHeight(0), 240);
    EXPECT_EQ(grid.fixedCols(), 1);
    EXPECT_EQ(grid.outlineBar(), 0);
}

TEST_F(GridReportLayoutTest, NamesTheGridDoesNotHoldAndUnknownTotalTypesAreLeftOut)
{
    rows({ "x\tp\t1", "y\tq\t2" });
    group("Missing", 1);
    total("Missing", 0, true);
    total("V", 42, true);
    total("A", 1, true);
    GridReportLayout::apply(report, grid);
    EXPECT_EQ(subtotalRows(), 1);
    const int last = grid.rows() - 1;
    EXPECT_EQ(grid.textMatrix(last, grid.colIndex("A")), "2");
    EXPECT_EQ(grid.textMatrix(last, grid.colIndex("V")), "");
}

TEST_F(GridReportLayoutTest, HeaderLinesBeyondTheLargestHeightStillLayTheReportOn)
{
    rows({ "x\tp\t1", "y\tq\t2" });
    total("V", 0, true);
    for (int lines : { 136, 137, 500, 32767 }) {
        report.setHeaderLines(qint16(lines));
        GridReportLayout::apply(report, grid);
        EXPECT_EQ(grid.rowHeight(0), std::min(lines * 240, 32767)) << lines;
        EXPECT_EQ(subtotalRows(), 1) << lines;
    }
}

TEST_F(GridReportLayoutTest, WidthsFitTheFormattedTexts)
{
    rows({ "x\tp\t1000000", "y\tq\t2" });
    GridReportLayout::apply(report, grid);
    const int plain = grid.colWidth(grid.colIndex("V"));
    report.Field(QString("V"))->setFormatString("$#,###,###,###.00");
    GridReportLayout::apply(report, grid);
    EXPECT_GT(grid.colWidth(grid.colIndex("V")), plain);
}

TEST(GridReportFileStoreTest, TwoSavesOnOneFileKeepBothReportsAndAskBeforeReplacing)
{
    QTemporaryDir dir;
    const QString path = dir.filePath("reports.xml");
    ombGridReport first;
    first.setStmtDesc("First");
    first.setSQLStatement("select 1");
    ombGridReport second;
    second.setStmtDesc("Second");
    // Both dialogs were opened on the new file; each confirms in turn.
    EXPECT_EQ(GridReportFileStore::store(path, first, {}), GridReportFileStore::Stored);
    EXPECT_EQ(GridReportFileStore::store(path, second, {}), GridReportFileStore::Stored);
    ombGridReportFile file;
    ASSERT_EQ(file.load(path), ombGridReportFile::Ok);
    EXPECT_TRUE(file.contains("First"));
    EXPECT_TRUE(file.contains("Second"));

    // The same description again: only with the user's yes, and then once.
    int asked = 0;
    first.setSQLStatement("select 2");
    EXPECT_EQ(
        GridReportFileStore::store(path, first, [&asked] { return ++asked, false; }), GridReportFileStore::Declined);
    EXPECT_EQ(GridReportFileStore::store(path, first, [&asked] { return ++asked, true; }), GridReportFileStore::Stored);
    EXPECT_EQ(asked, 2);
    ASSERT_EQ(file.load(path), ombGridReportFile::Ok);
    EXPECT_EQ(file.findReports("First").size(), 1);
    EXPECT_EQ(file.readReport("First")->SQLStatement(), "select 2");

    // Another kind of file is left alone.
    const QString other = dir.filePath("other.xml");
    QFile f(other);
    ASSERT_TRUE(f.open(QIODevice::WriteOnly));
    f.write("<Other/>");
    f.close();
    QString error;
    EXPECT_EQ(GridReportFileStore::store(other, second, {}, &error), GridReportFileStore::Failed);
    EXPECT_EQ(error, "File is not an Ombrix XML file, either pick and OMBX file or create a new file.");
    ASSERT_TRUE(f.open(QIODevice::ReadOnly));
    EXPECT_EQ(f.readAll(), "<Other/>");
}

namespace {

// Saves `count` reports named "<who> <n>" into one file, as one program's user would.
bool saveReports(const QString &path, const QString &who, int count)
{
    for (int i = 0; i < count; ++i) {
        ombGridReport report;
        report.setStmtDesc(QStringLiteral("%1 %2").arg(who).arg(i));
        report.setSQLStatement(QStringLiteral("select %1").arg(i));
        if (GridReportFileStore::store(path, report, {}) != GridReportFileStore::Stored)
            return false;
    }
    return true;
}

QStringList descriptionsIn(const QString &path)
{
    ombGridReportFile file;
    if (file.load(path) != ombGridReportFile::Ok)
        return {};
    QStringList out;
    for (const ombGridReportFile::Entry &e : file.reports())
        out << e.StmtDesc;
    out.sort();
    return out;
}

QStringList expectedDescriptions(const QStringList &writers, int count)
{
    QStringList out;
    for (const QString &w : writers)
        for (int i = 0; i < count; ++i)
            out << QStringLiteral("%1 %2").arg(w).arg(i);
    out.sort();
    return out;
}

} // namespace

TEST(GridReportFileStoreTest, ProgramsSavingIntoOneFileAtOnceKeepEveryReport)
{
    QTemporaryDir dir;
    const QString path = dir.filePath("shared.XML");
    constexpr int perWriter = 10;
    const QStringList writers { "p1", "p2", "p3", "p4" };
    std::vector<pid_t> children;
    for (const QString &w : writers) {
        const pid_t pid = fork();
        ASSERT_GE(pid, 0);
        if (pid == 0)
            _exit(saveReports(path, w, perWriter) ? 0 : 1);
        children.push_back(pid);
    }
    for (pid_t pid : children) {
        int status = 0;
        ASSERT_EQ(waitpid(pid, &status, 0), pid);
        EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0);
    }
    EXPECT_EQ(descriptionsIn(path), expectedDescriptions(writers, perWriter));
    EXPECT_FALSE(QFile::exists(path + ".lock"));
}

// One program reaches the file through a link, the other by its real name: both
// wait for one lock, so that neither writes over the other's reports.
TEST(GridReportFileStoreTest, ProgramsSavingThroughALinkAndTheRealNameKeepEveryReport)
{
    QTemporaryDir dir;
    ASSERT_TRUE(QDir(dir.path()).mkdir("reports"));
    const QString real = dir.filePath("reports/shared.XML");
    const QString link = dir.filePath("linked.XML");
    ASSERT_EQ(::symlink("reports/shared.XML", QFile::encodeName(link).constData()), 0);
    constexpr int perWriter = 40;
    const QStringList writers { "real", "link" };
    std::vector<pid_t> children;
    for (const QString &w : writers) {
        const pid_t pid = fork();
        ASSERT_GE(pid, 0);
        if (pid == 0)
            _exit(saveReports(w == "link" ? link : real, w, perWriter) ? 0 : 1);
        children.push_back(pid);
    }
    for (pid_t pid : children) {
        int status = 0;
        ASSERT_EQ(waitpid(pid, &status, 0), pid);
        EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0);
    }
    EXPECT_EQ(descriptionsIn(real), expectedDescriptions(writers, perWriter));
    EXPECT_TRUE(QFileInfo(link).isSymLink());
    EXPECT_EQ(QDir(dir.filePath("reports")).entryList(QDir::Files | QDir::Hidden), QStringList { "shared.XML" });
}

TEST(GridReportFileStoreTest, ThreadsSavingIntoOneFileAtOnceKeepEveryReport)
{
    QTemporaryDir dir;
    const QString path = dir.filePath("threads.XML");
    constexpr int perWriter = 10;
    const QStringList writers { "t1", "t2", "t3", "t4" };
    std::vector<std::thread> threads;
    std::atomic<int> failed { 0 };
    for (const QString &w : writers)
        threads.emplace_back([&, w] {
            if (!saveReports(path, w, perWriter))
                ++failed;
        });
    for (std::thread &t : threads)
        t.join();
    EXPECT_EQ(failed, 0);
    EXPECT_EQ(descriptionsIn(path), expectedDescriptions(writers, perWriter));
}

TEST(GridReportFileStoreTest, ASaveThatFindsTheFileLockedWaitsForTheOtherProgram)
{
    QTemporaryDir dir;
    const QString path = dir.filePath("locked.XML");
    SafeFileLock other(path);
    ASSERT_EQ(other.lock(0), SafeFileLock::Locked);
    ASSERT_TRUE(QFile::exists(path + ".lock"));
    std::atomic<bool> done { false };
    g_lockWaits = 0;
    std::thread saver([&] {
        ombGridReport report;
        report.setStmtDesc("Waited");
        EXPECT_EQ(GridReportFileStore::store(path, report, {}), GridReportFileStore::Stored);
        done = true;
    });
    // Once the save has found the lock held and waits, it has written nothing.
    EXPECT_TRUE(eventwait::until([&] { return g_lockWaits > 0 || done; })) << "the save neither waited nor ended";
    EXPECT_GT(g_lockWaits.load(), 0) << "the save did not wait for the lock";
    EXPECT_FALSE(done);
    EXPECT_FALSE(QFile::exists(path));
    other.unlock();
    saver.join();
    EXPECT_EQ(descriptionsIn(path), QStringList { "Waited" });
}

// What is at the lock's name decides at once, never after the wait: a FIFO
// or a link there is refused (an open of a FIFO would wait for a writer for
// ever), a lock file nobody holds is taken whoever made it, and one of another
// user's left in a sticky folder that everyone may write, which the user
// cannot remove, is named as such; a folder the user may not write is named.
// Each is judged before the save waits once (the lock's waits are counted),
// but the one of another user's, which the lock watches for a moment (its
// maker holds it only just after making it) and then names, where a wait
// that ran out would say that another program is saving.
TEST(GridReportFileStoreTest, TheLockNameIsJudgedAtOnceWithAReasonTheUserCanActOn)
{
    if (::geteuid() != 0)
        GTEST_SKIP() << "another user's lock file needs root to set up";
    const passwd *pw = ::getpwnam("nobody");
    const uid_t nobody = pw ? pw->pw_uid : 65534;
    const gid_t nogroup = pw ? pw->pw_gid : 65534;
    QTemporaryDir base;
    ASSERT_EQ(::chmod(QFile::encodeName(base.path()).constData(), 0755), 0);
    const QString sticky = base.filePath("sticky");
    const QString open = base.filePath("open");
    const QString closed = base.filePath("closed");
    for (const QString &d : { sticky, open, closed })
        ASSERT_TRUE(QDir().mkdir(d));
    ASSERT_EQ(::chmod(QFile::encodeName(sticky).constData(), 01777), 0);
    ASSERT_EQ(::chmod(QFile::encodeName(open).constData(), 0777), 0);
    ASSERT_EQ(::chmod(QFile::encodeName(closed).constData(), 0755), 0);
    const auto plant = [&](const QString &lock, const char *kind) {
        const QByteArray at = QFile::encodeName(lock);
        if (QByteArray(kind) == "fifo")
            ASSERT_EQ(::mkfifo(at.constData(), 0666), 0);
        else if (QByteArray(kind) == "link")
            ASSERT_EQ(::symlink("/etc/passwd", at.constData()), 0);
        else {
            QFile f(lock);
            ASSERT_TRUE(f.open(QIODevice::WriteOnly));
            f.close();
            ASSERT_EQ(::chmod(at.constData(), 0644), 0);
        }
        ASSERT_EQ(::lchown(at.constData(), nobody, 0), 0);
    };
    struct Case
    {
        const char *label;
        QString folder;
        const char *planted; // at "<report>.XML.lock", made by "nobody"; nullptr: nothing
        bool saverIsNobody;
        const char *reason; // in the message; nullptr: stored
        bool watched = false; // judged after the lock has watched it a while
    };
    const Case cases[] = {
        { "a FIFO", sticky, "fifo", false, "is not a plain file" },
        { "a FIFO in a folder without the sticky bit", open, "fifo", false, "is not a plain file" },
        { "a link", sticky, "link", false, "is not a plain file" },
        { "another user's stale lock in a sticky folder", sticky, "file", false, "is another user's (", true },
        { "another user's stale lock in a folder all may write", open, "file", false, nullptr },
        { "a folder the saver may not write", closed, nullptr, true, "is not writable" },
    };
    int n = 0;
    for (const Case &c : cases) {
        SCOPED_TRACE(c.label);
        const QString path = c.folder + QStringLiteral("/r%1.XML").arg(++n);
        if (c.planted)
            plant(path + ".lock", c.planted);
        int out[2];
        ASSERT_EQ(::pipe(out), 0);
        // In a child, so that a save that blocks shows as one that did not end.
        const pid_t child = ::fork();
        ASSERT_GE(child, 0);
        if (child == 0) {
            if (c.saverIsNobody && (::setgid(nogroup) != 0 || ::setuid(nobody) != 0))
                ::_exit(2);
            ombGridReport report;
            report.setStmtDesc(QStringLiteral("Mine"));
            QString error;
            g_lockWaits = 0;
            const GridReportFileStore::Result r = GridReportFileStore::store(path, report, {}, &error);
            // The waits before the answer, then what the save said.
            const QByteArray said = QByteArray::number(g_lockWaits.load()) + '\n'
                + (r == GridReportFileStore::Stored ? QString() : error).toUtf8();
            ::_exit(::write(out[1], said.constData(), size_t(said.size())) == said.size() ? 0 : 3);
        }
        ::close(out[1]);
        int status = 0;
        if (!eventwait::until([&] { return ::waitpid(child, &status, WNOHANG) == child; })) {
            ::kill(child, SIGKILL);
            ::waitpid(child, &status, 0);
            ADD_FAILURE() << "the save did not end";
        }
        char buffer[1024] = {};
        const ssize_t got = ::read(out[0], buffer, sizeof buffer - 1);
        ::close(out[0]);
        const QByteArray answer(buffer, got > 0 ? int(got) : 0);
        const qsizetype cut = answer.indexOf('\n');
        ASSERT_GE(cut, 0) << "the save said nothing";
        const int waits = answer.left(cut).toInt();
        const QString said = QString::fromUtf8(answer.mid(cut + 1));
        if (!c.watched) {
            EXPECT_EQ(waits, 0) << "it waited before the lock's name was judged";
        }
        if (c.reason) {
            EXPECT_TRUE(said.contains(QLatin1String(c.reason))) << said.toStdString();
            EXPECT_TRUE(said.contains(QDir::toNativeSeparators(path))) << said.toStdString();
            EXPECT_FALSE(QFile::exists(path));
        } else {
            EXPECT_EQ(said, QString());
            EXPECT_EQ(descriptionsIn(path), QStringList { "Mine" });
        }
    }
    EXPECT_EQ(QFileInfo(sticky + "/r3.XML.lock").symLinkTarget(), "/etc/passwd");
}

TEST(GridReportFileStoreTest, ASaveOnAFullDiskKeepsTheFileAndSaysWhy)
{
    SmallDisk disk(QStringLiteral("128k"));
    if (!disk.mounted())
        GTEST_SKIP() << disk.reason().toStdString();
    const QString path = disk.filePath("reports.XML");
    ombGridReport first;
    first.setStmtDesc("First");
    ASSERT_EQ(GridReportFileStore::store(path, first, {}), GridReportFileStore::Stored);
    QFile f(path);
    ASSERT_TRUE(f.open(QIODevice::ReadOnly));
    const QByteArray old = f.readAll();
    f.close();

    ombGridReport big;
    big.setStmtDesc("Big");
    big.setSQLStatement(QString(200000, QLatin1Char('x')));
    QString error;
    EXPECT_EQ(GridReportFileStore::store(path, big, {}, &error), GridReportFileStore::Failed);
    EXPECT_TRUE(error.contains("No space left on device")) << error.toStdString();
    ASSERT_TRUE(f.open(QIODevice::ReadOnly));
    EXPECT_EQ(f.readAll(), old);
    EXPECT_EQ(QDir(disk.path()).entryList(QDir::Files), QStringList { "reports.XML" });
}

TEST(GridReportFileStoreTest, TheFileNameGetsTheExtensionWhenTypedWithout)
{
    const struct
    {
        const char *typed;
        std::optional<QString> name;
    } cases[] = {
        { "reports", QStringLiteral("reports.XML") },
        { "/tmp/my reports", QStringLiteral("/tmp/my reports.XML") },
        { "reports.XML", QStringLiteral("reports.XML") },
        { "reports.xml", QStringLiteral("reports.xml") },
        { "reports.txt", QStringLiteral("reports.txt.XML") },
        { " reports ", QStringLiteral("reports.XML") },
        { "  ", std::nullopt },
    };
    for (const auto &c : cases)
        EXPECT_EQ(GridReportFileStore::fileNameFor(QString::fromUtf8(c.typed)), c.name) << c.typed;
}
