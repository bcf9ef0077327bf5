#pragma once
#include "sqlBoxThing.h"
#include "sqlTableAbstract.h"

#include <QString>

#include <memory>

namespace ombparser {
class GOLDParser;
class Reduction;
} // namespace ombparser

class sqlJoin;
class sqlNestedTE;
class sqlSimpleTable;

// Turns one SQL statement into the tree of its FROM-clause elements, resolved in
// the catalog model, and lays the tree out as boxes for the query diagram. Keeps
// the number, text and position of the last parse error. One parser per statement.
//
// DoParse raises OmbError: 21121 lexical, 21122 syntax, 21123 internal, 21124 no
// grammar loaded, 21125 comment, 21126 no FROM clause, 21127 a parse tree that
// lacks what the diagram reads. Each sets the LE fields first (21123 excepted).
class ombPloviksParser
{
public:
    using Reduction = ombparser::Reduction;
    using ReductionPtr = std::shared_ptr<Reduction>;

    enum ErrorNumber {
        LexicalError = 21121,
        SyntaxError = 21122,
        InternalError = 21123,
        NotLoadedError = 21124,
        CommentError = 21125,
        NoFromClause = 21126,
        TreeShapeError = 21127,
    };

    ombPloviksParser();
    ~ombPloviksParser();
    ombPloviksParser(const ombPloviksParser &) = delete;
    ombPloviksParser &operator=(const ombPloviksParser &) = delete;

    std::unique_ptr<ombparser::GOLDParser> parser;
    sqlTableAbstractPtr TableAbstract;
    sqlBoxThingPtr BoxThings;
    qint32 LENumber = 0;
    QString LEDescription = QStringLiteral("Ombrix SQL Parser");
    qint32 LELineNum = 0;
    QString LESource;
    QString LEToken;
    QString LEExpected;

    // Loads the compiled grammar table; a file that cannot be read shows up as
    // error 21124 at the next DoParse.
    void LoadGrammer(const QString &vGrammerFile);
    void DoParse(const QString &vParseInput, bool vTrimReductions);

    sqlBoxThingPtr DrawTableJoins(const sqlTableAbstractPtr &Jos);
    sqlBoxThingPtr DrawTableJoinsAux(
        const sqlTableAbstractPtr &Jos, qint32 vDepth, qint32 vLevel, qint32 vHoriz, qint32 &Table_Count);
    void ResolveTableInfo(sqlSimpleTable &sTable);
    QString ParseAllStmtX(const Reduction &Fc);
    QString ParseOnClause(const Reduction &Fc);
    void ParseOnClauseAux(const Reduction &Fc, QString &text);
    qint32 CountUnions(const Reduction &vR);
    bool IsUnion(const Reduction &vR);
    ReductionPtr FindFrom(const Reduction &vR);
    ReductionPtr FindFromAux(const Reduction &vR, bool &Found);

private:
    // The search step; skipWithClause passes over the common table expressions.
    ReductionPtr findFromAux(const Reduction &vR, bool &Found, bool skipWithClause);
    ombparser::GOLDParser &engine();
    [[noreturn]] void raise(qint32 number, const QString &description);
    [[noreturn]] void shapeError(const QString &what);
    static QString headOf(const Reduction &r);
    ReductionPtr reductionAt(const Reduction &r, int k);
    QString textAt(const Reduction &r, int k);
    QString symbolTextAt(const Reduction &r, int k);
    QString namePartAt(const Reduction &r, int k);

    sqlTableAbstractPtr BuildTableExpression(const Reduction &R);
    std::shared_ptr<sqlSimpleTable> BuildSimpleTable(const Reduction &P);
    void BuildJoin(const Reduction &R, sqlJoin &J);
    sqlTableAbstractPtr buildOperand(const Reduction &data, bool joinsAllowed);
    std::shared_ptr<sqlNestedTE> buildNestedOperand(const Reduction &data);
    QString nestedCorrelationName(const Reduction &N);
    qint32 JoinTypeFromKeywords(const Reduction &K);

    bool m_parsing = false;
    int m_unnamed = 0;
};
