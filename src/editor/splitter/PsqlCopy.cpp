#include "PsqlCopy.h"
#include "SqlDialect.h"

#include <QString>

namespace {

// The statement's words at the top level, one at a time, in upper case; a
// literal, a quoted name, a dollar quote or a parenthesis' contents is a
// token that is no word (an empty text).
class Words
{
public:
    explicit Words(QStringView s)
        : m_s(s)
    {
    }
    bool atEnd()
    {
        while (m_at < m_s.size() && m_s.at(m_at).isSpace())
            ++m_at;
        return m_at >= m_s.size();
    }
    QString next()
    {
        if (atEnd())
            return {};
        const qsizetype n = m_s.size();
        const QChar c = m_s.at(m_at);
        if (pgIdentStart(c)) {
            const qsizetype from = m_at;
            while (m_at < n && pgIdentChar(m_s.at(m_at)))
                ++m_at;
            const qsizetype length = m_at - from;
            // E'...', U&'...' and the like: the letter is part of the literal.
            if (length <= 1 && m_at < n && (m_s.at(m_at) == QLatin1Char('\'') || m_s.at(m_at) == QLatin1Char('&'))) {
                skipQuoted(
                    m_s.at(m_at) == QLatin1Char('&') ? m_at + 1 : m_at, c == QLatin1Char('E') || c == QLatin1Char('e'));
                return {};
            }
            return m_s.mid(from, length).toString().toUpper();
        }
        if (c == QLatin1Char('\'') || c == QLatin1Char('"')) {
            skipQuoted(m_at, false);
        } else if (c == QLatin1Char('$') && dollarTag() > 0) {
            const QStringView tag = m_s.mid(m_at, dollarTag());
            const qsizetype close = m_s.indexOf(tag, m_at + tag.size());
            m_at = close < 0 ? n : close + tag.size();
        } else if (c == QLatin1Char('(')) {
            int depth = 0;
            while (m_at < n) {
                const QChar d = m_s.at(m_at);
                if (d == QLatin1Char('\'') || d == QLatin1Char('"')) {
                    skipQuoted(m_at, false);
                    continue;
                }
                ++m_at;
                if (d == QLatin1Char('('))
                    ++depth;
                else if (d == QLatin1Char(')') && --depth == 0)
                    break;
            }
        } else {
            ++m_at;
        }
        return {};
    }

private:
    void skipQuoted(qsizetype quote, bool backslashes)
    {
        const qsizetype n = m_s.size();
        const QChar q = quote < n ? m_s.at(quote) : QChar();
        m_at = quote + 1;
        while (m_at < n) {
            const QChar d = m_s.at(m_at++);
            if (backslashes && d == QLatin1Char('\\')) {
                ++m_at;
            } else if (d == q) {
                if (m_at < n && m_s.at(m_at) == q)
                    ++m_at;
                else
                    return;
            }
        }
    }
    // The length of the dollar-quote tag at the position, or 0.
    qsizetype dollarTag() const
    {
        qsizetype j = m_at + 1;
        if (j < m_s.size() && pgIdentStart(m_s.at(j))) {
            while (j < m_s.size() && pgIdentChar(m_s.at(j)) && m_s.at(j) != QLatin1Char('$'))
                ++j;
        }
        return j < m_s.size() && m_s.at(j) == QLatin1Char('$') ? j + 1 - m_at : 0;
    }

    QStringView m_s;
    qsizetype m_at = 0;
};

} // namespace

bool psqlReadsCopyData(QStringView statement)
{
    Words words(statement);
    if (words.next() != QLatin1String("COPY"))
        return false;
    QString previous;
    while (!words.atEnd()) {
        const QString word = words.next();
        if (previous == QLatin1String("FROM") && (word == QLatin1String("STDIN") || word == QLatin1String("STDOUT")))
            return true;
        previous = word;
    }
    return false;
}
