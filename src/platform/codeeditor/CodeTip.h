#pragma once

#include <QString>

// The function tip handed to the tip notifications. A tip is "filled" once it
// has a text; the highlighted argument is counted from 0 over the arguments
// between the first "(" of the text and its closing ")".
class CodeTip
{
public:
    QString text() const { return m_text; }
    void setText(const QString &text);
    bool isFilled() const { return !m_text.isEmpty(); }
    int textLength() const { return static_cast<int>(m_text.size()); }

    int highlightedArgument() const { return m_argument; }
    void setHighlightedArgument(int index) { m_argument = index; }

    // Asks the editor to take the tip down once the notification returns.
    void close() { m_closeRequested = true; }
    bool closeRequested() const { return m_closeRequested; }

    // The tip kind answered to a tip request: 0 none, 3 a tip that highlights the current argument.
    int kind() const { return m_kind; }
    void setKind(int kind) { m_kind = kind; }

    // [start, end) of argument n in text, in UTF-16 units, blanks and option
    // brackets trimmed; start = end = -1 when the text has no such argument.
    static void argumentSpan(const QString &text, int n, int *start, int *end);

    void reset();

private:
    QString m_text;
    int m_argument = 0;
    int m_kind = 0;
    bool m_closeRequested = false;
};
