#pragma once
#include <QString>
#include <QtGlobal>

// Another scanner's reading of an editor's text: where its literals, delimited
// names, comments and the other stretches that are no code lie. An editor's
// word-list lexer given one colours those stretches by it, and only the code
// between them by its own words, so that the colours show the text as that
// scanner (the one that decides what is sent to a server) reads it.
//
// Reading is resumable: the reader reports places where it can start again
// (with a state of its own there), and the text it is given always begins at
// one of them and ends at a line's end. It reads such a stretch as the same
// stretch of the whole text, or says that it cannot tell without the text
// after it; so the editor reads only about as far as it colours.
class CodeTextReader
{
public:
    enum class Kind : quint8 { String, Name, Comment, Command, Data };
    struct Region
    {
        qsizetype from = 0; // offsets of the text given (UTF-16), to exclusive
        qsizetype to = 0;
        Kind kind = Kind::String;
    };
    struct Resume
    {
        qsizetype at = 0;
        int state = 0;
    };

    // Takes what a reading finds as it goes, each kind in order: a large text's
    // regions go to the editor without a list of them in between.
    class Sink
    {
    public:
        virtual ~Sink() = default;
        virtual void region(const Region &region) = 0;
        virtual void resume(const Resume &resume) = 0;
    };

    virtual ~CodeTextReader() = default;
    // The state where a document begins.
    virtual int startState() const = 0;
    // Reads the text, which begins at a resume place of the given state (any
    // line breaks), telling the sink its regions and the resume places after
    // its start, each in order. Answers false when what it read depends on
    // text past the end given (a quote it could not see close): the editor
    // then forgets what it was told and gives it more.
    virtual bool read(const QString &text, int state, Sink &sink) const = 0;
};
