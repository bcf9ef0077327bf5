/*
 * Buffered stream of UTF-16 characters over in-memory text or a file. In binary mode each file
 * byte becomes one unit; in text mode the bytes are decoded as UTF-8 and a leading BOM is dropped.
 * m_buffer holds the text and m_pos marks the first unread unit. FillBuffer drops the consumed
 * part and tops the buffer up from the file, and TakeChars serves both peeking and reading. The
 * file closes as soon as its last byte is taken. ReadVariable reads typed values: little-endian
 * 16-bit integers, single bytes, and strings ending in a zero.
 */
#include <ombDB2Parser/LookaheadStream.h>

#include <ombDB2Parser/GPError.h>
#include <ombDB2Parser/GPText.h>

#include <algorithm>

namespace ombparser {

namespace {

// Minimum number of characters per refill, and the size of each block read from the file.
constexpr int32_t kBlock = 1024;

bool isBreak(char16_t c)
{
    return c == 13 || c == 10;
}

// Length of the trailing bytes that start a UTF-8 sequence not yet complete.
size_t incompleteTail(const std::string &bytes)
{
    const size_t n = bytes.size();
    // Looks back at most three bytes for a lead byte. For bytes ending E2 82, back is 2 and the
    // sequence needs 3, so 2 bytes are kept back; a complete sequence keeps 0.
    for (size_t back = 1; back <= 3 && back <= n; ++back) {
        const auto b = static_cast<unsigned char>(bytes[n - back]);
        if ((b & 0xC0) == 0x80)
            continue;
        size_t len = 1;
        if ((b & 0xE0) == 0xC0)
            len = 2;
        else if ((b & 0xF0) == 0xE0)
            len = 3;
        else if ((b & 0xF8) == 0xF0)
            len = 4;
        return len > back ? back : 0;
    }
    // Empty input, or three continuation bytes in a row: nothing is kept back, and fromUtf8
    // handles them.
    return 0;
}

} // namespace

LookaheadStream::LookaheadStream() = default;

LookaheadStream::~LookaheadStream()
{
    CloseFile();
}

void LookaheadStream::CloseFile()
{
    if (m_file) {
        std::fclose(m_file);
        m_file = nullptr;
    }
    // Leftover bytes of an unfinished sequence are decoded as they are, giving U+FFFD, so the
    // buffer still ends with a unit for them.
    if (!m_pendingBytes.empty()) {
        m_buffer += gptext::fromUtf8(m_pendingBytes);
        m_pendingBytes.clear();
    }
}

bool LookaheadStream::Done() const
{
    // In-memory text is done when nothing is unread; a file source also needs the file to be
    // closed.
    if (!m_isFileSource)
        return Unread() <= 0;
    return Unread() <= 0 && !m_file;
}

bool LookaheadStream::OpenFile(const std::string &fileName, bool binaryMode)
{
    CloseFile();
    m_transfer = binaryMode ? StreamTransferBinary : StreamTransferText;
    // Always opened with "rb": decoding is done here, not by the C library.
    m_file = std::fopen(fileName.c_str(), "rb");
    if (!m_file)
        return false;
    m_isFileSource = true;
    m_atFileStart = true;
    m_pendingBytes.clear();
    return true;
}

size_t LookaheadStream::AppendFromFile(size_t wantedChars)
{
    size_t added = 0;
    char block[kBlock];
    while (m_file && added < wantedChars) {
        // In text mode one byte is asked for each missing unit, and decoding may yield fewer units
        // than bytes.
        const size_t ask = std::min<size_t>(sizeof block, wantedChars - added);
        const size_t got = std::fread(block, 1, ask, m_file);
        // A read error drops all buffered text and closes the file, so the stream reports done.
        if (got < ask && std::ferror(m_file)) {
            m_buffer.clear();
            m_pos = 0;
            m_pendingBytes.clear();
            std::fclose(m_file);
            m_file = nullptr;
            return 0;
        }
        if (m_transfer == StreamTransferBinary) {
            for (size_t i = 0; i < got; ++i)
                m_buffer.push_back(static_cast<char16_t>(static_cast<unsigned char>(block[i])));
            added += got;
        } else {
            m_pendingBytes.append(block, got);
            // An incomplete sequence at the end waits for the next block, so a character split
            // across two reads decodes whole.
            const size_t keep = incompleteTail(m_pendingBytes);
            std::u16string decoded
                = gptext::fromUtf8(std::string_view(m_pendingBytes).substr(0, m_pendingBytes.size() - keep));
            m_pendingBytes.erase(0, m_pendingBytes.size() - keep);
            // Only the first non-empty decoded piece is checked for a BOM.
            if (m_atFileStart && !decoded.empty()) {
                if (decoded.front() == 0xFEFF)
                    decoded.erase(0, 1);
                m_atFileStart = false;
            }
            m_buffer += decoded;
            added += decoded.size();
        }
        // The file closes as soon as its last byte is taken, so that Done turns
        // True right after the last character is consumed.
        const int next = std::fgetc(m_file);
        if (next == EOF) {
            CloseFile();
        } else {
            std::ungetc(next, m_file);
        }
        // A read that returns nothing ends the loop, even when the file is still open.
        if (got == 0)
            break;
    }
    return added;
}

int32_t LookaheadStream::FillBuffer(int32_t wanted)
{
    // Drops the consumed prefix, so m_pos restarts at 0 on the first unread unit.
    m_buffer.erase(0, std::min(m_pos, m_buffer.size()));
    m_pos = 0;
    const int64_t kept = static_cast<int64_t>(m_buffer.size());
    // Asks for at least one block: if 2 units are wanted and 10 are kept, it requests 1014.
    const int64_t request = std::max<int64_t>(kBlock, wanted) - kept;
    if (m_file && request > 0)
        AppendFromFile(static_cast<size_t>(request));
    else if (m_file && std::feof(m_file))
        CloseFile();
    // Returns how many of the wanted units are now available.
    return static_cast<int32_t>(std::min<int64_t>(wanted, static_cast<int64_t>(m_buffer.size())));
}

std::u16string LookaheadStream::TakeChars(int32_t count, bool advance, bool returnAll)
{
    // If returnAll is set, the result is up to count units; otherwise it is only the count-th
    // unit, and only if that many are available.
    if (count <= 0)
        return {};
    int32_t available = count;
    if (Unread() < count && m_file)
        available = FillBuffer(count);
    std::u16string result;
    const int64_t unread = std::max<int64_t>(0, Unread());
    if (returnAll) {
        result = m_buffer.substr(m_pos, static_cast<size_t>(std::min<int64_t>(available, unread)));
    } else if (available >= count && count <= unread) {
        result = std::u16string(1, m_buffer[m_pos + static_cast<size_t>(count) - 1]);
    }
    // Advances by what was available, clamped to the end of the buffer.
    if (advance)
        Advance(available);
    return result;
}

void LookaheadStream::Advance(int32_t count)
{
    if (count > 0)
        m_pos = std::min(m_pos + static_cast<size_t>(count), m_buffer.size());
}

// n is 1-based: n = 1 peeks at the next unread unit.
bool LookaheadStream::PeekAt(int32_t n, char16_t &c)
{
    if (Unread() < n && m_file)
        FillBuffer(n);
    if (n < 1 || Unread() < n)
        return false;
    c = m_buffer[m_pos + static_cast<size_t>(n) - 1];
    return true;
}

std::u16string LookaheadStream::NextCharacter(int32_t length, bool returnAllText)
{
    return TakeChars(length, false, returnAllText);
}

std::u16string LookaheadStream::Read(int32_t length)
{
    return TakeChars(length, true, true);
}

std::u16string LookaheadStream::ReadUntil(const std::u16string &endChar)
{
    // An empty endChar means CR (13). The end character is consumed but left out of the result.
    const char16_t end = endChar.empty() ? char16_t(13) : endChar.front();
    std::u16string result;
    while (!Done()) {
        const std::u16string c = Read(1);
        if (c.empty() || c.front() == end)
            break;
        result += c;
    }
    return result;
}

std::u16string LookaheadStream::ReadLine()
{
    std::u16string line;
    while (!Done()) {
        const std::u16string c = Read(1);
        if (c.empty())
            break;
        if (!isBreak(c.front())) {
            line += c;
            continue;
        }
        // A second break character right after the first is consumed too, so CR LF counts as one
        // line end, as do LF CR and CR CR.
        const std::u16string next = NextCharacter(1);
        if (!next.empty() && isBreak(next.front()))
            Read(1);
        break;
    }
    return line;
}

std::u16string LookaheadStream::Text() const
{
    // Text is empty for a file source.
    if (m_isFileSource || m_pos >= m_buffer.size())
        return {};
    return m_buffer.substr(m_pos);
}

void LookaheadStream::SetText(const std::u16string &text)
{
    // New text is ignored once the stream reads a file.
    if (m_isFileSource)
        return;
    m_buffer = text;
    m_pos = 0;
}

int16_t LookaheadStream::ReadInt16()
{
    const std::u16string s = Read(2);
    if (s.empty())
        return 0;
    // A single trailing byte cannot form an integer.
    if (s.size() == 1)
        throw GPError("the data ends inside a 16-bit integer");
    // Little-endian, using the low byte of each unit: 34 12 gives 0x1234, and FF FF gives -1.
    const int32_t v = (s[0] & 0xFF) + 256 * (s[1] & 0xFF);
    return static_cast<int16_t>(v > 32767 ? v - 65536 : v);
}

GPValue LookaheadStream::ReadVariable(int32_t dataType)
{
    // In text transfer every type is read as text up to a zero character.
    if (m_transfer == StreamTransferText)
        return GPValue::fromText(ReadUntil(std::u16string(1, u'\0')));

    switch (dataType) {
    case gpVarInteger:
        return GPValue::fromInt(ReadInt16());
    case gpVarString:
        if (m_stringType == StreamStringTypeASCII)
            return GPValue::fromText(ReadUntil(std::u16string(1, u'\0')));
        if (m_stringType == StreamStringTypeUnicode) {
            std::u16string text;
            for (;;) {
                const int16_t unit = ReadInt16();
                if (unit == 0)
                    break;
                // Units are kept as unsigned, so a negative read such as -1 becomes 0xFFFF.
                text.push_back(static_cast<char16_t>(static_cast<uint16_t>(unit)));
            }
            return GPValue::fromText(std::move(text));
        }
        // Other string types read nothing and give a default value.
        return {};
    case gpVarByte: {
        const std::u16string c = Read(1);
        if (c.empty())
            throw GPError("the data ends where a byte was expected");
        return GPValue::fromInt(static_cast<int16_t>(c.front() & 0xFF));
    }
    default:
        // Long integers and floating point have no form in this format; like any
        // other unknown code they read nothing.
        return {};
    }
}

} // namespace ombparser
