/*
 * Each test drives an export target the same way: open it on a file or folder, createTable,
 * appendRow for each row, then finish, and only then read the written file back through
 * IsamReadBack or the sqlite3 shell. The read-back rows and metadata are compared with what was
 * appended, and rowNotes is checked after each appendRow. A value a field cannot hold does not
 * fail its row: the row is still appended, rowNotes holds one note for the refused field, and that
 * field reads back empty. Other tests cover how open reports a bad path, and how createTable
 * refuses to replace an existing table or workbook or to write outside its folder.
 */
#include "EventWait.h"
#include "tst_isam_helpers.h"

// The file the target writes is checked against a reference run of the sqlite3 shell: the same
// texts, normalised by IsamValue::coerce, are inserted into an in-memory table with the same
// declared types. The typeof and value of each column must then print the same in both.
TEST_F(IsamTargetTest, SqliteStoresDecimalsAsTheColumnsAffinityWould)
{
    // Each decimal text against what SQLite's NUMERIC affinity makes of it.
    auto target = openTarget(Format::Access, QStringLiteral("decimals.db"));
    ASSERT_TRUE(target);
    ASSERT_TRUE(target->createTable(QStringLiteral("D"),
        { { QStringLiteral("d"), QStringLiteral("Decimal(28,2)") },
            { QStringLiteral("w"), QStringLiteral("Decimal(28,0)") },
            { QStringLiteral("x"), QStringLiteral("Double") } }))
        << target->error().toStdString();
    // decimals and wholes are paired by index into one row each, so both lists must stay the same
    // length. They cover a sign, zero, a leading plus, surrounding spaces, leading zeros, a
    // trailing point and both ends of the 64-bit integer range.
    const QStringList decimals = { QStringLiteral("12.50"), QStringLiteral("-0.01"), QStringLiteral("0.00"),
        QStringLiteral("1234567890123.45"), QStringLiteral("-1234.5"), QStringLiteral("+3.5"),
        QStringLiteral(" 4.25 ") };
    const QStringList wholes = { QStringLiteral("7"), QStringLiteral("-9223372036854775808"),
        QStringLiteral("9223372036854775807"), QStringLiteral("123456789012345678"), QStringLiteral("-0"),
        QStringLiteral("0012"), QStringLiteral("5.") };
    // x is left null in these rows, and the reference query does not read it.
    for (qsizetype i = 0; i < decimals.size(); ++i)
        ASSERT_TRUE(target->appendRow({ decimals[i], wholes[i], QVariant() })) << target->rowError().toStdString();
    // Digits neither a 64-bit integer nor a double keeps, which the affinity
    // would store as the nearest REAL: the row is written with the field
    // empty, and the note names the value. The Double column is declared
    // NUMERIC too.
    const QList<QVariantList> rounded = { { QStringLiteral("12345678901234567.89"), QVariant(), QVariant() },
        { QVariant(), QStringLiteral("9223372036854775808"), QVariant() },
        { QVariant(), QStringLiteral("123456789012345678901234"), QVariant() },
        { QStringLiteral("9007199254740993.1234567"), QVariant(), QVariant() },
        { QVariant(), QVariant(), QStringLiteral("123456789012345678901234") } };
    // Each rounded row has exactly one value that is not null, and a null QVariant converts to an
    // empty string. So value is that one text: for the second row it is "9223372036854775808", one
    // past the largest 64-bit integer, and the row's note must contain it.
    for (const QVariantList &row : rounded) {
        QString value;
        for (const QVariant &v : row)
            value += v.toString();
        EXPECT_TRUE(target->appendRow(row)) << value.toStdString();
        // rowNotes describes only the row just appended, so each of these rows must leave exactly
        // one note.
        ASSERT_EQ(target->rowNotes().size(), 1) << value.toStdString();
        EXPECT_TRUE(target->rowNotes()[0].contains(value)) << target->rowNotes()[0].toStdString();
        EXPECT_TRUE(target->rowNotes()[0].endsWith(u"the field is left empty")) << target->rowNotes()[0].toStdString();
    }
    // The file must be finished before the sqlite3 shell opens it.
    ASSERT_TRUE(target->finish());
    // The reference table has an extra column i so that its output comes out in the order of the
    // lists.
    QProcess reference;
    reference.start(QStringLiteral("sqlite3"),
        { QStringLiteral(":memory:"),
            QStringLiteral(
                "create table r (i integer, d decimal(28,2), w decimal(28,0)); %1; select typeof(d) || ' ' || "
                "d || ' ' || typeof(w) || ' ' || w from r order by i")
                .arg([&] {
                    QStringList inserts;
                    for (qsizetype i = 0; i < decimals.size(); ++i) {
                        // As the target normalises them before they are stored.
                        QString why;
                        const QString d = IsamValue::coerce(
                            IsamType::parse(QStringLiteral("Decimal(28,2)")), false, decimals[i], &why)
                                              .toString();
                        const QString w = IsamValue::coerce(
                            IsamType::parse(QStringLiteral("Decimal(28,0)")), false, wholes[i], &why)
                                              .toString();
                        // d and w are inserted as quoted texts, so the column's declared type
                        // decides how SQLite stores them, as it would for the target's own values.
                        inserts << QStringLiteral("insert into r values (%1, '%2', '%3')").arg(i).arg(d, w);
                    }
                    return inserts.join(u';');
                }()) });
    // A shell that does not finish within the limit stops the test instead of comparing partial
    // output.
    ASSERT_TRUE(reference.waitForFinished(eventwait::kLimitMs));
    QProcess written;
    // The first query reads the first decimals.size() rows, seven here, in the reference's format.
    // The second counts the rows after them in which all three fields are null, which must equal
    // the five rounded rows.
    written.start(QStringLiteral("sqlite3"),
        { path(QStringLiteral("decimals.db")),
            QStringLiteral("select typeof(d) || ' ' || d || ' ' || typeof(w) || ' ' || w from \"D\" where rowid <= %1 "
                           "order by rowid; select count(*) from \"D\" where rowid > %1 and d is null and w is null "
                           "and x is null")
                .arg(decimals.size()) });
    ASSERT_TRUE(written.waitForFinished(eventwait::kLimitMs));
    const QByteArray expected = reference.readAllStandardOutput();
    // The expected output is seven reference lines followed by the line "5".
    EXPECT_EQ(written.readAllStandardOutput(), expected + QByteArray::number(rounded.size()) + '\n');
    // The reference must have printed one line per decimal, so an empty reference output cannot
    // pass.
    EXPECT_EQ(expected.count('\n'), decimals.size());
}

// For each format, a first target makes T1 with one row and finishes it inside its own braces. A
// second target then opens the same place and must refuse to make T1 again.
TEST_F(IsamTargetTest, ATableThatIsThereAlreadyIsNotMadeAgain)
{
    for (const Format f : { Format::Access, Format::DBase, Format::Html, Format::Text }) {
        // Only Access names a database file; the folder formats open path() itself.
        const QString file = f == Format::Access ? QStringLiteral("again.db") : QString();
        {
            auto first = openTarget(f, file);
            ASSERT_TRUE(first);
            ASSERT_TRUE(first->createTable(QStringLiteral("T1"), { { QStringLiteral("A"), QStringLiteral("Long") } }));
            ASSERT_TRUE(first->appendRow({ 1 }));
            ASSERT_TRUE(first->finish());
        }
        QString error;
        auto second = IsamTarget::open(f, f == Format::Access ? path(file) : path(), {}, &error);
        ASSERT_TRUE(second) << error.toStdString();
        // Finding t1 by its lower-case name is required for Access only; for the other formats the
        // || lets this line pass whatever tableExists says.
        EXPECT_TRUE(second->tableExists(QStringLiteral("t1")) || f != Format::Access);
        EXPECT_TRUE(second->tableExists(QStringLiteral("T1")));
        EXPECT_FALSE(second->createTable(QStringLiteral("T1"), { { QStringLiteral("A"), QStringLiteral("Long") } }));
        EXPECT_TRUE(second->error().contains(u"exists already")) << second->error().toStdString();
        // removeRecursively deletes the folder itself, so it is made again before the next format
        // uses path().
        QDir(path()).removeRecursively();
        QDir().mkpath(path());
    }
}

// open accepts an existing file path; the refusal comes from createTable, for both Excel and
// Lotus. The file's bytes must be unchanged after both attempts.
TEST_F(IsamTargetTest, AWorkbookIsNeverWrittenOverAnother)
{
    QFile existing(path(QStringLiteral("mine.xlsx")));
    ASSERT_TRUE(existing.open(QIODevice::WriteOnly));
    existing.write("someone's workbook");
    existing.close();
    for (const Format f : { Format::Excel, Format::Lotus }) {
        QString error;
        auto t = IsamTarget::open(f, existing.fileName(), {}, &error);
        ASSERT_TRUE(t) << error.toStdString();
        EXPECT_FALSE(t->createTable(QStringLiteral("S"), { { QStringLiteral("A"), QStringLiteral("Long") } }));
        EXPECT_TRUE(t->error().contains(u"choose a new file name")) << t->error().toStdString();
    }
    ASSERT_TRUE(existing.open(QIODevice::ReadOnly));
    EXPECT_EQ(existing.readAll(), QByteArray("someone's workbook"));
}

// Names with a forward or back slash, or a parent reference, are refused by createTable for each
// folder format, with an error set. The parent folder is then checked for escape.txt and
// escape.dbf.
TEST_F(IsamTargetTest, AFolderTargetWritesOnlyInsideItsFolder)
{
    for (const Format f : { Format::DBase, Format::Html, Format::Text }) {
        auto t = openTarget(f, {});
        ASSERT_TRUE(t);
        for (const QString &name :
            { QStringLiteral("../escape"), QStringLiteral("a/b"), QStringLiteral(".."), QStringLiteral("a\\b") }) {
            EXPECT_FALSE(t->createTable(name, { { QStringLiteral("A"), QStringLiteral("Long") } }))
                << name.toStdString();
            EXPECT_FALSE(t->error().isEmpty());
        }
    }
    QDir parent(path());
    parent.cdUp();
    EXPECT_FALSE(QFile::exists(parent.filePath(QStringLiteral("escape.txt"))));
    EXPECT_FALSE(QFile::exists(parent.filePath(QStringLiteral("escape.dbf"))));
}

// Each case gives a path of the wrong kind for its format, and open must return no target and an
// error containing the expected phrase.
TEST_F(IsamTargetTest, OpeningSaysWhatIsMissing)
{
    struct Case
    {
        Format format;
        QString path;
        const char *says;
    };
    QFile notADatabase(path(QStringLiteral("plain.txt")));
    ASSERT_TRUE(notADatabase.open(QIODevice::WriteOnly));
    notADatabase.write("this is no database, not even close to one; it is long enough to be read as a header");
    notADatabase.close();
    // One Options value, carrying the Paradox version, is passed to every case.
    IsamTarget::Options paradox;
    paradox.versionName = QStringLiteral("Paradox 5.x;");
    // The cases are a missing file and a plain text file for Access, missing folders for dBASE and
    // Paradox, a file where Text wants a folder, a workbook in a missing folder for Excel, and a
    // folder where Lotus wants a file.
    const Case cases[] = {
        { Format::Access, path(QStringLiteral("missing.db")), "does not exist" },
        { Format::Access, path(QStringLiteral("plain.txt")), "not a database" },
        { Format::DBase, path(QStringLiteral("nofolder")), "does not exist" },
        { Format::Text, path(QStringLiteral("plain.txt")), "is not a folder" },
        { Format::Excel, path(QStringLiteral("nofolder/out.xlsx")), "does not exist" },
        { Format::Lotus, path(), "is a folder" },
        { Format::Paradox, path(QStringLiteral("nofolder")), "does not exist" },
    };
    for (const Case &c : cases) {
        QString error;
        auto t = IsamTarget::open(c.format, c.path, paradox, &error);
        EXPECT_FALSE(t) << c.says;
        EXPECT_TRUE(error.contains(QString::fromUtf8(c.says))) << error.toStdString();
    }
}

// CUSTOMER_NAME and CUSTOMER_NUMBER share their first ten characters, CUSTOMER_N. Cut to ten, they
// would become one name, so the table is refused and the error mentions the first 10.
TEST_F(IsamTargetTest, DbaseRefusesNamesItWouldCutAndLeavesOutTextsItWouldCut)
{
    auto t = openTarget(Format::DBase, {});
    ASSERT_TRUE(t);
    EXPECT_FALSE(t->createTable(QStringLiteral("T"),
        { { QStringLiteral("CUSTOMER_NAME"), QStringLiteral("Long") },
            { QStringLiteral("CUSTOMER_NUMBER"), QStringLiteral("Long") } }));
    EXPECT_TRUE(t->error().contains(u"first 10")) << t->error().toStdString();
    // A name with a space is refused too; its error text is not checked.
    EXPECT_FALSE(t->createTable(QStringLiteral("T"), { { QStringLiteral("A B"), QStringLiteral("Long") } }));

    // A fresh target is opened, since t has only ever been refused.
    auto u = openTarget(Format::DBase, {});
    ASSERT_TRUE(u->createTable(QStringLiteral("SHORTTEXT"),
        { { QStringLiteral("N"), QStringLiteral("Long") },
            { QStringLiteral("NAME"), QStringLiteral("VarChar(20)") } }));
    // Never cut or replaced: the field is left empty and the note says why.
    EXPECT_TRUE(u->appendRow({ 1, QString(21, u'x') }));
    // 21 characters in a VarChar(20) field is one too many, so it gives exactly one note, prefixed
    // with the column's name.
    ASSERT_EQ(u->rowNotes().size(), 1);
    EXPECT_TRUE(u->rowNotes()[0].startsWith(u"NAME: ")) << u->rowNotes()[0].toStdString();
    // These two characters are outside Windows-1252. The note names the code page and quotes the
    // whole text.
    EXPECT_TRUE(u->appendRow({ 3, QStringLiteral("\u65e5\u672c") }));
    ASSERT_EQ(u->rowNotes().size(), 1);
    EXPECT_TRUE(u->rowNotes()[0].contains(u"Windows-1252")) << u->rowNotes()[0].toStdString();
    EXPECT_TRUE(u->rowNotes()[0].contains(QStringLiteral("'\u65e5\u672c'"))) << u->rowNotes()[0].toStdString();
    // A row that fits leaves no notes, even right after a row that left one.
    EXPECT_TRUE(u->appendRow({ 4, QStringLiteral("fits") }));
    EXPECT_TRUE(u->rowNotes().isEmpty());
    ASSERT_TRUE(u->finish());
    const IsamReadBack back = IsamReadBack::file(QStringLiteral("dbf"), path(QStringLiteral("SHORTTEXT.dbf")));
    // A blank character field reads back as the empty text.
    EXPECT_EQ(back.rows, QList<QStringList>({ { "1", "" }, { "3", "" }, { "4", "fits" } }));
}

// Texts longer than a dBASE field goes to the memo file; DATE columns are
// date fields, date-times stay text.
TEST_F(IsamTargetTest, DbaseKeepsLongTextsInMemosAndDatesInDateFields)
{
    // NOTE, FULL and DAY hold a long text, a 255-character text and a date. AT is a date-time,
    // which stays text.
    auto t = openTarget(Format::DBase, {});
    ASSERT_TRUE(t);
    // dateOnly turns the DateTime column DAY into a date field.
    IsamColumn day { QStringLiteral("DAY"), QStringLiteral("DateTime") };
    day.dateOnly = true;
    ASSERT_TRUE(t->createTable(QStringLiteral("MEMOS"),
        { { QStringLiteral("N"), QStringLiteral("Long") }, { QStringLiteral("NOTE"), QStringLiteral("LongText") },
            { QStringLiteral("FULL"), QStringLiteral("VarChar(255)") }, day,
            { QStringLiteral("AT"), QStringLiteral("DateTime") } }))
        << t->error().toStdString();
    // longText is 300 + 6 + 700 = 1006 characters long, with one non-ASCII character, far longer
    // than a character field.
    const QString longText = QString(300, u'x') + QStringLiteral(" caf\u00e9 ") + QString(700, u'y');
    // full fills VarChar(255) exactly; the types expected below give FULL the same type as NOTE.
    const QString full(255, u'f');
    const QDateTime at(QDate(2024, 3, 2), QTime(13, 5));
    EXPECT_TRUE(t->appendRow({ 1, longText, full, QDate(2024, 2, 29), at })) << t->rowError().toStdString();
    // In row 2, the null memo and the null date read back as N, but the null AT reads back as "",
    // since a blank character field reads as the empty text.
    EXPECT_TRUE(t->appendRow({ 2, QStringLiteral("short"), omb::dbNull(), omb::dbNull(), omb::dbNull() }));
    // A time of day has no place in a date field: left out, not cut, and said so.
    EXPECT_TRUE(t->appendRow({ 3, QString(), QString(), at, at }));
    // Only DAY is refused in row 3: the same date-time is written as text in AT. The empty NOTE
    // and FULL texts read back as N.
    ASSERT_EQ(t->rowNotes().size(), 1);
    EXPECT_TRUE(t->rowNotes()[0].startsWith(u"DAY: ")) << t->rowNotes()[0].toStdString();
    EXPECT_TRUE(t->appendRow({ 4, QString(1200, u'z'), QStringLiteral("f"), QDate(1999, 12, 31), omb::dbNull() }));
    ASSERT_TRUE(t->finish()) << t->error().toStdString();
    // rowsKept counts all four rows, including the one with a refused field.
    EXPECT_EQ(t->rowsKept(), 4);
    const IsamReadBack back = IsamReadBack::file(QStringLiteral("dbf"), path(QStringLiteral("MEMOS.dbf")));
    ASSERT_TRUE(back.failure.isEmpty()) << back.failure.toStdString();
    EXPECT_EQ(back.meta.value(QLatin1String("version")).toInt(), 0x83);
    EXPECT_EQ(back.meta.value(QLatin1String("types")).toArray().toVariantList(),
        QVariantList({ "N11.0", "M10.0", "M10.0", "D8.0", "C23.0" }));
    ASSERT_EQ(back.rows.size(), 4);
    EXPECT_EQ(back.rows[0], QStringList({ "1", longText, full, "2024-02-29", "2024-03-02 13:05:00" }));
    EXPECT_EQ(back.rows[1], QStringList({ "2", "short", N, N, "" }));
    EXPECT_EQ(back.rows[2], QStringList({ "3", N, N, N, "2024-03-02 13:05:00" }));
    EXPECT_EQ(back.rows[3], QStringList({ "4", QString(1200, u'z'), "f", "1999-12-31", "" }));
}

// Each Paradox level writes the same five columns. The version byte, field types and Logical
// values expected in the file differ by level.
TEST_F(IsamTargetTest, ParadoxWritesDatesInDateFieldsAndTheLevelItIsAskedFor)
{
    struct Case
    {
        const char *version;
        int versionByte;
        const char *types;
    };
    // Field types: 1 Alpha, 2 Date, 3 Short, 4 Long, 6 Number, 9 Logical, 0x15 Timestamp.
    const Case cases[] = {
        { "Paradox 3.x;", 3, "03.2 02.4 01.23 03.2 01.10" },
        { "Paradox 4.x;", 9, "03.2 02.4 01.23 03.2 01.10" },
        { "Paradox 5.x;", 11, "03.2 02.4 15.8 09.1 01.10" },
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.version);
        QTemporaryDir dir;
        auto t = openAt(Format::Paradox, dir.path(), c.version);
        ASSERT_TRUE(t);
        IsamColumn day { QStringLiteral("Day"), QStringLiteral("DateTime") };
        day.dateOnly = true;
        ASSERT_TRUE(t->createTable(QStringLiteral("Levels"),
            { { QStringLiteral("Short id"), QStringLiteral("Short") }, day,
                { QStringLiteral("At"), QStringLiteral("DateTime") }, { QStringLiteral("Ok"), QStringLiteral("Bit") },
                { QStringLiteral("Name"), QStringLiteral("VarChar(10)") } }))
            << t->error().toStdString();
        // QDate(1, 1, 1), the first day of year 1, must be kept as a date.
        EXPECT_TRUE(t->appendRow(
            { -5, QDate(1, 1, 1), QDateTime(QDate(2024, 3, 2), QTime(13, 5)), true, QStringLiteral("\u00c5se") }))
            << t->rowError().toStdString();
        // What a field cannot hold is left out of it, named.
        EXPECT_TRUE(t->appendRow({ -32768, QDate(2024, 1, 1), omb::dbNull(), false, QString() }));
        EXPECT_TRUE(t->rowNotes().value(0).startsWith(u"Short id: -32768")) << t->rowNotes().value(0).toStdString();
        // 11 characters in a VarChar(10) field are refused, named by the column.
        EXPECT_TRUE(t->appendRow({ 1, QDate(2024, 1, 1), omb::dbNull(), false, QString(11, u'x') }));
        EXPECT_TRUE(t->rowNotes().value(0).startsWith(u"Name: ")) << t->rowNotes().value(0).toStdString();
        EXPECT_TRUE(t->appendRow({ 32767, QDate(2024, 12, 31), omb::dbNull(), false, omb::dbNull() }));
        ASSERT_TRUE(t->finish()) << t->error().toStdString();
        const IsamReadBack back = IsamReadBack::file(QStringLiteral("px"), dir.filePath(QStringLiteral("Levels.db")));
        ASSERT_TRUE(back.failure.isEmpty()) << back.failure.toStdString();
        EXPECT_EQ(back.meta.value(QLatin1String("version")).toInt(), c.versionByte);
        EXPECT_EQ(back.meta.value(QLatin1String("count")).toInt(), 4);
        QStringList types;
        for (const QJsonValue &v : back.meta.value(QLatin1String("types")).toArray())
            types << v.toString();
        EXPECT_EQ(types.join(u' '), QString::fromLatin1(c.types));
        EXPECT_EQ(back.columns, QStringList({ "Short id", "Day", "At", "Ok", "Name" }));
        // By the types string, At is Alpha below level 5 and a Timestamp at 5, and Ok is a Short
        // below level 5 and a Logical at 5. So Ok reads back as 1 or 0 below level 5, and as T or
        // F at 5.
        const bool five = c.versionByte == 11;
        ASSERT_EQ(back.rows.size(), 4);
        EXPECT_EQ(
            back.rows[0], QStringList({ "-5", "0001-01-01", "2024-03-02 13:05:00", five ? "T" : "1", "\u00c5se" }));
        EXPECT_EQ(back.rows[1], QStringList({ N, "2024-01-01", N, five ? "F" : "0", N }));
        EXPECT_EQ(back.rows[2], QStringList({ "1", "2024-01-01", N, five ? "F" : "0", N }));
        EXPECT_EQ(back.rows[3], QStringList({ "32767", "2024-12-31", N, five ? "F" : "0", N }));
    }
}

TEST_F(IsamTargetTest, Wk1LeavesOutTextOutsideItsCodePageRowByRow)
{
    // The WK1 code page lacks the euro sign but has the accented e, so only the first row's field
    // is refused.
    auto t = openTarget(Format::Lotus, QStringLiteral("t.wk1"));
    ASSERT_TRUE(t->createTable(QStringLiteral("T"), { { QStringLiteral("A"), QStringLiteral("VarChar(20)") } }));
    EXPECT_TRUE(t->appendRow({ QStringLiteral("\u20ac 5") }));
    ASSERT_EQ(t->rowNotes().size(), 1);
    EXPECT_TRUE(t->rowNotes()[0].contains(QStringLiteral("'\u20ac 5'"))) << t->rowNotes()[0].toStdString();
    EXPECT_TRUE(t->appendRow({ QStringLiteral("caf\u00e9") }));
    EXPECT_TRUE(t->rowNotes().isEmpty());
    ASSERT_TRUE(t->finish());
    const IsamReadBack back = IsamReadBack::file(QStringLiteral("wk1"), path(QStringLiteral("t.wk1")));
    // The refused cell reads back as N; the second row is kept as written.
    EXPECT_EQ(back.rows, QList<QStringList>({ { N }, { QStringLiteral("caf\u00e9") } }));
    EXPECT_EQ(back.meta.value(QLatin1String("version")).toInt(), 0x0406);
    EXPECT_EQ(back.meta.value(QLatin1String("range")).toArray().at(3).toInt(), 2);
}

// The table name carries the flag, B0 or B1, so the two passes write separate files in the same
// folder. The file extension keeps Text and HTML apart.
TEST_F(IsamTargetTest, TextAndHtmlStartWithAByteOrderMarkOnlyWhenAsked)
{
    for (const bool bom : { false, true }) {
        IsamTarget::Options options;
        options.utf8ByteOrderMark = bom;
        for (const Format f : { Format::Text, Format::Html }) {
            auto t = openTarget(f, {}, options);
            const QString name = QStringLiteral("B%1").arg(int(bom));
            ASSERT_TRUE(t->createTable(name, { { QStringLiteral("A"), QStringLiteral("VarChar(9)") } }));
            ASSERT_TRUE(t->appendRow({ QStringLiteral("\u00e5") }));
            ASSERT_TRUE(t->finish());
            const bool text = f == Format::Text;
            const IsamReadBack back = IsamReadBack::file(
                text ? QStringLiteral("text") : QStringLiteral("html"), path(name + (text ? ".txt" : ".htm")));
            // Each reader reports whether a BOM was found, and the one non-ASCII value must read
            // back the same with or without it.
            EXPECT_EQ(back.meta.value(QLatin1String("bom")).toBool(), bom);
            EXPECT_EQ(back.rows, QList<QStringList> { { QStringLiteral("\u00e5") } });
        }
    }
}

// A text file meant for a spreadsheet: with the guard, texts that a
// spreadsheet program would run as formulas begin with an apostrophe; numbers
// and other texts are written as they are. Without it every value is exact.
TEST_F(IsamTargetTest, TheTextTargetGuardsFormulasOnlyWhenAsked)
{
    // With the guard, the texts starting with =, +, - or @ get a leading apostrophe: "+1" is
    // written as "'+1". "a=b", the empty text and the numbers in column N are written as they are.
    const QString formula = QStringLiteral("=cmd|' /C calc'!A0");
    const QList<QList<QVariant>> rows = { { formula, -5 }, { QStringLiteral("+1"), 1 }, { QStringLiteral("-x"), 2 },
        { QStringLiteral("@SUM(A1)"), 3 }, { QStringLiteral("a=b"), 4 }, { QString(), 5 } };
    // Without the guard, every text reads back exactly as appended; G0 and G1 keep the two files
    // apart.
    for (const bool guard : { false, true }) {
        SCOPED_TRACE(guard);
        IsamTarget::Options options;
        options.spreadsheetFormulaGuard = guard;
        auto t = openTarget(Format::Text, {}, options);
        const QString name = QStringLiteral("G%1").arg(int(guard));
        ASSERT_TRUE(t->createTable(name,
            { { QStringLiteral("T"), QStringLiteral("VarChar(40)") },
                { QStringLiteral("N"), QStringLiteral("Long") } }));
        for (const QList<QVariant> &r : rows)
            ASSERT_TRUE(t->appendRow(r)) << t->rowError().toStdString();
        ASSERT_TRUE(t->finish());
        const IsamReadBack back = IsamReadBack::file(QStringLiteral("text"), path(name + ".txt"));
        ASSERT_TRUE(back.failure.isEmpty()) << back.failure.toStdString();
        const QString q = guard ? QStringLiteral("'") : QString();
        const QList<QStringList> expected = { { q + formula, "-5" }, { q + "+1", "1" }, { q + "-x", "2" },
            { q + "@SUM(A1)", "3" }, { "a=b", "4" }, { "", "5" } };
        EXPECT_EQ(back.rows, expected);
    }
}

// Six rows in a row whose texts hold characters a code page may lack: every
// one the target's code page lacks is refused with that character in its
// reason, however many were refused before it (a converter reset after the
// first would write the rest with its substitute byte); the others are
// written as they are.
TEST_F(IsamTargetTest, EveryTextOutsideTheCodePageIsLeftOutNamedNotOnlyTheFirst)
{
    // Each case is one format and level with the code page its cp437 flag gives.
    struct Case
    {
        const char *label;
        Format format;
        const char *version;
        const char *reader;
        const char *file;
        bool cp437; // else Windows-1252
    };
    const Case cases[] = {
        { "dBASE", Format::DBase, "", "dbf", "CP.dbf", false },
        { "Paradox 3.x", Format::Paradox, "Paradox 3.x;", "px", "CP.db", true },
        { "Paradox 4.x", Format::Paradox, "Paradox 4.x;", "px", "CP.db", false },
        { "Paradox 5.x", Format::Paradox, "Paradox 5.x;", "px", "CP.db", false },
        { "WK1", Format::Lotus, "", "wk1", "cp.wk1", true },
        { "WK3", Format::Lotus, "Lotus WK3;", "wk3", "cp.wk3", true },
    };
    // lacking lists the characters of these texts that the case's code page has no byte for. In
    // CP437 that refuses texts 0, 3 and 4; in Windows-1252 it refuses texts 0, 1, 2, 4 and 5, and
    // only text 3 is kept.
    const QString texts[]
        = { QStringLiteral("a \u4e2d b"), QStringLiteral("\u03a9"), QStringLiteral("\u2554\u2550\u2557"),
              QStringLiteral("\u20ac 5"), QStringLiteral("\u4e2d\u6587"), QStringLiteral("\u03a9\u03a9") };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.label);
        const QString lacking
            = c.cp437 ? QStringLiteral("\u4e2d\u6587\u20ac") : QStringLiteral("\u4e2d\u6587\u03a9\u2554\u2550\u2557");
        QTemporaryDir dir;
        const QString file = dir.filePath(QString::fromLatin1(c.file));
        auto t = openAt(c.format, c.format == Format::Lotus ? file : dir.path(), c.version);
        ASSERT_TRUE(t);
        ASSERT_TRUE(t->createTable(QStringLiteral("CP"),
            { { QStringLiteral("N"), QStringLiteral("Long") },
                { QStringLiteral("T"), QStringLiteral("VarChar(20)") } }))
            << t->error().toStdString();
        QStringList kept { QStringLiteral("before") };
        ASSERT_TRUE(t->appendRow({ 0, kept[0] })) << t->rowError().toStdString();
        int leftOut = 0;
        for (int i = 0; i < 6; ++i) {
            const QString &text = texts[i];
            QString missing;
            // missing is the first lacking character of the text; for text 0, for example, it is
            // the character between "a " and " b". The note must contain both that character and
            // the whole text in quotes.
            for (const QChar ch : text)
                if (missing.isEmpty() && lacking.contains(ch))
                    missing = ch;
            // Every row is written; a text the code page cannot hold leaves its field empty, named.
            ASSERT_TRUE(t->appendRow({ i + 1, text })) << t->rowError().toStdString();
            if (missing.isEmpty()) {
                EXPECT_TRUE(t->rowNotes().isEmpty()) << "row " << i + 1;
                kept << text;
                continue;
            }
            ++leftOut;
            // A blank dBASE character field reads back as the empty text.
            kept << (c.format == Format::DBase ? QString() : N);
            ASSERT_EQ(t->rowNotes().size(), 1) << "row " << i + 1;
            const QString note = t->rowNotes()[0];
            EXPECT_TRUE(note.startsWith(u"T:")) << note.toStdString();
            EXPECT_TRUE(note.contains(missing)) << "row " << i + 1 << ": " << note.toStdString();
            EXPECT_TRUE(note.contains(u'\'' + text + u'\'')) << "row " << i + 1 << ": " << note.toStdString();
        }
        // The expected counts are the ones listed for text numbers at lacking: three refused in
        // CP437, five in Windows-1252.
        EXPECT_EQ(leftOut, c.cp437 ? 3 : 5);
        ASSERT_TRUE(t->appendRow({ 7, QStringLiteral("after") })) << t->rowError().toStdString();
        kept << QStringLiteral("after");
        ASSERT_TRUE(t->finish()) << t->error().toStdString();
        // The rows that left out a field count as appended: before, the six texts and after make
        // eight.
        EXPECT_EQ(t->rowsAppended(), kept.size());

        const IsamReadBack back = IsamReadBack::file(QString::fromLatin1(c.reader), file);
        ASSERT_TRUE(back.failure.isEmpty()) << back.failure.toStdString();
        // Column 1 is T; every row, kept or left empty, must appear in order.
        const QStringList read = back.column(1);
        EXPECT_EQ(read, kept);
    }
}

// A record of 150 bytes and more: pxlib would declare 16 KB blocks, which
// levels 3 and 4 do not know; they get blocks of at most 4 KB, and a record no
// block of the level holds is refused when the table is made.
TEST_F(IsamTargetTest, ParadoxBlocksAreTheSizesTheLevelKnows)
{
    struct Case
    {
        const char *version;
        int largestKb;
    };
    // largestKb is the biggest block each level knows: 4 KB for levels 3 and 4, 16 KB for level 5.
    const Case cases[] = { { "Paradox 3.x;", 4 }, { "Paradox 4.x;", 4 }, { "Paradox 5.x;", 16 } };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.version);
        QTemporaryDir dir;
        auto t = openAt(Format::Paradox, dir.path(), c.version);
        ASSERT_TRUE(t);
        ASSERT_TRUE(t->createTable(QStringLiteral("Wide"),
            { { QStringLiteral("N"), QStringLiteral("Long") },
                { QStringLiteral("T"), QStringLiteral("VarChar(150)") } }))
            << t->error().toStdString();
        // Several blocks' worth of rows.
        QStringList texts;
        // 300 texts of exactly 150 characters, each starting with its number and padded with a
        // letter that cycles through the alphabet, so no two rows are alike.
        for (int i = 0; i < 300; ++i) {
            texts << QStringLiteral("%1 ").arg(i).leftJustified(150, QChar(u'a' + i % 26));
            ASSERT_TRUE(t->appendRow({ i, texts.back() })) << t->rowError().toStdString();
        }
        ASSERT_TRUE(t->finish()) << t->error().toStdString();
        const IsamReadBack back = IsamReadBack::file(QStringLiteral("px"), dir.filePath(QStringLiteral("Wide.db")));
        ASSERT_TRUE(back.failure.isEmpty()) << back.failure.toStdString();
        EXPECT_GE(back.meta.value(QLatin1String("recordSize")).toInt(), 150);
        const int blockKb = back.meta.value(QLatin1String("blockKb")).toInt();
        EXPECT_GE(blockKb, 1);
        EXPECT_LE(blockKb, c.largestKb);
        EXPECT_EQ(back.meta.value(QLatin1String("count")).toInt(), 300);
        ASSERT_EQ(back.rows.size(), 300);
        for (int i = 0; i < 300; ++i)
            ASSERT_EQ(back.rows[i].value(1), texts[i]) << "row " << i;

        // The widest record a block of the level holds, and one byte more: a
        // text field of 255 bytes per column, and the last one cut to fit.
        const int room = c.largestKb * 1024 - 6;
        // room is 4 × 1024 − 6 = 4090 bytes at levels 3 and 4, and 16 × 1024 − 6 = 16378 at level
        // 5. extra 0 makes a record of exactly room, and extra 1 a record one byte larger.
        for (const int extra : { 0, 1 }) {
            QList<IsamColumn> columns;
            int size = 0;
            // Columns of 255 are added until the rest is smaller. For 4090 that is sixteen of 255,
            // making 4080, then one of 10, or of 11 with the extra byte. For 16378 it is
            // sixty-four of 255 and one of 58.
            while (size < room + extra) {
                const int width = qMin(255, room + extra - size);
                columns << IsamColumn { QStringLiteral("C%1").arg(columns.size()),
                    QStringLiteral("VarChar(%1)").arg(width) };
                size += width;
            }
            auto w = openAt(Format::Paradox, dir.path(), c.version);
            ASSERT_TRUE(w);
            const QString name = QStringLiteral("Widest%1").arg(extra);
            // The record one byte too wide is refused at createTable, with an error naming the
            // block, and no .db file is left for it.
            if (extra) {
                EXPECT_FALSE(w->createTable(name, columns));
                EXPECT_TRUE(w->error().contains(u"block")) << w->error().toStdString();
                EXPECT_FALSE(QFile::exists(dir.filePath(name + QStringLiteral(".db"))));
                continue;
            }
            ASSERT_TRUE(w->createTable(name, columns)) << w->error().toStdString();
            QList<QVariant> row;
            for (const IsamColumn &col : columns)
                row << QString(IsamType::parse(col.typeText).size, u'z');
            ASSERT_TRUE(w->appendRow(row)) << w->rowError().toStdString();
            ASSERT_TRUE(w->appendRow(row)) << w->rowError().toStdString();
            ASSERT_TRUE(w->finish()) << w->error().toStdString();
            const IsamReadBack widest = IsamReadBack::file(QStringLiteral("px"), dir.filePath(name + ".db"));
            ASSERT_TRUE(widest.failure.isEmpty()) << widest.failure.toStdString();
            // The widest record is exactly room bytes and fits a block of the level's largest
            // size.
            EXPECT_EQ(widest.meta.value(QLatin1String("recordSize")).toInt(), room);
            EXPECT_EQ(widest.meta.value(QLatin1String("blockKb")).toInt(), c.largestKb);
            ASSERT_EQ(widest.rows.size(), 2);
            EXPECT_EQ(widest.rows[1].value(columns.size() - 1), row.back().toString());
        }
    }
}

// NaN and the infinities in a text file, as PostgreSQL's COPY writes them;
// the targets that cannot keep them leave them out, naming them.
TEST_F(IsamTargetTest, TheTextTargetWritesNaNAndInfinitiesAsPostgreSqlDoes)
{
    const double inf = std::numeric_limits<double>::infinity();
    auto t = openTarget(Format::Text, {});
    ASSERT_TRUE(t);
    ASSERT_TRUE(t->createTable(QStringLiteral("NF"),
        { { QStringLiteral("D"), QStringLiteral("Double") }, { QStringLiteral("S"), QStringLiteral("Single") } }));
    // The texts "NaN", " Infinity " and "-inf" are read as the special values. The expected file
    // shows " Infinity " written as Infinity and "-inf" as -Infinity, and the null S as an empty
    // field.
    const QList<QList<QVariant>> rows = { { std::nan(""), 1.5 }, { inf, -inf }, { -inf, QStringLiteral("NaN") },
        { QStringLiteral(" Infinity "), QStringLiteral("-inf") }, { 2.5, omb::dbNull() } };
    for (const QList<QVariant> &r : rows)
        ASSERT_TRUE(t->appendRow(r)) << t->rowError().toStdString();
    // A text that is no number: its field left empty, named.
    EXPECT_TRUE(t->appendRow({ QStringLiteral("nanny"), 1 }));
    // The refused D leaves exactly this note, and S, a Long given as 1, is kept.
    EXPECT_EQ(t->rowNotes(), QStringList({ "D: 'nanny' is not a number; the field is left empty" }));
    ASSERT_TRUE(t->finish()) << t->error().toStdString();
    QFile file(path(QStringLiteral("NF.txt")));
    ASSERT_TRUE(file.open(QIODevice::ReadOnly));
    // The header is quoted, lines end with CRLF, and the special values are written unquoted, as
    // PostgreSQL's COPY spells them.
    EXPECT_EQ(file.readAll(),
        QByteArray(
            "\"D\",\"S\"\r\nNaN,1.5\r\nInfinity,-Infinity\r\n-Infinity,NaN\r\nInfinity,-Infinity\r\n2.5,\r\n,1\r\n"));

    // HTML writes them as the grid shows them; dBASE leaves them out, naming them so.
    auto html = openTarget(Format::Html, {});
    ASSERT_TRUE(html->createTable(QStringLiteral("NFH"), { { QStringLiteral("D"), QStringLiteral("Double") } }));
    // Each special value must be accepted by the HTML target and read back as a named word.
    for (const double d : { std::nan(""), inf, -inf })
        EXPECT_TRUE(html->appendRow({ d })) << html->rowError().toStdString();
    ASSERT_TRUE(html->finish());
    const IsamReadBack page = IsamReadBack::file(QStringLiteral("html"), path(QStringLiteral("NFH.htm")));
    ASSERT_TRUE(page.failure.isEmpty()) << page.failure.toStdString();
    EXPECT_EQ(page.column(0), QStringList({ "NaN", "Infinity", "-Infinity" }));
    auto dbase = openTarget(Format::DBase, {});
    ASSERT_TRUE(dbase->createTable(QStringLiteral("NFD"), { { QStringLiteral("D"), QStringLiteral("Double") } }));
    // dBASE refuses NaN, -Infinity from either a double or a text, and the largest double, which
    // the note spells 1.79769313486232E+308.
    const struct
    {
        QVariant value;
        const char *reason;
    } refused[] = {
        { std::nan(""), "D: NaN is not a finite number" },
        { -inf, "D: -Infinity is not a finite number" },
        { QStringLiteral("-inf"), "D: -Infinity is not a finite number" },
        { std::numeric_limits<double>::max(), "D: 1.79769313486232E+308 is too large for a dBASE number" },
    };
    // rowNotes holds only the note of the row just appended, so each row is compared alone.
    for (const auto &r : refused) {
        EXPECT_TRUE(dbase->appendRow({ r.value }));
        EXPECT_EQ(
            dbase->rowNotes(), QStringList({ QLatin1String(r.reason) + QStringLiteral("; the field is left empty") }));
    }
    ASSERT_TRUE(dbase->finish());
    const IsamReadBack blank = IsamReadBack::file(QStringLiteral("dbf"), path(QStringLiteral("NFD.dbf")));
    // All four rows are kept with their field empty, reading back as N.
    EXPECT_EQ(blank.column(0), QStringList(std::size(refused), N));
}

// A dBASE N field writes a double in the grid's digits rounded to its
// decimal places; a value that is not zero but has no digit within them would
// be written as zero, and is left out, naming it, as every N field's type does.
// Honest roundings stay written.
TEST_F(IsamTargetTest, DbaseNumberFieldsLeaveOutAValueThatRoundsToZero)
{
    // The Double and Single cases name 10 decimal places in their notes, and the Decimal and
    // Currency cases 2, 0 or 4. A value that rounds to a nonzero digit is written: 5e-11 becomes
    // 0.0000000001, while 1e-11 is refused. -0.0 is written as 0.0000000000, with no note.
    const double tiny = std::numeric_limits<double>::denorm_min();
    const struct
    {
        const char *type;
        double value;
        const char *written; // null: left out, the field empty
        const char *reason = nullptr;
    } cases[] = {
        { "Double", tiny, nullptr,
            "N: 4.94065645841247E-324 is not zero, but has no digit within 10 decimal places of the dBASE field" },
        { "Double", -tiny, nullptr,
            "N: -4.94065645841247E-324 is not zero, but has no digit within 10 decimal places of the dBASE field" },
        { "Double", 1e-11, nullptr,
            "N: 0.00000000001 is not zero, but has no digit within 10 decimal places of the dBASE field" },
        { "Single", 4.9e-11, nullptr,
            "N: 0.000000000049 is not zero, but has no digit within 10 decimal places of the dBASE field" },
        { "Double", 5e-11, "0.0000000001" },
        { "Double", 1.23456789012345, "1.2345678901" },
        { "Double", 0.0, "0.0000000000" },
        { "Double", -0.0, "0.0000000000" },
        { "Decimal(10,2)", tiny, nullptr,
            "N: '4.94065645841247E-324' is not zero, but has no digit within 2 decimal places" },
        { "Decimal(10,2)", -0.004, nullptr, "N: '-0.004' is not zero, but has no digit within 2 decimal places" },
        { "Decimal(10,2)", 0.005, "0.01" },
        { "Decimal(10,2)", 12.5, "12.50" },
        { "Decimal(10,0)", 0.4, nullptr, "N: '0.4' is not zero, but has no digit within 0 decimal places" },
        { "Decimal(10,0)", 0.5, "1" },
        { "Currency", 0.00004, nullptr, "N: '0.00004' is not zero, but has no digit within 4 decimal places" },
        { "Currency", 0.00005, "0.0001" },
    };
    // Each case makes its own table, NZ1 to NZ16, in the same folder, since dBASE refuses to make
    // a table whose name is already there.
    int table = 0;
    for (const auto &c : cases) {
        SCOPED_TRACE(std::string(c.type) + " " + std::to_string(c.value));
        const QString name = QStringLiteral("NZ%1").arg(++table);
        auto t = openTarget(Format::DBase, {});
        ASSERT_TRUE(t);
        ASSERT_TRUE(t->createTable(name, { { QStringLiteral("N"), QLatin1String(c.type) } }))
            << t->error().toStdString();
        EXPECT_TRUE(t->appendRow({ c.value })) << t->rowError().toStdString();
        // A case with a reason must leave exactly that note with the usual ending; a case without
        // one must leave none.
        EXPECT_EQ(t->rowNotes(),
            c.reason ? QStringList { QLatin1String(c.reason) + QStringLiteral("; the field is left empty") }
                     : QStringList());
        ASSERT_TRUE(t->finish()) << t->error().toStdString();
        const IsamReadBack back = IsamReadBack::file(QStringLiteral("dbf"), path(name + QStringLiteral(".dbf")));
        ASSERT_TRUE(back.failure.isEmpty()) << back.failure.toStdString();
        // The read-back field is the written digits, or N where the value was left out.
        EXPECT_EQ(back.column(0), QStringList { c.written ? QLatin1String(c.written) : N });
    }
}
