/*
 * Holds one scanner automaton state and its outgoing edges, each pairing a character set index
 * with a target state. AddEdge turns the index from its text form into a number before it stores
 * the edge.
 */
#include <ombDB2Parser/FAState.h>

#include <ombDB2Parser/GPError.h>
#include <ombDB2Parser/GPText.h>

namespace ombparser {

FAState::FAState() = default;

void FAState::AddEdge(const std::u16string &characters, int16_t target)
{
    // Once 32767 edges are stored, further edges are silently dropped, which keeps EdgeCount
    // inside int16_t.
    if (m_edges.Count() >= 32767)
        return;
    int16_t setIndex = 0;
    // An index that is not a 16-bit number throws GPError, and no edge is added.
    if (!gptext::parseInt16(characters, setIndex))
        throw GPError(
            "FAState::AddEdge: character set index \"" + gptext::toUtf8(characters) + "\" is not a 16-bit number");
    auto edge = std::make_shared<FAEdge>();
    edge->SetCharacters(setIndex);
    edge->SetTargetIndex(target);
    m_edges.Add(std::move(edge));
}

std::shared_ptr<FAEdge> FAState::Edge(int16_t index) const
{
    return m_edges.Member(index);
}

int16_t FAState::EdgeCount() const
{
    return static_cast<int16_t>(m_edges.Count());
}

} // namespace ombparser
