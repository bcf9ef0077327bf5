/*
 * Ordered list of parser actions, each holding a symbol, an action kind and a value. The list is
 * limited to 32767 entries, so every index and the count fit in int16_t.
 */
#include <ombDB2Parser/LRActionTable.h>

namespace ombparser {

int16_t LRActionTable::ActionIndexForSymbol(int16_t symbolIndex) const
{
    // Linear search in insertion order, so the first match wins. Entries without a symbol never
    // match, and -1 means no entry was found.
    for (size_t i = 0; i < m_actions.size(); ++i)
        if (m_actions[i]->SymbolIndex() == symbolIndex && m_actions[i]->GetSymbol())
            return static_cast<int16_t>(i);
    return -1;
}

void LRActionTable::AddItem(std::shared_ptr<Symbol> symbol, ActionConstants action, int16_t value)
{
    // Entries beyond the limit are dropped silently, so the cast in Count cannot overflow.
    if (m_actions.size() >= 32767)
        return;
    auto a = std::make_shared<LRAction>();
    a->SetSymbol(std::move(symbol));
    a->SetAction(action);
    a->SetValue(value);
    m_actions.push_back(std::move(a));
}

int16_t LRActionTable::Count() const
{
    return static_cast<int16_t>(m_actions.size());
}

std::shared_ptr<LRAction> LRActionTable::Item(int16_t n) const
{
    // An index out of range gives nullptr instead of throwing.
    if (n < 0 || static_cast<size_t>(n) >= m_actions.size())
        return nullptr;
    return m_actions[static_cast<size_t>(n)];
}

} // namespace ombparser
