#pragma once

#include <QString>
#include <QStringList>

// An editor language given by word lists rather than by a built-in lexer: the
// form in which the program describes its own SQL dialects (and Basic, which
// QScintilla has no lexer for). Lists can be handed over as one text with
// line feeds between the entries.
class CodeEditorLanguage
{
public:
    CodeEditorLanguage() = default;

    bool caseSensitive() const { return m_caseSensitive; }
    void setCaseSensitive(bool on) { m_caseSensitive = on; }

    const QStringList &keywords() const { return m_keywords; }
    void setKeywords(const QStringList &words) { m_keywords = words; }
    void setKeywords(const QString &lineFeedList) { m_keywords = splitList(lineFeedList); }

    const QStringList &operators() const { return m_operators; }
    void setOperators(const QStringList &ops) { m_operators = ops; }
    void setOperators(const QString &lineFeedList) { m_operators = splitList(lineFeedList); }

    // Scope words pair up by position: scopeOpeners()[i] is closed by scopeClosers()[i].
    const QStringList &scopeOpeners() const { return m_scopeOpeners; }
    const QStringList &scopeClosers() const { return m_scopeClosers; }
    void setScopeOpeners(const QString &lineFeedList) { m_scopeOpeners = splitList(lineFeedList); }
    void setScopeClosers(const QString &lineFeedList) { m_scopeClosers = splitList(lineFeedList); }
    void setScopes(const QStringList &openers, const QStringList &closers)
    {
        m_scopeOpeners = openers;
        m_scopeClosers = closers;
    }

    const QString &singleLineComment() const { return m_singleLineComment; }
    void setSingleLineComment(const QString &marker) { m_singleLineComment = marker; }
    const QString &blockCommentStart() const { return m_blockCommentStart; }
    const QString &blockCommentEnd() const { return m_blockCommentEnd; }
    void setBlockComment(const QString &start, const QString &end)
    {
        m_blockCommentStart = start;
        m_blockCommentEnd = end;
    }

    // Each entry is one delimiter that opens a string and closes it again.
    const QStringList &stringDelimiters() const { return m_stringDelimiters; }
    void setStringDelimiters(const QString &lineFeedList) { m_stringDelimiters = splitList(lineFeedList); }
    void setStringDelimiters(const QStringList &delims) { m_stringDelimiters = delims; }

    const QString &escapeChar() const { return m_escapeChar; }
    void setEscapeChar(const QString &c) { m_escapeChar = c; }

    const QString &terminator() const { return m_terminator; }
    void setTerminator(const QString &t) { m_terminator = t; }

    // The style number a definition carries; the lexer does not interpret it.
    int style() const { return m_style; }
    void setStyle(int s) { m_style = s; }

    // Splits a line-feed separated list; CR LF is accepted, empty entries dropped.
    static QStringList splitList(const QString &lineFeedList);

    // Ready-made definition for the language the control offers as "Basic".
    static CodeEditorLanguage basic();

private:
    bool m_caseSensitive = false;
    QStringList m_keywords;
    QStringList m_operators;
    QStringList m_scopeOpeners;
    QStringList m_scopeClosers;
    QString m_singleLineComment;
    QString m_blockCommentStart;
    QString m_blockCommentEnd;
    QStringList m_stringDelimiters;
    QString m_escapeChar;
    QString m_terminator;
    int m_style = 0;
};
