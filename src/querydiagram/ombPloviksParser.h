#pragma once
#include "sqlBoxThing.h"
#include "sqlTableAbstract.h"

#include <QString>

#include <memory>
#include <unordered_map>
#include <vector>

namespace ombparser {
class GOLDParser;
class Reduction;
} // namespace ombparser

class IBoxTreeControl;
class sqlJoin;
class sqlNestedTE;
class sqlSimpleTable;

// Turns one SQL statement into the tree of its FROM-clause elements, resolved in
// the catalog model, and lays the tree out as boxes for the query diagram. Keeps
// the number, text and position of the last parse error. One parser per statement.
//
// Statements may be huge (tens of thousands of VALUES rows, joined tables, ANDed
// terms or nested queries): every walk of the parse tree, the element tree and the
// box tree loops over an explicit stack, and the texts of nested queries share one
// copy of the statement's text.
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

    // Walks a box tree in drawing order and hands each box to the control: the
    // query diagram window draws its nodes this way.
    static void DrawBoxTreeOnControl(const sqlBoxThingPtr &box, IBoxTreeControl &control);

    // The longest text a join box carries (bName, CorrelationName): they name every
    // table below the join and would grow with the square of a long join chain.
    static constexpr qsizetype BoxTextLimit = 512;

private:
    friend struct ombPloviksParserProbe;
    struct BuildStep;
    using BuildSteps = std::vector<BuildStep>;
    struct TextRange
    {
        std::size_t text;
        qsizetype from;
        qsizetype length;
    };

    // The search; skipWithClause passes over the common table expressions.
    ReductionPtr findFrom(const Reduction &vR, bool &Found, bool skipWithClause);
    ombparser::GOLDParser &engine();
    [[noreturn]] void raise(qint32 number, const QString &description);
    [[noreturn]] void shapeError(const QString &what);
    static QString headOf(const Reduction &r);
    ReductionPtr reductionAt(const Reduction &r, int k);
    QString textAt(const Reduction &r, int k);
    QString symbolTextAt(const Reduction &r, int k);
    QString namePartAt(const Reduction &r, int k);

    // The builders make an element at once and leave its operands as steps, which
    // runSteps works off: no recursion however deep the FROM clause nests.
    sqlTableAbstractPtr BuildTableExpression(const Reduction &R);
    std::shared_ptr<sqlSimpleTable> BuildSimpleTable(const Reduction &P);
    void BuildJoin(const Reduction &R, sqlJoin &J);
    std::shared_ptr<sqlNestedTE> BuildNestedTableExpression(const Reduction &N);
    qint32 JoinTypeFromKeywords(const Reduction &K);
    sqlTableAbstractPtr expressionShell(const Reduction &R, BuildSteps &steps);
    sqlTableAbstractPtr operandShell(const Reduction &data, bool joinsAllowed, BuildSteps &steps);
    void joinShell(const Reduction &R, sqlJoin &J, BuildSteps &steps);
    std::shared_ptr<sqlNestedTE> nestedShell(const Reduction &N, BuildSteps &steps);
    void runSteps(BuildSteps &steps);
    QString nestedCorrelationName(const Reduction &N);

    // The text of a reduction as a part of a text shared by the statement's elements.
    TextRange sharedText(const Reduction &r);
    void indexText(const Reduction &top);

    bool m_parsing = false;
    int m_unnamed = 0;
    // While a tree is built: its root, the texts made of it and where each reduction's text lies.
    ReductionPtr m_textRoot;
    std::vector<std::shared_ptr<const QString>> m_texts;
    std::unordered_map<const Reduction *, TextRange> m_textRanges;
};
