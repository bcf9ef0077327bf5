// Character strings through the host stand-in's data source, each table drawn
// from IBM's Db2 for i SQL reference:
// - "String comparisons" (7.4,
//   https://ibm.com/support/knowledgecenter/en/ssw_ibm_i_74/db2/rbafzstringcomp.htm):
//   the shorter string is padded with blanks, the job's collating sequence
//   decides, *HEX comparing the bytes of the job's CCSID (37: IBM's US English
//   EBCDIC); the page's own table sorts @@@@, co-op, coop, piano forte,
//   piano-forte, COOP, PIANO-FORTE, 0000, 9999 so;
// - the pages of "Built-in functions" (LENGTH, CHARACTER_LENGTH, LOCATE,
//   LOCATE_IN_STRING at .../ssw_ibm_i_74/db2/rbafzscalocateinstring.htm,
//   POSITION, POSSTR, REPLACE, RIGHT, LEFT, SUBSTR, UPPER, LOWER, RTRIM, LTRIM,
//   TRIM, STRIP, REPEAT, LPAD, RPAD, VARCHAR, CONCAT, HEX, LISTAGG, MAX, MIN): a
//   fixed-length string's value is its characters and the blanks up to its
//   length attribute, which each function counts and keeps ("The length of
//   fixed-length strings includes trailing blanks", CHARACTER_LENGTH); HEX gives
//   the bytes of the string's CCSID;
// - "GROUP BY clause", "DISTINCT", "UNION", "CREATE INDEX ... UNIQUE": values
//   equal by the comparison are one group, one row, one key.
// The values docs/host-values.md lists as not kept are rows of the same tables, with
// what the stand-in gives and what the host gives.
#include "DevhostLibraryTest.h"
#include "OdbcExec.h"

#include <QStringList>

namespace {

class DevhostStringsTest : public DevhostLibraryTest
{
protected:
    DevhostStringsTest()
        : DevhostLibraryTest("STR")
    {
    }
    // The first column of every row, as the driver gives it (CHAR values with their blanks).
    QStringList values(const QString &sql)
    {
        QStringList out;
        for (const auto &row : m_db->query(sql))
            out << row.value(0).toString();
        return out;
    }
};

// Every character CCSID 37 holds past the control characters (U+0020 to
// U+007E, U+00A1 to U+00FF), in the order of its byte in CCSID 37: the
// *HEX sort sequence of a job of CCSID 37. Made from IBM's code page 37 as
// Python's codec cp037 holds it: sorted(chars, key=lambda c: c.encode('cp037')).
const char16_t kCcsid37Order[]
    = u" âäàáãåçñ¢.<(+|&éêëèíîïìß!$*);¬-/ÂÄÀÁÃÅÇÑ¦,%_>?øÉÊËÈÍÎÏÌ`:#@'=\"Øabcdefghi«»ðýþ±°jklmnopqrªºæ¸Æ¤µ~"
      u"stuvwxyz¡¿ÐÝÞ®^£¥·©§¶¼½¾[]¯¨´×{ABCDEFGHI\u00ADôöòóõ}JKLMNOPQR¹ûüùúÿ\\÷STUVWXYZ²ÔÖÒÓÕ0123456789³ÛÜÙÚ";

} // namespace

// Each string function given a CHAR(5), a VARCHAR(5) and a GRAPHIC(5) holding
// 'ab' (the VARCHAR with one trailing blank, 'ab '): the fixed-length string's
// blanks are part of its value wherever it is an argument. Rows marked not
// kept give what the stand-in gives, beside the host's value.
TEST_F(DevhostStringsTest, EveryStringFunctionCountsAndKeepsAFixedLengthStringsBlanks)
{
    ASSERT_TRUE(m_db->execAll({ lib("CREATE TABLE %1.S (K INTEGER, C CHAR(5), V VARCHAR(5), G GRAPHIC(5))"),
        lib("INSERT INTO %1.S VALUES (1, 'ab', 'ab ', 'ab')") }))
        << m_db->lastError().toStdString();
    const struct
    {
        const char *expression; // %2 is the argument
        const char *ofChar, *ofVarchar, *ofGraphic; // what the stand-in gives (SQLnnnn: that error)
        const char *notKept = nullptr; // where the host gives another: what it gives
    } rows[] = {
        { "LENGTH(%2)", "5", "3", "2", "not kept, the host's GRAPHIC(5): 5" },
        { "CHARACTER_LENGTH(%2)", "5", "3", "2", "not kept, the host's GRAPHIC(5): 5" },
        { "CHAR_LENGTH(%2)", "5", "3", "2", "not kept, the host's GRAPHIC(5): 5" },
        { "OCTET_LENGTH(%2)", "5", "3", "2", "not kept, the host's GRAPHIC(5): 10" },
        { "%2 CONCAT '!'", "ab   !", "ab !", "ab!", "not kept, the host's GRAPHIC(5): ab   !" },
        { "%2 || '!'", "ab   !", "ab !", "ab!", "not kept, the host's GRAPHIC(5): ab   !" },
        { "CONCAT(%2, '!')", "ab   !", "ab !", "ab!", "not kept, the host's GRAPHIC(5): ab   !" },
        { "'!' || %2", "!ab   ", "!ab ", "!ab", "not kept, the host's GRAPHIC(5): !ab   " },
        { "UPPER(%2) CONCAT '!'", "AB   !", "AB !", "AB!", "not kept, the host's GRAPHIC(5): AB   !" },
        { "UCASE(%2) CONCAT '!'", "AB   !", "AB !", "AB!", "not kept, the host's GRAPHIC(5): AB   !" },
        { "LOWER(%2) CONCAT '!'", "ab   !", "ab !", "ab!", "not kept, the host's GRAPHIC(5): ab   !" },
        { "LCASE(%2) CONCAT '!'", "ab   !", "ab !", "ab!", "not kept, the host's GRAPHIC(5): ab   !" },
        { "RTRIM(%2) CONCAT '!'", "ab!", "ab!", "ab!" },
        { "LTRIM(%2) CONCAT '!'", "ab   !", "ab !", "ab!", "not kept, the host's GRAPHIC(5): ab   !" },
        { "TRIM(%2) CONCAT '!'", "ab!", "ab!", "ab!" },
        { "STRIP(%2) CONCAT '!'", "ab!", "ab!", "ab!" },
        { "LOCATE(' ', %2)", "3", "3", "0", "not kept, the host's GRAPHIC(5): 3" },
        { "LOCATE(' ', %2, 4)", "4", "0", "0", "not kept, the host's GRAPHIC(5): 4" },
        { "POSSTR(%2, ' ')", "3", "3", "0", "not kept, the host's GRAPHIC(5): 3" },
        { "POSITION(' ' IN %2)", "3", "3", "0", "not kept, the host's GRAPHIC(5): 3" },
        { "TRANSLATE(%2, '*', ' ')", "ab***", "ab*", "ab", "not kept, the host's GRAPHIC(5): ab***" },
        { "INSERT(%2, 3, 1, '*') CONCAT '!'", "ab*  !", "ab*!", "SQL0138", "not kept, the host's GRAPHIC(5): ab*  !" },
        { "REGEXP_REPLACE(%2, ' ', '.')", "ab...", "ab.", "ab", "not kept, the host's GRAPHIC(5): ab..." },
        { "REGEXP_COUNT(%2, ' ')", "3", "1", "0", "not kept, the host's GRAPHIC(5): 3" },
        { "TRIM(LEADING 'a' FROM %2) CONCAT '!'", "b   !", "b !", "b!", "not kept, the host's GRAPHIC(5): b   !" },
        { "SUBSTRING(%2, 2) CONCAT '!'", "b   !", "b !", "b!", "not kept, the host's GRAPHIC(5): b   !" },
        { "LOCATE_IN_STRING(%2, ' ', -1)", "5", "3", "0", "not kept, the host's GRAPHIC(5): 5" },
        { "LOCATE_IN_STRING(%2, ' ', 1, 2)", "4", "0", "0", "not kept, the host's GRAPHIC(5): 4" },
        { "REPLACE(%2, ' ', '.')", "ab...", "ab.", "ab", "not kept, the host's GRAPHIC(5): ab..." },
        { "RIGHT(%2, 2) CONCAT '!'", "  !", "b !", "ab!", "not kept, the host's GRAPHIC(5):   !" },
        { "LEFT(%2, 3) CONCAT '!'", "ab !", "ab !", "SQL0138", "not kept, the host's GRAPHIC(5): ab !" },
        { "SUBSTR(%2, 3) CONCAT '!'", "   !", " !", "!", "not kept, the host's GRAPHIC(5):    !" },
        { "REPEAT(%2, 2) CONCAT '!'", "ab   ab   !", "ab ab !", "abab!",
            "not kept, the host's GRAPHIC(5): ab   ab   !" },
        { "LPAD(%2, 7, '*')", "**ab   ", "****ab ", "*****ab", "not kept, the host's GRAPHIC(5): **ab   " },
        { "RPAD(%2, 7, '*')", "ab   **", "ab ****", "ab*****", "not kept, the host's GRAPHIC(5): ab   **" },
        { "VARCHAR(%2) CONCAT '!'", "ab   !", "ab !", "ab!", "not kept, the host's GRAPHIC(5): ab   !" },
        { "CAST(%2 AS VARCHAR(9)) CONCAT '!'", "ab!", "ab !", "ab!", "not kept, the host's CHAR and GRAPHIC: ab   !" },
        { "CASE WHEN %2 = 'ab' THEN 1 ELSE 0 END", "1", "1", "1" },
        { "CASE WHEN %2 LIKE 'ab' THEN 1 ELSE 0 END", "0", "0", "1", "not kept, the host's GRAPHIC(5): 0" },
        { "CASE WHEN %2 LIKE 'ab%' THEN 1 ELSE 0 END", "1", "1", "1" },
        { "(SELECT MAX(%2) FROM %1.S) CONCAT '!'", "ab   !", "ab !", "ab!", "not kept, the host's GRAPHIC(5): ab   !" },
        { "(SELECT MIN(%2) FROM %1.S) CONCAT '!'", "ab   !", "ab !", "ab!", "not kept, the host's GRAPHIC(5): ab   !" },
        { "(SELECT LISTAGG(%2, ',') FROM %1.S) CONCAT '!'", "ab   !", "ab !", "ab!",
            "not kept, the host's GRAPHIC(5): ab   !" },
        // HEX gives the bytes of the value's CCSID ("HEX": 37 for CHAR and VARCHAR here).
        { "HEX(%2)", "8182404040", "818240", "8182",
            "not kept, the host's GRAPHIC(5): 00610062002000200020 (CCSID 1200)" },
        { "HEX(%2 CONCAT '_@1Z')", "81824040406D7CF1E9", "8182406D7CF1E9", "81826D7CF1E9",
            "not kept, the host's GRAPHIC(5): the UTF-16 bytes" },
    };
    for (const auto &r : rows) {
        const char *of[] = { "C", "V", "G" };
        const char *want[] = { r.ofChar, r.ofVarchar, r.ofGraphic };
        for (int i = 0; i < 3; ++i) {
            const QString expression = QString::fromLatin1(r.expression)
                                           .replace(QLatin1String("%2"), QLatin1String(of[i]))
                                           .replace(QLatin1String("%1"), m_lib);
            const QString sql = QStringLiteral("SELECT %1 FROM %2.S").arg(expression, m_lib);
            const QString w = QString::fromLatin1(want[i]);
            if (w.startsWith(QLatin1String("SQL"))) {
                EXPECT_FALSE(m_db->exec(sql)) << sql.toStdString();
                EXPECT_TRUE(m_db->lastError().contains(w))
                    << sql.toStdString() << " " << m_db->lastError().toStdString();
                continue;
            }
            EXPECT_EQ(values(sql), QStringList { w }) << sql.toStdString() << " " << m_db->lastError().toStdString();
        }
    }
}

// ORDER BY, the comparison operators, MIN and MAX and an index follow the
// job's sort sequence, *HEX over CCSID 37: every character of the code page,
// the IBM page's own list and the order the host gives '1abc', 'ABD', 'Abc',
// '_x', 'abc' in (lower case, then upper case, then digits), in a VARCHAR and a
// CHAR column, indexed and not.
TEST_F(DevhostStringsTest, StringsOrderByTheJobsSortSequence)
{
    const QString order = QString::fromUtf16(kCcsid37Order);
    ASSERT_TRUE(m_db->execAll({ lib("CREATE TABLE %1.O (K INTEGER, V VARCHAR(20), C CHAR(20))"),
        lib("CREATE TABLE %1.X (K INTEGER, V VARCHAR(20))"), lib("CREATE INDEX %1.XV ON %1.X (V)") }))
        << m_db->lastError().toStdString();
    // The characters in an order of their own (by code point, backwards), each a row.
    QStringList inserts;
    for (int i = order.size() - 1, k = 0; i >= 0; --i) {
        QString c = order.mid(i, 1);
        c.replace(QLatin1Char('\''), QStringLiteral("''"));
        inserts << lib("INSERT INTO %1.O VALUES (%2, '%3', '%3')").arg(++k).arg(c);
    }
    ASSERT_TRUE(m_db->execAll(inserts)) << m_db->lastError().toStdString();
    for (const char *column : { "V", "C" }) {
        SCOPED_TRACE(column);
        QString got;
        for (const QString &v : values(lib("SELECT %2 FROM %1.O ORDER BY %2, K").arg(QLatin1String(column))))
            got += v.isEmpty() ? QString() : v.left(1);
        // The blank row's value is blanks: ' ' first.
        EXPECT_EQ(got, order);
        // MIN and MAX by the same order.
        EXPECT_EQ(
            values(lib("SELECT MIN(%2) CONCAT '|' CONCAT MAX(%2) FROM %1.O WHERE %2 <> ' '").arg(QLatin1String(column)))
                .value(0)
                .remove(QLatin1Char(' ')),
            QString(order.at(1)) + QLatin1Char('|') + order.right(1));
        // Each pair of neighbours compares so.
        const auto pairs
            = m_db->scalar(lib("SELECT COUNT(*) FROM %1.O A JOIN %1.O B ON A.K = B.K + 1 WHERE A.%2 > B.%2")
                               .arg(QLatin1String(column)));
        EXPECT_EQ(pairs.toInt(), 0) << "rows in the reverse order compare greater than the row before them";
    }
    const struct
    {
        QStringList given, sorted;
    } lists[] = {
        { { "1abc", "ABD", "Abc", "_x", "abc" }, { "_x", "abc", "Abc", "ABD", "1abc" } },
        { { "9999", "PIANO-FORTE", "COOP", "0000", "piano-forte", "piano forte", "coop", "co-op", "@@@@" },
            { "@@@@", "co-op", "coop", "piano forte", "piano-forte", "COOP", "PIANO-FORTE", "0000", "9999" } },
    };
    for (const auto &l : lists) {
        ASSERT_TRUE(m_db->exec(lib("DELETE FROM %1.X"))) << m_db->lastError().toStdString();
        int k = 0;
        for (const QString &v : l.given)
            ASSERT_TRUE(m_db->exec(lib("INSERT INTO %1.X VALUES (%2, '%3')").arg(++k).arg(v)))
                << m_db->lastError().toStdString();
        EXPECT_EQ(values(lib("SELECT V FROM %1.X ORDER BY V")), l.sorted);
        QStringList reversed(l.sorted.crbegin(), l.sorted.crend());
        EXPECT_EQ(values(lib("SELECT V FROM %1.X ORDER BY V DESC")), reversed);
        EXPECT_EQ(values(lib("SELECT V FROM %1.X WHERE V > '%2' ORDER BY V").arg(l.sorted.first())), l.sorted.mid(1));
        EXPECT_EQ(values(lib("SELECT MIN(V) FROM %1.X")), l.sorted.mid(0, 1));
        EXPECT_EQ(values(lib("SELECT MAX(V) FROM %1.X")), l.sorted.mid(l.sorted.size() - 1));
        EXPECT_EQ(values(lib("SELECT LISTAGG(V, ',') WITHIN GROUP (ORDER BY V) FROM %1.X")),
            QStringList { l.sorted.join(QLatin1Char(',')) });
    }
    // A character CCSID 37 lacks comes after all of its own (not kept: the host
    // would have stored its substitution character).
    ASSERT_TRUE(m_db->execAll({ lib("DELETE FROM %1.X"), lib("INSERT INTO %1.X VALUES (1, '9'), (2, '€'), (3, 'a')") }))
        << m_db->lastError().toStdString();
    EXPECT_EQ(values(lib("SELECT V FROM %1.X ORDER BY V")), QStringList({ "a", "9", "€" }));
}

// Values equal by the padded comparison are one value wherever the host
// compares: one group, one distinct row, one row of a UNION, one key of a
// unique index or a primary key, in a VARCHAR and a CHAR column.
TEST_F(DevhostStringsTest, ValuesEqualWithTrailingBlanksAreOneValue)
{
    ASSERT_TRUE(m_db->execAll({ lib("CREATE TABLE %1.E (K INTEGER, V VARCHAR(5), C CHAR(5))"),
        lib("INSERT INTO %1.E VALUES (1, 'A', 'A'), (2, 'A ', 'A '), (3, 'A  ', 'A'), (4, 'B', 'B'), (5, ' A', ' "
            "A')") }))
        << m_db->lastError().toStdString();
    for (const char *column : { "V", "C" }) {
        SCOPED_TRACE(column);
        const QString c = QLatin1String(column);
        const struct
        {
            QString sql;
            const char *want;
        } rows[] = {
            { lib("SELECT COUNT(*) FROM (SELECT %2 FROM %1.E GROUP BY %2) G"), "3" },
            { lib("SELECT COUNT(*) FROM (SELECT DISTINCT %2 FROM %1.E) D"), "3" },
            { lib("SELECT COUNT(DISTINCT %2) FROM %1.E"), "3" },
            { lib("SELECT COUNT(*) FROM (SELECT %2 FROM %1.E WHERE K = 1 UNION SELECT %2 FROM %1.E WHERE K = 2) U"),
                "1" },
            { lib("SELECT COUNT(*) FROM %1.E WHERE %2 IN (SELECT %2 FROM %1.E WHERE K = 2)"), "3" },
            { lib("SELECT COUNT(*) FROM %1.E A JOIN %1.E B ON A.%2 = B.%2"), "11" },
            { lib("SELECT SUM(K) FROM %1.E GROUP BY %2 HAVING COUNT(*) = 3"), "6" },
        };
        for (const auto &r : rows)
            EXPECT_EQ(values(r.sql.arg(c)), QStringList { QLatin1String(r.want) })
                << r.sql.arg(c).toStdString() << " " << m_db->lastError().toStdString();
    }
    // A unique key takes 'A' once, with or without blanks (SQL0803).
    for (const char *type : { "VARCHAR(5)", "CHAR(5)" }) {
        for (const char *key : { "PRIMARY KEY", "UNIQUE" }) {
            SCOPED_TRACE(std::string(type) + " " + key);
            ASSERT_TRUE(m_db->execAll({ lib("DROP TABLE IF EXISTS %1.U"),
                lib("CREATE TABLE %1.U (V %2 NOT NULL %3)").arg(QLatin1String(type), QLatin1String(key)),
                lib("INSERT INTO %1.U VALUES ('A')") }))
                << m_db->lastError().toStdString();
            EXPECT_FALSE(m_db->exec(lib("INSERT INTO %1.U VALUES ('A ')")));
            EXPECT_TRUE(m_db->lastError().contains(QLatin1String("SQL0803"))) << m_db->lastError().toStdString();
            EXPECT_TRUE(m_db->exec(lib("INSERT INTO %1.U VALUES (' A')"))) << m_db->lastError().toStdString();
        }
    }
    ASSERT_TRUE(m_db->execAll({ lib("DROP TABLE %1.U"), lib("CREATE TABLE %1.U (V VARCHAR(5))"),
        lib("CREATE UNIQUE INDEX %1.UX ON %1.U (V)"), lib("INSERT INTO %1.U VALUES ('A  ')") }))
        << m_db->lastError().toStdString();
    EXPECT_FALSE(m_db->exec(lib("INSERT INTO %1.U VALUES ('A')")));
    EXPECT_TRUE(m_db->lastError().contains(QLatin1String("SQL0803"))) << m_db->lastError().toStdString();
}

// A VARCHAR looked up by an index finds every row the padded comparison
// finds, the value stored with trailing blanks too: by an index of the
// host's order (a user's, made without naming an operator class) and by one
// of PostgreSQL's own (text_ops, which the equality reaches through its
// support function's range), each read by the index.
TEST_F(DevhostStringsTest, AnIndexedLookupFindsTheValueStoredWithTrailingBlanks)
{
    ASSERT_TRUE(m_db->execAll({ lib("CREATE TABLE %1.I (K INTEGER, V VARCHAR(20), P VARCHAR(20))"),
        lib("INSERT INTO %1.I SELECT N, 'NAME' || N, 'NAME' || N FROM generate_series(1, 3000) N"),
        lib("INSERT INTO %1.I VALUES (-1, 'HAAS ', 'HAAS '), (-2, 'HAAS', 'HAAS'), (-3, 'HAAS  ', 'HAAS  '), "
            "(-4, 'HAAS!', 'HAAS!'), (-5, 'HAA', 'HAA')"),
        lib("CREATE INDEX %1.IV ON %1.I (V)"), lib("CREATE INDEX %1.IP ON %1.I (P text_ops)"), lib("ANALYZE %1.I") }))
        << m_db->lastError().toStdString();
    for (const char *column : { "V", "P" }) {
        for (const char *constant : { "HAAS", "HAAS ", "HAAS   " }) {
            const QString sql = lib("SELECT K FROM %1.I WHERE %2 = '%3' ORDER BY K")
                                    .arg(QLatin1String(column), QLatin1String(constant));
            EXPECT_EQ(values(sql), QStringList({ "-3", "-2", "-1" })) << sql.toStdString();
            QString plan;
            for (const QString &line : values(QStringLiteral("EXPLAIN ") + sql))
                plan += line + QLatin1Char('\n');
            EXPECT_TRUE(plan.contains(QLatin1String("Index"))) << plan.toStdString();
        }
    }
}

// LISTAGG joins a CHAR column's values with their blanks, as the host's
// example in "LISTAGG" gives them (CLERK   ,MANAGER ,...), in the order asked
// and the host's order of the values, with DISTINCT as one value per group.
TEST_F(DevhostStringsTest, ListaggJoinsFixedLengthValuesWithTheirBlanks)
{
    ASSERT_TRUE(m_db->execAll({ lib("CREATE TABLE %1.EMP (K INTEGER, JOB CHAR(8), W VARCHAR(8))"),
        lib("INSERT INTO %1.EMP VALUES (1, 'MANAGER', 'b'), (2, 'CLERK', 'B'), (3, 'CLERK', 'b '), (4, 'ANALYST', "
            "'1')") }))
        << m_db->lastError().toStdString();
    EXPECT_EQ(values(lib("SELECT LISTAGG(JOB, ',') WITHIN GROUP (ORDER BY K) FROM %1.EMP")),
        QStringList { QStringLiteral("MANAGER ,CLERK   ,CLERK   ,ANALYST ") });
    EXPECT_EQ(values(lib("SELECT LISTAGG(DISTINCT JOB, ',') WITHIN GROUP (ORDER BY JOB) FROM %1.EMP")),
        QStringList { QStringLiteral("ANALYST ,CLERK   ,MANAGER ") });
    EXPECT_EQ(values(lib("SELECT LISTAGG(W, ',') WITHIN GROUP (ORDER BY W, K) FROM %1.EMP")),
        QStringList { QStringLiteral("b,b ,B,1") });
    EXPECT_EQ(values(lib("SELECT LISTAGG(DISTINCT W, ',') WITHIN GROUP (ORDER BY W) FROM %1.EMP")).size(), 1);
    EXPECT_EQ(values(lib("SELECT LISTAGG(DISTINCT W, ',') WITHIN GROUP (ORDER BY W) FROM %1.EMP"))
                  .value(0)
                  .split(QLatin1Char(','))
                  .size(),
        3);
}
