/*
 * Rebuilds the FROM clause of a parsed statement as a tree of Element values by walking the
 * parser's reductions against a CgtTables. findFrom locates the reduction below FROM, or inside a
 * subselect. buildTableExpression dispatches on its rule head to simple tables, joins or nested
 * expressions, and buildJoin and operand recurse through the operands. token, reduction and data
 * check the shape of the tree and throw ObjectError naming the rule or symbol, so an unexpected
 * parse shows where it went wrong. m_unnamed is changed inside const methods, so nested
 * expressions without a correlation name keep counting up across every build made by one reader.
 */
#include "FromClauseReader.h"

#include <algorithm>

std::string FromClauseReader::Element::describe() const
{
    switch (kind) {
    case Table: {
        std::string s = host.empty() ? "" : host + ".";
        s += schema.empty() ? "" : schema + ".";
        s += table;
        return correlation.empty() ? s : s + " " + correlation;
    }
    case Join:
        return "J" + std::to_string(joinType) + "(" + (left ? left->describe() : "?") + ", "
            + (right ? right->describe() : "?") + ")";
    case Nested:
        return "N" + correlation + "(" + (inner ? inner->describe() : "-") + ")"; // "-": a query without FROM
    }
    return {};
}

// Throws, rather than indexing past the end, with the text of the rule whose token was missing.
const TableParser::Token &FromClauseReader::token(const Reduction &r, std::size_t k) const
{
    if (k >= r.tokens.size())
        throw ObjectError("no token " + std::to_string(k) + " in " + m_t.ruleText(r.rule));
    return r.tokens[k];
}

const TableParser::Reduction &FromClauseReader::reduction(const Token &t) const
{
    if (!t.reduction)
        throw ObjectError("token " + m_t.name(t.symbol) + " holds text where a reduction is read");
    return *t.reduction;
}

std::string FromClauseReader::data(const Token &t) const
{
    if (t.reduction)
        throw ObjectError("token " + m_t.name(t.symbol) + " holds a reduction where text is read");
    return toUtf8(t.text);
}

std::string FromClauseReader::head(const Reduction &r) const
{
    return "<" + m_t.name(m_t.rules.at(r.rule).head) + ">";
}

// Searches depth-first through nonterminal children. The shared found flag stops the search once a
// subselect or a FROM rule matches, so the first match reached wins. A reduction with no tokens
// never matches, because the checks run inside the loop over its tokens.
std::shared_ptr<TableParser::Reduction> FromClauseReader::findFromAux(const Reduction &r, bool &found) const
{
    std::shared_ptr<Reduction> result;
    for (std::size_t i = 0; i < r.tokens.size(); ++i) {
        if (head(r) == "<SubSelect>") {
            found = true;
            // Within a subselect, token 4's reduction holds the table expressions at its token 1;
            // calling reduction() checks that it is a reduction before it is returned.
            const Token &t = token(reduction(token(r, 4)), 1);
            reduction(t);
            return t.reduction;
        }
        if (!found && m_t.ruleText(r.rule) == "<From Clause> ::= FROM <TableExpressions>") {
            found = true;
            reduction(token(r, 1));
            return token(r, 1).reduction;
        }
        if (!found && m_t.symbols.at(r.tokens[i].symbol).kind == 0)
            result = findFromAux(reduction(r.tokens[i]), found);
    }
    return result;
}

std::shared_ptr<TableParser::Reduction> FromClauseReader::findFrom(const Reduction &r) const
{
    bool found = false;
    return findFromAux(r, found);
}

// Joins the terminal texts depth-first, each after a space: a = b gives " a = b".
std::string FromClauseReader::text(const Reduction &r) const
{
    std::string s;
    for (const Token &t : r.tokens) {
        if (m_t.symbols.at(t.symbol).kind == 1)
            s += " " + toUtf8(t.text);
        else if (t.reduction)
            s += text(*t.reduction);
    }
    return s;
}

std::string FromClauseReader::onClause(const Reduction &f) const
{
    return text(reduction(token(f, 1)));
}

std::shared_ptr<FromClauseReader::Element> FromClauseReader::buildTableExpression(const Reduction &r) const
{
    const std::shared_ptr<Reduction> x = findFrom(r);
    // No FROM, or a head not handled below, gives a null element.
    if (!x)
        return nullptr;
    const std::string h = head(*x);
    if (h == "<Single Table>")
        return buildSimpleTable(*x);
    if (h == "<TableExpressions>" || h == "<TableExpression>" || h == "<Cross Join>") {
        auto j = std::make_shared<Element>();
        j->kind = Element::Join;
        buildJoin(*x, *j);
        return j;
    }
    if (h == "<NestedTableExpression>") {
        auto n = std::make_shared<Element>();
        n->kind = Element::Nested;
        n->inner = buildTableExpression(reduction(token(*x, 1)));
        // The nested query's own text, also when it is the whole FROM clause.
        n->expressionText = text(reduction(token(*x, 1)));
        n->correlation = nestedCorrelation(*x);
        return n;
    }
    return nullptr;
}

// An empty correlation reduction gets "NTE" plus the counter, incremented first, so the first
// unnamed one is NTE1. Two tokens take the name from the second token's reduction; one token gives
// its text directly.
std::string FromClauseReader::nestedCorrelation(const Reduction &n) const
{
    const Reduction &c = reduction(token(n, 3));
    if (c.tokens.empty())
        return "NTE" + std::to_string(++m_unnamed); // written without a correlation name
    if (c.tokens.size() == 2)
        return data(token(reduction(token(c, 1)), 0));
    return data(token(c, 0));
}

// The token count of the name reduction picks the form: 5 gives host, schema and table (tokens 0,
// 2 and 4), 3 gives schema and table, 4 takes only token 0, and any other count reads token 0 as
// plain text.
std::shared_ptr<FromClauseReader::Element> FromClauseReader::buildSimpleTable(const Reduction &p) const
{
    auto e = std::make_shared<Element>();
    e->kind = Element::Table;
    const Reduction &n = reduction(token(p, 0));
    if (head(n) == "<Table Function>") {
        // TABLE(function(...)): the function names the table.
        std::string name = text(reduction(token(n, 2)));
        // The spaces that text() puts before each terminal are removed: " f ( 1 )" becomes "f(1)".
        name.erase(std::remove(name.begin(), name.end(), ' '), name.end());
        e->table = name;
    } else
        switch (n.tokens.size()) {
        case 5:
            e->table = data(token(reduction(token(n, 4)), 0));
            e->schema = data(token(reduction(token(n, 2)), 0));
            e->host = data(token(reduction(token(n, 0)), 0));
            break;
        case 4:
            e->table = data(token(reduction(token(n, 0)), 0));
            break;
        case 3:
            e->table = data(token(reduction(token(n, 2)), 0));
            e->schema = data(token(reduction(token(n, 0)), 0));
            break;
        default:
            e->table = data(token(n, 0));
            break;
        }
    const Reduction &c = reduction(token(p, 1));
    try {
        if (c.tokens.size() == 2)
            e->correlation = data(token(reduction(token(c, 1)), 0));
        else if (c.tokens.size() == 1)
            e->correlation = data(token(c, 0));
    } catch (const ObjectError &) {
        // the diagram ignores errors while reading a table's correlation name
    }
    return e;
}

// Matches on text(), so the nonterminal is seen as "<Exception Side>". An exception keyword
// anywhere gives 5 and a single keyword gives 1. Otherwise the first keyword decides, and token
// count separates the LEFT and RIGHT forms: "LEFT OUTER JOIN" (three tokens) gives 2 and "LEFT
// JOIN" gives 6.
int FromClauseReader::joinTypeFromKeywords(const Reduction &k) const
{
    for (const Token &t : k.tokens) {
        const std::string s = m_t.text(t.symbol);
        if (s == "EXCEPTION" || s == "<Exception Side>")
            return 5;
    }
    if (k.tokens.size() == 1)
        return 1; // plain JOIN is an inner join
    const std::string t0 = m_t.text(token(k, 0).symbol);
    if (t0 == "FULL")
        return 10;
    if (t0 == "LEFT")
        return k.tokens.size() == 3 ? 2 : 6;
    if (t0 == "RIGHT")
        return k.tokens.size() == 3 ? 3 : 7;
    if (t0 == "INNER")
        return 1;
    return 5;
}

// allowExpressions lets a <TableExpressions> operand become a join, and buildJoin sets it only for
// right operands. crossRight turns any other head into a join. A nested operand takes its text
// from its token 1.
std::shared_ptr<FromClauseReader::Element> FromClauseReader::operand(
    const Token &t, bool allowExpressions, bool crossRight) const
{
    const Reduction &d = reduction(t);
    const std::string h = head(d);
    if (h == "<Single Table>")
        return buildSimpleTable(d);
    if (h == "<NestedTableExpression>") {
        auto n = std::make_shared<Element>();
        n->kind = Element::Nested;
        n->inner = buildTableExpression(d);
        n->expressionText = onClause(d);
        n->correlation = nestedCorrelation(d);
        return n;
    }
    if (h == "<TableExpression>" || h == "<Cross Join>" || crossRight
        || (allowExpressions && h == "<TableExpressions>")) {
        auto j = std::make_shared<Element>();
        j->kind = Element::Join;
        buildJoin(d, *j);
        return j;
    }
    return nullptr; // the diagram leaves the operand unset
}

void FromClauseReader::buildJoin(const Reduction &r, Element &j) const
{
    const std::string h = head(r);
    // A six-token rule has its left operand at token 1, keywords at 2, right operand at 3 and on
    // clause at 4. Shorter rules use 0 for the left, 1 for keywords and 3 for the on clause.
    const bool six = r.tokens.size() == 6;
    if (h == "<Cross Join>") {
        j.joinType = 4;
        j.left = operand(token(r, 0), false, false);
        j.right = operand(token(r, 3), false, false);
        return;
    }
    if (h == "<TableExpressions>") {
        // <TableExpressions> gets the same type 4 as <Cross Join> and has no keywords or on clause
        // to read.
        j.joinType = 4;
    } else {
        j.joinType = joinTypeFromKeywords(reduction(token(r, six ? 2 : 1)));
        j.onClause = onClause(reduction(token(r, six ? 4 : 3)));
    }
    if (six) {
        j.left = operand(token(r, 1), false, false);
        j.right = operand(token(r, 3), true, false);
        return;
    }
    j.left = operand(token(r, 0), false, false);
    // After CROSS the right operand is at token 3 instead of 2 and is always built as a join.
    if (m_t.text(token(r, 1).symbol) != "CROSS")
        j.right = operand(token(r, 2), true, false);
    else
        j.right = operand(token(r, 3), true, true);
}
