/*
 * Holds one automaton edge as two 16-bit indexes, both 0 by default: the character set that
 * enables the move and the state it leads to.
 */
#pragma once

#include "OmbParserGlobal.h"

#include <cstdint>

namespace ombparser {

// One transition of the tokenizer's automaton.
class OMB_PARSER_EXPORT FAEdge
{
public:
    int16_t Characters() const { return m_characters; }
    void SetCharacters(int16_t setIndex) { m_characters = setIndex; }
    int16_t TargetIndex() const { return m_targetIndex; }
    void SetTargetIndex(int16_t state) { m_targetIndex = state; }

private:
    int16_t m_characters = 0;
    int16_t m_targetIndex = 0;
};

} // namespace ombparser
