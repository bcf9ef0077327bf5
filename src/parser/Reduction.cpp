#include <ombDB2Parser/Reduction.h>

#include "NodeArena.h"

namespace ombparser {

Reduction::Reduction() = default;

// A tree of a long left- or right-recursive list is as deep as the list is long;
// releasing it recursively would overflow the stack, so subtrees that nobody
// else holds are taken apart level by level here.
Reduction::~Reduction()
{
    // Subtrees taken apart below arrive here empty: only the root of a release
    // needs the list.
    if (m_tokenCount == 0)
        return;
    std::vector<std::shared_ptr<Token>> pending;
    TakeTokens(pending);
    while (!pending.empty()) {
        std::shared_ptr<Token> token = std::move(pending.back());
        pending.pop_back();
        if (!token || token.use_count() != 1)
            continue;
        auto *child = token->ReductionSlot();
        if (!child || !*child || child->use_count() != 1)
            continue;
        (*child)->TakeTokens(pending);
    }
}

void Reduction::TakeTokens(std::vector<std::shared_ptr<Token>> &out)
{
    for (int16_t i = 0; i < m_tokenCount; ++i)
        out.push_back(std::move(m_tokens[i]));
    FreeTokens();
}

void Reduction::FreeTokens()
{
    if (!m_tokens)
        return;
    for (int16_t i = 0; i < m_tokenCount; ++i)
        m_tokens[i].~shared_ptr();
    NodeArena::ReleaseAt(m_tokens);
    m_tokens = nullptr;
    m_tokenCount = 0;
}

int16_t Reduction::TokenCount() const
{
    return m_tokenCount;
}

std::shared_ptr<Token> Reduction::Tokens(int16_t index) const
{
    if (index < 0 || index >= m_tokenCount)
        return nullptr;
    return m_tokens[index];
}

} // namespace ombparser
