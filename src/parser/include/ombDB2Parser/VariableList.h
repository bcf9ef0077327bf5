#pragma once

#include "OmbParserGlobal.h"

#include <cstdint>
#include <string>
#include <vector>

namespace ombparser {

// Named texts; names are unique ignoring case and entries are never removed.
class OMB_PARSER_EXPORT VariableList
{
public:
    // False, and nothing changes, when an entry of an equal name exists.
    bool Add(const std::u16string &name, const std::u16string &value = {});
    void ClearValues();
    int16_t Count() const;
    std::u16string Name(int16_t index) const;
    std::u16string Value(const std::u16string &name) const;
    std::u16string Value(int16_t index) const;
    // Never adds an entry.
    void SetValue(const std::u16string &name, const std::u16string &value);
    void SetValue(int16_t index, const std::u16string &value);
    int16_t VariableIndex(const std::u16string &name) const;

private:
    struct Entry
    {
        std::u16string name;
        std::u16string value;
    };
    std::vector<Entry> m_entries;
};

} // namespace ombparser
