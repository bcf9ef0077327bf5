#pragma once

#include <cstddef>
#include <cstdint>
#include <string>

// A script of varied DB2 for i SELECT statements, each ended by ";" and a line
// break, made from a fixed seed: with one build the same seed always gives the same
// script, and a shorter script is a prefix (in whole statements) of a longer one, so
// that scripts of different sizes have the same mix of statements.
class SelectScript
{
public:
    explicit SelectScript(uint64_t seed = 0x5eed5eed12345678ULL);

    // Statements until the script holds at least minChars characters.
    std::u16string Make(std::size_t minChars);

    // One more statement, without its terminator.
    std::string NextStatement();

private:
    uint32_t Next(uint32_t bound);
    bool Chance(uint32_t percent) { return Next(100) < percent; }

    std::string Column();
    std::string QualifiedColumn();
    std::string TableName();
    std::string Literal();
    std::string Expression(int depth);
    std::string Predicate(int depth);
    std::string Condition(int depth);
    std::string SelectItem(int depth);
    std::string TableReference(int depth);
    std::string SubSelect(int depth);
    std::string Gap();

    uint64_t m_state;
};
