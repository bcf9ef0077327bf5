// Every way the program acts on a file by a name (writes, reads, locks, the
// lock's removal, stores, exports) against names the kernel would read as
// another name: a NUL cuts the name short, a character the system's encoding
// cannot hold reaches it as a stand-in. Each is refused with the reason and
// leaves every file as it was; honest names (links, "..", long paths) work.
#include "GridReportFileStore.h"
#include "IsamTarget.h"
#include "tst_safefile_helpers.h"

#include <ombGridReport/ombGridReport.h>
#include <ombRuntime/SafeFileLock.h>
#include <ombRuntime/SafeFileReader.h>
#include <ombRuntime/SafeFileWriter.h>
#include <ombRuntime/ScriptFile.h>

#include <gtest/gtest.h>

#include <functional>
#include <map>

using namespace safefiletest;

namespace {

// One entry point: what it does with a name, and its refusal (empty when it
// did what it was asked).
struct EntryPoint
{
    const char *label;
    std::function<QString(const QString &path)> run;
};

const std::vector<EntryPoint> &entryPoints()
{
    static const std::vector<EntryPoint> all = {
        { "script write",
            [](const QString &path) {
                QString error;
                ScriptFile::write(path, QStringLiteral("new text"), ScriptFile::Encoding::Utf8, &error);
                return error;
            } },
        { "writer",
            [](const QString &path) {
                QString error;
                SafeFileWriter::writeFile(path, "new bytes", &error);
                return error;
            } },
        { "reader",
            [](const QString &path) {
                const SafeFileReader file = SafeFileReader::read(path);
                return file.ok() ? QString() : file.error();
            } },
        { "script read",
            [](const QString &path) {
                const ScriptFile file = ScriptFile::read(path);
                return file.ok() ? QString() : file.error();
            } },
        { "lock and its removal",
            [](const QString &path) {
                SafeFileLock lock(path);
                if (lock.lock(0) != SafeFileLock::Locked)
                    return lock.reason().isEmpty() ? QStringLiteral("not locked") : lock.reason();
                lock.unlock();
                return QString();
            } },
        { "grid report store",
            [](const QString &path) {
                ombGridReport report;
                report.setStmtDesc(QStringLiteral("stored"));
                QString error;
                return GridReportFileStore::store(path, report, {}, &error) == GridReportFileStore::Stored ? QString()
                                                                                                           : error;
            } },
        { "SQLite export",
            [](const QString &path) {
                QString error;
                return IsamTarget::createEmpty(IsamTarget::Format::Access, path, &error) ? QString() : error;
            } },
        { "export folder",
            [](const QString &path) {
                QString error;
                return IsamTarget::createEmpty(IsamTarget::Format::Text, path, &error) ? QString() : error;
            } },
    };
    return all;
}

// Every file under folder (and its sub-folders), with its content.
void snapshotInto(const QString &folder, const QString &prefix, std::map<QString, QByteArray> *out)
{
    for (const QString &name : entries(folder)) {
        const QString p = folder + u'/' + name;
        const struct stat st = statOf(p);
        if (S_ISDIR(st.st_mode) && !S_ISLNK(st.st_mode))
            snapshotInto(p, prefix + name + u'/', out);
        else
            (*out)[prefix + name] = S_ISREG(st.st_mode) ? readAll(p) : QByteArray("(not a file)");
    }
}

std::map<QString, QByteArray> snapshot(const QString &folder)
{
    std::map<QString, QByteArray> out;
    snapshotInto(folder, {}, &out);
    return out;
}

struct BadName
{
    const char *label;
    // The name, under the test's folder ("" for the empty name itself).
    QString name;
    // What the refusal says; nullptr: only that there is one.
    const char *reason;
};

} // namespace

TEST(FileNameTest, EveryEntryPointRefusesANameTheKernelWouldReadAsAnother)
{
    const QChar nul(0);
    const std::vector<BadName> names = {
        { "NUL inside the last name", QStringLiteral("d/x.sql") + nul + QStringLiteral(".txt"), "NUL character" },
        { "NUL at the end", QStringLiteral("d/x.sql") + nul, "NUL character" },
        { "NUL in a folder's name", QStringLiteral("d") + nul + QStringLiteral("e/x.sql"), "NUL character" },
        { "NUL alone", QString(nul), "NUL character" },
        { "half a surrogate pair", QStringLiteral("d/x") + QChar(0xD800) + QStringLiteral(".sql"), "cannot hold" },
        // Refused by each in its own words ("No database file is given.").
        { "the empty name", QString(), nullptr },
    };
    for (const EntryPoint &entry : entryPoints()) {
        for (const BadName &bad : names) {
            SCOPED_TRACE(std::string(entry.label) + ", " + bad.label);
            QTemporaryDir dir;
            ASSERT_TRUE(QDir(dir.path()).mkpath(QStringLiteral("d")));
            // What the name would reach, cut at its NUL or with a stand-in.
            make(dir.filePath(QStringLiteral("d/x.sql")), "the user's script", 0644);
            make(dir.filePath(QStringLiteral("d/x?.sql")), "the user's other script", 0644);
            make(dir.filePath(QStringLiteral("d/x") + QChar(0xFFFD) + QStringLiteral(".sql")), "and another", 0644);
            const auto before = snapshot(dir.path());
            const QString path = bad.name.isEmpty() ? QString() : dir.path() + u'/' + bad.name;
            const QString said = entry.run(path);
            if (bad.reason) {
                EXPECT_TRUE(said.contains(QLatin1String(bad.reason))) << said.toStdString();
            } else {
                EXPECT_FALSE(said.isEmpty());
            }
            EXPECT_EQ(snapshot(dir.path()), before);
        }
    }
}

TEST(FileNameTest, EveryEntryPointTakesHonestNames)
{
    for (const EntryPoint &entry : entryPoints()) {
        SCOPED_TRACE(entry.label);
        QTemporaryDir dir;
        const QString base = dir.path();
        ASSERT_TRUE(QDir(base).mkpath(QStringLiteral("real/sub")));
        ASSERT_EQ(::symlink("real", native(base + QStringLiteral("/link"))), 0);
        // A long path: many folders, well past what one name may hold.
        QString deep = base + QStringLiteral("/real");
        for (int i = 0; i < 20; ++i)
            deep += u'/' + QString(100, QChar(u'a' + i));
        ASSERT_TRUE(QDir().mkpath(deep));
        const QStringList honest = { base + QStringLiteral("/link/f.sql"), base + QStringLiteral("/real/sub/../g.sql"),
            deep + QStringLiteral("/h.sql"), base + QStringLiteral("/real/spaces and\nnew line ü.sql") };
        for (const QString &path : honest) {
            SCOPED_TRACE(path.toStdString());
            // Readers are given a file that is there; the rest make one.
            if (QLatin1String(entry.label).contains(QLatin1String("read"))) {
                ASSERT_TRUE(SafeFileWriter::writeFile(path, "text"));
            }
            EXPECT_EQ(entry.run(path), QString());
        }
    }
}
