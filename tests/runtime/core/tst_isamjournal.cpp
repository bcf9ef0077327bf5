// The SQLite export target checks each file SQLite opens beside the database
// (its journal among them) on the handle it got, not only before: a link, a
// FIFO or another user's file put at the journal's name after the target was
// opened, before SQLite makes its journal, never receives the export's data.
#include "IsamColumn.h"
#include "IsamTarget.h"
#include "tst_safefile_helpers.h"

#include <QFileInfo>

#include <gtest/gtest.h>

using namespace safefiletest;

namespace {

struct Planted
{
    const char *label;
    // Puts something at name in folder; what must stay there.
    std::function<QByteArray(const QString &folder, const QString &name)> plant;
    // The folder is the shared sticky one everyone may write.
    bool shared = false;
};

// What is at path: its kind, owner and content.
QByteArray seen(const QString &path)
{
    const struct stat st = statOf(path);
    if (S_ISLNK(st.st_mode))
        return "link to " + QFile::symLinkTarget(path).toUtf8();
    if (S_ISFIFO(st.st_mode))
        return "FIFO";
    if (S_ISREG(st.st_mode))
        return "file of " + QByteArray::number(st.st_uid) + ": " + readAll(path);
    return "nothing";
}

} // namespace

TEST(IsamSqliteJournalTest, AFilePutAtTheJournalsNameAfterTheTargetOpenedNeverReceivesData)
{
    if (::geteuid() != 0)
        GTEST_SKIP() << "another user's file needs root to set up";
    QTemporaryDir elsewhere;
    const QString victim = elsewhere.filePath(QStringLiteral("victim"));
    const std::vector<Planted> planted = {
        { "a link to another file",
            [&](const QString &folder, const QString &name) {
                make(victim, "the victim's content", 0644);
                EXPECT_EQ(::symlink(native(victim).constData(), native(folder + u'/' + name).constData()), 0);
                return seen(folder + u'/' + name);
            } },
        { "a FIFO",
            [](const QString &folder, const QString &name) {
                EXPECT_EQ(::mkfifo(native(folder + u'/' + name).constData(), 0666), 0);
                return seen(folder + u'/' + name);
            } },
        { "another user's file in a folder everyone may write",
            [](const QString &folder, const QString &name) {
                const QString path = folder + u'/' + name;
                make(path, "another user's file", 0666);
                EXPECT_EQ(::chown(native(path).constData(), nobodyUid(), nobodyGid()), 0);
                return seen(path);
            },
            true },
    };
    for (const Planted &p : planted) {
        SCOPED_TRACE(p.label);
        QTemporaryDir dir;
        ::chmod(native(dir.path()).constData(), p.shared ? 01777 : 0700);
        const QString db = dir.filePath(QStringLiteral("x.sqlite"));
        QString error;
        ASSERT_TRUE(IsamTarget::createEmpty(IsamTarget::Format::Access, db, &error)) << error.toStdString();
        auto target = IsamTarget::open(IsamTarget::Format::Access, db, {}, &error);
        ASSERT_TRUE(target) << error.toStdString();
        // After the target checked the folder, before SQLite makes its journal.
        const QByteArray there = p.plant(dir.path(), QStringLiteral("x.sqlite-journal"));
        const QList<IsamColumn> columns = { { QStringLiteral("ID"), QStringLiteral("Long"), true },
            { QStringLiteral("NOTE"), QStringLiteral("LongText") } };
        const bool exported = target->createTable(QStringLiteral("T"), columns)
            && target->appendRow({ 1, QStringLiteral("the export's text") }) && target->finish();
        EXPECT_FALSE(exported) << "the export said it was kept";
        EXPECT_FALSE(target->error().isEmpty());
        target.reset();
        EXPECT_EQ(seen(dir.filePath(QStringLiteral("x.sqlite-journal"))), there);
        if (QFileInfo::exists(victim)) {
            EXPECT_EQ(readAll(victim), QByteArray("the victim's content"));
        }
    }
}
