/*
 * Test helpers that drive a GOLDParser and turn what it reports into strings, so a test can
 * compare a whole run with one expected list. trace records each Parse answer until the parser
 * accepts or fails. tokens reads a text as a plain token stream by popping each token off the
 * input before the grammar can act on it. tree and expectedNames render a finished reduction and
 * the expected-token list after a syntax error. All parser text goes through u8 to become UTF-8.
 */
#include "ParserTestUtil.h"

using namespace ombparser;

std::vector<std::string> trace(GOLDParser &parser, int maxCalls)
{
    std::vector<std::string> out;
    // Token reads and reductions keep the loop going, and every other listed message is final and
    // returns at once; a message the switch does not list records nothing and the loop goes on.
    for (int i = 0; i < maxCalls; ++i) {
        const GPMessageConstants m = parser.Parse();
        switch (m) {
        case gpMsgTokenRead: {
            const auto t = parser.CurrentToken();
            out.push_back("tok " + u8(t->Name()) + " '" + u8(t->DataText()) + "'");
            continue;
        }
        case gpMsgReduction:
            out.push_back("red " + std::to_string(parser.CurrentReduction()->ParentRule()->TableIndex()));
            continue;
        case gpMsgAccept:
            out.push_back("accept");
            return out;
        case gpMsgLexicalError:
            out.push_back("lexical");
            return out;
        case gpMsgSyntaxError:
            out.push_back("syntax");
            return out;
        case gpMsgCommentError:
            out.push_back("comment");
            return out;
        case gpMsgInternalError:
            out.push_back("internal");
            return out;
        case gpMsgNotLoadedError:
            out.push_back("notloaded");
            return out;
        }
    }
    // Reached only when maxCalls calls to Parse pass without a final message.
    out.push_back("too many calls");
    return out;
}

std::vector<std::string> tokens(GOLDParser &parser, const std::u16string &text)
{
    std::vector<std::string> out;
    parser.OpenTextString(text);
    for (int i = 0; i < 100000; ++i) {
        const GPMessageConstants m = parser.Parse();
        if (m == gpMsgCommentError) {
            out.push_back("comment-error");
            return out;
        }
        if (m != gpMsgTokenRead) {
            out.push_back("unexpected message " + std::to_string(m));
            return out;
        }
        // Popping the token just read leaves the input empty, so the next Parse lexes a fresh
        // token instead of shifting or reducing this one.
        const auto t = parser.PopInputToken();
        out.push_back(u8(t->Name()) + " '" + u8(t->DataText()) + "'");
        if (t->Kind() == SymbolTypeEnd)
            return out;
    }
    // After 100000 tokens without the end token the list comes back with no closing entry.
    return out;
}

std::string tree(const std::shared_ptr<Reduction> &reduction)
{
    if (!reduction)
        return "null";
    std::string out = u8(reduction->ParentRule()->HeadText()) + "[";
    for (int16_t i = 0; i < reduction->TokenCount(); ++i) {
        if (i)
            out += ' ';
        const auto t = reduction->Tokens(i);
        // A nonterminal that carries a reduction is expanded recursively; any other token,
        // including a nonterminal without one, is written as its data text.
        if (t->Kind() == SymbolTypeNonterminal && t->DataReduction())
            out += tree(t->DataReduction());
        else
            out += u8(t->DataText());
    }
    return out + "]";
}

std::vector<std::string> expectedNames(const GOLDParser &parser)
{
    std::vector<std::string> out;
    for (int16_t i = 0; i < parser.TokenCount(); ++i)
        out.push_back(u8(parser.Tokens(i)->Name()));
    return out;
}
