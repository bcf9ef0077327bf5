#pragma once

#include "CgtTables.h"
#include "TableParser.h"

#include <memory>
#include <stdexcept>
#include <string>

// Reads the FROM-clause tree out of a parse tree exactly the way the statement
// diagram does (FROM search, single tables, joins, nested table expressions, by
// symbol names and token positions), so the grammar is held to the positions the
// diagram reads. Where the diagram would fail with an object error this throws.
class FromClauseReader
{
public:
    struct Element
    {
        enum Kind { Table, Join, Nested } kind = Table;
        std::string host, schema, table, correlation;
        int joinType = 0;
        std::string onClause, expressionText;
        std::shared_ptr<Element> left, right, inner;

        // Compact form: tables "schema.table corr", joins "J<type>(left, right)",
        // nested table expressions "N<corr>(inner)"; "?" marks an operand the diagram
        // leaves unset, "-" a nested query without a FROM clause (VALUES).
        std::string describe() const;
    };

    struct ObjectError : std::runtime_error
    {
        using std::runtime_error::runtime_error;
    };

    explicit FromClauseReader(const CgtTables &tables)
        : m_t(tables)
    {
    }

    std::shared_ptr<Element> build(const TableParser::Reduction &root) const
    {
        m_unnamed = 0;
        return buildTableExpression(root);
    }

    // The head text of a reduction, "<" name ">".
    std::string head(const TableParser::Reduction &r) const;
    // FindFrom: the table-expression reduction of the first FROM clause found; null when none.
    std::shared_ptr<TableParser::Reduction> findFrom(const TableParser::Reduction &r) const;
    // ParseAllStmtX: every terminal after one blank.
    std::string text(const TableParser::Reduction &r) const;

private:
    using Reduction = TableParser::Reduction;
    using Token = TableParser::Token;

    const Token &token(const Reduction &r, std::size_t k) const;
    const Reduction &reduction(const Token &t) const;
    std::string data(const Token &t) const;
    std::shared_ptr<Reduction> findFromAux(const Reduction &r, bool &found) const;
    std::shared_ptr<Element> buildTableExpression(const Reduction &r) const;
    std::shared_ptr<Element> buildSimpleTable(const Reduction &p) const;
    void buildJoin(const Reduction &r, Element &j) const;
    std::shared_ptr<Element> operand(const Token &t, bool allowExpressions, bool crossRight) const;
    std::string nestedCorrelation(const Reduction &n) const;
    int joinTypeFromKeywords(const Reduction &k) const;
    std::string onClause(const Reduction &f) const;

    const CgtTables &m_t;
    mutable int m_unnamed = 0;
};
