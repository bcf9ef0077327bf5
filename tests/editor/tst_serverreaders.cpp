// The statements the editor's commands take from a script are those the
// connected server's own reader makes of it: psql for PostgreSQL (each query
// it sends, from its log), sqlite3_complete for SQLite. Every command takes
// its statements from ScriptStatements: F5, Break Statement and Make .Net Class
// the statement at the caret line (at), Execute All and Execute All From
// Cursor Pos the statements from a line on (from); so each script of the corpus
// is checked at every caret line and from every line.
#include "EventWait.h"
#include "HostOdbcTest.h"
#include "OdbcTestEnv.h"
#include "SQLPrs1.h"
#include "ScriptStatements.h"

#include <QDir>
#include <QFile>
#include <QProcess>
#include <QRegularExpression>
#include <QStringList>
#include <QTemporaryDir>
#include <gtest/gtest.h>
#include <sqlite3.h>

#include <algorithm>
#include <optional>

namespace {

// Scripts written as each server's documentation writes them, with line feeds
// as an editor on this system holds them.
const QStringList &postgresCorpus()
{
    static const QStringList scripts = {
        // The function of the report, on one line and over lines.
        "CREATE FUNCTION purge() RETURNS void LANGUAGE plpgsql AS $$ BEGIN DELETE FROM staging; INSERT INTO log "
        "VALUES (1); END $$;\nSELECT 1;\n",
        "SELECT 0;\nCREATE OR REPLACE FUNCTION purge() RETURNS void\nLANGUAGE plpgsql\nAS $$\nBEGIN\n  DELETE FROM "
        "staging;\n  INSERT INTO log VALUES (1);\nEND\n$$;\nSELECT 2;\n",
        "DO $$\nBEGIN\n  DELETE FROM staging;\n  RAISE NOTICE 'done; really';\nEND $$;\nSELECT 3;\n",
        "CREATE FUNCTION f(int) RETURNS text AS $body$\n  SELECT $$a;b$$ || $1::text; -- $body not closed\n$body$ "
        "LANGUAGE sql;\nSELECT f(1);\n",
        "SELECT $$a;b$$ AS x; SELECT $q$ $$ ; $q$ AS y;\n",
        "SELECT 1 AS a$$b;\nSELECT 2;\n",
        // Literals over lines, escapes, Unicode escapes.
        "INSERT INTO notes VALUES ('first line;\nsecond line');\nCOMMENT ON TABLE notes IS 'Notes;\nover two "
        "lines';\nSELECT 4;\n",
        "SELECT E'it\\'s; fine' AS a;\nSELECT e'\\\\';\nSELECT 'it''s; fine', U&'d\\0061t;a' AS b;\n",
        "SELECT \"a;\nb\" FROM t;\nSELECT 5;\n",
        // Comments of every kind.
        "-- lead; comment\nSELECT 6; -- trailing; comment\n/* block; comment */\nSELECT 7 /* a /* nested; */ "
        "still; */ AS x;\nSELECT 8 -- a ; in a line comment\n  AS y;\n",
        "SELECT 9 /*/ ; */ AS z;\nSELECT 10;\n",
        // psql's parentheses and SQL-standard bodies.
        "SELECT (1\n;\n2);\nSELECT 11;\n",
        "CREATE FUNCTION g() RETURNS int LANGUAGE sql BEGIN ATOMIC\n  SELECT CASE WHEN true THEN 1 END;\n  SELECT "
        "2;\nEND;\nSELECT 12;\n",
        "CREATE TRIGGER trg AFTER INSERT ON t FOR EACH ROW EXECUTE FUNCTION purge();\nSELECT 13;\n",
        // One statement and no ";" that ends it.
        "SELECT 'a\n;b' AS x\n",
        "SELECT 14\n",
        // Dollar-quote tags with digits; a word ending in E before a literal.
        "DO $d1$\nBEGIN\n  PERFORM 1;\n  RAISE NOTICE 'x$d1';\nEND $d1$;\nSELECT 15;\n",
        "CREATE FUNCTION q2() RETURNS int LANGUAGE sql AS $q_2$ SELECT 1; $q_2$;\nSELECT 16;\n",
        "SELECT 1 WHERE 'a\\' LIKE'a\\';\nSELECT 17;\n",
        "SELECT CASE WHEN false THEN 'a' ELSE'b\\' END;\nSELECT 18;\n",
        // pg_dump's meta-commands, which psql runs itself.
        "\\restrict Ab12cD\nSELECT 19;\n\\unrestrict Ab12cD\n",
        // A script that reads strings with backslash escapes from a SET on, and back.
        "SET standard_conforming_strings = off;\nSELECT 'a\\';\nSELECT 20;\n--' AS x;\nSET standard_conforming_strings "
        "TO 'on';\nSELECT 'b\\';\nSELECT 21;\n",
        "SET standard_conforming_strings TO off;\nSELECT 'c\\';\nSELECT 22;\n--' AS x;\nRESET "
        "standard_conforming_strings;\nSELECT 'd\\';\n",
        // Back to the session's own reading from the other one, each way there is.
        "SET standard_conforming_strings = off;\nSET standard_conforming_strings TO DEFAULT;\nSELECT 'e\\';\nSELECT "
        "23;\n--' AS x;\n",
        "SET standard_conforming_strings = off;\nSET standard_conforming_strings = default;\nSELECT 'e\\';\nSELECT "
        "24;\n--' AS x;\n",
        "SET standard_conforming_strings = off;\nRESET ALL;\nSELECT 'f\\';\nSELECT 25;\n--' AS x;\n",
        "SET standard_conforming_strings = off;\nDISCARD ALL;\nSELECT 'g\\';\nSELECT 26;\n--' AS x;\n",
    };
    return scripts;
}

// On a server whose strings take backslash escapes from the start of the
// session (standard_conforming_strings off), and a script that turns them off.
const QStringList &postgresEscapesCorpus()
{
    static const QStringList scripts = {
        "SELECT 'a\\';\nDELETE FROM staging;\n--' AS x;\nSELECT 1;\n",
        "SELECT 'it\\'s; fine', E'\\\\', U&'d\\0061t;a' AS b;\nSELECT 2;\n",
        "SET standard_conforming_strings TO on;\nSELECT 'a\\';\nSELECT 3;\nRESET standard_conforming_strings;\nSELECT "
        "'b\\';\nSELECT 4;\n--' AS y;\n",
        "SET standard_conforming_strings = on;\nSET standard_conforming_strings TO DEFAULT;\nSELECT 'c\\';\nSELECT "
        "5;\n--' AS y;\nSELECT 6;\n",
        "SET standard_conforming_strings = on;\nRESET ALL;\nSELECT 'd\\';\nSELECT 7;\n--' AS y;\nSELECT 8;\n",
        "SET standard_conforming_strings = on;\nDISCARD ALL;\nSELECT 'e\\';\nSELECT 9;\n--' AS y;\nSELECT 10;\n",
    };
    return scripts;
}

// pg_dump's data: psql feeds the lines after COPY ... FROM stdin to it, up to
// the line "\.". (On a temporary table of the script's own.)
const QStringList &postgresDataCorpus()
{
    static const QStringList scripts = {
        "CREATE TEMP TABLE cp (a int, b text);\nCOPY cp (a, b) FROM stdin;\n1\tx;y\n2\t'\n\\.\nSELECT 1;\nCOPY cp "
        "FROM stdin;\n3\t--;\n\\.\nSELECT count(*) FROM cp;\n",
        // psql takes the lines after a COPY FROM STDIN as its data whether the
        // server takes it or not, and after one that reads no data reads on as SQL.
        "CREATE TEMP TABLE cq (a int);\ncopy (select 1) from stdin;\nSELECT 2;\nCOPY cq FROM stdin WITH (FORMAT "
        "csv);\n3\n\\.\nSELECT count(*) FROM cq;\ncopy cq from stdin with nonsense;\nSELECT 4;\nCOPY cq FROM stdin "
        "WHERE a > 0;\n5\n\\.\nSELECT 6;\nCOPY cq FROM PROGRAM stdin;\nSELECT 7;\ncopy cq to stdout from "
        "stdin;\nSELECT "
        "8;\n\\.\nSELECT 9;\n",
    };
    return scripts;
}

// TABs where scripts hold them: in literals, JSON, function bodies, and
// between words. (On a temporary table and function of the script's own.)
const QStringList &postgresTabsCorpus()
{
    static const QStringList scripts = {
        "CREATE TEMP TABLE tabs (n int, note text);\nINSERT INTO tabs VALUES (900, 'a\tb');\nSELECT '{\t\"one\": "
        "1}'::json AS j;\nCREATE FUNCTION pg_temp.f() RETURNS text LANGUAGE plpgsql AS $$\nBEGIN\n\tRETURN "
        "'x\ty';\nEND\n$$;\nSELECT\tposition(chr(9) in note), $q$\t$q$ FROM tabs;\n\tSELECT 1;\n",
        "SELECT 'a\tb' AS t,\n\t$$c\td$$ AS u\n",
    };
    return scripts;
}

// psql's meta-commands: those that change no statement, variables, "\;",
// psql's own variables and a conditional block.
const QStringList &postgresMetaCorpus()
{
    static const QStringList scripts = {
        "\\set ON_ERROR_STOP on\nSELECT 30;\n\\echo done\n\\timing on\nSELECT 31;\n\\pset format unaligned\n"
        "\\encoding UTF8\n\\x \\\\ SELECT 32;\n\\set ON_ERROR_STOP off\n",
        "\\set n 3\n\\set s pg_catalog\nSELECT :n AS a;\nSELECT 33 AS b;\nSELECT :'n' AS c;\nSELECT "
        ":\"s\".now() IS NOT NULL AS d;\nSELECT 34;\nSELECT x::int FROM (SELECT '1' AS x) q;\n",
        "SELECT 35 \\; SELECT 36;\nSELECT 37;\n",
        "SELECT :'DBNAME' = current_database() AS same;\nSELECT 38;\nSELECT :VERSION_NUM > 0 AS v;\nSELECT 39;\n",
        "\\if false\nSELECT 40;\n\\endif\nSELECT 41;\n",
        "\\set n 5\nSELECT generate_series(1, :n) AS g;\nSELECT 42;\n\\unset n\nSELECT 43 AS n;\n",
    };
    return scripts;
}

const QStringList &sqliteCorpus()
{
    static const QStringList scripts = {
        "CREATE TRIGGER tr AFTER INSERT ON a BEGIN\n  INSERT INTO log VALUES ('end;');\n  UPDATE a SET n = CASE WHEN "
        "n > 0 THEN 1 END;\nEND;\nSELECT 1;\n",
        "CREATE TEMP TRIGGER IF NOT EXISTS tr AFTER DELETE ON a BEGIN DELETE FROM b; END;\nSELECT 2;\n",
        "EXPLAIN CREATE TRIGGER tr AFTER INSERT ON a BEGIN SELECT 1; END;\nSELECT 3;\n",
        "SELECT [a;b], `c;d`, \"e;f\", 'g;h' FROM t;\nSELECT 4;\n",
        "SELECT 'it''s;\nover lines' AS x;\nSELECT 5;\n",
        "SELECT 6 /* a /* b */ AS x; SELECT 7; -- c;\n",
        "BEGIN;\nINSERT INTO t VALUES (1);\nCOMMIT;\n",
        "SELECT 'a' -- x;\n;\nSELECT 8;\n",
        "SELECT 9\n",
    };
    return scripts;
}

// The statement as a reader cut it, without the white space and comments
// before it and the white space after it. (The corpus has no nested comment
// in front of a statement.)
QString edges(QString s)
{
    s.replace(QLatin1String("\r\n"), QLatin1String("\n"));
    for (;;) {
        const QString before = s;
        s = s.trimmed();
        if (s.startsWith(QLatin1String("--"))) {
            const qsizetype br = s.indexOf(QLatin1Char('\n'));
            s = br < 0 ? QString() : s.mid(br + 1);
        } else if (s.startsWith(QLatin1String("/*"))) {
            const qsizetype close = s.indexOf(QLatin1String("*/"), 2);
            s = close < 0 ? QString() : s.mid(close + 2);
        }
        if (s == before)
            break;
    }
    return s;
}

struct Cut
{
    QString text;
    int bodyLine = 0; // from 1
    int endLine = 0;
    bool terminated = false;
};

// A statement that may read the lines after it as its data.
bool mayReadData(const QString &text)
{
    static const QRegularExpression copyIn(
        QStringLiteral("^COPY\\b.*\\bFROM\\s+stdin\\b"), QRegularExpression::CaseInsensitiveOption);
    return copyIn.match(text).hasMatch();
}

// Where each statement the reader made lies in the script, found in order; a
// statement that reads data ends with its data. Whether a COPY read the lines
// after it is the reader's own: then the next statement it sent lies past the
// line "\." (had it read them as SQL, it sent them as statements).
std::vector<Cut> locate(const QString &script, const QStringList &texts)
{
    std::vector<Cut> out;
    qsizetype from = 0;
    for (qsizetype index = 0; index < texts.size(); ++index) {
        const QString &t = texts.at(index);
        const qsizetype at = script.indexOf(t, from);
        EXPECT_GE(at, 0) << "not in the script: " << t.toStdString();
        if (at < 0)
            return out;
        qsizetype end = at + t.size();
        // The line of its ";", past the blanks between.
        qsizetype k = end;
        while (k < script.size() && script.at(k).isSpace())
            ++k;
        const bool terminated = k < script.size() && script.at(k) == QLatin1Char(';');
        if (terminated)
            end = k;
        if (terminated && mayReadData(t)) {
            const qsizetype data = script.indexOf(QLatin1String("\n\\.\n"), end);
            const qsizetype next = index + 1 < texts.size() ? script.indexOf(texts.at(index + 1), end) : script.size();
            if (data >= 0 && next > data)
                end = data + 3;
            else if (data < 0 && index + 1 == texts.size())
                end = script.size();
        }
        out.push_back({ t, int(script.left(at).count(QLatin1Char('\n'))) + 1,
            int(script.left(end).count(QLatin1Char('\n'))) + 1, terminated });
        from = end;
    }
    return out;
}

// The reader's statement a caret on the line takes: the first whose lines,
// widened up to the line after the one before it, hold the line.
int covering(const std::vector<Cut> &cuts, int line)
{
    for (size_t k = 0; k < cuts.size(); ++k) {
        const int prevEnd = k == 0 ? 0 : cuts[k - 1].endLine;
        const int start = prevEnd < cuts[k].bodyLine ? prevEnd + 1 : cuts[k].bodyLine;
        if (start <= line && line <= cuts[k].endLine)
            return int(k);
    }
    return -1;
}

QString written(const ScriptStatements &script, const LexemePtr &s, bool whole)
{
    return edges(whole ? script.scriptText() : script.scriptText().mid(s->StartOffset, s->EndOffset - s->StartOffset));
}

// The reading of '...' literals each statement of the reader's met in the
// session, as the reader ran them in order: the session's at the start,
// changed by the script's own SET and RESET of standard_conforming_strings.
std::vector<bool> readings(const std::vector<Cut> &cuts, StringEscapes escapes)
{
    static const QRegularExpression set(
        QStringLiteral("^SET\\s+standard_conforming_strings\\s*(=|TO)\\s*'?(on|off)'?$"),
        QRegularExpression::CaseInsensitiveOption);
    // The forms that return to the session's own value: RESET of it or of
    // all, DISCARD ALL, and a SET to DEFAULT (PostgreSQL's SET and DISCARD pages).
    static const QRegularExpression reset(
        QStringLiteral("^(RESET\\s+(standard_conforming_strings|ALL)|DISCARD\\s+ALL|SET\\s+standard_conforming_strings"
                       "\\s*(=|TO)\\s*DEFAULT)$"),
        QRegularExpression::CaseInsensitiveOption);
    std::vector<bool> out;
    bool now = escapes.now;
    for (const Cut &c : cuts) {
        out.push_back(now);
        if (const QRegularExpressionMatch m = set.match(c.text); m.hasMatch())
            now = m.captured(2).compare(QLatin1String("off"), Qt::CaseInsensitive) == 0;
        else if (reset.match(c.text).hasMatch())
            now = escapes.atReset;
    }
    return out;
}

// Each command's statements against the reader's, at every line of the
// script, as a user meets them who ran the script's statements before the
// caret (the server then reads strings as the reader did there).
void compare(const QString &script, const QStringList &reader, SqlDialect dialect, StringEscapes escapes = {})
{
    SCOPED_TRACE(script.toStdString());
    const std::vector<Cut> cuts = locate(script, reader);
    ASSERT_EQ(cuts.size(), size_t(reader.size()));
    const std::vector<bool> reading = readings(cuts, escapes);
    SQLPrs1 splitter;
    SQLPrs1 otherSplitter;
    const ScriptStatements statements(splitter, script, dialect, escapes);
    const ScriptStatements other(otherSplitter, script, dialect, StringEscapes { !escapes.now, escapes.atReset });
    // A lone statement that no ";" ends is the text, wherever the caret is.
    const bool whole = cuts.size() == 1 && !cuts[0].terminated;
    EXPECT_EQ(statements.whole(), whole);
    const int lines = int(script.count(QLatin1Char('\n'))) + 1;
    for (int line = 1; line <= lines; ++line) {
        SCOPED_TRACE("caret line " + std::to_string(line));
        const int k = whole ? 0 : covering(cuts, line);
        const ScriptStatements &at = k >= 0 && reading[size_t(k)] != escapes.now ? other : statements;
        const ScriptStatements::Pick p = at.at(line);
        // F5 takes no statement from a line that two share.
        const bool shared = k >= 0
            && ((size_t(k) + 1 < cuts.size() && cuts[size_t(k) + 1].bodyLine == cuts[size_t(k)].endLine)
                || (k > 0 && cuts[size_t(k) - 1].endLine == cuts[size_t(k)].bodyLine));
        if (k < 0) {
            EXPECT_FALSE(p.ok() && !p.sql.isEmpty()) << p.sql.toStdString();
        } else if (shared) {
            EXPECT_EQ(p.errDescription, QStringLiteral("Multiple statements on line."));
        } else {
            ASSERT_TRUE(p.ok()) << p.errDescription.toStdString();
            EXPECT_EQ(edges(p.written).toStdString(), cuts[size_t(k)].text.toStdString());
        }
        // Execute All From Cursor Pos; from line 1 it is Execute All.
        const ScriptStatements::Batch b = at.from(line);
        QStringList expected;
        for (size_t j = size_t(std::max(k, 0)); k >= 0 && j < cuts.size(); ++j)
            expected << cuts[j].text;
        QStringList got;
        for (const LexemePtr &s : b.statements)
            got << written(at, s, at.whole());
        EXPECT_EQ(got.join(QLatin1String(" | ")).toStdString(), expected.join(QLatin1String(" | ")).toStdString());
    }
}

// sqlite3_complete's statements: each ends at the first ";" up to which the
// text is complete.
QStringList sqliteStatements(const QString &script)
{
    QStringList out;
    const QByteArray utf8 = script.toUtf8();
    qsizetype start = 0;
    for (qsizetype i = 0; i < utf8.size(); ++i) {
        if (utf8.at(i) != ';')
            continue;
        const QByteArray piece = utf8.mid(start, i + 1 - start);
        if (sqlite3_complete(piece.constData())) {
            if (const QString s = edges(QString::fromUtf8(piece.chopped(1))); !s.isEmpty())
                out << s;
            start = i + 1;
        }
    }
    if (const QString rest = edges(QString::fromUtf8(utf8.mid(start))); !rest.isEmpty())
        out << rest;
    return out;
}

} // namespace

TEST(ServerReaders, SqliteStatementsAreSqlite3CompletesAtEveryCaretLine)
{
    for (const QString &script : sqliteCorpus())
        compare(script, sqliteStatements(script), SqlDialect::SQLite);
}

namespace {

class PsqlReaderTest : public HostOdbcTest
{
};

// psql reads every script of a corpus at once, each through \i, with a
// marker query between; its log holds each query it sent. options: the
// session's settings (PGOPTIONS).
std::vector<QStringList> psqlStatements(const QStringList &corpus, const QString &options)
{
    std::vector<QStringList> perScript(size_t(corpus.size()));
    QTemporaryDir dir;
    EXPECT_TRUE(dir.isValid());
    QString main;
    for (qsizetype i = 0; i < corpus.size(); ++i) {
        const QString path = dir.filePath(QStringLiteral("s%1.sql").arg(i));
        QFile f(path);
        EXPECT_TRUE(f.open(QIODevice::WriteOnly));
        f.write(corpus.at(i).toUtf8());
        f.close();
        main += QStringLiteral("\\i %1\nSELECT 'marker %2';\n").arg(path).arg(i);
    }
    const QString mainPath = dir.filePath(QStringLiteral("main.sql"));
    const QString logPath = dir.filePath(QStringLiteral("psql.log"));
    {
        QFile f(mainPath);
        EXPECT_TRUE(f.open(QIODevice::WriteOnly));
        f.write(main.toUtf8());
    }
    QProcess psql;
    QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
    env.insert(QStringLiteral("PGPASSWORD"), OdbcTestEnv::hostPassword());
    env.insert(QStringLiteral("PGOPTIONS"), options);
    psql.setProcessEnvironment(env);
    psql.start(QStringLiteral("psql"),
        { QStringLiteral("-X"), QStringLiteral("-q"), QStringLiteral("-h"), QStringLiteral("127.0.0.1"),
            QStringLiteral("-p"), OdbcTestEnv::hostValue(QStringLiteral("OMBRIX_HOST_PGPORT")), QStringLiteral("-U"),
            OdbcTestEnv::hostUser(), QStringLiteral("-d"), OdbcTestEnv::hostValue(QStringLiteral("OMBRIX_HOST_DB")),
            QStringLiteral("-o"), QStringLiteral("/dev/null"), QStringLiteral("-L"), logPath, QStringLiteral("-f"),
            mainPath });
    EXPECT_TRUE(psql.waitForFinished(eventwait::kLimitMs));
    QFile log(logPath);
    EXPECT_TRUE(log.open(QIODevice::ReadOnly)) << psql.readAllStandardError().toStdString();
    const QString head = QStringLiteral("********* QUERY **********\n");
    const QString tail = QStringLiteral("\n**************************\n\n");
    const QString text = QString::fromUtf8(log.readAll());
    size_t script = 0;
    for (qsizetype at = text.indexOf(head); at >= 0;) {
        const qsizetype from = at + head.size();
        const qsizetype end = text.indexOf(tail, from);
        if (end < 0)
            break;
        QString query = text.mid(from, end - from);
        // psql sends the ";" that ends a query with it.
        if (query.endsWith(QLatin1Char(';')))
            query.chop(1);
        if (query.startsWith(QLatin1String("SELECT 'marker ")))
            ++script;
        else if (const QString s = edges(query); !s.isEmpty() && script < perScript.size())
            perScript[script] << s;
        at = text.indexOf(head, end);
    }
    EXPECT_EQ(script, size_t(corpus.size())) << psql.readAllStandardError().toStdString();
    return perScript;
}

} // namespace

// The server runs nothing of the corpus: every transaction is read-only.
TEST_F(PsqlReaderTest, PostgresStatementsArePsqlsAtEveryCaretLine)
{
    const QStringList &corpus = postgresCorpus();
    const std::vector<QStringList> perScript
        = psqlStatements(corpus, QStringLiteral("-c default_transaction_read_only=on"));
    ASSERT_EQ(perScript.size(), size_t(corpus.size()));
    for (qsizetype i = 0; i < corpus.size(); ++i)
        compare(corpus.at(i), perScript[size_t(i)], SqlDialect::PostgreSQL);
}

// A session whose strings take backslash escapes from its start: psql and the
// server read them so, and a RESET returns to it.
TEST_F(PsqlReaderTest, OnAServerWhoseStringsTakeBackslashesStatementsArePsqls)
{
    const QStringList &corpus = postgresEscapesCorpus();
    const std::vector<QStringList> perScript = psqlStatements(
        corpus, QStringLiteral("-c default_transaction_read_only=on -c standard_conforming_strings=off"));
    ASSERT_EQ(perScript.size(), size_t(corpus.size()));
    for (qsizetype i = 0; i < corpus.size(); ++i)
        compare(corpus.at(i), perScript[size_t(i)], SqlDialect::PostgreSQL, StringEscapes { true, true });
}

// The data after COPY ... FROM stdin is no statement: it goes with the COPY.
// (The script writes only a temporary table of its own.)
TEST_F(PsqlReaderTest, TheDataAfterACopyGoesWithIt)
{
    const QStringList &corpus = postgresDataCorpus();
    const std::vector<QStringList> perScript = psqlStatements(corpus, QString());
    ASSERT_EQ(perScript.size(), size_t(corpus.size()));
    for (qsizetype i = 0; i < corpus.size(); ++i)
        compare(corpus.at(i), perScript[size_t(i)], SqlDialect::PostgreSQL);
}

namespace {

// The text without the white space outside its literals, names and dollar
// quotes (the TAB corpus has no comments): two texts that the server reads
// alike compare equal, their literals byte for byte.
QString outsideQuotesNormalised(const QString &text)
{
    static const QRegularExpression token(
        QStringLiteral("'(?:[^']|'')*'|\"(?:[^\"]|\"\")*\"|(\\$[A-Za-z_]*\\$)[\\s\\S]*?\\1|\\s+|[^'\"$\\s]+|\\$"));
    QString out;
    for (auto it = token.globalMatch(text); it.hasNext();) {
        const QString t = it.next().captured();
        if (!t.trimmed().isEmpty())
            out += t;
    }
    return out;
}

} // namespace

// What the program sends holds every TAB as typed, inside literals, JSON and
// function bodies: at every caret line the statement sent reads as psql's
// (the same text but for the white space between words), and its literals
// are psql's byte for byte.
TEST_F(PsqlReaderTest, TheTextSentHoldsEveryTabAsTyped)
{
    const QStringList &corpus = postgresTabsCorpus();
    const std::vector<QStringList> perScript = psqlStatements(corpus, QString());
    ASSERT_EQ(perScript.size(), size_t(corpus.size()));
    for (qsizetype i = 0; i < corpus.size(); ++i) {
        const QString &script = corpus.at(i);
        SCOPED_TRACE(script.toStdString());
        compare(script, perScript[size_t(i)], SqlDialect::PostgreSQL);
        const std::vector<Cut> cuts = locate(script, perScript[size_t(i)]);
        SQLPrs1 splitter;
        const ScriptStatements statements(splitter, script, SqlDialect::PostgreSQL);
        const int lines = int(script.count(QLatin1Char('\n'))) + 1;
        int tabs = 0;
        for (int line = 1; line <= lines; ++line) {
            const int k = statements.whole() ? 0 : covering(cuts, line);
            if (k < 0)
                continue;
            SCOPED_TRACE("caret line " + std::to_string(line));
            const ScriptStatements::Pick p = statements.at(line);
            ASSERT_TRUE(p.ok()) << p.errDescription.toStdString();
            EXPECT_EQ(outsideQuotesNormalised(p.sql).toStdString(),
                outsideQuotesNormalised(cuts[size_t(k)].text).toStdString());
            tabs += int(p.sql.count(QLatin1Char('\t')));
        }
        EXPECT_GT(tabs, 0);
    }
}

// psql's meta-commands as psql reads them, against psql's own log: from any
// caret line the program sends only a statement psql sends as it stands, and
// sends every such statement above the first place it cannot follow psql (a
// meta-command that changes what psql sends, a variable's value it cannot
// read); a statement psql sends otherwise (a variable's value in it) is refused.
TEST_F(PsqlReaderTest, MetaCommandsThatChangeNoStatementArePassedOver)
{
    const QStringList &corpus = postgresMetaCorpus();
    const std::vector<QStringList> perScript
        = psqlStatements(corpus, QStringLiteral("-c default_transaction_read_only=on"));
    ASSERT_EQ(perScript.size(), size_t(corpus.size()));
    for (qsizetype i = 0; i < corpus.size(); ++i) {
        const QString &script = corpus.at(i);
        SCOPED_TRACE(script.toStdString());
        const QStringList &sent = perScript[size_t(i)];
        SQLPrs1 splitter;
        const ScriptStatements statements(splitter, script, SqlDialect::PostgreSQL);
        const int lines = int(script.count(QLatin1Char('\n'))) + 1;
        int taken = 0;
        for (int line = 1; line <= lines; ++line) {
            SCOPED_TRACE("caret line " + std::to_string(line));
            const ScriptStatements::Pick p = statements.at(line);
            const LexemePtr s = splitter.Findline(line);
            if (p.ok() && !p.sql.isEmpty()) {
                EXPECT_TRUE(sent.contains(edges(p.sql)))
                    << p.sql.toStdString() << " | psql: " << sent.join(QLatin1String(" | ")).toStdString();
                if (s && s->BodyStartLine == line)
                    ++taken;
            } else if (s) {
                const bool doubt = splitter.FirstDoubt && p.errDescription == splitter.FirstDoubt->Text;
                EXPECT_TRUE(doubt || !sent.contains(s->Text))
                    << "refused, yet psql sends it as it stands: " << s->Text.toStdString();
                // Above the first doubt, a statement psql sends as it stands is sent.
                if (!splitter.FirstDoubt || s->EndOffset < splitter.FirstDoubt->Offset) {
                    EXPECT_FALSE(sent.contains(s->Text)) << p.errDescription.toStdString();
                }
            }
        }
        // Where the editor cannot follow psql, psql indeed sends otherwise: not
        // every statement from there on as it stands.
        if (splitter.FirstDoubt) {
            QStringList after;
            for (const LexemePtr &s : std::as_const(splitter.Statements))
                if (s->EndOffset >= splitter.FirstDoubt->Offset)
                    after << s->Text;
            const bool psqlSendsThemAll
                = std::all_of(after.cbegin(), after.cend(), [&sent](const QString &t) { return sent.contains(t); });
            EXPECT_FALSE(psqlSendsThemAll) << "the editor stops where psql sends every statement as it stands: "
                                           << splitter.FirstDoubt->Text.toStdString();
        }
        // A script that psql reads otherwise from its first line on (\if) gives none.
        if (!splitter.FirstDoubt || splitter.FirstDoubt->Line > 1) {
            EXPECT_GT(taken, 0);
        }
    }
}
