/*
 * Checks SQLPrs1, the script splitter, against tables of scripts. Each table row holds a text and
 * what the scan must yield from it: statements, positions, errors, doubts, notes or regions. A
 * loop runs each row through a fresh SQLPrs1 and compares the results. Scripts are mostly lines
 * joined by CR LF, the form ScanScript reads, and fromEditorText turns LF or lone CR text into
 * that form. Dialect, BackslashEscapes, DataFollows, RegionMet and StatementMet are set before
 * ScanScript, because they steer that scan. PsqlCopy, EscapeSetting, sqlDialectFor and the static
 * SQLPrs1 predicates are checked directly.
 */
#include "EscapeSetting.h"
#include "PsqlCopy.h"
#include "SQLPrs1.h"

#include <QStringList>
#include <gtest/gtest.h>

#include <memory>
#include <ostream>
#include <string>
#include <tuple>
#include <vector>

namespace {

// Joins the lines with CR LF and adds none after the last, so {"a", ""} gives "a\r\n". A row whose
// last line is "" therefore ends its script with a line break.
QString crlf(const QStringList &lines)
{
    return lines.join(QStringLiteral("\r\n"));
}

std::string errText(const LexErrPtr &e)
{
    return QStringLiteral("%1@%2:%3:%4").arg(e->Text).arg(e->Line).arg(e->col).arg(e->Offset).toStdString();
}

// Keeps the order of the list, so the tests also check the order in which the scan reports errors.
std::vector<std::string> errTexts(const QList<LexErrPtr> &errors)
{
    std::vector<std::string> out;
    for (const LexErrPtr &e : errors)
        out.push_back(errText(e));
    return out;
}

// Expected values for one statement. startLine can lie above the first code line when comment
// lines precede it; bodyStartLine is the line of the first code. The end fields point at the ";"
// or, when there is none, at the end of the text.
struct Stmt
{
    // Expected Text: pieces of code joined by single blanks, with comments dropped.
    const char *text;
    int bodyStartLine, startLine, startCol, startOffset;
    int endLine, endCol, endOffset;
    // Errors tied to this statement. "Multiple statements on line." is tied to both statements it
    // concerns, yet it appears once in allErrors.
    std::vector<std::string> errors;
};

// One script and everything it must yield. name also becomes the gtest parameter name, so it must
// be a valid identifier and unique in its table.
struct Case
{
    const char *name;
    QStringList lines;
    std::vector<Stmt> statements;
    // Every error of the scan in order, including those tied to no statement, such as an empty
    // statement or a comment left open between statements.
    std::vector<std::string> allErrors;
};

// Lets gtest print a failing parameter by its name instead of dumping the bytes of the struct.
void PrintTo(const Case &c, std::ostream *os)
{
    *os << c.name;
}

// Empty fixture; TEST_P needs a class to carry the Case parameter.
class SplitterTable : public ::testing::TestWithParam<Case>
{
};

// Compares every position field and the errors of each statement one by one, so a shift of one
// character in any field fails with the statement's number in the trace.
TEST_P(SplitterTable, StatementsRangesAndErrors)
{
    const Case &c = GetParam();
    // A fresh parser for each row, so no state carries over from one script to the next.
    SQLPrs1 p;
    p.ScanScript(crlf(c.lines));
    // ASSERT rather than EXPECT: the loop below indexes Statements up to the expected count and
    // must not run past a shorter list.
    ASSERT_EQ(p.Statements.size(), qsizetype(c.statements.size()));
    for (size_t i = 0; i < c.statements.size(); ++i) {
        // Numbers the statement from 1 in any failure message, matching the order of the table.
        SCOPED_TRACE("statement " + std::to_string(i + 1));
        const Stmt &e = c.statements[i];
        const LexemePtr &s = p.Statements.at(qsizetype(i));
        EXPECT_EQ(s->Text.toStdString(), e.text);
        EXPECT_EQ(s->BodyStartLine, e.bodyStartLine);
        EXPECT_EQ(s->StartLine, e.startLine);
        EXPECT_EQ(s->StartCol, e.startCol);
        // Offsets count each CR LF as two characters and count trailing blanks. In
        // LineBreaksCountTwoAndTrailingBlanksCount the third statement starts at 10+2+12+2 = 26.
        EXPECT_EQ(s->StartOffset, e.startOffset);
        EXPECT_EQ(s->EndLine, e.endLine);
        EXPECT_EQ(s->EndCol, e.endCol);
        EXPECT_EQ(s->EndOffset, e.endOffset);
        EXPECT_EQ(errTexts(s->Errors), e.errors);
    }
    // Errors tied to no statement appear only here, so this check covers rows that have no
    // statements. An empty statement is reported just past its ";": in ";  ;" the semicolons at
    // offsets 0 and 3 give "Empty statement@1:2:1" and "@1:5:4".
    EXPECT_EQ(errTexts(p.AllErrors), c.allErrors);
}

// An empty expected error list, used by the compound table, where no row may produce an error.
const std::vector<std::string> none;

INSTANTIATE_TEST_SUITE_P(Scripts, SplitterTable,
    ::testing::Values(Case { "EmptyText", { "" }, {}, {} },
        Case { "BlanksAndLineBreaksOnly", { "   ", "", "  " }, {}, {} },
        Case { "OneStatementWithoutSemicolon", { "select 1" },
            { { "select 1", 1, 1, 1, 0, 1, 9, 8, { "Statement not terminated@1:9:8" } } },
            { "Statement not terminated@1:9:8" } },
        Case { "UnterminatedLastStatementEndsOnABlankLastLine", { "select 1;", "select 2", "" },
            { { "select 1", 1, 1, 1, 0, 1, 9, 8, {} },
                { "select 2", 2, 2, 1, 11, 3, 1, 21, { "Statement not terminated@3:1:21" } } },
            { "Statement not terminated@3:1:21" } },
        Case { "TwoSemicolonsWithBlanksBetween", { ";  ;" }, {}, { "Empty statement@1:2:1", "Empty statement@1:5:4" } },
        Case { "EmptyStatementAfterAStatement", { "select 1;;" }, { { "select 1", 1, 1, 1, 0, 1, 9, 8, {} } },
            { "Empty statement@1:11:10" } },
        Case { "CommentLinesAboveBelongToTheStatement", { "-- c1", "/* c2 */", "select a from t;" },
            { { "select a from t", 3, 1, 1, 17, 3, 16, 32, {} } }, {} },
        Case { "CommentLineBetweenBelongsToTheLaterStatement", { "select 1;", "-- note", "select 2;" },
            { { "select 1", 1, 1, 1, 0, 1, 9, 8, {} }, { "select 2", 3, 2, 1, 20, 3, 9, 28, {} } }, {} },
        Case { "TwoStatementsOnOneLine", { "select 1; select 2;" },
            { { "select 1", 1, 1, 1, 0, 1, 9, 8, { "Multiple statements on line.@1:11:10" } },
                { "select 2", 1, 1, 11, 10, 1, 19, 18, { "Multiple statements on line.@1:11:10" } } },
            { "Multiple statements on line.@1:11:10" } },
        Case { "DelimitersInsideLiteralsAndDoubledQuotes", { "select 'a;b--c/*d' , \"x\"\"y\", 'it''s'from t;" },
            { { "select 'a;b--c/*d' , \"x\"\"y\" , 'it''s' from t", 1, 1, 1, 0, 1, 43, 42, {} } }, {} },
        Case { "PrefixedLiteralsKeepTheirPrefix", { "insert into t values (x'00FF', N'n', U&\"d\", 'a', g 'b');" },
            { { "insert into t values (x'00FF' , N'n' , U&\"d\" , 'a' , g 'b' )", 1, 1, 1, 0, 1, 56, 55, {} } }, {} },
        Case { "TwoLiteralsWithASemicolonBetween", { "select 'a'; select 'b';" },
            { { "select 'a'", 1, 1, 1, 0, 1, 11, 10, { "Multiple statements on line.@1:13:12" } },
                { "select 'b'", 1, 1, 13, 12, 1, 23, 22, { "Multiple statements on line.@1:13:12" } } },
            { "Multiple statements on line.@1:13:12" } },
        Case { "UnclosedStringRunsToTheEnd", { "select 'abc ; x", "from t;" },
            { { "select 'abc ; x\r\nfrom t;", 1, 1, 1, 0, 2, 8, 24,
                { "Unclosed string@1:8:7", "Statement not terminated@2:8:24" } } },
            { "Unclosed string@1:8:7", "Statement not terminated@2:8:24" } },
        Case { "LiteralOverLinesKeepsItsLineBreak", { "insert into t values ('a;", "b');", "select 2;" },
            { { "insert into t values ( 'a;\r\nb' )", 1, 1, 1, 0, 2, 4, 30, {} },
                { "select 2", 3, 3, 1, 33, 3, 9, 41, {} } },
            {} },
        Case { "UnclosedCommentInsideAStatement", { "select a /* oops", "more" },
            { { "select a", 1, 1, 1, 0, 2, 5, 22, { "Unclosed comment@1:10:9", "Statement not terminated@2:5:22" } } },
            { "Unclosed comment@1:10:9", "Statement not terminated@2:5:22" } },
        Case { "UnclosedCommentBetweenStatements", { "select 1;", "/* x ;", "select 2;" },
            { { "select 1", 1, 1, 1, 0, 1, 9, 8, {} } }, { "Unclosed comment@2:1:11" } },
        Case { "SlashStarSlashOpensAComment", { "/*/ select 1;" }, {}, { "Unclosed comment@1:1:0" } },
        Case { "SlashStarSlashClosesAtTheNextStarSlash", { "/*/ a */ select 1;" },
            { { "select 1", 1, 1, 9, 8, 1, 18, 17, {} } }, {} },
        Case { "LeadingBlanksGiveTheColumnAndOffset", { "    select 1;" },
            { { "select 1", 1, 1, 5, 4, 1, 13, 12, {} } }, {} },
        Case { "LineCommentAfterTheLastSemicolon", { "select 1; -- done", "-- tail" },
            { { "select 1", 1, 1, 1, 0, 1, 9, 8, {} } }, {} },
        Case { "LineBreaksCountTwoAndTrailingBlanksCount", { "select 12;", "select 2;   ", "select 3;" },
            { { "select 12", 1, 1, 1, 0, 1, 10, 9, {} }, { "select 2", 2, 2, 1, 12, 2, 9, 20, {} },
                { "select 3", 3, 3, 1, 26, 3, 9, 34, {} } },
            {} },
        Case { "PiecesJoinedByOneBlankCommentsDropped", { "select a,   b, --c", "  c /* x */ from", "t  ;" },
            { { "select a,   b, c from t", 1, 1, 1, 0, 3, 4, 41, {} } }, {} },
        // An editor's line break alone (LF, CR) ends a line as CR LF does.
        Case { "LoneLineFeedAndCarriageReturnEndALine", { "select 1;\nselect 2;\rselect 3;" },
            { { "select 1", 1, 1, 1, 0, 1, 9, 8, {} }, { "select 2", 2, 2, 1, 10, 2, 9, 18, {} },
                { "select 3", 3, 3, 1, 20, 3, 9, 28, {} } },
            {} }),
    [](const ::testing::TestParamInfo<Case> &param) { return std::string(param.param.name); });

// Compound bodies stay whole; everything around them splits as before.
struct CompoundCase
{
    const char *name;
    QStringList lines;
    // Only the texts are compared. A compound body keeps its inner ";" characters, and each line
    // break with its indentation becomes one blank.
    std::vector<std::string> texts;
};

// Prints a failing row by its name only.
void PrintTo(const CompoundCase &c, std::ostream *os)
{
    *os << c.name;
}

class CompoundTable : public ::testing::TestWithParam<CompoundCase>
{
};

// Checks only the texts and that the scan reports no error. A body split at an inner ";" shows up
// as more, shorter texts.
TEST_P(CompoundTable, BodiesStayOneStatement)
{
    const CompoundCase &c = GetParam();
    SQLPrs1 p;
    p.ScanScript(crlf(c.lines));
    std::vector<std::string> texts;
    for (const LexemePtr &s : p.Statements)
        texts.push_back(s->Text.toStdString());
    EXPECT_EQ(texts, c.texts);
    // Every row here must scan without any error at all.
    EXPECT_EQ(errTexts(p.AllErrors), none);
}

// The rows show which BEGIN opens a body kept whole. BEGIN followed by ";", TRANSACTION or WORK
// still splits as a transaction command, and begin as a column name or inside begin_date splits as
// before. End words inside literals and comments never close a body.
INSTANTIATE_TEST_SUITE_P(Scripts, CompoundTable,
    ::testing::Values(
        CompoundCase { "Db2ProcedureWithIfAndLoop",
            { "CREATE PROCEDURE LIB.P (IN N INT)", "LANGUAGE SQL", "BEGIN", "  DECLARE I INT DEFAULT 0;",
                "  IF N > 0 THEN", "    SET I = N;", "  ELSE", "    SET I = 0;", "  END IF;", "  L1: LOOP",
                "    SET I = I - 1;", "    IF I <= 0 THEN LEAVE L1; END IF;", "  END LOOP L1;",
                "  WHILE I < 3 DO SET I = I + 1; END WHILE;", "END;", "select 1 from sysibm.sysdummy1;" },
            { "CREATE PROCEDURE LIB.P (IN N INT) LANGUAGE SQL BEGIN DECLARE I INT DEFAULT 0; IF N > 0 THEN SET I = "
              "N; ELSE SET I = 0; END IF; L1: LOOP SET I = I - 1; IF I <= 0 THEN LEAVE L1; END IF; END LOOP L1; "
              "WHILE I < 3 DO SET I = I + 1; END WHILE; END",
                "select 1 from sysibm.sysdummy1" } },
        CompoundCase { "FunctionWithCaseStatementAndCaseExpression",
            { "create or replace function f(x int) returns int", "begin", "  declare r int;", "  case x",
                "    when 1 then set r = case when x > 0 then 1 else 0 end;", "    else set r = 2;", "  end case;",
                "  return r;", "end;", "values f(1);" },
            { "create or replace function f(x int) returns int begin declare r int; case x when 1 then set r = case "
              "when x > 0 then 1 else 0 end; else set r = 2; end case; return r; end",
                "values f(1)" } },
        CompoundCase { "SqliteTriggerWithNestedBlockWordsInLiteralsAndComments",
            { "CREATE TEMP TRIGGER t AFTER INSERT ON a BEGIN", "  INSERT INTO log VALUES ('end;'); -- end;",
                "  UPDATE a SET n = n + 1; /* END; */", "END;", "select * from log;" },
            { "CREATE TEMP TRIGGER t AFTER INSERT ON a BEGIN INSERT INTO log VALUES ( 'end;' ); UPDATE a SET n = n "
              "+ 1; END",
                "select * from log" } },
        CompoundCase { "BlockWithNestedBlockAndLabel",
            { "BEGIN ATOMIC", "  inner: BEGIN", "    DELETE FROM T;", "  END inner;", "  INSERT INTO T VALUES 1;",
                "END;", "select 2;" },
            { "BEGIN ATOMIC inner: BEGIN DELETE FROM T; END inner; INSERT INTO T VALUES 1; END", "select 2" } },
        CompoundCase { "LabelledBlockAtTheStart", { "main: BEGIN", "  SET x = 1;", "END main;", "select 3;" },
            { "main: BEGIN SET x = 1; END main", "select 3" } },
        CompoundCase { "TransactionBeginsStillSplit",
            { "BEGIN;", "insert into t values (1);", "COMMIT;", "begin transaction;", "delete from t;", "rollback;",
                "BEGIN WORK;", "end;" },
            { "BEGIN", "insert into t values (1)", "COMMIT", "begin transaction", "delete from t", "rollback",
                "BEGIN WORK", "end" } },
        CompoundCase { "CaseExpressionsAndBeginWordsElsewhereSplitAsBefore",
            { "select case when a = 1 then 'x' else 'y' end from t;", "create table t2 (begin_date date, \"END\" int);",
                "create table t3 (begin int);", "select 1;" },
            { "select case when a = 1 then 'x' else 'y' end from t", "create table t2 (begin_date date, \"END\" int)",
                "create table t3 (begin int)", "select 1" } },
        CompoundCase { "FunctionWithoutABodySplitsAtItsSemicolon",
            { "CREATE FUNCTION f() RETURNS INT LANGUAGE SQL RETURN 1;", "select f();" },
            { "CREATE FUNCTION f() RETURNS INT LANGUAGE SQL RETURN 1", "select f()" } }),
    [](const ::testing::TestParamInfo<CompoundCase> &param) { return std::string(param.param.name); });

TEST(SQLPrs1, StatementFoundForLinesOffsetsAndPositions)
{
    SQLPrs1 p;
    p.ScanScript(crlf({ "-- head", "select 1; select 2;", "", "  select 3", "  from t;", "-- tail" }));
    // ASSERT, so that the .at(2) call below cannot run past a shorter list.
    ASSERT_EQ(p.Statements.size(), 3);
    const LexemePtr s1 = p.Statements.at(0), s2 = p.Statements.at(1), s3 = p.Statements.at(2);
    // The statement over two lines reads as one line, with a single blank where the break and the
    // indentation were.
    EXPECT_EQ(s3->Text, "select 3 from t");

    // Lines: a line above the first statement picks it; of two sharing a line
    // the earlier wins; a blank line between picks the next; below the last none.
    EXPECT_EQ(p.Findline(1), s1);
    EXPECT_EQ(p.Findline(2), s1);
    EXPECT_EQ(p.Findline(3), s3);
    EXPECT_EQ(p.Findline(5), s3);
    EXPECT_EQ(p.Findline(6), nullptr);
    EXPECT_EQ(p.Findline(0), nullptr);
    EXPECT_EQ(p.FindStmt(3), 3);
    EXPECT_EQ(p.FindStmt(2), 1);
    EXPECT_EQ(p.FindStmt(6), 0);

    // Offsets: "-- head" is 7 + 2; s1 at 9..17, s2 at 19..27.
    EXPECT_EQ(s1->StartOffset, 9);
    // s2 starts after s1's ";" at 17 and the blank at 18.
    EXPECT_EQ(s2->StartOffset, 19);
    // FindOffset counts both ends as inside, the end being the ";" offset. Offset 0 lies in "--
    // head" and offset 18 is the blank between s1 and s2, so neither has a statement, unlike
    // Findline, which gives lines above to the next statement.
    EXPECT_EQ(p.FindOffset(0), nullptr);
    EXPECT_EQ(p.FindOffset(9), s1);
    EXPECT_EQ(p.FindOffset(17), s1);
    EXPECT_EQ(p.FindOffset(18), nullptr);
    EXPECT_EQ(p.FindOffset(19), s2);
    // s3's EndOffset is its ";". One past it is the CR LF before "-- tail", which belongs to no
    // statement.
    EXPECT_EQ(p.FindOffset(s3->EndOffset), s3);
    EXPECT_EQ(p.FindOffset(s3->EndOffset + 1), nullptr);

    // Line and column: measured from the first character to the ";".
    EXPECT_EQ(p.FindRowCol(1, 1), nullptr);
    EXPECT_EQ(p.FindRowCol(2, 1), s1);
    EXPECT_EQ(p.FindRowCol(2, 9), s1);
    EXPECT_EQ(p.FindRowCol(2, 10), nullptr);
    EXPECT_EQ(p.FindRowCol(2, 11), s2);
    EXPECT_EQ(p.FindRowCol(3, 1), nullptr);
    EXPECT_EQ(p.FindRowCol(4, 2), nullptr);
    EXPECT_EQ(p.FindRowCol(4, 3), s3);
    EXPECT_EQ(p.FindRowCol(5, 1), s3);
    EXPECT_EQ(p.FindRowCol(5, 9), s3);
    EXPECT_EQ(p.FindRowCol(5, 10), nullptr);
}

TEST(SQLPrs1, EveryScanStartsAfresh)
{
    SQLPrs1 p;
    // The second statement is an unclosed literal with no ";", so this scan leaves two statements
    // and errors for the next scan to discard.
    p.ScanScript(QStringLiteral("select 1; select 'x"));
    ASSERT_EQ(p.Statements.size(), 2);
    EXPECT_FALSE(p.AllErrors.isEmpty());
    // Scanning again on the same object replaces Statements and AllErrors instead of appending to
    // them.
    p.ScanScript(QStringLiteral("select 3;"));
    ASSERT_EQ(p.Statements.size(), 1);
    EXPECT_EQ(p.Statements.at(0)->Text, "select 3");
    EXPECT_TRUE(p.AllErrors.isEmpty());
    // Clear empties the statement list, and lookups then find nothing.
    p.Clear();
    EXPECT_TRUE(p.Statements.isEmpty());
    EXPECT_EQ(p.Findline(1), nullptr);
    // Followed by a scan of an empty text, which must still yield no statement.
    p.ForceEof(); // nothing left to read
    p.ScanScript(QString());
    EXPECT_TRUE(p.Statements.isEmpty());
}

TEST(SQLPrs1, EditorLineBreaksBecomeTheSplittersLines)
{
    // A lone LF, a CR LF and a lone CR each become one CR LF, and a trailing break is kept.
    EXPECT_EQ(SQLPrs1::fromEditorText(QStringLiteral("a\nb\r\nc\rd\n")), QStringLiteral("a\r\nb\r\nc\r\nd\r\n"));
    // A CR followed by LF is a single break, so "\r\r\n\n" holds three breaks: a lone CR, a CR LF
    // and a lone LF.
    EXPECT_EQ(SQLPrs1::fromEditorText(QStringLiteral("\r\r\n\n")), QStringLiteral("\r\n\r\n\r\n"));
    // An empty text stays empty.
    EXPECT_EQ(SQLPrs1::fromEditorText(QString()), QString());

    // The lines of an editor text written with LF are the splitter's lines.
    SQLPrs1 p;
    p.ScanScript(SQLPrs1::fromEditorText(QStringLiteral("select 1;\n\nselect\n  2;\n")));
    ASSERT_EQ(p.Statements.size(), 2);
    EXPECT_EQ(p.Statements.at(1)->Text, "select 2");
    EXPECT_EQ(p.Statements.at(1)->BodyStartLine, 3);
    EXPECT_EQ(p.Statements.at(1)->StartLine, 2);
    EXPECT_EQ(p.Statements.at(1)->StartOffset, 13);
    EXPECT_EQ(p.Statements.at(1)->EndLine, 4);
    EXPECT_EQ(p.Statements.at(1)->EndCol, 4);
    EXPECT_EQ(p.FindStmt(2), 2);
    EXPECT_EQ(p.FindStmt(5), 0);
}

// A text read as the editor holds it (CR, LF and CR LF breaks, as the editor's
// colours read it) and the same text with every break written CR LF (as the
// commands send it) read alike: the same statements, lines, findings and
// stretches of literals, comments, psql's lines and data, each offset moved
// by the characters the CR LF form adds before it.
TEST(SQLPrs1, EveryLineBreakOfAnEditorReadsAsItsCrLf)
{
    // Each text mixes lone LF and lone CR breaks with literals, comments, dollar quotes, psql
    // lines and COPY data, so every kind of break is met both inside and between them.
    const struct
    {
        const char *name;
        SqlDialect dialect;
        const char *text;
    } cases[] = {
        { "LF", SqlDialect::PostgreSQL,
            "-- a\nselect 'a\n;b', $$c\nd$$ /* e\n */ from t;\n\\echo x\ncopy t from stdin;\n1\n\\.\nselect 2;" },
        { "CR", SqlDialect::PostgreSQL,
            "select 'a\r;b';\r\\r\rselect (1,\r\\r\r3;\r\\copy t from stdin\r1\r\\.\rselect 4" },
        { "mixed, literals continued over lines", SqlDialect::PostgreSQL,
            "select 'a'\r\n'b' as x;\nselect 'c'\r'd';\r\nselect 1 \\; select 2;\nselect 3" },
        { "DB2 for i", SqlDialect::Db2ForI,
            "CREATE PROCEDURE P BEGIN\n  SET X = 'a;\rb';\r\nEND;\nSELECT 1 /* /* */\n*/;" },
        { "SQLite", SqlDialect::SQLite, "select [a\nb], `c` -- d\r; e\nfrom t;\rselect 2;" },
        { "Generic", SqlDialect::Generic, "select $$a\n;$$;\nselect 'b\\'';\rselect 3;" },
        { "a reading changed by the script", SqlDialect::PostgreSQL,
            "Set standard_conforming_strings = off;\nselect 'a\\';\rselect 1;\n--';\r\nDISCARD ALL;\nselect "
            "'b\\';\nCOPY t FROM stdin;\r1\r\\.\rselect 2;" },
    };
    // Builds a parser with the dialect, the COPY data rule and a RegionMet callback that collects
    // regions into the caller's list. The parser is returned on the heap so its Statements can be
    // read after the call.
    const auto read = [](const QString &text, SqlDialect dialect, QList<SQLPrs1::Region> *regions) {
        auto p = std::make_unique<SQLPrs1>();
        p->Dialect = dialect;
        // Decides from a statement's text whether the lines after it are COPY data, so data
        // regions and data lines arise in these texts.
        p->DataFollows = [](const QString &t) { return PsqlCopy::statementReadsData(t); };
        // Captures the list by pointer; the list lives in the loop body beyond the parser's scan.
        p->RegionMet = [regions](const SQLPrs1::Region &r) { regions->append(r); };
        p->ScanScript(text);
        return p;
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.name);
        const QString raw = QString::fromUtf8(c.text);
        // The same text with each break written as CR LF, the form the commands send.
        const QString crlf = SQLPrs1::fromEditorText(raw);
        // Where each character of the raw text lies in the CR LF form.
        std::vector<qsizetype> at;
        // Checks bounds, so i-1 at the first character and i+1 at the last give false instead of
        // reading outside the text.
        const auto is
            = [&raw](qsizetype i, char ch) { return i >= 0 && i < raw.size() && raw.at(i) == QLatin1Char(ch); };
        // Runs to raw.size() inclusive so that an end offset equal to the text length also maps.
        // For raw "a\nb": 'a' maps to 0, '\n' maps to 1 and adds 2, 'b' maps to 3, and the end
        // maps to 4, matching "a\r\nb".
        for (qsizetype i = 0, k = 0; i <= raw.size(); ++i) {
            // Each character of a CR LF already in the text adds 1, so only lone breaks shift the
            // later offsets.
            at.push_back(k);
            // A CR or an LF alone becomes two characters.
            k += (is(i, '\r') && !is(i + 1, '\n')) || (is(i, '\n') && !is(i - 1, '\r')) ? 2 : 1;
        }
        QList<SQLPrs1::Region> rawRegions, crlfRegions;
        const auto p = read(raw, c.dialect, &rawRegions);
        const auto q = read(crlf, c.dialect, &crlfRegions);
        // The counts must match first, because the loop indexes both lists by r.
        ASSERT_EQ(rawRegions.size(), crlfRegions.size());
        for (qsizetype r = 0; r < rawRegions.size(); ++r) {
            // Region bounds in the raw text, mapped through at, must equal those read from the CR
            // LF text, and the kinds must be the same.
            EXPECT_EQ(at[size_t(rawRegions.at(r).from)], crlfRegions.at(r).from) << r;
            EXPECT_EQ(at[size_t(rawRegions.at(r).to)], crlfRegions.at(r).to) << r;
            EXPECT_EQ(rawRegions.at(r).kind, crlfRegions.at(r).kind) << r;
        }
        ASSERT_EQ(p->Statements.size(), q->Statements.size());
        for (qsizetype k = 0; k < p->Statements.size(); ++k) {
            const Lexeme &a = *p->Statements.at(k);
            const Lexeme &b = *q->Statements.at(k);
            EXPECT_EQ(a.Text, b.Text);
            // Offsets shift by the characters added before them, while the text of each statement
            // is the same in both forms.
            EXPECT_EQ(at[size_t(a.StartOffset)], b.StartOffset);
            EXPECT_EQ(at[size_t(a.EndOffset)], b.EndOffset);
            // Lines and columns do not shift: a lone CR or LF ends a line as CR LF does, and a
            // column counts within its own line.
            EXPECT_EQ(std::tie(a.StartLine, a.BodyStartLine, a.EndLine, a.DataEndLine, a.StartCol, a.EndCol),
                std::tie(b.StartLine, b.BodyStartLine, b.EndLine, b.DataEndLine, b.StartCol, b.EndCol));
            // Only the counts of errors and notes are compared, since their offsets differ between
            // the two forms.
            EXPECT_EQ(a.Errors.size(), b.Errors.size());
            EXPECT_EQ(a.Notes.size(), b.Notes.size());
        }
        EXPECT_EQ(p->AllErrors.size(), q->AllErrors.size());
        // Only whether a doubt exists is compared here; its line is compared at the end, when both
        // have one.
        EXPECT_EQ(bool(p->FirstDoubt), bool(q->FirstDoubt));
        // Read without the statements' texts, as the colours read it: the same stretches and statements.
        QList<SQLPrs1::Region> textless;
        // A third parser reads only the raw text, with KeepTexts off. Its regions, start offsets
        // and escape flags must equal those of the first parser exactly, without mapping, since it
        // reads the same characters.
        auto t = std::make_unique<SQLPrs1>();
        t->Dialect = c.dialect;
        t->DataFollows = [](const QString &text) { return PsqlCopy::statementReadsData(text); };
        t->RegionMet = [&textless](const SQLPrs1::Region &r) { textless.append(r); };
        t->KeepTexts = false;
        t->ScanScript(raw);
        ASSERT_EQ(textless.size(), rawRegions.size());
        // Regions are compared by from, to and kind, in the order the scan reported them.
        for (qsizetype r = 0; r < textless.size(); ++r)
            EXPECT_TRUE(textless.at(r).from == rawRegions.at(r).from && textless.at(r).to == rawRegions.at(r).to
                && textless.at(r).kind == rawRegions.at(r).kind)
                << r;
        // Without texts the statement list must still be the same length, statement for statement.
        ASSERT_EQ(t->Statements.size(), p->Statements.size());
        for (qsizetype k = 0; k < t->Statements.size(); ++k) {
            EXPECT_EQ(t->Statements.at(k)->StartOffset, p->Statements.at(k)->StartOffset);
            EXPECT_EQ(t->Statements.at(k)->BackslashEscapes, p->Statements.at(k)->BackslashEscapes);
        }
        // Told as the scan meets them instead of kept, as the colours take
        // them: the same statements in order, each told whole, none kept.
        QList<Lexeme> told;
        // With StatementMet set on the same parser, each statement goes to the callback, which
        // copies it into told, and Statements stays empty.
        t->StatementMet = [&told](const Lexeme &s) { told.append(s); };
        t->ScanScript(raw);
        // A statement handed to the callback is not also kept in the list.
        EXPECT_TRUE(t->Statements.isEmpty());
        ASSERT_EQ(told.size(), p->Statements.size());
        for (qsizetype k = 0; k < told.size(); ++k) {
            const Lexeme &a = told.at(k);
            const Lexeme &b = *p->Statements.at(k);
            EXPECT_EQ(
                std::tie(a.StartOffset, a.EndOffset, a.BodyStartLine, a.EndLine, a.DataEndLine, a.BackslashEscapes),
                std::tie(b.StartOffset, b.EndOffset, b.BodyStartLine, b.EndLine, b.DataEndLine, b.BackslashEscapes))
                << k;
            EXPECT_EQ(a.Notes.size(), b.Notes.size()) << k;
        }
        // Compared only when both are set, so neither is dereferenced while null.
        if (p->FirstDoubt && q->FirstDoubt) {
            EXPECT_EQ(p->FirstDoubt->Line, q->FirstDoubt->Line);
        }
    }
}

TEST(SQLPrs1, TextOfBlanksCommentsAndSemicolonsHoldsNoStatement)
{
    const struct
    {
        const char *text;
        // Whether the text holds any code beyond blanks, comments and semicolons.
        bool holds;
    } cases[] = {
        { "", false },
        { " \t\r\n\f\v", false },
        { "\u00a0\u2003", false },
        { ";", false },
        { " ; ;\n;", false },
        { "-- a note", false },
        { "-- a note\n-- another\r\n", false },
        { "/* a note */", false },
        { "/* a note\n over lines */ -- and one more", false },
        { "/* never closed", false },
        { "/* a */ ; -- b\n;", false },
        // "--" inside a literal opens no comment, and a comment ends at its line.
        { "-- a note\nselect 1", true },
        { "-- a note\rselect 1", true },
        { "/* a */ select 1 /* b", true },
        { "x", true },
        { "''", true },
        { "'never closed", true },
        { "select '-- not a comment'", true },
        { "; select 1", true },
        { "\tselect\t1\t", true },
    };
    // holdsStatement is static and needs no scan. The rows show that the no-break and em spaces
    // count as blanks, an unclosed comment holds nothing, and an unclosed literal does hold
    // something. They also show that a line comment ended by a lone CR lets the code after it
    // count.
    for (const auto &c : cases)
        EXPECT_EQ(SQLPrs1::holdsStatement(QString::fromUtf8(c.text)), c.holds) << c.text;
}

// Where the splitter may read a text otherwise than a server of unknown rules
// (FirstDoubt: the first such place, its line and its reason), and whether a
// server reads the text as one statement without a ";" that ends it, comments
// nested (DB2, PostgreSQL) and not (SQLite).
TEST(SQLPrs1Test, WhereAServerMayReadTheTextOtherwise)
{
    const struct
    {
        const char *text;
        // 0: no doubt; else the doubt's line and a word of its reason.
        int doubtLine;
        // A word that the doubt's text must contain, or nullptr when no doubt is expected.
        const char *reason;
        // What serverReadsOneStatement gives with comments read as nested, and then as not nested.
        bool oneNested, onePlain;
    } cases[] = {
        { "select 1 /* a ; */ as x", 0, nullptr, true, true },
        { "select '/*' as x; /* -- */", 0, nullptr, false, false },
        { "select 1 /* a /* ; */ */ as x", 1, "holds another", true, true },
        { "select 1 /* a /*/ as x;", 1, "holds another", false, false },
        { "select 1;\nselect 2 /* a\n /* b */ */", 2, "holds another", false, false },
        // Every server reads on past "/*/" and over line breaks in literals.
        { "select 1 /*/ ; */ as x", 0, nullptr, true, true },
        { "select 'a\n;b' as x", 0, nullptr, true, true },
        { "select \"a\n;b\" from t", 0, nullptr, true, true },
        { "select 'a\n'; select 2", 0, nullptr, false, false },
        { "create procedure p begin\n  set x = 'a\n;b';\nend", 0, nullptr, true, true },
        { "select 1 /* ;", 1, "never closed", false, false },
        { "select 1;\nselect 'a ;", 2, "never closed", false, false },
        // PostgreSQL's own quotes, where servers part.
        { "select 1;\nselect $$a;b$$ as x; select 2;", 2, "dollar quote", false, false },
        { "select $$a b$$ as x; select 2;", 0, nullptr, false, false },
        { "select 1 as a$$b; select 2;", 0, nullptr, false, false },
        { "select E'it\\'s;' as x;\nselect 2;", 1, "backslash", false, false },
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.text);
        const QString text = QString::fromUtf8(c.text);
        SQLPrs1 p;
        // The splitter scans the CR LF form, while serverReadsOneStatement below gets the raw
        // text.
        p.ScanScript(SQLPrs1::fromEditorText(text));
        if (c.doubtLine == 0) {
            // The message dereferences FirstDoubt, but gtest builds the message only when the
            // expectation fails, which is when FirstDoubt is set.
            EXPECT_FALSE(p.FirstDoubt) << p.FirstDoubt->Text.toStdString();
        } else {
            // ASSERT, so that the lines after it never dereference a null doubt.
            ASSERT_TRUE(p.FirstDoubt);
            EXPECT_EQ(p.FirstDoubt->Line, c.doubtLine);
            EXPECT_TRUE(p.FirstDoubt->Text.contains(QString::fromUtf8(c.reason))) << p.FirstDoubt->Text.toStdString();
        }
        EXPECT_EQ(SQLPrs1::serverReadsOneStatement(text, true), c.oneNested);
        EXPECT_EQ(SQLPrs1::serverReadsOneStatement(text, false), c.onePlain);
    }
}

// Each dialect reads the same text by its server's rules, and knows where none
// may differ: a dialect of known rules has no doubt but a text left open.
TEST(SQLPrs1Test, EachDialectReadsByItsServersRules)
{
    using D = SqlDialect;
    const struct
    {
        D dialect;
        const char *text;
        std::vector<std::string> texts;
        // Whether any FirstDoubt is set. In the SQLite row for E'it\'s;', the literal closes at
        // \', and a new literal opens at the last quote and never closes, which gives the doubt.
        bool doubt;
    } cases[] = {
        { D::PostgreSQL, "select E'it\\'s;' as x; select 2;", { "select E'it\\'s;' as x", "select 2" }, false },
        { D::SQLite, "select E'it\\'s;' as x; select 2;", { "select E'it\\' s", "' as x; select 2;" }, true },
        { D::Db2ForI, "select 1 /* a /* ; */ ; */ as x; select 2;", { "select 1 as x", "select 2" }, false },
        { D::PostgreSQL, "select 1 /* a /* ; */ ; */ as x; select 2;", { "select 1 as x", "select 2" }, false },
        { D::SQLite, "select 1 /* a /* ; */ ; */ as x; select 2;", { "select 1", "*/ as x", "select 2" }, false },
        { D::PostgreSQL, "select $a$ $$ ; $a$, U&'d;' as x; select 2;",
            { "select $a$ $$ ; $a$ , U&'d;' as x", "select 2" }, false },
        { D::Db2ForI, "select $$a;b$$ as x;", { "select $$a", "b$$ as x" }, false },
        { D::PostgreSQL, "select $$a;\r\nb", { "select $$a;\r\nb" }, true },
        { D::SQLite, "select [a;b], `c;``d` from t; select 2;", { "select [a;b] , `c;``d` from t", "select 2" },
            false },
        { D::PostgreSQL, "select [a;b] from t;", { "select [a", "b] from t" }, false },
        { D::PostgreSQL, "select (1; 2); select 3;", { "select (1; 2)", "select 3" }, false },
        // Literals over a line break are one literal: the break stays between them.
        { D::PostgreSQL, "select 'a' \r\n -- c\r\n 'b', 'c' 'd';", { "select 'a'\r\n'b' , 'c' 'd'" }, false },
        { D::PostgreSQL, "select 'a' /* c */\r\n'b';", { "select 'a' 'b'" }, false },
        { D::Db2ForI, "select (1; 2); select 3;", { "select (1", "2)", "select 3" }, false },
        // psql keeps the BEGIN ... END of a routine whole, and nothing else.
        { D::PostgreSQL, "create function f() returns int begin atomic select 1; end; begin; select 2;",
            { "create function f() returns int begin atomic select 1; end", "begin", "select 2" }, false },
        { D::SQLite, "create trigger t after insert on a begin select case when 1 then 2 end; end; select 3;",
            { "create trigger t after insert on a begin select case when 1 then 2 end; end", "select 3" }, false },
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.text);
        SQLPrs1 p;
        // Set before ScanScript, since the dialect decides which quotes and comments the scan
        // knows.
        p.Dialect = c.dialect;
        p.ScanScript(QString::fromUtf8(c.text));
        std::vector<std::string> texts;
        for (const LexemePtr &s : p.Statements)
            texts.push_back(s->Text.toStdString());
        // $$...$$ is a quote for PostgreSQL and not for Db2ForI. [..] is a quote for SQLite and
        // not for PostgreSQL. A ";" inside ( ) stays in the statement for PostgreSQL and splits it
        // for Db2ForI.
        EXPECT_EQ(texts, c.texts);
        EXPECT_EQ(bool(p.FirstDoubt), c.doubt);
    }
}

TEST(SQLPrs1Test, ALiteralOverLinesSendsTheEditorsLineBreak)
{
    SQLPrs1 p;
    p.Dialect = SqlDialect::PostgreSQL;
    // Replaces each CR LF inside a literal or dollar quote of the statement's text. The CR LF
    // after ")" lies outside any literal and leaves no trace in the text.
    p.LiteralLineBreak = QStringLiteral("\n");
    p.ScanScript(QStringLiteral("insert into t values ('a\r\nb', $$c\r\nd$$)\r\n;"));
    ASSERT_EQ(p.Statements.size(), 1);
    EXPECT_EQ(p.Statements.at(0)->Text, QStringLiteral("insert into t values ( 'a\nb' , $$c\nd$$ )"));
}

TEST(SQLPrs1Test, TheDialectOfAConnection)
{
    // sqlDialectFor maps a connection's name to a dialect. A true second argument gives Db2ForI
    // even for "PostgreSQL", and an unknown or empty name gives Generic.
    EXPECT_EQ(sqlDialectFor(QStringLiteral("PostgreSQL"), false), SqlDialect::PostgreSQL);
    EXPECT_EQ(sqlDialectFor(QStringLiteral("SQLite"), false), SqlDialect::SQLite);
    EXPECT_EQ(sqlDialectFor(QStringLiteral("PostgreSQL"), true), SqlDialect::Db2ForI);
    EXPECT_EQ(sqlDialectFor(QStringLiteral("DB2/400 SQL"), false), SqlDialect::Db2ForI);
    EXPECT_EQ(sqlDialectFor(QStringLiteral("Microsoft SQL Server"), false), SqlDialect::Generic);
    EXPECT_EQ(sqlDialectFor(QString(), false), SqlDialect::Generic);
}

} // namespace

namespace {

// The test's own reading of a statement that psql feeds data to.
bool copyFromStdin(const QString &text)
{
    // A plain case-insensitive prefix and substring test. Unlike PsqlCopy::statementReadsData, it
    // would also match "copy t from stdin_x", and it covers the COPY rows of the test below.
    return text.startsWith(QLatin1String("COPY"), Qt::CaseInsensitive)
        && text.contains(QLatin1String("FROM stdin"), Qt::CaseInsensitive);
}

} // namespace

// PostgreSQL's reading where its settings and psql's own lines change it: a
// '...' literal with backslash escapes while standard_conforming_strings is
// off (from the start, or from the statement after one that sets it), psql's
// meta-commands, and the data lines after a COPY ... FROM STDIN.
TEST(SQLPrs1Test, PostgresReadsAsItsSettingsAndPsqlsLinesSay)
{
    // A setting takes effect from the statement after it. In "set off, then on", the statement
    // that turns escapes on is itself still read with escapes (marked '+'), and only "select 'b\'"
    // after it reads without them.
    const struct
    {
        const char *name;
        // escapes sets BackslashEscapes at the start. atReset is the reading that RESET, RESET
        // ALL, DISCARD ALL and a value of default return to.
        bool escapes, atReset;
        const char *text;
        // Each statement's text, '+' before it when it was read with backslash escapes.
        std::vector<std::string> texts;
        int doubtLine; // 0: none
        // Each statement's LastLine, checked only when the row gives it.
        std::vector<int> lastLines = {};
    } cases[] = {
        { "escapes off", false, false, "select 'a\\';\r\ndelete from t;\r\n--' as x;",
            { "select 'a\\'", "delete from t" }, 0 },
        { "escapes on", true, true, "select 'a\\';\r\ndelete from t;\r\n--' as x;",
            { "+select 'a\\';\r\ndelete from t;\r\n--' as x" }, 0 },
        { "B'', X'', U&'' never escape", true, true, "select B'1\\', X'a\\', U&'d\\';",
            { "+select B'1\\' , X'a\\' , U&'d\\'" }, 0 },
        { "a word's end is no prefix", false, false, "select 1 where 'a\\' like'a\\';\r\nselect 2;",
            { "select 1 where 'a\\' like'a\\'", "select 2" }, 0 },
        { "set off, then on", false, false,
            "set standard_conforming_strings = off;\r\nselect 'a\\';\r\nselect 2;\r\n--' as x;\r\nset "
            "standard_conforming_strings to on;\r\nselect 'b\\';",
            { "set standard_conforming_strings = off", "+select 'a\\';\r\nselect 2;\r\n--' as x",
                "+set standard_conforming_strings to on", "select 'b\\'" },
            0 },
        { "set forms", false, true,
            "SET SESSION standard_conforming_strings TO 'off';\r\nSET LOCAL \"Standard_Conforming_Strings\" = "
            "true;\r\nset standard_conforming_strings=of;\r\nRESET standard_conforming_strings;\r\nset "
            "standard_conforming_strings to default;\r\nDISCARD ALL;\r\nselect 1;",
            { "SET SESSION standard_conforming_strings TO 'off'", "+SET LOCAL \"Standard_Conforming_Strings\" = true",
                "set standard_conforming_strings=of", "+RESET standard_conforming_strings",
                "+set standard_conforming_strings to default", "+DISCARD ALL", "+select 1" },
            0 },
        // Each form that returns to the session's own reading, from the other
        // reading: the server's own is "on" (no escapes) in the first five, and
        // "off" in the last, whatever the script set before.
        { "to default from off", false, false,
            "set standard_conforming_strings = off;\r\nset standard_conforming_strings to default;\r\nselect "
            "'a\\';\r\ndelete from t;\r\n--' as x;",
            { "set standard_conforming_strings = off", "+set standard_conforming_strings to default", "select 'a\\'",
                "delete from t" },
            0 },
        { "= default from off", false, false,
            "set standard_conforming_strings = off;\r\nset standard_conforming_strings = DEFAULT;\r\nselect "
            "'a\\';\r\ndelete from t;\r\n--' as x;",
            { "set standard_conforming_strings = off", "+set standard_conforming_strings = DEFAULT", "select 'a\\'",
                "delete from t" },
            0 },
        { "RESET ALL from off", false, false,
            "set standard_conforming_strings = off;\r\nRESET ALL;\r\nselect 'a\\';\r\ndelete from t;\r\n--' as x;",
            { "set standard_conforming_strings = off", "+RESET ALL", "select 'a\\'", "delete from t" }, 0 },
        { "DISCARD ALL from off", false, false,
            "set standard_conforming_strings = off;\r\ndiscard all;\r\nselect 'a\\';\r\ndelete from t;\r\n--' as x;",
            { "set standard_conforming_strings = off", "+discard all", "select 'a\\'", "delete from t" }, 0 },
        { "RESET of it from off", false, false,
            "set standard_conforming_strings = off;\r\nreset standard_conforming_strings;\r\nselect "
            "'a\\';\r\ndelete from t;\r\n--' as x;",
            { "set standard_conforming_strings = off", "+reset standard_conforming_strings", "select 'a\\'",
                "delete from t" },
            0 },
        { "to default from on, on a server whose own is off", true, true,
            "set standard_conforming_strings = on;\r\nset standard_conforming_strings to default;\r\nselect "
            "'a\\';\r\ndelete from t;\r\n--' as x;",
            { "+set standard_conforming_strings = on", "set standard_conforming_strings to default",
                "+select 'a\\';\r\ndelete from t;\r\n--' as x" },
            0 },
        { "a value the server refuses changes nothing", false, false,
            "set standard_conforming_strings = o;\r\nselect 'a\\';",
            { "set standard_conforming_strings = o", "select 'a\\'" }, 0 },
        { "pg_dump's \\restrict and \\unrestrict", false, false,
            "\\restrict k3y\r\nselect 1;\r\nselect 2\r\n  \\unrestrict k3y\r\n;\r\n\\unrestrict k3y",
            { "select 1", "select 2" }, 0 },
        { "a meta-command that changes what psql sends is a doubt", false, false,
            "select 1;\r\n\\connect other\r\nselect 2;", { "select 1", "select 2" }, 2 },
        { "COPY's data", false, false,
            "COPY t (a) FROM stdin;\r\n1\tx;y\r\n\\N\t'\r\n\\.\r\nselect 2;\r\nCOPY t FROM stdin;\r\n3",
            { "COPY t (a) FROM stdin", "select 2", "COPY t FROM stdin" }, 0, { 4, 5, 7 } },
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.name);
        SQLPrs1 p;
        p.Dialect = SqlDialect::PostgreSQL;
        p.BackslashEscapes = c.escapes;
        p.BackslashEscapesAtReset = c.atReset;
        // The test's own COPY rule decides which statements are followed by data lines.
        p.DataFollows = copyFromStdin;
        p.ScanScript(QString::fromUtf8(c.text));
        std::vector<std::string> texts;
        std::vector<int> lastLines;
        for (const LexemePtr &s : p.Statements) {
            // '+' marks a statement that was read with backslash escapes.
            texts.push_back((s->BackslashEscapes ? "+" : "") + s->Text.toStdString());
            lastLines.push_back(s->LastLine());
        }
        // In "set forms", 'off' makes the next statement escape, true stops that, and "of" reads
        // as off. RESET, to default and DISCARD ALL then restore atReset, which is true in that
        // row, so every statement after them carries '+'.
        EXPECT_EQ(texts, c.texts);
        // 0 stands for no doubt, matching the rows' doubtLine.
        EXPECT_EQ(p.FirstDoubt ? p.FirstDoubt->Line : 0, c.doubtLine);
        if (!c.lastLines.empty()) {
            EXPECT_EQ(lastLines, c.lastLines);
            // A caret on a data line takes the COPY.
            EXPECT_EQ(p.FindStmt(3), 1);
        }
    }
}

// PostgreSQL's reading of a boolean setting's value (parse_bool in its utils/adt/bool.c).
TEST(SQLPrs1Test, BooleanValuesAsPostgresReadsThem)
{
    const struct
    {
        const char *value;
        bool valid, result;
    } cases[] = {
        { "on", true, true },
        { "OFF", true, false },
        { "of", true, false },
        { "o", false, false },
        { "t", true, true },
        { "TRU", true, true },
        { "f", true, false },
        { "fals", true, false },
        { "y", true, true },
        { "yes", true, true },
        { "n", true, false },
        { "no", true, false },
        { "1", true, true },
        { "0", true, false },
        { "2", false, false },
        { "onn", false, false },
        { "", false, false },
        { "truer", false, false },
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.value);
        // Seeded with the opposite of the expected result, so a parse that leaves result untouched
        // fails.
        bool result = !c.result;
        // Prefixes are accepted case-insensitively ("TRU", "fals", "of"). "o", which begins both
        // on and off, is refused, as are "2", "onn", "truer" and "".
        EXPECT_EQ(EscapeSetting::parseBool(QString::fromUtf8(c.value), &result), c.valid);
        // result is checked only for valid values; for a refused value the rows expect nothing of
        // it.
        if (c.valid) {
            EXPECT_EQ(result, c.result);
        }
    }
}

// A TAB reads as a blank: it separates, it is skipped before a statement and
// trimmed where blanks are; and it stays in the statement's text, where inside
// a literal or a dollar quote it is part of the value sent.
TEST(SQLPrs1Test, ATabReadsAsABlankAndStaysInTheText)
{
    using D = SqlDialect;
    const struct
    {
        D dialect;
        const char *text;
        std::vector<std::string> texts;
        int startCol; // of the first statement
        // Every error of the scan, in order, as "Text@Line:col:Offset".
        std::vector<std::string> allErrors;
    } cases[] = {
        { D::PostgreSQL, "\tINSERT INTO tx VALUES (900, 'a\tb');", { "INSERT INTO tx VALUES (900, 'a\tb' )" }, 2, {} },
        { D::PostgreSQL, "SELECT '{\t\"one\": 1}'::json;", { "SELECT '{\t\"one\": 1}' ::json" }, 1, {} },
        { D::PostgreSQL, "SELECT E'a\\\tb', $f$x\ty$f$, U&'c\td';", { "SELECT E'a\\\tb' , $f$x\ty$f$ , U&'c\td'" }, 1,
            {} },
        { D::PostgreSQL,
            "CREATE FUNCTION f() RETURNS text LANGUAGE plpgsql AS $$\r\nBEGIN\r\n\tRETURN 'x\ty';\r\nEND\r\n$$;",
            { "CREATE FUNCTION f() RETURNS text LANGUAGE plpgsql AS $$\r\nBEGIN\r\n\tRETURN 'x\ty';\r\nEND\r\n$$" }, 1,
            {} },
        { D::Generic, "select a,\t\r\n\tb\tfrom t;", { "select a, b\tfrom t" }, 1, {} },
        { D::Db2ForI, "select 1;\r\n\t\r\n\t-- note\r\n\tselect 2;", { "select 1", "select 2" }, 1, {} },
        { D::SQLite, "\t;\tselect 1;", { "select 1" }, 4, { "Empty statement@1:3:2" } },
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.text);
        SQLPrs1 p;
        p.Dialect = c.dialect;
        p.ScanScript(QString::fromUtf8(c.text));
        std::vector<std::string> texts;
        for (const LexemePtr &s : p.Statements)
            texts.push_back(s->Text.toStdString());
        // A line break with tabs around it collapses to one blank, while a tab between words
        // stays. "select a,\t\r\n\tb\tfrom t;" gives "select a, b\tfrom t".
        EXPECT_EQ(texts, c.texts);
        // Guards first() against an empty statement list.
        if (!p.Statements.isEmpty()) {
            // A tab counts as one column. In "\t;\tselect 1;" the statement starts at column 4,
            // after the tab, the ";" and the second tab. The empty statement before it is reported
            // at 1:3:2, just past its ";".
            EXPECT_EQ(p.Statements.first()->StartCol, c.startCol);
        }
        EXPECT_EQ(errTexts(p.AllErrors), c.allErrors);
    }
}

namespace {

// Collects the line of each note, in order.
std::vector<int> lines(const QList<LexErrPtr> &notes)
{
    std::vector<int> out;
    for (const LexErrPtr &n : notes)
        out.push_back(n->Line);
    return out;
}

} // namespace

// psql's meta-commands as psql reads them (its reference page): those that
// change no statement's text are passed over with a note, in the range of the
// statement they precede; those that change what psql sends from there on are
// a doubt; a variable psql holds changes the statement that uses it (:name,
// :'name', :"name", :{?name}), and where psql cannot be followed (a value the
// editor cannot read, one of psql's own variables) it is a doubt. "\\" ends
// the commands of a line, "\;" and "\:" are a ";" and a ":" of the statement.
TEST(SQLPrs1Test, PsqlsMetaCommandsAsPsqlReadsThem)
{
    const struct
    {
        const char *name;
        const char *text;
        std::vector<std::string> texts;
        std::vector<std::vector<int>> notes; // the lines of each statement's notes
        // Whether each statement's reading had a psql variable's value put into it.
        std::vector<bool> interpolated;
        int doubtLine; // 0: none
        // A word the doubt's text must contain; nullptr skips the check.
        const char *doubtWord = nullptr;
    } cases[] = {
        { "schema scripts' first line", "\\set ON_ERROR_STOP on\r\nselect 1;\r\nselect 2;", { "select 1", "select 2" },
            { { 1 }, {} }, { false, false }, 0 },
        { "output, timing, formats, encoding",
            "\\echo start\r\n\\timing on\r\n\\pset format unaligned\r\nselect 1;"
            "\r\n\\encoding UTF8\r\n\\qecho x\r\nselect 2;\r\n\\echo end",
            { "select 1", "select 2" }, { { 1, 2, 3 }, { 5, 6 } }, { false, false }, 0 },
        { "two on a line, and \\\\ before SQL", "\\x \\echo a\r\n\\t \\\\ select 1;\r\nselect 2;",
            { "select 1", "select 2" }, { { 1, 1, 2 }, {} }, { false, false }, 0 },
        { "inside a statement", "select 1,\r\n\\echo in between\r\n2;", { "select 1, 2" }, { { 2 } }, { false }, 0 },
        { "describing and unknown", "\\dt+ public.*\r\n\\frobnicate x\r\nselect 1;", { "select 1" }, { { 1, 2 } },
            { false }, 0 },
        { "pg_dump's restrict lines say nothing", "\\restrict k3y\r\nselect 1;\r\n\\unrestrict k3y", { "select 1" },
            { {} }, { false }, 0 },
        { "\\connect", "select 1;\r\n\\c other\r\nselect 2;", { "select 1", "select 2" }, { {}, {} }, { false, false },
            2, "another database" },
        { "\\i", "select 1;\r\n\\i other.sql\r\nselect 2;", { "select 1", "select 2" }, { {}, {} }, { false, false }, 2,
            "another file" },
        { "\\ir", "\\ir other.sql", {}, {}, {}, 1, "another file" },
        // \r and \copy, each row as psql 15 reads it (the queries of its log).
        { "\\copy of a file", "select 1;\r\n\\copy t from 'x.csv' csv\r\nselect 2;", { "select 1", "select 2" },
            { {}, { 2 } }, { false, false }, 0 },
        { "\\copy from stdin: the lines up to \\. are its data", "\\copy t from stdin\r\n1\tx;\r\n\\.\r\nselect 9;",
            { "select 9" }, { { 1 } }, { false }, 0 },
        { "\\copy inside a statement, which goes on after its data",
            "select 12,\r\n\\copy t from STDOUT\r\n4\tw\r\n\\.\r\n13;", { "select 12, 13" }, { { 2 } }, { false }, 0 },
        { "\\copy to stdout, from psql's own input or a file named stdin reads no lines",
            "\\copy t to stdout\r\nselect 10;\r\n\\copy t from pstdin\r\nselect 11;\r\n\\copy t from "
            "'stdin'\r\nselect 12;",
            { "select 10", "select 11", "select 12" }, { { 1 }, { 3 }, { 5 } }, { false, false, false }, 0 },
        { "\\copy psql cannot parse reads no lines", "\\copy t frm stdin\r\n1\tx\r\n\\.\r\nselect 9;",
            { "1\tx select 9" }, { { 1, 3 } }, { false }, 0 },
        { "\\r throws away the statement read so far", "select 1,\r\n\\r\r\nselect 2;", { "select 2" }, { { 2 } },
            { false }, 0 },
        { "\\r and psql's parentheses", "select (1,\r\n\\r\r\n3;\r\nselect 4;", { "3", "select 4" }, { { 2 }, {} },
            { false, false }, 0 },
        { "\\r between statements throws nothing away", "select 1;\r\n\\r\r\nselect 2;", { "select 1", "select 2" },
            { {}, { 2 } }, { false, false }, 0 },
        { "\\r takes the rest of its line, \\\\ ends it",
            "select 1, \\r select 2;\r\nselect 3;\r\nselect 5 \\r \\\\ select 6;", { "select 3", "select 6" },
            { { 1 }, { 3 } }, { false, false }, 0 },
        { "a variable used above \\r", "\\set n 3\r\nselect :n,\r\n\\r\r\nselect 1;", { "select 1" }, { { 1, 3 } },
            { false }, 0 },
        { "\\gset", "select 1 as n \\gset\r\nselect 2;", { "select 1 as n select 2" }, { {} }, { false }, 1,
            "sets variables" },
        { "\\g", "select 1 \\g\r\nselect 2;", { "select 1 select 2" }, { {} }, { false }, 1, "ends the statement" },
        { "\\if", "\\if false\r\nselect 1;\r\n\\endif", { "select 1" }, { {} }, { false }, 1, "\\if" },
        { "\\q", "select 1;\r\n\\q\r\nselect 2;", { "select 1", "select 2" }, { {}, {} }, { false, false }, 2,
            "stops reading" },
        { "variables",
            "\\set n 3\r\nselect :n as a;\r\nselect 1 as b;\r\nselect :'n' as c, :\"n\" as d;\r\n"
            "select :{?m} as e;\r\nselect :m, x::int, y := 1 from t;",
            { "select :n as a", "select 1 as b", "select : 'n' as c, : \"n\" as d", "select :{?m} as e",
                "select :m, x::int, y := 1 from t" },
            { { 1 }, {}, {}, {}, {} }, { true, false, true, true, false }, 0 },
        { "a variable unset", "\\set n 3\r\n\\unset n\r\nselect :n;", { "select :n" }, { { 1, 2 } }, { false }, 0 },
        { "a value the user types", "\\prompt 'name? ' v\r\nselect 1;\r\nselect :v;\r\nselect 2;",
            { "select 1", "select :v", "select 2" }, { { 1 }, {}, {} }, { false, true, false }, 3, "\\prompt" },
        { "psql's own", "select :'DBNAME' as d;\r\nselect :DBNAME;", { "select : 'DBNAME' as d", "select :DBNAME" },
            { {}, {} }, { true, true }, 2, "psql's own" },
        { "a value that holds a ';'", "\\set q 'a;b'\r\nselect :q;", { "select :q" }, { { 1 } }, { true }, 2,
            "may end a statement" },
        { "a value from the shell", "\\set q `date`\r\nselect :q;", { "select :q" }, { { 1 } }, { true }, 2,
            "cannot read" },
        { "a value read as the script's own text",
            "\\set kw BEGIN\r\ncreate function f() returns int language sql "
            ":kw atomic select 1; end;\r\nselect 2;",
            { "create function f() returns int language sql :kw atomic select 1; end", "select 2" }, { { 1 }, {} },
            { true, false }, 0 },
        { "SINGLELINE on", "\\set SINGLELINE on\r\nselect 1;", { "select 1" }, { { 1 } }, { false }, 1, "SINGLELINE" },
        { "SINGLELINE off", "\\set SINGLELINE off\r\nselect 1;", { "select 1" }, { { 1 } }, { false }, 0 },
        { "\\; and \\:", "select 1 \\; select 2;\r\nselect a[1\\:n] from t;",
            { "select 1 ; select 2", "select a[1:n] from t" }, { {}, {} }, { false, false }, 0 },
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.name);
        SQLPrs1 p;
        p.Dialect = SqlDialect::PostgreSQL;
        // Only the dialect is set, so BackslashEscapes and DataFollows keep the parser's own
        // values.
        p.ScanScript(QString::fromUtf8(c.text));
        std::vector<std::string> texts;
        std::vector<std::vector<int>> notes;
        std::vector<bool> interpolated;
        for (const LexemePtr &s : p.Statements) {
            texts.push_back(s->Text.toStdString());
            notes.push_back(lines(s->Notes));
            // In the "variables" row, :n, :'n' and :{?m} count as interpolated, even though m is
            // never set. :m, x::int and y := 1 do not count.
            interpolated.push_back(bool(s->Interpolated));
        }
        // In "\r and psql's parentheses", the \r discards "select (1," with its open parenthesis,
        // so "3;" ends a statement of its own.
        EXPECT_EQ(texts, c.texts);
        EXPECT_EQ(notes, c.notes);
        EXPECT_EQ(interpolated, c.interpolated);
        // 0 stands for no doubt.
        EXPECT_EQ(p.FirstDoubt ? p.FirstDoubt->Line : 0, c.doubtLine);
        // The word is checked only when a row names one and a doubt exists; the line check above
        // already covers a missing doubt.
        if (c.doubtWord && p.FirstDoubt) {
            EXPECT_TRUE(p.FirstDoubt->Text.contains(QString::fromUtf8(c.doubtWord)))
                << p.FirstDoubt->Text.toStdString();
        }
        // MetMetaCommand is tied to the presence of any backslash in the text, so every backslash
        // in these rows must be one psql reads as a command or as \; or \:.
        EXPECT_EQ(p.MetMetaCommand, QString::fromUtf8(c.text).contains(QLatin1Char('\\')));
    }
}

// The COPY after which psql reads data lines, by its words, whatever the
// server answers (measured with psql 15: tst_serverreaders).
TEST(SQLPrs1Test, PsqlTakesTheLinesAfterACopyFromTheClientAsData)
{
    const struct
    {
        const char *text;
        bool data;
    } cases[] = {
        { "COPY t FROM stdin", true },
        { "copy public.t (a, \"B\") from STDIN", true },
        { "COPY BINARY \"My Table\" FROM STDOUT", true },
        { "COPY t FROM stdin WITH (FORMAT csv, HEADER true, NULL '')", true },
        { "Copy t From StdIn", true },
        // The server refuses these; psql reads the lines after them as data all the same.
        { "copy (select * from test1) from stdin", true },
        { "COPY t FROM stdin WITH NONSENSE", true },
        { "COPY FROM stdin", true },
        { "copy t to '/x' from stdin", true },
        { "copy \"from\" from stdin", true },
        { "copy t (from) from stdin", true },
        // These take no data.
        { "COPY t TO stdout", false },
        { "COPY t TO stdin", false },
        { "COPY t FROM 'file.csv'", false },
        { "COPY t FROM PROGRAM 'cat x'", false },
        { "COPY t FROM PROGRAM stdin", false },
        { "copy t from \"stdin\"", false },
        { "copy t from $$stdin$$", false },
        { "copy t from e'stdin'", false },
        { "copy t from stdin_x", false },
        { "copy (select 1 from stdin) to stdout", false },
        { "copy (select 'from stdin') to stdout", false },
        { "copybad t from stdin", false },
        { "SELECT 'COPY t FROM stdin'", false },
        { "select 1 from stdin", false },
    };
    // By these rows, a data COPY needs FROM followed by the bare word stdin or stdout, in any
    // case. A quoted, dollar-quoted or E'' stdin, FROM PROGRAM, stdin_x, or those words inside a
    // subquery or literal read no data.
    for (const auto &c : cases)
        EXPECT_EQ(PsqlCopy::statementReadsData(QString::fromUtf8(c.text)), c.data) << c.text;

    // After a COPY that reads data, the lines up to "\." are its data, the
    // server's refusal of it or not; after one that reads none they are SQL.
    SQLPrs1 p;
    p.Dialect = SqlDialect::PostgreSQL;
    // The PsqlCopy rule itself decides here, unlike the test's own copyFromStdin above.
    p.DataFollows = [](const QString &text) { return PsqlCopy::statementReadsData(text); };
    // The first COPY reads data even though the server refuses a query copied from stdin, so
    // "select 1;" and "\." are taken as data. The FROM PROGRAM stdin COPY reads none, so "select
    // 2;" is a statement.
    p.ScanScript(QStringLiteral("copy (select * from test1) from stdin;\r\nselect 1;\r\n\\.\r\nCOPY t FROM PROGRAM "
                                "stdin;\r\nselect 2;"));
    std::vector<std::string> texts;
    for (const LexemePtr &s : p.Statements)
        texts.push_back(s->Text.toStdString());
    EXPECT_EQ(texts,
        (std::vector<std::string> {
            "copy (select * from test1) from stdin", "COPY t FROM PROGRAM stdin", "select 2" }));
    EXPECT_EQ(p.FindStmt(2), 1);
    EXPECT_EQ(p.FindStmt(5), 3);
}

// The arguments of psql's \copy after which psql takes the script's lines as
// the rows, as psql 15 parses them (each row run through psql: where it takes
// no lines, it reads the line after as SQL).
TEST(SQLPrs1Test, PsqlsCopyLineReadsTheLinesAfterItWhereItsRowsComeFromTheScript)
{
    const struct
    {
        const char *arguments;
        bool data;
    } cases[] = {
        { "t from stdin", true },
        { "t from STDOUT", true },
        { "t from stdin;", true },
        { "binary t from stdin", true },
        { "t.x from stdin", true },
        { "public . x (a, \"B\") from stdin with csv", true },
        { "t(a,b) from stdin", true },
        { "t (a b) from stdin", true },
        { "\"my table\" from stdin", true },
        // psql parses a query for its parentheses, quotes inside; the server refuses COPY (query) FROM.
        { "(select ')' from x) from stdin", true },
        { "(select 1) from stdin", true },
        { "t to stdout", false },
        { "t to stdin", false },
        { "(select 1) to stdout", false },
        { "t from pstdin", false },
        { "t from 'stdin'", false },
        { "t from program 'cat'", false },
        { "t frm stdin", false },
        { "t from", false },
        { "", false },
    };
    // Unlike the COPY statement, \copy takes FROM STDOUT as rows from the script. It parses a
    // query in parentheses with quotes inside, so the ')' in "(select ')' from x)" does not end
    // it. A misspelt FROM or a missing source reads no rows.
    for (const auto &c : cases)
        EXPECT_EQ(PsqlCopy::slashCopyReadsData(QString::fromUtf8(c.arguments), false), c.data) << c.arguments;
}

// What the scan reads as no code, which the editor colours by: literals,
// delimited names, comments, psql's lines and COPY's data, each where it lies.
TEST(SQLPrs1Test, TheScanSaysWhereItsLiteralsCommentsAndCommandsLie)
{
    using K = SQLPrs1::RegionKind;
    // Region offsets index this same text, so each piece is cut with mid(from, to - from); to is
    // one past the region's last character.
    const QString text = QStringLiteral("-- a\r\n\\set x 1\r\nselect 'a;b', \"n\", $$c$$ /* d /* e */ */;\r\n"
                                        "COPY t FROM stdin;\r\n1\t2\r\n\\.\r\nselect E'\\'';");
    SQLPrs1 p;
    p.Dialect = SqlDialect::PostgreSQL;
    p.DataFollows = [](const QString &t) { return PsqlCopy::statementReadsData(t); };
    QList<SQLPrs1::Region> regions;
    // Regions arrive in the order the scan meets them, which is the order of the text.
    p.RegionMet = [&regions](const SQLPrs1::Region &r) { regions.append(r); };
    p.ScanScript(text);
    QStringList read;
    for (const SQLPrs1::Region &r : regions) {
        // Kind to letter; any kind other than the four named reads as D, which here is COPY's
        // data.
        const char *kind = r.kind == K::String ? "S"
            : r.kind == K::Name                ? "N"
            : r.kind == K::Comment             ? "C"
            : r.kind == K::Command             ? "M"
                                               : "D";
        read << QString::fromLatin1(kind) + QLatin1Char(':') + text.mid(r.from, r.to - r.from);
    }
    EXPECT_EQ(read,
        (QStringList { "C:-- a", "M:\\set x 1", "S:'a;b'", "N:\"n\"", "S:$$c$$", "C:/* d /* e */ */", "D:1\t2\r\n\\.",
            "S:'\\''" }));
}
