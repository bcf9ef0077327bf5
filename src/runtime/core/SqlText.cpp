/*
 * Builds SQL text: string literals with doubled single quotes, delimited identifiers with the
 * chosen quote doubled inside, and dotted names quoted only where needed. sqlNameParts splits a
 * dotted name, keeping double-quoted parts whole. sqlName then decides, part by part, whether each
 * part may stay bare. genericSqlName and db2Name decide the same for a single name, checking the
 * reserved-word sets, which are built once on first use. catalogNameParts works in the opposite
 * direction: it turns written parts into catalog names by removing the quotes or folding the case.
 */
#include <ombRuntime/SqlText.h>

#include <QRegularExpression>
#include <QSet>

namespace {

const QChar kQuote = QLatin1Char('"');

// Words DB2 reserves: as names they must be delimited, or a statement built
// with them fails (a column called ORDER or WHEN).
bool isDb2ReservedWord(const QString &name)
{
    // The set is built on the first call by splitting each line on single spaces. Lookup is
    // case-sensitive, so callers pass upper-case text.
    static const QSet<QString> words = [] {
        QSet<QString> set;
        for (const char *line : {
                 "ADD AFTER ALIAS ALL ALLOCATE ALLOW ALTER AND ANY AS ASENSITIVE AT ATTRIBUTES AUTHORIZATION BEFORE "
                 "BEGIN",
                 "BETWEEN BINARY BY CACHE CALL CALLED CARDINALITY CASE CAST CCSID CHAR CHARACTER CHECK CLOSE "
                 "COLLECTION COLUMN",
                 "COMMENT COMMIT CONCAT CONDITION CONNECT CONNECTION CONSTRAINT CONTAINS CONTINUE COUNT COUNT_BIG "
                 "CREATE CROSS",
                 "CURRENT CURRENT_DATE CURRENT_PATH CURRENT_SCHEMA CURRENT_SERVER CURRENT_TIME CURRENT_TIMESTAMP "
                 "CURRENT_TIMEZONE",
                 "CURRENT_USER CURSOR CYCLE DATA DATABASE DATE DAY DAYS DEALLOCATE DECLARE DEFAULT DELETE DESCRIBE "
                 "DESCRIPTOR",
                 "DETERMINISTIC DIAGNOSTICS DISALLOW DISCONNECT DISTINCT DO DOUBLE DROP DYNAMIC EACH ELSE ELSEIF END "
                 "ESCAPE",
                 "EXCEPT EXCEPTION EXCLUSIVE EXECUTE EXISTS EXIT EXTERNAL EXTRACT FETCH FILE FINAL FOR FOREIGN FREE "
                 "FROM FULL",
                 "FUNCTION GENERAL GENERATED GET GLOBAL GO GOTO GRANT GRAPHIC GROUP HANDLER HAVING HOLD HOUR HOURS "
                 "IDENTITY IF",
                 "IMMEDIATE IN INDEX INDICATOR INNER INOUT INSENSITIVE INSERT INTERSECT INTO IS ISOLATION ITERATE JAVA "
                 "JOIN KEY",
                 "LABEL LANGUAGE LATERAL LEAVE LEFT LIKE LOCAL LOCALTIME LOCALTIMESTAMP LOCK LONG LOOP MICROSECOND "
                 "MICROSECONDS",
                 "MINUTE MINUTES MODE MODIFIES MONTH MONTHS NEW NEXTVAL NO NONE NOT NULL NULLS OF OLD ON OPEN OPTIMIZE "
                 "OPTION OR",
                 "ORDER OUT OUTER OVER OVERRIDING PACKAGE PARAMETER PARTITION PATH POSITION PRECISION PREPARE PREVVAL "
                 "PRIMARY",
                 "PRIVILEGES PROCEDURE PROGRAM QUERY RANGE RCDFMT READ READS REFERENCES REFERENCING RELEASE RENAME "
                 "REPEAT",
                 "RESIGNAL RESTART RESULT RETURN RETURNS REVOKE RIGHT ROLLBACK ROUTINE ROW ROWS RRN RUN SAVEPOINT "
                 "SCHEMA SCROLL",
                 "SECOND SECONDS SELECT SENSITIVE SEQUENCE SESSION_USER SET SIGNAL SIMPLE SOME SOURCE SPECIFIC SQL "
                 "SQLID STATIC",
                 "SUBSTRING SYSTEM_USER TABLE THEN TIME TIMESTAMP TO TRANSACTION TRIGGER TRIM UNDO UNION UNIQUE UNTIL "
                 "UPDATE",
                 "USAGE USER USING VALUE VALUES VARIABLE VIEW VOLATILE WHEN WHENEVER WHERE WHILE WITH WITHOUT WRITE "
                 "YEAR YEARS",
             })
            for (const QString &w : QString::fromLatin1(line).split(QLatin1Char(' ')))
                set.insert(w);
        return set;
    }();
    return words.contains(name);
}

// Words the ODBC and SQL standards reserve, with those the common generic
// sources (PostgreSQL, SQLite) add: a name that is one of them is delimited.
// PUBLIC is left out: it is reserved only where a grant names it, and it is
// the name of PostgreSQL's usual schema.
bool isGenericReservedWord(const QString &upper)
{
    // Built once on first call, like the DB2 set. Matching is exact, so the caller passes the
    // upper-cased name.
    static const QSet<QString> words = [] {
        QSet<QString> set;
        for (const char *line : {
                 "ABSOLUTE ACTION ADA ADD ALL ALLOCATE ALTER ANALYSE ANALYZE AND ANY ARE ARRAY AS ASC ASSERTION AT",
                 "AUTHORIZATION AVG BEGIN BETWEEN BIT BIT_LENGTH BOTH BY CASCADE CASCADED CASE CAST CATALOG CHAR",
                 "CHAR_LENGTH CHARACTER CHARACTER_LENGTH CHECK CLOSE COALESCE COLLATE COLLATION COLUMN COMMIT",
                 "CONNECT CONNECTION CONSTRAINT CONSTRAINTS CONTINUE CONVERT CORRESPONDING COUNT CREATE CROSS",
                 "CURRENT CURRENT_DATE CURRENT_TIME CURRENT_TIMESTAMP CURRENT_USER CURSOR DATE DAY DEALLOCATE DEC",
                 "DECIMAL DECLARE DEFAULT DEFERRABLE DEFERRED DELETE DESC DESCRIBE DESCRIPTOR DIAGNOSTICS",
                 "DISCONNECT DISTINCT DO DOMAIN DOUBLE DROP ELSE END ESCAPE EXCEPT EXCEPTION EXEC EXECUTE EXISTS",
                 "EXTERNAL EXTRACT FALSE FETCH FIRST FLOAT FOR FOREIGN FORTRAN FOUND FROM FULL GET GLOB GLOBAL GO",
                 "GOTO GRANT GROUP HAVING HOUR IDENTITY ILIKE IMMEDIATE IN INCLUDE INDEX INDICATOR INITIALLY INNER",
                 "INPUT INSENSITIVE INSERT INT INTEGER INTERSECT INTERVAL INTO IS ISNULL ISOLATION JOIN KEY LANGUAGE",
                 "LAST LATERAL LEADING LEFT LEVEL LIKE LIMIT LOCAL LOWER MATCH MAX MIN MINUTE MODULE MONTH NAMES",
                 "NATIONAL NATURAL NCHAR NEXT NO NONE NOT NOTNULL NULL NULLIF NUMERIC OCTET_LENGTH OF OFFSET ON",
                 "ONLY OPEN OPTION OR ORDER OUTER OUTPUT OVER OVERLAPS PAD PARTIAL PASCAL PLACING POSITION PRAGMA",
                 "PRECISION PREPARE PRESERVE PRIMARY PRIOR PRIVILEGES PROCEDURE READ REAL REFERENCES REGEXP",
                 "RELATIVE RESTRICT RETURNING REVOKE RIGHT ROLLBACK ROWS SCHEMA SCROLL SECOND SECTION SELECT",
                 "SESSION SESSION_USER SET SIZE SMALLINT SOME SPACE SQL SQLCA SQLCODE SQLERROR SQLSTATE SQLWARNING",
                 "SUBSTRING SUM SYMMETRIC SYSTEM_USER TABLE TEMPORARY THEN TIME TIMESTAMP TIMEZONE_HOUR",
                 "TIMEZONE_MINUTE TO TRAILING TRANSACTION TRANSLATE TRANSLATION TRIM TRUE UNION UNIQUE UNKNOWN",
                 "UPDATE UPPER USAGE USER USING VACUUM VALUE VALUES VARCHAR VARIADIC VARYING VIEW WHEN WHENEVER",
                 "WHERE WINDOW WITH WORK WRITE YEAR ZONE",
             })
            for (const QString &w : QString::fromLatin1(line).split(QLatin1Char(' ')))
                set.insert(w);
        return set;
    }();
    return words.contains(upper);
}

// The length of the delimited identifier that starts with the quote at from,
// through its closing quote; 0 when it is never closed.
qsizetype delimitedLength(const QString &text, qsizetype from)
{
    // Scanning starts past the opening quote. A doubled quote is an escaped quote and is stepped
    // over as a pair. Example: for "a""b" from 0, the pair at 2 and 3 is skipped and the quote at
    // 5 closes the name, giving length 6.
    for (qsizetype i = from + 1; i < text.size(); ++i) {
        if (text.at(i) != kQuote)
            continue;
        if (i + 1 < text.size() && text.at(i + 1) == kQuote) {
            ++i;
            continue;
        }
        return i + 1 - from;
    }
    return 0;
}

qsizetype skipBlanks(const QString &text, qsizetype i)
{
    while (i < text.size() && text.at(i).isSpace())
        ++i;
    return i;
}

} // namespace

namespace omb {

QString sqlLiteralBody(const QString &value)
{
    QString body = value;
    body.replace(QLatin1Char('\''), QLatin1String("''"));
    return body;
}

QString sqlLiteral(const QString &value)
{
    return QLatin1Char('\'') + sqlLiteralBody(value) + QLatin1Char('\'');
}

QString sqlDelimitedName(const QString &name, const QString &quote)
{
    QString doubled = name;
    doubled.replace(quote, quote + quote);
    return quote + doubled + quote;
}

bool isSqlDelimitedName(const QString &text)
{
    // True only when one delimited identifier covers the whole text. For "a"."b", delimitedLength
    // stops at 3, not 7, so the result is false.
    return text.startsWith(kQuote) && delimitedLength(text, 0) == text.size();
}

QStringList sqlNameParts(const QString &name)
{
    // Returns an empty list when the name cannot be split cleanly: an unclosed quote, a quote
    // inside a bare part, or anything but a dot after a quoted part. Bare parts are trimmed, and
    // quoted parts keep their quotes. Example: s . "T.x" gives s and "T.x".
    QStringList parts;
    qsizetype i = 0;
    const qsizetype n = name.size();
    for (;;) {
        i = skipBlanks(name, i);
        const qsizetype start = i;
        if (i < n && name.at(i) == kQuote) {
            const qsizetype length = delimitedLength(name, i);
            if (length == 0)
                return {};
            parts << name.mid(start, length);
            // Blanks after the closing quote are skipped, so only a dot or the end of the text may
            // follow it.
            i = skipBlanks(name, i + length);
        } else {
            while (i < n && name.at(i) != QLatin1Char('.')) {
                if (name.at(i) == kQuote)
                    return {};
                ++i;
            }
            parts << name.mid(start, i - start).trimmed();
        }
        // An empty name, or a trailing dot, yields a final empty part rather than failure.
        if (i == n)
            return parts;
        if (name.at(i) != QLatin1Char('.'))
            return {};
        ++i;
    }
}

QString sqlName(const QString &name, const QString &quote)
{
    static const QRegularExpression plain(QStringLiteral(R"(^[A-Za-z_][\w$#@]*$)"));
    QStringList parts = sqlNameParts(name);
    // Text that cannot be split is delimited as a whole after trimming, with any embedded quote
    // characters doubled.
    if (parts.isEmpty())
        return sqlDelimitedName(name.trimmed(), quote);
    for (QString &part : parts) {
        if (plain.match(part).hasMatch())
            continue;
        // A part already in double quotes stays as it is when the double quote is the requested
        // quote. For any other quote it is unwrapped, its doubled quotes collapsed, and then
        // requoted. Example: with a backtick, "a""b" becomes `a"b`.
        if (isSqlDelimitedName(part)) {
            if (quote == QString(kQuote))
                continue;
            part = part.mid(1, part.size() - 2).replace(QStringLiteral("\"\""), QString(kQuote));
        }
        part = sqlDelimitedName(part, quote);
    }
    // Parts are rejoined with bare dots, so the result has as many parts as the split found.
    return parts.join(QLatin1Char('.'));
}

QString genericSqlName(const QString &name)
{
    static const QRegularExpression ordinary(QStringLiteral("^[A-Za-z_][A-Za-z0-9_]*$"));
    const QString upper = name.toUpper();
    // A name stays bare only if it is ASCII letters, digits and underscores and its upper-cased
    // form is in neither reserved set. So order comes back delimited, with its lower case kept.
    if (ordinary.match(name).hasMatch() && !isGenericReservedWord(upper) && !isDb2ReservedWord(upper))
        return name;
    return sqlDelimitedName(name);
}

QString db2Name(const QString &name)
{
    static const QRegularExpression ordinary(QStringLiteral("^[A-Z@#$][A-Z0-9_@#$]*$"));
    // No case folding happens here. A lower-case name fails the pattern and is delimited with its
    // case kept, and an upper-case reserved word such as WHEN is delimited too.
    if (ordinary.match(name).hasMatch() && !isDb2ReservedWord(name))
        return name;
    return sqlDelimitedName(name);
}

QStringList catalogNameParts(const QStringList &written, NameFold fold)
{
    QStringList parts;
    for (const QString &w : written) {
        const QString p = w.trimmed();
        // A part of at least two characters wrapped in double quotes is unwrapped, its doubled
        // quotes collapsed, and its case kept. Any other part is trimmed and then folded by fold,
        // or left as it is for a fold that is neither Upper nor Lower.
        if (p.size() >= 2 && p.startsWith(QLatin1Char('"')) && p.endsWith(QLatin1Char('"')))
            parts << p.mid(1, p.size() - 2).replace(QLatin1String("\"\""), QLatin1String("\""));
        else
            parts << (fold == NameFold::Upper ? p.toUpper() : fold == NameFold::Lower ? p.toLower() : p);
    }
    return parts;
}

} // namespace omb
