#pragma once

#include "GPConstants.h"
#include "OmbParserGlobal.h"

#include <cstdint>
#include <string>

namespace ombparser {

class GOLDParser;

// A symbol of the loaded grammar, shared by the symbol table, the rules, the
// action tables and every token of it. Read-only once the loader has filled it.
class OMB_PARSER_EXPORT Symbol
{
public:
    Symbol();

    SymbolTypeConstants Kind() const { return m_kind; }
    int16_t TableIndex() const { return m_tableIndex; }
    const std::u16string &Name() const { return m_name; }
    // "<Name>" for a nonterminal, the quoted literal for a terminal, "(Name)" otherwise.
    std::u16string Text() const;

    static std::u16string QuoteLiteral(const std::u16string &source);

private:
    friend class GOLDParser;
    void SetName(const std::u16string &name) { m_name = name; }
    void SetKind(int32_t kind) { m_kind = static_cast<SymbolTypeConstants>(kind); }
    void SetTableIndex(int16_t index) { m_tableIndex = index; }

    std::u16string m_name;
    SymbolTypeConstants m_kind = SymbolTypeNonterminal;
    int16_t m_tableIndex = -1;
};

} // namespace ombparser
