// Every place that reads a file by a name the user gave or a setting holds,
// against what may be at the name: a FIFO (an open for reading would wait for
// a writer for ever), a folder, a file the process may not read, a name with a
// NUL (the kernel would read the file the name is cut to) and a file over the
// bound every reader holds files to unless it asks for another. Each reader is
// called as the program calls it and must refuse with the reason, never wait.
// At a FIFO that a writer fills, a reader that read it would take its good
// file, and the row fails; at a FIFO that no one writes, a reader that waits
// in its open is seen waiting by the kernel's account of the thread, let go,
// and the row fails.
#include "EventWait.h"
#include "FlowChart.h"
#include "FlowChartFile.h"
#include "FlowNode.h"
#include "GridReportFileStore.h"
#include "ReportLayout.h"
#include "ScriptedUserPrompt.h"
#include "frmPropNode.h"
#include "tst_safefile_helpers.h"

#include "ombEditorCls.h"
#include <ombGridReport/ombGridReport.h>
#include <ombGridReport/ombGridReportFile.h>
#include <ombRuntime/AdoRecordset.h>
#include <ombRuntime/AdoTypes.h>
#include <ombRuntime/OmbError.h>
#include <ombRuntime/SafeFileReader.h>
#include <ombRuntime/ScriptFile.h>

#include <QBuffer>
#include <QImage>
#include <QPushButton>

#include <gtest/gtest.h>

#include <atomic>
#include <csignal>
#include <linux/capability.h>
#include <sys/syscall.h>
#include <thread>

using namespace safefiletest;

namespace {

struct Outcome
{
    bool ok = false;
    QString said;
};

// A reader as the program calls it. It reads folder + '/' + name (the editor's
// lists: name in folder, as the program names them).
struct Reader
{
    const char *label;
    // The file's name in its folder.
    QString name;
    // A good file for it.
    std::function<QByteArray()> good;
    std::function<Outcome(const QString &folder, const QString &name, bool refusalExpected)> run;
};

Outcome caught(const std::function<void()> &work)
{
    try {
        work();
    } catch (const OmbError &e) {
        // Its own text: what() is a C string, cut at a NUL the name holds.
        return { false, e.description() };
    } catch (const std::exception &e) {
        return { false, QString::fromUtf8(e.what()) };
    }
    return { true, {} };
}

QString joined(const QString &folder, const QString &name)
{
    return folder + u'/' + name;
}

QByteArray gridReportFile()
{
    QTemporaryDir dir;
    ombGridReport report;
    report.setStmtDesc(QStringLiteral("kept"));
    GridReportFileStore::store(dir.filePath(QStringLiteral("g.XML")), report, {});
    return readAll(dir.filePath(QStringLiteral("g.XML")));
}

QByteArray flowChartFile()
{
    QTemporaryDir dir;
    FlowChart chart;
    chart.addNode(100, 100, 1000, 500);
    QString error;
    FlowChartFile::save(chart, dir.filePath(QStringLiteral("c.omd")), &error);
    return readAll(dir.filePath(QStringLiteral("c.omd")));
}

QByteArray recordsetFile()
{
    QTemporaryDir dir;
    auto rs = AdoRecordset::create();
    rs->Fields().Append(QStringLiteral("NOTE"), adVarWChar, 40);
    rs->Open();
    rs->AddNew();
    rs->Fields().Item(QStringLiteral("NOTE")).setValue(QStringLiteral("kept"));
    rs->Update();
    rs->Save(dir.filePath(QStringLiteral("r.xml")));
    return readAll(dir.filePath(QStringLiteral("r.xml")));
}

QByteArray pictureFile()
{
    QImage image(8, 8, QImage::Format_RGB32);
    image.fill(Qt::red);
    QByteArray bytes;
    QBuffer buffer(&bytes);
    buffer.open(QIODevice::WriteOnly);
    image.save(&buffer, "PNG");
    return bytes;
}

const std::vector<Reader> &readers()
{
    static const std::vector<Reader> all = {
        { "file reader", QStringLiteral("f.txt"), [] { return QByteArray("text"); },
            [](const QString &folder, const QString &name, bool) {
                const SafeFileReader file = SafeFileReader::read(joined(folder, name));
                return Outcome { file.ok(), file.error() };
            } },
        { "script editor", QStringLiteral("f.sql"), [] { return QByteArray("select 1"); },
            [](const QString &folder, const QString &name, bool) {
                const ScriptFile file = ScriptFile::read(joined(folder, name));
                return Outcome { file.ok(), file.error() };
            } },
        { "grid report file", QStringLiteral("g.XML"), gridReportFile,
            [](const QString &folder, const QString &name, bool) {
                ombGridReportFile file;
                const bool ok = file.load(joined(folder, name)) == ombGridReportFile::Ok;
                return Outcome { ok, file.errorString() };
            } },
        { "grid report store", QStringLiteral("g.XML"), gridReportFile,
            [](const QString &folder, const QString &name, bool) {
                ombGridReport report;
                report.setStmtDesc(QStringLiteral("added"));
                QString error;
                const bool ok = GridReportFileStore::store(joined(folder, name), report, {}, &error)
                    == GridReportFileStore::Stored;
                return Outcome { ok, error };
            } },
        { "flow chart", QStringLiteral("c.omd"), flowChartFile,
            [](const QString &folder, const QString &name, bool) {
                FlowChart chart;
                QString error;
                const bool ok = FlowChartFile::load(chart, joined(folder, name), &error);
                return Outcome { ok, error };
            } },
        { "report layout", QStringLiteral("l.xml"),
            [] {
                return QByteArray(
                    "<OmbrixReports><Report name=\"R\" title=\"T\"><Detail>"
                    "<Column field=\"A\" caption=\"A\" width=\"900\"/></Detail></Report></OmbrixReports>");
            },
            [](const QString &folder, const QString &name, bool) {
                return caught([&] { (void)ReportLayout::load(joined(folder, name), QStringLiteral("R")); });
            } },
        { "saved recordset", QStringLiteral("r.xml"), recordsetFile,
            [](const QString &folder, const QString &name, bool) {
                return caught([&] {
                    auto rs = AdoRecordset::create();
                    rs->Open(joined(folder, name), nullptr, adOpenUnspecified, adLockUnspecified, adCmdFile);
                });
            } },
        { "editor's help list", QString::fromLatin1(ombEditorCls::HelpFileName),
            [] { return QByteArray("<Ombrix><SynHelp/></Ombrix>"); },
            [](const QString &folder, const QString &, bool) { return caught([&] { ombEditorCls editor(folder); }); } },
        { "node picture", QStringLiteral("p.png"), pictureFile,
            [](const QString &folder, const QString &name, bool refusalExpected) {
                FlowChart chart;
                FlowNode *node = chart.addNode(100, 100, 1000, 500);
                frmPropNode dialog(node);
                ScriptedUserPrompt prompt;
                prompt.chooseOpen(joined(folder, name));
                if (refusalExpected)
                    prompt.answer(UserPrompt::Ok);
                dialog.findChild<QPushButton *>(QStringLiteral("cmdPicture"))->click();
                const QList<UserPrompt::Question> asked = prompt.questions();
                return Outcome { !dialog.values().picture.isNull(), asked.isEmpty() ? QString() : asked.last().text };
            } },
    };
    return all;
}

// Drops, for this thread, the capabilities that let root read any file, so
// that a file without read rights is unreadable whoever runs the test; put
// back when it ends.
class NoReadOverride
{
public:
    NoReadOverride()
    {
        m_header.version = _LINUX_CAPABILITY_VERSION_3;
        if (::syscall(SYS_capget, &m_header, m_saved) != 0)
            return;
        __user_cap_data_struct lowered[2] = { m_saved[0], m_saved[1] };
        lowered[0].effective &= ~((1u << CAP_DAC_OVERRIDE) | (1u << CAP_DAC_READ_SEARCH));
        m_lowered = ::syscall(SYS_capset, &m_header, lowered) == 0;
    }
    ~NoReadOverride()
    {
        if (m_lowered)
            ::syscall(SYS_capset, &m_header, m_saved);
    }
    NoReadOverride(const NoReadOverride &) = delete;
    NoReadOverride &operator=(const NoReadOverride &) = delete;

private:
    __user_cap_header_struct m_header {};
    __user_cap_data_struct m_saved[2] {};
    bool m_lowered = false;
};

// While a reader runs: the first time a writer can open the FIFO (a reader
// has it open), hands it a good file and closes.
class FifoFeeder
{
public:
    FifoFeeder(const QString &fifo, const QByteArray &good)
        : m_thread([this, name = native(fifo), good] {
            while (!m_done.load()) {
                const int fd = ::open(name.constData(), O_WRONLY | O_NONBLOCK | O_CLOEXEC);
                if (fd >= 0) {
                    for (qsizetype at = 0; at < good.size();) {
                        const ssize_t n = ::write(fd, good.constData() + at, size_t(good.size() - at));
                        if (n < 0 && errno == EAGAIN) {
                            ::usleep(1000);
                            continue;
                        }
                        if (n <= 0)
                            break;
                        at += n;
                    }
                    ::close(fd);
                    return;
                }
                ::usleep(2000);
            }
        })
    {
    }
    ~FifoFeeder()
    {
        m_done = true;
        m_thread.join();
    }
    FifoFeeder(const FifoFeeder &) = delete;
    FifoFeeder &operator=(const FifoFeeder &) = delete;

private:
    std::atomic<bool> m_done { false };
    std::thread m_thread;
};

QByteArray contentOf(const QByteArray &path)
{
    const int fd = ::open(path.constData(), O_RDONLY | O_CLOEXEC);
    if (fd < 0)
        return {};
    char buffer[256];
    const ssize_t n = ::read(fd, buffer, sizeof buffer);
    ::close(fd);
    return n > 0 ? QByteArray(buffer, n).trimmed() : QByteArray();
}

// Watches the thread that makes it while a reader runs on a FIFO that no one
// writes. A thread waiting in a FIFO's open is, in the kernel's account of it
// (/proc/.../wchan), waiting for a partner: the watch then notes the wait and
// lets it go with a writer that opens and closes at once. Nothing is timed: a
// reader either never waits, or waits until it is seen waiting. Only where the
// kernel gives no such account does a wait end after WaitBoundMs, noted too.
class OpenWaitWatch
{
public:
    static constexpr int WaitBoundMs = eventwait::kLimitMs;

    explicit OpenWaitWatch(const QString &fifo)
        : m_where("/proc/self/task/" + QByteArray::number(qlonglong(::syscall(SYS_gettid))) + "/wchan")
        , m_thread([this, name = native(fifo)] {
            QDeadlineTimer bound(WaitBoundMs);
            while (!m_done.load()) {
                const QByteArray where = contentOf(m_where);
                const bool seen = where == "wait_for_partner" || where == "pipe_wait";
                if (seen || bound.hasExpired()) {
                    (seen ? m_seen : m_bounded) = true;
                    const int fd = ::open(name.constData(), O_WRONLY | O_NONBLOCK | O_CLOEXEC);
                    if (fd >= 0)
                        ::close(fd);
                }
                ::usleep(1000);
            }
        })
    {
    }
    ~OpenWaitWatch() { stop(); }
    OpenWaitWatch(const OpenWaitWatch &) = delete;
    OpenWaitWatch &operator=(const OpenWaitWatch &) = delete;

    void stop()
    {
        m_done = true;
        if (m_thread.joinable())
            m_thread.join();
    }
    // The thread was seen waiting in the open (and let go).
    bool seenWaiting() const { return m_seen.load(); }
    // It ran past the bound without being seen waiting.
    bool bounded() const { return m_bounded.load(); }

private:
    QByteArray m_where;
    std::atomic<bool> m_done { false };
    std::atomic<bool> m_seen { false };
    std::atomic<bool> m_bounded { false };
    std::thread m_thread;
};

enum class At { GoodFile, Fifo, FifoWithoutWriter, Folder, Unreadable, NulInName, OverTheBound };

struct Case
{
    const char *label;
    At at;
    // What the refusal says; nullptr: the file is read.
    const char *reason;
};

} // namespace

TEST(FileReaderTest, EveryReaderRefusesWhatIsNoFileItMayReadAndNeverWaits)
{
    // The feeder's writes to a FIFO whose reader has gone must not end the test.
    std::signal(SIGPIPE, SIG_IGN);
    const std::vector<Case> cases = {
        { "a good file", At::GoodFile, nullptr },
        { "a FIFO a writer fills", At::Fifo, "not a regular file" },
        { "a FIFO no one writes", At::FifoWithoutWriter, "not a regular file" },
        { "a folder", At::Folder, "not a regular file" },
        { "a file it may not read", At::Unreadable, "Permission denied" },
        { "a NUL in the name", At::NulInName, "NUL character" },
        { "a file one byte over the bound", At::OverTheBound, "over the limit of 256 MB (268435456 bytes)" },
    };
    for (const Reader &reader : readers()) {
        const QByteArray good = reader.good();
        ASSERT_FALSE(good.isEmpty()) << reader.label;
        for (const Case &c : cases) {
            SCOPED_TRACE(std::string(reader.label) + ", " + c.label);
            QTemporaryDir dir;
            QString folder = dir.path();
            const QString at = dir.filePath(reader.name);
            switch (c.at) {
            case At::GoodFile:
                make(at, good, 0644);
                break;
            case At::Fifo:
            case At::FifoWithoutWriter:
                ASSERT_EQ(::mkfifo(native(at).constData(), 0644), 0);
                break;
            case At::Folder:
                ASSERT_TRUE(QDir(folder).mkdir(reader.name));
                break;
            case At::Unreadable:
                make(at, good, 0000);
                break;
            case At::NulInName:
                // The kernel would take "<dir>/sub" and read the good file there.
                make(dir.filePath(QStringLiteral("sub")), good, 0644);
                folder += QStringLiteral("/sub") + QChar(0) + QStringLiteral("x");
                break;
            case At::OverTheBound:
                // A sparse file: that size without the disk or the time to write it.
                make(at, {}, 0644);
                ASSERT_EQ(::truncate(native(at).constData(), SafeFileReader::DefaultMaxBytes + 1), 0);
                break;
            }
            Outcome outcome;
            std::optional<OpenWaitWatch> watch;
            {
                std::optional<FifoFeeder> feeder;
                if (c.at == At::Fifo)
                    feeder.emplace(at, good);
                if (c.at == At::FifoWithoutWriter)
                    watch.emplace(at);
                std::optional<NoReadOverride> lowered;
                if (c.at == At::Unreadable)
                    lowered.emplace();
                outcome = reader.run(folder, reader.name, c.reason != nullptr);
            }
            if (watch) {
                watch->stop();
                EXPECT_FALSE(watch->seenWaiting()) << "it waited in the open for a writer";
                EXPECT_FALSE(watch->bounded()) << "it ran " << OpenWaitWatch::WaitBoundMs << " ms";
            }
            if (!c.reason) {
                EXPECT_TRUE(outcome.ok) << outcome.said.toStdString();
                continue;
            }
            EXPECT_FALSE(outcome.ok);
            EXPECT_TRUE(outcome.said.contains(QLatin1String(c.reason))) << outcome.said.toStdString();
        }
    }
}

// The watch above sees a thread that waits in a FIFO's open, by the kernel's
// account and not by a time: else the row of the FIFO no one writes would
// hold nothing.
TEST(FileReaderTest, AWaitInAFifosOpenIsSeen)
{
    QTemporaryDir dir;
    const QByteArray fifo = native(dir.filePath(QStringLiteral("p")));
    ASSERT_EQ(::mkfifo(fifo.constData(), 0644), 0);
    OpenWaitWatch watch(QFile::decodeName(fifo));
    const int fd = ::open(fifo.constData(), O_RDONLY | O_CLOEXEC);
    EXPECT_GE(fd, 0);
    if (fd >= 0)
        ::close(fd);
    watch.stop();
    EXPECT_TRUE(watch.seenWaiting());
    EXPECT_FALSE(watch.bounded()) << "the kernel does not say where a thread waits";
}

// The bound a reader holds a file to unless it asks for another, and its
// message: the size and the bound, so that one byte over 256 MB does not read
// as 256.0 MB alone. A sparse file has the size without the disk use.
TEST(FileReaderTest, TheBoundIsHeldToTheByteAndNamed)
{
    QTemporaryDir dir;
    const QString over = dir.filePath(QStringLiteral("over.sql"));
    make(over, {}, 0644);
    ASSERT_EQ(::truncate(native(over).constData(), SafeFileReader::DefaultMaxBytes + 1), 0);
    const SafeFileReader big = SafeFileReader::read(over);
    EXPECT_EQ(big.status(), SafeFileReader::Status::TooLarge);
    EXPECT_EQ(big.size(), SafeFileReader::DefaultMaxBytes + 1);
    EXPECT_TRUE(big.bytes().isEmpty());
    EXPECT_EQ(
        big.reason(), QStringLiteral("it is 256.0 MB (268435457 bytes), over the limit of 256 MB (268435456 bytes)"));
    EXPECT_EQ(big.error(),
        QStringLiteral("\"%1\" is 256.0 MB (268435457 bytes), over the limit of 256 MB (268435456 bytes)").arg(over));

    // At the byte, with a bound of the caller's own.
    const QString small = dir.filePath(QStringLiteral("small.sql"));
    make(small, QByteArray(4096, 'x'), 0644);
    EXPECT_TRUE(SafeFileReader::read(small, 4096).ok());
    const SafeFileReader one = SafeFileReader::read(small, 4095);
    EXPECT_EQ(one.status(), SafeFileReader::Status::TooLarge);
    EXPECT_EQ(one.reason(), QStringLiteral("it is 4096 bytes, over the limit of 4095 bytes"));
}
