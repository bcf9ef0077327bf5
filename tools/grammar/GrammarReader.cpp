/*
 * Turns grammar source text into a GrammarDefinition in two passes. A Lexer splits the text into
 * tokens that carry their line numbers and ends the list with a Newline and an End token. A Parser
 * then walks those tokens one declaration at a time. Line breaks end declarations. The exception
 * is a following line that opens with |, + or -, a case atLineEnd handles for every construct. The
 * Parser starts from a table of predefined character sets, and every error is thrown as a
 * GrammarError holding the line it was found on.
 */
#include "GrammarReader.h"

#include <algorithm>
#include <cctype>
#include <fstream>
#include <sstream>

namespace omb::grammar {

// True when the expression matches one fixed string apart from letter case. That means a Chars
// node holding one character, or a two-element set equal to caseClosed() of its first character,
// or a Concat made only of such nodes. Every other kind returns false.
bool Regex::isFixedText() const
{
    switch (kind) {
    case Kind::Chars:
        // One character, or the two cases of one letter.
        return chars.size() == 1
            || (chars.size() == 2 && CharSet::single(chars.ranges().front().first).caseClosed() == chars);
    case Kind::Concat:
        for (const Regex &c : children) {
            if (!c.isFixedText())
                return false;
        }
        return true;
    default:
        return false;
    }
}

// The name is matched case-insensitively, byte by byte, through std::tolower on unsigned values,
// so only single-byte letters fold. The first matching key in iteration order wins, and fallback
// is returned when none matches.
std::string GrammarDefinition::parameter(const std::string &name, const std::string &fallback) const
{
    for (const auto &[key, value] : parameters) {
        if (key.size() == name.size()) {
            bool same = true;
            for (std::size_t i = 0; i < key.size() && same; ++i)
                same = std::tolower(static_cast<unsigned char>(key[i]))
                    == std::tolower(static_cast<unsigned char>(name[i]));
            if (same)
                return value;
        }
    }
    return fallback;
}

namespace {

// Param is "quoted", SetName and SetCode come from {...}, Nonterminal from <...>, Literal from
// '...', Chars from [...], Annotation from %letters.
enum class Tok { Param, SetName, SetCode, Nonterminal, Literal, Chars, Word, Annotation, Op, Newline, End };

struct Token
{
    Tok type = Tok::End;
    std::string text; // names without their brackets, literal text unescaped, operators as written
    // Inclusive code-point bounds, set only for SetCode; a single code gives from == to.
    char32_t from = 0, to = 0; // Tok::SetCode
    int line = 0;
};

// UTF-8 decoding of one code point; the grammar source is UTF-8.
char32_t decodeUtf8(const std::string &s, std::size_t &i)
{
    // The lead byte decides the continuation count (>= 0xF0 three, >= 0xE0 two, otherwise one),
    // and 0x3F >> extra keeps its payload bits. Example: C3 A9 gives extra 1, cp = 0xC3 & 0x1F =
    // 3, then (3 << 6) | 0x29 = 0xE9. A truncated sequence stops at the string's end.
    unsigned char c = static_cast<unsigned char>(s[i++]);
    if (c < 0x80)
        return c;
    int extra = c >= 0xF0 ? 3 : c >= 0xE0 ? 2 : 1;
    char32_t cp = c & (0x3F >> extra);
    for (int k = 0; k < extra && i < s.size(); ++k)
        cp = (cp << 6) | (static_cast<unsigned char>(s[i++]) & 0x3F);
    return cp;
}

// Each code point from pos onward becomes a one-element range, so [a-z] yields only a, - and z,
// never a range.
CharSet textChars(const std::string &text, std::size_t pos)
{
    CharSet set;
    while (pos < text.size()) {
        char32_t c = decodeUtf8(text, pos);
        set.add(c, c);
    }
    return set;
}

// Bytes >= 0x80 count as word characters, so UTF-8 text inside a bare name stays in one Word
// token.
bool isWordChar(char c)
{
    return std::isalnum(static_cast<unsigned char>(c)) || c == '_' || c == '.' || c == '-'
        || static_cast<unsigned char>(c) >= 0x80;
}

// Holds a reference to the source text, which must outlive run().
class Lexer
{
public:
    explicit Lexer(const std::string &text)
        : m_text(text)
    {
    }

    std::vector<Token> run()
    {
        std::vector<Token> out;
        while (m_pos < m_text.size()) {
            char c = m_text[m_pos];
            if (c == '\n') {
                // Line breaks become tokens because the parser uses them to end declarations.
                out.push_back({ Tok::Newline, "", 0, 0, m_line });
                ++m_line;
                ++m_pos;
            } else if (c == ' ' || c == '\t' || c == '\r') {
                ++m_pos;
            } else if (c == '!') {
                skipComment();
            } else if (c == '"') {
                out.push_back(delimited(Tok::Param, '"'));
            } else if (c == '<' && looksLikeNonterminal()) {
                out.push_back(delimited(Tok::Nonterminal, '>'));
            } else if (c == '{') {
                out.push_back(setName());
            } else if (c == '[') {
                out.push_back(chars());
            } else if (c == '\'') {
                out.push_back(literal());
            } else if (c == '%') {
                // Only letters are read, so a lone % gives an empty annotation, which
                // ruleDeclaration rejects.
                std::size_t start = ++m_pos;
                while (m_pos < m_text.size() && std::isalpha(static_cast<unsigned char>(m_text[m_pos])))
                    ++m_pos;
                out.push_back({ Tok::Annotation, m_text.substr(start, m_pos - start), 0, 0, m_line });
            } else if (m_text.compare(m_pos, 3, "::=") == 0) {
                out.push_back({ Tok::Op, "::=", 0, 0, m_line });
                m_pos += 3;
            } else if (std::string("=|+-*?()").find(c) != std::string::npos
                && !(c == '-' && m_pos + 1 < m_text.size() && isWordChar(m_text[m_pos + 1]) && startsWord())) {
                out.push_back({ Tok::Op, std::string(1, c), 0, 0, m_line });
                ++m_pos;
            } else if (isWordChar(c)) {
                std::size_t start = m_pos;
                while (m_pos < m_text.size() && isWordChar(m_text[m_pos]))
                    ++m_pos;
                out.push_back({ Tok::Word, m_text.substr(start, m_pos - start), 0, 0, m_line });
            } else {
                throw GrammarError(std::string("unexpected character '") + c + "'", m_line);
            }
        }
        // The closing Newline and End let atLineEnd finish the last declaration, and give peek a
        // token to clamp to.
        out.push_back({ Tok::Newline, "", 0, 0, m_line });
        out.push_back({ Tok::End, "", 0, 0, m_line });
        return out;
    }

private:
    // A '-' glued to a following word is part of a word only after another word character
    // (names such as Comment-Line); standing alone it is the set difference.
    bool startsWord() const { return m_pos > 0 && isWordChar(m_text[m_pos - 1]); }

    bool looksLikeNonterminal() const
    {
        std::size_t end = m_text.find_first_of(">\n", m_pos + 1);
        return end != std::string::npos && m_text[end] == '>' && end > m_pos + 1;
    }

    // A block comment ends at the first "*!". Its newlines are counted for line numbers but emit
    // no Newline token, so a declaration continues across it. A line comment stops before its
    // newline, which still ends the declaration.
    void skipComment()
    {
        if (m_text.compare(m_pos, 2, "!*") == 0) {
            std::size_t end = m_text.find("*!", m_pos + 2);
            if (end == std::string::npos)
                throw GrammarError("block comment without end", m_line);
            for (std::size_t i = m_pos; i < end; ++i) {
                if (m_text[i] == '\n')
                    ++m_line;
            }
            m_pos = end + 2;
            return;
        }
        while (m_pos < m_text.size() && m_text[m_pos] != '\n')
            ++m_pos;
    }

    Token delimited(Tok type, char close)
    {
        // The text between the opener and close is taken as written, with no escapes; the close
        // must appear before the next newline.
        std::size_t start = ++m_pos;
        std::size_t end = m_text.find(close, start);
        if (end == std::string::npos || m_text.find('\n', start) < end)
            throw GrammarError(std::string("missing ") + close, m_line);
        m_pos = end + 1;
        return { type, m_text.substr(start, end - start), 0, 0, m_line };
    }

    // Every exception std::stoul throws, such as invalid_argument or out_of_range, becomes a
    // GrammarError for the line.
    static char32_t codeValue(const std::string &s, int line)
    {
        // #65 decimal or &41 hexadecimal
        if (s.size() < 2 || (s[0] != '#' && s[0] != '&'))
            throw GrammarError("bad character code " + s, line);
        try {
            return static_cast<char32_t>(std::stoul(s.substr(1), nullptr, s[0] == '#' ? 10 : 16));
        } catch (const std::exception &) {
            throw GrammarError("bad character code " + s, line);
        }
    }

    // {#65..#90} gives from 65 and to 90, and {&41} gives 0x41 for both. Any other name stays a
    // SetName, resolved by the parser when used.
    Token setName()
    {
        Token t = delimited(Tok::SetName, '}');
        if (!t.text.empty() && (t.text[0] == '#' || t.text[0] == '&')) {
            t.type = Tok::SetCode;
            std::size_t dots = t.text.find("..");
            t.from = codeValue(t.text.substr(0, dots), t.line);
            t.to = dots == std::string::npos ? t.from : codeValue(t.text.substr(dots + 2), t.line);
            if (t.to < t.from)
                throw GrammarError("empty character range {" + t.text + "}", t.line);
        }
        return t;
    }

    // \t, \n and \r become control characters, and any other escaped byte is kept as itself, so \]
    // puts ']' in the set. Bytes stay raw UTF-8 until textChars decodes them.
    Token chars()
    {
        std::string raw;
        ++m_pos;
        while (true) {
            if (m_pos >= m_text.size() || m_text[m_pos] == '\n')
                throw GrammarError("missing ]", m_line);
            char c = m_text[m_pos++];
            if (c == ']')
                break;
            if (c == '\\' && m_pos < m_text.size()) {
                char e = m_text[m_pos++];
                raw += e == 't' ? '\t' : e == 'n' ? '\n' : e == 'r' ? '\r' : e;
                continue;
            }
            raw += c;
        }
        return { Tok::Chars, raw, 0, 0, m_line };
    }

    // A doubled quote inside the literal stands for one quote, so 'it''s' gives it's. An empty
    // literal '' gets through here; regexAtom and ruleDeclaration reject it.
    Token literal()
    {
        std::string value;
        ++m_pos;
        while (true) {
            if (m_pos >= m_text.size() || m_text[m_pos] == '\n')
                throw GrammarError("missing closing quote", m_line);
            char c = m_text[m_pos++];
            if (c == '\'') {
                if (m_pos < m_text.size() && m_text[m_pos] == '\'') {
                    value += '\'';
                    ++m_pos;
                    continue;
                }
                break;
            }
            value += c;
        }
        return { Tok::Literal, value, 0, 0, m_line };
    }

    const std::string &m_text;
    std::size_t m_pos = 0;
    int m_line = 1;
};

// Owns the token list. It fills m_def as declarations are read and moves it out at the end, so
// run() is meant to be called once.
class Parser
{
public:
    explicit Parser(std::vector<Token> tokens)
        : m_tokens(std::move(tokens))
    {
        predefineSets();
    }

    GrammarDefinition run()
    {
        while (peek().type != Tok::End) {
            if (peek().type == Tok::Newline) {
                ++m_pos;
                continue;
            }
            declaration();
        }
        return std::move(m_def);
    }

private:
    // These entries go in before any declaration, and a set declaration of the same name replaces
    // one. Letter is ASCII only; Printable is 32 to 126 plus 0xA0 to 0xFF.
    void predefineSets()
    {
        auto &s = m_def.sets;
        s["All"] = CharSet::all();
        s["Digit"] = CharSet::range('0', '9');
        s["Number"] = s["Digit"];
        s["Letter"] = CharSet::range('A', 'Z');
        s["Letter"].add('a', 'z');
        s["AlphaNumeric"] = s["Letter"];
        s["AlphaNumeric"].add(s["Digit"]);
        s["HT"] = CharSet::single(9);
        s["LF"] = CharSet::single(10);
        s["VT"] = CharSet::single(11);
        s["FF"] = CharSet::single(12);
        s["CR"] = CharSet::single(13);
        s["Space"] = CharSet::single(32);
        s["NBSP"] = CharSet::single(0xA0);
        s["Whitespace"] = CharSet::range(9, 13);
        s["Whitespace"].add(32, 32);
        s["Whitespace"].add(0xA0, 0xA0);
        s["Printable"] = CharSet::range(32, 126);
        s["Printable"].add(0xA0, 0xFF);
    }

    // Reads past the end return the final End token; next() does no such clamping.
    const Token &peek(std::size_t ahead = 0) const { return m_tokens[std::min(m_pos + ahead, m_tokens.size() - 1)]; }
    const Token &next() { return m_tokens[m_pos++]; }

    // A line break ends a declaration unless the next line starts with | + or -.
    bool atLineEnd()
    {
        // Blank lines before a continuation line are skipped as well. When the next real token
        // does not continue, m_pos stays on the Newline, which run() later skips. This call
        // therefore moves the position whenever it joins lines.
        while (peek().type == Tok::Newline) {
            std::size_t k = m_pos;
            while (m_tokens[k].type == Tok::Newline)
                ++k;
            const Token &t = m_tokens[k];
            if (t.type == Tok::Op && (t.text == "|" || t.text == "+" || t.text == "-"))
                m_pos = k;
            else
                return true;
        }
        return peek().type == Tok::End;
    }

    void expectOp(const std::string &op)
    {
        const Token &t = next();
        if (t.type != Tok::Op || t.text != op)
            throw GrammarError("expected " + op, t.line);
    }

    void declaration()
    {
        // The reference stays valid because m_tokens is never changed while parsing.
        const Token &first = peek();
        switch (first.type) {
        case Tok::Param: {
            next();
            expectOp("=");
            // Tokens are joined with single spaces, so "Start Symbol" = <Program> stores Program,
            // the name without brackets. A repeated parameter name overwrites the earlier value.
            std::string value;
            while (!atLineEnd()) {
                const Token &t = next();
                if (!value.empty())
                    value += ' ';
                value += t.text;
            }
            m_def.parameters[first.text] = value;
            break;
        }
        case Tok::SetName: {
            next();
            expectOp("=");
            CharSet set = setExpression();
            m_def.sets[first.text] = set;
            break;
        }
        case Tok::Nonterminal:
            ruleDeclaration();
            break;
        case Tok::Word:
        case Tok::Literal: {
            // A terminal's name can span several words or literals, joined by spaces.
            std::string name;
            int line = first.line;
            while (peek().type == Tok::Word || peek().type == Tok::Literal) {
                if (!name.empty())
                    name += ' ';
                name += next().text;
            }
            expectOp("=");
            int depth = 0;
            TerminalDefinition term { name, regexAlternation(depth), line };
            // An unmatched ')' stops the regular expression without being consumed, so it is
            // reported here.
            if (!atLineEnd())
                throw GrammarError("unexpected text after the definition of " + name, peek().line);
            m_def.terminals.push_back(std::move(term));
            break;
        }
        default:
            throw GrammarError("a declaration must start with a parameter, set, terminal or rule", first.line);
        }
    }

    CharSet setOperand()
    {
        const Token &t = next();
        switch (t.type) {
        case Tok::SetName: {
            // Sets are looked up when used, so a set must be declared before anything that refers
            // to it. Its value is copied at that point.
            auto it = m_def.sets.find(t.text);
            if (it == m_def.sets.end())
                throw GrammarError("unknown set {" + t.text + "}", t.line);
            return it->second;
        }
        case Tok::SetCode:
            return CharSet::range(t.from, t.to);
        case Tok::Chars:
        case Tok::Literal:
            // In a set expression, quoted text and [chars] both mean the set of their code points,
            // so 'abc' is {a, b, c}.
            return textChars(t.text, 0);
        default:
            throw GrammarError("expected a set", t.line);
        }
    }

    CharSet setExpression()
    {
        CharSet set = setOperand();
        // Operators apply strictly left to right: {A} + {B} - {C} is (A with B) without C, and
        // [abc] - [b] leaves a and c.
        while (!atLineEnd()) {
            const Token &op = next();
            if (op.type != Tok::Op || (op.text != "+" && op.text != "-"))
                throw GrammarError("expected + or - in a set definition", op.line);
            CharSet operand = setOperand();
            if (op.text == "+")
                set.add(operand);
            else
                set.subtract(operand);
        }
        return set;
    }

    bool regexStops()
    {
        if (atLineEnd())
            return true;
        const Token &t = peek();
        // A concatenation ends at the line's end, at '|' or at ')'; the caller decides what each
        // one means.
        return t.type == Tok::Op && (t.text == "|" || t.text == ")");
    }

    // Every level of a regular expression costs stack in the reader and in every
    // later pass over it, so the levels are counted and limited. depth is set to
    // the number of levels of the returned expression.
    static void checkDepth(int depth, int line)
    {
        if (depth > GrammarReader::MaxRegexDepth)
            throw GrammarError(
                "regular expression nested deeper than " + std::to_string(GrammarReader::MaxRegexDepth) + " levels",
                line);
    }

    // A single alternative is returned unwrapped and adds no level. Example: a|bc has child depths
    // 1 and 2 (bc is a Concat), so the result has depth 3. Alternatives may continue onto lines
    // starting with |.
    Regex regexAlternation(int &depth)
    {
        Regex alt { Regex::Kind::Alternation, {}, {} };
        alt.children.push_back(regexConcat(depth));
        int childDepth = 0;
        while (!atLineEnd() && peek().type == Tok::Op && peek().text == "|") {
            next();
            alt.children.push_back(regexConcat(childDepth));
            depth = std::max(depth, childDepth);
        }
        if (alt.children.size() == 1)
            return std::move(alt.children.front());
        checkDepth(++depth, peek().line);
        return alt;
    }

    Regex regexConcat(int &depth)
    {
        Regex cat { Regex::Kind::Concat, {}, {} };
        depth = 0;
        while (!regexStops()) {
            int childDepth = 0;
            cat.children.push_back(regexPostfix(childDepth));
            depth = std::max(depth, childDepth);
        }
        // Raised for empty alternatives such as a||b, (a|) or () and for a terminal with nothing
        // after '='.
        if (cat.children.empty())
            throw GrammarError("empty regular expression", peek().line);
        if (cat.children.size() == 1)
            return std::move(cat.children.front());
        checkDepth(++depth, peek().line);
        return cat;
    }

    // Each operator wraps the result, adding one level, so a*? is Optional(Star(a)) with depth 3.
    // The limit is checked before each wrap.
    Regex regexPostfix(int &depth)
    {
        Regex r = regexAtom(depth);
        while (peek().type == Tok::Op && (peek().text == "*" || peek().text == "+" || peek().text == "?")) {
            checkDepth(++depth, peek().line);
            const std::string op = next().text;
            Regex wrapped { op == "*" ? Regex::Kind::Star
                    : op == "+"       ? Regex::Kind::Plus
                                      : Regex::Kind::Optional,
                {}, {} };
            wrapped.children.push_back(std::move(r));
            r = std::move(wrapped);
        }
        return r;
    }

    Regex regexAtom(int &depth)
    {
        const Token &t = peek();
        // Single-character atoms and sets have depth 1; this is the base the other levels build
        // on.
        depth = 1;
        if (t.type == Tok::Op && t.text == "(") {
            // Parentheses add no level to the expression but one to the reader's
            // recursion, so they are limited on their own.
            checkDepth(++m_parens, t.line);
            next();
            // The inner depth passes through unchanged, so ((a)) has depth 1.
            Regex inner = regexAlternation(depth);
            expectOp(")");
            --m_parens;
            return inner;
        }
        if (t.type == Tok::Literal || t.type == Tok::Word) {
            next();
            if (t.text.empty())
                throw GrammarError("empty literal in a regular expression", t.line);
            Regex cat { Regex::Kind::Concat, {}, {} };
            std::size_t i = 0;
            // Quoted text and bare words both split into one exact Chars node per code point.
            while (i < t.text.size()) {
                char32_t c = decodeUtf8(t.text, i);
                cat.children.push_back(Regex { Regex::Kind::Chars, CharSet::single(c), {} });
            }
            if (cat.children.size() == 1)
                return std::move(cat.children.front());
            // Several characters form a Concat over leaves, two levels.
            depth = 2;
            return cat;
        }
        if (t.type == Tok::SetName || t.type == Tok::SetCode || t.type == Tok::Chars)
            return Regex { Regex::Kind::Chars, setOperand(), {} };
        throw GrammarError("unexpected token in a regular expression: " + t.text, t.line);
    }

    void ruleDeclaration()
    {
        const Token &head = next();
        expectOp("::=");
        while (true) {
            // Each alternative becomes its own RuleDefinition with the same head. One with no
            // items, as in <A> ::= | <B>, is an empty rule.
            RuleDefinition rule { head.text, {}, false, peek().line };
            while (!atLineEnd() && !(peek().type == Tok::Op && peek().text == "|")) {
                const Token &t = next();
                switch (t.type) {
                case Tok::Nonterminal:
                    rule.items.push_back({ t.text, true });
                    break;
                case Tok::Word:
                case Tok::Literal:
                    if (t.text.empty())
                        throw GrammarError("empty terminal in a rule", t.line);
                    rule.items.push_back({ t.text, false });
                    break;
                case Tok::Annotation:
                    // %prefer may stand anywhere in an alternative and only marks it preferred.
                    if (t.text != "prefer")
                        throw GrammarError("unknown annotation %" + t.text, t.line);
                    rule.preferred = true;
                    break;
                default:
                    throw GrammarError("unexpected token in a rule: " + t.text, t.line);
                }
            }
            m_def.rules.push_back(std::move(rule));
            if (atLineEnd())
                break;
            next(); // |
        }
    }

    std::vector<Token> m_tokens;
    std::size_t m_pos = 0;
    int m_parens = 0;
    GrammarDefinition m_def;
};

} // namespace

GrammarDefinition GrammarReader::read(const std::string &text)
{
    // The temporary text argument outlives the Lexer's reference to it, since both last until the
    // full expression ends.
    return Parser(Lexer(text).run()).run();
}

GrammarDefinition GrammarReader::readFile(const std::string &path)
{
    // Binary mode passes bytes through unchanged; the lexer skips any '\r' of CRLF endings.
    std::ifstream in(path, std::ios::binary);
    if (!in)
        throw GrammarError("cannot open " + path);
    std::ostringstream buf;
    buf << in.rdbuf();
    return read(buf.str());
}

} // namespace omb::grammar
