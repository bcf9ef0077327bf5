#pragma once

#include "GPConstants.h"
#include "OmbParserGlobal.h"
#include "Symbol.h"

#include <any>
#include <cstdint>
#include <memory>
#include <string>
#include <string_view>

namespace ombparser {

class GOLDParser;
class Reduction;

// One token of the parse: read by the tokenizer (data: its characters as
// std::u16string) or made by a reduction (data: std::shared_ptr<Reduction>, or
// whatever object the client put in its place). Kind, Name, TableIndex and Text
// come from the parent symbol.
//
// A parse makes a token per word of the script and one per reduction and the client
// keeps them all, so the engine's own two kinds of data are held without std::any
// (which would put each on the heap): the characters in the parse's memory beside
// the token, the reduction as a pointer of its own. Anything else a client sets is
// kept in a std::any.
class OMB_PARSER_EXPORT Token
{
public:
    Token();
    ~Token();
    Token(const Token &) = delete;
    Token &operator=(const Token &) = delete;

    SymbolTypeConstants Kind() const;
    std::u16string Name() const;
    int16_t TableIndex() const;
    // The symbol's display text, not the token's characters (those are the data).
    std::u16string Text() const;

    std::shared_ptr<Symbol> ParentSymbol() const { return m_parentSymbol; }
    void SetParentSymbol(std::shared_ptr<Symbol> symbol) { m_parentSymbol = std::move(symbol); }

    std::any Data() const;
    void SetData(std::any data);

    // Typed views of the data: the characters of a read token ("" for any other
    // data) and the reduction of a token made by a reduction (nullptr otherwise).
    std::u16string DataText() const;
    std::shared_ptr<Reduction> DataReduction() const;

private:
    friend class GOLDParser;
    friend class Reduction;
    void SetParserState(int16_t state) { m_parserState = state; }
    int16_t ParserState() const { return m_parserState; }
    // The engine's thread, within a parse: the characters go to the parse's memory.
    void SetText(std::u16string_view text);
    void SetReduction(std::shared_ptr<Reduction> reduction);
    // The reduction of a token made by a reduction, without a reference of its own.
    std::shared_ptr<Reduction> *ReductionSlot();
    void ClearData();

    enum class DataKind : uint8_t { None, Text, Reduction, Other };
    // Length first, then the characters, in memory of the engine's NodeArena.
    struct TextBlock
    {
        uint32_t length;
        char16_t chars[1];
    };

    std::shared_ptr<Symbol> m_parentSymbol;
    union {
        TextBlock *m_text;
        std::shared_ptr<Reduction> m_reduction;
        std::any *m_other;
    };
    int16_t m_parserState = 0;
    DataKind m_kind = DataKind::None;
};

} // namespace ombparser
