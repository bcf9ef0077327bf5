#pragma once
// Huge statements of the shapes the grammar accepts, and a fixture that draws
// them as "Diagram Current" does, for the big-statement tests.
#include "CatalogModel.h"
#include "QueryDiagramFixture.h"
#include "ScopedSession.h"
#include "TreeText.h"
#include "ombPloviksParser.h"
#include "sqlJoin.h"
#include "sqlNestedTE.h"

#include <gtest/gtest.h>

// n items made by item(i), joined by separator.
template <class Item> inline QString listOf(int n, const QString &separator, Item &&item)
{
    QString s;
    s.reserve(n * 16);
    for (int i = 0; i < n; ++i) {
        if (i)
            s += separator;
        s += item(i);
    }
    return s;
}

inline QString valuesRows(int n)
{
    return listOf(n, QStringLiteral(","), [](int i) { return QStringLiteral("(%1, 'r')").arg(i); });
}

inline QString nestedQueries(int depth)
{
    QString s;
    s.reserve(depth * 40);
    for (int i = 0; i < depth; ++i)
        s += QStringLiteral("SELECT * FROM (");
    s += QStringLiteral("SELECT * FROM INNERMOST");
    for (int i = depth; i > 0; --i)
        s += QStringLiteral(") AS Q%1").arg(i);
    return s;
}

inline QString joinChain(int tables)
{
    return QStringLiteral("SELECT * FROM T0") + listOf(tables - 1, QString(), [](int i) {
        return QStringLiteral(" JOIN T%1 ON T%1.K = T%2.K").arg(i + 1).arg(i);
    });
}

class BigStatementTest : public ::testing::Test
{
protected:
    void SetUp() override { CatalogModel::Reset(); }
    void TearDown() override { CatalogModel::Reset(); }

    static std::shared_ptr<ombPloviksParser> parse(const QString &sql)
    {
        auto p = std::make_shared<ombPloviksParser>();
        p->LoadGrammer(StatementDiagram::grammarFile());
        p->DoParse(sql, true);
        return p;
    }
    // The failure "Diagram Current" reports for the statement, or none.
    std::optional<StatementDiagram::Failure> draw(const QString &sql) { return StatementDiagram::draw(sql); }
    // The window's event loop runs after a drawing, as in the program: the diagram's
    // scene indexes its items then (closing a window of unindexed items takes Qt
    // time that grows with the square of their number).
    static void settle() { QCoreApplication::processEvents(); }

    ScopedSession m_session;
    QueryDiagramWindows m_w;
};

// The tables under an element, left to right, as the node commands collect them.
inline QStringList tableNames(const sqlTableAbstractPtr &e)
{
    QList<std::shared_ptr<sqlSimpleTable>> tables;
    frmQueryDiagram::RecurseTables(e, tables);
    QStringList names;
    for (const auto &t : tables)
        names << t->TableName;
    return names;
}
