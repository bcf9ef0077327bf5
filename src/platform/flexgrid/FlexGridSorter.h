#pragma once
#include <functional>
#include <utility>

namespace omb {

class FlexGridModel;

// Sorting of a grid's rows. Keys are taken once per row before the rows move,
// so a million-row sort reads each cell once; subtotal rows stay where they are
// and the runs of rows between them sort on their own.
class FlexGridSorter
{
public:
    explicit FlexGridSorter(FlexGridModel &model);

    // Sorts the selected rows (all scrollable rows when one row is selected) on the
    // selected columns, left to right. Code 10 takes each column's colSort().
    void sort(int code);
    void sortRange(int row1, int col1, int row2, int col2, int code);
    // Sort code 9 asks this: negative, zero or positive for row1 against row2.
    void setCustomCompare(std::function<int(int row1, int row2, int col)> compare)
    {
        m_customCompare = std::move(compare);
    }

private:
    FlexGridModel &m_model;
    std::function<int(int, int, int)> m_customCompare;
};

} // namespace omb
