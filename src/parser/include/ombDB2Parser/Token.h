#pragma once

#include "GPConstants.h"
#include "OmbParserGlobal.h"
#include "Symbol.h"

#include <any>
#include <cstdint>
#include <memory>
#include <string>

namespace ombparser {

class GOLDParser;
class Reduction;

// One token of the parse: read by the tokenizer (data: its characters as
// std::u16string) or made by a reduction (data: std::shared_ptr<Reduction>, or
// whatever object the client put in its place). Kind, Name, TableIndex and Text
// come from the parent symbol.
class OMB_PARSER_EXPORT Token
{
public:
    Token();

    SymbolTypeConstants Kind() const;
    std::u16string Name() const;
    int16_t TableIndex() const;
    // The symbol's display text, not the token's characters (those are the data).
    std::u16string Text() const;

    std::shared_ptr<Symbol> ParentSymbol() const { return m_parentSymbol; }
    void SetParentSymbol(std::shared_ptr<Symbol> symbol) { m_parentSymbol = std::move(symbol); }

    const std::any &Data() const { return m_data; }
    void SetData(std::any data) { m_data = std::move(data); }

    // Typed views of the data: the characters of a read token ("" for any other
    // data) and the reduction of a token made by a reduction (nullptr otherwise).
    std::u16string DataText() const;
    std::shared_ptr<Reduction> DataReduction() const;

private:
    friend class GOLDParser;
    friend class Reduction;
    void SetParserState(int16_t state) { m_parserState = state; }
    int16_t ParserState() const { return m_parserState; }

    std::shared_ptr<Symbol> m_parentSymbol;
    std::any m_data;
    int16_t m_parserState = 0;
};

} // namespace ombparser
