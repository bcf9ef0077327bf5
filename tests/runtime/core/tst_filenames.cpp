// Every way the program acts on a file by a name (writes, reads, locks, the
// lock's removal, stores, exports) against names the kernel would read as
// another name: a NUL cuts the name short, a character the system's encoding
// cannot hold reaches it as a stand-in, and U+FFFD, which a name that is not
// valid UTF-8 is listed with, reaches it as its own bytes. Each is refused
// with the reason and leaves every file as it was, down to its name's bytes;
// honest names (links, "..", long paths) work.
#include "GridReportFileStore.h"
#include "IsamTarget.h"
#include "ombExportWiz.h"
#include "tst_safefile_helpers.h"

#include <ombGridReport/ombGridReport.h>
#include <ombGridReport/ombGridReportFile.h>
#include <ombRuntime/AdoRecordset.h>
#include <ombRuntime/OmbError.h>
#include <ombRuntime/SafeFileLock.h>
#include <ombRuntime/SafeFileReader.h>
#include <ombRuntime/SafeFileWriter.h>
#include <ombRuntime/ScriptFile.h>

#include <gtest/gtest.h>

#include <dirent.h>
#include <functional>
#include <map>

using namespace safefiletest;

namespace {

// What an entry point needs at an honest name to do its work.
enum class Needs { Nothing, File, Database, Folder };

// One entry point: what it does with a name, and its refusal (empty when it
// did what it was asked).
struct EntryPoint
{
    std::string label;
    Needs needs;
    std::function<QString(const QString &path)> run;
};

using Format = IsamTarget::Format;

// An export as the wizard runs it: the target opened at the name, a table
// made and a row written into it.
QString exportedTo(Format format, const QString &path)
{
    QString error;
    const auto target = IsamTarget::open(format, path, {}, &error);
    if (!target)
        return error.isEmpty() ? QStringLiteral("not opened") : error;
    if (!target->createTable(QStringLiteral("t"), { { QStringLiteral("A"), QStringLiteral("VarChar(20)") } })
        || !target->appendRow({ QStringLiteral("new row") }) || !target->finish())
        return target->error().isEmpty() ? target->rowError() : target->error();
    return {};
}

const std::vector<EntryPoint> &entryPoints()
{
    static const std::vector<EntryPoint> all = [] {
        std::vector<EntryPoint> out = {
            { "script write", Needs::Nothing,
                [](const QString &path) {
                    QString error;
                    ScriptFile::write(path, QStringLiteral("new text"), ScriptFile::Encoding::Utf8, &error);
                    return error;
                } },
            { "writer", Needs::Nothing,
                [](const QString &path) {
                    QString error;
                    SafeFileWriter::writeFile(path, "new bytes", &error);
                    return error;
                } },
            { "reader", Needs::File,
                [](const QString &path) {
                    const SafeFileReader file = SafeFileReader::read(path);
                    return file.ok() ? QString() : file.error();
                } },
            { "script read", Needs::File,
                [](const QString &path) {
                    const ScriptFile file = ScriptFile::read(path);
                    return file.ok() ? QString() : file.error();
                } },
            { "lock and its removal", Needs::Nothing,
                [](const QString &path) {
                    SafeFileLock lock(path);
                    if (lock.lock(0) != SafeFileLock::Locked)
                        return lock.reason().isEmpty() ? QStringLiteral("not locked") : lock.reason();
                    lock.unlock();
                    return QString();
                } },
            { "grid report store", Needs::Nothing,
                [](const QString &path) {
                    ombGridReport report;
                    report.setStmtDesc(QStringLiteral("stored"));
                    QString error;
                    return GridReportFileStore::store(path, report, {}, &error) == GridReportFileStore::Stored
                        ? QString()
                        : error;
                } },
            { "recordset save", Needs::Nothing,
                [](const QString &path) {
                    auto rs = AdoRecordset::create();
                    rs->Fields().Append(QStringLiteral("A"), adInteger, 0, adFldIsNullable);
                    rs->Open();
                    try {
                        rs->Save(path, adPersistXML);
                    } catch (const OmbError &e) {
                        return e.description();
                    }
                    return QString();
                } },
            { "grid report file load", Needs::File,
                [](const QString &path) {
                    ombGridReportFile file;
                    return file.load(path) == ombGridReportFile::Unreadable ? file.errorString() : QString();
                } },
            { "export wizard's new database", Needs::Nothing,
                [](const QString &path) {
                    ombExportWiz settings;
                    settings.setExportType(0);
                    QString error;
                    return settings.CreateDatabase(path, &error) ? QString() : error;
                } },
        };
        // Every export target: made empty (a new database, a folder), and
        // written into (an existing database, a folder, a new workbook).
        const std::vector<std::pair<Format, const char *>> formats = { { Format::Access, "SQLite" },
            { Format::DBase, "dBASE" }, { Format::Paradox, "Paradox" }, { Format::Excel, "xlsx" },
            { Format::Lotus, "Lotus" }, { Format::Html, "HTML" }, { Format::Text, "text" } };
        for (const auto &entry : formats) {
            // A lambda captures a variable, not a structured binding's name.
            const Format format = entry.first;
            const char *const name = entry.second;
            out.push_back(
                { std::string("empty ") + name + " export target", Needs::Nothing, [format](const QString &path) {
                     QString error;
                     return IsamTarget::createEmpty(format, path, &error) ? QString() : error;
                 } });
            const Needs needs = format == Format::Access             ? Needs::Database
                : format == Format::Excel || format == Format::Lotus ? Needs::Nothing
                                                                     : Needs::Folder;
            out.push_back({ std::string(format == Format::Access ? "export into an existing SQLite database"
                                                                 : std::string("export to ") + name),
                needs, [format](const QString &path) { return exportedTo(format, path); } });
        }
        return out;
    }();
    return all;
}

// Files are made, read and listed here by the bytes of their names: a name
// that is not valid UTF-8 has no QString of its own.
void plant(const QByteArray &path, const QByteArray &content)
{
    const int fd = ::open(path.constData(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0644);
    ASSERT_GE(fd, 0) << path.toStdString();
    ASSERT_EQ(::write(fd, content.constData(), size_t(content.size())), content.size());
    ::close(fd);
}

QByteArray bytesOf(const QByteArray &path)
{
    const int fd = ::open(path.constData(), O_RDONLY | O_NONBLOCK | O_CLOEXEC);
    if (fd < 0)
        return "(unreadable)";
    QByteArray out;
    char buffer[4096];
    for (ssize_t n; (n = ::read(fd, buffer, sizeof buffer)) > 0;)
        out.append(buffer, n);
    ::close(fd);
    return out;
}

// Calls visit(path, name, stat) for each entry of folder, by its name's bytes:
// every Qt listing leaves out a name that is not valid UTF-8. folder is false
// when it could not be listed.
bool eachEntry(const QByteArray &folder,
    const std::function<void(const QByteArray &path, const QByteArray &name, const struct stat &st)> &visit)
{
    DIR *dir = ::opendir(folder.constData());
    if (!dir)
        return false;
    while (const dirent *e = ::readdir(dir)) {
        const QByteArray name(e->d_name);
        if (name == "." || name == "..")
            continue;
        const QByteArray p = folder + '/' + name;
        struct stat st
        {
        };
        if (::lstat(p.constData(), &st) != 0)
            st.st_mode = 0;
        visit(p, name, st);
    }
    ::closedir(dir);
    return true;
}

// Every file under folder (and its sub-folders), by its name's bytes, with its content.
void snapshotInto(const QByteArray &folder, const QByteArray &prefix, std::map<QByteArray, QByteArray> *out)
{
    const bool listed = eachEntry(folder, [&](const QByteArray &p, const QByteArray &name, const struct stat &st) {
        if (S_ISDIR(st.st_mode))
            snapshotInto(p, prefix + name + '/', out);
        else
            (*out)[prefix + name] = S_ISREG(st.st_mode) ? bytesOf(p) : QByteArray("(not a file)");
    });
    if (!listed)
        (*out)[prefix] = "(not listed)";
}

// Empties folder by its names' bytes: QTemporaryDir leaves out a name that
// is not valid UTF-8, as every Qt listing does.
void removeWithin(const QByteArray &folder)
{
    eachEntry(folder, [](const QByteArray &p, const QByteArray &, const struct stat &st) {
        if (S_ISDIR(st.st_mode)) {
            removeWithin(p);
            ::rmdir(p.constData());
        } else {
            ::unlink(p.constData());
        }
    });
}

std::map<QByteArray, QByteArray> snapshot(const QString &folder)
{
    std::map<QByteArray, QByteArray> out;
    snapshotInto(native(folder), {}, &out);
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
    const QChar mark(QChar::ReplacementCharacter);
    const std::vector<BadName> names = {
        { "NUL inside the last name", QStringLiteral("d/x.sql") + nul + QStringLiteral(".txt"), "NUL character" },
        { "NUL at the end", QStringLiteral("d/x.sql") + nul, "NUL character" },
        { "NUL in a folder's name", QStringLiteral("d") + nul + QStringLiteral("e/x.sql"), "NUL character" },
        { "NUL alone", QString(nul), "NUL character" },
        { "half a surrogate pair", QStringLiteral("d/x") + QChar(0xD800) + QStringLiteral(".sql"), "cannot hold" },
        // "caf\xE9.sql" as the program is given it: the very text of a name
        // that holds U+FFFD, whose bytes the kernel would be given.
        { "a name not valid UTF-8, as given", QStringLiteral("d/caf") + mark + QStringLiteral(".sql"),
            "not valid UTF-8" },
        { "a folder not valid UTF-8, as given", QStringLiteral("e") + mark, "not valid UTF-8" },
        { "a name in a folder not valid UTF-8, as given", QStringLiteral("e") + mark + QStringLiteral("/x.sql"),
            "not valid UTF-8" },
        // Refused by each in its own words ("No database file is given.").
        { "the empty name", QString(), nullptr },
    };
    // The rows' names as such a name reaches the program: a command line's
    // arguments and a desktop's own file dialog are decoded so (Qt's own
    // dialog leaves the name out of its list, but it can be typed there).
    ASSERT_EQ(QFile::decodeName("caf\xE9.sql"), QStringLiteral("caf") + mark + QStringLiteral(".sql"));
    for (const EntryPoint &entry : entryPoints()) {
        for (const BadName &bad : names) {
            SCOPED_TRACE(entry.label + ", " + bad.label);
            QTemporaryDir dir;
            const QByteArray base = native(dir.path());
            ASSERT_TRUE(QDir(dir.path()).mkpath(QStringLiteral("d")));
            // What the name would reach, cut at its NUL or with a stand-in.
            plant(base + "/d/x.sql", "the user's script");
            plant(base + "/d/x?.sql", "the user's other script");
            plant(base + "/d/x\xEF\xBF\xBD.sql", "and another");
            // A name that is not UTF-8, and the name it is listed as, in UTF-8.
            plant(base + "/d/caf\xE9.sql", "Latin-1 named");
            plant(base + "/d/caf\xEF\xBF\xBD.sql", "named with U+FFFD");
            for (const QByteArray &folder : { QByteArray("/e\xE9"), QByteArray("/e\xEF\xBF\xBD") }) {
                ASSERT_EQ(::mkdir((base + folder).constData(), 0755), 0);
                plant(base + folder + "/x.sql", "in " + folder);
            }
            const auto before = snapshot(dir.path());
            const QString path = bad.name.isEmpty() ? QString() : dir.path() + u'/' + bad.name;
            const QString said = entry.run(path);
            if (bad.reason) {
                EXPECT_TRUE(said.contains(QLatin1String(bad.reason))) << said.toStdString();
            } else {
                EXPECT_FALSE(said.isEmpty());
            }
            EXPECT_EQ(snapshot(dir.path()), before);
            removeWithin(base);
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
            QString error;
            switch (entry.needs) {
            case Needs::Nothing:
                break;
            case Needs::File:
                ASSERT_TRUE(SafeFileWriter::writeFile(path, "text"));
                break;
            case Needs::Database:
                ASSERT_TRUE(IsamTarget::createEmpty(Format::Access, path, &error)) << error.toStdString();
                break;
            case Needs::Folder:
                ASSERT_TRUE(QDir().mkpath(path));
                break;
            }
            EXPECT_EQ(entry.run(path), QString());
        }
    }
}
