#pragma once

#include "CompiledGrammar.h"

#include <cstdint>
#include <string>
#include <vector>

namespace omb::grammar {

// Writes the compiled grammar table file: the header "GOLD Parser Tables/v1.0" in
// UTF-16LE, then records of typed entries in the order a reader needs them:
// parameters, table counts, initial states, symbols, character sets, rules, DFA
// states, LALR states. Record kinds are byte entries. Everything that the format
// holds in 16 bits is checked to fit, so an oversized grammar fails the build
// instead of writing a table that a reader would misread.
class CgtWriter
{
public:
    static std::vector<std::uint8_t> toBytes(const CompiledGrammar &grammar);
    static void writeFile(const CompiledGrammar &grammar, const std::string &path);
};

} // namespace omb::grammar
