/*
 * Builds the display text of a grammar symbol from its kind. Nonterminals go in angle brackets,
 * terminals are written as quoted literals, and every other kind goes in parentheses.
 */
#include <ombDB2Parser/Symbol.h>

namespace ombparser {

Symbol::Symbol() = default;

std::u16string Symbol::Text() const
{
    switch (m_kind) {
    case SymbolTypeNonterminal:
        return u"<" + m_name + u">";
    case SymbolTypeTerminal:
        return QuoteLiteral(m_name);
    default:
        return u"(" + m_name + u")";
    }
}

std::u16string Symbol::QuoteLiteral(const std::u16string &source)
{
    static const std::u16string special = u"|-+*?()[]{}<>!";
    std::u16string out;
    out.reserve(source.size() + 4);
    // A single quote is doubled, and a double quote or any special character is wrapped in single
    // quotes. For example, a+b becomes a'+'b and it's becomes it''s.
    for (char16_t c : source) {
        if (c == u'\'') {
            out += u"''";
        } else if (c == u'"' || special.find(c) != std::u16string::npos) {
            out += u'\'';
            out += c;
            out += u'\'';
        } else {
            out += c;
        }
    }
    return out;
}

} // namespace ombparser
