// A procedure's parameters as the host's catalog describes them, for every
// parameter type the host's CREATE PROCEDURE takes (IBM's SQL reference, "CREATE
// PROCEDURE (SQL)", its data types): QSYS2.SYSPARMS gives each declared type
// with its precision, scale, length and CCSID as IBM's SYSPARMS description
// does, and the ODBC driver's SQLProcedureColumns through the data source gives
// each parameter's name, mode and kind of type.
#include "DevhostLibraryTest.h"
#include "OdbcExec.h"

#include <sql.h>
#include <sqlext.h>

namespace {

class DevhostParametersTest : public DevhostLibraryTest
{
protected:
    DevhostParametersTest()
        : DevhostLibraryTest("PRM")
    {
    }
};

// The kind of an ODBC SQL type: what the host's driver gives a parameter is of
// the same kind (character, binary, exact or approximate numeric, date and time).
QString kindOf(int odbcType)
{
    switch (odbcType) {
    case SQL_CHAR:
    case SQL_VARCHAR:
    case SQL_LONGVARCHAR:
    case SQL_WCHAR:
    case SQL_WVARCHAR:
    case SQL_WLONGVARCHAR:
        return QStringLiteral("character");
    case SQL_BINARY:
    case SQL_VARBINARY:
    case SQL_LONGVARBINARY:
        return QStringLiteral("binary");
    case SQL_DECIMAL:
    case SQL_NUMERIC:
    case SQL_SMALLINT:
    case SQL_INTEGER:
    case SQL_BIGINT:
        return QStringLiteral("exact");
    case SQL_REAL:
    case SQL_FLOAT:
    case SQL_DOUBLE:
        return QStringLiteral("approximate");
    case SQL_TYPE_DATE:
    case SQL_TYPE_TIME:
    case SQL_TYPE_TIMESTAMP:
        return QStringLiteral("datetime");
    default:
        return QStringLiteral("other %1").arg(odbcType);
    }
}

} // namespace

TEST_F(DevhostParametersTest, EveryParameterTypeIsDescribedAsTheHostDescribesIt)
{
    const struct
    {
        const char *declared;
        const char *dataType; // SYSPARMS DATA_TYPE, in either of the host's spellings ("A|B")
        const char *precision; // NUMERIC_PRECISION ("" null)
        const char *scale; // NUMERIC_SCALE
        const char *length; // CHARACTER_MAXIMUM_LENGTH
        const char *ccsid; // CCSID
        const char *kind; // of SQLProcedureColumns' DATA_TYPE
    } cases[] = {
        { "SMALLINT", "SMALLINT", "5", "0", "", "", "exact" },
        { "INTEGER", "INTEGER", "10", "0", "", "", "exact" },
        { "INT", "INTEGER", "10", "0", "", "", "exact" },
        { "BIGINT", "BIGINT", "19", "0", "", "", "exact" },
        { "DECIMAL(13, 2)", "DECIMAL", "13", "2", "", "", "exact" },
        { "DEC(7)", "DECIMAL", "7", "0", "", "", "exact" },
        { "DECIMAL", "DECIMAL", "5", "0", "", "", "exact" },
        { "NUMERIC(7, 3)", "NUMERIC", "7", "3", "", "", "exact" },
        { "REAL", "REAL", "24", "", "", "", "approximate" },
        { "FLOAT", "DOUBLE|DOUBLE PRECISION", "53", "", "", "", "approximate" },
        { "DOUBLE", "DOUBLE|DOUBLE PRECISION", "53", "", "", "", "approximate" },
        { "DOUBLE PRECISION", "DOUBLE|DOUBLE PRECISION", "53", "", "", "", "approximate" },
        { "DECFLOAT(16)", "DECFLOAT", "16", "", "", "", "exact" },
        { "DECFLOAT", "DECFLOAT", "34", "", "", "", "exact" },
        { "CHAR(8)", "CHAR|CHARACTER", "", "", "8", "37", "character" },
        { "CHARACTER", "CHAR|CHARACTER", "", "", "1", "37", "character" },
        { "VARCHAR(30)", "VARCHAR|CHARACTER VARYING", "", "", "30", "37", "character" },
        { "CHARACTER VARYING(20)", "VARCHAR|CHARACTER VARYING", "", "", "20", "37", "character" },
        { "CLOB(1M)", "CLOB", "", "", "1048576", "37", "character" },
        { "CLOB(2K)", "CLOB", "", "", "2048", "37", "character" },
        { "GRAPHIC(4)", "GRAPHIC", "", "", "4", "1200", "character" },
        { "NCHAR(5)", "GRAPHIC", "", "", "5", "1200", "character" },
        { "VARGRAPHIC(12)", "VARG|VARGRAPHIC|GRAPHIC VARYING", "", "", "12", "1200", "character" },
        { "DBCLOB(100)", "DBCLOB", "", "", "100", "1200", "character" },
        { "CHAR(3) FOR BIT DATA", "CHAR|CHARACTER", "", "", "3", "65535", "binary" },
        { "VARCHAR(10) FOR BIT DATA", "VARCHAR|CHARACTER VARYING", "", "", "10", "65535", "binary" },
        { "BINARY(4)", "BINARY", "", "", "4", "", "binary" },
        { "VARBINARY(9)", "VARBIN|VARBINARY", "", "", "9", "", "binary" },
        { "BLOB(100)", "BLOB", "", "", "100", "", "binary" },
        { "DATE", "DATE", "", "", "", "37", "datetime" },
        { "TIME", "TIME", "", "", "", "37", "datetime" },
        { "TIMESTAMP", "TIMESTMP|TIMESTAMP", "", "", "", "37", "datetime" },
    };
    // One procedure of every type, an IN, OUT and INOUT parameter of each by turns.
    static const char *catalogModes[] = { "IN", "OUT", "INOUT" };
    QStringList parms;
    for (int i = 0; i < int(std::size(cases)); ++i)
        parms << QStringLiteral("%1 P%2 %3")
                     .arg(QLatin1String(catalogModes[i % 3]))
                     .arg(i + 1)
                     .arg(QLatin1String(cases[i].declared));
    ASSERT_TRUE(m_db->exec(
        lib("CREATE PROCEDURE %1.EVERYTYPE (%2) LANGUAGE SQL BEGIN END").arg(parms.join(QStringLiteral(", ")))))
        << m_db->lastError().toStdString();

    const auto rows = m_db->query(lib(
        "SELECT PARAMETER_NAME, PARAMETER_MODE, DATA_TYPE, COALESCE(CHAR(NUMERIC_PRECISION), ''), "
        "COALESCE(CHAR(NUMERIC_SCALE), ''), COALESCE(CHAR(CHARACTER_MAXIMUM_LENGTH), ''), COALESCE(CHAR(CCSID), '') "
        "FROM QSYS2.SYSPARMS WHERE SPECIFIC_SCHEMA = '%1' AND SPECIFIC_NAME = 'EVERYTYPE' ORDER BY ORDINAL_POSITION"));
    ASSERT_EQ(rows.size(), int(std::size(cases))) << m_db->lastError().toStdString();

    // SQLProcedureColumns through the data source: name, mode and DATA_TYPE of each parameter.
    struct Described
    {
        QString name;
        int mode = 0;
        int type = 0;
        QString typeName;
    };
    QList<Described> described;
    onFreshStatement(OdbcTestEnv::hostConnectionString(), [&](SQLHSTMT st) {
        const QByteArray schema = m_lib.toUtf8();
        ASSERT_TRUE(SQL_SUCCEEDED(SQLProcedureColumns(
            st, nullptr, 0, (SQLCHAR *)schema.constData(), SQL_NTS, (SQLCHAR *)"EVERYTYPE", SQL_NTS, nullptr, 0)));
        while (SQL_SUCCEEDED(SQLFetch(st))) {
            char name[129] = { 0 }, typeName[129] = { 0 };
            SQLSMALLINT mode = 0, type = 0;
            SQLLEN ind = 0;
            SQLGetData(st, 4, SQL_C_CHAR, name, sizeof name, &ind);
            SQLGetData(st, 5, SQL_C_SSHORT, &mode, 0, &ind);
            SQLGetData(st, 6, SQL_C_SSHORT, &type, 0, &ind);
            SQLGetData(st, 7, SQL_C_CHAR, typeName, sizeof typeName, &ind);
            described.append({ QString::fromUtf8(name), mode, type, QString::fromUtf8(typeName) });
        }
    });
    ASSERT_EQ(described.size(), int(std::size(cases)));

    static const int odbcModes[] = { SQL_PARAM_INPUT, SQL_PARAM_OUTPUT, SQL_PARAM_INPUT_OUTPUT };
    for (int i = 0; i < int(std::size(cases)); ++i) {
        const auto &c = cases[i];
        const auto &r = rows[i];
        const QString name = QStringLiteral("P%1").arg(i + 1);
        EXPECT_EQ(r[0].toString(), name) << c.declared;
        EXPECT_EQ(r[1].toString(), QLatin1String(catalogModes[i % 3])) << c.declared;
        EXPECT_TRUE(QString::fromLatin1(c.dataType).split(QLatin1Char('|')).contains(r[2].toString().trimmed()))
            << c.declared << ": " << r[2].toString().toStdString();
        EXPECT_EQ(r[3].toString().trimmed(), QLatin1String(c.precision)) << c.declared;
        EXPECT_EQ(r[4].toString().trimmed(), QLatin1String(c.scale)) << c.declared;
        EXPECT_EQ(r[5].toString().trimmed(), QLatin1String(c.length)) << c.declared;
        EXPECT_EQ(r[6].toString().trimmed(), QLatin1String(c.ccsid)) << c.declared;

        const Described &d = described[i];
        EXPECT_EQ(d.name, name) << c.declared;
        EXPECT_EQ(d.mode, odbcModes[i % 3]) << c.declared;
        EXPECT_EQ(kindOf(d.type), QLatin1String(c.kind)) << c.declared << ": " << d.type;
        EXPECT_NE(d.typeName, QLatin1String("unknown")) << c.declared;
    }
}

// SQLColumns lists the columns of tables and views, as the host's driver lists
// those of its files: an index, a sequence or another relation of the library
// whose name the pattern matches has none.
TEST_F(DevhostParametersTest, SqlColumnsListsTheColumnsOfTablesAndViewsOnly)
{
    ASSERT_TRUE(m_db->execAll({
        lib("CREATE TABLE %1.TAB (ID INTEGER, NAME VARCHAR(10))"),
        lib("CREATE INDEX %1.TABX ON %1.TAB (NAME)"),
        lib("CREATE UNIQUE INDEX %1.TABU ON %1.TAB (ID)"),
        lib("CREATE VIEW %1.TABV AS SELECT ID FROM %1.TAB"),
        lib("CREATE SEQUENCE %1.TABS"),
    })) << m_db->lastError().toStdString();
    QStringList listed;
    onFreshStatement(OdbcTestEnv::hostConnectionString(), [&](SQLHSTMT st) {
        const QByteArray schema = m_lib.toUtf8();
        ASSERT_TRUE(SQL_SUCCEEDED(
            SQLColumns(st, nullptr, 0, (SQLCHAR *)schema.constData(), SQL_NTS, (SQLCHAR *)"%", SQL_NTS, nullptr, 0)));
        while (SQL_SUCCEEDED(SQLFetch(st))) {
            char table[129] = { 0 }, column[129] = { 0 };
            SQLLEN ind = 0;
            SQLGetData(st, 3, SQL_C_CHAR, table, sizeof table, &ind);
            SQLGetData(st, 4, SQL_C_CHAR, column, sizeof column, &ind);
            listed << QStringLiteral("%1.%2").arg(QString::fromUtf8(table), QString::fromUtf8(column));
        }
    });
    EXPECT_EQ(listed, QStringList({ "TAB.ID", "TAB.NAME", "TABV.ID" }));
}
