#pragma once

#include "ObjectList.h"
#include "OmbParserGlobal.h"
#include "Symbol.h"

#include <cstdint>
#include <memory>
#include <string>

namespace ombparser {

class GOLDParser;

// A rule of the loaded grammar: its head and right-hand side. Read-only once loaded.
class OMB_PARSER_EXPORT Rule
{
public:
    Rule();

    int16_t SymbolCount() const;
    std::shared_ptr<Symbol> RuleNonterminal() const { return m_head; }
    std::shared_ptr<Symbol> Symbols(int16_t index) const;
    int16_t TableIndex() const { return m_tableIndex; }
    // "<Head> ::= " followed by the right-hand symbols' texts separated by blanks.
    std::u16string Text() const;

    bool IsSingleNonterminal() const;
    std::u16string HeadText() const;
    std::u16string DefinitionText() const;

private:
    friend class GOLDParser;
    void SetTableIndex(int16_t index) { m_tableIndex = index; }
    void SetRuleNonterminal(std::shared_ptr<Symbol> head) { m_head = std::move(head); }
    void AddSymbol(std::shared_ptr<Symbol> symbol) { m_symbols.Add(std::move(symbol)); }

    std::shared_ptr<Symbol> m_head;
    ObjectList<Symbol> m_symbols;
    int16_t m_tableIndex = -1;
};

} // namespace ombparser
