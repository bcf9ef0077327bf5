#pragma once

#include "GPConstants.h"
#include "OmbParserGlobal.h"
#include "Symbol.h"

#include <cstdint>
#include <memory>

namespace ombparser {

// One action of an LALR state: shift/goto to a state, reduce by a rule, accept or error.
class OMB_PARSER_EXPORT LRAction
{
public:
    ActionConstants Action() const { return m_action; }
    void SetAction(ActionConstants action) { m_action = action; }
    int16_t Value() const { return m_value; }
    void SetValue(int16_t value) { m_value = value; }
    std::shared_ptr<Symbol> GetSymbol() const { return m_symbol; }
    void SetSymbol(std::shared_ptr<Symbol> symbol) { m_symbol = std::move(symbol); }
    // -1 when the action has no symbol (a symbol index outside the table).
    int16_t SymbolIndex() const { return m_symbol ? m_symbol->TableIndex() : int16_t(-1); }

private:
    ActionConstants m_action = ActionError;
    int16_t m_value = 0;
    std::shared_ptr<Symbol> m_symbol;
};

} // namespace ombparser
