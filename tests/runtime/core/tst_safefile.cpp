/*
 * Tests SafeFileWriter and ScriptFile on real files in temporary folders. A SafeFileWriter saves
 * either through the static writeFile or as an object: open, then write through device() or
 * write(), then commit. A library that opens files by name can instead write to temporaryPath().
 * The target changes only at commit, and a writer destroyed without one leaves the target and its
 * folder as they were. Failures report the system's own text, and ScriptFile writes back in the
 * encoding it detected, so an unedited file comes back byte for byte.
 */
#include "SmallDisk.h"
#include "tst_safefile_helpers.h"

#include <ombRuntime/SafeFileWriter.h>
#include <ombRuntime/ScriptFile.h>

#include <QDir>
#include <QFile>
#include <QTemporaryDir>
#include <QTextStream>

#include <gtest/gtest.h>

#include <sys/stat.h>
#include <sys/types.h>

namespace {

// Files only, hidden ones included, so a leftover dot-named temporary would show up, while "." and
// ".." (folders) never do.
QStringList filesIn(const QString &dir)
{
    return QDir(dir).entryList(QDir::Files | QDir::Hidden | QDir::System);
}
} // namespace

TEST(SafeFileWriterTest, WritesStreamsAndLibraryFilesAndLeavesNoTemporary)
{
    QTemporaryDir dir;
    const QString path = dir.filePath(QStringLiteral("out.txt"));
    ASSERT_TRUE(SafeFileWriter::writeFile(path, "old"));
    ::chmod(QFile::encodeName(path).constData(), 0640);

    SafeFileWriter w(path);
    ASSERT_TRUE(w.open());
    QTextStream stream(w.device());
    stream << "new " << 42;
    // Without the flush, "new 42" would still sit in QTextStream's buffer at commit and never
    // reach the temporary.
    stream.flush();
    ASSERT_TRUE(w.commit()) << w.errorString().toStdString();
    EXPECT_EQ(safefiletest::readAll(path), QByteArray("new 42"));
    struct stat st
    {
    };
    ASSERT_EQ(::stat(QFile::encodeName(path).constData(), &st), 0);
    EXPECT_EQ(st.st_mode & 0777, 0640u) << "the replaced file keeps its permissions";

    // A library that opens the file by name writes the temporary.
    SafeFileWriter byName(path);
    // Asked before any open(): the path must exist already so a library can open it itself.
    const QString temp = byName.temporaryPath();
    ASSERT_FALSE(temp.isEmpty());
    // Beside the target, reached through the folder's handle rather than its name.
    EXPECT_TRUE(temp.startsWith(QStringLiteral("/proc/self/fd/"))) << temp.toStdString();
    struct stat tempFolder
    {
    };
    struct stat targetFolder
    {
    };
    ASSERT_EQ(::stat(QFile::encodeName(QFileInfo(temp).absolutePath()).constData(), &tempFolder), 0);
    ASSERT_EQ(::stat(QFile::encodeName(dir.path()).constData(), &targetFolder), 0);
    // Equal device and inode show that the /proc handle path leads into the target's own folder.
    EXPECT_TRUE(tempFolder.st_dev == targetFolder.st_dev && tempFolder.st_ino == targetFolder.st_ino);
    {
        // Scoped so QFile closes the temporary before the commit below.
        QFile f(temp);
        ASSERT_TRUE(f.open(QIODevice::WriteOnly));
        f.write("by name");
    }
    EXPECT_EQ(safefiletest::readAll(path), QByteArray("new 42")) << "the target changes only at commit";
    ASSERT_TRUE(byName.commit());
    EXPECT_EQ(safefiletest::readAll(path), QByteArray("by name"));

    // Not committed: thrown away, the target untouched.
    {
        SafeFileWriter dropped(path);
        ASSERT_TRUE(dropped.open());
        dropped.write("half");
    }
    EXPECT_EQ(safefiletest::readAll(path), QByteArray("by name"));
    // The dropped writer's temporary is gone too: only the target remains.
    EXPECT_EQ(filesIn(dir.path()), QStringList { QStringLiteral("out.txt") });
}

TEST(SafeFileWriterTest, ReportsTheSystemsReason)
{
    QString error;
    // The missing folder's ENOENT text is carried into the error string.
    EXPECT_FALSE(SafeFileWriter::writeFile(QStringLiteral("/nonexistent-folder/x.txt"), "x", &error));
    EXPECT_TRUE(error.contains(QStringLiteral("No such file or directory"))) << error.toStdString();

    QTemporaryDir dir;
    // The target is an existing folder, which stays a folder after the refusal.
    EXPECT_FALSE(SafeFileWriter::writeFile(dir.path(), "x", &error)) << "a folder is not replaced by a file";
    EXPECT_TRUE(QFileInfo(dir.path()).isDir());
}

TEST(SafeFileWriterTest, AFullDiskKeepsTheOldFile)
{
    // A 256 KiB file system; it is skipped with SmallDisk's reason where it cannot be mounted.
    SmallDisk disk(QStringLiteral("256k"));
    if (!disk.mounted())
        GTEST_SKIP() << disk.reason().toStdString();
    const QString path = disk.filePath(QStringLiteral("big.bin"));
    const QByteArray old(100 * 1024, 'o');
    ASSERT_TRUE(SafeFileWriter::writeFile(path, old));

    QString error;
    // 3 MiB cannot fit beside the 100 KiB old file, so the save fails and the old bytes and lone
    // file name stay.
    EXPECT_FALSE(SafeFileWriter::writeFile(path, QByteArray(3 * 1024 * 1024, 'n'), &error));
    EXPECT_TRUE(error.contains(QStringLiteral("No space left on device"))) << error.toStdString();
    EXPECT_EQ(safefiletest::readAll(path), old);
    EXPECT_EQ(filesIn(disk.path()), QStringList { QStringLiteral("big.bin") });

    // Through the device, as QTextStream and QPdfWriter write.
    SafeFileWriter w(path);
    ASSERT_TRUE(w.open());
    const QByteArray chunk(64 * 1024, 'd');
    // 64 chunks of 64 KiB make 4 MiB written through the device; the failure surfaces at commit,
    // and reason() is exactly the system text.
    for (int i = 0; i < 64; ++i)
        w.device()->write(chunk);
    EXPECT_FALSE(w.commit());
    EXPECT_EQ(w.reason(), QStringLiteral("No space left on device"));
    EXPECT_EQ(safefiletest::readAll(path), old);
}

TEST(ScriptFileTest, ReadsAndWritesBackInTheSameEncoding)
{
    QTemporaryDir dir;
    struct Case
    {
        QByteArray bytes;
        ScriptFile::Encoding encoding;
        QString text;
    };
    // The Windows-1252 row maps 0x80 to U+20AC and 0x81 to U+0081, so both come back. Each UTF-16
    // row has 22 bytes: a 2-byte mark plus 10 units, which are 8 characters and one surrogate
    // pair. The last row is a mark alone, which decodes to empty text.
    const Case cases[] = {
        { QByteArray("select 'M\xc3\xbcller'"), ScriptFile::Encoding::Utf8, QStringLiteral("select 'Müller'") },
        { QByteArray("\xef\xbb\xbfselect 1"), ScriptFile::Encoding::Utf8Bom, QStringLiteral("select 1") },
        // FC and 80 are not UTF-8: the file is Windows-1252, and each byte comes back.
        { QByteArray("select 'M\xfcller \x80 \x81'"), ScriptFile::Encoding::Windows1252,
            QStringLiteral("select 'Müller € \u0081'") },
        { QByteArray("a\0b", 3), ScriptFile::Encoding::Utf8,
            QString(QStringLiteral("a")) + QChar(0) + QLatin1Char('b') },
        // Windows' "Unicode": the mark tells the byte order; a pair of surrogates stays one character.
        { QByteArray("\xff\xfe-\0-\0 \0\xfc\0\xac\x20\r\0\n\0\xe5\x65\x3d\xd8\x00\xde", 22),
            ScriptFile::Encoding::Utf16Le, QStringLiteral("-- \u00fc\u20ac\r\n\u65e5\U0001F600") },
        { QByteArray("\xfe\xff\0-\0-\0 \0\xfc\x20\xac\0\r\0\n\x65\xe5\xd8\x3d\xde\x00", 22),
            ScriptFile::Encoding::Utf16Be, QStringLiteral("-- \u00fc\u20ac\r\n\u65e5\U0001F600") },
        { QByteArray("\xff\xfe", 2), ScriptFile::Encoding::Utf16Le, QString() },
    };
    for (const Case &c : cases) {
        const QString path = dir.filePath(QStringLiteral("s.sqlp"));
        // The same path is overwritten on each pass, so each case reads its own bytes.
        ASSERT_TRUE(SafeFileWriter::writeFile(path, c.bytes));
        const ScriptFile file = ScriptFile::read(path);
        ASSERT_TRUE(file.ok()) << file.error().toStdString();
        EXPECT_EQ(file.encoding(), c.encoding) << c.bytes.toStdString();
        EXPECT_EQ(file.text(), c.text);
        // Written back with the detected encoding, not a default, so the mark and byte order
        // return.
        ASSERT_TRUE(ScriptFile::write(path, file.text(), file.encoding()));
        EXPECT_EQ(safefiletest::readAll(path), c.bytes) << "saved unedited, every byte stays";
    }
    QString error;
    // U+4E2D has no Windows-1252 byte, so the write fails and the error names that encoding.
    EXPECT_FALSE(ScriptFile::write(
        dir.filePath(QStringLiteral("w.sql")), QStringLiteral("\u4e2d"), ScriptFile::Encoding::Windows1252, &error));
    EXPECT_TRUE(error.contains(QStringLiteral("Windows-1252"))) << error.toStdString();
}

// UTF-16 that saving could not give back byte for byte is not opened: the reason
// names what is wrong, and the text shows what was read, broken bytes as U+FFFD.
TEST(ScriptFileTest, UTF16ThatIsNotWholeIsRefusedWithItsReason)
{
    QTemporaryDir dir;
    // The 2-byte mark, then S, E, L and U+00FC at 2 bytes each, giving 10 bytes.
    const QByteArray full("\xff\xfeS\0E\0L\0\xfc\0", 10);
    const struct
    {
        const char *name;
        QByteArray bytes;
        const char *problem;
        QString text;
    } cases[] = {
        { "cut short", full.left(9), "odd number of bytes (9)", QStringLiteral("SEL\ufffd") },
        { "mark and half a character", QByteArray("\xfe\xff\0", 3), "odd number of bytes (3)",
            QStringLiteral("\ufffd") },
        { "a high surrogate alone",
            QByteArray("\xff\xfe"
                       "A\0\x3d\xd8"
                       "B\0",
                8),
            "half a surrogate pair at byte 4", QStringLiteral("A\ufffdB") },
        { "a low surrogate first", QByteArray("\xfe\xff\xde\x00\0A", 6), "half a surrogate pair at byte 2",
            QStringLiteral("\ufffdA") },
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.name);
        bool whole = true;
        QString problem;
        // A null encoding pointer asks for no encoding back; whole and problem still get set.
        EXPECT_EQ(ScriptFile::decode(c.bytes, nullptr, &whole, &problem), c.text);
        EXPECT_FALSE(whole);
        const QString path = dir.filePath(QStringLiteral("cut.sql"));
        ASSERT_TRUE(SafeFileWriter::writeFile(path, c.bytes));
        const ScriptFile file = ScriptFile::read(path);
        EXPECT_FALSE(file.ok());
        // Refused as NotText, and the check below shows reading left the file's bytes untouched.
        EXPECT_EQ(file.status(), ScriptFile::Status::NotText);
        EXPECT_TRUE(file.error().contains(QStringLiteral("UTF-16"))) << file.error().toStdString();
        EXPECT_TRUE(file.error().contains(QString::fromLatin1(c.problem))) << file.error().toStdString();
        EXPECT_EQ(safefiletest::readAll(path), c.bytes);
    }
    bool whole = false;
    EXPECT_EQ(ScriptFile::decode(full, nullptr, &whole), QStringLiteral("SEL\u00fc"));
    EXPECT_TRUE(whole);
}

TEST(ScriptFileTest, RefusesWhatIsNotARegularFileAndHoldsToTheBound)
{
    QTemporaryDir dir;
    const QString fifo = dir.filePath(QStringLiteral("pipe"));
    // read must look at the type before opening, so the FIFO's open never waits for a writer.
    ASSERT_EQ(::mkfifo(QFile::encodeName(fifo).constData(), 0600), 0);
    // Would block for ever if opened as a file.
    EXPECT_EQ(ScriptFile::read(fifo).status(), ScriptFile::Status::NotRegular);
    // A character device and a folder are both NotRegular.
    EXPECT_EQ(ScriptFile::read(QStringLiteral("/dev/zero")).status(), ScriptFile::Status::NotRegular);
    EXPECT_EQ(ScriptFile::read(dir.path()).status(), ScriptFile::Status::NotRegular);

    const ScriptFile missing = ScriptFile::read(dir.filePath(QStringLiteral("missing.sql")));
    EXPECT_EQ(missing.status(), ScriptFile::Status::Failed);
    EXPECT_TRUE(missing.error().contains(QStringLiteral("No such file or directory")));

    const QString path = dir.filePath(QStringLiteral("big.sql"));
    ASSERT_TRUE(SafeFileWriter::writeFile(path, QByteArray(5000, 'x')));
    // A bound of 4096 below the 5000 bytes gives TooLarge, yet size() still reports the file's
    // real length.
    const ScriptFile big = ScriptFile::read(path, 4096);
    EXPECT_EQ(big.status(), ScriptFile::Status::TooLarge);
    EXPECT_EQ(big.size(), 5000);
    // With -1 the same 5000-byte file reads fine.
    EXPECT_TRUE(ScriptFile::read(path, -1).ok());
}
