#pragma once
#include "FlexGridTypes.h"

#include <QColor>
#include <QString>

namespace omb {

class FlexGridModel;

// Subtotal rows and the outline they form. A subtotal row is an outline node at
// the level of the column it groups on (-1 for a grand total); collapsing a node
// hides the rows of its group, which lie after it when totals stand above their
// groups and before it when they stand below.
class FlexGridSubtotals
{
public:
    explicit FlexGridSubtotals(FlexGridModel &model);

    // Adds a subtotal row to each group of equal cells in columns matchFrom..groupOn
    // (groupOn -1: one grand total) with the aggregate (omb::flex::Aggregate) of
    // column totalOn; AggClear removes every subtotal row. With multiTotals a group's
    // existing subtotal row of the same level takes the further aggregate.
    void subtotal(int function, int groupOn = -1, int totalOn = -1, const QString &format = QString(),
        const QColor &backColor = QColor(), const QColor &foreColor = QColor(), bool bold = false,
        const QString &caption = QString(), int matchFrom = -1, bool totalOnly = false);
    bool multiTotals() const { return m_multiTotals; }
    void setMultiTotals(bool on) { m_multiTotals = on; }
    int subtotalPosition() const { return m_subtotalPosition; }
    void setSubtotalPosition(int position) { m_subtotalPosition = position; }
    bool isSubtotal(int row) const;
    void setIsSubtotal(int row, bool on);
    int rowOutlineLevel(int row) const;
    void setRowOutlineLevel(int row, int level);
    bool isCollapsed(int row) const;
    void setCollapsed(int row, bool collapsed);
    // Level < 0 expands every node; otherwise nodes at that level and deeper are collapsed.
    void outline(int level);
    int outlineBar() const { return m_outlineBar; }
    void setOutlineBar(int bar);
    int outlineCol() const { return m_outlineCol; }
    void setOutlineCol(int col);

private:
    void applyOutlineVisibility();
    void removeSubtotals();

    FlexGridModel &m_model;
    bool m_multiTotals = false;
    int m_subtotalPosition = flex::SubtotalBelow;
    int m_outlineBar = flex::OutlineBarNone;
    int m_outlineCol = 0;
};

} // namespace omb
