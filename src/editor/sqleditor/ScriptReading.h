#pragma once
#include "CodeTextReader.h"
#include "SqlDialect.h"

// The SQL editor's colours read the script with the splitter, by the rules
// its commands read it by (ScriptStatements::prepareReading): a literal, a
// comment, a psql meta-command or COPY's data lines is coloured as such
// exactly where the statements sent take it so, the server's reading of '...'
// literals and a SET of it in the script included. The splitter resumes at a
// statement's start, with the reading of literals there as its state.
class ScriptReading : public CodeTextReader
{
public:
    ScriptReading(SqlDialect dialect, StringEscapes escapes);

    SqlDialect dialect() const { return m_dialect; }
    const StringEscapes &escapes() const { return m_escapes; }

    int startState() const override { return m_escapes.now ? 1 : 0; }
    // False where the splitter's reading depends on the text's end (a
    // Generic server's dollar quote that does not close in it).
    bool read(const QString &text, int state, Sink &sink) const override;

private:
    SqlDialect m_dialect;
    StringEscapes m_escapes;
};
