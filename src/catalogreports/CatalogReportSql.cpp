/*
 * Builds the text of the host commands and SQL statements that the catalog reports run. The two
 * host commands go through fileCommand, which trims both names and gives an empty string when
 * either one fails isHostSystemName. The queries take the qualifier separator from the caller, so
 * one statement text serves whichever separator the connection needs. The two column queries share
 * one SELECT from columnsQuery and differ only in their WHERE clause. Values reach the server
 * through ? markers, bound in the order each query lists them.
 */
#include "CatalogReportSql.h"

#include <ombRuntime/ClText.h>

namespace {

// Trimming comes before the check, so " LIB1 " and "LIB1" give the same command. For example, verb
// DSPDBR, library "LIB1", file "ORDERS" and rest "OUTPUT(*OUTFILE)" give "DSPDBR FILE(LIB1/ORDERS)
// OUTPUT(*OUTFILE)". An empty result means a name was refused, and the caller must not send it as
// a command.
QString fileCommand(const QString &verb, const QString &library, const QString &file, const QString &rest)
{
    const QString lib = library.trimmed();
    const QString f = file.trimmed();
    if (!isHostSystemName(lib) || !isHostSystemName(f))
        return QString();
    return verb + QStringLiteral(" FILE(") + lib + QLatin1Char('/') + f + QStringLiteral(") ") + rest;
}

// The join matches columns to their table on SQL name, system name and system schema, so a
// same-named table in another schema does not lend its columns. Ordering by table name and then
// ordinal position keeps each table's columns together and in column order, which matters when a
// whole library is listed.
QString columnsQuery(const QString &where)
{
    return QStringLiteral("SELECT T.TABLE_NAME, T.TABLE_TYPE, T.COLUMN_COUNT"
                          " , T.ROW_LENGTH, T.TABLE_TEXT, C.ORDINAL_POSITION, C.COLUMN_NAME"
                          " , C.DATA_TYPE, C.LENGTH, C.NUMERIC_SCALE, C.IS_NULLABLE"
                          " , C.COLUMN_TEXT, C.SYSTEM_COLUMN_NAME"
                          " FROM  (  QSYS2.SYSTABLES AS T INNER JOIN  QSYS2.SYSCOLUMNS AS C "
                          "    ON ( T.TABLE_NAME  =  C.TABLE_NAME AND "
                          "   T.SYSTEM_TABLE_NAME  =  C.SYSTEM_TABLE_NAME AND "
                          "   T.SYSTEM_TABLE_SCHEMA  =  C.SYSTEM_TABLE_SCHEMA  ) "
                          " ) ")
        // A blank after the last marker: the host reads "?ORDER" as well, the host stand-in does not.
        + where + QStringLiteral(" ORDER BY TABLE_NAME ASC , ORDINAL_POSITION ASC  ");
}

} // namespace

namespace CatalogReportSql {

// The output goes to QTEMP/DSPFDATR, the table that fileAttributesQuery reads. Because QTEMP
// belongs to the job, the command and the query must run on the same connection, command first.
QString fileAttributesCommand(const QString &library, const QString &file)
{
    return fileCommand(QStringLiteral("DSPFD"), library, file,
        QStringLiteral("TYPE(*ATR) OUTPUT(*OUTFILE) FILEATR(*PF) OUTFILE(QTEMP/DSPFDATR)"));
}

// The output goes to QTEMP/DSPDBR, the table that databaseRelationsQuery reads, so the command
// must run first on the same connection.
QString databaseRelationsCommand(const QString &library, const QString &file)
{
    return fileCommand(
        QStringLiteral("DSPDBR"), library, file, QStringLiteral("OUTPUT(*OUTFILE) OUTFILE(QTEMP/DSPDBR)"));
}

// The separator sits between qualifier and name, so "." gives "qtemp.dspfdatr" and
// "qsys2.systables". The left outer join keeps a file's row even without a catalog match;
// table_type, table_text and long_comment are then null. The dates are built from six-character
// fields, with the century digit '0' giving 19 and any other giving 20. For example, phjrsd
// "240315" with phjrsc '1' gives "03/15/2024", and phjrst "134501" gives "13:45:01". PHMAXM 0
// shows '*NOMAX'. phwait -1 shows '*IMMED', 0 shows '*CLS', and any other value shows "N seconds".
QString fileAttributesQuery(const QString &separator)
{
    return QStringLiteral("SELECT phlib,phfile, (CASE phftyp WHEN 'P' THEN 'Physical' WHEN 'R' THEN 'DDM "
                          "Physical' END) AS PHFTYP, PHFTYP,PHFILA,PHFATR,PHASP,PHICAP, PHJRNL,"
                          "TRIM(PHJRLB|| '/' ||PHJRNM) AS JOURNAL,phruse,phlvlc,phfrcr,phcont,phnocs,phnotr,"
                          " phdstf,phinid,table_type,phlgid, (CASE phrecv WHEN 'S' THEN 'IPL' WHEN 'A' THEN "
                          "'After IPL' WHEN 'N' THEN 'NO' ELSE 'N/A' END) AS phrecv, (CASE PHJRIM WHEN 'A' "
                          "THEN 'After' WHEN 'N' THEN 'Both' ELSE 'N/A' END) AS PHJRIM, (SUBSTRING(phjrsd,3,"
                          "2)|| '/' ||SUBSTRING(phjrsd,5,2)|| '/' || (CASE phjrsc WHEN '0' THEN '19' ELSE "
                          "'20' END)|| SUBSTRING(phjrsd,1,2))|| ' ' || SUBSTRING(phjrst,1,2)|| ':' "
                          "||SUBSTRING(phjrst,3,2)|| ':' || SUBSTRING(phjrst,5,2) AS LSTJRNL, PHALRD, "
                          "PHALWT, PHALUP, PHALDT, phallo, phunit,phdltp,PHCSID,PHMXRL, (CASE PHJROM WHEN "
                          "'O' THEN 'Open Close' WHEN 'N' THEN 'None' END) AS PHJROM, (CASE PHACCP WHEN 'A' "
                          "THEN 'Arrival' WHEN 'K' THEN 'Keyed' WHEN 'E' THEN 'EVI' WHEN 'S' THEN 'Shared' "
                          "END) AS PHACCP, (CASE PHSQLT WHEN '0' THEN 'None' ELSE 'Table' END) AS PHSQLT, "
                          "(CASE PHMAXM WHEN 0 THEN '*NOMAX' ELSE TRIM(CHAR(PHMAXM)) END) AS PHMAXM, (CASE "
                          "PHDTAT WHEN 'D' THEN '*Data' ELSE '*Src' END) AS PHDTAT, (CASE phwait WHEN -1 "
                          "THEN '*IMMED' WHEN 0 THEN '*CLS' ELSE TRIM(CHAR(phwait))|| ' seconds' END) AS "
                          "phwait, (CASE phwatr WHEN -1 THEN '*IMMED' WHEN -2 THEN '*NOMAX' ELSE "
                          "TRIM(CHAR(phwatr))|| ' seconds' END) AS phwatr, phlvlc,phnofm, (SUBSTRING(phfcdt,"
                          "3,2)|| '/' ||SUBSTRING(phfcdt,5,2)|| '/' || (CASE phfccn WHEN '0' THEN '19' ELSE "
                          "'20' END)|| SUBSTRING(phfcdt,1,2))|| ' ' || SUBSTRING(phfctm,1,2)|| ':' "
                          "||SUBSTRING(phfctm,3,2)|| ':' || SUBSTRING(phfctm,5,2) AS CREATED, phfls,phicap,"
                          "phaccp,phnomb,phsqlt, TABLE_NAME,table_type,table_owner,table_schema,phtxt,"
                          "table_text, long_comment FROM qtemp")
        + separator + QStringLiteral("dspfdatr a LEFT OUTER JOIN qsys2") + separator
        + QStringLiteral("systables b ON (a.phlib = b.system_table_schema AND a.phfile = b.system_table_name)");
}

// qadbxatr is joined twice. Alias a supplies the text and remark of the file named by WHRFI/WHRLI,
// and alias b those of the file named by WHREFI/WHRELI. Either one stays null when no row matches.
// A WHRTYP other than 'P' is labelled Logical, and a WHTYPE letter outside the listed five becomes
// 'Unknown'.
QString databaseRelationsQuery(const QString &separator)
{
    return QStringLiteral("SELECT (CASE WHEN whrtyp= 'P' THEN 'Physical' ELSE 'Logical' END) AS WHRTYP, "
                          "(CASE WHTYPE WHEN 'D' THEN 'Data' WHEN 'I' THEN 'Access Path' WHEN 'O' THEN "
                          "'Access Path Owner' WHEN 'V' THEN 'SQL View' WHEN 'C' THEN 'Constraint' Else "
                          "'Unknown' END) AS WHTYPE, WHRFI, WHRLI, WHRMB, WHRRD, WHNO, WHDTM, WHREFI, "
                          "WHRELI, WHREMB, a.dbxtxt AS SRCTBLTXT, a.dbxrem AS SRCTBLCMT, b.dbxtxt AS "
                          "TGTBLTXT, b.dbxrem AS TGTBLCMT FROM qtemp")
        + separator + QStringLiteral("dspdbr LEFT OUTER JOIN qsys") + separator
        + QStringLiteral("qadbxatr a ON (WHRFI=A.dbxfil AND WHRLI = A.dbxlib) LEFT OUTER JOIN qsys") + separator
        + QStringLiteral("qadbxatr b ON (WHREFI=B.dbxfil AND WHRELI=B.dbxlib)");
}

// The first SELECT lists the key fields of the file's dependents whose attribute is LF or IX and
// whose dbxrel is 'Y'. Each key field is joined to its key definition and its field definition.
// The second SELECT lists the file's own key under the label 'PF Key Sequence'. Both branches have
// 16 columns in the same order, and the names come from the first branch. UNION drops duplicate
// rows. CHARLEN falls back to dbinln when DBICLN is null. ORDER BY 4,5,7 groups rows by LIB and
// FNAME, with each index's fields in key position order.
QString tableIndexesQuery()
{
    return QStringLiteral("SELECT "
                          "  TRIM(dbffil) AS MFILE,"
                          "  TRIM(dbflib) AS MLIB,"
                          "  TRIM(b.dbxtxt) AS MTEXT,"
                          "  TRIM(DBFLDP) AS LIB,"
                          "     TRIM(DBFFDP) AS FNAME,"
                          "     TRIM(a.DBXTXT) AS SHDESC,"
                          "     DBKPOS AS ORDPOS,"
                          "     TRIM(DBILFL) AS KFIELD,"
                          "     DBITYP AS DTYPE,"
                          "     DBITXT AS FDESC,"
                          "     ifnull(DBICLN,dbinln) AS CHARLEN,"
                          "     DBINSC AS NUMSCALE,"
                          "     a.DBXREL AS RELATIONAL,"
                          "     (CASE DBkORD WHEN 'A' THEN 'Asc' ELSE 'Desc' END) AS DCOLLATION,"
                          "     (CASE WHEN a.dbxunq='E' AND a.dbxatr='IX' THEN 'Encoded Vector'"
                          "      WHEN a.dbxatr='IX' AND a.dbxunq<>'E' THEN 'SQL Index'"
                          "      WHEN a.dbxatr='LF' THEN 'DDS Logical File' ELSE a.dbxatr END ) AS DATR,"
                          "     (CASE a.dbxunq WHEN 'U' THEN 'Yes' WHEN 'V' THEN 'Yes' ELSE 'No' END) AS UNIRULE"
                          " FROM QSYS.QADBLDEP"
                          "    INNER JOIN QSYS.QADBXLFI a"
                          "         ON (dbffdp=a.dbxfil AND dbfldp=a.dbxlib)"
                          "    INNER JOIN QSYS.QADBKATR"
                          "         ON (DBFFDP=DBKFIL AND"
                          "             DBFLDP = DBKLIB AND"
                          "             DBFRDP = DBKFMT)"
                          "    INNER JOIN QSYS.QADBIATR"
                          "         ON (DBFFDP=DBIFIL AND"
                          "             DBFLDP=DBILIB AND"
                          "             DBFRDP=DBIFMT AND"
                          "             DBKFLD=DBIFLD)"
                          "    INNER JOIN qsys.qadbxfil b ON (dbffil=b.dbxfil AND dbflib=b.dbxlib)"
                          "   WHERE dbffil=? AND dbflib=?"
                          "    AND a.DBXATR IN ('LF','IX') AND a.dbxrel='Y'"
                          " UNION "
                          " SELECT  "
                          " TRIM(dbIfil) AS MFILE, "
                          "  TRIM(dbIlib) AS MLIB,"
                          "  TRIM(DBXTXT),"
                          "     TRIM(DBILIB) AS LIBRARY,"
                          "     TRIM(DBIFIL) AS FILENAME,"
                          "     TRIM(DBXTXT) AS SHORT_DESC,"
                          "     DBKPOS AS ORDINAL_POS,"
                          "     TRIM(DBILFL) AS KEY_FIELD,"
                          "     DBITYP AS DATA_TYPE,"
                          "     DBITXT AS FIELD_DESC,"
                          "     ifnull(DBICLN,dbinln) AS CHARLEN,"
                          "     DBINSC AS NUMERIC_SCALE,"
                          "     DBXREL AS RELATIONAL,"
                          "     (CASE DBkORD WHEN 'A' THEN 'Asc' ELSE 'Desc' END) AS DCOLLATION,"
                          "     'PF Key Sequence',"
                          "     (CASE dbxunq WHEN 'U' THEN 'Yes' WHEN 'V' THEN 'Yes' ELSE 'No' END) AS UNIRULE"
                          " FROM QSYS.QADBXLFI LEFT JOIN QSYS.QADBKATR"
                          "         ON (DBXFIL=DBKFIL AND"
                          "             DBXLIB = DBKLIB)"
                          "    INNER JOIN QSYS.QADBIATR"
                          "         ON (DBKFIL=DBIFIL AND"
                          "             DBKLIB=DBILIB AND"
                          "             DBKFMT=DBIFMT AND"
                          "             DBKFLD=DBIFLD)"
                          " WHERE dbIFIL=? AND dbIlib=?"
                          " ORDER BY 4,5,7");
}

// One marker, the library's system name. It returns every column of every table in that library.
QString schemaColumnsQuery()
{
    return columnsQuery(QStringLiteral(" WHERE T.SYSTEM_TABLE_SCHEMA= ?"));
}

// Both markers, library then table, are compared with system names, not SQL names.
QString tableColumnsQuery()
{
    return columnsQuery(QStringLiteral(" WHERE T.SYSTEM_TABLE_SCHEMA= ? and T.SYSTEM_TABLE_NAME=?"));
}

} // namespace CatalogReportSql
