#include "Reduction.h"

Reduction::Reduction() = default;

// A tree of a long left- or right-recursive list is as deep as the list is long;
// releasing it recursively would overflow the stack, so subtrees that nobody
// else holds are taken apart level by level here.
Reduction::~Reduction()
{
    // Subtrees taken apart below arrive here empty: only the root of a release
    // needs the list.
    if (m_tokens.empty())
        return;
    std::vector<std::shared_ptr<Token>> pending(std::make_move_iterator(m_tokens.begin()),
                                                std::make_move_iterator(m_tokens.end()));
    m_tokens.clear();
    while (!pending.empty()) {
        std::shared_ptr<Token> token = std::move(pending.back());
        pending.pop_back();
        if (!token || token.use_count() != 1)
            continue;
        auto *child = std::any_cast<std::shared_ptr<Reduction>>(&token->m_data);
        if (!child || !*child || child->use_count() != 1)
            continue;
        for (auto &t : (*child)->m_tokens)
            pending.push_back(std::move(t));
        (*child)->m_tokens.clear();
    }
}

int16_t Reduction::TokenCount() const
{
    return static_cast<int16_t>(m_tokens.size());
}

std::shared_ptr<Token> Reduction::Tokens(int16_t index) const
{
    if (index < 0 || static_cast<size_t>(index) >= m_tokens.size())
        return nullptr;
    return m_tokens[static_cast<size_t>(index)];
}

void Reduction::SetTokenCount(int16_t count)
{
    m_tokens.resize(count > 0 ? static_cast<size_t>(count) : 0);
}

void Reduction::SetToken(int16_t index, std::shared_ptr<Token> token)
{
    if (index < 0 || static_cast<size_t>(index) >= m_tokens.size())
        return;
    m_tokens[static_cast<size_t>(index)] = std::move(token);
}
