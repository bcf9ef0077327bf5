#pragma once

#include "GPConstants.h"
#include "GPValue.h"
#include "OmbParserGlobal.h"

#include <cstdint>
#include <cstdio>
#include <string>

namespace ombparser {

class GOLDParser;

// The library's reader of characters and binary values, over a text or a file.
// A file is read in blocks of 1024 characters as reads need them; lookahead of any
// distance grows the buffer. In binary transfer mode every byte is one character
// (its value 0..255, so bytes and 16-bit integers read back exactly); in text
// transfer mode the file is decoded as UTF-8, the system's encoding here, with a
// leading byte-order mark skipped.
class OMB_PARSER_EXPORT LookaheadStream
{
public:
    LookaheadStream();
    ~LookaheadStream();
    LookaheadStream(const LookaheadStream &) = delete;
    LookaheadStream &operator=(const LookaheadStream &) = delete;

    StreamStringTypeConstants StringType() const { return m_stringType; }
    void SetStringType(StreamStringTypeConstants type) { m_stringType = type; }

    bool FileOpen() const { return m_file != nullptr; }
    // dataType is a GPVariantType code. Raises GPError when a byte or a 16-bit
    // integer is asked for and the data ends (or ends after one byte).
    GPValue ReadVariable(int32_t dataType);
    void CloseFile();
    bool Done() const;
    std::u16string NextCharacter(int32_t length = 1, bool returnAllText = false);
    // The file name is a path in the file system's encoding (UTF-8). Never raises.
    bool OpenFile(const std::string &fileName, bool binaryMode = false);
    std::u16string Read(int32_t length = 1);
    std::u16string ReadUntil(const std::u16string &endChar);
    std::u16string Text() const;
    void SetText(const std::u16string &text);
    std::u16string ReadLine();

private:
    friend class GOLDParser;
    int32_t FillBuffer(int32_t wanted);
    std::u16string TakeChars(int32_t count, bool advance, bool returnAll);
    int16_t ReadInt16();
    // The tokenizer's look at the n-th next character (n from 1) without making a text.
    bool PeekAt(int32_t n, char16_t &c);
    void Advance(int32_t count);
    int64_t Unread() const { return static_cast<int64_t>(m_buffer.size()) - static_cast<int64_t>(m_pos); }
    size_t AppendFromFile(size_t wantedChars);

    StreamStringTypeConstants m_stringType = StreamStringTypeASCII;
    StreamTransferConstants m_transfer = StreamTransferText;
    bool m_isFileSource = false;
    std::u16string m_buffer;
    size_t m_pos = 0;
    std::FILE *m_file = nullptr;
    std::string m_pendingBytes; // an incomplete UTF-8 sequence at a block's end
    bool m_atFileStart = false;
};

} // namespace ombparser
