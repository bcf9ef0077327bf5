// The statement wizard's texts without a window: the statements of each kind,
// the parameter-append lines by column type, and the client code.
#include "EventWait.h"
#include "InsUpdDelWizCode.h"
#include "InsUpdDelWizText.h"
#include "ShellUtilities.h"
#include <ombRuntime/AdoTypes.h>
#include <ombRuntime/DbNull.h>

#include <QProcess>
#include <gtest/gtest.h>

namespace {

using Kind = InsUpdDelWizText::Kind;
using Info = InsUpdDelWizText::ColumnInfo;

// 128 upper-case letters: however long, an ordinary identifier stays undelimited, as the "long
// name" case expects.
const QString LongName = QString(128, QLatin1Char('L'));

// One expectation for the statement builders: kind chooses the builder, and as400 selects host
// naming rules, which deletes do not take.
struct StatementCase
{
    const char *label;
    // Kind values are held as int so they can be compared with Kind::Insert and Kind::Update in
    // the loop.
    int kind;
    QStringList columns;
    // Given to the update and delete builders only; a WHERE made only of blanks and line ends is
    // left out, and any other text is appended as typed, leading line end included.
    QString where;
    bool as400;
    QString expected;
};

} // namespace

TEST(InsUpdDelWizTextTest, StatementsOfEachKind)
{
    const QString t = QStringLiteral("L.X");
    // The expected texts show the layout rules: an insert ends with CRLF, an update puts each
    // later SET item on a line after CRLF and a tab, and a delete with a WHERE ends with no line
    // end.
    const StatementCase cases[] = {
        { "insert two", Kind::Insert, { "A", "B" }, {}, true,
            "INSERT INTO L.X\r\n\t ( A, B ) \r\n\tVALUES ( ?, ? )\r\n" },
        { "insert one", Kind::Insert, { "A" }, {}, true, "INSERT INTO L.X\r\n\t ( A ) \r\n\tVALUES ( ? )\r\n" },
        { "insert keeps list order", Kind::Insert, { "C", "A" }, {}, true,
            "INSERT INTO L.X\r\n\t ( C, A ) \r\n\tVALUES ( ?, ? )\r\n" },
        { "update one", Kind::Update, { "A" }, {}, true, "UPDATE L.X SET A = ? \r\n" },
        { "update two with where", Kind::Update, { "A", "B" }, " ID = ? ", true,
            "UPDATE L.X SET A = ?, \r\n\tB = ? \r\n\tWhere  ID = ? " },
        { "update blank where", Kind::Update, { "A" }, "   \r\n ", true, "UPDATE L.X SET A = ? \r\n" },
        { "update where as typed", Kind::Update, { "A" }, "\r\n  B > 1", true,
            "UPDATE L.X SET A = ? \r\n\tWhere \r\n  B > 1" },
        { "delete all", Kind::Delete, {}, {}, true, "DELETE FROM L.X\r\n" },
        { "delete with where", Kind::Delete, {}, "A = ?", true, "DELETE FROM L.X\r\n\t WHERE A = ?" },
        // Names that are no ordinary identifiers are delimited, quotes doubled.
        { "host lower case", Kind::Insert, { "name", "Qty" }, {}, true,
            "INSERT INTO L.X\r\n\t ( \"name\", \"Qty\" ) \r\n\tVALUES ( ?, ? )\r\n" },
        { "generic lower case", Kind::Insert, { "name" }, {}, false,
            "INSERT INTO L.X\r\n\t ( name ) \r\n\tVALUES ( ? )\r\n" },
        { "quote in name", Kind::Update, { "A\"B", "C D" }, {}, false,
            "UPDATE L.X SET \"A\"\"B\" = ?, \r\n\t\"C D\" = ? \r\n" },
        { "injected name", Kind::Insert, { "A) VALUES (1); DROP TABLE T --" }, {}, true,
            "INSERT INTO L.X\r\n\t ( \"A) VALUES (1); DROP TABLE T --\" ) \r\n\tVALUES ( ? )\r\n" },
        { "long name", Kind::Update, { LongName }, {}, true, "UPDATE L.X SET " + LongName + " = ? \r\n" },
        // Reserved words are delimited in both modes.
        { "generic reserved words", Kind::Insert, { "order", "select", "group", "limit", "qty" }, {}, false,
            "INSERT INTO L.X\r\n\t ( \"order\", \"select\", \"group\", \"limit\", qty ) \r\n\tVALUES ( ?, ?, ?, "
            "?, ? )\r\n" },
        { "host reserved word", Kind::Update, { "ORDER", "QTY" }, {}, true,
            "UPDATE L.X SET \"ORDER\" = ?, \r\n\tQTY = ? \r\n" },
    };
    // The label goes with each failure, so one broken case can be told apart from the others.
    for (const StatementCase &c : cases) {
        QString text;
        if (c.kind == Kind::Insert)
            text = InsUpdDelWizText::insertStatement(t, c.columns, c.as400);
        else if (c.kind == Kind::Update)
            text = InsUpdDelWizText::updateStatement(t, c.columns, c.where, c.as400);
        else
            text = InsUpdDelWizText::deleteStatement(t, c.where);
        EXPECT_EQ(text, c.expected) << c.label;
    }
}

// What the generic mode writes for a table and columns named by reserved
// words runs on SQLite as it stands.
TEST(InsUpdDelWizTextTest, GenericStatementsOnReservedNamesRun)
{
    // With no library and generic rules, a table named by a reserved word comes back as the
    // delimited name alone.
    const QString table = InsUpdDelWizText::tableReference(QString(), QStringLiteral("order"), ".", false);
    EXPECT_EQ(table, QStringLiteral("\"order\""));
    QString insert = InsUpdDelWizText::insertStatement(
        table, { QStringLiteral("order"), QStringLiteral("select"), QStringLiteral("group") }, false);
    // Each marker becomes the literal 7, so sqlite3 runs the insert without any binding.
    insert.replace(QStringLiteral("?"), QStringLiteral("7"));
    // The sqlite3 command line runs against a throwaway in-memory database, with every statement
    // in one argument: create the table, insert, count.
    QProcess sqlite;
    sqlite.start(QStringLiteral("sqlite3"),
        { QStringLiteral(":memory:"),
            QStringLiteral(
                "CREATE TABLE \"order\" (\"order\", \"select\", \"group\"); %1; SELECT count(*) FROM \"order\";")
                .arg(insert) });
    // The wait is capped by the shared event limit, so a missing or stuck sqlite3 fails the test
    // instead of hanging it.
    ASSERT_TRUE(sqlite.waitForFinished(eventwait::kLimitMs));
    EXPECT_EQ(sqlite.exitCode(), 0) << sqlite.readAllStandardError().toStdString();
    // A count of 1 shows the generated insert ran against the reserved names as written.
    EXPECT_EQ(sqlite.readAllStandardOutput().trimmed(), QByteArray("1"));
}

// A table reference joins library, separator and table. Host rules delimit any part that is not
// upper case; a "<Default>" library in a catalog without schemas is replaced by the schema where
// the table was found, or dropped when there is none.
TEST(InsUpdDelWizTextTest, TableReference)
{
    struct Case
    {
        const char *label;
        QString library, table, separator;
        bool as400, schemaLess;
        QString sourceSchema, expected;
    };
    const Case cases[] = {
        { "host", "L", "X", ".", true, false, {}, "L.X" },
        { "host slash", "L", "X", "/", true, false, {}, "L/X" },
        { "host mixed case", "Lib", "my table", ".", true, false, {}, "\"Lib\".\"my table\"" },
        { "generic schema", "public", "orders", ".", false, false, {}, "public.orders" },
        { "no schemas, none found", "<Default>", "orders", ".", false, true, {}, "orders" },
        { "no schemas, found in one", "<Default>", "item", ".", false, true, "genb", "genb.item" },
        { "no library", "", "X", ".", true, false, {}, "X" },
    };
    for (const Case &c : cases)
        EXPECT_EQ(
            InsUpdDelWizText::tableReference(c.library, c.table, c.separator, c.as400, c.schemaLess, c.sourceSchema),
            c.expected)
            << c.label;
}

// Maps catalog type text to the tail of a CreateParameter line. Character types append their
// maximum length, and the graphic types use the length in characters (VARGRAPHIC 20, not 40),
// while BLOB uses the octet length (1000, not 32).
TEST(InsUpdDelWizTextTest, ParameterLineOfEveryColumnType)
{
    struct Case
    {
        const char *type;
        QVariant maxlen, octets;
        QString suffix;
    };
    // "VARCHAR  " checks that padding in the type text is ignored; "VARG" and "TIMESTMP" are short
    // forms that map like the full names.
    const Case cases[] = {
        { "CHAR", 10, 10, ",adChar,adParamInput,10)" },
        { "VARCHAR  ", 40, 40, ",adVarChar,adParamInput,40)" },
        { "CLOB", 1048576, 1048576, ",adLongVarChar,adParamInput,1048576)" },
        { "GRAPHIC", 5, 10, ",adWChar,adParamInput,5)" },
        { "VARGRAPHIC", 20, 40, ",adVarWChar,adParamInput,20)" },
        { "VARG", 20, 40, ",adVarWChar,adParamInput,20)" },
        { "DBCLOB", 100, 200, ",adLongVarWChar,adParamInput,100)" },
        { "BINARY", 8, 8, ",adBinary,adParamInput,8)" },
        { "VARBIN", 16, 16, ",adVarBinary,adParamInput,16)" },
        { "BLOB", 32, 1000, ",adLongVarBinary,adParamInput,1000)" },
        { "SMALLINT", {}, {}, ",adSmallInt,adParamInput)" },
        { "INTEGER", {}, {}, ",adInteger,adParamInput)" },
        { "BIGINT", {}, {}, ",adBigInt,adParamInput)" },
        { "NUMERIC", {}, {}, ",adNumeric,adparaminput)" },
        { "DECIMAL", {}, {}, ",adDecimal,adParamInput)" },
        { "DOUBLE PRECISION", {}, {}, ",adDouble,adParamInput)" },
        { "DOUBLE", {}, {}, ",adDouble,adParamInput)" },
        { "FLOAT", {}, {}, ",adDouble,adParamInput)" },
        { "REAL", {}, {}, ",adSingle,adParamInput)" },
        { "TIMESTMP", {}, {}, ",adDBTimeStamp,adParamInput)" },
        { "DATE", {}, {}, ",adDBDate,adParamInput)" },
        { "TIME", {}, {}, ",adDBTime,adParamInput)" },
        // Generic catalogs name the ADO type itself.
        { "adVarWChar", 30, 60, ",adVarWChar,adParamInput,30)" },
        { "adInteger", omb::dbNull(), omb::dbNull(), ",adInteger,adParamInput)" },
        // A type without a parameter type of its own goes as text of its length.
        { "XML", omb::dbNull(), omb::dbNull(), ",adVarChar,adParamInput,7)" },
        // A size the catalog leaves null falls back to the length.
        { "CHAR", omb::dbNull(), omb::dbNull(), ",adChar,adParamInput,7)" },
    };
    for (const Case &c : cases) {
        // The fourth value, 7, is the length that the last two cases fall back to when the type is
        // unknown or both sizes are null.
        const Info info { "C", "Y", QString::fromLatin1(c.type), 7, {}, {}, c.maxlen, c.octets };
        EXPECT_EQ(InsUpdDelWizText::parameterSuffix(info), c.suffix) << c.type;
    }
}

// makeParms writes each chosen column's line at that column's position in the list, matching names
// against the catalog info and doubling quotes in the parameter name.
TEST(InsUpdDelWizTextTest, MakeParmsNamesEachChosenColumnAndKeepsUnlistedOnes)
{
    const QList<Info> info {
        { "NAME", "N", "CHAR", 10, {}, {}, 10, 10 },
        { "QTY", "Y", "INTEGER", 4, 0, 10, omb::dbNull(), omb::dbNull() },
        { "Say \"hi\"", "Y", "VARCHAR", 12, {}, {}, 10, 10 },
    };
    // The list starts with three elements and four names are chosen, so the element of an unlisted
    // name stays and the list grows to four.
    QStringList lines { "first", "second", "third" };
    InsUpdDelWizText::makeParms({ "NAME", "GONE", "Say \"hi\"", "QTY" }, info, "adoCmd1", lines);
    ASSERT_EQ(lines.size(), 4);
    EXPECT_EQ(lines[0], "adoCmd1.Parameters.Append adoCmd1.CreateParameter(\"NAME\",adChar,adParamInput,10)");
    EXPECT_EQ(lines[1], "second") << "a column the catalog does not list keeps its element";
    EXPECT_EQ(
        lines[2], "adoCmd1.Parameters.Append adoCmd1.CreateParameter(\"Say \"\"hi\"\"\",adVarChar,adParamInput,10)");
    EXPECT_EQ(lines[3], "adoCmd1.Parameters.Append adoCmd1.CreateParameter(\"QTY\",adInteger,adParamInput)");
}

namespace {

// A blank before CRLF ends each generated code line; the expected texts are built from it.
const QString NL = QStringLiteral(" \r\n");

// Builds client code the way the wizard does: the statement becomes a Basic literal, is wrapped
// into STMT assignments, and goes to codeText together with the raw statement. The default object
// names are adoCon1 and adoCmd1.
QString codeFor(int kind, InsUpdDelWizCode::Option option, const QString &statement, const QStringList &columns,
    const QList<InsUpdDelWizCode::Parameter> &parameters, const QString &con = "adoCon1",
    const QString &cmd = "adoCmd1")
{
    const QString wrapped = WrapStatementForVB(InsUpdDelWizCode::basicLiteralText(statement));
    return InsUpdDelWizCode::codeText(kind, option, statement, wrapped, con, cmd, columns, parameters);
}

} // namespace

TEST(InsUpdDelWizCodeTest, UpdateInVBScript)
{
    const QString statement = InsUpdDelWizText::updateStatement("LIB.T", { "A", "B" }, {}, true);
    // Parameter fields, by the expected lines, are type, size, numeric scale, precision and
    // attributes: { adNumeric, 19, 2, 11, 80 } gives size 19, numericscale 2, Precision 11 and
    // Attributes 80.
    const QList<InsUpdDelWizCode::Parameter> parameters { { adChar, 10, 0, 0, 64 }, { adNumeric, 19, 2, 11, 80 } };
    // In the literal each line end becomes one blank and each tab four: ", " then CRLF and a tab
    // gives "?," followed by six blanks. Update parameters are named P0 and P1 by position, not by
    // column.
    const QString expected = "set adoCon1 = server.createobject(\"ADODB.Connection\")" + NL
        + "set adoCmd1 = server.createobject(\"ADODB.Command\")" + NL + "adoCon1.open <replace-with-connection-info>"
        + NL + "adoCmd1.ActiveConnection = adoCon1" + NL + "STMT = \"UPDATE LIB.T SET A = ?,      B = ?  \"\r\n"
        + "adoCmd1.commandtext = STMT" + NL + NL
        + "adoCmd1.Parameters.Append adoCmd1.CreateParameter(\"P0\",adChar,adParamInput,10)" + NL
        + "adoCmd1.Parameters(\"P0\").numericscale = 0" + NL + "adoCmd1.Parameters(\"P0\").Precision = 0" + NL
        + "adoCmd1.Parameters(\"P0\").Attributes = 64" + NL
        + "adoCmd1.Parameters.Append adoCmd1.CreateParameter(\"P1\",adNumeric,adParamInput,19)" + NL
        + "adoCmd1.Parameters(\"P1\").numericscale = 2" + NL + "adoCmd1.Parameters(\"P1\").Precision = 11" + NL
        + "adoCmd1.Parameters(\"P1\").Attributes = 80" + NL + NL
        + "'Following are the values statements for the parameters" + NL + NL
        + "adoCmd1.Parameters(\"P0\").Value = <parmvalue>" + NL + "adoCmd1.Parameters(\"P1\").Value = <parmvalue>";
    EXPECT_EQ(codeFor(Kind::Update, InsUpdDelWizCode::VBScript, statement, { "A", "B" }, parameters), expected);
}

TEST(InsUpdDelWizCodeTest, InsertInVisualBasicNamesParametersByColumn)
{
    const QString statement = InsUpdDelWizText::insertStatement("L.X", { "C", "A" }, true);
    // Unlike the update, insert parameters are named after the chosen columns, in the order given,
    // so C comes first.
    const QList<InsUpdDelWizCode::Parameter> parameters { { adInteger, 4, 0, 10, 0 }, { adVarChar, 20, 0, 0, 64 } };
    const QString code = codeFor(Kind::Insert, InsUpdDelWizCode::VisualBasic, statement, { "C", "A" }, parameters);
    // Visual Basic declares with Dim and splits each Append over a line continuation, with the
    // property lines that follow indented by a tab.
    const QString expected = "dim adoCon1 AS New ADODB.Connection" + NL + "Dim adoCmd1 AS New ADODB.Command" + NL
        + "adoCon1.Open <replace-with-connection-info>" + NL + "adoCmd1.ActiveConnection = adoCon1" + NL
        + "STMT = \"INSERT INTO L.X      ( C, A )      VALUES ( ?, ? ) \"\r\n" + "adoCmd1.commandtext = STMT " + NL + NL
        + "adoCmd1.Parameters.Append _" + NL + "\tadoCmd1.CreateParameter(\"C\",adInteger,adParamInput,4)" + NL
        + "\tadoCmd1.Parameters(\"C\").numericscale = 0" + NL + "\tadoCmd1.Parameters(\"C\").Precision = 10" + NL
        + "\tadoCmd1.Parameters(\"C\").Attributes = 0" + NL + "adoCmd1.Parameters.Append _" + NL
        + "\tadoCmd1.CreateParameter(\"A\",adVarChar,adParamInput,20)" + NL
        + "\tadoCmd1.Parameters(\"A\").numericscale = 0" + NL + "\tadoCmd1.Parameters(\"A\").Precision = 0" + NL
        + "\tadoCmd1.Parameters(\"A\").Attributes = 64" + NL + NL
        + "'Following are the values statements for the parameters" + NL + NL
        + "adoCmd1.Parameters(\"C\").Value = <parmvalue>" + NL + "adoCmd1.Parameters(\"A\").Value = <parmvalue>";
    EXPECT_EQ(code, expected);
}

TEST(InsUpdDelWizCodeTest, DeleteWithoutParameters)
{
    // A delete with no WHERE gives a statement with no markers, so both code forms end on the
    // header of the value section.
    const QString statement = InsUpdDelWizText::deleteStatement("L.X", {});
    const QString head = "adoCmd1.ActiveConnection = adoCon1" + NL + "STMT = \"DELETE FROM L.X \"\r\n";
    const QString script = codeFor(Kind::Delete, InsUpdDelWizCode::VBScript, statement, {}, {});
    EXPECT_TRUE(script.endsWith(head + "adoCmd1.commandtext = STMT" + NL + NL + NL
        + "'Following are the values statements for the parameters" + NL))
        << script.toStdString();
    // Visual Basic keeps one empty entry: one more line end where each list starts.
    const QString basic = codeFor(Kind::Delete, InsUpdDelWizCode::VisualBasic, statement, {}, {});
    EXPECT_TRUE(basic.endsWith(head + "adoCmd1.commandtext = STMT" + NL + NL + NL + NL
        + "'Following are the values statements for the parameters" + NL + NL))
        << basic.toStdString();
}

TEST(InsUpdDelWizCodeTest, QuotesOfTheStatementAreDoubledInTheBasicLiterals)
{
    struct Case
    {
        const char *label;
        QString statement;
        QString stmtLines;
    };
    // 60 letters plus the rest take the literal past 80 characters, so it must be cut.
    const QString longWhere
        = QStringLiteral("\"") + QString(60, QLatin1Char('N')) + QStringLiteral("\" = ? and B = 'x'");
    // Quotes inside the statement are doubled. A literal of 80 characters or more becomes a DIM,
    // an empty STMT and STMT & pieces, cut at the last blank.
    const Case cases[] = {
        { "short", "DELETE FROM L.X\r\n\t WHERE \"a b\" = ?", "STMT = \"DELETE FROM L.X      WHERE \"\"a b\"\" = ?\"" },
        { "long, cut at the last blank", "DELETE FROM L.X\r\n\t WHERE " + longWhere,
            "DIM STMT AS String\r\nSTMT = \"\"\r\nSTMT = STMT & \"DELETE FROM L.X      WHERE \"\r\nSTMT = STMT & \"\"\""
                + QString(60, 'N') + "\"\" = ? and B = 'x'\"\r\n" },
    };
    // A delimited name too long to cut at a blank: the pieces never part the
    // two quotes of a doubled one.
    const QString name78 = QString(78, QLatin1Char('N'));
    // With 78 letters, the doubled opening quote and the letters make an 80-character piece, and
    // the doubled closing quote starts the third piece, so no pair is split.
    const QString tightWhere = "\"" + name78 + "\" = ?";
    const Case more[] = {
        { "long, cut beside a doubled quote", "DELETE FROM L.X\r\n\t WHERE " + tightWhere,
            "DIM STMT AS String\r\nSTMT = \"\"\r\nSTMT = STMT & \"DELETE FROM L.X      WHERE \"\r\nSTMT = STMT & \"\"\""
                + name78 + "\"\r\nSTMT = STMT & \"\"\" = ?\"\r\n" },
    };
    // Both tables are merged into one list, so every case runs through the same check.
    QList<Case> all(std::begin(cases), std::end(cases));
    all.append(more[0]);
    for (const Case &c : all) {
        // Each case must show its STMT lines, each between the line end of the code before it and
        // the commandtext line.
        const QString code = codeFor(Kind::Delete, InsUpdDelWizCode::VBScript, c.statement, {}, {});
        EXPECT_TRUE(code.contains(NL + c.stmtLines + "\r\nadoCmd1.commandtext = STMT" + NL)) << c.label << "\n"
                                                                                             << code.toStdString();
    }
}

TEST(InsUpdDelWizCodeTest, StatementAloneAndParameterNamesOfOddColumns)
{
    // The column a"b is not an ordinary identifier, so the statement delimits it and doubles its
    // quote.
    const QString statement = InsUpdDelWizText::insertStatement("L.X", { "a\"b" }, false);
    EXPECT_EQ(
        codeFor(Kind::Insert, InsUpdDelWizCode::StatementOnly, statement, { "a\"b" }, { { adInteger } }), statement);
    EXPECT_EQ(InsUpdDelWizCode::language(InsUpdDelWizCode::StatementOnly), "SQL");
    EXPECT_EQ(InsUpdDelWizCode::language(InsUpdDelWizCode::VBScript), "Basic");

    // The name of a parameter is a Basic literal too; a parameter beyond the
    // chosen columns is named by its position.
    const QString code = codeFor(Kind::Insert, InsUpdDelWizCode::VBScript, statement, { "a\"b" },
        { { adInteger, 4, 0, 10, 0 }, { adInteger, 4, 0, 10, 0 } });
    EXPECT_TRUE(code.contains("\tadoCmd1.CreateParameter(\"a\"\"b\",adInteger,adParamInput,4)"));
    // Two parameters with a single chosen column: the second has no column name, so it is named P1
    // after its position.
    EXPECT_TRUE(code.contains("adoCmd1.Parameters(\"P1\").Value = <parmvalue>"));

    // Empty object names are accepted as they are.
    const QString bare = codeFor(Kind::Update, InsUpdDelWizCode::VBScript, "UPDATE L.X SET A = ? \r\n", { "A" },
        { { adInteger, 4, 0, 10, 0 } }, "", "");
    // With both object names empty, the code keeps the surrounding text, leaving "set  =" and a
    // bare ".Parameters".
    EXPECT_TRUE(bare.startsWith("set  = server.createobject(\"ADODB.Connection\")" + NL));
    EXPECT_TRUE(bare.contains(".Parameters.Append .CreateParameter(\"P0\",adInteger,adParamInput,4)"));
}
