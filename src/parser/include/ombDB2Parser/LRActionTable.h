#pragma once

#include "LRAction.h"
#include "OmbParserGlobal.h"

#include <cstdint>
#include <memory>
#include <vector>

namespace ombparser {

// The actions of one LALR state, in table order.
class OMB_PARSER_EXPORT LRActionTable
{
public:
    // First action in table order for the symbol index; -1 when there is none.
    int16_t ActionIndexForSymbol(int16_t symbolIndex) const;
    void AddItem(std::shared_ptr<Symbol> symbol, ActionConstants action, int16_t value);
    int16_t Count() const;
    std::shared_ptr<LRAction> Item(int16_t n) const;
    // The same without a reference of its own, for the parse loop.
    const LRAction *At(int16_t n) const
    {
        return n < 0 || static_cast<size_t>(n) >= m_actions.size() ? nullptr : m_actions[static_cast<size_t>(n)].get();
    }

private:
    std::vector<std::shared_ptr<LRAction>> m_actions;
};

} // namespace ombparser
