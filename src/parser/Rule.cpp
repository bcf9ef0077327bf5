/*
 * Grammar rule with a head symbol and a right-hand list of symbols, written out as "<Head> ::= a b
 * c".
 */
#include <ombDB2Parser/Rule.h>

namespace ombparser {

Rule::Rule() = default;

int16_t Rule::SymbolCount() const
{
    // The list count is narrowed to int16_t.
    return static_cast<int16_t>(m_symbols.Count());
}

std::shared_ptr<Symbol> Rule::Symbols(int16_t index) const
{
    return m_symbols.Member(index);
}

std::u16string Rule::Text() const
{
    return HeadText() + u" ::= " + DefinitionText();
}

bool Rule::IsSingleNonterminal() const
{
    // True only when the right side is exactly one nonterminal.
    if (m_symbols.Count() != 1)
        return false;
    const Symbol *s = m_symbols.Get(0);
    return s && s->Kind() == SymbolTypeNonterminal;
}

std::u16string Rule::HeadText() const
{
    // A rule without a head shows as "<>".
    return u"<" + (m_head ? m_head->Name() : std::u16string()) + u">";
}

std::u16string Rule::DefinitionText() const
{
    std::u16string out;
    for (int32_t i = 0; i < m_symbols.Count(); ++i) {
        const auto s = m_symbols.Member(i);
        if (s)
            out += s->Text();
        // A space follows every position, even a null symbol, and the trailing spaces are trimmed,
        // so a rule with no symbols gives empty text and Text ends in " ::= ".
        out += u' ';
    }
    while (!out.empty() && out.back() == u' ')
        out.pop_back();
    return out;
}

} // namespace ombparser
