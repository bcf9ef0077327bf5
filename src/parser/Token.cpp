/*
 * A token is a parse-tree node holding one symbol and at most one data item: text, a reduction, or
 * any other value. Tokens made in a NodeArena carry kInArena. Their text blocks and reductions
 * live in arena memory, and handles to them share the arena's reference count through its Share.
 * Boxed symbols and other data are separate heap objects that ReleaseOwned frees. A token that
 * creates one reports itself once to its arena through ReleaseWithArena.
 */
#include <ombDB2Parser/Token.h>

#include "NodeArena.h"

#include <ombDB2Parser/Reduction.h>

#include <cstddef>
#include <cstring>

namespace ombparser {

// Every word of a script and every reduction make one: the size is what a parse
// tree costs per node.
static_assert(sizeof(void *) != 8 || sizeof(Token) == 24);

Token::Token()
    : m_symbol(nullptr)
    , m_text(nullptr)
{
}

Token::~Token()
{
    ReleaseOwned();
}

Token *Token::MakeIn(NodeArena &arena)
{
    Token *token = arena.Make<Token>();
    // This assignment replaces the flags outright, so a fresh arena token starts with no boxed
    // symbol and no release registration.
    token->m_flags = kInArena;
    return token;
}

NodeArena *Token::Arena() const
{
    // NodeArena::Of works from the token's address, so it is used only once the flag confirms the
    // token lives in an arena.
    return InArena() ? NodeArena::Of(this) : nullptr;
}

std::shared_ptr<Token> Token::Share(Token *token, NodeArena *keeper)
{
    // A null token gives a null handle, and an arena token shares its own arena's count. A heap
    // token gets a handle only through the keeper; without a keeper it gets a null handle.
    if (!token)
        return nullptr;
    if (token->InArena())
        return NodeArena::Of(token)->Share(token);
    return keeper ? keeper->Share(token) : nullptr;
}

void Token::ReleaseOwned()
{
    ClearData();
    ReleaseSymbol();
}

void Token::ReleaseWithArena()
{
    // kReleasedWithArena keeps the registration to a single call, however many heap objects the
    // token later creates. Heap tokens have no arena and skip it.
    if (!InArena() || (m_flags & kReleasedWithArena))
        return;
    m_flags |= kReleasedWithArena;
    Arena()->ReleaseWithArena(this);
}

void Token::ClearData()
{
    // Only the Other kind owns heap memory.
    if (m_kind == DataKind::Other)
        delete m_other;
    // Characters and reductions are in the parse's memory and go with it.
    m_kind = DataKind::None;
    m_text = nullptr;
}

void Token::ReleaseSymbol()
{
    // The flag is cleared after deleting so that a second release does not delete the box again.
    if (m_flags & kBoxedSymbol) {
        delete m_symbolBox;
        m_flags &= static_cast<uint8_t>(~kBoxedSymbol);
    }
    m_symbol = nullptr;
}

void Token::SetSymbol(Symbol *symbol)
{
    ReleaseSymbol();
    m_symbol = symbol;
}

void Token::SetParentSymbol(std::shared_ptr<Symbol> symbol)
{
    ReleaseSymbol();
    NodeArena *arena = Arena();
    // A null symbol, or one held by the arena's grammar, is stored bare because the parse keeps
    // the grammar alive. Any other symbol is boxed in a heap handle that this token owns.
    if (!symbol || (arena && arena->Grammar() && arena->Grammar()->Holds(symbol.get()))) {
        m_symbol = symbol.get();
        return;
    }
    m_symbolBox = new std::shared_ptr<Symbol>(std::move(symbol));
    m_flags |= kBoxedSymbol;
    ReleaseWithArena();
}

std::shared_ptr<Symbol> Token::ParentSymbol() const
{
    if (m_flags & kBoxedSymbol)
        return *m_symbolBox;
    // An unboxed symbol of a heap token is one the engine set on a token it made.
    NodeArena *arena = Arena();
    // Without a box, a heap token answers null even when a symbol pointer is set.
    return arena && m_symbol ? arena->Share(m_symbol) : nullptr;
}

void Token::SetText(std::u16string_view text)
{
    NodeArena *arena = Arena();
    // A heap token has no arena to allocate from, so non-empty text is stored as a std::u16string
    // inside the Other data. Empty text on any token leaves the kind Text with a null block.
    if (!arena && !text.empty()) {
        SetData(std::u16string(text));
        return;
    }
    ClearData();
    m_kind = DataKind::Text;
    if (text.empty())
        return;
    // The block is a header followed by the characters, with no terminator. For 3 characters this
    // is offsetof(TextBlock, chars) plus 6 bytes.
    const std::size_t bytes = offsetof(TextBlock, chars) + sizeof(char16_t) * text.size();
    auto *block = static_cast<TextBlock *>(arena->Allocate(bytes, alignof(TextBlock)));
    block->length = static_cast<uint32_t>(text.size());
    std::memcpy(block->chars, text.data(), sizeof(char16_t) * text.size());
    m_text = block;
}

void Token::SetReduction(Reduction *reduction)
{
    // The reduction pointer is not owned, because the arena holds the reduction.
    ClearData();
    m_reduction = reduction;
    m_kind = DataKind::Reduction;
}

void Token::SetData(std::any data)
{
    ClearData();
    // An empty std::any leaves the token with no data, of kind None.
    if (!data.has_value())
        return;
    // A reduction of this token's own parse goes back in as a plain pointer: held
    // by a handle it would keep the parse from ever being released.
    if (NodeArena *arena = Arena())
        if (const auto *red = std::any_cast<std::shared_ptr<Reduction>>(&data))
            if (*red && (*red)->InArena() && NodeArena::Of(red->get()) == arena) {
                SetReduction(red->get());
                return;
            }
    m_other = new std::any(std::move(data));
    m_kind = DataKind::Other;
    ReleaseWithArena();
}

std::any Token::Data() const
{
    switch (m_kind) {
    case DataKind::Text:
        return DataText();
    case DataKind::Reduction:
        return DataReduction();
    case DataKind::Other:
        return *m_other;
    case DataKind::None:
        break;
    }
    return {};
}

SymbolTypeConstants Token::Kind() const
{
    const Symbol *symbol = SymbolPointer();
    // A token with no symbol reports SymbolTypeError, an empty name and table index -1.
    return symbol ? symbol->Kind() : SymbolTypeError;
}

std::u16string Token::Name() const
{
    const Symbol *symbol = SymbolPointer();
    return symbol ? symbol->Name() : std::u16string();
}

int16_t Token::TableIndex() const
{
    const Symbol *symbol = SymbolPointer();
    return symbol ? symbol->TableIndex() : int16_t(-1);
}

std::u16string Token::Text() const
{
    const Symbol *symbol = SymbolPointer();
    return symbol ? symbol->Text() : std::u16string();
}

// Arena text is copied out of its block. Heap-token text is found as a std::u16string stored in
// the Other data.
std::u16string Token::DataText() const
{
    if (m_kind == DataKind::Text)
        return m_text ? std::u16string(m_text->chars, m_text->length) : std::u16string();
    if (m_kind == DataKind::Other)
        if (const auto *text = std::any_cast<std::u16string>(m_other))
            return *text;
    return {};
}

std::shared_ptr<Reduction> Token::DataReduction() const
{
    // Reduction data is shared through this token's arena, so the handle keeps the whole parse
    // alive.
    if (m_kind == DataKind::Reduction)
        return NodeArena::Of(this)->Share(m_reduction);
    if (m_kind == DataKind::Other)
        if (const auto *red = std::any_cast<std::shared_ptr<Reduction>>(m_other))
            return *red;
    return nullptr;
}

} // namespace ombparser
