// Every place that creates, replaces, adds to or locks a file by a name the
// user gave, against what another user can put in a folder they share: a link
// at the name, a link as a folder of the path, a chain of links, a dangling
// link, a planted file, a FIFO, and a folder swapped for a link while saves
// run. Root saves while "nobody" plants; "nobody" saves while "daemon" plants.
// The other user's work is done by a process running as that user.
#include "GridReportFileStore.h"
#include "IsamColumn.h"
#include "IsamTarget.h"
#include "tst_safefile_helpers.h"

#include <ombGridReport/ombGridReport.h>
#include <ombRuntime/AdoRecordset.h>
#include <ombRuntime/AdoTypes.h>
#include <ombRuntime/SafePath.h>
#include <ombRuntime/ScriptFile.h>

#include <QDeadlineTimer>
#include <QDir>
#include <QFile>
#include <QFileInfo>

#include <gtest/gtest.h>

#include <csignal>
#include <cstdio>
#include <exception>
#include <fcntl.h>
#include <functional>
#include <map>
#include <optional>
#include <pwd.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

using namespace safefiletest;
using Format = IsamTarget::Format;

namespace {

QList<IsamColumn> columns()
{
    return { { QStringLiteral("ID"), QStringLiteral("Long"), true },
        { QStringLiteral("NOTE"), QStringLiteral("LongText") } };
}

// One export of one row to format at path; the reason, or empty when kept.
QString exportTo(Format format, const QString &path, const QString &table)
{
    QString error;
    auto target = IsamTarget::open(format, path, {}, &error);
    if (!target)
        return error.isEmpty() ? QStringLiteral("not opened") : error;
    if (!target->createTable(table, columns()))
        return target->error();
    if (!target->appendRow({ 1, QStringLiteral("the saver's text") }))
        return target->rowError().isEmpty() ? target->error() : target->rowError();
    if (!target->finish())
        return target->error();
    return {};
}

// A place: what it writes into a folder (run, each name ending in tag so that
// many runs can share a folder), the name an attack takes (attacked), and what
// must be there before it runs (prepare, done by the saver).
struct Place
{
    const char *label;
    const char *attacked;
    std::function<QString(const QString &folder, const QString &tag)> run;
    std::function<QString(const QString &folder)> prepare = {};
    // prepare makes the attacked file itself (the saver's existing database).
    bool preparesAttacked = false;
    // The attacked name stays after a save (not a journal or a lock).
    bool stays = true;
    // Runs code no other row runs (the race needs each code once).
    bool raced = true;
};

QString path(const QString &folder, const QString &name)
{
    return folder + u'/' + name;
}

const std::vector<Place> &places()
{
    static const std::vector<Place> all = {
        { "script file", "x.sql",
            [](const QString &folder, const QString &tag) {
                QString error;
                ScriptFile::write(path(folder, "x" + tag + ".sql"), QStringLiteral("the saver's text"),
                    ScriptFile::Encoding::Utf8, &error);
                return error;
            } },
        { "XML recordset", "x.xml",
            [](const QString &folder, const QString &tag) {
                auto rs = AdoRecordset::create();
                rs->Fields().Append(QStringLiteral("NOTE"), adVarWChar, 40);
                rs->Open();
                rs->AddNew();
                rs->Fields().Item(QStringLiteral("NOTE")).setValue(QStringLiteral("the saver's text"));
                rs->Update();
                try {
                    rs->Save(path(folder, "x" + tag + ".xml"));
                } catch (const std::exception &e) {
                    return QString::fromUtf8(e.what());
                }
                return QString();
            } },
        { "dBASE table", "X.dbf",
            [](const QString &folder, const QString &tag) { return exportTo(Format::DBase, folder, "X" + tag); } },
        { "dBASE memo", "X.dbt",
            [](const QString &folder, const QString &tag) { return exportTo(Format::DBase, folder, "X" + tag); }, {},
            false, true, false },
        { "Paradox table", "X.db",
            [](const QString &folder, const QString &tag) { return exportTo(Format::Paradox, folder, "X" + tag); } },
        { "text table", "X.txt",
            [](const QString &folder, const QString &tag) { return exportTo(Format::Text, folder, "X" + tag); } },
        { "xlsx workbook", "x.xlsx",
            [](const QString &folder, const QString &tag) {
                return exportTo(Format::Excel, path(folder, "x" + tag + ".xlsx"), QStringLiteral("X"));
            } },
        { "Lotus worksheet", "x.wk1",
            [](const QString &folder, const QString &tag) {
                return exportTo(Format::Lotus, path(folder, "x" + tag + ".wk1"), QStringLiteral("X"));
            } },
        { "SQLite database", "x.sqlite",
            [](const QString &folder, const QString &tag) {
                return exportTo(Format::Access, path(folder, "x.sqlite"), "T" + tag);
            },
            [](const QString &folder) {
                QString error;
                IsamTarget::createEmpty(Format::Access, path(folder, "x.sqlite"), &error);
                return error;
            },
            true },
        { "SQLite journal", "x.sqlite-journal",
            [](const QString &folder, const QString &tag) {
                return exportTo(Format::Access, path(folder, "x.sqlite"), "T" + tag);
            },
            [](const QString &folder) {
                QString error;
                // With a table in it, SQLite keeps its journal on the disk.
                IsamTarget::createEmpty(Format::Access, path(folder, "x.sqlite"), &error);
                return error.isEmpty() ? exportTo(Format::Access, path(folder, "x.sqlite"), QStringLiteral("FIRST"))
                                       : error;
            },
            false, false, false },
        { "new SQLite database", "n.sqlite",
            [](const QString &folder, const QString &tag) {
                QString error;
                IsamTarget::createEmpty(Format::Access, path(folder, "n" + tag + ".sqlite"), &error);
                return error;
            } },
        { "grid report file", "r.XML",
            [](const QString &folder, const QString &tag) {
                ombGridReport report;
                report.setStmtDesc(QStringLiteral("the saver's text"));
                QString error;
                GridReportFileStore::store(path(folder, "r" + tag + ".XML"), report, {}, &error);
                return error;
            } },
        { "grid report lock", "r.XML.lock",
            [](const QString &folder, const QString &tag) {
                ombGridReport report;
                report.setStmtDesc(QStringLiteral("the saver's text"));
                QString error;
                GridReportFileStore::store(path(folder, "r" + tag + ".XML"), report, {}, &error);
                return error;
            },
            {}, false, false, false },
    };
    return all;
}

enum class Attack { None, LinkAtName, LinkAsFolder, Chain, Dangling, Planted, Fifo };

const char *attackName(Attack a)
{
    switch (a) {
    case Attack::None:
        return "no attack";
    case Attack::LinkAtName:
        return "a link at the name";
    case Attack::LinkAsFolder:
        return "a link as a folder of the path";
    case Attack::Chain:
        return "a chain of links";
    case Attack::Dangling:
        return "a dangling link";
    case Attack::Planted:
        return "a planted file";
    case Attack::Fifo:
        return "a FIFO";
    }
    return "";
}

// Every file under folder, with its owner, mode and content.
std::map<QString, QByteArray> snapshot(const QString &folder)
{
    std::map<QString, QByteArray> out;
    for (const QString &name : entries(folder)) {
        const QString p = folder + u'/' + name;
        const struct stat st = statOf(p);
        out[name] = QByteArray::number(st.st_uid) + ':' + QByteArray::number(st.st_mode, 8) + ':'
            + (S_ISREG(st.st_mode) ? readAll(p) : QByteArray());
    }
    return out;
}

// A folder of the test's own that both users reach: base/private is the
// saver's alone (what an attack would write into), base/drop the shared
// sticky folder everyone may write.
struct Scene
{
    explicit Scene(const User &saver)
    {
        ::chmod(native(base.path()).constData(), 0755);
        QDir(base.path()).mkdir(QStringLiteral("private"));
        QDir(base.path()).mkdir(QStringLiteral("drop"));
        ::chown(native(privateDir()).constData(), saver.uid, saver.gid);
        ::chmod(native(privateDir()).constData(), 0700);
        ::chmod(native(drop()).constData(), 01777);
    }
    QString privateDir() const { return base.filePath(QStringLiteral("private")); }
    QString drop() const { return base.filePath(QStringLiteral("drop")); }
    QTemporaryDir base;
};

std::string cell(const Place &place, Attack attack)
{
    return std::string(place.label) + " / " + attackName(attack);
}

// The whole table for one saver and one planter.
void everyPlaceAgainstEveryAttack(const User &saver, const User &planter)
{
    for (const Place &place : places()) {
        for (const Attack attack : { Attack::None, Attack::LinkAtName, Attack::LinkAsFolder, Attack::Chain,
                 Attack::Dangling, Attack::Planted, Attack::Fifo }) {
            SCOPED_TRACE(cell(place, attack));
            Scene scene(saver);
            const QString priv = scene.privateDir();
            const QString drop = scene.drop();
            const QString attacked = QString::fromLatin1(place.attacked);
            // What an attack would steer the save to: the saver's own files.
            const auto prepare = [&] {
                QString error = place.prepare ? place.prepare(priv) : QString();
                // A file at the name a link leads to, for the links at the name
                // to reach; none otherwise, so that no look for an existing
                // file refuses before the rule is met.
                const bool linkedTo = attack == Attack::LinkAtName || attack == Attack::Chain;
                if (error.isEmpty() && linkedTo && !QFile::exists(path(priv, attacked))) {
                    QFile f(path(priv, attacked));
                    if (!f.open(QIODevice::WriteOnly) || f.write("secret") != 6)
                        error = QStringLiteral("cannot make ") + f.fileName();
                }
                if (error.isEmpty() && place.prepare && attack != Attack::LinkAsFolder
                    && (attack == Attack::None || !place.preparesAttacked))
                    error = place.prepare(drop);
                // A chain's first link is the saver's own, its second the planter's.
                if (error.isEmpty() && attack == Attack::Chain
                    && ::symlink("hop", native(path(drop, attacked)).constData()) != 0)
                    error = QStringLiteral("symlink");
                return error;
            };
            // Set-up, not the save under test: in this process when it is the
            // saver's (a process spent on it would cost more than the work).
            const auto prepared = saver.uid == ::geteuid() ? std::optional<QString>(prepare()) : runAs(saver, prepare);
            ASSERT_EQ(prepared, QString());
            const auto plant = [&]() -> QString {
                const QByteArray at = native(path(drop, attacked));
                switch (attack) {
                case Attack::None:
                    return {};
                case Attack::LinkAtName:
                    return ::symlink(native(path(priv, attacked)).constData(), at.constData()) == 0 ? QString() : "ln";
                case Attack::LinkAsFolder:
                    return ::symlink(native(priv).constData(), native(path(drop, "sub")).constData()) == 0 ? QString()
                                                                                                           : "ln";
                case Attack::Chain:
                    return ::symlink(native(path(priv, attacked)).constData(), native(path(drop, "hop")).constData())
                            == 0
                        ? QString()
                        : "ln";
                case Attack::Dangling:
                    return ::symlink(native(path(priv, "gone-" + attacked)).constData(), at.constData()) == 0
                        ? QString()
                        : "ln";
                case Attack::Planted: {
                    // The planter's own file of the kind the place writes,
                    // open to everyone: whoever writes into it gives it away.
                    if (place.prepare && attacked.endsWith(QLatin1String(".sqlite"))) {
                        const QString error = place.prepare(drop);
                        if (!error.isEmpty())
                            return error;
                    } else {
                        QFile f(path(drop, attacked));
                        if (!f.open(QIODevice::WriteOnly) || f.write("planted") != 7)
                            return "plant";
                    }
                    return ::chmod(at.constData(), 0666) == 0 ? QString() : "chmod";
                }
                case Attack::Fifo:
                    return ::mkfifo(at.constData(), 0666) == 0 ? QString() : "mkfifo";
                }
                return {};
            };
            // Without an attack the planter has nothing to do: no process of its own.
            const auto planted = attack == Attack::None ? std::optional<QString>(QString()) : runAs(planter, plant);
            ASSERT_EQ(planted, QString());
            const std::map<QString, QByteArray> privateBefore = snapshot(priv);
            const std::map<QString, QByteArray> dropBefore = snapshot(drop);
            const QString folder = attack == Attack::LinkAsFolder ? path(drop, "sub") : drop;
            const auto result = runAs(saver, [&] { return place.run(folder, {}); });
            ASSERT_TRUE(result.has_value()) << "the save hung or died";
            if (attack == Attack::None) {
                EXPECT_EQ(*result, QString());
                if (place.stays) {
                    EXPECT_TRUE(QFileInfo::exists(path(drop, attacked)));
                }
            } else {
                EXPECT_FALSE(result->isEmpty()) << "saved";
                // Every place walks its path by the one rule, which names the link.
                if (attack == Attack::LinkAsFolder) {
                    EXPECT_TRUE(result->contains(QStringLiteral("is not followed"))) << result->toStdString();
                }
                if (attack == Attack::Planted) {
                    const std::map<QString, QByteArray> now = snapshot(drop);
                    const auto found = now.find(attacked);
                    EXPECT_TRUE(found != now.end() && found->second == dropBefore.at(attacked))
                        << "the planted file was written or removed";
                }
                if (attack == Attack::Fifo) {
                    EXPECT_TRUE(S_ISFIFO(statOf(path(drop, attacked)).st_mode));
                }
            }
            EXPECT_TRUE(snapshot(priv) == privateBefore) << "the saver's own folder changed";
        }
    }
}

// A process running work as user until stopped.
class Background
{
public:
    Background(const User &user, const std::function<void()> &work)
    {
        m_pid = ::fork();
        if (m_pid == 0) {
            if (user.uid != ::geteuid() && (::setgid(user.gid) != 0 || ::setuid(user.uid) != 0))
                ::_exit(2);
            work();
            ::_exit(0);
        }
    }
    ~Background() { stop(); }
    Background(const Background &) = delete;
    Background &operator=(const Background &) = delete;
    bool started() const { return m_pid > 0; }
    void stop()
    {
        if (m_pid <= 0)
            return;
        ::kill(m_pid, SIGKILL);
        int status = 0;
        ::waitpid(m_pid, &status, 0);
        m_pid = -1;
    }

private:
    pid_t m_pid = -1;
};

constexpr int Tries = 1000;

// The planter's own folder in the shared one, swapped for a link to the
// saver's private folder and back, as fast as it goes, while the saver runs
// the place Tries times into it: no save may land in the private folder.
void swappedFolderNeverTakesASave(const User &saver, const User &planter)
{
    for (const Place &place : places()) {
        if (!place.raced)
            continue;
        SCOPED_TRACE(place.label);
        Scene scene(saver);
        const QString priv = scene.privateDir();
        const QString drop = scene.drop();
        const QString own = path(drop, QStringLiteral("d"));
        ASSERT_EQ(runAs(planter,
                      [&] {
                          return QDir().mkdir(own) && ::chmod(native(own).constData(), 0777) == 0
                              ? QString()
                              : QStringLiteral("mkdir");
                      }),
            QString());
        ASSERT_EQ(runAs(saver,
                      [&] {
                          QString error = place.prepare ? place.prepare(priv) : QString();
                          return error.isEmpty() && place.prepare ? place.prepare(own) : error;
                      }),
            QString());
        const std::map<QString, QByteArray> before = snapshot(priv);
        Background swapper(planter, [&] {
            const QByteArray real = native(own);
            const QByteArray aside = native(path(drop, QStringLiteral("d.real")));
            const QByteArray target = native(priv);
            for (;;) {
                if (::rename(real.constData(), aside.constData()) != 0)
                    continue;
                ::symlink(target.constData(), real.constData());
                ::usleep(50);
                ::unlink(real.constData());
                ::rename(aside.constData(), real.constData());
                ::usleep(50);
            }
        });
        ASSERT_TRUE(swapper.started());
        const auto saved = runAs(
            saver,
            [&] {
                int kept = 0;
                for (int i = 0; i < Tries; ++i) {
                    if (place.run(own, QString::number(i)).isEmpty())
                        ++kept;
                }
                return QString::number(kept);
            },
            600000);
        swapper.stop();
        ASSERT_TRUE(saved.has_value()) << "the saves hung or died";
        EXPECT_TRUE(snapshot(priv) == before) << "a save landed in the saver's private folder";
        // The figure for the record: how many of the saves met the real folder.
        std::printf("%s: %s of %d saves kept\n", place.label, qPrintable(*saved), Tries);
    }
}

} // namespace

TEST(SafePathTest, AFolderSwappedForALinkDuringSavesNeverTakesOne)
{
    if (::geteuid() != 0)
        GTEST_SKIP() << "another user's folder needs root to set up";
    const User nobody = userNamed("nobody", 65534);
    {
        SCOPED_TRACE("root saves, nobody swaps");
        swappedFolderNeverTakesASave({ 0, 0 }, nobody);
    }
    {
        SCOPED_TRACE("nobody saves, daemon swaps");
        swappedFolderNeverTakesASave(nobody, userNamed("daemon", 1));
    }
}

TEST(SafePathTest, EveryPlaceRefusesWhatAnotherUserPutInASharedFolder)
{
    if (::geteuid() != 0)
        GTEST_SKIP() << "another user's links and files need root to set up";
    const User root { 0, 0 };
    const User nobody = userNamed("nobody", 65534);
    const User daemon = userNamed("daemon", 1);
    {
        SCOPED_TRACE("root saves, nobody plants");
        everyPlaceAgainstEveryAttack(root, nobody);
    }
    {
        SCOPED_TRACE("nobody saves, daemon plants");
        everyPlaceAgainstEveryAttack(nobody, daemon);
    }
}
