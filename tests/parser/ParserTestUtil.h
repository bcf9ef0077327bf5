#pragma once

#include <ombDB2Parser/GOLDParser.h>
#include <ombDB2Parser/GPText.h>

#include <string>
#include <vector>

inline std::string u8(const std::u16string &s)
{
    return ombparser::gptext::toUtf8(s);
}

inline std::u16string u16(const std::string &s)
{
    return ombparser::gptext::fromUtf8(s);
}

// Calls Parse until it accepts or fails (or maxCalls is reached) and writes each
// answer down: "tok Name 'data'", "red N" (rule index), "accept", "lexical",
// "syntax", "comment", "internal", "notloaded".
std::vector<std::string> trace(ombparser::GOLDParser &parser, int maxCalls = 10000);

// The token stream of a text without parsing it: each token read is taken off the
// input again. Entries are "Name 'data'"; the list ends with the end token, or with
// "comment-error" when the text ends inside a block comment.
std::vector<std::string> tokens(ombparser::GOLDParser &parser, const std::u16string &text);

// The tree under a reduction: "<Head>[tok tok ...]" with terminals as their data.
std::string tree(const std::shared_ptr<ombparser::Reduction> &reduction);

// The names of the expected-token list after a syntax error.
std::vector<std::string> expectedNames(const ombparser::GOLDParser &parser);
