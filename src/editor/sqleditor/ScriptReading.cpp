#include "ScriptReading.h"
#include "SQLPrs1.h"
#include "ScriptStatements.h"

ScriptReading::ScriptReading(SqlDialect dialect, StringEscapes escapes)
    : m_dialect(dialect)
    , m_escapes(dialect == SqlDialect::PostgreSQL ? escapes : StringEscapes())
{
}

bool ScriptReading::read(const QString &text, int state, Sink &sink) const
{
    // The splitter divides lines where the editor does: its offsets are the text's.
    SQLPrs1 splitter;
    ScriptStatements::prepareReading(splitter, m_dialect, state != 0, m_escapes.atReset);
    splitter.KeepTexts = false;
    splitter.RegionMet = [&sink](const SQLPrs1::Region &r) {
        Kind kind = Kind::String;
        switch (r.kind) {
        case SQLPrs1::RegionKind::String:
            kind = Kind::String;
            break;
        case SQLPrs1::RegionKind::Name:
            kind = Kind::Name;
            break;
        case SQLPrs1::RegionKind::Comment:
            kind = Kind::Comment;
            break;
        case SQLPrs1::RegionKind::Command:
            kind = Kind::Command;
            break;
        case SQLPrs1::RegionKind::Data:
            kind = Kind::Data;
            break;
        }
        sink.region({ r.from, r.to, kind });
    };
    // Each statement's start is a place to resume at: told as met, no statement kept.
    splitter.StatementMet = [&sink](const Lexeme &s) { sink.resume({ s.StartOffset, s.BackslashEscapes ? 1 : 0 }); };
    splitter.ScanScript(text);
    return !splitter.DependsOnTheEnd;
}
