/*
 * Unit tests for shell helpers that need no database: row-colour toggling and IsInArray,
 * WrapStatementForVB, the nested busy cursor, the recent-files list kept through SettingsStore,
 * RegOP over RegistryStore, the toolbar icon set, and LogonFailure's plain-language logon
 * messages. The tests that write to SettingsStore or RegistryStore first clear their own section
 * or key, so values stored by earlier runs cannot change counts or order. Recent-file entries must
 * name files that exist, so the fixture creates real empty files in a temporary directory.
 */
#include "OdbcTestEnv.h"
#include "RegOP.h"
#include "ShellUtilities.h"
#include "mruListClass.h"
#include <ombRuntime/RegistryStore.h>
#include <ombRuntime/SettingsStore.h>

#include <QCursor>
#include <QDir>
#include <QFile>
#include <QGuiApplication>
#include <QTemporaryDir>
#include <gtest/gtest.h>

TEST(ShellUtilitiesTest, NextColorAndArrays)
{
    // Starting from 0, repeated calls give 11, then 22, then 11 again: the colour toggles between
    // the two arguments.
    quint32 c = 0;
    NextRowColor(c, 11, 22);
    EXPECT_EQ(c, 11u);
    NextRowColor(c, 11, 22);
    EXPECT_EQ(c, 22u);
    NextRowColor(c, 11, 22);
    EXPECT_EQ(c, 11u);

    // The match depends on type and letter case: "A" is not found among { "a" }, the string "1" is
    // not found among { 1 }, and an empty list never matches.
    EXPECT_TRUE(IsInArray("a", { QString("a") }));
    EXPECT_FALSE(IsInArray("A", { QString("a") }));
    EXPECT_FALSE(IsInArray(QString("1"), { 1 }));
    EXPECT_TRUE(IsInArray(2, { 1, 2 }));
    EXPECT_FALSE(IsInArray(2, {}));
}

TEST(ShellUtilitiesTest, WrapStatementForVB)
{
    // A 79-character statement fits a single STMT assignment.
    const QString s79(79, QLatin1Char('a'));
    EXPECT_EQ(WrapStatementForVB(s79), "STMT = \"" + s79 + "\"");

    // At 80 characters (40 + space + 39) the output switches to the DIM form: an empty STMT, then
    // one appended piece holding all 80 characters.
    const QString s80 = QString(40, 'a') + " " + QString(39, 'b');
    const QString w80 = WrapStatementForVB(s80);
    EXPECT_EQ(w80, "DIM STMT AS String\r\nSTMT = \"\"\r\nSTMT = STMT & \"" + s80 + "\"\r\n");

    // A line break and a tab inside the text: the expected rebuilt text shows the CRLF turned into
    // one space (next to the space already there) and the tab into four spaces.
    const QString multi = "select a,\r\n b\tfrom t where " + QString(100, 'x') + " and y = \"q\"";
    const QString w = WrapStatementForVB(multi);
    // The first two lines are the DIM and the empty assignment; each later line appends one piece,
    // which must be at most 81 characters long and contain no line break.
    const QStringList lines = w.split("\r\n", Qt::SkipEmptyParts);
    QString rebuilt;
    for (const QString &line : lines.mid(2)) {
        ASSERT_TRUE(line.startsWith("STMT = STMT & \"")) << line.toStdString();
        // Strips the 15-character prefix STMT = STMT & " and the closing quote, leaving the piece
        // itself.
        const QString piece = line.mid(15, line.size() - 16);
        EXPECT_LE(piece.size(), 81);
        EXPECT_FALSE(piece.contains('\n'));
        rebuilt += piece;
    }
    EXPECT_EQ(rebuilt, "select a,  b    from t where " + QString(100, 'x') + " and y = \"q\"");
}

TEST(ShellUtilitiesTest, BusyCursorNests)
{
    // An EndBusy with no matching BeginBusy is ignored: the depth stays 0 and no override cursor
    // is set.
    EndBusy(); // unmatched: nothing
    EXPECT_EQ(BusyDepth(), 0);
    EXPECT_EQ(QGuiApplication::overrideCursor(), nullptr);
    // Two BeginBusy calls nest: after the first EndBusy the wait cursor is still shown, and only
    // the second one removes it.
    BeginBusy();
    BeginBusy();
    ASSERT_NE(QGuiApplication::overrideCursor(), nullptr);
    EXPECT_EQ(QGuiApplication::overrideCursor()->shape(), Qt::WaitCursor);
    EndBusy();
    EXPECT_NE(QGuiApplication::overrideCursor(), nullptr);
    EndBusy();
    EXPECT_EQ(QGuiApplication::overrideCursor(), nullptr);
    EXPECT_EQ(BusyDepth(), 0);
}

namespace {
class mruListClassTest : public ::testing::Test
{
protected:
    // Clears the stored MRUFiles section so lists saved by earlier tests or runs are not loaded
    // into the new list.
    void SetUp() override { SettingsStore::deleteSetting("Ombrix Enterprise", "MRUFiles"); }
    // Creates an empty file and returns its path, because the list skips paths that do not exist
    // on disk.
    QString file(const QString &name)
    {
        const QString p = m_dir.path() + "/" + name;
        QFile f(p);
        f.open(QIODevice::WriteOnly);
        return p;
    }
    QTemporaryDir m_dir;
};
} // namespace

TEST_F(mruListClassTest, KeepsTheTenNewestWithoutCaseDuplicates)
{
    mruListClass mru;
    QStringList files;
    // Eleven files are added oldest first; only ten are kept, with f10 in front and f0 dropped.
    for (int i = 0; i < 11; ++i)
        files << file(QString("f%1.sql").arg(i));
    for (const QString &f : files)
        mru.AddMRUItem(f);
    ASSERT_EQ(mru.MRUCount(), 10);
    EXPECT_EQ(mru.ReturnMRUList().first(), files[10]);
    EXPECT_FALSE(mru.ReturnMRUList().contains(files[0]));

    // Same file in other letter case at position 4 moves to the front in its new case.
    const QString upper = file("F7.SQL"); // the other spelling must exist too on a case-sensitive disk
    // F7.SQL equals f7.sql apart from letter case, so the existing entry moves to the front in the
    // new spelling and the count stays 10.
    mru.AddMRUItem(upper);
    EXPECT_EQ(mru.MRUCount(), 10);
    EXPECT_EQ(mru.ReturnMRUList().first(), upper);
    EXPECT_FALSE(mru.ReturnMRUList().contains(files[7]));

    // The front entry added again in another case: nothing changes.
    const QStringList before = mru.ReturnMRUList();
    // files[7] differs from the front entry only in letter case, so the list, spelling included,
    // stays as it was.
    mru.AddMRUItem(files[7]);
    EXPECT_EQ(mru.ReturnMRUList(), before);

    // A path with no file behind it is not added.
    mru.AddMRUItem(m_dir.path() + "/missing.sql");
    EXPECT_EQ(mru.ReturnMRUList(), before);
    // Positions are 1-based: position 11 lies past the ten entries and gives an empty string,
    // while position 3 returns before[2] and moves it to the front.
    EXPECT_EQ(mru.OpenMRUItem(11), "");
    EXPECT_EQ(mru.OpenMRUItem(3), before[2]);
    EXPECT_EQ(mru.ReturnMRUList().first(), before[2]);
}

TEST_F(mruListClassTest, LoadsStoredOrderSkippingMissingAndStopsAtAGap)
{
    // A.SQL is created on disk so the case variant stored under key 4 is dropped as a duplicate of
    // a.sql, not because it is missing.
    const QString a = file("a.sql"), b = file("b.sql"), c = file("c.sql"), d = file("d.sql");
    file("A.SQL");
    SettingsStore::saveSetting("Ombrix Enterprise", "MRUFiles", "1", a);
    SettingsStore::saveSetting("Ombrix Enterprise", "MRUFiles", "2", m_dir.path() + "/gone.sql");
    SettingsStore::saveSetting("Ombrix Enterprise", "MRUFiles", "3", b);
    SettingsStore::saveSetting("Ombrix Enterprise", "MRUFiles", "4", m_dir.path() + "/A.SQL");
    SettingsStore::saveSetting("Ombrix Enterprise", "MRUFiles", "5", c);
    // Key 6 is absent, so loading stops at 5 and d is never read.
    SettingsStore::saveSetting("Ombrix Enterprise", "MRUFiles", "7", d); // after the gap at 6
    {
        mruListClass mru;
        EXPECT_EQ(mru.ReturnMRUList(), (QStringList { a, b, c }));
    } // saved on destruction: keys 1..3 rewritten, the keys above deleted
    // b now sits under key 2 because the missing gone.sql no longer takes a slot.
    EXPECT_EQ(SettingsStore::getSetting("Ombrix Enterprise", "MRUFiles", "2"), b);
    EXPECT_EQ(SettingsStore::keys("Ombrix Enterprise", "MRUFiles"), (QStringList { "1", "2", "3" }));
    // The dropped entries stay dropped at the next start, even when the gap is gone.
    mruListClass again;
    EXPECT_EQ(again.ReturnMRUList(), (QStringList { a, b, c }));
}

TEST(RegOPTest, ReadsThroughACacheAndPicksTypesFromValues)
{
    // Deletes the whole test key with its subkeys so values left by earlier runs do not count in
    // ValueCount.
    RegistryStore::deleteKey(RegistryStore::CurrentUser, "Software\\OmbrixRegOP", true);
    RegOP reg;
    reg.setKey("Software\\OmbrixRegOP\\Values");
    // The stored type follows the value: an int becomes a DWORD, a double the string "1.5", a
    // string list a multi-string, "100% sure" a plain string, and an invalid QVariant writes
    // nothing.
    reg.setValue("Answer", 42);
    reg.setValue("Half", 1.5);
    reg.setValue("Letters", QStringList { "a", "b" });
    qputenv("OMBRIX_REGOP_VAR", "x");
    reg.setValue("Expand", QString("%OMBRIX_REGOP_VAR%\\dir"));
    reg.setValue("Plain", QString("100% sure"));
    reg.setValue("Ignored", QVariant());

    RegistryStore::Value v;
    ASSERT_TRUE(RegistryStore::findValue(RegistryStore::CurrentUser, reg.key(), "Answer", &v));
    EXPECT_EQ(v.type, RegistryStore::RegDword);
    ASSERT_TRUE(RegistryStore::findValue(RegistryStore::CurrentUser, reg.key(), "Half", &v));
    EXPECT_EQ(v.type, RegistryStore::RegSz);
    EXPECT_EQ(v.data.toString(), "1.5");
    ASSERT_TRUE(RegistryStore::findValue(RegistryStore::CurrentUser, reg.key(), "Letters", &v));
    EXPECT_EQ(v.type, RegistryStore::RegMultiSz);
    ASSERT_TRUE(RegistryStore::findValue(RegistryStore::CurrentUser, reg.key(), "Plain", &v));
    EXPECT_EQ(v.type, RegistryStore::RegSz);
    EXPECT_FALSE(RegistryStore::findValue(RegistryStore::CurrentUser, reg.key(), "Ignored", &v));

    RegOP reader;
    // Key and value names spelled in another letter case still resolve, and loadCount stays 1
    // after two lookups: the key's values are read once and then served from the cache.
    reader.setKey("SOFTWARE\\ombrixregop\\values");
    EXPECT_EQ(reader.value("answer").toInt(), 42);
    EXPECT_FALSE(reader.value("missing").isValid());
    EXPECT_EQ(reader.loadCount(), 1);
    // With no options set, a multi-string comes back as one string with its items joined by NUL
    // characters.
    EXPECT_EQ(reader.value("Letters").toString(), QString("a") + QChar(0) + "b");
    reader.setOptions(RegOP::MultiStringsAsArrays | RegOP::ExpandStrings);
    // 16 is outside the option range, so the call is ignored and the two flags set before stay in
    // place.
    reader.setOptions(16); // out of range: ignored
    EXPECT_EQ(reader.options(), RegOP::MultiStringsAsArrays | RegOP::ExpandStrings);
    // Five values: Answer, Half, Letters, Expand and Plain; Ignored was never written.
    EXPECT_EQ(reader.ValueCount(), 5);
    EXPECT_EQ(reader.AllValues().size(), 5);

    RegOP numbers;
    numbers.setKey("Software\\OmbrixRegOP\\Numbers");
    // With NumbersAsStrings set, the int 42 is stored as the string "42" instead of a DWORD.
    numbers.setOptions(RegOP::NumbersAsStrings);
    numbers.setValue("N", 42);
    ASSERT_TRUE(RegistryStore::findValue(RegistryStore::CurrentUser, numbers.key(), "N", &v));
    EXPECT_EQ(v.type, RegistryStore::RegSz);
    EXPECT_EQ(v.data.toString(), "42");
}

TEST(RegOPTest, DeleteKeyRemovesTheLastComponentAndStaysOnTheParent)
{
    RegistryStore::deleteKey(RegistryStore::CurrentUser, "Software\\OmbrixRegOP", true);
    // createKey builds both the Three and Deep levels.
    RegistryStore::createKey(RegistryStore::CurrentUser, "Software\\OmbrixRegOP\\Three\\Deep");
    RegOP reg;
    reg.setKey("Software\\OmbrixRegOP\\Three");
    EXPECT_EQ(reg.AllKeys(), QStringList { "Deep" });
    // DeleteKey removes the current key together with its subkey Deep, then moves to the parent;
    // the parent's KeyCount is 0 because Three was its only subkey.
    EXPECT_TRUE(reg.DeleteKey());
    EXPECT_EQ(reg.key(), "Software\\OmbrixRegOP");
    EXPECT_FALSE(RegistryStore::keyExists(RegistryStore::CurrentUser, "Software\\OmbrixRegOP\\Three"));
    EXPECT_EQ(reg.KeyCount(), 0);

    RegOP single;
    single.setKey("Software");
    // A key with a single component has no parent to fall back to, so the delete is refused and
    // the key stays.
    EXPECT_FALSE(single.DeleteKey());
    EXPECT_TRUE(RegistryStore::keyExists(RegistryStore::CurrentUser, "Software"));
}

#include "ToolbarIcons.h"
#include <QImage>
#include <QPixmap>

TEST(ToolbarIconsTest, EveryKeyHasAPictureAndUnknownKeysNone)
{
    // The key list is fixed: 48 keys, from "New" to "lt".
    ASSERT_EQ(ToolbarIcons::keys().size(), 48);
    EXPECT_EQ(ToolbarIcons::keys().first(), "New");
    EXPECT_EQ(ToolbarIcons::keys().last(), "lt");
    // A picture is drawn from the compiled-in files: some of its pixels are opaque.
    const auto drawn = [](const QIcon &icon) {
        // Renders the icon at 22x22 and counts it as drawn when any pixel has nonzero alpha; a
        // null image counts as not drawn.
        const QImage image = icon.pixmap(22, 22).toImage();
        if (image.isNull())
            return false;
        for (int y = 0; y < image.height(); ++y)
            for (int x = 0; x < image.width(); ++x)
                if (qAlpha(image.pixel(x, y)) > 0)
                    return true;
        return false;
    };
    // Both the main keys and the extra keys must each produce a visible picture.
    for (const QString &key : ToolbarIcons::keys() + ToolbarIcons::extraKeys())
        EXPECT_TRUE(drawn(ToolbarIcons::icon(key))) << key.toStdString();
    EXPECT_TRUE(drawn(ToolbarIcons::icon("fetchrest"))); // keys ignore letter case
    // An unknown key gives a null icon rather than a placeholder picture.
    EXPECT_TRUE(ToolbarIcons::icon("NoSuchKey").isNull());
    EXPECT_TRUE(drawn(ToolbarIcons::editorImage(0)));
    EXPECT_TRUE(drawn(ToolbarIcons::editorImage(1)));
    EXPECT_TRUE(drawn(ToolbarIcons::applicationIcon()));
    // Copy and Paste look different (no lettered tiles of one style).
    EXPECT_NE(
        ToolbarIcons::icon("Copy").pixmap(22, 22).toImage(), ToolbarIcons::icon("Paste").pixmap(22, 22).toImage());
}

#include "LogonFailure.h"

TEST(LogonFailureTest, InformationalRecordsAreNeverTheCause)
{
    // The states starting with 01 and 00000 count as informational; the empty state and the error
    // states do not.
    for (const char *state : { "01S02", "01000", "01004", "00000" })
        EXPECT_TRUE(LogonFailure::isInformational(state)) << state;
    for (const char *state : { "28000", "08001", "IM002", "HY000", "" })
        EXPECT_FALSE(LogonFailure::isInformational(state)) << state;
}

TEST(LogonFailureTest, APlainSentenceAboveTheDriverManagersText)
{
    // Each case gives the data source name, the SQLSTATE, the driver's text and the sentence
    // expected; message() must be that sentence, a blank line, then the driver's text.
    const struct
    {
        const char *dsn;
        const char *state;
        const char *text;
        const char *sentence;
    } cases[] = {
        { "Sales", "IM002", "[unixODBC][Driver Manager]Data source name not found and no default driver specified",
            "The data source \"Sales\" is not defined." },
        { "Sales", "01000", "[unixODBC][Driver Manager]Can't open lib 'Oracle 21' : file not found",
            "The data source \"Sales\" has no driver installed." },
        { "Sales", "IM003", "Specified driver could not be loaded",
            "The data source \"Sales\" has no driver installed." },
        { "Local", "HY000", "[SQLite]unable to open database file (14)", "The database file could not be opened." },
        { "", "S1000", "[SQLite]connect failed", "The database file could not be opened." },
        { "Host", "28P01", "FATAL: password authentication failed for user \"X\"",
            "The user name or password was not accepted." },
        { "Host", "08001", "could not connect to server: Connection refused",
            "The server of \"Host\" could not be reached." },
        // psqlODBC's texts, each under the state 08001 it gives every failed connect
        { "Host", "08001", "connection to server at \"127.0.0.1\", port 5432 failed: fe_sendauth: no password supplied",
            "The server of \"Host\" asks for a password, and none was given." },
        { "Host", "08001",
            "connection to server at \"127.0.0.1\", port 5432 failed: FATAL:  password authentication failed for "
            "user \"X\"",
            "The user name or password was not accepted." },
        { "Host", "08001",
            "connection to server at \"127.0.0.1\", port 5432 failed: FATAL:  database \"nosuch\" does not exist",
            "The server of \"Host\" has no database \"nosuch\"." },
        { "Host", "08001",
            "connection to server at \"127.0.0.1\", port 5432 failed: FATAL:  sorry, too many clients already",
            "The server of \"Host\" refused the logon: sorry, too many clients already" },
        { "Host", "08001",
            "connection to server at \"127.0.0.1\", port 1 failed: Connection refused\n\tIs the server running on "
            "that host and accepting TCP/IP connections?",
            "The server of \"Host\" could not be reached." },
        { "Host", "08001", "could not translate host name \"db.invalid\" to address: Name or service not known",
            "The server of \"Host\" could not be reached." },
        { "Odd", "HY000", "something else", "The connection to \"Odd\" failed." },
        { "", "HY000", "something else", "The connection to the data source failed." },
        { "", "IM002", "Data source name not found", "The data source is not defined." },
    };
    for (const auto &c : cases) {
        EXPECT_EQ(LogonFailure::sentence(c.dsn, c.state, c.text), c.sentence) << c.text;
        EXPECT_EQ(LogonFailure::message(c.dsn, c.state, c.text), QString(c.sentence) + "\n\n" + c.text);
    }
    // With empty driver text the message is the sentence alone, with no blank line after it.
    EXPECT_EQ(LogonFailure::message("A", "IM002", ""), "The data source \"A\" is not defined.");
    EXPECT_EQ(LogonFailure::dataSourceOf("DSN=Sales;UID=a;PWD=b;"), "Sales");
    // Key names ignore letter case and spaces around "=", a braced value may contain ";", and "}}"
    // inside braces stands for one literal brace, so the uid value is skipped correctly.
    EXPECT_EQ(LogonFailure::dataSourceOf("uid={a;b}}c}; dsn = {My;Source} ;"), "My;Source");
    EXPECT_EQ(LogonFailure::dataSourceOf("UID=a;dsn={Plain}"), "Plain");
    // A connection string with no DSN key gives an empty name.
    EXPECT_EQ(LogonFailure::dataSourceOf("Driver=SQLite3;Database=x"), "");
    EXPECT_TRUE(LogonFailure::noDataSourceHint().contains("Driver=SQLite3"));
}
