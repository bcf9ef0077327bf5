/*
 * Declares a stack of shared token handles, with index 0 at the bottom, kept in a vector that
 * GOLDParser can also size directly through the private Resize.
 */
#pragma once

#include "OmbParserGlobal.h"
#include "Token.h"

#include <cstdint>
#include <memory>
#include <vector>

namespace ombparser {

class GOLDParser;

// Tokens with index 0 at the bottom.
class OMB_PARSER_EXPORT TokenStack
{
public:
    void Clear();
    int32_t Count() const;
    std::shared_ptr<Token> Member(int32_t index) const;
    void SetMember(int32_t index, std::shared_ptr<Token> token);
    void Push(std::shared_ptr<Token> token);
    std::shared_ptr<Token> Pop();
    std::shared_ptr<Token> Top() const;

private:
    friend class GOLDParser;
    void Resize(int32_t count);

    std::vector<std::shared_ptr<Token>> m_items;
};

} // namespace ombparser
