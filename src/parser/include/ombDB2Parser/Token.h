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
class NodeArena;
class Reduction;

// One token of the parse: read by the tokenizer (data: its characters as
// std::u16string) or made by a reduction (data: std::shared_ptr<Reduction>, or
// whatever object the client put in its place). Kind, Name, TableIndex and Text
// come from the parent symbol.
//
// The engine makes its tokens in the memory of the parse (see GOLDParser): a parse
// makes a token per word of the script and one per reduction and the client keeps
// them all, so such a token is a plain object of 24 bytes. Its symbol, characters
// and reduction are plain pointers into the grammar and the parse, which the parse
// keeps; the handles it gives out (ParentSymbol, DataReduction, Data) share the
// parse's reference count. A token made with new or std::make_shared (a client's
// own, to push into the engine) keeps its symbol by a reference of its own.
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

    std::shared_ptr<Symbol> ParentSymbol() const;
    void SetParentSymbol(std::shared_ptr<Symbol> symbol);

    std::any Data() const;
    void SetData(std::any data);

    // Typed views of the data: the characters of a read token ("" for any other
    // data) and the reduction of a token made by a reduction (nullptr otherwise).
    std::u16string DataText() const;
    std::shared_ptr<Reduction> DataReduction() const;

private:
    friend class GOLDParser;
    friend class NodeArena;
    friend class Reduction;

    // Made by the engine in the parse's memory.
    static Token *MakeIn(NodeArena &arena);
    bool InArena() const { return m_flags & kInArena; }
    // The parse that holds the token; nullptr for a token made on the heap.
    NodeArena *Arena() const;
    // A handle on a token that an object of keeper's parse points at.
    static std::shared_ptr<Token> Share(Token *token, NodeArena *keeper);

    const Symbol *SymbolPointer() const { return (m_flags & kBoxedSymbol) ? m_symbolBox->get() : m_symbol; }
    // The engine's own symbols, which the parse keeps; tokens of the parse only.
    void SetSymbol(Symbol *symbol);
    void SetParserState(int16_t state) { m_parserState = state; }
    int16_t ParserState() const { return m_parserState; }
    // The engine's thread, within a parse: the characters go to the parse's memory.
    void SetText(std::u16string_view text);
    // A reduction of the same parse.
    void SetReduction(Reduction *reduction);
    void ClearData();
    void ReleaseSymbol();
    // Whatever the token owns on the heap, before its memory goes.
    void ReleaseOwned();
    void ReleaseWithArena();

    enum class DataKind : uint8_t { None, Text, Reduction, Other };
    enum : uint8_t { kInArena = 1, kBoxedSymbol = 2, kReleasedWithArena = 4 };
    // Length first, then the characters, in the parse's memory.
    struct TextBlock
    {
        uint32_t length;
        char16_t chars[1];
    };

    union {
        Symbol *m_symbol;
        std::shared_ptr<Symbol> *m_symbolBox;
    };
    union {
        TextBlock *m_text;
        Reduction *m_reduction;
        std::any *m_other;
    };
    int16_t m_parserState = 0;
    DataKind m_kind = DataKind::None;
    uint8_t m_flags = 0;
};

} // namespace ombparser
