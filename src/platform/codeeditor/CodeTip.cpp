/*
 * Holds a call tip's text and state, and finds where one argument of a signature's parenthesised
 * list lies in that text.
 */
#include "CodeTip.h"

void CodeTip::setText(const QString &text)
{
    m_text = text;
}

void CodeTip::reset()
{
    m_text.clear();
    m_argument = 0;
    m_kind = 0;
    m_closeRequested = false;
}

void CodeTip::argumentSpan(const QString &text, int n, int *start, int *end)
{
    *start = *end = -1;
    // Only the first '(' opens the list; with none, or a negative n, both outputs stay -1.
    const int open = static_cast<int>(text.indexOf(QLatin1Char('(')));
    if (open < 0 || n < 0)
        return;
    int depth = 0;
    int arg = 0;
    int argStart = open + 1;
    QChar quote;
    // The loop runs one past the text, so an unclosed list still ends its last argument.
    for (int i = open + 1; i <= text.size(); ++i) {
        const QChar c = i < text.size() ? text.at(i) : QChar();
        bool ends = i == text.size();
        if (!ends) {
            // Inside quotes, commas and parentheses do not count.
            if (!quote.isNull()) {
                if (c == quote)
                    quote = QChar();
                continue;
            }
            if (c == QLatin1Char('\'') || c == QLatin1Char('"')) {
                quote = c;
                continue;
            }
            if (c == QLatin1Char('(')) {
                ++depth;
                continue;
            }
            if (c == QLatin1Char(')')) {
                if (depth > 0) {
                    --depth;
                    continue;
                }
                ends = true;
            }
        }
        // Arguments split at top-level commas, and the ')' at depth 0 ends the last.
        if (ends || (c == QLatin1Char(',') && depth == 0)) {
            if (arg == n) {
                int s = argStart;
                int e = i;
                // Spaces and brackets are trimmed so that an optional argument yields its name: in
                // "f(a, [b])", n = 1 gives start 6 and end 7, the span of b.
                auto trimmable
                    = [](QChar ch) { return ch.isSpace() || ch == QLatin1Char('[') || ch == QLatin1Char(']'); };
                while (s < e && trimmable(text.at(s)))
                    ++s;
                while (e > s && trimmable(text.at(e - 1)))
                    --e;
                // An argument left empty after trimming leaves both outputs at -1.
                if (e > s) {
                    *start = s;
                    *end = e;
                }
                return;
            }
            if (ends)
                return;
            ++arg;
            argStart = i + 1;
        }
    }
}
