// The AS/400 host stand-in (devhost/) seen through ODBC, as the program sees it: its
// catalog views, the dialect front end, message debug and the demo library.
#include "DevhostTest.h"
#include "HostSortSequence.h"
#include <ombRuntime/AdoCommand.h>
#include <ombRuntime/AdoConnection.h>
#include <ombRuntime/AdoField.h>
#include <ombRuntime/AdoFields.h>
#include <ombRuntime/AdoParameter.h>
#include <ombRuntime/AdoParameters.h>
#include <ombRuntime/AdoRecordset.h>
#include <ombRuntime/OmbError.h>

#include <QDateTime>
#include <QThread>

// Reads back, from QSYS2.SYSTABLES and QSYS2.SYSCOLUMNS, the tables and view the test expects
// createObjects to have made in m_lib. It checks their types, column counts, row length, text,
// system names and system schema, and then, for ITEM's five columns, their nullability, types,
// lengths, scale, precision, headings, text, defaults and system names.
TEST_F(DevhostTest, Qsys2ViewsDescribeATableCreatedHere)
{
    createObjects();
    auto rows = m_db->query(
        QStringLiteral("select table_name, table_type, column_count, row_length, table_text, system_table_name, "
                       "system_table_schema from qsys2.systables where table_schema = '%1' order by table_name")
            .arg(m_lib));
    // ASSERT rather than EXPECT, because every check below indexes into these three rows. The
    // streamed last error shows why the query failed when the count is wrong.
    ASSERT_EQ(rows.size(), 3) << m_db->lastError().toStdString();
    // In the job's sort sequence (*HEX over CCSID 37) '_' comes before the letters.
    EXPECT_EQ(column(rows), QStringList({ "ITEM", "ITEM_STOCK_BY_WAREHOUSE", "ITEMVIEW" }));
    // Two tables and one view. In the sorted order the view ITEMVIEW comes last.
    EXPECT_EQ(column(rows, 1), QStringList({ "T", "T", "V" }));
    // ITEM has five columns, ITEM_NO through ADDED.
    EXPECT_EQ(rows[0][2].toInt(), 5);
    // The row length works out to 55 bytes. VARCHAR(30) takes 30 bytes plus a two-byte length
    // prefix (32). Packed 9 takes (9 + 1) / 2 = 5 bytes. The date takes 10 bytes.
    EXPECT_EQ(rows[0][3].toInt(), 4 + 32 + 5 + 4 + 10); // integer, varchar(30), packed 9, char(4), date
    EXPECT_EQ(rows[0][4].toString(), "Items of the test");
    // Long names get a ten-character system name.
    EXPECT_EQ(rows[1][5].toString().trimmed().size(), 10);
    // Only the length and the leading "ITEM_" of the generated system name are fixed here, so
    // whatever characters follow it are left unjudged.
    EXPECT_TRUE(rows[1][5].toString().startsWith("ITEM_"));
    // The system schema comes back blank-padded, so it is trimmed before it is compared with
    // m_lib.
    EXPECT_EQ(rows[0][6].toString().trimmed(), m_lib);

    rows = m_db->query(QStringLiteral(
        "select trim(column_name),is_nullable,trim(data_Type),length,numeric_scale, numeric_precision, "
        "character_maximum_length, character_octet_length, trim(ifnull(column_heading,'')), "
        "trim(ifnull(column_text,'')), ordinal_position,has_default,system_column_name from qsys2.syscolumns "
        "where table_schema = '%1' and table_name='ITEM' order by ordinal_position")
                           .arg(m_lib));
    // The rows are ordered by ordinal_position, so each index follows the column order of ITEM's
    // CREATE.
    ASSERT_EQ(rows.size(), 5) << m_db->lastError().toStdString();
    EXPECT_EQ(column(rows), QStringList({ "ITEM_NO", "ITEM_NAME", "PRICE", "CODE", "ADDED" }));
    EXPECT_EQ(column(rows, 1), QStringList({ "N", "N", "Y", "Y", "Y" }));
    EXPECT_EQ(column(rows, 2), QStringList({ "INTEGER", "VARCHAR", "DECIMAL", "CHAR", "DATE" }));
    // The length column gives 4 for the DATE, the same as for INTEGER and CHAR(4), and gives the
    // precision, 9, for the DECIMAL.
    EXPECT_EQ(column(rows, 3), QStringList({ "4", "30", "9", "4", "4" }));
    // PRICE is DECIMAL(9,2): scale 2 and precision 9.
    EXPECT_EQ(rows[2][4].toInt(), 2);
    EXPECT_EQ(rows[2][5].toInt(), 9);
    EXPECT_EQ(rows[1][6].toInt(), 30);
    // ITEM_NO is an integer, so its character_maximum_length is NULL, which arrives as an invalid
    // QVariant.
    EXPECT_FALSE(rows[0][6].isValid());
    // COMMENT ON COLUMN gave PRICE a long comment, no column text (LABEL ... TEXT IS gives that).
    EXPECT_EQ(rows[2][9].toString(), "");
    // Of the five columns, only PRICE has a default.
    EXPECT_EQ(column(rows, 11), QStringList({ "N", "N", "Y", "N", "N" }));
    // A column name under ten characters is its own system name, padded with blanks, hence the
    // trim.
    EXPECT_EQ(rows[1][12].toString().trimmed(), "ITEM_NAME");
}

// Checks the host's cross-reference files for the same objects: QADBXLFI for files, the index
// loader's union over QADBLDEP, QADBKATR and QADBIATR for keys, QADBILFI for fields, QADBLDEP for
// dependents, and QADBXATR and QADBXFIL for text and file counts.
TEST_F(DevhostTest, CrossReferenceFilesDescribeFilesKeysAndDependents)
{
    createObjects();
    auto rows = m_db->query(QStringLiteral(
        "select trim(DBXLFI),TRIM(dbxfil),trim(dbxtxt),integer(dbxnfl),integer(dbxrdl) as row_length,"
        "CASE DBXATR when 'A' then 'ALIAS' WHEN 'LF' THEN 'DDS LGL' WHEN 'PF' THEN 'DDS PHY' WHEN 'TB' THEN "
        "'SQL TBL' WHEN 'VW' THEN 'VIEW' ELSE 'UNKNOWN' END,dbxtyp,dbxupd,dbxats,integer(dbxnkf),trim(dbxown),"
        "dbxrel,dbxfil from qsys.qadbxlfi where dbxlib = '%1' and DBXATR <> 'IX' order by dbxfil")
                                .arg(m_lib));
    // Filtering out DBXATR 'IX' drops the index ITEMBYNAME, which leaves three of the library's
    // four files.
    ASSERT_EQ(rows.size(), 3) << m_db->lastError().toStdString();
    EXPECT_EQ(column(rows), QStringList({ "ITEM", "ITEM_STOCK_BY_WAREHOUSE", "ITEMVIEW" }));
    // The CASE turns DBXATR codes into labels, so a failing comparison shows the file kind in
    // words.
    EXPECT_EQ(column(rows, 5), QStringList({ "SQL TBL", "SQL TBL", "VIEW" }));
    // DBXNKF is 1 for ITEM because its key is the single column ITEM_NO.
    EXPECT_EQ(rows[0][9].toInt(), 1); // the primary key is the table's keyed access path
    // The index left out above is still a QADBXLFI row, and its attribute is IX.
    EXPECT_EQ(
        m_db->scalar(
                QStringLiteral("select dbxatr from qsys.qadbxlfi where dbxlib='%1' and dbxfil='ITEMBYNAME'").arg(m_lib))
            .toString(),
        "IX");
    // DBXDFN holds the view's defining text. It is only checked to mention item_name.
    EXPECT_TRUE(
        m_db->scalar(
                QStringLiteral("select DBXDFN from qsys.qadbxlfi where DBXLIB='%1' and DBXLFI = 'ITEMVIEW'").arg(m_lib))
            .toString()
            .contains("item_name"));

    // The index loader's union: dependents with their key fields, then the table's own key.
    rows = m_db->query(
        QStringLiteral(
            "SELECT  trim(DBFLDP) AS LIBRARY,     trim(DBFFDP) AS FILENAME,     DBKPOS AS ORDINAL_POS,     "
            "trim(DBILFL) AS KEY_FIELD,     DBkORD AS COLLATION,     dbxatr AS TYPE,     (CASE dbxunq WHEN 'U' THEN "
            "'Y' ELSE 'N' END) AS UNIQUE From QSYS.QADBLDEP    LEFT JOIN QSYS.QADBXLFI         ON (dbffdp=dbxfil AND "
            "dbfldp=dbxlib)    LEFT JOIN QSYS.QADBKATR         ON (DBFFDP=DBKFIL AND             DBFLDP = DBKLIB AND "
            "            DBFRDP = DBKFMT)    LEFT JOIN QSYS.QADBIATR         ON (DBFFDP=DBIFIL AND             "
            "DBFLDP=DBILIB AND             DBFRDP=DBIFMT AND             DBKFLD=DBIFLD) WHERE dbffil=? AND dbflib=?"
            "    AND DBXATR IN ('LF','IX') AND dbxrel='Y' UNION  SELECT  TRIM(DBILIB) AS LIBRARY,     TRIM(DBIFIL) AS "
            "FILENAME,     DBKPOS AS ORDINAL_POS,     TRIM(DBILFL) AS KEY_FIELD,     DBkORD AS COLLATION,     "
            "dbxatr AS TYPE,     (CASE dbxunq WHEN 'U' THEN 'Y' ELSE 'N' END) AS UNIQUE FROM QSYS.QADBXLFI LEFT "
            "JOIN QSYS.QADBKATR         ON (DBXFIL=DBKFIL AND             DBXLIB = DBKLIB)    LEFT JOIN "
            "QSYS.QADBIATR         ON (DBKFIL=DBIFIL AND             DBKLIB=DBILIB AND             DBKFMT=DBIFMT "
            "AND             DBKFLD=DBIFLD) WHERE dbIFIL=? AND dbIlib=? order by 2, 3")
            .replace(QLatin1String("dbffil=? AND dbflib=?"), QStringLiteral("dbffil='ITEM' AND dbflib='%1'").arg(m_lib))
            .replace(
                QLatin1String("dbIFIL=? AND dbIlib=?"), QStringLiteral("dbIFIL='ITEM' AND dbIlib='%1'").arg(m_lib)));
    // The two replace calls put literal ITEM and m_lib where the loader binds markers, so the
    // union runs as a plain query. "order by 2, 3" sorts by FILENAME, then by ORDINAL_POS.
    ASSERT_EQ(rows.size(), 3) << m_db->lastError().toStdString();
    // ITEM's own key row comes first, then ITEMBYNAME's two key fields in key order.
    EXPECT_EQ(column(rows, 1), QStringList({ "ITEM", "ITEMBYNAME", "ITEMBYNAME" }));
    EXPECT_EQ(column(rows, 3), QStringList({ "ITEM_NO", "ITEM_NAME", "CODE" }));
    // ITEMBYNAME keys ITEM_NAME descending and CODE ascending. ITEM's primary key is ascending.
    EXPECT_EQ(column(rows, 4), QStringList({ "A", "D", "A" }));
    EXPECT_EQ(column(rows, 5), QStringList({ "TB", "IX", "IX" }));
    // Only the table's primary key is unique; the index is not.
    EXPECT_EQ(column(rows, 6), QStringList({ "Y", "N", "N" }));

    rows = m_db->query(QStringLiteral("select trim(DBILFL),trim(DBITXT),trim(DBIFLD),dbipos,dbityp,dbifln from "
                                      "qsys.qadbilfi where dbilib='%1' and dbilfi='ITEM' order by dbipos")
                           .arg(m_lib));
    // There is one DBITYP code per field, in ordinal order, for ITEM_NO, ITEM_NAME, PRICE, CODE
    // and ADDED.
    EXPECT_EQ(column(rows, 4), QStringList({ "B", "A", "P", "A", "L" }));
    // Index 2 is PRICE, which has a comment but no text.
    EXPECT_EQ(column(rows, 1).at(2), ""); // a COMMENT ON COLUMN is no field text
    rows = m_db->query(QStringLiteral("select trim(dbffdp), dbftdp from qsys.qadbldep where dbflib='%1' and "
                                      "dbffil='ITEM' order by 1")
                           .arg(m_lib));
    // ITEM has two dependents, the index and the view, listed by name.
    EXPECT_EQ(column(rows), QStringList({ "ITEMBYNAME", "ITEMVIEW" }));
    EXPECT_EQ(
        m_db->scalar(
                QStringLiteral("select trim(dbxrem) from qsys.qadbxatr where dbxlib='%1' and dbxfil='ITEM'").arg(m_lib))
            .toString(),
        "Items of the test");
    // QADBXFIL counts all four files, index included: ITEM, ITEM_STOCK_BY_WAREHOUSE, ITEMVIEW and
    // ITEMBYNAME.
    EXPECT_EQ(
        m_db->scalar(QStringLiteral("select count(*) from qsys.qadbxfil where dbxlib='%1'").arg(m_lib)).toInt(), 4);
}

// Reads the routines and trigger that the test expects createObjects to have made in m_lib
// (ITEMPROC, ITEMFUNC and ITEMUPD) through SYSPROCS, SYSPARMS, SYSFUNCS, SYSROUTINES, SYSTRIGGERS
// and SYSTRIGUPD.
TEST_F(DevhostTest, RoutineAndTriggerViewsDescribeRoutinesCreatedHere)
{
    createObjects();
    auto rows = m_db->query(
        QStringLiteral("select specific_name, in_parms, out_parms, inout_parms, routine_body, external_language "
                       "from qsys2.sysprocs where specific_schema = '%1'")
            .arg(m_lib));
    // The library holds exactly one procedure.
    ASSERT_EQ(rows.size(), 1) << m_db->lastError().toStdString();
    EXPECT_EQ(rows[0][0].toString(), "ITEMPROC");
    // ITEMPROC has one parameter of each mode.
    EXPECT_EQ(rows[0][1].toInt(), 1);
    EXPECT_EQ(rows[0][2].toInt(), 1);
    EXPECT_EQ(rows[0][3].toInt(), 1);
    EXPECT_EQ(rows[0][4].toString(), "SQL");
    // An SQL routine has no external language, so the column is NULL.
    EXPECT_FALSE(rows[0][5].isValid());

    rows = m_db->query(QStringLiteral("select parameter_mode, parameter_name, data_type from qsys2.sysparms where "
                                      "specific_schema = '%1' and specific_name = 'ITEMPROC' order by ordinal_position")
                           .arg(m_lib));
    // Ordered by ordinal_position, the modes follow the declaration: A IN, B OUT, C INOUT.
    EXPECT_EQ(column(rows), QStringList({ "IN", "OUT", "INOUT" }));
    EXPECT_EQ(column(rows, 1), QStringList({ "A", "B", "C" }));
    EXPECT_EQ(column(rows, 2), QStringList({ "INTEGER", "INTEGER", "VARCHAR" }));

    rows = m_db->query(QStringLiteral("select routine_name, function_type, in_parms, is_deterministic, "
                                      "function_origin from qsys2.sysfuncs where routine_schema = '%1'")
                           .arg(m_lib));
    ASSERT_EQ(rows.size(), 1) << m_db->lastError().toStdString();
    EXPECT_EQ(column(rows), QStringList({ "ITEMFUNC" }));
    EXPECT_EQ(rows[0][1].toString(), "S");
    EXPECT_EQ(rows[0][3].toString(), "YES");
    // The body is read through clob() and only has to contain the expression "a + 1".
    EXPECT_TRUE(m_db->scalar(QStringLiteral("select clob(routine_definition) from qsys2.sysroutines where "
                                            "specific_schema = '%1' and specific_name = 'ITEMFUNC'")
                                 .arg(m_lib))
                    .toString()
                    .contains("a + 1"));

    rows = m_db->query(QStringLiteral("select trigger_name, event_manipulation, action_timing, action_orientation, "
                                      "event_object_table, trigger_program_library from qsys2.systriggers "
                                      "where trigger_schema = '%1'")
                           .arg(m_lib));
    ASSERT_EQ(rows.size(), 1) << m_db->lastError().toStdString();
    EXPECT_EQ(rows[0][0].toString(), "ITEMUPD");
    EXPECT_EQ(rows[0][1].toString(), "UPDATE");
    EXPECT_EQ(rows[0][2].toString(), "BEFORE");
    EXPECT_EQ(rows[0][3].toString(), "ROW");
    EXPECT_EQ(rows[0][4].toString(), "ITEM");
    // SYSTRIGUPD lists the columns named by the UPDATE trigger's column list, one row each.
    rows = m_db->query(QStringLiteral("select triggered_update_columns from qsys2.systrigupd  where trigger_schema = "
                                      "'%1' and trigger_name = 'ITEMUPD'")
                           .arg(m_lib));
    EXPECT_EQ(column(rows), QStringList({ "PRICE", "CODE" }));
}

// Runs forms of DB2 for i SQL that PostgreSQL lacks through the connection, comparing each query's
// first value with the text expected. It then checks an isolation clause on an UPDATE and an
// isolation level name.
TEST_F(DevhostTest, Db2OnlySqlFormsRunThroughTheDialectFrontEnd)
{
    createObjects();
    const struct
    {
        // An optional %1 stands for m_lib.
        const char *sql;
        // This is the expected text of the first column of the first row.
        const char *expected;
    } cases[] = {
        { "select integer(dbxnfl) from qsys.qadbxlfi where dbxlib = '%1' and dbxfil = 'ITEM'", "5" },
        { "select char(SUBSTRING('ABCDEF',2,3),5) || '|' from sysibm.sysdummy1", "BCD  |" },
        { "select trim(char(item_no)) from %1.item where item_no = 2", "2" },
        { "select ifnull(null, 'x') from sysibm.sysdummy1", "x" },
        { "select digits(42) from sysibm.sysdummy1", "0000000042" },
        { "select count(*) from qsys/qadbxlfi where dbxlib = '%1'", "4" },
        { "select item_name from %1.item where item_no = 1 for read only", "bolt" },
        { "select 'a' AS UNIQUE from sysibm.sysdummy1", "a" },
        { "select substr(clob('abcdef'), 2, 2) from sysibm.sysdummy1", "bc" },
    };
    // Worked example: SUBSTRING('ABCDEF',2,3) is 'BCD', and CHAR(...,5) pads it to 'BCD  '. The
    // appended '|' keeps those two trailing blanks visible. DIGITS(42) gives ten zero-filled
    // digits. The qsys/qadbxlfi case, in system naming, counts the library's four files.
    for (const auto &c : cases) {
        QString sql = QString::fromLatin1(c.sql);
        // QString::arg on text without a placeholder emits a warning, so only the cases that name
        // the library get it.
        if (sql.contains(QLatin1String("%1")))
            sql = sql.arg(m_lib);
        EXPECT_EQ(m_db->scalar(sql).toString(), QString::fromLatin1(c.expected))
            << sql.toStdString() << " " << m_db->lastError().toStdString();
    }
    // WITH NONE, the host's isolation clause for the statement, must be accepted on the UPDATE.
    EXPECT_TRUE(m_db->exec(QStringLiteral("update %1.item set price = 2 where item_no = 1 with none").arg(m_lib)))
        << m_db->lastError().toStdString();
    // The host's RS must become a level PostgreSQL reports as "repeatable read".
    EXPECT_TRUE(m_db->exec(QStringLiteral("set transaction isolation level RS")));
    EXPECT_EQ(m_db->scalar(QStringLiteral("show default_transaction_isolation")).toString(), "repeatable read");
}

// Creates a function, a procedure and a trigger in host forms (SPECIFIC, slash naming, MODE
// DB2ROW, NOT FENCED, a comment inside), calls them, reads their catalog rows, and then drops the
// trigger by its system-named form.
TEST_F(DevhostTest, HostFormRoutinesAndTriggersRunThroughTheDialectFrontEnd)
{
    createObjects();
    const QStringList statements {
        QStringLiteral("CREATE FUNCTION %1.TWICE (X INTEGER) RETURNS INTEGER LANGUAGE SQL SPECIFIC %1.TWICE "
                       "DETERMINISTIC NO EXTERNAL ACTION RETURNS NULL ON NULL INPUT NOT FENCED RETURN X * 2"),
        QStringLiteral("CREATE PROCEDURE %1/BUMP (IN N DECIMAL(5,2)) DYNAMIC RESULT SETS 0 LANGUAGE SQL "
                       "MODIFIES SQL DATA /* the body */ BEGIN ATOMIC UPDATE %1.ITEM SET PRICE = PRICE + N; END"),
        QStringLiteral("CREATE TRIGGER %1.ITEMNAME NO CASCADE BEFORE INSERT ON %1/ITEM REFERENCING NEW AS N "
                       "FOR EACH ROW MODE DB2ROW WHEN (N.ITEM_NAME <> 'keep') BEGIN ATOMIC "
                       "SET N.ITEM_NAME = UPPER(N.ITEM_NAME); END"),
    };
    // EXPECT rather than ASSERT, so that one refused statement still lets the others run and
    // report.
    for (const QString &statement : statements)
        EXPECT_TRUE(m_db->exec(statement.arg(m_lib))) << statement.toStdString() << m_db->lastError().toStdString();

    // 21 * 2 gives 42.
    EXPECT_EQ(m_db->scalar(QStringLiteral("select %1.twice(21) from sysibm.sysdummy1").arg(m_lib)).toInt(), 42);
    // RETURNS NULL ON NULL INPUT makes TWICE(NULL) NULL without running the body. The NULL arrives
    // as an invalid QVariant.
    EXPECT_FALSE(m_db->scalar(QStringLiteral("select %1.twice(null) from sysibm.sysdummy1").arg(m_lib)).isValid());
    // The function's result is a parameter row of its own, after the parameters.
    const auto parms = m_db->query(
        QStringLiteral("select parameter_mode, coalesce(parameter_name, '-'), data_type, row_type from qsys2.sysparms "
                       "where specific_schema = '%1' and specific_name = 'TWICE' order by ordinal_position")
            .arg(m_lib));
    // Two rows: the parameter X, then the result row, which has no name and so shows as '-'.
    ASSERT_EQ(parms.size(), 2) << m_db->lastError().toStdString();
    EXPECT_EQ(column(parms), QStringList({ "IN", "OUT" }));
    EXPECT_EQ(column(parms, 1), QStringList({ "X", "-" }));
    EXPECT_EQ(column(parms, 2), QStringList({ "INTEGER", "INTEGER" }));
    // row_type tells the parameter row from the result row.
    EXPECT_EQ(column(parms, 3), QStringList({ "P", "R" }));
    // Worked example: is_deterministic 'YES' concatenated with is_null_call 'NO' gives "YESNO",
    // following DETERMINISTIC and RETURNS NULL ON NULL INPUT.
    EXPECT_EQ(m_db->scalar(QStringLiteral("select is_deterministic || is_null_call from qsys2.sysfuncs where "
                                          "specific_schema = '%1' and specific_name = 'TWICE'")
                               .arg(m_lib))
                  .toString(),
        "YESNO");

    // BUMP's UPDATE has no WHERE, so it adds N to every price. Item 1 reading 2.75 after adding
    // 1.25 means the test expects it at 1.50 before the call.
    EXPECT_TRUE(m_db->exec(QStringLiteral("call %1.bump(1.25)").arg(m_lib))) << m_db->lastError().toStdString();
    EXPECT_EQ(
        m_db->scalar(QStringLiteral("select price from %1.item where item_no = 1").arg(m_lib)).toString(), "2.75");

    // One INSERT of two rows. The row trigger fires for each of them.
    EXPECT_TRUE(m_db->exec(
        QStringLiteral("insert into %1.item (item_no, item_name) values (4, 'washer'), (5, 'keep')").arg(m_lib)));
    // 'washer' meets the WHEN condition and is upper-cased. 'keep' fails N.ITEM_NAME <> 'keep', so
    // it stays as written.
    EXPECT_EQ(column(m_db->query(
                  QStringLiteral("select item_name from %1.item where item_no >= 4 order by item_no").arg(m_lib))),
        QStringList({ "WASHER", "keep" }));
    // The trigger's program is named after the trigger.
    EXPECT_EQ(m_db->scalar(QStringLiteral("select trigger_program_name from qsys2.systriggers where trigger_schema "
                                          "= '%1' and trigger_name = 'ITEMNAME'")
                               .arg(m_lib))
                  .toString()
                  .trimmed(),
        "ITEMNAME");

    // DROP TRIGGER takes the host's qualified name and takes the trigger program with it.
    EXPECT_TRUE(m_db->exec(QStringLiteral("DROP TRIGGER %1/ITEMNAME").arg(m_lib))) << m_db->lastError().toStdString();
    // After the drop, no PostgreSQL function named itemname is left in the library's lower-case
    // schema, so the trigger program went with the trigger.
    EXPECT_EQ(m_db->scalar(QStringLiteral("select count(*) from pg_proc p join pg_namespace n on n.oid = "
                                          "p.pronamespace where n.nspname = lower('%1') and p.proname = 'itemname'")
                               .arg(m_lib))
                  .toInt(),
        0);
    // A second drop, now in SQL naming, finds nothing left to drop. It must fail with SQL0204 in
    // the message.
    EXPECT_FALSE(m_db->exec(QStringLiteral("DROP TRIGGER %1.ITEMNAME").arg(m_lib)));
    EXPECT_TRUE(m_db->lastError().contains(QStringLiteral("SQL0204"))) << m_db->lastError().toStdString();
}

// Shows that STRDBG makes a job log optimizer messages for queries of library files, only in that
// job and only while debug is on. After ENDDBG the messages already logged stay.
TEST_F(DevhostTest, MessageDebugLeavesTheOptimizersMessagesInTheJobLog)
{
    createObjects();
    // ITEM_NO is an integer, so no row equals 1.5 and the count is 0. The query only needs to read
    // the file.
    const QString query = QStringLiteral("select count(*) from %1.item where item_no = 1.5").arg(m_lib);
    // Only CPI43 messages of the job running the statement (pg_backend_pid) are read, in logged
    // order (msgkey).
    const QString messages = QStringLiteral("select msgid, coalesce(msgdata, '') from qsysjob.joblog where job = "
                                            "pg_backend_pid() and msgid like 'CPI43%' order by msgkey");
    // Before STRDBG the query leaves no message.
    ASSERT_EQ(m_db->scalar(query).toInt(), 0);
    EXPECT_EQ(m_db->query(messages).size(), 0);

    // Debug mode (STRDBG) puts the optimizer's messages into the job log of the job that runs the query.
    ASSERT_TRUE(m_db->exec(qcmdexc(QStringLiteral("STRDBG UPDPROD(*YES)")))) << m_db->lastError().toStdString();
    // The same query under debug logs three messages.
    ASSERT_EQ(m_db->scalar(query).toInt(), 0);
    auto rows = m_db->query(messages);
    EXPECT_EQ(column(rows), QStringList({ "CPI4329", "CPI432E", "CPI4323" })) << m_db->lastError().toStdString();
    // The first message's data names the file read, ITEM.
    EXPECT_EQ(column(rows, 1).value(0), "ITEM");
    // A query of no library file and a statement that is no query leave nothing.
    ASSERT_EQ(m_db->scalar(QStringLiteral("select 1 from sysibm.sysdummy1")).toInt(), 1);
    ASSERT_TRUE(m_db->exec(QStringLiteral("update %1.item set code = 'X' where item_no = 2").arg(m_lib)));
    // The count stays at 3: neither the SYSDUMMY1 query nor the UPDATE added a message.
    EXPECT_EQ(m_db->query(messages).size(), 3);
    // Another job is not in debug mode.
    OdbcExec other(connectionString());
    // Its messages query filters on its own pg_backend_pid, so it only sees the log of its own
    // job.
    ASSERT_EQ(other.scalar(query).toInt(), 0);
    EXPECT_EQ(other.query(messages).size(), 0);

    // After ENDDBG the query logs nothing more. The three earlier messages stay in the log, so the
    // count is still 3.
    ASSERT_TRUE(m_db->exec(qcmdexc(QStringLiteral("ENDDBG"))));
    ASSERT_EQ(m_db->scalar(query).toInt(), 0);
    EXPECT_EQ(m_db->query(messages).size(), 3);
}

// A statement prepared in one request and executed with its parameters in the next
// (as the catalog reports run theirs: parameters learnt from the server, then a
// client cursor) works in debug mode, and leaves the optimizer's messages.
TEST_F(DevhostTest, PreparedStatementsRunWhileMessageDebugIsOn)
{
    createObjects();
    // A separate ADO connection with autocommit off. STRDBG is sent on it, so debug is on only for
    // its job.
    const AdoConnectionPtr conn = AdoConnection::create();
    conn->Open(connectionString());
    conn->setAutoCommit(false);
    conn->Execute(qcmdexc(QStringLiteral("STRDBG UPDPROD(*YES)")));
    // Each code runs the prepared CTE once. B expects "bolt" first by item_name, while N and M
    // both expect "nut".
    for (const char *code : { "N", "M", "B" }) {
        SCOPED_TRACE(code);
        const AdoCommandPtr command = AdoCommand::create();
        command->setActiveConnection(conn);
        command->setCommandText(
            QStringLiteral("with i as (select item_name, code from %1.item) select item_name from i where code = ? "
                           "order by item_name")
                .arg(m_lib));
        command->Parameters().Refresh();
        command->Parameters().Item(0).setValue(QString::fromLatin1(code));
        const AdoRecordsetPtr rs = AdoRecordset::create();
        rs->setCursorLocation(adUseClient);
        // An OmbError from Open becomes a test failure carrying its description, instead of
        // escaping the test body.
        try {
            rs->Open(command);
        } catch (const OmbError &e) {
            FAIL() << e.description().toStdString();
        }
        // ASSERT, because the field read below needs a current row.
        ASSERT_FALSE(rs->Eof());
        EXPECT_EQ(rs->Fields().Item(0).Value().toString().trimmed(), *code == 'B' ? "bolt" : "nut");
        rs->Close();
    }
    // The query runs on the same connection, so pg_backend_pid is the job that ran the three
    // queries. At least one CPI4323 must be logged.
    const AdoRecordsetPtr log = conn->Execute(
        QStringLiteral("select count(*) from qsysjob.joblog where job = pg_backend_pid() and msgid = 'CPI4323'"));
    EXPECT_GE(log->Fields().Item(0).Value().toInt(), 1);
    conn->Close();
}

// SQL triggers created in DB2 SQL keep their mode, REFERENCING names,
// condition and action in the catalog as written.
TEST_F(DevhostTest, TriggerCatalogKeepsTheTriggerAsWrittenInDb2Sql)
{
    createObjects();
    // Three triggers cover the variants: BEFORE INSERT per row with DB2ROW and WHEN; AFTER UPDATE
    // OF PRICE with OLD and NEW ROW names and no MODE; and AFTER DELETE per statement with an OLD
    // TABLE.
    const QStringList statements = {
        QStringLiteral("CREATE TRIGGER %1.ITEMNAME NO CASCADE BEFORE INSERT ON %1/ITEM REFERENCING NEW AS N "
                       "FOR EACH ROW MODE DB2ROW WHEN (N.ITEM_NAME <> 'keep') BEGIN ATOMIC "
                       "SET N.ITEM_NAME = UPPER(N.ITEM_NAME); END"),
        QStringLiteral("CREATE TRIGGER %1.ITEMLOG AFTER UPDATE OF PRICE ON %1.ITEM REFERENCING OLD ROW AS O NEW ROW "
                       "AS N FOR EACH ROW BEGIN ATOMIC INSERT INTO %1.ITEM_STOCK_BY_WAREHOUSE VALUES (N.ITEM_NO, 0, "
                       "0); END"),
        QStringLiteral("CREATE TRIGGER %1.ITEMGONE AFTER DELETE ON %1.ITEM REFERENCING OLD TABLE AS GONE "
                       "FOR EACH STATEMENT MODE DB2SQL BEGIN ATOMIC DELETE FROM %1.ITEM_STOCK_BY_WAREHOUSE "
                       "WHERE ITEM_NO IN (SELECT ITEM_NO FROM GONE); END"),
    };
    for (const QString &statement : statements)
        ASSERT_TRUE(m_db->exec(statement.arg(m_lib))) << statement.toStdString() << m_db->lastError().toStdString();
    // ITEMUPD, which the test expects createObjects to have made, is excluded, so only these three
    // are judged. coalesce turns NULLs into '-' so they compare as text.
    const auto rows = m_db->query(
        QStringLiteral("select trigger_name, trigger_mode, coalesce(action_reference_old_row, '-'), "
                       "coalesce(action_reference_new_row, '-'), coalesce(action_reference_old_table, '-'), "
                       "coalesce(action_reference_new_table, '-'), coalesce(action_condition, '-'), action_statement, "
                       "action_orientation from qsys2.systriggers where trigger_schema = '%1' and trigger_name like "
                       "'ITEM%' and trigger_name <> 'ITEMUPD' order by trigger_name")
            .arg(m_lib));
    ASSERT_EQ(rows.size(), 3) << m_db->lastError().toStdString();
    // One expected row per trigger, in trigger_name order, with its columns in the order of the
    // SELECT list.
    const QStringList expected[] = {
        { "ITEMGONE", "DB2SQL", "-", "-", "GONE", "-", "-",
            QStringLiteral("BEGIN ATOMIC DELETE FROM %1.ITEM_STOCK_BY_WAREHOUSE WHERE ITEM_NO IN (SELECT ITEM_NO FROM "
                           "GONE); END")
                .arg(m_lib),
            "STATEMENT" },
        // An AFTER trigger without MODE runs in the host's default DB2SQL mode.
        { "ITEMLOG", "DB2SQL", "O", "N", "-", "-", "-",
            QStringLiteral("BEGIN ATOMIC INSERT INTO %1.ITEM_STOCK_BY_WAREHOUSE VALUES (N.ITEM_NO, 0, 0); END")
                .arg(m_lib),
            "ROW" },
        { "ITEMNAME", "DB2ROW", "-", "N", "-", "-", "(N.ITEM_NAME <> 'keep')",
            "BEGIN ATOMIC SET N.ITEM_NAME = UPPER(N.ITEM_NAME); END", "ROW" },
    };
    // Each value is trimmed, so the blank padding of fixed-width columns does not count in the
    // comparison.
    for (int i = 0; i < 3; ++i) {
        QStringList got;
        for (const QVariant &v : rows[i])
            got << v.toString().trimmed();
        EXPECT_EQ(got, expected[i]);
    }
    // A trigger made under the same name in the same library is refused, as on the host.
    EXPECT_FALSE(m_db->exec(statements.at(0).arg(m_lib)));
    // The refused duplicate must carry SQL0601.
    EXPECT_TRUE(m_db->lastError().contains(QStringLiteral("SQL0601"))) << m_db->lastError().toStdString();
    // A dropped trigger leaves nothing of its text behind for a later one to take.
    ASSERT_TRUE(m_db->exec(QStringLiteral("DROP TRIGGER %1.ITEMNAME").arg(m_lib))) << m_db->lastError().toStdString();
    // Counts qsys.sql_triggers rows whose tgoid no longer exists in pg_trigger. Zero means the
    // drop also removed the kept text.
    EXPECT_EQ(m_db->scalar(QStringLiteral("select count(*) from qsys.sql_triggers s where not exists (select 1 "
                                          "from pg_catalog.pg_trigger t where t.oid = s.tgoid)"))
                  .toInt(),
        0);
}

// The catalog gives a routine's body back as it was written, whatever the
// stand-in had to rewrite for PostgreSQL, in every view that carries it; each
// round makes the routine again from the text read back.
TEST_F(DevhostTest, RoutineCatalogKeepsTheBodyAsWritten)
{
    // The body as its CREATE writes it, with "\n" for a line end. The forms the
    // front end rewrites: assignments, cast functions, a special register and
    // system naming, next to blanks and comments a parser would tidy.
    const struct
    {
        // The specific name that the catalog queries below filter on.
        const char *name;
        // The CREATE up to the body, with %1 for the library and "\n" for each line end.
        const char *heading;
        // The body exactly as written; %1 is the library.
        const char *body;
        // sysprocs or sysfuncs. It also decides whether the routine is dropped as a procedure or a
        // function.
        const char *view;
    } routines[] = {
        { "PRT", "CREATE PROCEDURE %1.PRT (IN P_N INTEGER, OUT P_OUT VARCHAR(40))\nLANGUAGE SQL\nMODIFIES SQL DATA\n",
            "BEGIN\n  IF CURRENT DATE IS NOT NULL THEN\n\tSET P_OUT = REPEAT('k', P_N)  ||  char(P_N * 2);\n  END IF;\n"
            "  -- a note; SET X = 1\n  UPDATE %1/ITEM SET PRICE = PRICE WHERE ITEM_NO = P_N ;  \nEND",
            "sysprocs" },
        { "FRT", "CREATE FUNCTION %1.FRT (P_N INTEGER)\nRETURNS VARCHAR(40)\nLANGUAGE SQL\nDETERMINISTIC\n",
            "BEGIN\n  SET P_N = P_N + 0;\n\n  RETURN  REPEAT('k', P_N) || integer(P_N) ;\nEND", "sysfuncs" },
        { "FRET", "CREATE FUNCTION %1.FRET (P_N INTEGER) RETURNS INTEGER LANGUAGE SQL\n", "RETURN P_N * 2",
            "sysfuncs" },
    };
    createObjects();
    for (const auto &r : routines) {
        // Each routine is run once with LF and once with CR LF line ends, in heading and body
        // alike. The line ends must come back unchanged.
        for (const QString &eol : { QStringLiteral("\n"), QStringLiteral("\r\n") }) {
            const QString heading = QString::fromLatin1(r.heading).arg(m_lib).replace(QLatin1String("\n"), eol);
            const QString written
                = QString::fromLatin1(r.body).replace(QLatin1String("%1"), m_lib).replace(QLatin1String("\n"), eol);
            const QString where = QStringLiteral(" where specific_schema = '%1' and specific_name = '%2'")
                                      .arg(m_lib, QLatin1String(r.name));
            const QString kind = QLatin1String(r.view) == QLatin1String("sysprocs") ? QStringLiteral("procedure")
                                                                                    : QStringLiteral("function");
            // The pass before (the other line end) made the routine.
            m_db->exec(QStringLiteral("drop %1 if exists %2.%3").arg(kind, m_lib, QLatin1String(r.name)));
            QString text = written;
            // Made, replaced, dropped and made again, replaced: each from the text read back.
            for (int round = 0; round < 4; ++round) {
                const QString what
                    = QStringLiteral("%1 %2 round %3")
                          .arg(QLatin1String(r.name),
                              eol == QLatin1String("\n") ? QStringLiteral("LF") : QStringLiteral("CR LF"))
                          .arg(round);
                // Round 2 drops by specific name first, so that round makes the routine anew from
                // the text read back in round 1.
                if (round == 2) {
                    ASSERT_TRUE(
                        m_db->exec(QStringLiteral("drop specific %1 %2.%3").arg(kind, m_lib, QLatin1String(r.name))))
                        << what.toStdString() << m_db->lastError().toStdString();
                }
                QString create = heading + QStringLiteral("/*Begin Code*/") + eol + text + eol;
                // Rounds 1 and 3 replace the existing routine instead of creating a new one.
                if (round == 1 || round == 3)
                    create.replace(QLatin1String("CREATE "), QLatin1String("CREATE OR REPLACE "));
                ASSERT_TRUE(m_db->exec(create)) << what.toStdString() << m_db->lastError().toStdString();
                // The body read through SYSROUTINES must equal what was written, including its
                // blanks, comment and line ends.
                text = m_db->scalar(QStringLiteral("select clob(routine_definition) from qsys2.sysroutines") + where)
                           .toString();
                EXPECT_EQ(text, written) << what.toStdString();
                // The same body must come back through SYSPROCS or SYSFUNCS and through
                // SYSCAT.ROUTINES.
                for (const QString &view :
                    { QStringLiteral("select routine_definition from qsys2.") + QLatin1String(r.view) + where,
                        QStringLiteral("select text from syscat.routines where routineschema = '%1' and "
                                       "specificname = '%2'")
                            .arg(m_lib, QLatin1String(r.name)) })
                    EXPECT_EQ(m_db->scalar(view).toString(), written)
                        << what.toStdString() << " " << view.toStdString();
            }
        }
    }
    // The rewritten body is the one that runs (CHAR of an INTEGER is eleven
    // characters, blank-padded, as on the host).
    EXPECT_EQ(
        m_db->query(QStringLiteral("call %1.prt(2, null)").arg(m_lib)).value(0).value(0).toString(), "kk4          ");
    // As with PRT(2) above ('kk', then 4 as eleven blank-padded characters), FRT(3) keeps P_N at
    // 3, and 'kkk' followed by INTEGER(3) gives "kkk3".
    EXPECT_EQ(m_db->scalar(QStringLiteral("select %1.frt(3) from sysibm.sysdummy1").arg(m_lib)).toString(), "kkk3");
    // A routine replaced in PostgreSQL's own form has the body that form gave it.
    ASSERT_TRUE(m_db->exec(QStringLiteral("create or replace function %1.fret(p_n integer) returns integer "
                                          "language sql immutable as $$ select p_n + 7 $$")
                               .arg(m_lib)))
        << m_db->lastError().toStdString();
    // The dollar-quoted body comes back verbatim, with its leading and trailing blank.
    EXPECT_EQ(m_db->scalar(QStringLiteral("select routine_definition from qsys2.sysfuncs where specific_schema = "
                                          "'%1' and specific_name = 'FRET'")
                               .arg(m_lib))
                  .toString(),
        " select p_n + 7 ");
    // A dropped routine leaves nothing of its text behind for a later one to take.
    ASSERT_TRUE(m_db->exec(QStringLiteral("drop function %1.fret(integer)").arg(m_lib)))
        << m_db->lastError().toStdString();
    // Counts qsys.routine_src rows whose procoid no longer exists in pg_proc. Zero means the drop
    // removed the kept text.
    EXPECT_EQ(m_db->scalar(QStringLiteral("select count(*) from qsys.routine_src s where not exists (select 1 "
                                          "from pg_catalog.pg_proc p where p.oid = s.procoid)"))
                  .toInt(),
        0);
}

// A file's Last Change is when its definition last changed, not when it was read.
TEST_F(DevhostTest, FilesTellWhenTheirDefinitionLastChanged)
{
    // Both tables are made together. Only ALTERED is changed after the pause.
    ASSERT_TRUE(m_db->execAll({ QStringLiteral("create table %1.untouched (a integer)").arg(m_lib),
        QStringLiteral("create table %1.altered (a integer)").arg(m_lib) }))
        << m_db->lastError().toStdString();
    // The timestamps come as text, "2026-01-02 03:04:05".
    auto at
        = [](const QVariant &v) { return QDateTime::fromString(v.toString(), QStringLiteral("yyyy-MM-dd HH:mm:ss")); };
    // The server's time after the creates, at whole seconds, compared with the same format as the
    // catalog's.
    const QDateTime madeAt = at(m_db->scalar(QStringLiteral("select localtimestamp(0)")));
    // The times are kept to whole seconds, so a pause of over two seconds puts the ALTER at least
    // two seconds after the creates, which the check on altered relies on.
    QThread::msleep(2100);
    ASSERT_TRUE(m_db->exec(QStringLiteral("alter table %1.altered add column b char(2)").arg(m_lib)));
    const auto xlfi = m_db->query(
        QStringLiteral("select dbxfil, dbxats from qsys.qadbxlfi where dbxlib = '%1' order by dbxfil").arg(m_lib));
    // Ordered by DBXFIL, ALTERED sorts before UNTOUCHED, so index 0 is the altered file.
    ASSERT_EQ(xlfi.size(), 2) << m_db->lastError().toStdString();
    const QDateTime altered = at(xlfi[0][1]);
    const QDateTime untouched = at(xlfi[1][1]);
    // An invalid QDateTime means the text was not in the expected format, so the raw text is
    // shown.
    ASSERT_TRUE(altered.isValid() && untouched.isValid()) << xlfi[0][1].toString().toStdString();
    // One second of slack, since both times are cut to whole seconds.
    EXPECT_LE(untouched, madeAt.addSecs(1));
    EXPECT_GE(altered, untouched.addSecs(2));
    // The altered time must also not be more than five seconds ahead of the client's clock.
    EXPECT_LT(altered, QDateTime::currentDateTime().addSecs(5));
    // Read again later, the times stay.
    QThread::msleep(1100);
    // Reading the catalog after a further pause must not move the time.
    EXPECT_EQ(at(m_db->scalar(QStringLiteral("select dbxats from qsys.qadbxlfi where dbxlib = '%1' and dbxfil = "
                                             "'UNTOUCHED'")
                                  .arg(m_lib))),
        untouched);
    // SYSTABLES' last_altered_timestamp must equal QADBXLFI's DBXATS.
    EXPECT_EQ(at(m_db->scalar(QStringLiteral("select last_altered_timestamp from qsys2.systables where table_schema = "
                                             "'%1' and table_name = 'ALTERED'")
                                  .arg(m_lib))),
        altered);
    // DSPOBJD gives the same change date and time.
    run(QStringLiteral("DSPOBJD OBJ(%1/*ALL) OBJTYPE(*FILE) OUTPUT(*OUTFILE) OUTFILE(QTEMP/OBJD)").arg(m_lib));
    // ODLDAT and ODLTIM are concatenated: the date as MMddyy, then the time as HHmmss, twelve
    // digits in all.
    const auto objd = m_db->query(QStringLiteral("select odobnm, odldat || odltim from qtemp.objd order by odobnm"));
    ASSERT_EQ(objd.size(), 2) << m_db->lastError().toStdString();
    // Formatted from the same QDateTime, so DSPOBJD has to agree to the second.
    EXPECT_EQ(objd[0][1].toString(), altered.toString(QStringLiteral("MMddyyHHmmss")));
    EXPECT_EQ(objd[1][1].toString(), untouched.toString(QStringLiteral("MMddyyHHmmss")));
}

// Each command that changes a file's definition moves its Last Change, one
// that drops a part of it as one that adds it; a file no command changed keeps
// the time it was made. All files are made before one pause, changed after it.
TEST_F(DevhostTest, EachDefinitionChangeMovesTheFilesLastChange)
{
    const struct
    {
        // The table name, created as a one-column table in m_lib.
        const char *file;
        const char *before; // with the file, before the pause
        const char *change; // after it; nullptr: left alone
    } cases[] = {
        { "UNTOUCHED", nullptr, nullptr },
        { "COMMENTED", nullptr, "COMMENT ON TABLE %1.COMMENTED IS 'text'" },
        { "ALTERED", nullptr, "ALTER TABLE %1.ALTERED ADD COLUMN B INTEGER" },
        { "INDEXED", nullptr, "CREATE INDEX %1.INDEXED_IX ON %1.INDEXED (A)" },
        { "TRIGGERED", nullptr,
            "CREATE TRIGGER %1.TRGMADE NO CASCADE BEFORE INSERT ON %1.TRIGGERED REFERENCING NEW AS N "
            "FOR EACH ROW SET N.A = N.A + 1" },
        { "UNTRIGGERED",
            "CREATE TRIGGER %1.TRGGONE NO CASCADE BEFORE INSERT ON %1.UNTRIGGERED REFERENCING NEW AS N "
            "FOR EACH ROW SET N.A = N.A + 1",
            "DROP TRIGGER %1.TRGGONE" },
        { "UNINDEXED", "CREATE INDEX %1.UNINDEXED_IX ON %1.UNINDEXED (A)", "DROP INDEX %1.UNINDEXED_IX" },
    };
    // Parses the catalog's text times, as in the test above.
    auto at
        = [](const QVariant &v) { return QDateTime::fromString(v.toString(), QStringLiteral("yyyy-MM-dd HH:mm:ss")); };
    // Reads a file's Last Change from SYSTABLES.
    auto changedAt = [&](const char *file) {
        return at(m_db->scalar(QStringLiteral("select last_altered_timestamp from qsys2.systables where table_schema "
                                              "= '%1' and table_name = '%2'")
                                   .arg(m_lib, QLatin1String(file))));
    };
    // Every table and its "before" command are done before any time is read, so making an index or
    // trigger there counts as part of the file's creation.
    for (const auto &c : cases) {
        ASSERT_TRUE(m_db->exec(QStringLiteral("CREATE TABLE %1.%2 (A INTEGER)").arg(m_lib, QLatin1String(c.file))))
            << m_db->lastError().toStdString();
        if (c.before) {
            ASSERT_TRUE(m_db->exec(QString::fromLatin1(c.before).arg(m_lib)))
                << c.before << " " << m_db->lastError().toStdString();
        }
    }
    // made[i] belongs to cases[i]; the loop below relies on that index alignment.
    QList<QDateTime> made;
    for (const auto &c : cases)
        made.append(changedAt(c.file));
    // A pause of over one second means any change lands in a later whole second and compares
    // strictly greater.
    QThread::msleep(1100);
    for (const auto &c : cases) {
        if (c.change) {
            ASSERT_TRUE(m_db->exec(QString::fromLatin1(c.change).arg(m_lib)))
                << c.change << " " << m_db->lastError().toStdString();
        }
    }
    for (qsizetype i = 0; i < made.size(); ++i) {
        const auto &c = cases[i];
        const QDateTime was = made[i];
        const QDateTime now = changedAt(c.file);
        ASSERT_TRUE(was.isValid() && now.isValid()) << c.file;
        if (c.change) {
            // A change must move the time forward. Files with no change, here only UNTOUCHED, must
            // keep it exactly.
            EXPECT_GT(now, was) << c.file << ": " << c.change;
        } else {
            EXPECT_EQ(now, was) << c.file;
        }
    }
}

// Each count is a lower bound, so DEMOLIB may hold more objects than listed without failing.
TEST_F(DevhostTest, DemoLibraryHasEveryKindOfObject)
{
    const struct
    {
        const char *sql;
        // The least count accepted.
        int atLeast;
    } cases[] = {
        { "select count(*) from qsys2.systables where table_schema = 'DEMOLIB' and table_type = 'T'", 4 },
        { "select count(*) from qsys2.systables where table_schema = 'DEMOLIB' and table_type = 'P'", 3 },
        { "select count(*) from qsys2.systables where table_schema = 'DEMOLIB' and table_type = 'V'", 1 },
        { "select count(*) from qsys.qadbxlfi where dbxlib = 'DEMOLIB' and dbxatr = 'LF'", 1 },
        { "select count(*) from qsys.qadbxlfi where dbxlib = 'DEMOLIB' and dbxatr = 'IX'", 1 },
        { "select count(*) from qsys.qadbxlfi where dbxlib = 'DEMOLIB' and dbxtyp = 'S'", 2 },
        { "select count(*) from qsys2.sysprocs where specific_schema = 'DEMOLIB' and in_parms = 1 and out_parms = 1 "
          "and inout_parms = 1",
            1 },
        { "select count(*) from qsys2.sysfuncs where routine_schema = 'DEMOLIB'", 1 },
        { "select count(*) from qsys2.systriggers where trigger_schema = 'DEMOLIB'", 2 },
        { "select count(*) from demolib.customer c join demolib.orders o on o.cust_no = c.cust_no "
          "join demolib.order_line l on l.order_no = o.order_no",
            4 },
        { "select count(*) from DEMOLIB.CUSTOMER", 4 },
    };
    // The SQL and the last error are shown for a count that falls short.
    for (const auto &c : cases)
        EXPECT_GE(m_db->scalar(QString::fromLatin1(c.sql)).toInt(), c.atLeast)
            << c.sql << " " << m_db->lastError().toStdString();
    // The procedure's OUT and INOUT values come back as a one-row result.
    const auto rows = m_db->query(QStringLiteral("call demolib.cust_summary(1, null, 2.5)"));
    // One row whose columns carry the OUT and INOUT values.
    ASSERT_EQ(rows.size(), 1) << m_db->lastError().toStdString();
    EXPECT_EQ(rows[0][0].toInt(), 2);
    EXPECT_EQ(rows[0][1].toDouble(), 5.0);
}

// Lists the libraries through SQLTables and checks that they come in upper case, sorted in the
// host's sequence, free of PostgreSQL's internal schemas, and usable as restrictions for further
// catalog calls.
TEST_F(DevhostTest, LibraryListThroughOdbcIsInUpperCaseAsOnTheHost)
{
    createObjects();
    // "_" sorts after the letters in upper case and before them in lower case:
    // the list must be ordered as it is returned.
    m_extraLibs = { m_lib + QStringLiteral("_X"), m_lib + QStringLiteral("X") };
    // Created unquoted, like m_lib, so the list must give them in upper case.
    for (const QString &lib : std::as_const(m_extraLibs))
        ASSERT_TRUE(m_db->exec(QStringLiteral("create schema %1").arg(lib))) << m_db->lastError().toStdString();
    // A temporary table gives this session PostgreSQL's pg_temp_n and pg_toast_temp_n schemas.
    ASSERT_TRUE(m_db->exec(QStringLiteral("create temporary table scratch (n integer)")))
        << m_db->lastError().toStdString();

    // SQLTables with an empty catalog and table, SQL_ALL_SCHEMAS and an empty type is ODBC's
    // request for schema names only. TABLE_SCHEM is its second column.
    const CatalogResult libs = catalogColumn(
        connectionString(),
        [](SQLHSTMT st) {
            return SQLTables(
                st, (SQLCHAR *)"", 0, (SQLCHAR *)SQL_ALL_SCHEMAS, SQL_NTS, (SQLCHAR *)"", 0, (SQLCHAR *)"", 0);
        },
        2, 2);
    ASSERT_TRUE(libs.ok);
    EXPECT_EQ(libs.label.toUpper(), "TABLE_SCHEM");
    // Fixed libraries that every list must include.
    for (const char *lib : { "DEMOLIB", "QSYS", "QSYS2", "QTEMP", "KESTLIB", "SYSIBM" })
        EXPECT_TRUE(libs.values.contains(QLatin1String(lib))) << lib << " in " << libs.values.join(',').toStdString();
    EXPECT_TRUE(libs.values.contains(m_lib)) << "a schema created unquoted here is listed as the host names it";
    // Only the names this test knows are judged for their case: a test beside it
    // may have made a delimited library in lower case, which the host lists as written.
    for (const QString &known : QStringList { "DEMOLIB", "QSYS2", m_lib, m_lib + QStringLiteral("_X") })
        EXPECT_FALSE(libs.values.contains(known.toLower())) << known.toStdString() << " listed in lower case";
    // The temporary table made above would bring pg_temp and pg_toast_temp schemas, and none may
    // show.
    for (const QString &name : libs.values)
        EXPECT_FALSE(name.toUpper().startsWith(QLatin1String("PG_"))) << name.toStdString() << " is no library";
    // Sorted in the job's sort sequence, *HEX over CCSID 37: '_' before letters before digits.
    EXPECT_TRUE(std::is_sorted(libs.values.begin(), libs.values.end(), hostsort::less))
        << libs.values.join(',').toStdString();
    // Worked example: m_lib + "_X" must precede m_lib + "X", because '_' sorts before the letters.
    EXPECT_LT(libs.values.indexOf(m_lib + QStringLiteral("_X")), libs.values.indexOf(m_lib + QStringLiteral("X")));

    // The listed names work as restrictions of the other catalog calls; the
    // objects inside carry the host's names too, as result columns of queries
    // do, and come in the order of those names.
    const QByteArray lib = m_lib.toUtf8();
    // The listed name is passed back as the schema restriction. Column 3 is TABLE_NAME.
    const CatalogResult tables = catalogColumn(
        connectionString(),
        [&](SQLHSTMT st) {
            return SQLTables(st, nullptr, 0, (SQLCHAR *)lib.constData(), SQL_NTS, (SQLCHAR *)"%", SQL_NTS, nullptr, 0);
        },
        3);
    ASSERT_TRUE(tables.ok);
    EXPECT_EQ(tables.values, QStringList({ "ITEM", "ITEMVIEW", "ITEM_STOCK_BY_WAREHOUSE" }));
    // SQLColumns for ITEM. Column 4 is COLUMN_NAME, in ordinal order.
    const CatalogResult columns = catalogColumn(
        connectionString(),
        [&](SQLHSTMT st) {
            return SQLColumns(st, nullptr, 0, (SQLCHAR *)lib.constData(), SQL_NTS, (SQLCHAR *)"ITEM", SQL_NTS,
                (SQLCHAR *)"%", SQL_NTS);
        },
        4);
    ASSERT_TRUE(columns.ok);
    EXPECT_EQ(columns.values, QStringList({ "ITEM_NO", "ITEM_NAME", "PRICE", "CODE", "ADDED" }));

    // Only the driver's catalog reads give the host's names: a query of
    // PostgreSQL's own catalog still sees PostgreSQL's.
    EXPECT_EQ(m_db->scalar(QStringLiteral("select nspname from pg_catalog.pg_namespace where nspname = 'demolib'"))
                  .toString(),
        "demolib");
}

// The catalog gives a routine's name as the host does: an ordinary name in
// upper case, a delimited one as written, so that the name read there, quoted
// where it needs it, calls the routine.
TEST_F(DevhostTest, TheCatalogKeepsADelimitedRoutineNamesCase)
{
    // Each case makes one routine, names how the catalog must show it, and calls it through that
    // name.
    const struct
    {
        const char *create; // %1 the library
        const char *name; // as the catalog gives it
        const char *call; // %1 the library, %2 the name quoted
        const char *result;
    } cases[] = {
        { "CREATE PROCEDURE %1.\"MyProc\" (IN A INTEGER, INOUT B INTEGER) LANGUAGE SQL SET B = A * 3", "MyProc",
            "CALL %1.%2(4, NULL)", "12" },
        { "CREATE PROCEDURE %1.PLAINPROC (IN A INTEGER, INOUT B INTEGER) LANGUAGE SQL SET B = A * 2", "PLAINPROC",
            "CALL %1.%2(4, NULL)", "8" },
        { "CREATE PROCEDURE %1.\"my proc\" (IN A INTEGER, INOUT B INTEGER) LANGUAGE SQL SET B = A + 1", "my proc",
            "CALL %1.%2(4, NULL)", "5" },
        { "CREATE FUNCTION %1.\"MyFunc\" (A INTEGER) RETURNS INTEGER LANGUAGE SQL RETURN A + 40", "MyFunc",
            "SELECT %1.%2(2) FROM SYSIBM.SYSDUMMY1", "42" },
    };
    // All four routines are made before any catalog is read.
    for (const auto &c : cases)
        ASSERT_TRUE(m_db->exec(lib(c.create))) << c.create << ": " << m_db->lastError().toStdString();
    // The expected names are sorted, and so is each view's output below, so views that differ in
    // their own ORDER BY still compare equal.
    const QStringList expected = [&] {
        QStringList names;
        for (const auto &c : cases)
            names << QString::fromUtf8(c.name);
        names.sort();
        return names;
    }();
    // Five reads: routine and specific names from SYSROUTINES, SYSPROCS joined with SYSFUNCS,
    // distinct specific names from SYSPARMS, and SYSCAT.ROUTINES.
    for (const char *catalog : {
             "select routine_name from qsys2.sysroutines where routine_schema = '%1' order by 1",
             "select specific_name from qsys2.sysroutines where specific_schema = '%1' order by 1",
             "select routine_name from qsys2.sysprocs where specific_schema = '%1' union all select routine_name from "
             "qsys2.sysfuncs where routine_schema = '%1' order by 1",
             "select distinct specific_name from qsys2.sysparms where specific_schema = '%1' order by 1",
             "select routinename from syscat.routines where routineschema = '%1' order by 1",
         }) {
        QStringList got = column(m_db->query(lib(catalog)));
        got.sort();
        EXPECT_EQ(got, expected) << catalog << ": " << m_db->lastError().toStdString();
    }
    for (const auto &c : cases) {
        // Searching for the exact text only finds the routine if its case was kept.
        const QString name = m_db->scalar(QStringLiteral("select routine_name from qsys2.sysroutines where "
                                                         "routine_schema = '%1' and routine_name = '%2'")
                                              .arg(m_lib, QString::fromUtf8(c.name)))
                                 .toString();
        ASSERT_EQ(name, QString::fromUtf8(c.name)) << m_db->lastError().toStdString();
        // Worked example: PLAINPROC is upper case with no blank, so it goes bare. MyProc and
        // MyFunc need quotes for their case, and "my proc" also for its blank.
        const QString quoted = name == name.toUpper() && !name.contains(QLatin1Char(' '))
            ? name
            : QLatin1Char('"') + name + QLatin1Char('"');
        const QString call = QString::fromUtf8(c.call).arg(m_lib, quoted);
        const auto rows = m_db->query(call);
        ASSERT_EQ(rows.size(), 1) << call.toStdString() << ": " << m_db->lastError().toStdString();
        // The last column of the only row: for the procedures the INOUT B (4 * 3 = 12, 4 * 2 = 8,
        // 4 + 1 = 5), and for the function its value (2 + 40 = 42).
        EXPECT_EQ(rows.constFirst().constLast().toString(), QString::fromUtf8(c.result)) << call.toStdString();
    }
}
