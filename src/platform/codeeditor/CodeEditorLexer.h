#pragma once

#include "CodeEditorLanguage.h"
#include "CodeTextReader.h"

#include <Qsci/qscilexercustom.h>

#include <QByteArray>
#include <QHash>
#include <QList>

#include <memory>
#include <vector>

// Colours text by a word-list language: keywords, operators, comments, strings,
// numbers; block comments and strings may run over several lines. Scope words
// are coloured as keywords and drive folding. Given a text reader, it takes
// the literals, names, comments and other stretches that are no code from the
// reader instead of its own delimiters, and colours only the code between
// them by its words (one scanner, one reading of the text).
class CodeEditorLexer : public QsciLexerCustom
{
    Q_OBJECT
public:
    enum Style {
        Default = 0,
        Keyword = 1,
        Operator = 2,
        Comment = 3,
        String = 4,
        Number = 5,
        Identifier = 6,
        Command = 7, // a line the reader takes for a client's command (psql's meta-commands)
        Data = 8, // data lines that belong to a statement (COPY's)
    };

    CodeEditorLexer(const QString &name, const CodeEditorLanguage &language, QObject *parent = nullptr);

    const char *language() const override;
    QString description(int style) const override;
    bool caseSensitive() const override;
    const char *wordCharacters() const override;
    QColor defaultColor(int style) const override;
    QFont defaultFont(int style) const override;
    void styleText(int start, int end) override;
    void setEditor(QsciScintilla *editor) override;

    const CodeEditorLanguage &definition() const { return m_language; }

    // The reader whose regions the lexer takes (none: its own delimiters).
    // Setting one, or another, colours the whole text again.
    void setTextReader(std::shared_ptr<const CodeTextReader> reader);
    const std::shared_ptr<const CodeTextReader> &textReader() const { return m_reader; }
    // How far the text has been read (bytes), for tests of how much is read.
    int readTo() const { return m_readTo; }

    static bool isWordByte(unsigned char c);

private:
    struct ByteRegion
    {
        int from;
        int to;
        int style;
    };
    struct ByteResume
    {
        int at;
        int state;
    };

    struct Phrase
    {
        QList<QByteArray> words; // after the first one
        bool keyword = false;
        int foldDelta = 0;
    };

    void addPhrase(const QString &text, bool keyword, int foldDelta);
    QByteArray fold(const QByteArray &word) const;
    // Longest phrase starting with the word at bytes[i..wordEnd), within end; answers its byte length.
    int matchPhrase(const QByteArray &bytes, int i, int wordEnd, int end, const Phrase **found) const;
    int styleLine(const QByteArray &bytes, int &state, int &foldDelta);
    // One token of code at i, before end: its length and style.
    int codeToken(const QByteArray &bytes, int i, int end, int &foldDelta, int *style) const;
    // Reader mode: the line's regions from the reader, the code between by its
    // words. region: the first region that ends after the line's start, moved
    // on to the first that ends after its end (lines come in order).
    void styleReadLine(const QByteArray &bytes, int lineStart, int nextStart, int &foldDelta, size_t &region);
    // Makes the reader's regions known up to the byte position.
    void readUpTo(int position);
    // The text changed from the byte position on.
    void forgetFrom(int position);

    std::shared_ptr<const CodeTextReader> m_reader;
    std::vector<ByteRegion> m_regions; // in order, up to m_readTo
    std::vector<ByteResume> m_resumes; // in order, the first at 0
    int m_readTo = 0;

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
