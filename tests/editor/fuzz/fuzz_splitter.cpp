// The bytes are a script for the splitter: it must split it into statements and
// errors by every dialect's rules, answer position look-ups over it and read it
// as a server would, for any text; each statement lies inside the text, after
// the one before it.
#include "PsqlCopy.h"
#include "SQLPrs1.h"

#include <QString>

#include <cstddef>
#include <cstdint>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size)
{
    const QString text = QString::fromUtf8(reinterpret_cast<const char *>(data), static_cast<qsizetype>(size));
    SQLPrs1 splitter;
    const QString script = SQLPrs1::fromEditorText(text);
    // psql's reading of COPY's data and where the colours come from, for any text.
    splitter.DataFollows = [](const QString &statement) { return PsqlCopy::statementReadsData(statement); };
    QList<SQLPrs1::Region> regions;
    splitter.RegionMet = [&regions](const SQLPrs1::Region &r) { regions.append(r); };
    for (const SqlDialect dialect :
        { SqlDialect::Generic, SqlDialect::PostgreSQL, SqlDialect::SQLite, SqlDialect::Db2ForI }) {
        splitter.Dialect = dialect;
        regions.clear();
        splitter.ScanScript(script);
        // The regions lie in the text, in order, none inside another.
        qsizetype regionEnd = 0;
        for (const SQLPrs1::Region &r : regions) {
            if (r.from < regionEnd || r.to <= r.from || r.to > script.size())
                __builtin_trap();
            regionEnd = r.to;
        }
        qint32 after = 0;
        for (const LexemePtr &s : splitter.Statements) {
            if (s->StartOffset < after || s->EndOffset < s->StartOffset || s->EndOffset > script.size()
                || s->StartLine < 1 || s->EndLine < s->BodyStartLine)
                __builtin_trap();
            after = s->EndOffset;
        }
    }
    splitter.RegionMet = nullptr;
    splitter.Dialect = SqlDialect::Generic;
    splitter.ScanScript(text);
    const qint32 lines = static_cast<qint32>(text.count(QLatin1Char('\n'))) + 2;
    for (qint32 line = -1; line <= lines; ++line) {
        (void)splitter.Findline(line);
        (void)splitter.FindStmt(line);
        (void)splitter.FindRowCol(line, line % 7);
    }
    for (qint32 offset = -1; offset <= static_cast<qint32>(text.size()) + 1; offset += 3)
        (void)splitter.FindOffset(offset);
    // The server's reading, both comment rules, for any text; a doubt lies inside the text.
    (void)SQLPrs1::serverReadsOneStatement(text, true);
    (void)SQLPrs1::serverReadsOneStatement(text, false);
    if (splitter.FirstDoubt && (splitter.FirstDoubt->Offset < 0 || splitter.FirstDoubt->Line < 1))
        __builtin_trap();
    return 0;
}
