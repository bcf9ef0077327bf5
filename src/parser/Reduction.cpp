#include <ombDB2Parser/Reduction.h>

#include "NodeArena.h"

#include <new>

namespace ombparser {

static_assert(sizeof(void *) != 8 || sizeof(Reduction) == 16);
static_assert(sizeof(Reduction) % alignof(Token *) == 0);

Reduction::Reduction() = default;
// A reduction of a parse is released with the parse's memory, a whole tree at once
// and without recursion however deep the tree.
Reduction::~Reduction() = default;

Reduction *Reduction::MakeIn(NodeArena &arena, Rule *rule, Token *const *tokens, int16_t count)
{
    const std::size_t n = count > 0 ? static_cast<std::size_t>(count) : 0;
    void *memory = arena.Allocate(sizeof(Reduction) + sizeof(Token *) * n, alignof(Reduction));
    auto *reduction = new (memory) Reduction();
    reduction->m_rule = rule;
    reduction->m_inArena = true;
    // The tokens follow the reduction in the same piece of memory.
    auto **children = reinterpret_cast<Token **>(reduction + 1);
    for (std::size_t i = 0; i < n; ++i)
        children[i] = tokens[i];
    reduction->m_tokenCount = static_cast<int16_t>(n);
    return reduction;
}

Token *const *Reduction::Children() const
{
    return reinterpret_cast<Token *const *>(this + 1);
}

std::shared_ptr<Rule> Reduction::ParentRule() const
{
    // Only the engine sets a rule, on reductions of a parse, which keeps it.
    return m_rule && m_inArena ? NodeArena::Of(this)->Share(m_rule) : nullptr;
}

std::shared_ptr<Token> Reduction::Tokens(int16_t index) const
{
    if (index < 0 || index >= m_tokenCount || !m_inArena)
        return nullptr;
    return Token::Share(Children()[index], NodeArena::Of(this));
}

} // namespace ombparser
