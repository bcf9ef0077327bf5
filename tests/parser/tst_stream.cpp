/*
 * Tests LookaheadStream, a character source fed either by SetText or by OpenFile, where
 * NextCharacter peeks without consuming and Read, ReadUntil, ReadLine and ReadVariable consume.
 * Each test drives one stream through its edge cases: reads past the end, combinations of line
 * breaks, little-endian binary values, files around and beyond 1024 characters, closing mid-read,
 * and UTF-8 decoding.
 */
#include "ParserTestUtil.h"
#include "TestGrammars.h"

#include <ombDB2Parser/GPError.h>
#include <ombDB2Parser/LookaheadStream.h>

#include <gtest/gtest.h>

using namespace ombparser;

TEST(LookaheadStreamTest, PeekAndReadOnAText)
{
    LookaheadStream s;
    EXPECT_TRUE(s.Done()) << "a new stream is an empty text";
    EXPECT_EQ(s.StringType(), StreamStringTypeASCII);
    s.SetText(u"abc");
    EXPECT_EQ(u8(s.NextCharacter()), "a");
    // Positions are 1-based, so 3 peeks "c" in "abc", and 4 is past the end and yields an empty
    // string rather than an error.
    EXPECT_EQ(u8(s.NextCharacter(3)), "c");
    EXPECT_EQ(u8(s.NextCharacter(4)), "");
    // With the flag set, the whole run up to position 2 comes back; nothing is consumed, so the
    // next Read still returns "a".
    EXPECT_EQ(u8(s.NextCharacter(2, true)), "ab");
    EXPECT_EQ(u8(s.Read()), "a");
    EXPECT_EQ(u8(s.Read()), "b");
    EXPECT_EQ(u8(s.Text()), "c");
    // Asking for more than remains returns just what is left.
    EXPECT_EQ(u8(s.Read(5)), "c");
    EXPECT_TRUE(s.Done());
    EXPECT_EQ(u8(s.Read()), "");
    EXPECT_EQ(u8(s.Text()), "");
    // SetText restarts a stream that has already reached its end.
    s.SetText(u"new");
    EXPECT_EQ(u8(s.Read(5)), "new");
}

TEST(LookaheadStreamTest, ReadUntilAndReadLine)
{
    LookaheadStream s;
    s.SetText(u"line\rmore");
    // With an empty argument the read stops at the carriage return and consumes it, leaving "more"
    // in Text().
    EXPECT_EQ(u8(s.ReadUntil(u"")), "line");
    EXPECT_EQ(u8(s.Text()), "more");
    s.SetText(u"a;b;c");
    EXPECT_EQ(u8(s.ReadUntil(u";x")), "a") << "only the first character counts";
    EXPECT_EQ(u8(s.ReadUntil(u"#")), "b;c") << "the data ends first";

    struct Case
    {
        std::u16string text;
        std::vector<std::string> lines;
    };
    const std::vector<Case> cases {
        { u"a\r\nb", { "a", "b" } },
        { u"a\n\nb", { "a", "b" } }, // two line feeds are one break here
        { u"a\n\rb", { "a", "b" } },
        { u"whole text", { "whole text" } },
        { u"x\r", { "x" } },
    };
    // Each case reads lines until Done(); "x\r" must yield one line and no trailing empty line.
    for (const auto &c : cases) {
        s.SetText(c.text);
        std::vector<std::string> lines;
        while (!s.Done())
            lines.push_back(u8(s.ReadLine()));
        EXPECT_EQ(lines, c.lines) << u8(c.text);
        // Once the text is used up, ReadLine keeps returning an empty string.
        EXPECT_EQ(u8(s.ReadLine()), "");
    }
}

TEST(LookaheadStreamTest, BinaryValuesFromAFile)
{
    TempDir dir;
    struct IntCase
    {
        std::vector<uint8_t> bytes;
        int16_t value;
    };
    // Integers are two bytes, low byte first: 0x34,0x12 gives 0x1234 = 4660, and 0x00,0x80 gives
    // 0x8000, which as int16 is -32768.
    for (const auto &c :
        std::vector<IntCase> { { { 0xFF, 0xFF }, -1 }, { { 0x00, 0x80 }, -32768 }, { { 0x34, 0x12 }, 4660 } }) {
        LookaheadStream s;
        ASSERT_TRUE(s.OpenFile(dir.write("int.bin", c.bytes), true));
        EXPECT_EQ(s.ReadVariable(gpVarInteger).toInt(), c.value);
        EXPECT_TRUE(s.Done());
        EXPECT_EQ(s.ReadVariable(gpVarInteger).toInt(), 0) << "no character left reads as 0";
    }

    LookaheadStream u;
    u.SetStringType(StreamStringTypeUnicode);
    // Unicode strings are read in two-byte units up to a zero unit: 0x41,0x00 is A, 0x42,0x00 is
    // B, 0x00,0x00 ends the text, and 0x07 is left over.
    ASSERT_TRUE(u.OpenFile(dir.write("u.bin", { 0x41, 0x00, 0x42, 0x00, 0x00, 0x00, 0x07 }), true));
    EXPECT_EQ(u8(u.ReadVariable(gpVarString).toText()), "AB");
    EXPECT_EQ(u.ReadVariable(gpVarByte).toInt(), 7) << "all six bytes of the text were consumed";

    LookaheadStream a;
    // ASCII strings are read one byte each up to the 0x00, leaving 0xE9 and 0x03.
    ASSERT_TRUE(a.OpenFile(dir.write("a.bin", { 0x41, 0x42, 0x00, 0xE9, 0x03 }), true));
    EXPECT_EQ(u8(a.ReadVariable(gpVarString).toText()), "AB");
    EXPECT_EQ(a.ReadVariable(gpVarBoolean).type(), GPValue::Empty) << "an unknown code reads nothing";
    EXPECT_EQ(a.ReadVariable(gpVarLong).type(), GPValue::Empty);
    EXPECT_EQ(a.ReadVariable(gpVarByte).toInt(), 0xE9) << "bytes come back with their own values";
    EXPECT_THROW(a.ReadVariable(gpVarInteger), GPError) << "one byte cannot make an integer";
    EXPECT_THROW(a.ReadVariable(gpVarByte), GPError);

    LookaheadStream t;
    ASSERT_TRUE(t.OpenFile(dir.write("t.bin", { 'h', 'i', 0, 'x' }), false));
    EXPECT_EQ(u8(t.ReadVariable(gpVarInteger).toText()), "hi") << "text mode reads up to a 0 character";
}

TEST(LookaheadStreamTest, FilesEndExactlyAfterTheirLastCharacter)
{
    TempDir dir;
    // Sizes of 1024, 1025 and 5000 characters check that Done() turns true right after the last
    // character, whatever the file length.
    for (size_t size : { size_t(1024), size_t(1025), size_t(5000) }) {
        LookaheadStream s;
        ASSERT_TRUE(s.OpenFile(dir.write("f.bin", std::vector<uint8_t>(size, 'z')), true));
        EXPECT_FALSE(s.Done());
        EXPECT_EQ(s.Read(static_cast<int32_t>(size - 1)).size(), size - 1);
        EXPECT_FALSE(s.Done());
        EXPECT_EQ(u8(s.Read()), "z");
        EXPECT_TRUE(s.Done()) << size;
        // Reading the last character also closes the file.
        EXPECT_FALSE(s.FileOpen());
    }

    // Lookahead beyond a block boundary grows the buffer instead of failing.
    std::vector<uint8_t> bytes(3000, 'a');
    bytes[2999] = 'q';
    LookaheadStream far;
    ASSERT_TRUE(far.OpenFile(dir.write("far.bin", bytes), true));
    // The peek reaches the 3000th character even though nothing has been consumed yet.
    EXPECT_EQ(u8(far.NextCharacter(3000)), "q");
    EXPECT_EQ(u8(far.Text()), "") << "a file source has no text";
    far.SetText(u"ignored");
    // The text set on a file source is not read: only the 3000 file characters come back.
    EXPECT_EQ(far.Read(4000).size(), 3000u);

    LookaheadStream empty;
    ASSERT_TRUE(empty.OpenFile(dir.write("empty.bin", {}), true));
    // An empty file is not Done until a read finds nothing.
    EXPECT_FALSE(empty.Done()) << "nothing has been read yet";
    EXPECT_EQ(u8(empty.Read()), "");
    EXPECT_TRUE(empty.Done());

    LookaheadStream missing;
    EXPECT_FALSE(missing.OpenFile(dir.file("nope.bin")));
    EXPECT_FALSE(missing.FileOpen());

    // Closing keeps what is buffered.
    LookaheadStream closed;
    ASSERT_TRUE(closed.OpenFile(dir.writeText("c.txt", "abc"), false));
    EXPECT_EQ(u8(closed.NextCharacter()), "a");
    closed.CloseFile();
    EXPECT_FALSE(closed.Done());
    // The earlier peek had buffered all three characters, so they survive the close.
    EXPECT_EQ(u8(closed.Read(10)), "abc");
    EXPECT_TRUE(closed.Done());
}

TEST(LookaheadStreamTest, TextFilesAreUtf8)
{
    TempDir dir;
    LookaheadStream s;
    // Byte-order mark, a two-, a three- and a four-byte character, and a broken byte.
    ASSERT_TRUE(s.OpenFile(dir.writeText("u.txt",
                               "\xEF\xBB\xBF"
                               "\xC3\xA4\xE4\xB8\x80\xF0\x9F\x98\x80\xFFz"),
        false));
    const std::u16string all = s.Read(100);
    // The byte-order mark is dropped, the four-byte character becomes two UTF-16 units, and the
    // lone 0xFF byte becomes U+FFFD.
    EXPECT_EQ(all, u"ä一\U0001F600\uFFFDz");
}
