#include <ombDB2Parser/Token.h>

#include <ombDB2Parser/Reduction.h>

namespace ombparser {

Token::Token() = default;

SymbolTypeConstants Token::Kind() const
{
    return m_parentSymbol ? m_parentSymbol->Kind() : SymbolTypeError;
}

std::u16string Token::Name() const
{
    return m_parentSymbol ? m_parentSymbol->Name() : std::u16string();
}

int16_t Token::TableIndex() const
{
    return m_parentSymbol ? m_parentSymbol->TableIndex() : int16_t(-1);
}

std::u16string Token::Text() const
{
    return m_parentSymbol ? m_parentSymbol->Text() : std::u16string();
}

std::u16string Token::DataText() const
{
    if (const auto *text = std::any_cast<std::u16string>(&m_data))
        return *text;
    return {};
}

std::shared_ptr<Reduction> Token::DataReduction() const
{
    if (const auto *red = std::any_cast<std::shared_ptr<Reduction>>(&m_data))
        return *red;
    return nullptr;
}

} // namespace ombparser
