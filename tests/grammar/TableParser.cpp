/*
 * Runs a table-driven scanner and LALR parser over UTF-16 text, using the tables held in m_t.
 * scan() takes the longest DFA match at a position, and tokenize() repeats it to the end of input.
 * parse() feeds scanned tokens to a shift-reduce loop that drops kind 2 tokens, skips nested block
 * comments and line comments while counting lines, and on accept returns the Reduction tree it
 * built. Failures come back in the Outcome as lexical, syntax, comment or internal errors, and a
 * syntax error also lists the symbols the state would take.
 */
#include "TableParser.h"

namespace {
// Uppercases ASCII a–z and Latin-1 0xE0–0xFE except 0xF7 by subtracting 32, so 0x61 'a' becomes
// 0x41 'A' and 0xE9 becomes 0xC9; everything else, 0xFF included, is returned unchanged.
char16_t fold(char16_t c)
{
    if ((c >= 'a' && c <= 'z') || (c >= 0xE0 && c <= 0xFE && c != 0xF7))
        return static_cast<char16_t>(c - 32);
    return c;
}
} // namespace

bool TableParser::inSet(int set, char16_t c) const
{
    // An edge whose set index is out of range never matches, so the DFA walk stops there.
    if (set < 0 || set >= static_cast<int>(m_t.charSets.size()))
        return false;
    const std::u16string &s = m_t.charSets[set];
    if (m_t.caseSensitive)
        return s.find(c) != std::u16string::npos;
    // Without case sensitivity, members are compared in folded form, so a set holding 'S' also
    // matches 's'.
    for (char16_t x : s) {
        if (fold(x) == fold(c))
            return true;
    }
    return false;
}

std::pair<int, std::u16string> TableParser::scan(const std::u16string &text, std::size_t &pos) const
{
    int endSym = -1, errSym = -1;
    for (std::size_t i = 0; i < m_t.symbols.size(); ++i) {
        if (m_t.symbols[i].kind == 3)
            endSym = static_cast<int>(i);
        if (m_t.symbols[i].kind == 7)
            errSym = static_cast<int>(i);
    }
    if (pos >= text.size())
        return { endSym, u"" };
    int state = m_t.initialDfa;
    int acceptSym = -1;
    std::size_t acceptLen = 0;
    // Walks the DFA one character at a time until no edge matches or the text ends, remembering
    // the last accepting state. This makes the token the longest match: if states accept at
    // lengths 2 and 3 and the walk dies at 5, three characters are taken.
    for (std::size_t len = 1;; ++len) {
        if (pos + len - 1 >= text.size())
            break;
        const char16_t c = text[pos + len - 1];
        int target = -1;
        for (const auto &e : m_t.dfa[state].edges) {
            if (inSet(e.charSet, c)) {
                target = e.target;
                break;
            }
        }
        if (target < 0)
            break;
        state = target;
        if (m_t.dfa[state].acceptSymbol >= 0) {
            acceptSym = m_t.dfa[state].acceptSymbol;
            acceptLen = len;
        }
    }
    // With no accepting state reached, one character is consumed as an error token so the caller
    // always moves forward.
    if (acceptSym < 0) {
        std::u16string one = text.substr(pos, 1);
        ++pos;
        return { errSym, one };
    }
    std::u16string data = text.substr(pos, acceptLen);
    pos += acceptLen;
    return { acceptSym, data };
}

std::vector<std::pair<int, std::u16string>> TableParser::tokenize(const std::u16string &text) const
{
    std::vector<std::pair<int, std::u16string>> out;
    std::size_t pos = 0;
    // Ends only when scan returns a kind 3 symbol, which it does once pos reaches the end of the
    // text.
    while (true) {
        out.push_back(scan(text, pos));
        if (m_t.symbols[out.back().first].kind == 3)
            return out;
    }
}

TableParser::Outcome TableParser::parse(const std::u16string &text, bool trim) const
{
    Outcome o;
    struct Entry
    {
        Token token;
        int state;
    };
    std::vector<Entry> stack { { Token { m_t.startSymbol, u"", nullptr }, m_t.initialLalr } };
    int state = m_t.initialLalr;
    std::size_t pos = 0;
    int depth = 0;
    bool haveToken = false;
    Token input;
    auto countLines = [&](const std::u16string &data) {
        for (char16_t c : data) {
            if (c == u'\r')
                ++o.line;
        }
    };
    while (true) {
        if (!haveToken) {
            auto [sym, data] = scan(text, pos);
            // Carriage returns are counted in every scanned token before any filtering, so those
            // inside comments and dropped tokens still count; a lone LF does not.
            countLines(data);
            const int kind = m_t.symbols[sym].kind;
            if (kind == 2)
                continue;
            input = Token { sym, data, nullptr };
            haveToken = true;
            if (kind == 6 || kind == 4 || depth > 0) {
                // handled below
            }
        }
        const int kind = m_t.symbols[input.symbol].kind;
        // Inside a block comment every token is discarded, even an error token such as a stray
        // apostrophe. Kind 4 and kind 5 tokens move the depth up and down, and reaching the end of
        // text here is a comment error.
        if (depth > 0) {
            haveToken = false;
            if (kind == 3) {
                o.result = Result::CommentError;
                return o;
            }
            if (kind == 4)
                ++depth;
            else if (kind == 5)
                --depth;
            continue;
        }
        if (kind == 4) {
            ++depth;
            haveToken = false;
            continue;
        }
        if (kind == 6) {
            haveToken = false;
            // The rest of the line and its line break (any pair of CR/LF counts as one).
            while (pos < text.size() && text[pos] != u'\r' && text[pos] != u'\n')
                ++pos;
            if (pos < text.size()) {
                const char16_t first = text[pos++];
                (void)first;
                if (pos < text.size() && (text[pos] == u'\r' || text[pos] == u'\n'))
                    ++pos;
            }
            // Counted even when the comment runs to the end of the text with no line break.
            ++o.line;
            continue;
        }
        if (kind == 7) {
            o.result = Result::LexicalError;
            o.errorToken = input.text;
            o.errorSymbol = input.symbol;
            return o;
        }
        const CgtTables::Action *action = nullptr;
        for (const auto &a : m_t.lalr[state]) {
            if (a.symbol == input.symbol) {
                action = &a;
                break;
            }
        }
        if (!action) {
            o.result = Result::SyntaxError;
            o.errorToken = input.text;
            o.errorSymbol = input.symbol;
            // Expected symbols are those of kind 1 or kind 3 that have an action in this state.
            for (const auto &a : m_t.lalr[state]) {
                const int k = m_t.symbols[a.symbol].kind;
                if (k == 1 || k == 3)
                    o.expected.push_back(a.symbol);
            }
            return o;
        }
        switch (action->action) {
        case 4:
            o.result = Result::Accept;
            o.root = stack.back().token.reduction;
            return o;
        case 1:
            state = action->value;
            stack.push_back({ input, state });
            haveToken = false;
            break;
        case 2: {
            const CgtTables::Rule &rule = m_t.rules[action->value];
            Token head;
            // With trim, a rule whose single right-hand symbol is kind 0 relabels the child token
            // with the rule head instead of building a node, so no Reduction is added and
            // reductions is not incremented.
            if (trim && rule.rhs.size() == 1 && m_t.symbols[rule.rhs[0]].kind == 0) {
                head = stack.back().token;
                stack.pop_back();
                head.symbol = rule.head;
            } else {
                auto red = std::make_shared<Reduction>();
                red->rule = action->value;
                red->tokens.resize(rule.rhs.size());
                // Pops in reverse so that tokens[0] holds the leftmost right-hand symbol.
                for (std::size_t k = rule.rhs.size(); k-- > 0;) {
                    red->tokens[k] = stack.back().token;
                    stack.pop_back();
                }
                head = Token { rule.head, u"", red };
                ++o.reductions;
            }
            // The goto is looked up in the state left on top after popping; a missing entry, or
            // one that is not action 3, ends with InternalError.
            const int uncovered = stack.back().state;
            int next = -1;
            for (const auto &a : m_t.lalr[uncovered]) {
                if (a.symbol == rule.head) {
                    next = a.action == 3 ? a.value : -2;
                    break;
                }
            }
            if (next < 0) {
                o.result = Result::InternalError;
                return o;
            }
            state = next;
            stack.push_back({ head, state });
            break;
        }
        default:
            o.result = Result::InternalError;
            return o;
        }
    }
}
