#include "ScriptReading.h"
#include "SQLPrs1.h"
#include "ScriptStatements.h"

#include <algorithm>
#include <vector>

ScriptReading::ScriptReading(SqlDialect dialect, StringEscapes escapes)
    : m_dialect(dialect)
    , m_escapes(dialect == SqlDialect::PostgreSQL ? escapes : StringEscapes())
{
}

bool ScriptReading::read(const QString &text, int state, QList<Region> *regions, QList<Resume> *resumes) const
{
    // The splitter's lines end in CR LF: every other line break is written so
    // for it, and the places of the characters that adds are kept to take
    // its offsets back to the text's.
    QString script;
    script.reserve(text.size() + text.size() / 16 + 2);
    std::vector<qsizetype> added;
    const qsizetype n = text.size();
    qsizetype from = 0;
    for (qsizetype i = 0; i < n; ++i) {
        const QChar c = text.at(i);
        if (c != QLatin1Char('\r') && c != QLatin1Char('\n'))
            continue;
        script.append(QStringView(text).mid(from, i - from));
        if (c == QLatin1Char('\r') && i + 1 < n && text.at(i + 1) == QLatin1Char('\n')) {
            script += QLatin1StringView("\r\n");
            ++i;
        } else {
            added.push_back(script.size() + (c == QLatin1Char('\r') ? 1 : 0));
            script += QLatin1StringView("\r\n");
        }
        from = i + 1;
    }
    script.append(QStringView(text).mid(from));
    const auto original = [&added](qsizetype offset) {
        return offset - (std::lower_bound(added.cbegin(), added.cend(), offset) - added.cbegin());
    };

    SQLPrs1 splitter;
    ScriptStatements::prepareReading(splitter, m_dialect, state != 0, m_escapes.atReset);
    QList<SQLPrs1::Region> found;
    splitter.Regions = &found;
    splitter.ScanScript(script);
    for (const SQLPrs1::Region &r : std::as_const(found)) {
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
        regions->append({ original(r.from), original(r.to), kind });
    }
    for (const LexemePtr &s : std::as_const(splitter.Statements))
        resumes->append({ original(s->StartOffset), s->BackslashEscapes ? 1 : 0 });
    return !splitter.DependsOnTheEnd;
}
