#pragma once

// A span of editor text in 0-based lines and columns; columns count UTF-16 code
// units of the line's text, the same as QString indexes. A bare caret is a range
// whose ends coincide.
struct CodeRange
{
    int startLine = 0;
    int startColumn = 0;
    int endLine = 0;
    int endColumn = 0;

    bool isEmpty() const { return startLine == endLine && startColumn == endColumn; }
    bool operator==(const CodeRange &) const = default;

    // True when (line, column) lies before (otherLine, otherColumn).
    static bool before(int line, int column, int otherLine, int otherColumn)
    {
        return line < otherLine || (line == otherLine && column < otherColumn);
    }
};
