#pragma once

#include "GPValue.h"
#include "LookaheadStream.h"
#include "OmbParserGlobal.h"

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

namespace ombparser {

// Reader of the record files the grammar tables come in: a UTF-16 header text,
// then records of typed entries ('M', a 16-bit entry count, the entries).
class OMB_PARSER_EXPORT SimpleDataBase
{
public:
    SimpleDataBase();
    ~SimpleDataBase();

    bool RetrieveDone() const;
    GPValue RetrieveNext();
    void Store(const GPValue &value);
    void Clear();
    void CloseFile();
    int16_t EntryCount() const;
    bool Done() const;
    GPValue Entry(int16_t index) const;
    const std::u16string &FileType() const { return m_fileType; }
    void SetFileType(const std::u16string &type) { m_fileType = type; }
    // False for a file that cannot be opened or whose header differs; never raises.
    bool OpenFile(const std::string &fileName);
    // Raises GPError when the data ends where a type byte, a byte value or the
    // second byte of a 16-bit integer should be.
    bool GetNextRecord();

    // Set when the last record read met an entry type the format does not know,
    // or the data ended before the record's last entry; the text says which.
    bool RecordDamaged() const { return !m_damage.empty(); }
    const std::string &RecordDamage() const { return m_damage; }

private:
    bool CheckHeader();
    GPValue ReadEntry();
    void noteTruncated();

    std::vector<GPValue> m_entries;
    int16_t m_retrievePos = 1;
    std::u16string m_fileType = u"Simple DataBase";
    std::unique_ptr<LookaheadStream> m_stream;
    std::string m_damage;
};

} // namespace ombparser
