/*
 * Reads a record file through a binary LookaheadStream: OpenFile checks a header string against
 * m_fileType, and each GetNextRecord reads one record. A record is the byte 'M', an entry count,
 * and typed entries: 'B' boolean, 'E' empty, 'I' integer, 'S' text of 16-bit units ending in 0,
 * 'b' byte. The entries go into m_entries, which RetrieveNext walks with m_retrievePos. m_damage
 * keeps the first problem found in the record.
 */
#include <ombDB2Parser/SimpleDataBase.h>

#include <ombDB2Parser/GPText.h>

#include <cstdio>

namespace ombparser {

SimpleDataBase::SimpleDataBase()
    : m_stream(std::make_unique<LookaheadStream>())
{
    // Strings in the file, including the header, are 16-bit units ending in a zero unit.
    m_stream->SetStringType(StreamStringTypeUnicode);
}

SimpleDataBase::~SimpleDataBase() = default;

bool SimpleDataBase::RetrieveDone() const
{
    return m_retrievePos >= EntryCount();
}

GPValue SimpleDataBase::RetrieveNext()
{
    // Past the last entry, it gives a default value.
    if (RetrieveDone())
        return {};
    return m_entries[static_cast<size_t>(m_retrievePos++)];
}

void SimpleDataBase::Store(const GPValue &value)
{
    // Limited to 32767 entries so EntryCount fits in int16_t; further entries are dropped.
    if (m_entries.size() < 32767)
        m_entries.push_back(value);
}

void SimpleDataBase::Clear()
{
    m_entries.clear();
    m_retrievePos = 0;
}

void SimpleDataBase::CloseFile()
{
    m_stream->CloseFile();
}

int16_t SimpleDataBase::EntryCount() const
{
    return static_cast<int16_t>(m_entries.size());
}

bool SimpleDataBase::Done() const
{
    return m_stream->Done();
}

GPValue SimpleDataBase::Entry(int16_t index) const
{
    if (index < 0 || index >= EntryCount())
        return GPValue::null();
    return m_entries[static_cast<size_t>(index)];
}

bool SimpleDataBase::OpenFile(const std::string &fileName)
{
    // Exceptions from the stream, such as a GPError for a truncated integer, make OpenFile return
    // false.
    try {
        if (m_stream->FileOpen())
            m_stream->CloseFile();
        if (!m_stream->OpenFile(fileName, true))
            return false;
        return CheckHeader();
    } catch (const std::exception &) {
        return false;
    }
}

bool SimpleDataBase::CheckHeader()
{
    const GPValue header = m_stream->ReadVariable(gpVarString);
    // The header must equal m_fileType, ignoring letter case.
    return gptext::equalsIgnoreCase(header.toText(), m_fileType);
}

bool SimpleDataBase::GetNextRecord()
{
    if (m_stream->Done())
        return false;
    const GPValue mark = m_stream->ReadVariable(gpVarByte);
    // Anything but 'M' stops reading and leaves the previous record's entries in place.
    if (mark.toInt() != 'M')
        return false;
    // Entries and damage of the previous record are dropped only once a new record has begun.
    Clear();
    m_damage.clear();
    // A count of 0 or less reads no entries.
    const int16_t count = m_stream->ReadVariable(gpVarInteger).toInt();
    for (int16_t i = 0; i < count; ++i) {
        Store(ReadEntry());
    }
    m_retrievePos = 0;
    return true;
}

void SimpleDataBase::noteTruncated()
{
    if (m_damage.empty())
        m_damage = "the file ends inside a record";
}

GPValue SimpleDataBase::ReadEntry()
{
    const int16_t type = m_stream->ReadVariable(gpVarByte).toInt();
    switch (type) {
    case 'B':
        // True only when the byte is exactly 1.
        return GPValue::fromBool(m_stream->ReadVariable(gpVarByte).toInt() == 1);
    case 'E':
        // 'E' carries no data and gives a default value.
        return {};
    case 'I':
        // If the file is already done, the record is marked truncated, and the read then gives 0.
        if (m_stream->Done())
            noteTruncated();
        return GPValue::fromInt(m_stream->ReadVariable(gpVarInteger).toInt());
    case 'S': {
        // Read unit by unit so that a text cut off by the end of the file is told
        // apart from one that ends properly with its 0 unit.
        std::u16string text;
        for (;;) {
            if (m_stream->Done()) {
                noteTruncated();
                break;
            }
            const int16_t unit = m_stream->ReadVariable(gpVarInteger).toInt();
            if (unit == 0)
                break;
            text.push_back(static_cast<char16_t>(static_cast<uint16_t>(unit)));
        }
        return GPValue::fromText(std::move(text));
    }
    case 'b':
        // 'b' gives the byte as an integer from 0 to 255.
        return m_stream->ReadVariable(gpVarByte);
    default:
        // Only the first problem is kept. An unknown type gives a default value and reads no more
        // bytes for this entry; 'Z' is reported as "0x5A".
        if (m_damage.empty()) {
            char hex[8];
            std::snprintf(hex, sizeof hex, "0x%02X", static_cast<unsigned>(type));
            m_damage = std::string("Error on CGT read: unknown entry type ") + hex;
        }
        return {};
    }
}

} // namespace ombparser
