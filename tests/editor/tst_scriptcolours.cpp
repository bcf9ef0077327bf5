// The SQL editor's colours read the script with the splitter, by the rules
// its commands read it by (ScriptReading): every character is coloured as a
// literal, a delimited name, a comment, a psql meta-command or COPY's data
// exactly where the splitter's scan of the whole text says so, and as code
// everywhere else, however the text came to be typed. What the splitter reads
// is psql's reading (tst_serverreaders): so are the colours.
#include "CodeEditor.h"
#include "CodeEditorGlobals.h"
#include "CodeEditorLexer.h"
#include "SQLPrs1.h"
#include "ScriptReading.h"
#include "ScriptStatements.h"

#include <QApplication>
#include <gtest/gtest.h>

#include <memory>
#include <vector>

namespace {

CodeEditorLanguage sqlWords()
{
    CodeEditorLanguage l;
    l.setKeywords(QStringLiteral("SELECT\nDELETE\nFROM\nSET\nAS\nCOPY\nCREATE\nFUNCTION\nBEGIN\nEND"));
    l.setOperators(QStringLiteral("=\n(\n)\n,\n;\n::"));
    l.setSingleLineComment(QStringLiteral("--"));
    l.setBlockComment(QStringLiteral("/*"), QStringLiteral("*/"));
    l.setStringDelimiters(QStringLiteral("'\n'"));
    return l;
}

// What each character is, one letter each: S string, i a delimited name or a
// name of code, C comment, M meta-command, D data, x other code.
QString expected(const QString &text, SqlDialect dialect, StringEscapes escapes)
{
    SQLPrs1 splitter;
    ScriptStatements::prepareReading(splitter, dialect, escapes.now, escapes.atReset);
    QList<SQLPrs1::Region> regions;
    splitter.RegionMet = [&regions](const SQLPrs1::Region &r) { regions.append(r); };
    // The splitter's own offsets: its text has CR LF line breaks.
    const QString script = SQLPrs1::fromEditorText(text);
    splitter.ScanScript(script);
    QString perScript(script.size(), QLatin1Char('x'));
    for (const SQLPrs1::Region &r : std::as_const(regions)) {
        const QChar letter = r.kind == SQLPrs1::RegionKind::String ? QLatin1Char('S')
            : r.kind == SQLPrs1::RegionKind::Name                  ? QLatin1Char('i')
            : r.kind == SQLPrs1::RegionKind::Comment               ? QLatin1Char('C')
            : r.kind == SQLPrs1::RegionKind::Command               ? QLatin1Char('M')
                                                                   : QLatin1Char('D');
        for (qsizetype k = r.from; k < r.to; ++k)
            perScript[k] = letter;
    }
    // Back to the editor's characters; a line break takes its first character's letter.
    QString out;
    qsizetype k = 0;
    for (qsizetype i = 0; i < text.size(); ++i) {
        out += perScript.at(k);
        if (text.at(i) == QLatin1Char('\r') && i + 1 < text.size() && text.at(i + 1) == QLatin1Char('\n')) {
            out += perScript.at(k + 1);
            ++i;
        }
        k += (text.at(i) == QLatin1Char('\r') || text.at(i) == QLatin1Char('\n')) ? 2 : 1;
    }
    return out;
}

QString coloured(CodeEditor &editor)
{
    editor.SendScintilla(QsciScintilla::SCI_COLOURISE, 0, -1L);
    const QString text = editor.text();
    QString out;
    int position = 0;
    for (qsizetype i = 0; i < text.size(); ++i) {
        switch (editor.SendScintilla(QsciScintilla::SCI_GETSTYLEAT, static_cast<unsigned long>(position))) {
        case CodeEditorLexer::String:
            out += QLatin1Char('S');
            break;
        case CodeEditorLexer::Comment:
            out += QLatin1Char('C');
            break;
        case CodeEditorLexer::Command:
            out += QLatin1Char('M');
            break;
        case CodeEditorLexer::Data:
            out += QLatin1Char('D');
            break;
        case CodeEditorLexer::Identifier:
            out += QLatin1Char('i');
            break;
        default:
            out += QLatin1Char('x');
        }
        const bool pair = text.at(i).isHighSurrogate() && i + 1 < text.size();
        position += static_cast<int>(text.mid(i, pair ? 2 : 1).toUtf8().size());
        if (pair) {
            out += out.back();
            ++i;
        }
    }
    return out;
}

// A name of code is an identifier too: where the splitter reads code, any
// code style will do.
bool agree(const QString &want, const QString &got)
{
    if (want.size() != got.size())
        return false;
    for (qsizetype i = 0; i < want.size(); ++i) {
        const bool code = want.at(i) == QLatin1Char('x');
        if (code ? !(got.at(i) == QLatin1Char('x') || got.at(i) == QLatin1Char('i')) : want.at(i) != got.at(i))
            return false;
    }
    return true;
}

class ScriptColoursTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        m_globals.registerLanguage(QStringLiteral("Script"), sqlWords());
        editor.resize(700, 400);
        editor.show();
        ASSERT_TRUE(editor.setLanguage(QStringLiteral("Script")));
    }
    CodeEditorGlobals m_globals;
    CodeEditor editor;
};

// The style a line begins with (from 0), where the reading of '...' decides it.
struct LineStyle
{
    int line;
    int style;
};

struct Script
{
    const char *name;
    SqlDialect dialect;
    StringEscapes escapes;
    const char *text;
    // Said here, not read from the splitter: a DELETE inside a literal while
    // the server reads backslash escapes, code where it does not.
    std::vector<LineStyle> lines = {};
};

constexpr int InString = CodeEditorLexer::String;
constexpr int Code = CodeEditorLexer::Keyword;
constexpr int InComment = CodeEditorLexer::Comment;

const Script scripts[] = {
    // Inside the literal while the server reads backslash escapes, code from
    // the SET on, inside again from RESET ALL on.
    { "a server whose strings take backslashes", SqlDialect::PostgreSQL, { true, true },
        "SELECT 'a\\';\nDELETE FROM staging;\n--' AS x;\nSET standard_conforming_strings = on;\nSELECT 'b\\';\nDELETE "
        "FROM staging;\n--' AS y;\nRESET ALL;\nSELECT 'c\\';\nDELETE FROM staging;\n--' AS z;\n",
        { { 1, InString }, { 2, InString }, { 5, Code }, { 6, InComment }, { 9, InString } } },
    { "a script that sets it off", SqlDialect::PostgreSQL, { false, false },
        "SELECT 'a\\';\nSET standard_conforming_strings TO off;\nSELECT 'b\\';\nDELETE FROM staging;\n--' AS y;\nSET "
        "standard_conforming_strings TO DEFAULT;\nSELECT 'c\\';\n",
        { { 3, InString }, { 4, InString } } },
    // SET ... TO DEFAULT returns to the server's own reading (here backslash
    // escapes) whatever the script set before; so does DISCARD ALL (here none).
    { "SET standard_conforming_strings TO DEFAULT", SqlDialect::PostgreSQL, { true, true },
        "SET standard_conforming_strings = on;\nSELECT 'a\\';\nDELETE FROM staging;\n--' AS x;\nSET "
        "standard_conforming_strings TO DEFAULT;\nSELECT 'b\\';\nDELETE FROM staging;\n--' AS y;\n",
        { { 2, Code }, { 3, InComment }, { 6, InString }, { 7, InString } } },
    { "DISCARD ALL", SqlDialect::PostgreSQL, { false, false },
        "SET standard_conforming_strings = off;\nSELECT 'a\\';\nDELETE FROM staging;\n--' AS x;\nDISCARD "
        "ALL;\nSELECT 'b\\';\nDELETE FROM staging;\n--' AS y;\n",
        { { 2, InString }, { 3, InString }, { 6, Code }, { 7, InComment } } },
    { "dollar quotes, escapes, nested comments, names", SqlDialect::PostgreSQL, { false, false },
        "CREATE FUNCTION f() RETURNS text AS $body$\nBEGIN RETURN 'x;y'; END\n$body$;\nSELECT E'it\\'s' AS \"a--b\", "
        "U&'d\\0061' /* a /* b */ c */ FROM t; -- end\nSELECT $$a$$::text;\n" },
    { "psql's lines and COPY's data", SqlDialect::PostgreSQL, { false, false },
        "\\set ON_ERROR_STOP on\nCOPY t (a) FROM stdin;\n1\t'x\n\\.\ncopy (select 1) from stdin;\nSELECT 'after' \\; "
        "SELECT 2;\n\\echo done \\\\ SELECT 3;\n" },
    { "other alphabets and line breaks", SqlDialect::PostgreSQL, { false, false },
        "SELECT 'שלום עולם' AS rtl, '😀' AS e; -- é\r\nSELECT \"ü\" /* ø\r\n */ FROM t;\rSELECT 1;\n" },
    { "DB2 for i", SqlDialect::Db2ForI, { false, false },
        "CREATE PROCEDURE P BEGIN\n  SET X = 'a;b'; -- c\nEND;\nSELECT \"N\" /* /* */ */ FROM T;\n" },
    { "SQLite", SqlDialect::SQLite, { false, false }, "SELECT [a;b], `c`, 'it''s' /* /* */ FROM t;\n" },
};

} // namespace

// The colours of each script, whole, agree with the splitter's reading of it,
// and the lines whose colour the server's reading of '...' decides have it.
TEST_F(ScriptColoursTest, EachCharacterIsColouredAsTheSplitterReadsIt)
{
    for (const Script &s : scripts) {
        SCOPED_TRACE(s.name);
        editor.setTextReader(std::make_shared<ScriptReading>(s.dialect, s.escapes));
        const QString text = QString::fromUtf8(s.text);
        editor.setText(text);
        const QString want = expected(text, s.dialect, s.escapes);
        const QString got = coloured(editor);
        EXPECT_TRUE(agree(want, got)) << "splitter " << want.toStdString() << "\ncolours  " << got.toStdString();
        for (const LineStyle &l : s.lines) {
            EXPECT_EQ(int(editor.SendScintilla(QsciScintilla::SCI_GETSTYLEAT,
                          static_cast<unsigned long>(editor.positionFromLineColumn(l.line, 0)))),
                l.style)
                << "line " << l.line;
        }
    }
}

// Typed a character at a time, and edited in the middle, the colours are the
// splitter's reading of the text as it stands after each key.
TEST_F(ScriptColoursTest, TypedAndEditedTheColoursFollowTheText)
{
    for (const Script &s : scripts) {
        SCOPED_TRACE(s.name);
        editor.setTextReader(std::make_shared<ScriptReading>(s.dialect, s.escapes));
        editor.setText(QString());
        const QString text = QString::fromUtf8(s.text);
        for (qsizetype i = 0; i < text.size(); ++i) {
            const bool pair = text.at(i).isHighSurrogate() && i + 1 < text.size();
            const QByteArray key = text.mid(i, pair ? 2 : 1).toUtf8();
            editor.SendScintilla(
                QsciScintilla::SCI_APPENDTEXT, static_cast<unsigned long>(key.size()), key.constData());
            if (pair)
                ++i;
            if (i % 7 == 0 || i + 1 == text.size()) {
                ASSERT_TRUE(agree(expected(editor.text(), s.dialect, s.escapes), coloured(editor)))
                    << "after " << editor.text().toStdString();
            }
        }
        // A quote put in and taken out again at the start: everything after it changes twice.
        editor.SendScintilla(QsciScintilla::SCI_INSERTTEXT, 0UL, "'");
        EXPECT_TRUE(agree(expected(editor.text(), s.dialect, s.escapes), coloured(editor)));
        editor.SendScintilla(QsciScintilla::SCI_DELETERANGE, 0UL, 1L);
        EXPECT_TRUE(agree(expected(editor.text(), s.dialect, s.escapes), coloured(editor)));
    }
}

// The editor reads a large script a piece at a time, each piece from the last
// statement's start before it: each script above, repeated to several pieces
// with one statement of many pieces (a literal and a comment over lines) in
// its middle, is coloured whole as the splitter reads it, and so it is again
// after a quote is typed in that statement and everything below it reads
// otherwise.
TEST_F(ScriptColoursTest, AScriptReadInPiecesIsColouredAsTheSplitterReadsIt)
{
    QString longStatement = QStringLiteral("SELECT '");
    for (int i = 0; i < 1500; ++i)
        longStatement += QStringLiteral("x;y -- z /* %1 é\n").arg(i);
    longStatement += QStringLiteral("' AS a /*");
    for (int i = 0; i < 1500; ++i)
        longStatement += QStringLiteral(" ';' %1 ø\n").arg(i);
    longStatement += QStringLiteral(" */ FROM t;\n");
    for (const Script &s : scripts) {
        SCOPED_TRACE(s.name);
        const QString row = QString::fromUtf8(s.text);
        QString text;
        while (text.size() < 60000)
            text += row;
        text += longStatement;
        while (text.size() < 150000)
            text += row;
        editor.setTextReader(std::make_shared<ScriptReading>(s.dialect, s.escapes));
        editor.setText(text);
        EXPECT_TRUE(agree(expected(text, s.dialect, s.escapes), coloured(editor)));
        const int at = static_cast<int>(text.indexOf(QLatin1String("x;y -- z /* 700 ")));
        editor.SendScintilla(QsciScintilla::SCI_INSERTTEXT, static_cast<unsigned long>(at), "'");
        EXPECT_TRUE(agree(expected(editor.text(), s.dialect, s.escapes), coloured(editor)));
    }
}

// The editor reads no further than it colours, except where the reading of
// what it shows depends on text far below: a server of unknown rules reads a
// dollar quote that never closes as code, so the quote that closes far below
// is read to its close before the lines shown are coloured.
TEST_F(ScriptColoursTest, AQuoteThatClosesFarBelowIsReadToItsClose)
{
    QString filler;
    for (int i = 0; i < 8000; ++i)
        filler += QStringLiteral("SELECT %1 AS n;\n").arg(i);
    const QString text
        = QStringLiteral("SELECT $$ opened\n") + filler + QStringLiteral("$$ AS x;\nSELECT 2;\n") + filler.repeated(4);
    for (const SqlDialect dialect : { SqlDialect::Generic, SqlDialect::PostgreSQL, SqlDialect::Db2ForI }) {
        SCOPED_TRACE(int(dialect));
        editor.setTextReader(std::make_shared<ScriptReading>(dialect, StringEscapes()));
        editor.setText(text);
        editor.repaint();
        QApplication::processEvents();
        auto *lexer = qobject_cast<CodeEditorLexer *>(editor.lexer());
        ASSERT_NE(lexer, nullptr);
        const int close = static_cast<int>(text.indexOf(QLatin1String("$$ AS x")));
        // Db2ForI reads no dollar quote, PostgreSQL reads it to the end of what it sees.
        if (dialect == SqlDialect::Generic) {
            EXPECT_GT(lexer->readTo(), close);
        } else {
            EXPECT_LT(lexer->readTo(), close);
        }
        EXPECT_LT(lexer->readTo(), int(text.size()) / 2);
        const int line = 10; // shown, so coloured
        const int style = int(editor.SendScintilla(
            QsciScintilla::SCI_GETSTYLEAT, static_cast<unsigned long>(editor.positionFromLineColumn(line, 0))));
        EXPECT_EQ(style == CodeEditorLexer::String, dialect != SqlDialect::Db2ForI);
        EXPECT_TRUE(agree(expected(text, dialect, StringEscapes()), coloured(editor)));
    }
}
