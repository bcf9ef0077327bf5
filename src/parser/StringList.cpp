/*
 * Keeps an ordered list of UTF-16 texts indexed from 0. Reads outside the list give an empty text,
 * and stores outside it change nothing, so a stray index can neither grow the list nor fail.
 */
#include <ombDB2Parser/StringList.h>

namespace ombparser {

void StringList::Clear()
{
    m_items.clear();
}

int32_t StringList::Count() const
{
    return static_cast<int32_t>(m_items.size());
}

std::u16string StringList::Member(int32_t index) const
{
    if (index < 0 || index >= Count())
        return {};
    return m_items[static_cast<size_t>(index)];
}

void StringList::SetMember(int32_t index, const std::u16string &text)
{
    if (index < 0 || index >= Count())
        return;
    m_items[static_cast<size_t>(index)] = text;
}

void StringList::Add(const std::u16string &text)
{
    m_items.push_back(text);
}

void StringList::ReDimension(int32_t newCount)
{
    // A count of 0 or less empties the list. Growing pads the list with empty texts.
    m_items.resize(newCount > 0 ? static_cast<size_t>(newCount) : 0);
}

} // namespace ombparser
