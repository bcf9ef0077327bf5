/*
 * Keeps named text values in insertion order, looked up by a linear, case-insensitive name search
 * through gptext::equalsIgnoreCase. Add refuses a name already present in any letter case and
 * stops at 32767 entries. Lookups and stores by a name that is not in the list fall through to
 * index -1.
 */
#include <ombDB2Parser/VariableList.h>

#include <ombDB2Parser/GPText.h>

namespace ombparser {

bool VariableList::Add(const std::u16string &name, const std::u16string &value)
{
    // The count is 16-bit; a list that full takes nothing more.
    if (VariableIndex(name) >= 0 || m_entries.size() >= 32767)
        return false;
    // Because of the cap, every index fits the 16-bit count and index types used by the other
    // members.
    m_entries.push_back({ name, value });
    return true;
}

void VariableList::ClearValues()
{
    // Names stay in place; only the values are emptied.
    for (auto &e : m_entries)
        e.value.clear();
}

int16_t VariableList::Count() const
{
    return static_cast<int16_t>(m_entries.size());
}

std::u16string VariableList::Name(int16_t index) const
{
    if (index < 0 || index >= Count())
        return {};
    return m_entries[static_cast<size_t>(index)].name;
}

std::u16string VariableList::Value(const std::u16string &name) const
{
    // An unknown name gives -1, which reads as an empty text.
    return Value(VariableIndex(name));
}

std::u16string VariableList::Value(int16_t index) const
{
    if (index < 0 || index >= Count())
        return {};
    return m_entries[static_cast<size_t>(index)].value;
}

void VariableList::SetValue(const std::u16string &name, const std::u16string &value)
{
    // An unknown name gives -1, so the store is ignored.
    SetValue(VariableIndex(name), value);
}

void VariableList::SetValue(int16_t index, const std::u16string &value)
{
    if (index < 0 || index >= Count())
        return;
    m_entries[static_cast<size_t>(index)].value = value;
}

int16_t VariableList::VariableIndex(const std::u16string &name) const
{
    for (size_t i = 0; i < m_entries.size(); ++i)
        if (gptext::equalsIgnoreCase(m_entries[i].name, name))
            return static_cast<int16_t>(i);
    return -1;
}

} // namespace ombparser
