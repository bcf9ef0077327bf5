/*
 * Checks, without a connection, the text builders behind the routine windows. RoutineTypeText
 * turns a parameter's type, length, precision and modifiers into the type as the grid shows it.
 * The procedure, function and trigger declarations assemble CREATE statements from their fields,
 * joined by CRLF, with the library separator passed to text. The trigger cases cover every timing,
 * event, granularity and mode, checking both which REFERENCING names TriggerReferencing allows and
 * the lines the declaration writes. The remaining tests cover RoutineLists' name extraction and
 * catalog queries, and RoutineCommands' drop statements and its already-exists message and check.
 */
#include "FunctionDeclaration.h"
#include "ProcedureDeclaration.h"
#include "RoutineCommands.h"
#include "RoutineLists.h"
#include "RoutineTypeText.h"
#include "TriggerDeclaration.h"
#include "TriggerReferencing.h"

#include <ombRuntime/OmbError.h>

#include <gtest/gtest.h>

namespace {

// The library separator used by most texts; the tests that need a slash pass it explicitly.
const QString sep = QStringLiteral(".");

// Builds a RoutineParameter from name, direction, type, length, precision and two modifier
// strings; trailing fields that are not needed stay empty.
RoutineParameter parm(const char *name, const char *dir, const char *type, const char *len = "", const char *prec = "",
    const char *m1 = "", const char *m2 = "")
{
    return { QString::fromLatin1(name), QString::fromLatin1(dir), QString::fromLatin1(type), QString::fromLatin1(len),
        QString::fromLatin1(prec), QString::fromLatin1(m1), QString::fromLatin1(m2) };
}

// Adds CRLF after every part, the last one included, so expected texts built with it end in CRLF.
QString lines(std::initializer_list<const char *> parts)
{
    QString s;
    for (const char *p : parts)
        s += QString::fromLatin1(p) + QStringLiteral("\r\n");
    return s;
}

} // namespace

// ------------------------------------------------------------ type text

struct TypeCase
{
    // One parameter, with the text expected in each of the two styles.
    RoutineParameter p;
    const char *procedure;
    const char *function;
};

class RoutineTypeTextTest : public ::testing::TestWithParam<TypeCase>
{
};

TEST_P(RoutineTypeTextTest, WritesTheTypeAsTheGridHoldsIt)
{
    const TypeCase &c = GetParam();
    EXPECT_EQ(RoutineTypeText::typeText(c.p, RoutineTypeText::Style::Procedure), QString::fromLatin1(c.procedure));
    EXPECT_EQ(RoutineTypeText::typeText(c.p, RoutineTypeText::Style::Function), QString::fromLatin1(c.function));
}

// Notable cases: Function style adds a trailing space after VARCHAR(10) and CHAR(); a CCSID is
// written only with a numeric value; a non-numeric precision is dropped; INTEGER, TIMESTAMP and
// DATE ignore length and precision; BLOB with no length and FLOAT with 0 are written bare; the no
// string option and job CCSID modifiers add nothing.
INSTANTIATE_TEST_SUITE_P(Cases, RoutineTypeTextTest,
    ::testing::Values(TypeCase { parm("A", "IN", "CHAR", "10", "", "no string option"), "CHAR(10)", "CHAR(10)" },
        TypeCase { parm("A", "IN", "VARCHAR", "10"), "VARCHAR(10)", "VARCHAR(10) " },
        TypeCase { parm("A", "IN", "CHAR", "5", "", "FOR BIT DATA"), "CHAR(5) FOR BIT DATA", "CHAR(5) FOR BIT DATA" },
        TypeCase { parm("A", "IN", "CLOB", "1000", "", "CCSID", "37"), "CLOB(1000) CCSID 37", "CLOB(1000) CCSID 37" },
        TypeCase { parm("A", "IN", "CHAR", "5", "", "CCSID", "x"), "CHAR(5)", "CHAR(5)" },
        TypeCase { parm("A", "IN", "CHAR", "5", "", "CCSID", ""), "CHAR(5)", "CHAR(5)" },
        TypeCase { parm("A", "IN", "CHAR", ""), "CHAR()", "CHAR() " },
        TypeCase { parm("A", "IN", "DECIMAL", "9", "2"), "DECIMAL(9,2)", "DECIMAL(9,2)" },
        TypeCase { parm("A", "IN", "NUMERIC", "9", ""), "NUMERIC(9)", "NUMERIC(9)" },
        TypeCase { parm("A", "IN", "DECIMAL", "9", "x"), "DECIMAL(9)", "DECIMAL(9)" },
        TypeCase { parm("A", "IN", "INTEGER", "4", "2"), "INTEGER", "INTEGER" },
        TypeCase { parm("A", "IN", "TIMESTAMP", "26"), "TIMESTAMP", "TIMESTAMP" },
        TypeCase { parm("A", "IN", "DATE", "10"), "DATE", "DATE" },
        TypeCase { parm("A", "IN", "TIME"), "TIME", "TIME" },
        TypeCase { parm("A", "IN", "BLOB", "2000"), "BLOB(2000)", "BLOB(2000)" },
        TypeCase { parm("A", "IN", "BLOB", ""), "BLOB", "BLOB" },
        TypeCase { parm("A", "IN", "FLOAT", "0"), "FLOAT", "FLOAT" },
        TypeCase { parm("A", "IN", "VARGRAPHIC", "20", "", "job CCSID"), "VARGRAPHIC(20)", "VARGRAPHIC(20)" },
        TypeCase { parm("A", "IN", "GRAPHIC", "4", "", "CCSID", "13488"), "GRAPHIC(4) CCSID 13488",
            "GRAPHIC(4) CCSID 13488" }));

TEST(RoutineTypeTextCellsTest, GroupsDecideWhichCellsEdit)
{
    // There are 17 types, with CHAR first and DOUBLE last.
    EXPECT_EQ(RoutineTypeText::dataTypes().size(), 17);
    EXPECT_EQ(RoutineTypeText::dataTypes().first(), QStringLiteral("CHAR"));
    EXPECT_EQ(RoutineTypeText::dataTypes().last(), QStringLiteral("DOUBLE"));
    EXPECT_FALSE(RoutineTypeText::lengthEditable(QStringLiteral("BIGINT")));
    EXPECT_TRUE(RoutineTypeText::lengthEditable(QStringLiteral("BLOB")));
    EXPECT_TRUE(RoutineTypeText::precisionEditable(QStringLiteral("NUMERIC")));
    EXPECT_FALSE(RoutineTypeText::precisionEditable(QStringLiteral("FLOAT")));
    // Type names are matched case-sensitively, so lowercase decimal has no editable precision.
    EXPECT_FALSE(RoutineTypeText::precisionEditable(QStringLiteral("decimal"))) << "comparisons are exact";
    // CLOB and GRAPHIC default to the two modifier texts that typeText writes nothing for, and
    // DATE has no modifier choices.
    EXPECT_EQ(RoutineTypeText::defaultModifier(QStringLiteral("CLOB")), QStringLiteral("no string option"));
    EXPECT_EQ(RoutineTypeText::defaultModifier(QStringLiteral("GRAPHIC")), QStringLiteral("job CCSID"));
    EXPECT_TRUE(RoutineTypeText::modifierChoices(QStringLiteral("DATE")).isEmpty());
}

// ------------------------------------------------------------ procedure

TEST(ProcedureDeclarationTest, DefaultsOfAnSqlProcedure)
{
    // Only library and name are set, which shows the default clauses; the library joins the name
    // through the separator.
    ProcedureDeclaration d;
    d.library = QStringLiteral("MYLIB");
    d.name = QStringLiteral("P1");
    EXPECT_EQ(d.text(sep),
        lines({ "CREATE PROCEDURE MYLIB.P1", "\t( )", "LANGUAGE SQL", "NOT DETERMINISTIC", "NO SQL", "BEGIN" }));
}

TEST(ProcedureDeclarationTest, ParametersLineUpUnderTheFirst)
{
    ProcedureDeclaration d;
    d.name = QStringLiteral("P");
    // A single parameter sits right after the opening "( ", direction first, and the closing
    // parenthesis follows its type.
    d.parameters = { parm("P1", "INOUT", "INTEGER") };
    EXPECT_TRUE(d.text(sep).startsWith(lines({ "CREATE PROCEDURE P", "\t( INOUT P1 INTEGER)" })));
    // Later parameters start with a tab and two spaces so they line up under the first, and every
    // line but the last ends in a comma.
    d.parameters = { parm("A", "IN", "CHAR", "10"), parm("B", "OUT", "DECIMAL", "9", "2"), parm("C", "INOUT", "DATE") };
    EXPECT_TRUE(d.text(sep).startsWith(
        lines({ "CREATE PROCEDURE P", "\t( IN A CHAR(10),", "\t  OUT B DECIMAL(9,2),", "\t  INOUT C DATE)" })))
        << qPrintable(d.text(sep));
}

TEST(ProcedureDeclarationTest, ExternalProcedureWithEveryClause)
{
    // An external procedure with every optional field set; the expected lines give the order its
    // clauses take, and no BEGIN is written.
    ProcedureDeclaration d;
    d.sqlProcedure = false;
    d.library = QStringLiteral("L");
    d.name = QStringLiteral("X");
    d.externalName = QStringLiteral("L/XPGM");
    d.language = QStringLiteral("RPGLE");
    d.parameterStyle = QStringLiteral("GENERAL");
    d.resultSets = QStringLiteral("RESULT SET");
    d.setCount = QStringLiteral("3");
    d.specificName = QStringLiteral("XS");
    d.deterministic = true;
    d.sqlUse = QStringLiteral("READS SQL DATA");
    d.calledOnNullInput = true;
    d.dbInfo = true;
    // The slash separator also joins library and name, as in CREATE PROCEDURE L/X, while the
    // external name is written as given.
    EXPECT_EQ(d.text(QStringLiteral("/")),
        lines({ "CREATE PROCEDURE L/X", "\t( )", "EXTERNAL NAME L/XPGM", "PARAMETER STYLE GENERAL", "RESULT SETS 3",
            "LANGUAGE RPGLE", "SPECIFIC NAME XS", "DETERMINISTIC", "READS SQL DATA", "CALLED ON NULL INPUT",
            "DBINFO" }));
}

TEST(ProcedureDeclarationTest, ResultSetCounts)
{
    struct Case
    {
        const char *choice;
        const char *count;
        const char *line; // nullptr: no result-set line
    };
    // Counts of 1 and 1.0 give the singular line and 2 the plural; 0, -1, a non-number or NONE
    // give no line; DYNAMIC RESULT SETS with 0 is written as 1.
    const Case cases[] = { { "RESULT SET", "1", "RESULT SET 1" }, { "RESULT SET", "1.0", "RESULT SET 1" },
        { "RESULT SET", "2", "RESULT SETS 2" }, { "RESULT SET", "0", nullptr }, { "RESULT SET", "-1", nullptr },
        { "RESULT SET", "x", nullptr }, { "NONE", "4", nullptr },
        { "DYNAMIC RESULT SETS", "0", "DYNAMIC RESULT SETS 1" },
        { "DYNAMIC RESULT SETS", "2", "DYNAMIC RESULT SETS 2" } };
    for (const Case &c : cases) {
        ProcedureDeclaration d;
        d.name = QStringLiteral("P");
        d.resultSets = QString::fromLatin1(c.choice);
        d.setCount = QString::fromLatin1(c.count);
        const QStringList got = d.text(sep).split(QStringLiteral("\r\n"));
        const QStringList setLines = got.filter(QStringLiteral("RESULT SET"));
        if (c.line) {
            ASSERT_EQ(setLines.size(), 1) << c.choice << " " << c.count;
            EXPECT_EQ(setLines.first(), QString::fromLatin1(c.line));
            // Index 3 is the line after the CREATE line, the parameter line and LANGUAGE SQL.
            EXPECT_EQ(got.indexOf(setLines.first()), 3) << "after LANGUAGE SQL";
        } else {
            EXPECT_TRUE(setLines.isEmpty()) << c.choice << " " << c.count;
        }
    }
}

// ------------------------------------------------------------ function

TEST(FunctionDeclarationTest, DefaultsOfAnSqlFunction)
{
    // With only a name set, the return type is written as CHAR(0), the function clauses follow
    // LANGUAGE SQL, and without a library there is no prefix.
    FunctionDeclaration d;
    d.name = QStringLiteral("F");
    EXPECT_EQ(d.text(sep),
        lines({ "CREATE FUNCTION F", "\t( )", "RETURNS CHAR(0)", "LANGUAGE SQL", "NOT DETERMINISTIC", "NO SQL",
            "NO EXTERNAL ACTION", "DISALLOW PARALLEL", "BEGIN" }));
}

TEST(FunctionDeclarationTest, ExternalFunctionDefaults)
{
    FunctionDeclaration d;
    d.sqlFunction = false;
    d.library = QStringLiteral("L");
    d.name = QStringLiteral("F");
    // Function parameters carry no direction, and the closing parenthesis gets a space before it,
    // unlike in the procedure form.
    d.parameters = { parm("P1", "IN", "INTEGER"), parm("P2", "IN", "VARCHAR", "8") };
    // An empty external name leaves a trailing space after EXTERNAL NAME; the external defaults
    // are PARAMETER STYLE SQL and LANGUAGE C.
    EXPECT_EQ(d.text(sep),
        lines({ "CREATE FUNCTION L.F", "\t( P1 INTEGER,", "\t  P2 VARCHAR(8) )", "RETURNS CHAR(0)", "EXTERNAL NAME ",
            "PARAMETER STYLE SQL", "LANGUAGE C", "NOT DETERMINISTIC", "NO SQL", "NO EXTERNAL ACTION", "NO SCRATCHPAD",
            "NO FINAL CALL", "DISALLOW PARALLEL", "NO DBINFO" }));
}

TEST(FunctionDeclarationTest, ReturnTypesAndScratchpad)
{
    FunctionDeclaration d;
    d.name = QStringLiteral("F");
    d.returnType = QStringLiteral("INTEGER");
    EXPECT_TRUE(d.text(sep).contains(QStringLiteral("\r\nRETURNS INTEGER\r\n")));
    d.returnType = QStringLiteral("DECIMAL");
    d.returnLength = QStringLiteral("9");
    d.returnPrecision = QString();
    // DECIMAL with a length and an empty precision writes only the length.
    EXPECT_TRUE(d.text(sep).contains(QStringLiteral("\r\nRETURNS DECIMAL(9)\r\n")));
    d.returnPrecision = QStringLiteral("2");
    EXPECT_TRUE(d.text(sep).contains(QStringLiteral("\r\nRETURNS DECIMAL(9,2)\r\n")));
    d.sqlFunction = false;
    d.scratchpad = true;
    // scratchpad writes SCRATCHPAD 0 for an external function, and nothing once sqlFunction is
    // true again.
    EXPECT_TRUE(d.text(sep).contains(QStringLiteral("\r\nSCRATCHPAD 0\r\n")));
    d.sqlFunction = true;
    EXPECT_FALSE(d.text(sep).contains(QStringLiteral("SCRATCHPAD")));
}

// ------------------------------------------------------------ trigger

struct TriggerCase
{
    const char *timing;
    const char *event;
    const char *forEach;
    const char *mode;
    // Which of the four REFERENCING names this combination permits.
    TriggerReferencing allowed;
    // The REFERENCING lines written with all four names filled in.
    const char *referencing;
};

class TriggerDeclarationTest : public ::testing::TestWithParam<TriggerCase>
{
};

TEST_P(TriggerDeclarationTest, ReferencingNamesFollowTheCombination)
{
    const TriggerCase &c = GetParam();
    const QString timing = QString::fromLatin1(c.timing);
    const QString event = QString::fromLatin1(c.event);
    const QString forEach = QString::fromLatin1(c.forEach);
    const QString mode = QString::fromLatin1(c.mode);
    EXPECT_EQ(TriggerReferencing::allowed(timing, event, forEach, mode), c.allowed);

    TriggerDeclaration d;
    d.library = QStringLiteral("LIB");
    d.tableName = QStringLiteral("T");
    d.name = QStringLiteral("TR");
    d.timing = timing;
    d.event = event;
    d.forEach = forEach;
    d.mode = mode;
    d.oldRowAs = QStringLiteral("O");
    d.newRowAs = QStringLiteral("N");
    d.oldTableAs = QStringLiteral("OT");
    d.newTableAs = QStringLiteral("NT");
    // The expected text runs: the CREATE line, then timing and event, then the table on a line
    // starting with a space, then the case's REFERENCING lines, then FOR EACH, mode and BEGIN,
    // with no final CRLF.
    const QString expected = QStringLiteral("CREATE TRIGGER LIB.TR\r\n") + timing + QLatin1Char(' ') + event
        + QStringLiteral("\r\n ON LIB.T\r\n") + QString::fromLatin1(c.referencing) + forEach + QLatin1Char(' ') + mode
        + QStringLiteral("\r\nBEGIN");
    EXPECT_EQ(d.text(sep), expected);
}

namespace {
// The fields are, in order, old row, new row, old table and new table, as the constants below
// show.
constexpr TriggerReferencing none {};
constexpr TriggerReferencing nr { false, true, false, false };
constexpr TriggerReferencing orr { true, false, false, false };
constexpr TriggerReferencing onr { true, true, false, false };
constexpr TriggerReferencing nrnt { false, true, false, true };
constexpr TriggerReferencing orot { true, false, true, false };
constexpr TriggerReferencing all { true, true, true, true };
constexpr TriggerReferencing nt { false, false, false, true };
constexpr TriggerReferencing ot { false, false, true, false };
constexpr TriggerReferencing otnt { false, false, true, true };
constexpr const char *kNR = "REFERENCING NEW ROW AS N\r\n";
constexpr const char *kOR = "REFERENCING OLD ROW AS O\r\n";
constexpr const char *kORNR = "REFERENCING OLD ROW AS O\r\nNEW ROW AS N\r\n";
constexpr const char *kNRNT = "REFERENCING NEW ROW AS N\r\nNEW TABLE AS NT\r\n";
constexpr const char *kOROT = "REFERENCING OLD ROW AS O\r\nOLD TABLE AS OT\r\n";
// The written order differs from the field order: old row, old table, new row, new table.
constexpr const char *kALL = "REFERENCING OLD ROW AS O\r\nOLD TABLE AS OT\r\nNEW ROW AS N\r\nNEW TABLE AS NT\r\n";
constexpr const char *kNT = "REFERENCING NEW TABLE AS NT\r\n";
constexpr const char *kOT = "REFERENCING OLD TABLE AS OT\r\n";
constexpr const char *kOTNT = "REFERENCING OLD TABLE AS OT\r\nNEW TABLE AS NT\r\n";
constexpr const char *kNone = "";
constexpr const char *ROW = "FOR EACH ROW";
constexpr const char *STMT = "FOR EACH STATEMENT";
constexpr const char *SQL = "MODE DB2SQL";
constexpr const char *DROW = "MODE DB2ROW";
} // namespace

// BEFORE with ROW allows only the row names its event has, and AFTER ROW with DB2SQL adds the
// matching tables. DB2ROW keeps the row names only, and AFTER STATEMENT with DB2SQL allows only
// tables. The other STATEMENT combinations allow nothing.
INSTANTIATE_TEST_SUITE_P(EveryCombination, TriggerDeclarationTest,
    ::testing::Values(TriggerCase { "BEFORE", "INSERT", ROW, SQL, nr, kNR },
        TriggerCase { "BEFORE", "DELETE", ROW, SQL, orr, kOR },
        TriggerCase { "BEFORE", "UPDATE", ROW, SQL, onr, kORNR },
        TriggerCase { "BEFORE", "INSERT", ROW, DROW, nr, kNR }, TriggerCase { "BEFORE", "DELETE", ROW, DROW, orr, kOR },
        TriggerCase { "BEFORE", "UPDATE", ROW, DROW, onr, kORNR },
        TriggerCase { "AFTER", "INSERT", ROW, SQL, nrnt, kNRNT },
        TriggerCase { "AFTER", "DELETE", ROW, SQL, orot, kOROT },
        TriggerCase { "AFTER", "UPDATE", ROW, SQL, all, kALL }, TriggerCase { "AFTER", "INSERT", ROW, DROW, nr, kNR },
        TriggerCase { "AFTER", "DELETE", ROW, DROW, orr, kOR },
        TriggerCase { "AFTER", "UPDATE", ROW, DROW, onr, kORNR }, TriggerCase { "AFTER", "INSERT", STMT, SQL, nt, kNT },
        TriggerCase { "AFTER", "DELETE", STMT, SQL, ot, kOT },
        TriggerCase { "AFTER", "UPDATE", STMT, SQL, otnt, kOTNT },
        TriggerCase { "BEFORE", "INSERT", STMT, SQL, none, kNone },
        TriggerCase { "BEFORE", "DELETE", STMT, SQL, none, kNone },
        TriggerCase { "BEFORE", "UPDATE", STMT, SQL, none, kNone },
        TriggerCase { "BEFORE", "INSERT", STMT, DROW, none, kNone },
        TriggerCase { "BEFORE", "DELETE", STMT, DROW, none, kNone },
        TriggerCase { "BEFORE", "UPDATE", STMT, DROW, none, kNone },
        TriggerCase { "AFTER", "INSERT", STMT, DROW, none, kNone },
        TriggerCase { "AFTER", "DELETE", STMT, DROW, none, kNone },
        TriggerCase { "AFTER", "UPDATE", STMT, DROW, none, kNone }));

TEST(TriggerDeclarationTextTest, UpdateColumnsAndEmptyNames)
{
    TriggerDeclaration d;
    d.library = QStringLiteral("LIB");
    d.tableName = QStringLiteral("T");
    d.name = QStringLiteral("TR");
    d.event = QStringLiteral("UPDATE");
    // Update columns follow OF, joined by a comma, a space, CRLF and a tab; the name containing a
    // space is double-quoted.
    d.updateColumns = { QStringLiteral("A"), QStringLiteral("B"), QStringLiteral("odd name") };
    d.newRowAs = QStringLiteral("N");
    EXPECT_EQ(d.text(sep),
        QStringLiteral("CREATE TRIGGER LIB.TR\r\nBEFORE UPDATE OF A, \r\n\tB, \r\n\t\"odd name\"\r\n"
                       " ON LIB.T\r\nREFERENCING NEW ROW AS N\r\nFOR EACH ROW MODE DB2SQL\r\nBEGIN"));

    d.event = QStringLiteral("INSERT");
    // The same column list is left out when the event is INSERT.
    EXPECT_TRUE(d.text(sep).contains(QStringLiteral("\r\nBEFORE INSERT\r\n"))) << "ticked columns only for UPDATE";
    d.event = QStringLiteral("UPDATE");
    d.updateColumns.clear();
    d.newRowAs.clear();
    d.library.clear();
    // With no columns, no REFERENCING name and no library, the OF clause, the REFERENCING line and
    // both library prefixes disappear; the defaults are BEFORE, FOR EACH ROW and MODE DB2SQL.
    EXPECT_EQ(d.text(sep),
        QStringLiteral("CREATE TRIGGER TR\r\nBEFORE UPDATE\r\n ON T\r\nFOR EACH ROW MODE DB2SQL\r\nBEGIN"));
}

// ------------------------------------------------------------ names and statements

TEST(RoutineNamesTest, GetProcNameFindsTheNameAfterTheKeyword)
{
    struct Case
    {
        const char *text;
        const char *name;
    };
    // The name is cut after the library and either separator, keeps its case, and ends at a line
    // break, a space or a parenthesis; a leading comment with its own parenthesis does not disturb
    // it.
    const Case cases[] = {
        { "CREATE PROCEDURE MYLIB.P1\r\n\t( IN A INTEGER)", "P1" },
        { "CREATE PROCEDURE MYLIB/P2\r\n\t( )", "P2" },
        { "create procedure p3 (x int)", "p3" },
        { "-- uses max(a)\r\nCREATE PROCEDURE L.P4\r\n\t( )", "P4" },
        { "CREATE PROCEDURE P5(A INT)", "P5" },
    };
    for (const Case &c : cases)
        EXPECT_EQ(RoutineLists::GetProcName(QString::fromLatin1(c.text)), QString::fromLatin1(c.name)) << c.text;
    // A heading with no parenthesis after the name, and text with no CREATE PROCEDURE, both throw
    // OmbError.
    EXPECT_THROW(RoutineLists::GetProcName(QStringLiteral("CREATE PROCEDURE P")), OmbError);
    EXPECT_THROW(RoutineLists::GetProcName(QStringLiteral("SELECT (1)")), OmbError);
}

TEST(RoutineNamesTest, StatementsQuoteWhatTheProgramSplices)
{
    using K = RoutineCommands::RoutineKind;
    // The library is spliced as given, while a routine name with a space is double-quoted and an
    // embedded double quote is doubled.
    EXPECT_EQ(RoutineCommands::dropStatement(K::Procedure, QStringLiteral("LIB"), QStringLiteral("P1"), sep),
        QStringLiteral("drop specific procedure LIB.P1"));
    EXPECT_EQ(RoutineCommands::dropStatement(K::Function, QStringLiteral("LIB"), QStringLiteral("my fn"), sep),
        QStringLiteral("drop specific function LIB.\"my fn\""));
    EXPECT_EQ(
        RoutineCommands::dropStatement(K::Trigger, QStringLiteral("LIB"), QStringLiteral("T\"X"), QStringLiteral("/")),
        QStringLiteral("drop trigger LIB/\"T\"\"X\""));
    // The library filter in the catalog query doubles the single quote inside the literal.
    EXPECT_EQ(RoutineLists::procedureSqlDb2({ QStringLiteral("O'X"), false }).section(QStringLiteral("and "), 1),
        QStringLiteral("routineschema='O''X'"));
    // With allLibraries as the library, the query has no and-clause at all.
    EXPECT_FALSE(RoutineLists::procedureSqlDb2({ RoutineLists::allLibraries(), true }).contains(QStringLiteral("and")));
    // This query ends in a parameter marker for the schema, and the trigger query joins its
    // catalog name with the given separator.
    EXPECT_TRUE(RoutineLists::procedureSql400(sep, true).endsWith(
        QStringLiteral("sysprocs  where specific_schema=? order by 1,2")));
    EXPECT_TRUE(
        RoutineLists::triggerSql(QStringLiteral("/"), false).contains(QStringLiteral("qsys2/systriggers ORDER BY")));
}

// A compile that finds its routine there already names it as what it is.
TEST(RoutineNamesTest, AlreadyExistsMessageNamesTheRoutineTheTextCreates)
{
    // The first CREATE keyword, in any case, decides the kind named in capitalised form, and the
    // name keeps its case. A procedure heading whose name cannot be cut still gives the message,
    // with an empty name, instead of throwing.
    const struct
    {
        const char *text;
        const char *message;
    } cases[] = {
        { "CREATE PROCEDURE LIB/P1\r\n\t( IN A INTEGER)",
            "Procedure named P1 already exists.  If you want to write over this procedure, please go to the procedure "
            "list and drop the procedure before attempting to compile it." },
        // A procedure heading the name cannot be cut from still says what it is.
        { "CREATE PROCEDURE P",
            "Procedure named  already exists.  If you want to write over this procedure, please "
            "go to the procedure list and drop the procedure before attempting to compile it." },
        // A trigger as retrieved from the catalog.
        { "CREATE TRIGGER LIB.TRG1\r\n\tAFTER INSERT\r\n\tON LIB.T1\r\n\tFOR EACH ROW",
            "Trigger named TRG1 already exists.  If you want to write over this trigger, please go to the trigger "
            "list and drop the trigger before attempting to compile it." },
        { "create trigger lib/trg2 before update on lib/t1 for each row",
            "Trigger named trg2 already exists.  If you want to write over this trigger, please go to the trigger "
            "list and drop the trigger before attempting to compile it." },
        { "-- mine\r\nCREATE FUNCTION LIB.F1(A INTEGER) RETURNS INTEGER",
            "Function named F1 already exists.  If you want to write over this function, please go to the function "
            "list and drop the function before attempting to compile it." },
    };
    for (const auto &c : cases)
        EXPECT_EQ(RoutineCommands::alreadyExistsMessage(QString::fromLatin1(c.text)), QString::fromLatin1(c.message))
            << c.text;

    using O = RoutineCommands::Outcome;
    // An Outcome whose first field is false counts as already existing with native code -454 or
    // -601, or with state 42710 or 42723. State 42601 does not count, and neither does 42710 when
    // the first field is true.
    EXPECT_TRUE(RoutineCommands::alreadyExists(O { false, {}, -454, {} }));
    EXPECT_TRUE(RoutineCommands::alreadyExists(O { false, {}, -601, {} }));
    EXPECT_TRUE(RoutineCommands::alreadyExists(O { false, {}, 7, QStringLiteral("42710") }));
    EXPECT_TRUE(RoutineCommands::alreadyExists(O { false, {}, 7, QStringLiteral("42723") }));
    EXPECT_FALSE(RoutineCommands::alreadyExists(O { false, {}, 7, QStringLiteral("42601") }));
    EXPECT_FALSE(RoutineCommands::alreadyExists(O { true, {}, 0, QStringLiteral("42710") }));
}
