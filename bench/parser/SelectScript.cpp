/*
 * Generates a reproducible script of SQL SELECT statements from a splitmix64 stream seeded in the
 * constructor. Make appends statements from NextStatement until the requested length is reached.
 * NextStatement, SubSelect, TableReference, Condition, Predicate and Expression call one another
 * recursively, and the choices they make through Next draw on the one shared m_state, so the text
 * depends only on the seed and the order of calls. A depth argument passed down the recursion
 * narrows the choices to plain columns and literals past depth 2, which bounds the nesting. The
 * arrays below supply the names, operators, joins and words.
 */
#include "SelectScript.h"

#include <array>

namespace {

constexpr std::array kColumns
    = { "EMPNO", "LASTNAME", "FIRSTNME", "WORKDEPT", "SALARY", "BONUS", "COMM", "JOB", "EDLEVEL", "HIREDATE", "PHONENO",
          "DEPTNO", "DEPTNAME", "MGRNO", "PROJNO", "ACSTAFF", "ORDNO", "CUSNO", "QTY", "PRICE", "STATUS" };
constexpr std::array kTables
    = { "EMPLOYEE", "DEPARTMENT", "PROJECT", "EMPPROJACT", "ORDHDR", "ORDLIN", "CUSTMAST", "ITEMMAST" };
constexpr std::array kLibraries = { "CORPDATA", "MYLIB", "PRODLIB", "QGPL" };
constexpr std::array kCorrelations = { "E", "D", "P", "O", "L", "C1", "T2", "X9" };
constexpr std::array kComparisons = { " = ", " <> ", " < ", " > ", " <= ", " >= " };
constexpr std::array kJoins = { " JOIN ", " INNER JOIN ", " LEFT JOIN ", " LEFT OUTER JOIN ", " RIGHT OUTER JOIN ",
    " FULL OUTER JOIN ", " EXCEPTION JOIN ", " LEFT EXCEPTION JOIN " };
// Literal and Predicate put each word between single quotes, so the doubled quote stands for one
// quote inside the string literal.
constexpr std::array kWords = { "IT''S", "D11", "ACME", "SHIPPED", "X%", "%LTD", "2024-02-29", "NORTH WEST" };

// Reduces the index modulo the array size, so any index stays in range; callers already pass
// Next(size), which is below it.
template <class Array> const char *pick(const Array &items, uint32_t index)
{
    return items[index % items.size()];
}

} // namespace

SelectScript::SelectScript(uint64_t seed)
    : m_state(seed)
{
}

// Advances the state by a fixed step and mixes it, returning a value in [0, bound). A bound of 0
// returns 0 rather than dividing by zero, but the state still advances.
uint32_t SelectScript::Next(uint32_t bound)
{
    // splitmix64: small, fast, and the same on every platform.
    uint64_t z = (m_state += 0x9E3779B97F4A7C15ULL);
    z = (z ^ (z >> 30)) * 0xBF58476D1CE4E5B9ULL;
    z = (z ^ (z >> 27)) * 0x94D049BB133111EBULL;
    z ^= z >> 31;
    return bound == 0 ? 0 : static_cast<uint32_t>(z % bound);
}

std::string SelectScript::Gap()
{
    // Of the 40 values only 0 to 3 give something other than one space, so about nine gaps in ten
    // are a single space.
    switch (Next(40)) {
    case 0:
        return "\r\n  ";
    case 1:
        return "\n    ";
    case 2:
        return " /* note " + std::to_string(Next(1000)) + " */ ";
    case 3:
        // The line comment ends in a line break; without it the comment would swallow the rest of
        // the statement.
        return " -- see ticket " + std::to_string(Next(10000)) + "\r\n    ";
    default:
        return " ";
    }
}

std::string SelectScript::Column()
{
    return pick(kColumns, Next(kColumns.size()));
}

std::string SelectScript::QualifiedColumn()
{
    if (Chance(40))
        return std::string(pick(kCorrelations, Next(kCorrelations.size()))) + "." + Column();
    return Column();
}

std::string SelectScript::TableName()
{
    const std::string table = pick(kTables, Next(kTables.size()));
    // Four forms: the bare table, the table qualified with a library by a period or by a slash, or
    // a quoted name with a space and a number.
    switch (Next(4)) {
    case 0:
        return table;
    case 1:
        return std::string(pick(kLibraries, Next(kLibraries.size()))) + "." + table;
    case 2:
        return std::string(pick(kLibraries, Next(kLibraries.size()))) + "/" + table;
    default:
        return "\"" + table + " " + std::to_string(Next(100)) + "\"";
    }
}

std::string SelectScript::Literal()
{
    switch (Next(6)) {
    case 0:
        return std::to_string(Next(100000));
    case 1:
        return std::to_string(Next(1000)) + "." + std::to_string(Next(100));
    case 2:
        return "'" + std::string(pick(kWords, Next(kWords.size()))) + "'";
    case 3:
        return ":HV" + std::to_string(Next(20));
    case 4:
        return "?";
    default:
        // A number in exponent notation, such as 7E3.
        return std::to_string(Next(10)) + "E" + std::to_string(Next(5));
    }
}

std::string SelectScript::Expression(int depth)
{
    // Past depth 2 only cases 0 to 2 can be drawn, a column or a literal, which ends the
    // recursion. For example, parentheses from case 9 go Expression(1), Expression(2),
    // Expression(3), and the third is always a column or a literal.
    const uint32_t kind = depth > 2 ? Next(3) : Next(12);
    switch (kind) {
    case 0:
    case 1:
        return QualifiedColumn();
    case 2:
        return Literal();
    case 3:
        return QualifiedColumn() + " * " + Literal();
    case 4:
        return "COALESCE(" + QualifiedColumn() + ", " + Literal() + ")";
    case 5:
        return "SUBSTR(" + Column() + ", " + std::to_string(1 + Next(9)) + ", " + std::to_string(1 + Next(20)) + ")";
    case 6:
        return "CASE WHEN " + Predicate(depth + 1) + " THEN " + Expression(depth + 1) + " ELSE " + Literal() + " END";
    case 7:
        return "CAST(" + Column() + " AS DECIMAL(" + std::to_string(5 + Next(20)) + ", 2))";
    case 8:
        return "CURRENT DATE - " + std::to_string(1 + Next(90)) + " DAYS";
    case 9:
        return "(" + Expression(depth + 1) + " + " + Expression(depth + 1) + ")";
    case 10:
        return Column() + " || '-' || " + Column();
    default:
        // Passing depth + 2 keeps the subquery's condition shallow: from depth 1 it lands at depth
        // 3 and is a plain comparison.
        return "(SELECT MAX(" + Column() + ") FROM " + TableName() + " WHERE " + Predicate(depth + 2) + ")";
    }
}

std::string SelectScript::Predicate(int depth)
{
    // As in Expression, past depth 2 only the comparisons of cases 0 to 2 remain, so EXISTS and IN
    // subqueries appear only at shallow depth.
    const uint32_t kind = depth > 2 ? Next(3) : Next(9);
    switch (kind) {
    case 0:
    case 1:
        return QualifiedColumn() + pick(kComparisons, Next(kComparisons.size())) + Literal();
    case 2:
        return QualifiedColumn() + " = " + QualifiedColumn();
    case 3:
        return Column() + (Chance(30) ? " NOT" : "") + " BETWEEN " + Literal() + " AND " + Literal();
    case 4:
        return Column() + " IN (" + Literal() + ", " + Literal() + ", " + Literal() + ")";
    case 5:
        return Column() + " LIKE '" + pick(kWords, Next(kWords.size())) + "'";
    case 6:
        return Column() + (Chance(50) ? " IS NULL" : " IS NOT NULL");
    case 7:
        return "EXISTS (SELECT 1 FROM " + TableName() + " WHERE " + Predicate(depth + 2) + ")";
    default:
        return Column() + " IN (SELECT " + Column() + " FROM " + TableName() + " WHERE " + Predicate(depth + 2) + ")";
    }
}

std::string SelectScript::Condition(int depth)
{
    std::string out = Predicate(depth);
    // Zero to three further predicates follow, each joined by AND or OR; some are a parenthesised
    // OR pair one level deeper.
    const uint32_t more = Next(4);
    for (uint32_t i = 0; i < more; ++i) {
        out += Chance(70) ? Gap() + "AND " : Gap() + "OR ";
        out += Chance(15) ? "(" + Predicate(depth + 1) + " OR " + Predicate(depth + 1) + ")" : Predicate(depth);
    }
    return out;
}

std::string SelectScript::SelectItem(int depth)
{
    std::string item = Expression(depth);
    // The alias is a column name with a digit appended, for example SALARY3.
    if (Chance(30))
        item += std::string(" AS ") + pick(kColumns, Next(kColumns.size())) + std::to_string(Next(10));
    return item;
}

std::string SelectScript::TableReference(int depth)
{
    std::string out;
    // A derived table is possible only at depths 0 and 1, which keeps FROM subselects to at most
    // two levels below the statement.
    if (depth < 2 && Chance(10))
        out = "(" + SubSelect(depth + 1) + ") AS Q" + std::to_string(Next(10));
    else
        out = TableName() + (Chance(60) ? std::string(" ") + pick(kCorrelations, Next(kCorrelations.size())) : "");

    // Nested references take at most one join, while the outer reference takes up to three.
    const uint32_t joins = depth > 0 ? Next(2) : Next(4);
    for (uint32_t i = 0; i < joins; ++i) {
        if (Chance(15)) {
            out += " CROSS JOIN " + TableName();
            continue;
        }
        if (Chance(15)) {
            out += ", " + TableName();
            continue;
        }
        out += Gap();
        out += pick(kJoins, Next(kJoins.size()));
        out += TableName() + " " + pick(kCorrelations, Next(kCorrelations.size()));
        out += " ON " + QualifiedColumn() + " = " + QualifiedColumn();
        if (Chance(30))
            out += " AND " + Predicate(depth + 1);
    }
    return out;
}

std::string SelectScript::SubSelect(int depth)
{
    std::string out = "SELECT ";
    if (Chance(10))
        out += "DISTINCT ";
    if (Chance(10)) {
        out += "*";
    } else {
        // Top-level lists have 1 to 8 items, nested ones 1 to 3.
        const uint32_t items = 1 + Next(depth > 0 ? 3 : 8);
        for (uint32_t i = 0; i < items; ++i) {
            if (i > 0)
                out += i % 3 == 0 ? "," + Gap() : ", ";
            out += SelectItem(depth);
        }
    }
    out += Gap() + "FROM " + TableReference(depth);
    if (Chance(70))
        out += Gap() + "WHERE " + Condition(depth);
    if (Chance(20)) {
        out += Gap() + "GROUP BY " + Column() + ", " + Column();
        if (Chance(50))
            out += " HAVING COUNT(*) > " + std::to_string(Next(100));
    }
    return out;
}

std::string SelectScript::NextStatement()
{
    std::string out;
    // Of the ten values, 0 gives a common table expression and 1 gives a union, both with an inner
    // SELECT at depth 1; the other eight give one plain SELECT.
    const uint32_t form = Next(10);
    if (form == 0) {
        out = "WITH W" + std::to_string(Next(10)) + " AS (" + SubSelect(1) + ")" + Gap() + SubSelect(0);
    } else if (form == 1) {
        out = SubSelect(0) + Gap() + (Chance(50) ? "UNION ALL " : "UNION ") + SubSelect(1);
    } else {
        out = SubSelect(0);
    }
    if (Chance(40))
        out += Gap() + "ORDER BY " + Column() + (Chance(50) ? " DESC" : "") + ", " + std::to_string(1 + Next(3));
    if (Chance(15))
        out += " FETCH FIRST " + std::to_string(1 + Next(500)) + " ROWS ONLY";
    return out;
}

std::u16string SelectScript::Make(std::size_t minChars)
{
    std::u16string script;
    script.reserve(minChars + 4096);
    // The loop stops only once the length reaches minChars, so the script overshoots by up to one
    // statement, and the extra 4096 reserved leaves room for that. With one seed the statements
    // come in the same order, so a shorter script is the start of a longer one.
    while (script.size() < minChars) {
        const std::string statement = NextStatement() + (Chance(50) ? ";\r\n" : ";\n");
        // Every character made here is ASCII.
        script.append(statement.begin(), statement.end());
    }
    return script;
}
