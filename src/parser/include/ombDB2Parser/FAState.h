#pragma once

#include "FAEdge.h"
#include "ObjectList.h"
#include "OmbParserGlobal.h"

#include <cstdint>
#include <memory>
#include <string>

namespace ombparser {

// One state of the tokenizer's automaton; edges are tried in the order added.
class OMB_PARSER_EXPORT FAState
{
public:
    FAState();

    int16_t AcceptSymbol() const { return m_acceptSymbol; }
    void SetAcceptSymbol(int16_t symbolIndex) { m_acceptSymbol = symbolIndex; }

    // The set index comes as decimal text; a text that is not a 16-bit number raises GPError.
    void AddEdge(const std::u16string &characters, int16_t target);
    std::shared_ptr<FAEdge> Edge(int16_t index) const;
    int16_t EdgeCount() const;

private:
    int16_t m_acceptSymbol = -1;
    ObjectList<FAEdge> m_edges;
};

} // namespace ombparser
