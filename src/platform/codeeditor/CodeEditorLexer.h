#pragma once

#include "CodeEditorLanguage.h"

#include <Qsci/qscilexercustom.h>

#include <QByteArray>
#include <QHash>
#include <QList>

// Colours text by a word-list language: keywords, operators, comments, strings,
// numbers; block comments and strings may run over several lines. Scope words
// are coloured as keywords and drive folding.
class CodeEditorLexer : public QsciLexerCustom
{
    Q_OBJECT
public:
    enum Style { Default = 0, Keyword = 1, Operator = 2, Comment = 3, String = 4, Number = 5, Identifier = 6 };

    CodeEditorLexer(const QString &name, const CodeEditorLanguage &language, QObject *parent = nullptr);

    const char *language() const override;
    QString description(int style) const override;
    bool caseSensitive() const override;
    const char *wordCharacters() const override;
    QColor defaultColor(int style) const override;
    QFont defaultFont(int style) const override;
    void styleText(int start, int end) override;

    const CodeEditorLanguage &definition() const { return m_language; }

    static bool isWordByte(unsigned char c);

private:
    struct Phrase
    {
        QList<QByteArray> words; // after the first one
        bool keyword = false;
        int foldDelta = 0;
    };

    void addPhrase(const QString &text, bool keyword, int foldDelta);
    QByteArray fold(const QByteArray &word) const;
    // Longest phrase starting with the word at bytes[i..wordEnd); answers its byte length.
    int matchPhrase(const QByteArray &bytes, int i, int wordEnd, const Phrase **found) const;
    int styleLine(const QByteArray &bytes, int &state, int &foldDelta);

    QByteArray m_name;
    CodeEditorLanguage m_language;
    QHash<QByteArray, QList<Phrase>> m_phrases; // by first word, folded
    QList<QByteArray> m_operators; // longest first
    QList<QPair<QByteArray, int>> m_scopeSymbols; // non-word scope entries with their fold delta
    QList<QByteArray> m_delims;
    QByteArray m_lineComment;
    QByteArray m_blockStart;
    QByteArray m_blockEnd;
    QByteArray m_escape;
};
