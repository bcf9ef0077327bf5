/*
 * Tests the local database opened through AdoLocalDatabase and the provider set on the connection.
 * It covers creation through AdoxCatalog, adding rows through a table recordset, saving them as
 * XML, refusing a file that is no database, and replacing damaged files. openOrCreate moves a
 * damaged file aside under a .damaged name, numbered when that name is already taken, makes a new
 * database, and names the moved file in its notice. A plain Open only reports an error and stays
 * closed.
 */
#include "tst_ado_sqlite_helpers.h"

TEST_F(AdoSqliteTest, LocalDatabaseIsCreatedOpenedAndTakesRowsThroughATableRecordset)
{
    QTemporaryDir dir;
    const QString path = dir.filePath(AdoLocalDatabase::fileName());
    auto local = AdoConnection::create();
    local->setProvider(QStringLiteral("Microsoft.Jet.OLEDB.4.0"));
    // Before AdoxCatalog creates the file, Open must fail, leave the connection closed and create
    // nothing on disk.
    EXPECT_NE(errorNumberOf([&] { local->Open(QStringLiteral("Data Source=") + path); }), 0);
    EXPECT_EQ(local->State(), adStateClosed);
    EXPECT_FALSE(QFile::exists(path));
    AdoxCatalog().Create(QStringLiteral("provider=Microsoft.Jet.OLEDB.4.0;Data Source=") + path);
    local->Open(QStringLiteral("Data Source=") + path);
    ASSERT_EQ(local->State(), adStateOpen);

    local->Errors().Clear();
    // Dropping a table that does not exist fails and fills Errors, which was cleared just before.
    EXPECT_NE(errorNumberOf([&] { local->Execute(QStringLiteral("drop table TempJobLog")); }), 0);
    EXPECT_GT(local->Errors().Count(), 0);
    local->Execute(QStringLiteral("create table TempJobLog (LastMessageNumber char(5),Message_ID char(7),Message_Type "
                                  "char(2),Time_Sent datetime,Message_File_Name char(10),Message_File_Library char(10),"
                                  "Message_Severity integer,Message text ,MessageData memo)"));
    local->Execute(QStringLiteral("create index tempjoblog1 on tempjoblog (lastmessagenumber)"));
    auto log = AdoRecordset::create();
    // Opening by table name with a dynamic cursor and optimistic locking gives a recordset that
    // takes new rows; the new table starts empty.
    log->Open(QStringLiteral("TempJobLog"), local, adOpenDynamic, adLockOptimistic);
    EXPECT_TRUE(log->Eof());
    const QDateTime now(QDate(2025, 3, 4), QTime(5, 6, 7));
    for (int k = 1; k <= 2; ++k) {
        log->AddNew();
        log->Fields().Item(QStringLiteral("LastMessageNumber")).setValue(QString::number(k));
        log->Fields().Item(QStringLiteral("Message_ID")).setValue(QStringLiteral("CPI4329"));
        log->Fields().Item(QStringLiteral("Time_Sent")).setValue(now);
        // Severities 10 and 20 make the max 20 in the check below.
        log->Fields().Item(QStringLiteral("Message_Severity")).setValue(k * 10);
        log->Fields().Item(QStringLiteral("Message")).setValue(QStringLiteral("Arrival <sequence> & \"used\""));
        log->Update();
        // After Update the new row stays current, so its field can be read back.
        EXPECT_EQ(log->Fields().Item(QStringLiteral("LastMessageNumber")).Value().toString(), QString::number(k));
    }
    auto check = local->Execute(QStringLiteral("select count(*), max(Message_Severity) from TempJobLog"));
    EXPECT_EQ(check->Fields().Item(0).Value().toInt(), 2);
    EXPECT_EQ(check->Fields().Item(1).Value().toInt(), 20);

    const QString xml = dir.filePath(QStringLiteral("CAJobLog.XML"));
    // Save writes the rows as an XML file, which the checks below parse with pugixml.
    log->Save(xml);
    EXPECT_NE(errorNumberOf([&] { log->Save(xml); }), 0); // ADO does not overwrite
    pugi::xml_document doc;
    ASSERT_TRUE(doc.load_file(QFile::encodeName(xml).constData()));
    // The rows appear as z:row elements under rs:data, one attribute per field.
    const auto rows = doc.select_nodes("/xml/rs:data/z:row");
    ASSERT_EQ(rows.size(), 2u);
    // The angle brackets, ampersand and quotes in Message come back as written once the parser
    // unescapes them.
    EXPECT_STREQ(rows[1].node().attribute("Message").value(), "Arrival <sequence> & \"used\"");
    // Time_Sent is written in ISO form, with a T between the date and the time.
    EXPECT_STREQ(rows[0].node().attribute("Time_Sent").value(), "2025-03-04T05:06:07");
    EXPECT_TRUE(rows[0].node().attribute("MessageData").empty()); // NULL is left out
    // The schema part gives Message_Severity, an integer column, the type int.
    EXPECT_TRUE(doc.select_node(
        "/xml/s:Schema/s:ElementType/s:AttributeType[@name='Message_Severity']/s:datatype[@dt:type='int']"));

    // openOrCreate opens the existing file as it is, and creates a missing one, here under another
    // name in the same folder.
    auto reopened = AdoLocalDatabase::openOrCreate(path);
    EXPECT_EQ(reopened->State(), adStateOpen);
    const QString fresh = dir.filePath(QStringLiteral("sub.MDB"));
    auto created = AdoLocalDatabase::openOrCreate(fresh);
    EXPECT_TRUE(QFile::exists(fresh));
    EXPECT_EQ(created->State(), adStateOpen);
}

TEST_F(AdoSqliteTest, ForeignFileIsNoLocalDatabase)
{
    QTemporaryDir dir;
    const QString path = dir.filePath(QStringLiteral("OmbrixTemp.MDB"));
    QFile f(path);
    ASSERT_TRUE(f.open(QIODevice::WriteOnly));
    // 4096 bytes of 'J' under a .MDB name make a file that is no database.
    f.write(QByteArray(4096, 'J'));
    f.close();
    auto local = AdoConnection::create();
    local->setProvider(QStringLiteral("Microsoft.Jet.OLEDB.4.0"));
    // A plain Open must refuse the file and leave the connection closed.
    EXPECT_NE(errorNumberOf([&] { local->Open(QStringLiteral("Data Source=") + path); }), 0);
    EXPECT_EQ(local->State(), adStateClosed);
}

TEST_F(AdoSqliteTest, DamagedLocalDatabaseIsMovedAsideAndMadeAnew)
{
    QTemporaryDir dir;
    const QString path = dir.filePath(AdoLocalDatabase::fileName());
    // The first file is no database at all. The second holds the SQLite header text with its zero
    // byte and then a few more bytes, 22 in all.
    const QByteArray garbage[] = { QByteArray(4096, 'J'), QByteArray("SQLite format 3\0 torn", 22) };
    // The first round moves the file to .damaged and the second to .damaged2, because .damaged is
    // still there from the first round.
    const QString asides[] = { path + ".damaged", path + ".damaged2" };
    for (int k = 0; k < 2; ++k) {
        QFile f(path);
        ASSERT_TRUE(f.open(QIODevice::WriteOnly));
        f.write(garbage[k]);
        f.close();

        QString notice;
        std::shared_ptr<AdoConnection> local;
        // openOrCreate must not raise on either file; it must hand back an open new database.
        EXPECT_EQ(errorNumberOf([&] { local = AdoLocalDatabase::openOrCreate(path, &notice); }), 0) << k;
        ASSERT_TRUE(local) << k;
        ASSERT_EQ(local->State(), adStateOpen) << k;
        local->Execute(QStringLiteral("create table TempJobLog (Message text)"));
        // The notice names the moved file, written with the platform's separators.
        EXPECT_TRUE(notice.contains(QDir::toNativeSeparators(asides[k]))) << notice.toStdString();
        QFile kept(asides[k]);
        ASSERT_TRUE(kept.open(QIODevice::ReadOnly)) << k;
        // The moved file keeps the damaged bytes unchanged.
        EXPECT_EQ(kept.readAll(), garbage[k]);
        local->Close();
        // Removing the new database lets the next round write its garbage to the same path.
        QFile::remove(path);
    }

    // The notice starts non-empty, so the check shows that openOrCreate clears it when nothing was
    // moved.
    QString notice = QStringLiteral("stale");
    auto fresh = AdoLocalDatabase::openOrCreate(dir.filePath(QStringLiteral("fresh.MDB")), &notice);
    EXPECT_EQ(fresh->State(), adStateOpen);
    EXPECT_TRUE(notice.isEmpty());
    EXPECT_FALSE(QFile::exists(dir.filePath(QStringLiteral("fresh.MDB.damaged"))));
}

TEST_F(AdoSqliteTest, LocalDatabaseWithADamagedPageBehindASoundHeaderIsMovedAside)
{
    QTemporaryDir dir;
    const QString path = dir.filePath(AdoLocalDatabase::fileName());
    {
        // 2000 rows of 200 characters, about 400 kB, spread the table over many pages.
        auto local = AdoLocalDatabase::openOrCreate(path);
        local->Execute(QStringLiteral("create table TempJobLog (Message text)"));
        local->Execute(QStringLiteral("insert into TempJobLog with recursive r(n) as (select 1 union all select n + 1 "
                                      "from r where n < 2000) select printf('%0200d', n) from r"));
        local->Close();
    }
    QFile f(path);
    ASSERT_TRUE(f.open(QIODevice::ReadWrite));
    const QByteArray sound = f.readAll();
    // The file must be longer than eight pages of 4096 bytes, so that the page overwritten below
    // lies inside it.
    ASSERT_GT(sound.size(), 8 * 4096);
    // The header (page 1) stays; a leaf page of the table is overwritten.
    ASSERT_TRUE(f.seek(4 * 4096));
    // Writing 4096 bytes at offset 4 * 4096 covers the whole fifth page.
    f.write(QByteArray(4096, char(0xA5)));
    f.close();

    QString notice;
    std::shared_ptr<AdoConnection> local;
    // The header still reads as SQLite, so only a deeper check finds the damage; openOrCreate must
    // still move the file aside without raising.
    EXPECT_EQ(errorNumberOf([&] { local = AdoLocalDatabase::openOrCreate(path, &notice); }), 0);
    ASSERT_TRUE(local);
    EXPECT_TRUE(notice.contains(QDir::toNativeSeparators(path + ".damaged"))) << notice.toStdString();
    // The moved file keeps the full size of the damaged database.
    EXPECT_EQ(QFileInfo(path + ".damaged").size(), sound.size());
    // The new database reads and takes rows.
    local->Execute(QStringLiteral("create table TempJobLog (Message text)"));
    local->Execute(QStringLiteral("insert into TempJobLog values ('x')"));
    auto rs = local->Execute(QStringLiteral("select count(*) from TempJobLog"));
    EXPECT_EQ(rs->Fields().Item(0).Value().toInt(), 1);
    rs->Close();
    local->Close();

    // A sound database opens as it is, without notice.
    notice = QStringLiteral("stale");
    auto again = AdoLocalDatabase::openOrCreate(path, &notice);
    EXPECT_TRUE(notice.isEmpty()) << notice.toStdString();
    // No .damaged2 appears, because the sound file is not moved.
    EXPECT_FALSE(QFile::exists(path + ".damaged2"));
}

TEST_F(AdoSqliteTest, BracedValuesReadADoubledClosingBraceAsOne)
{
    // A password such as "p}w;x" arrives braced with its "}" doubled, as every
    // caller quotes it; it must reach the driver as the same value.
    const QString odbc = AdoConnection::odbcConnectionString(QString(),
        QStringLiteral("Driver={PostgreSQL Unicode};Server=h;UID=u;PWD={p}}w;x};Database=d"), QString(), QString());
    // The braced value, with its doubled brace and the semicolon inside it, reaches the driver
    // string as one value.
    EXPECT_TRUE(odbc.contains(QLatin1String("PWD={p}}w;x}"))) << odbc.toStdString();
    // The key after the braced value is still read as a key of its own.
    EXPECT_TRUE(odbc.contains(QLatin1String("Database=d"))) << odbc.toStdString();
    // The absence of PWD=p shows the value was not cut at its first closing brace.
    EXPECT_FALSE(odbc.contains(QLatin1String("PWD=p"))) << odbc.toStdString();
    // The ADO names translate with the same reading, and "}}" at a value's end.
    const QString ado = AdoConnection::odbcConnectionString(QStringLiteral("MSDASQL"),
        QStringLiteral("Data Source=host;User ID={a}}};Password={}}x}}};Initial Catalog=d"), QString(), QString());
    EXPECT_EQ(ado, QStringLiteral("DSN=host;UID={a}}};PWD={}}x}}};DATABASE=d")) << ado.toStdString();
}

TEST_F(AdoSqliteTest, TableNamesAreOneNameAndNeverReachPastTheirQuotes)
{
    auto c = open();
    // t and secret hold one row each, and secret's row must never show up in a read of another
    // table.
    c->Execute(QStringLiteral("create table t (a varchar(40))"));
    c->Execute(QStringLiteral("insert into t values ('plain')"));
    c->Execute(QStringLiteral("create table secret (a varchar(40))"));
    c->Execute(QStringLiteral("insert into secret values ('hidden')"));
    // A table whose name is the injection text itself, with a column whose name holds a quote.
    c->Execute(QStringLiteral(R"(create table """t"" UNION SELECT a FROM secret --""" ("say ""hi""" varchar(40)))"));
    c->Execute(QStringLiteral(R"(insert into """t"" UNION SELECT a FROM secret --""" values ('own row'))"));
    // A quoted name with a space and mixed case.
    c->Execute(QStringLiteral(R"(create table "Mixed Case" (a varchar(40)))"));
    c->Execute(QStringLiteral(R"(insert into "Mixed Case" values ('mixed'))"));

    const auto values = [](const AdoRecordsetPtr &rs) {
        QStringList out;
        for (; !rs->Eof(); rs->MoveNext())
            out << rs->Fields().Item(0).Value().toString();
        return out;
    };
    // The table's name with its quotes. Read as SQL text, it would also pull in the rows of
    // secret.
    const QString injection = QStringLiteral(R"("t" UNION SELECT a FROM secret --")");
    // Each case pairs a name, given as table text, with the rows that table holds. The quoted,
    // schema-qualified and bare forms of "Mixed Case" all name one table, and the bare form is
    // read whole despite its space.
    const struct
    {
        QString name;
        QStringList rows;
    } cases[] = {
        { injection, { QStringLiteral("own row") } },
        { QStringLiteral("t"), { QStringLiteral("plain") } },
        { QStringLiteral(R"("Mixed Case")"), { QStringLiteral("mixed") } },
        { QStringLiteral(R"(main."Mixed Case")"), { QStringLiteral("mixed") } },
        { QStringLiteral("Mixed Case"), { QStringLiteral("mixed") } },
    };
    for (const auto &k : cases) {
        auto rs = AdoRecordset::create();
        // Each name is opened both as a table recordset and as a table command, and both must give
        // the same rows.
        rs->Open(k.name, c, adOpenStatic, adLockReadOnly, adCmdTable);
        EXPECT_EQ(values(rs), k.rows) << k.name.toStdString();

        auto cmd = AdoCommand::create();
        cmd->setActiveConnection(c);
        cmd->setCommandText(k.name);
        cmd->setCommandType(adCmdTable);
        EXPECT_EQ(values(cmd->Execute()), k.rows) << k.name.toStdString();
    }

    // New rows go into that table and that column, named as they are.
    auto rs = AdoRecordset::create();
    rs->Open(injection, c, adOpenDynamic, adLockOptimistic, adCmdTable);
    rs->AddNew();
    // The column is found by its name with the quotes undone.
    rs->Fields().Item(QStringLiteral(R"(say "hi")")).setValue(QStringLiteral("added"));
    rs->Update();
    // The named table now has 2 rows, its own and the one just added, while secret still has 1.
    auto check = c->Execute(QStringLiteral(R"(select count(*) from """t"" UNION SELECT a FROM secret --""")"));
    EXPECT_EQ(check->Fields().Item(0).Value().toInt(), 2);
    check = c->Execute(QStringLiteral("select count(*) from secret"));
    EXPECT_EQ(check->Fields().Item(0).Value().toInt(), 1);
}
