#pragma once
#include <QList>
#include <QString>
#include <QStringList>
#include <QtGlobal>

class SQLPrs1;

// PostgreSQL: what psql reads itself in a script, for the splitter's scan
// (SQLPrs1, at its position): its meta-commands, a backslash outside literals
// and comments, to the end of their line or to "\\", after which the line is
// SQL again; the references to its variables in a statement; and the data
// lines it feeds to a COPY or a \copy. Each meta-command is read as psql reads
// it (PsqlMeta): passed over with a note where it changes no statement psql
// sends, a doubt where it changes what psql sends from there on, the
// variables it sets kept for the statements that use them. \r throws away the
// statement read so far, as psql's query buffer: the scan reads the next one
// from there, with a note that says so.
class PsqlLines
{
public:
    explicit PsqlLines(SQLPrs1 &scan)
        : m_scan(scan)
    {
    }

    // The meta-commands at the scan position, to the end of their line or "\\";
    // the data lines after a \copy that reads them. The scan's statement is
    // gone afterwards where a \r threw it away.
    void skipMetaCommands();
    // The ":" of psql's variable syntax at i, outside literals (code: where
    // the code since the last delimiter began); answers where the code goes on
    // (i + 1 when it is none).
    qsizetype variable(qsizetype i, qsizetype code);
    // Past the data psql reads from the line after the scan position's, to the
    // line "\." or the end of the text.
    void skipData();

private:
    // Answers whether psql reads the lines after the command's as its data.
    bool metaCommand(
        const QString &name, const QStringList &args, const QList<bool> &argsKnown, qsizetype at, qsizetype end);
    // \r: the statement read so far is thrown away, its notes going on to the next.
    void resetStatement(const QString &command, qsizetype at);

    SQLPrs1 &m_scan;
};
