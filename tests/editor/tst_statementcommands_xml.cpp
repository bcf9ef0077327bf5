#include "tst_statementcommands_helpers.h"

TEST_F(frmDocumentStatementCommandsTest, OutputXmlRecordsetWritesQueriesOnlyAndKeepsTheOldFileOnFailure)
{
    QTemporaryDir dir;
    const QString target = dir.filePath("out.XML");
    {
        QFile old(target);
        ASSERT_TRUE(old.open(QIODevice::WriteOnly));
        old.write("old");
    }
    ScriptedUserPrompt prompt;
    setScript("select id, name from t order by id;", 0);
    prompt.chooseSave(target);
    trigger("mnuStatmentExportXML");
    ASSERT_EQ(prompt.fileDialogs().size(), 1);
    EXPECT_EQ(prompt.fileDialogs()[0].title, "Save As");
    EXPECT_EQ(prompt.fileDialogs()[0].filter, "XML Files (*.XML)|*.XML");
    const QString xml = readFile(target);
    EXPECT_TRUE(xml.contains("rs:data")) << xml.toStdString();
    EXPECT_TRUE(xml.contains("a &quot;quoted&quot; name") || xml.contains("a \"quoted\" name"));
    EXPECT_EQ(xml.count("<z:row "), 2);

    // A statement that fails leaves the file as it was; so does a cancel.
    setScript("select nosuch from t;", 0);
    prompt.chooseSave(target);
    trigger("mnuStatmentExportXML");
    EXPECT_EQ(errOperation(), "Output XML Recordset");
    EXPECT_EQ(readFile(target), xml);
    setScript("select id from t;", 0);
    prompt.cancelSave();
    trigger("mnuStatmentExportXML");
    EXPECT_EQ(readFile(target), xml);
    EXPECT_EQ(QDir(dir.path()).entryList(QDir::Files), QStringList({ "out.XML" })) << "no partial file is left";

    // An UPDATE is not run and no dialog is shown.
    setScript("update t set name = 'changed';", 0);
    const qsizetype dialogs = prompt.fileDialogs().size();
    trigger("mnuStatmentExportXML");
    EXPECT_EQ(errOperation(), "User Error");
    EXPECT_EQ(prompt.fileDialogs().size(), dialogs);
    EXPECT_EQ(db->scalar("select count(*) from t where name = 'changed'").toInt(), 0);
}

namespace {

// The attributes of every z:row as a strict XML 1.0 reader reads them; the
// error text instead when the document is not well formed.
QList<QXmlStreamAttributes> strictRows(const QByteArray &xml, QString *error)
{
    QList<QXmlStreamAttributes> rows;
    QXmlStreamReader reader(xml);
    while (!reader.atEnd()) {
        if (reader.readNext() == QXmlStreamReader::StartElement && reader.qualifiedName() == QLatin1String("z:row"))
            rows << reader.attributes();
    }
    if (reader.hasError())
        *error = reader.errorString();
    return rows;
}

QByteArray fileBytes(const QString &path)
{
    QFile f(path);
    return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray();
}

} // namespace

TEST_F(frmDocumentStatementCommandsTest, OutputXmlRecordsetIsStrictXmlWhateverTheValuesHold)
{
    // Values XML 1.0 cannot hold, beside ones it can, each in a row of its own.
    const struct
    {
        const char *sql; // an SQLite expression for the value
        QString value; // what the row's attribute must read back as
        bool escaped;
    } cases[] = {
        { "'plain <&> \"text\"'", QStringLiteral("plain <&> \"text\""), false },
        { "'tab' || char(9) || 'lf' || char(10) || 'cr' || char(13)", QStringLiteral("tab\tlf\ncr\r"), false },
        { "'back\\slash'", QStringLiteral("back\\slash"), false },
        { "'a' || char(1) || 'b' || char(31)", QStringLiteral("a\\u0001b\\u001f"), true },
        { "char(12) || 'x\\y'", QStringLiteral("\\u000cx\\\\y"), true },
        { "char(65535) || char(128512)", QStringLiteral("\\uffff") + QString::fromUtf8("\xF0\x9F\x98\x80"), true },
    };
    ASSERT_TRUE(db->exec("create table odd (k integer, v varchar(40))"));
    int k = 0;
    for (const auto &c : cases)
        ASSERT_TRUE(db->exec(QStringLiteral("insert into odd values (%1, %2)").arg(++k).arg(QString::fromUtf8(c.sql))))
            << c.sql;

    QTemporaryDir dir;
    const QString target = dir.filePath("odd.XML");
    ScriptedUserPrompt prompt;
    setScript("select k, v from odd order by k;", 0);
    prompt.chooseSave(target);
    trigger("mnuStatmentExportXML");
    EXPECT_TRUE(errOperation().isEmpty()) << errOperation().toStdString();
    const QByteArray xml = fileBytes(target);
    QString error;
    const QList<QXmlStreamAttributes> rows = strictRows(xml, &error);
    ASSERT_TRUE(error.isEmpty()) << error.toStdString() << "\n" << xml.toStdString();
    ASSERT_EQ(rows.size(), int(std::size(cases)));
    EXPECT_TRUE(xml.contains("xmlns:omb=\"urn:schemas-ombrix:escaped\""));
    for (int i = 0; i < rows.size(); ++i) {
        SCOPED_TRACE(cases[i].sql);
        EXPECT_EQ(rows[i].value("v").toString(), cases[i].value);
        EXPECT_EQ(rows[i].value("omb:escaped").toString(), cases[i].escaped ? "v" : "");
        EXPECT_EQ(rows[i].value("k").toString(), QString::number(i + 1));
    }

    // A NUL, which the driver here does not deliver, from a recordset of the program's own.
    auto own = AdoRecordset::create();
    own->Fields().Append(QStringLiteral("v"), adVarWChar, 40, adFldIsNullable);
    own->Open();
    own->AddNew();
    own->Fields().Item(0).setValue(QStringLiteral("nul") + QChar(0) + QStringLiteral("after"));
    own->Update();
    const QString ownFile = dir.filePath("own.XML");
    own->Save(ownFile);
    const QList<QXmlStreamAttributes> ownRows = strictRows(fileBytes(ownFile), &error);
    ASSERT_TRUE(error.isEmpty()) << error.toStdString();
    ASSERT_EQ(ownRows.size(), 1);
    EXPECT_EQ(ownRows[0].value("v").toString(), "nul\\u0000after") << "the value is not cut at the NUL";
    EXPECT_EQ(ownRows[0].value("omb:escaped").toString(), "v");

    // A result without such values is written as before, without the namespace.
    const QString plain = dir.filePath("plain.XML");
    setScript("select k, v from odd where k <= 3 order by k;", 0);
    prompt.chooseSave(plain);
    trigger("mnuStatmentExportXML");
    const QByteArray plainXml = fileBytes(plain);
    EXPECT_FALSE(plainXml.contains("omb:")) << plainXml.toStdString();
    EXPECT_TRUE(strictRows(plainXml, &error).size() == 3 && error.isEmpty()) << error.toStdString();
}

TEST_F(frmDocumentStatementCommandsTest, OutputXmlRecordsetOnAFullDiskKeepsTheOldFile)
{
    SmallDisk disk(QStringLiteral("64k"));
    if (!disk.mounted())
        GTEST_SKIP() << disk.reason().toStdString();
    const QString target = disk.filePath("out.XML");
    {
        QFile old(target);
        ASSERT_TRUE(old.open(QIODevice::WriteOnly));
        old.write("the old file");
    }
    // About 200 KB of rows: more than the disk holds.
    ASSERT_TRUE(db->exec("create table big (n integer, filler varchar(200))"));
    ASSERT_TRUE(db->exec("insert into big values (1, replace(hex(zeroblob(100)), '0', 'x'))"));
    for (int i = 0; i < 11; ++i)
        ASSERT_TRUE(db->exec("insert into big select n + (select count(*) from big), filler from big"));
    ASSERT_EQ(db->scalar("select count(*) from big").toInt(), 2048);
    ScriptedUserPrompt prompt;
    setScript("select n, filler from big;", 0);
    prompt.chooseSave(target);
    trigger("mnuStatmentExportXML");
    EXPECT_EQ(errOperation(), "Output XML Recordset");
    EXPECT_TRUE(errDescription().contains("No space left on device")) << errDescription().toStdString();
    EXPECT_EQ(fileBytes(target), "the old file");
    EXPECT_EQ(QDir(disk.path()).entryList(QDir::Files | QDir::Hidden), QStringList({ "out.XML" }))
        << "no partial file is left";
}

// In a folder everyone may write (sticky, as /tmp), another user waits for a
// temporary's name to be let go and puts a link there to a folder only root may
// enter. The save writes into its own temporary and never lets its name go: no
// link is ever followed, and every save succeeds.
TEST_F(frmDocumentStatementCommandsTest, OutputXmlRecordsetNeverWritesWhereALinkPutMeanwhileLeads)
{
    if (::geteuid() != 0)
        GTEST_SKIP() << "a second user's links need root to set up";
    const passwd *nobody = ::getpwnam("nobody");
    ASSERT_TRUE(nobody);
    QTemporaryDir locked; // 0700: root's alone
    QTemporaryDir drop;
    ASSERT_EQ(::chmod(QFile::encodeName(drop.path()).constData(), 01777), 0);
    const QByteArray lure = QFile::encodeName(locked.filePath("lured.XML"));
    const QByteArray folder = QFile::encodeName(drop.path());
    int ready[2];
    ASSERT_EQ(::pipe(ready), 0);
    const pid_t planter = ::fork();
    ASSERT_GE(planter, 0);
    if (planter == 0) {
        // As "nobody": a link at every name of the folder the moment it goes.
        if (::setgid(nobody->pw_gid) != 0 || ::setuid(nobody->pw_uid) != 0)
            ::_exit(2);
        const int watch = ::inotify_init1(IN_CLOEXEC);
        if (watch < 0 || ::inotify_add_watch(watch, folder.constData(), IN_DELETE | IN_MOVED_FROM) < 0)
            ::_exit(3);
        [[maybe_unused]] const ssize_t told = ::write(ready[1], "r", 1);
        alignas(inotify_event) char events[64 * 1024];
        for (;;) {
            const ssize_t n = ::read(watch, events, sizeof events);
            for (ssize_t at = 0; n > 0 && at < n;) {
                const auto *event = reinterpret_cast<const inotify_event *>(events + at);
                if (event->len > 0) {
                    [[maybe_unused]] const int rc
                        = ::symlink(lure.constData(), (folder + '/' + event->name).constData());
                }
                at += ssize_t(sizeof(inotify_event) + event->len);
            }
        }
    }
    ::close(ready[1]);
    char c = 0;
    ASSERT_EQ(::read(ready[0], &c, 1), 1) << "the other user's watch did not start";
    ::close(ready[0]);
    ScriptedUserPrompt prompt;
    setScript("select id, name from t order by id;", 0);
    const QString target = drop.filePath("export.XML");
    for (int i = 0; i < 20; ++i) {
        prompt.chooseSave(target);
        trigger("mnuStatmentExportXML");
    }
    ::kill(planter, SIGKILL);
    ::waitpid(planter, nullptr, 0);
    EXPECT_EQ(errOperation(), "") << errDescription().toStdString();
    EXPECT_EQ(readFile(target).count("<z:row "), 2);
    EXPECT_TRUE(QDir(locked.path()).entryList(QDir::Files | QDir::Hidden).isEmpty())
        << "a file was written where a link led";
}
