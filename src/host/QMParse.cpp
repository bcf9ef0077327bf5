/*
 * Turns a Query/400 definition into SQL text by having the host write it as Query Manager source
 * into a QTEMP work file and reading that file back. retrieve checks the names, recreates the work
 * file and runs the retrieval command. It returns the lines as a disconnected client recordset, or
 * leaves the failure text in m_error. RetrieveQuerySQL passes the lines through toSql, which
 * rewrites LIB/FILE names in FROM clauses when the separator is ".".
 */
#include "QMParse.h"

#include "HostCatalogQuery.h"
#include "HostNames.h"
#include "SqlScan.h"
#include <ombRuntime/AdoConnection.h>
#include <ombRuntime/AdoRecordset.h>
#include <ombRuntime/OmbError.h>

namespace {

// The words of a line outside its literals, each with its position.
struct Word
{
    qsizetype at;
    QString text;
};

// A run of name characters is one word; any other character, a blank included, is a word of its
// own, and a quoted literal yields no word, so "A / 'x/y'" gives A, blank, /, blank.
QList<Word> words(const QString &line)
{
    QList<Word> out;
    qsizetype i = 0;
    while (i < line.size()) {
        const QChar c = line.at(i);
        if (c == QLatin1Char('\'') || c == QLatin1Char('"')) {
            i = SqlScan::quotedEnd(line, i);
        } else if (SqlScan::isNameChar(c)) {
            qsizetype j = i;
            while (j < line.size() && SqlScan::isNameChar(line.at(j)))
                ++j;
            out.append({ i, line.mid(i, j - i) });
            i = j;
        } else {
            out.append({ i, QString(c) });
            ++i;
        }
    }
    return out;
}

bool isClauseEnd(const QString &upper)
{
    return upper == QLatin1String("WHERE") || upper == QLatin1String("GROUP") || upper == QLatin1String("HAVING")
        || upper == QLatin1String("ORDER") || upper == QLatin1String("UNION");
}

// Joins LIB/FILE table names of a FROM clause with the separator. A "/" counts
// only between two names that stand where a table is named (after FROM, JOIN,
// a comma or at the start of a continuation line); divisions and literals stay.
QString fromLine(const QString &line, bool *inFrom, const QString &separator)
{
    const QList<Word> ws = words(line);
    QString out = line;
    qsizetype shift = 0;
    // FROM and the clause-end words only switch the state, which carries through *inFrom into the
    // next line of the same statement.
    for (int k = 0; k < ws.size(); ++k) {
        const QString upper = ws.at(k).text.toUpper();
        if (upper == QLatin1String("FROM")) {
            *inFrom = true;
            continue;
        }
        if (isClauseEnd(upper)) {
            *inFrom = false;
            continue;
        }
        if (!*inFrom || ws.at(k).text != QLatin1String("/") || k == 0 || k + 1 >= ws.size())
            continue;
        const Word &left = ws.at(k - 1);
        const Word &right = ws.at(k + 1);
        // The slash must touch both names, so "LIB / FILE" with blanks around the slash stays as
        // written.
        if (left.at + left.text.size() != ws.at(k).at || ws.at(k).at + 1 != right.at)
            continue;
        // Names starting with a digit are left alone, so a division such as 10/2 is not rewritten.
        if (!SqlScan::isNameChar(left.text.at(0)) || left.text.at(0).isDigit() || !SqlScan::isNameChar(right.text.at(0))
            || right.text.at(0).isDigit())
            continue;
        // What stands before the library name: a table reference starts there.
        qsizetype b = k - 2;
        // Each blank is a word of its own, so several may be skipped; when none is left, as at the
        // start of a continuation line, before stays empty.
        while (b >= 0 && ws.at(b).text.trimmed().isEmpty())
            --b;
        const QString before = b >= 0 ? ws.at(b).text.toUpper() : QString();
        if (!(before.isEmpty() || before == QLatin1String("FROM") || before == QLatin1String("JOIN")
                || before == QLatin1String(",")))
            continue;
        // Example: "FROM MYLIB/MYFILE A" with separator "." becomes "FROM MYLIB.MYFILE A"; shift
        // keeps later positions right when the separator is longer than one character.
        out.replace(ws.at(k).at + shift, 1, separator);
        shift += separator.size() - 1;
    }
    return out;
}

} // namespace

QString QMParse::toSql(const QStringList &lines, const QString &separator)
{
    const QString crlf = QStringLiteral("\r\n");
    const QString sep = HostCatalogQuery::separator(separator);
    QString result;
    qsizetype row = 0;
    // Rows 0 to 2 can be header; the loop stops with row at the fourth line, or at an earlier line
    // starting with S, and that line begins the statement.
    for (int i = 1; row < lines.size(); ++row) {
        const QString &line = lines.at(row);
        if (line.startsWith(QLatin1String("V 1001"))) {
            // The description is the text after the first 11 characters.
            QString comment = line.mid(11);
            // DB2 for i nests bracketed comments: an opening "/*" in the description
            // would need a second close, a "*/" would end the comment early.
            while (comment.contains(QLatin1String("*/")) || comment.contains(QLatin1String("/*"))) {
                comment.replace(QLatin1String("*/"), QLatin1String("* /"));
                comment.replace(QLatin1String("/*"), QLatin1String("/ *"));
            }
            result += QStringLiteral("/* ") + comment + QStringLiteral(" */") + crlf;
        }
        if (i == 4 || line.startsWith(QLatin1Char('S')))
            break;
        ++i;
    }
    bool inFrom = false;
    // Only the "." separator needs the rewrite; with "/" the lines stay as retrieved.
    for (; row < lines.size(); ++row)
        result += (sep == QLatin1String(".") ? fromLine(lines.at(row), &inFrom, sep) : lines.at(row)) + crlf;
    return result;
}

std::shared_ptr<AdoRecordset> QMParse::retrieve(const std::shared_ptr<AdoConnection> &connection,
    const QString &command, const QString &file, const QString &library, const QString &name)
{
    // Cleared first so lastError() speaks only of this call.
    m_error.clear();
    QString why;
    const QString lib = HostNames::checked(library, QStringLiteral("Library"), &why);
    // The query name is checked only when the library passed, so why keeps the first failure.
    const QString obj = lib.isEmpty() ? QString() : HostNames::checked(name, QStringLiteral("Query"), &why);
    if (obj.isEmpty()) {
        m_error = why;
        return nullptr;
    }
    if (!connection) {
        m_error = QStringLiteral("There is no connection to the host.");
        return nullptr;
    }
    // The work file is made afresh; that it did not exist before is no failure.
    try {
        HostCatalogQuery::command(connection, QStringLiteral("DLTF FILE(QTEMP/%1)").arg(file));
    } catch (const OmbError &) {
    }
    // Emptied so that the expected failures above are not reported together with a later error.
    connection->Errors().Clear();
    try {
        HostCatalogQuery::command(connection, QStringLiteral("CRTSRCPF QTEMP/%1").arg(file));
    } catch (const OmbError &) {
    }
    connection->Errors().Clear();
    try {
        // For RetrieveQuerySQL this reads, for example, RTVQMQRY QMQRY(MYLIB/MYQRY)
        // SRCFILE(QTEMP/QRY) ALWQRYDFN(*YES).
        HostCatalogQuery::command(
            connection, QStringLiteral("%1(%2/%3) SRCFILE(QTEMP/%4) ALWQRYDFN(*YES)").arg(command, lib, obj, file));
        const AdoRecordsetPtr rs = AdoRecordset::create();
        rs->setCacheSize(1000);
        rs->setCursorLocation(adUseClient);
        // Sorted by the sequence column so the lines come back in source order.
        rs->Open(QStringLiteral("select trim(srcdta),srcseq from qtemp") + HostCatalogQuery::separator()
                + file.toLower() + QStringLiteral(" order by 2 asc"),
            connection);
        // Every line is read, and the lines no longer need the connection.
        if (!rs->Eof()) {
            rs->MoveLast();
            rs->MoveFirst();
        }
        rs->setActiveConnection(nullptr);
        return rs;
    } catch (const OmbError &e) {
        // A failure of the retrieval, the query or the reads ends here with the provider's
        // description.
        m_error = e.description();
    }
    return nullptr;
}

std::optional<QString> QMParse::RetrieveQuerySQL(
    const std::shared_ptr<AdoConnection> &connection, const QString &library, const QString &name)
{
    const AdoRecordsetPtr rs
        = retrieve(connection, QStringLiteral("RTVQMQRY QMQRY"), QStringLiteral("QRY"), library, name);
    if (!rs)
        return std::nullopt;
    QStringList lines;
    // Column 0 is the trimmed source data; a null line reads as empty.
    for (; !rs->Eof(); rs->MoveNext())
        lines.append(HostCatalogQuery::text(rs->Fields().Item(0).Value()).trimmed());
    rs->Close();
    return toSql(lines, HostCatalogQuery::separator());
}

std::shared_ptr<AdoRecordset> QMParse::RetrieveQueryForm(
    const std::shared_ptr<AdoConnection> &connection, const QString &library, const QString &name)
{
    // The same retrieval into QTEMP/QRYF; the form's lines are returned to the caller unparsed.
    return retrieve(connection, QStringLiteral("RTVQMFORM QMFORM"), QStringLiteral("QRYF"), library, name);
}
