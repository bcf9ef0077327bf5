#pragma once

#include "OmbParserGlobal.h"

#include <cstdint>
#include <string>
#include <vector>

namespace ombparser {

// Texts by position, counted from 0; reads outside give "", stores outside do nothing.
class OMB_PARSER_EXPORT StringList
{
public:
    void Clear();
    int32_t Count() const;
    std::u16string Member(int32_t index) const;
    void SetMember(int32_t index, const std::u16string &text);
    void Add(const std::u16string &text);
    // A count of 0 or less empties the list; new slots hold "".
    void ReDimension(int32_t newCount);

private:
    std::vector<std::u16string> m_items;
};

} // namespace ombparser
