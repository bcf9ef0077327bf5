// Texts the host services build without asking the host: the SQL line breaker,
// parameter types, declarations, call code and Query/400 source as SQL.
#include "AS400Utils.h"
#include "HostTestTools.h"
#include "QMParse.h"
#include "RoutineParm.h"

#include <QFile>
#include <QTemporaryDir>
#include <gtest/gtest.h>

namespace {

// Builds a parameter row as the catalog describes one. Empty QVariant defaults model a length,
// precision or scale the catalog leaves null, and name is a QVariant so a row without any name can
// be modelled.
RoutineParm parm(const char *mode, const QVariant &name, const char *type, const QVariant &length = {},
    const QVariant &precision = {}, const QVariant &scale = {})
{
    RoutineParm p;
    p.mode = QString::fromLatin1(mode);
    p.name = name;
    p.dataType = QString::fromLatin1(type);
    p.length = length;
    p.precision = precision;
    p.scale = scale;
    return p;
}

// Reads a reference text from the directory named by the OMB_HOST_GOLDEN_DIR macro. If the file
// cannot be opened the failure is recorded and an empty string is returned, so the comparison that
// follows fails instead of the test stopping.
QString golden(const QString &name)
{
    QFile f(QStringLiteral(OMB_HOST_GOLDEN_DIR "/") + name);
    EXPECT_TRUE(f.open(QIODevice::ReadOnly)) << name.toStdString();
    // Golden files keep LF line ends; the generated texts use CR LF.
    return QString::fromUtf8(f.readAll()).replace(QStringLiteral("\n"), QStringLiteral("\r\n"));
}

// Parameters of every kind the call code knows, in both of the catalog's vocabularies.
QList<RoutineParm> everyKind()
{
    // The fourth row has no name at all, to exercise code that must supply one. TIMESTMP and VARG
    // are the catalog's short spellings, DOUBLE PRECISION and CHARACTER the long ones.
    return {
        parm("IN", QStringLiteral("CUST_NO"), "INTEGER"),
        parm("OUT", QStringLiteral("CUST_NAME"), "CHARACTER", 30),
        parm("INOUT", QStringLiteral("AMOUNT"), "DECIMAL", {}, 9, 2),
        parm("IN", QVariant(), "VARCHAR", 20),
        parm("IN", QStringLiteral("FACTOR"), "NUMERIC", {}, 7, 3),
        parm("OUT", QStringLiteral("STAMP"), "TIMESTMP"),
        parm("INOUT", QStringLiteral("WHEN"), "DATE"),
        parm("IN", QStringLiteral("AT_TIME"), "TIME"),
        parm("OUT", QStringLiteral("RATE"), "DOUBLE PRECISION"),
        parm("IN", QStringLiteral("SMALL"), "SMALLINT"),
        parm("IN", QStringLiteral("BIG"), "BIGINT"),
        parm("IN", QStringLiteral("REALV"), "REAL"),
        parm("IN", QStringLiteral("NOTE"), "CLOB", 1048576),
        parm("IN", QStringLiteral("PICTURE"), "BLOB", 65536),
        parm("INOUT", QStringLiteral("G1"), "GRAPHIC", 10),
        parm("IN", QStringLiteral("G2"), "VARG", 12),
        parm("IN", QStringLiteral("LINK"), "DATALINK"),
    };
}

} // namespace

// Upper-case SELECT starts a line with one blank. FROM, WHERE and ORDER BY start lines indented by
// three, and a semicolon is followed by CR LF even when one is already there. Keywords inside
// quotes, double quotes, line comments or block comments are left alone. The lower-case row stays
// as typed, and FROMDATE and BYX show a keyword must stand as a whole word.
TEST(AS400UtilsTest, SqlParseBreaksLinesAtKeywordsOutsideLiteralsAndComments)
{
    // An unclosed literal, as in 'open, runs to the end of the text, so nothing after its quote is
    // broken. Empty input gives empty output.
    const struct
    {
        const char *in;
        const char *out;
    } cases[] = {
        { "SELECT A FROM T WHERE B=1;", "\r\n SELECT A \r\n   FROM T \r\n   WHERE B=1;\r\n" },
        { "select a from t where b = 1", "select a from t where b = 1" },
        { "SELECT FROMDATE FROM T", "\r\n SELECT FROMDATE \r\n   FROM T" },
        { "SELECT A FROM T ORDER BY A", "\r\n SELECT A \r\n   FROM T \r\n   ORDER BY A" },
        { "SELECT A FROM T ORDER BYX", "\r\n SELECT A \r\n   FROM T ORDER BYX" },
        { "A;\r\nB", "A;\r\n\r\nB" },
        { "SELECT 'x FROM y; WHERE' FROM T", "\r\n SELECT 'x FROM y; WHERE' \r\n   FROM T" },
        { "SELECT 'it''s FROM' FROM T", "\r\n SELECT 'it''s FROM' \r\n   FROM T" },
        { "SELECT \"FROM\" FROM T", "\r\n SELECT \"FROM\" \r\n   FROM T" },
        { "SELECT A -- FROM here; WHERE\nFROM T", "\r\n SELECT A -- FROM here; WHERE\n\r\n   FROM T" },
        { "SELECT /* FROM; */ A FROM T", "\r\n SELECT /* FROM; */ A \r\n   FROM T" },
        { "SELECT 'open", "\r\n SELECT 'open" },
        { "", "" },
    };
    for (const auto &c : cases)
        EXPECT_EQ(AS400Utils::SQLParse(QString::fromUtf8(c.in)), QString::fromUtf8(c.out)) << c.in;
}

// The one decision for procedure, function and trigger bodies: a body with line
// breaks of its own comes back as it was stored, and the whole text takes its
// line end; a body on one line is broken once, with CR LF. Retrieved and stored
// again, either comes back as itself.
TEST(AS400UtilsTest, ARetrievedBodyKeepsItsOwnLinesOrIsBrokenOnce)
{
    // afterOpener marks trigger bodies, where a one-line body is also broken after BEGIN or BEGIN
    // ATOMIC. Procedure rows with false keep the first statement on the BEGIN line. A line break
    // that stands only inside a literal still counts as the body's own.
    const struct
    {
        const char *what;
        const char *stored;
        bool afterOpener;
        const char *text;
        // The first line break found in the stored body, or CR LF when it has none; the empty body
        // gets CR LF too.
        const char *lineEnd;
    } cases[] = {
        { "procedure body typed with LF",
            "BEGIN\n  INSERT INTO L.LOG SELECT N FROM L.T WHERE N = P_N;\n  SET P_OUT = P_N * 2;\nEND", false,
            "BEGIN\n  INSERT INTO L.LOG SELECT N FROM L.T WHERE N = P_N;\n  SET P_OUT = P_N * 2;\nEND", "\n" },
        { "function body with CR LF", "BEGIN\r\n\tRETURN (SELECT COUNT(*) FROM L.T\r\n\t\tWHERE N = P_N);\r\nEND",
            false, "BEGIN\r\n\tRETURN (SELECT COUNT(*) FROM L.T\r\n\t\tWHERE N = P_N);\r\nEND", "\r\n" },
        { "trigger body with LF after BEGIN ATOMIC", "BEGIN ATOMIC\n SET N.B = UPPER(N.B); END", true,
            "BEGIN ATOMIC\n SET N.B = UPPER(N.B); END", "\n" },
        { "body ended by CR alone", "BEGIN\rSELECT 1 FROM T;\rEND", false, "BEGIN\rSELECT 1 FROM T;\rEND", "\r" },
        { "a line break only inside a literal", "BEGIN INSERT INTO T VALUES ('a\nb'); END", false,
            "BEGIN INSERT INTO T VALUES ('a\nb'); END", "\n" },
        { "one-line procedure body",
            "BEGIN INSERT INTO L.LOG SELECT N FROM L.T WHERE N = P_N ORDER BY N; SET P_OUT = 2; END", false,
            "BEGIN INSERT INTO L.LOG \r\n SELECT N \r\n   FROM L.T \r\n   WHERE N = P_N \r\n   ORDER BY N;\r\n "
            "SET P_OUT = 2;\r\n END",
            "\r\n" },
        { "one-line function body", " SELECT coalesce(sum(amount), 0) FROM L.T WHERE n = p ", false,
            " \r\n SELECT coalesce(sum(amount), 0) \r\n   FROM L.T \r\n   WHERE n = p ", "\r\n" },
        { "one-line trigger body", "BEGIN ATOMIC SET N.B = UPPER(N.B); END", true,
            "BEGIN ATOMIC\r\n SET N.B = UPPER(N.B);\r\n END", "\r\n" },
        { "one-line trigger body after BEGIN", "BEGIN INSERT INTO L.LOG VALUES (N.A, 'x; y'); END", true,
            "BEGIN\r\n INSERT INTO L.LOG VALUES (N.A, 'x; y');\r\n END", "\r\n" },
        { "one-line procedure body is not broken after BEGIN", "BEGIN SET P_OUT = 2; END", false,
            "BEGIN SET P_OUT = 2;\r\n END", "\r\n" },
        { "no body", "", false, "", "\r\n" },
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.what);
        const AS400Utils::RetrievedBody body = AS400Utils::retrievedBody(QString::fromUtf8(c.stored), c.afterOpener);
        EXPECT_EQ(body.text, QString::fromUtf8(c.text));
        EXPECT_EQ(body.lineEnd, QString::fromUtf8(c.lineEnd));
        // Compiled again, the body is stored as retrieved and comes back so.
        const AS400Utils::RetrievedBody again = AS400Utils::retrievedBody(body.text, c.afterOpener);
        EXPECT_EQ(again.text, body.text);
        EXPECT_EQ(again.lineEnd, body.lineEnd);
    }
}

// firstLineEnd gives whichever of CR LF, LF or CR comes first, or empty when there is none. The
// withLineEnd rows expect each CR LF to become the requested end, while a lone CR in A\rB\nC is
// kept.
TEST(AS400UtilsTest, LineEndsOfTheProgramsOwnText)
{
    const struct
    {
        const char *text;
        const char *first;
        const char *lineEnd;
        const char *withLineEnd;
    } cases[] = {
        { "A\r\nB\r\n", "\r\n", "\n", "A\nB\n" },
        { "A\r\nB\r\n", "\r\n", "\r\n", "A\r\nB\r\n" },
        { "A\r\nB", "\r\n", "\r", "A\rB" },
        { "A\nB\r\nC", "\n", "\n", "A\nB\nC" },
        { "A\rB\nC", "\r", "\n", "A\rB\nC" },
        { "A", "", "\n", "A" },
        { "", "", "\n", "" },
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.text);
        EXPECT_EQ(AS400Utils::firstLineEnd(QString::fromUtf8(c.text)), QString::fromUtf8(c.first));
        EXPECT_EQ(AS400Utils::withLineEnd(QString::fromUtf8(c.text), QString::fromUtf8(c.lineEnd)),
            QString::fromUtf8(c.withLineEnd));
    }
}

// sqlType gives both catalog spellings one keyword. Character, graphic and LOB types take their
// length in parentheses. DECIMAL and NUMERIC take precision and scale, with a null scale written
// as 0, so NUMERIC with precision 9 gives NUMERIC(9,0). Types without a size end in a blank, and
// INTEGER drops its precision of 10. DATALINK, as its row expects, gets neither a size nor a
// blank.
TEST(AS400UtilsTest, BothVocabulariesOfTheCatalogGiveOneDeclarationType)
{
    const struct
    {
        const char *type;
        QVariant length, precision, scale;
        const char *sql;
    } cases[] = {
        { "CHAR", 10, {}, {}, "CHAR(10)" },
        { "CHARACTER", 10, {}, {}, "CHAR(10)" },
        { "VARCHAR", 20, {}, {}, "VARCHAR(20)" },
        { "CHARACTER VARYING", 20, {}, {}, "VARCHAR(20)" },
        { "VARG", 12, {}, {}, "VARGRAPHIC(12)" },
        { "GRAPHIC VARYING", 12, {}, {}, "VARGRAPHIC(12)" },
        { "TIMESTMP", {}, {}, {}, "TIMESTAMP " },
        { "TIMESTAMP", {}, {}, {}, "TIMESTAMP " },
        { "DOUBLE", {}, {}, {}, "DOUBLE " },
        { "DOUBLE PRECISION", {}, {}, {}, "DOUBLE " },
        { "DECIMAL", {}, 7, 2, "DECIMAL(7,2)" },
        { "NUMERIC", {}, 9, {}, "NUMERIC(9,0)" },
        { "INTEGER", {}, 10, 0, "INTEGER " },
        { "CLOB", 1048576, {}, {}, "CLOB(1048576)" },
        { "BINARY LARGE OBJECT", 100, {}, {}, "BLOB(100)" },
        { "DATALINK", {}, {}, {}, "DATALINK" },
    };
    for (const auto &c : cases) {
        const RoutineParm p = parm("IN", QStringLiteral("X"), c.type, c.length, c.precision, c.scale);
        EXPECT_EQ(p.sqlType(), QString::fromLatin1(c.sql)) << c.type;
    }
}

// Each row is mode, name and type. Rows are joined by a comma and CR LF, and the closing
// parenthesis follows the last row. An empty list still gets its parentheses and line end.
TEST(AS400UtilsTest, ProcedureParameterListHasModesAndClosesOnTheLastRow)
{
    EXPECT_EQ(AS400Utils::procedureParmList({}), QStringLiteral(" () \r\n"));
    const QList<RoutineParm> parms { parm("IN", QStringLiteral("A"), "INTEGER"),
        parm("OUT", QStringLiteral("B"), "CHARACTER", 10), parm("INOUT", QStringLiteral("C"), "DECIMAL", {}, 7, 2) };
    // The blank before the first comma is the trailing blank sqlType gives INTEGER; DECIMAL(7,2)
    // is followed directly by the parenthesis.
    EXPECT_EQ(AS400Utils::procedureParmList(parms),
        QStringLiteral("( IN A INTEGER ,\r\nOUT B CHAR(10),\r\nINOUT C DECIMAL(7,2))\r\n"));
}

// Function rows have no mode and start with a tab. The OUT row without a name is the result: it is
// taken out of the list and declared after RETURNS, so the list closes on the last input row
// wherever the result stands.
TEST(AS400UtilsTest, FunctionParameterListClosesBeforeItsResultWhereverTheResultStands)
{
    const QList<RoutineParm> parms { parm("IN", QStringLiteral("A"), "INTEGER"),
        parm("IN", QStringLiteral("B"), "VARCHAR", 20), parm("OUT", QString(), "DECIMAL", {}, 9, 2) };
    EXPECT_EQ(AS400Utils::functionParmList(parms),
        QStringLiteral("( \tA INTEGER ,\r\n\tB VARCHAR(20))\r\n RETURNS  DECIMAL(9,2)\r\n"));
    // Only the result: the empty list is closed.
    EXPECT_EQ(AS400Utils::functionParmList({ parm("OUT", QString(), "INTEGER") }),
        QStringLiteral(" () \r\n RETURNS  INTEGER \r\n"));
    // A result row first in ordinal order.
    EXPECT_EQ(
        AS400Utils::functionParmList({ parm("OUT", QString(), "INTEGER"), parm("IN", QStringLiteral("A"), "DATE") }),
        QStringLiteral("( \tA DATE )\r\n RETURNS  INTEGER \r\n"));
}

// Everything after the first character is lowered, so any mix of cases comes out in one form.
TEST(AS400UtilsTest, ProperCapitalisesTheFirstCharacterOnly)
{
    EXPECT_EQ(AS400Utils::Proper(QStringLiteral("a")), QStringLiteral("A"));
    EXPECT_EQ(AS400Utils::Proper(QStringLiteral("ABC")), QStringLiteral("Abc"));
    EXPECT_EQ(AS400Utils::Proper(QStringLiteral("mIxEd")), QStringLiteral("Mixed"));
    EXPECT_EQ(AS400Utils::Proper(QString()), QString());
}

// The whole generated text is compared with a reference file, so any change to the spacing or line
// ends of this output must be made in the golden files as well.
TEST(AS400UtilsTest, VisualBasicCallCodeMatchesTheGoldenFiles)
{
    EXPECT_EQ(AS400Utils::vbProcedureCode(QStringLiteral("DEMOLIB "), QStringLiteral("NOPARMS "), {}),
        golden(QStringLiteral("noparms.vb")));
    EXPECT_EQ(AS400Utils::vbProcedureCode(QStringLiteral("DEMOLIB"), QStringLiteral("EVERYKIND"), everyKind()),
        golden(QStringLiteral("everykind.vb")));
}

// Each case writes the generated class into the temporary directory and compiles it. The cases
// cover every parameter kind, a procedure name with a trailing blank, and names with # and @ or
// spelled CLASS, with and without a package.
TEST(AS400UtilsTest, JavaCallCodeCompiles)
{
    QTemporaryDir dir;
    ASSERT_TRUE(dir.isValid());
    const struct
    {
        const char *procedure;
        QList<RoutineParm> parms;
        const char *package;
    } cases[] = {
        { "EVERYKIND", everyKind(), "" },
        { "NOPARMS ", {}, "" },
        { "ORD#ENTRY",
            { parm("IN", QStringLiteral("CLASS"), "INTEGER"), parm("OUT", QStringLiteral("X@Y"), "CHAR", 5) },
            "com.example.calls" },
    };
    for (const auto &c : cases) {
        // The class name also names the file, so what the compiler reads matches the class it
        // declares.
        const QString className = AS400Utils::javaClassName(QString::fromLatin1(c.procedure));
        EXPECT_TRUE(HostTestTools::javaCompiles(dir.filePath(className), className,
            AS400Utils::javaProcedureCode(
                QStringLiteral("DEMOLIB"), QString::fromLatin1(c.procedure), c.parms, QString::fromLatin1(c.package))))
            << c.procedure;
    }
    // An unnamed parameter is named from its position, P1 here. A named one is written with only
    // its first letter capital, as Proper gives CUST_NO. The INOUT DECIMAL at position 2 is
    // registered as output with its scale 2.
    const QString code = AS400Utils::javaProcedureCode(QStringLiteral("DEMOLIB"), QStringLiteral("P"),
        { parm("IN", QVariant(), "INTEGER"), parm("INOUT", QStringLiteral("CUST_NO"), "DECIMAL", {}, 9, 2) });
    EXPECT_TRUE(code.contains(QStringLiteral("public void setP1(int newP1)"))) << code.toStdString();
    EXPECT_TRUE(code.contains(QStringLiteral("public java.math.BigDecimal getCust_no()")));
    EXPECT_TRUE(code.contains(QStringLiteral("Pcall.registerOutParameter(2,Types.DECIMAL,2);")));
    // The call text has one ? per parameter, two here.
    EXPECT_TRUE(code.contains(QStringLiteral("\"Call DEMOLIB.P(?,?)\"")));
    // An empty package argument gives no package line at all.
    EXPECT_FALSE(code.contains(QStringLiteral("package")));
}

// The expected text drops the H line and both V lines, with the V 1001 description becoming the
// leading comment. In the table list, after from, after JOIN and after a comma, the slash between
// library and file becomes the separator. Division, quoted text and the ON and WHERE conditions
// keep their slashes.
TEST(QMParseTest, QueryManagerSourceBecomesSql)
{
    const QStringList source { QStringLiteral("H QM4 05 Q 01 E V W E R 01 03 24/02/01 08:09"),
        QStringLiteral("V 1001 050 Customers with open orders"), QStringLiteral("V 5001 004 *HEX"),
        QStringLiteral("SELECT"), QStringLiteral("ALL       T01.CUST_NO, T01.AMT/2, 'A/B' AS X"),
        QStringLiteral("from      DEMOLIB/CUSTOMER T01 INNER JOIN"), QStringLiteral("DEMOLIB/ORDERS T02"),
        QStringLiteral("ON        T01.A/T02.B = 1, LIB2/T3"), QStringLiteral("WHERE     T02.STATUS = 'O/P'"),
        QStringLiteral("AND X/Y > 0") };
    EXPECT_EQ(QMParse::toSql(source, QStringLiteral(".")),
        QStringLiteral("/* Customers with open orders */\r\nSELECT\r\nALL       T01.CUST_NO, T01.AMT/2, 'A/B' AS X\r\n"
                       "from      DEMOLIB.CUSTOMER T01 INNER JOIN\r\nDEMOLIB.ORDERS T02\r\n"
                       "ON        T01.A/T02.B = 1, LIB2.T3\r\nWHERE     T02.STATUS = 'O/P'\r\nAND X/Y > 0\r\n"));
    // With "/" as separator the names stay as they are.
    EXPECT_TRUE(QMParse::toSql(source, QStringLiteral("/")).contains(QStringLiteral("DEMOLIB/CUSTOMER T01")));
    // A first line starting with S: no comment, the line is SQL.
    EXPECT_EQ(QMParse::toSql({ QStringLiteral("SELECT 1"), QStringLiteral("FROM A/B") }, QStringLiteral(".")),
        QStringLiteral("SELECT 1\r\nFROM A.B\r\n"));
    // Three header lines without S: the fourth is SQL even as a V 1001 line.
    EXPECT_EQ(QMParse::toSql({ QStringLiteral("H"), QStringLiteral("X"), QStringLiteral("Y"),
                                 QStringLiteral("V 1001 050 T */ x") },
                  QStringLiteral(".")),
        QStringLiteral("/* T * / x */\r\nV 1001 050 T */ x\r\n"));
    // A description that opens or closes a comment of its own neither nests nor ends
    // the generated comment early.
    const struct
    {
        const char *description;
        const char *comment;
    } descriptions[] = {
        { "Totals /* by region", "/* Totals / * by region */" },
        { "a */ b /* c", "/* a * / b / * c */" },
        { "/*/ and */*", "/* / * / and * / * */" },
        { "**//", "/* ** // */" },
    };
    for (const auto &d : descriptions) {
        const QString sql
            = QMParse::toSql({ QStringLiteral("H QM4"), QStringLiteral("V 1001 050 ") + QLatin1String(d.description),
                                 QStringLiteral("SELECT"), QStringLiteral("  1 FROM SYSIBM/SYSDUMMY1") },
                QStringLiteral("."));
        // The first CR LF section is the comment line itself.
        EXPECT_EQ(sql.section(QStringLiteral("\r\n"), 0, 0), QLatin1String(d.comment)) << d.description;
        // Exactly one comment opens and closes in the text.
        EXPECT_EQ(sql.count(QStringLiteral("/*")), 1) << sql.toStdString();
        EXPECT_EQ(sql.count(QStringLiteral("*/")), 1) << sql.toStdString();
    }
}
