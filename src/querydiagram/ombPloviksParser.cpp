/*
 * Parses one SQL statement with a GOLD parser engine, finds its FROM clause and builds from it a
 * tree of table elements: simple tables, joins and nested table expressions. DoParse drives the
 * engine. Once the statement is accepted, it builds the element tree and lays it out as positioned
 * boxes with DrawTableJoins; only then are both stored in TableAbstract and BoxThings. Errors are
 * kept in the LE fields and thrown as OmbError through raise. The walks over the parse tree,
 * elements and boxes use explicit stacks, and DrawBoxTreeOnControl replays the boxes to a drawing
 * control in drawing order.
 */
#include "ombPloviksParser.h"

#include "CatalogModel.h"
#include "IBoxTreeControl.h"
#include "LibDef.h"
#include "sqlJoin.h"
#include "sqlNestedTE.h"
#include "sqlSimpleTable.h"

#include <ombDB2Parser/GOLDParser.h>
#include <ombRuntime/OmbError.h>

#include <QCoreApplication>
#include <QFile>

#include <utility>

using namespace ombparser;

namespace {

// The engine's strings are UTF-16; this makes QStrings of them.
QString qs(const std::u16string &s)
{
    return QString::fromStdU16String(s);
}

// The exact text of the rule whose reduction is a FROM clause. findFrom compares rule texts
// against it and then takes token 1, the table expressions.
const QString FromClauseRule = QStringLiteral("<From Clause> ::= FROM <TableExpressions>");
const QString ParserSource = QStringLiteral("Ombrix SQL Parser");

// The tokenizer calls back once per character; the window loop runs every so often.
constexpr int YieldEvery = 4096;

} // namespace

ombPloviksParser::ombPloviksParser() = default;
ombPloviksParser::~ombPloviksParser() = default;

// The engine is made on first use and reused by later calls, so a grammar loaded into it stays
// loaded.
GOLDParser &ombPloviksParser::engine()
{
    if (!parser) {
        parser = std::make_unique<GOLDParser>();
        // The count lives in the closure, so it runs on across every parse by this engine, and
        // every 4096th call processes pending events. Those events can reach DoParse again, which
        // the m_parsing flag turns away.
        parser->SetYieldCallback([n = 0]() mutable {
            if (++n % YieldEvery == 0)
                QCoreApplication::processEvents();
        });
    }
    return *parser;
}

// The file name is passed in the platform's file-name encoding. This must run before parsing;
// otherwise the engine answers with gpMsgNotLoadedError and DoParse raises NotLoadedError.
void ombPloviksParser::LoadGrammer(const QString &vGrammerFile)
{
    engine().LoadCompiledGrammar(QFile::encodeName(vGrammerFile).toStdString());
}

// Never returns. The error cases of the switch in DoParse have no break because of that.
void ombPloviksParser::raise(qint32 number, const QString &description)
{
    LENumber = number;
    LEDescription = description;
    throw OmbError(LENumber, LESource, LEDescription);
}

void ombPloviksParser::shapeError(const QString &what)
{
    raise(TreeShapeError, QStringLiteral("The statement's parse tree lacks what the diagram reads: ") + what);
}

// A second call while a parse is running, for instance from the events processed during
// tokenizing, is refused with an InternalError.
void ombPloviksParser::DoParse(const QString &vParseInput, bool vTrimReductions)
{
    if (m_parsing)
        throw OmbError(InternalError, ParserSource, QStringLiteral("A statement is already being parsed."));
    struct Guard
    {
        bool &flag;
        ~Guard() { flag = false; }
    } guard { m_parsing };
    m_parsing = true;

    GOLDParser &e = engine();
    e.OpenTextString(vParseInput.toStdU16String());
    e.SetTrimReductions(vTrimReductions);
    qint16 counter = 0;
    while (true) {
        const GPMessageConstants m = e.Parse();
        const QString line = QString::number(e.CurrentLineNumber());
        switch (m) {
        case gpMsgReduction:
            // Reductions are tagged 1, 2, 3 in order. The count wraps through unsigned arithmetic,
            // so the tag after 32767 is -32768 rather than an overflow.
            counter = qint16(quint16(counter) + 1);
            if (const auto r = e.CurrentReduction())
                r->SetTag(counter);
            break;
        case gpMsgAccept: {
            const auto root = e.CurrentReduction();
            if (!root)
                shapeError(QStringLiteral("no parse tree"));
            // Unnamed nested expressions are numbered again from NTE1 in each statement.
            m_unnamed = 0;
            // Drops the statement text and its per-reduction ranges whether the building succeeds
            // or throws. The nested expressions keep their own share of the text.
            struct TextsDropped
            {
                ombPloviksParser &p;
                ~TextsDropped()
                {
                    // The elements keep what they share of the texts; the tree goes.
                    p.m_textRoot.reset();
                    p.m_texts.clear();
                    p.m_textRanges.clear();
                }
            } textsDropped { *this };
            // With the root set, sharedText indexes the whole statement's text the first time a
            // nested query needs it.
            m_textRoot = root;
            sqlTableAbstractPtr tree = BuildTableExpression(*root);
            if (!tree)
                raise(NoFromClause,
                    QStringLiteral("No FROM clause: the statement names no table to draw. Line: ") + line);
            sqlBoxThingPtr boxes = DrawTableJoins(tree);
            // The results are replaced only after both steps have succeeded, so a failed parse
            // leaves the previous trees in place.
            TableAbstract = std::move(tree);
            BoxThings = std::move(boxes);
            return;
        }
        case gpMsgNotLoadedError:
            raise(NotLoadedError, QStringLiteral("Compiled Gramar Table not loaded"));
        case gpMsgLexicalError: {
            const auto t = e.CurrentToken();
            const QString data = t ? qs(t->DataText()) : QString();
            LEToken = data;
            LELineNum = e.CurrentLineNumber();
            raise(LexicalError,
                QStringLiteral("Lexical Error. Line ") + line
                    + QStringLiteral(": Lexical Error: Cannot recognize token: ") + data);
        }
        case gpMsgSyntaxError: {
            QString expected;
            // Lists the names of the tokens the engine could take at this point, each preceded by
            // a space.
            for (int16_t i = 0; i < e.TokenCount(); ++i)
                expected += QLatin1Char(' ') + qs(e.Tokens(i)->Name());
            const auto t = e.CurrentToken();
            LEToken = t ? qs(t->DataText()) : QString();
            LEExpected = expected;
            LELineNum = e.CurrentLineNumber();
            raise(SyntaxError,
                QStringLiteral("Syntax Error. Token ") + (t ? qs(t->Text()) : QString())
                    + QStringLiteral(" found. Expecting the following tokens: ") + expected.trimmed()
                    + QStringLiteral(" line: ") + line);
        }
        case gpMsgCommentError:
            LELineNum = e.CurrentLineNumber();
            raise(CommentError, QStringLiteral("Comment Error. Unexpected end of file at line: ") + line);
        case gpMsgInternalError:
            // Thrown directly, so unlike the other errors it leaves the LE fields as they were.
            throw OmbError(InternalError, ParserSource,
                QStringLiteral("Internal Error. Something is horribly wrong. Line: ") + line);
        // Any other message means parsing goes on.
        default:
            break;
        }
    }
}

// ---- reading the tree ------------------------------------------------------

QString ombPloviksParser::headOf(const Reduction &r)
{
    // Empty when the reduction has no rule or the rule has no head symbol.
    const auto rule = r.ParentRule();
    if (!rule || !rule->RuleNonterminal())
        return QString();
    return qs(rule->RuleNonterminal()->Text());
}

ombPloviksParser::ReductionPtr ombPloviksParser::reductionAt(const Reduction &r, int k)
{
    // Both reductionAt and textAt raise a tree-shape error when token k is missing or not of the
    // kind asked for; the error names k and the reduction's head.
    const auto t = r.Tokens(int16_t(k));
    if (!t)
        shapeError(QStringLiteral("token %1 of %2").arg(k).arg(headOf(r)));
    ReductionPtr d = t->DataReduction();
    if (!d)
        shapeError(QStringLiteral("a text at token %1 of %2").arg(k).arg(headOf(r)));
    return d;
}

QString ombPloviksParser::textAt(const Reduction &r, int k)
{
    const auto t = r.Tokens(int16_t(k));
    if (!t)
        shapeError(QStringLiteral("token %1 of %2").arg(k).arg(headOf(r)));
    if (t->DataReduction())
        shapeError(QStringLiteral("a reduction at token %1 of %2").arg(k).arg(headOf(r)));
    return qs(t->DataText());
}

// Returns the symbol's name rather than the source text, and never raises; it is empty when the
// token is missing.
QString ombPloviksParser::symbolTextAt(const Reduction &r, int k)
{
    const auto t = r.Tokens(int16_t(k));
    return t ? qs(t->Text()) : QString();
}

QString ombPloviksParser::namePartAt(const Reduction &r, int k)
{
    // The text of the first token of the reduction at token k, such as one part of a qualified
    // name.
    return textAt(*reductionAt(r, k), 0);
}

namespace {

// One reduction under way in a walk of the terminals: the next token to look at
// and where its text began.
struct TextFrame
{
    const Reduction *reduction;
    int16_t next;
    // The text's length when this frame was pushed, so the reduction's range starts at the space
    // before its first terminal.
    qsizetype from;
};

// Appends " " and the data of every terminal under top, in token order; calls
// done(reduction, from) as each reduction's text is complete.
template <class Done> void walkTerminals(const Reduction &top, QString &text, Done &&done)
{
    // Example: a reduction over the terminals a = b appends " a = b". done is called for each
    // reduction after all of its tokens are read, so inner reductions finish before outer ones.
    std::vector<TextFrame> stack { { &top, 0, text.size() } };
    while (!stack.empty()) {
        TextFrame &f = stack.back();
        if (f.next >= f.reduction->TokenCount()) {
            done(f.reduction, f.from);
            stack.pop_back();
            continue;
        }
        const auto t = f.reduction->Tokens(f.next++);
        // Missing tokens are skipped.
        if (!t)
            continue;
        if (t->Kind() == SymbolTypeTerminal) {
            text += QLatin1Char(' ');
            text += qs(t->DataText());
        } else if (const auto d = t->DataReduction()) {
            // The tree is alive as long as top is: a plain pointer is enough.
            stack.push_back({ d.get(), 0, text.size() });
        }
    }
}

} // namespace

void ombPloviksParser::ParseOnClauseAux(const Reduction &Fc, QString &text)
{
    // Appends the text without recording any ranges.
    walkTerminals(Fc, text, [](const Reduction *, qsizetype) {});
}

QString ombPloviksParser::ParseAllStmtX(const Reduction &Fc)
{
    // Starts from a fresh string, so the result begins with a space.
    QString s;
    ParseOnClauseAux(Fc, s);
    return s;
}

QString ombPloviksParser::ParseOnClause(const Reduction &Fc)
{
    // The clause's text is taken from the reduction at token 1 of Fc.
    return ParseAllStmtX(*reductionAt(Fc, 1));
}

// The new text's index in m_texts is known before the walk, so each reduction under top is
// recorded with that index and its offset and length in the text.
void ombPloviksParser::indexText(const Reduction &top)
{
    auto text = std::make_shared<QString>();
    const std::size_t number = m_texts.size();
    walkTerminals(top, *text, [this, &text, number](const Reduction *r, qsizetype from) {
        m_textRanges[r] = { number, from, text->size() - from };
    });
    // The text is kept for the nested expressions, so its spare capacity is freed.
    text->squeeze();
    m_texts.push_back(std::move(text));
}

ombPloviksParser::TextRange ombPloviksParser::sharedText(const Reduction &r)
{
    // The whole statement's text is made once, at the first nested query, and every
    // nested query's text is a part of it; a reduction outside that tree (a builder
    // called on its own) gets a text of its own.
    if (m_textRoot && m_texts.empty())
        indexText(*m_textRoot);
    auto it = m_textRanges.find(&r);
    if (it == m_textRanges.end()) {
        indexText(r);
        // indexText(r) records r itself, so this second lookup finds it.
        it = m_textRanges.find(&r);
    }
    return it->second;
}

// A statement is a union when the reduction at token 1 of its token 0 has tokens.
bool ombPloviksParser::IsUnion(const Reduction &vR)
{
    return reductionAt(*reductionAt(vR, 0), 1)->TokenCount() > 0;
}

// Counts along a chain: each non-empty link counts one, and the next link is token 1 of its token
// 1. A chain of two non-empty links followed by an empty one gives 2.
qint32 ombPloviksParser::CountUnions(const Reduction &vR)
{
    ReductionPtr u = reductionAt(*reductionAt(vR, 0), 1);
    qint32 count = 0;
    while (u->TokenCount() > 0) {
        ++count;
        u = reductionAt(*reductionAt(*u, 1), 1);
    }
    return count;
}

ombPloviksParser::ReductionPtr ombPloviksParser::FindFromAux(const Reduction &vR, bool &Found)
{
    // Unlike FindFrom, this also searches inside a WITH clause.
    return findFrom(vR, Found, false);
}

// Found is shared with the caller. A search started with it already true returns nullptr at once,
// and the first hit sets it.
ombPloviksParser::ReductionPtr ombPloviksParser::findFrom(const Reduction &vR, bool &Found, bool skipWithClause)
{
    // Depth first in token order, the first hit ends the search: a stack of the
    // reductions still to look at, the next one on top.
    if (Found)
        return nullptr;
    std::vector<const Reduction *> pending { &vR };
    std::vector<ReductionPtr> children;
    while (!pending.empty()) {
        const Reduction &r = *pending.back();
        pending.pop_back();
        if (r.TokenCount() == 0)
            continue;
        // A <SubSelect> yields token 1 of its token 4 and a FROM clause yields its token 1; either
        // ends the search.
        if (headOf(r) == QLatin1String("<SubSelect>")) {
            Found = true;
            return reductionAt(*reductionAt(r, 4), 1);
        }
        if (r.ParentRule() && qs(r.ParentRule()->Text()) == FromClauseRule) {
            Found = true;
            return reductionAt(r, 1);
        }
        children.clear();
        // Terminals and tokens without a reduction are not looked into. With skipWithClause set, a
        // <With Clause> subtree is skipped as well.
        for (int16_t i = 0; i < r.TokenCount(); ++i) {
            const auto t = r.Tokens(i);
            if (!t || t->Kind() != SymbolTypeNonterminal)
                continue;
            if (auto d = t->DataReduction()) {
                if (skipWithClause && headOf(*d) == QLatin1String("<With Clause>"))
                    continue;
                children.push_back(std::move(d));
            }
        }
        // Children are pushed in reverse so the first child is on top and searched first.
        for (auto c = children.rbegin(); c != children.rend(); ++c)
            pending.push_back(c->get());
    }
    return nullptr;
}

ombPloviksParser::ReductionPtr ombPloviksParser::FindFrom(const Reduction &vR)
{
    // A statement that starts with WITH is drawn from its own full select: the
    // common table expressions are only what it refers to. A full select without a
    // FROM clause (VALUES) has nothing to draw, with or without them.
    bool found = false;
    return findFrom(vR, found, true);
}

// ---- building the element tree ---------------------------------------------

// An operand or inner tree still to build, and where it goes.
struct ombPloviksParser::BuildStep
{
    // What a step builds: Expression is a nested query's whole expression, found through FindFrom.
    // Operand may not be a comma list; JoinOperand may be one. CrossRight is the right side of a
    // CROSS join, which falls back to a join built from the same reduction.
    enum Kind { Expression, Operand, JoinOperand, CrossRight };
    Kind kind;
    ReductionPtr reduction;
    // The element field the result goes into. Its owner is already in the tree when the step is
    // queued.
    sqlTableAbstractPtr *slot;
};

void ombPloviksParser::runSteps(BuildSteps &steps)
{
    // Last in, first out: an element's operands are built before the steps below
    // them, so tables are met left to right as written.
    while (!steps.empty()) {
        const BuildStep step = std::move(steps.back());
        steps.pop_back();
        switch (step.kind) {
        case BuildStep::Expression:
            *step.slot = expressionShell(*step.reduction, steps);
            break;
        case BuildStep::Operand:
            *step.slot = operandShell(*step.reduction, false, steps);
            break;
        case BuildStep::JoinOperand:
            *step.slot = operandShell(*step.reduction, true, steps);
            break;
        case BuildStep::CrossRight:
            *step.slot = operandShell(*step.reduction, true, steps);
            // An operand head that operandShell does not know is read as a join in its own right.
            if (!*step.slot) {
                auto j = std::make_shared<sqlJoin>();
                joinShell(*step.reduction, *j, steps);
                *step.slot = std::move(j);
            }
            break;
        }
    }
}

// The shells build each element at once and queue what lies under it; runSteps then fills the
// queued slots.
sqlTableAbstractPtr ombPloviksParser::BuildTableExpression(const Reduction &R)
{
    BuildSteps steps;
    sqlTableAbstractPtr result = expressionShell(R, steps);
    runSteps(steps);
    return result;
}

void ombPloviksParser::BuildJoin(const Reduction &R, sqlJoin &J)
{
    BuildSteps steps;
    joinShell(R, J, steps);
    runSteps(steps);
}

std::shared_ptr<sqlNestedTE> ombPloviksParser::BuildNestedTableExpression(const Reduction &N)
{
    BuildSteps steps;
    auto n = nestedShell(N, steps);
    runSteps(steps);
    return n;
}

sqlTableAbstractPtr ombPloviksParser::expressionShell(const Reduction &R, BuildSteps &steps)
{
    const ReductionPtr x = FindFrom(R);
    // No FROM clause, or a head that none of the cases know, gives nullptr.
    if (!x)
        return nullptr;
    const QString h = headOf(*x);
    if (h == QLatin1String("<Single Table>"))
        return BuildSimpleTable(*x);
    if (h == QLatin1String("<TableExpressions>") || h == QLatin1String("<TableExpression>")
        || h == QLatin1String("<Cross Join>")) {
        auto j = std::make_shared<sqlJoin>();
        joinShell(*x, *j, steps);
        return j;
    }
    if (h == QLatin1String("<NestedTableExpression>"))
        return nestedShell(*x, steps);
    return nullptr;
}

std::shared_ptr<sqlNestedTE> ombPloviksParser::nestedShell(const Reduction &N, BuildSteps &steps)
{
    auto n = std::make_shared<sqlNestedTE>();
    ReductionPtr query = reductionAt(N, 1);
    // The nested query's own text, also when it is the whole FROM clause.
    const TextRange text = sharedText(*query);
    // The nested expression gets the shared text with its offset and length, not a copy of its
    // own.
    n->setExpressionText(m_texts[text.text], text.from, text.length);
    n->setCorrelationName(nestedCorrelationName(N));
    // The inner expression is built later, into n->TableExpression.
    steps.push_back({ BuildStep::Expression, std::move(query), &n->TableExpression });
    return n;
}

QString ombPloviksParser::nestedCorrelationName(const Reduction &N)
{
    const ReductionPtr c = reductionAt(N, 3);
    // Zero tokens give the next NTE number, e.g. "NTE3" for the third unnamed expression. Two
    // tokens give the name part of token 1, and any other count gives token 0's text.
    if (c->TokenCount() == 0)
        return QStringLiteral("NTE%1").arg(++m_unnamed); // written without a correlation name
    if (c->TokenCount() == 2)
        return namePartAt(*c, 1);
    return textAt(*c, 0);
}

std::shared_ptr<sqlSimpleTable> ombPloviksParser::BuildSimpleTable(const Reduction &P)
{
    auto t = std::make_shared<sqlSimpleTable>();
    const ReductionPtr n = reductionAt(P, 0);
    // For a table function, the spaces put in by the terminal walk are removed, so " F ( 1 )"
    // becomes "F(1)".
    if (headOf(*n) == QLatin1String("<Table Function>")) {
        // TABLE(function(...)): the function names the box.
        t->TableName = ParseAllStmtX(*reductionAt(*n, 2)).remove(QLatin1Char(' '));
    } else {
        // Qualified names by token count: 5 gives host, schema and table at tokens 0, 2 and 4; 3
        // gives schema and table at 0 and 2; 4 takes the table from token 0; any other count takes
        // token 0's text.
        switch (n->TokenCount()) {
        case 5:
            t->TableName = namePartAt(*n, 4);
            t->Schema = namePartAt(*n, 2);
            t->Host = namePartAt(*n, 0);
            break;
        case 4:
            t->TableName = namePartAt(*n, 0);
            break;
        case 3:
            t->TableName = namePartAt(*n, 2);
            t->Schema = namePartAt(*n, 0);
            break;
        default:
            t->TableName = textAt(*n, 0);
            break;
        }
    }
    t->setName(t->TableName);
    // reductionAt records a shape error in the LE fields before throwing. So they are saved here
    // and put back when a correlation clause of another shape is passed over.
    const qint32 number = LENumber;
    const QString description = LEDescription;
    try {
        const ReductionPtr c = reductionAt(P, 1);
        if (c->TokenCount() == 2)
            t->setCorrelationName(namePartAt(*c, 1));
        else if (c->TokenCount() == 1)
            t->setCorrelationName(textAt(*c, 0));
    } catch (const OmbError &) {
        // A correlation clause of another shape leaves the table without one.
        LENumber = number;
        LEDescription = description;
    }
    ResolveTableInfo(*t);
    return t;
}

// Sets CatalogueData only when both the library and the table are found, by upper-cased names;
// with no schema, the first library is used. A missing library or any exception leaves the table
// without catalogue data.
void ombPloviksParser::ResolveTableInfo(sqlSimpleTable &sTable)
{
    sTable.CatalogueData = false;
    sTable.MyTableDef.reset();
    const QString s = sTable.Schema.toUpper();
    const QString t = sTable.TableName.toUpper();
    try {
        LibraryCollection &libraries = GetLibraries();
        // Looked up, never created: an unknown schema registers no library.
        const LibDefPtr lib = s.isEmpty() ? libraries.Item(1) : libraries.Item(s);
        if (!lib)
            return;
        if (TableDefPtr d = lib->Table(t)) {
            sTable.MyTableDef = std::move(d);
            sTable.CatalogueData = true;
        }
    } catch (const std::exception &) {
        sTable.CatalogueData = false;
        sTable.MyTableDef.reset();
    }
}

qint32 ombPloviksParser::JoinTypeFromKeywords(const Reduction &K)
{
    // Any EXCEPTION keyword or exception-side symbol makes an exception join, whatever else is
    // written.
    bool exception = false;
    for (int16_t i = 0; i < K.TokenCount(); ++i) {
        const QString s = symbolTextAt(K, i);
        exception |= s == QLatin1String("EXCEPTION") || s == QLatin1String("<Exception Side>");
    }
    if (exception)
        return sqlJoin::ExceptionJoin;
    const QString first = symbolTextAt(K, 0);
    if (K.TokenCount() == 1)
        return sqlJoin::InnerJoin; // plain JOIN
    // For LEFT and RIGHT, three tokens give the outer kind and any other count the plain kind. An
    // unknown first keyword falls back to an exception join.
    if (first == QLatin1String("LEFT"))
        return K.TokenCount() == 3 ? sqlJoin::LeftOuterJoin : sqlJoin::LeftJoin;
    if (first == QLatin1String("RIGHT"))
        return K.TokenCount() == 3 ? sqlJoin::RightOuterJoin : sqlJoin::RightJoin;
    if (first == QLatin1String("INNER"))
        return sqlJoin::InnerJoin;
    if (first == QLatin1String("FULL"))
        return sqlJoin::FullOuterJoin;
    return sqlJoin::ExceptionJoin;
}

// joinsAllowed decides whether a comma list (<TableExpressions>) is taken as an operand. An
// unknown head gives nullptr and leaves the slot empty.
sqlTableAbstractPtr ombPloviksParser::operandShell(const Reduction &data, bool joinsAllowed, BuildSteps &steps)
{
    const QString h = headOf(data);
    if (h == QLatin1String("<Single Table>"))
        return BuildSimpleTable(data);
    if (h == QLatin1String("<NestedTableExpression>"))
        return nestedShell(data, steps);
    if (h == QLatin1String("<TableExpression>") || h == QLatin1String("<Cross Join>")
        || (joinsAllowed && h == QLatin1String("<TableExpressions>"))) {
        auto j = std::make_shared<sqlJoin>();
        joinShell(data, *j, steps);
        return j;
    }
    return nullptr;
}

void ombPloviksParser::joinShell(const Reduction &R, sqlJoin &J, BuildSteps &steps)
{
    // Steps are pushed right operand first, so that the left one is built first.
    const auto operands = [&](BuildStep::Kind leftKind, int left, BuildStep::Kind rightKind, int right) {
        ReductionPtr l = reductionAt(R, left);
        ReductionPtr r = reductionAt(R, right);
        steps.push_back({ rightKind, std::move(r), &J.Right });
        steps.push_back({ leftKind, std::move(l), &J.Left });
    };
    // The six-token form has its left operand at 1, keywords at 2, right operand at 3 and ON
    // clause at 4. The shorter forms have the left operand at 0, keywords at 1 and ON clause at 3.
    const bool six = R.TokenCount() == 6;
    if (headOf(R) == QLatin1String("<Cross Join>")) {
        // <left> CROSS JOIN <right>, nested to the left like the other joins.
        J.setJoinType(sqlJoin::CrossJoin);
        operands(BuildStep::Operand, 0, BuildStep::Operand, 3);
        return;
    }
    // A comma list is a cross join with no keywords and no ON clause.
    if (headOf(R) == QLatin1String("<TableExpressions>")) {
        J.setJoinType(sqlJoin::CrossJoin);
    } else {
        J.setJoinType(JoinTypeFromKeywords(*reductionAt(R, six ? 2 : 1)));
        J.OnClause = ParseOnClause(*reductionAt(R, six ? 4 : 3));
    }
    // Without six tokens, the right operand is token 2, unless token 1 is CROSS, in which case it
    // is token 3.
    if (six)
        operands(BuildStep::Operand, 1, BuildStep::JoinOperand, 3);
    else if (symbolTextAt(R, 1) != QLatin1String("CROSS"))
        operands(BuildStep::Operand, 0, BuildStep::JoinOperand, 2);
    else
        operands(BuildStep::Operand, 0, BuildStep::CrossRight, 3);
}

// ---- layout ------------------------------------------------------------------

namespace {

QString limited(QString text)
{
    // A longer text is cut to one character less than the limit and ended with an ellipsis, so it
    // comes out exactly BoxTextLimit long.
    if (text.size() > ombPloviksParser::BoxTextLimit) {
        text.truncate(ombPloviksParser::BoxTextLimit - 1);
        text += QChar(0x2026); // an ellipsis
    }
    return text;
}

} // namespace

sqlBoxThingPtr ombPloviksParser::DrawTableJoins(const sqlTableAbstractPtr &Jos)
{
    qint32 count = 0;
    // Starts at level 1, left edge 0 and a table count of 0, so tables are numbered from 1. A null
    // tree gives no box.
    return DrawTableJoinsAux(Jos, Jos ? Jos->Depth() : 0, 1, 0, count);
}

sqlBoxThingPtr ombPloviksParser::DrawTableJoinsAux(
    const sqlTableAbstractPtr &Jos, qint32 vDepth, qint32 vLevel, qint32 vHoriz, qint32 &Table_Count)
{
    // One element's box at a time: a frame is an element under way, its phase says
    // which of its operands is done. The RightMost of each finished box is kept, so
    // no box is measured twice.
    struct Frame
    {
        sqlTableAbstractPtr element;
        qint32 level;
        qint32 horiz;
        sqlBoxThingPtr *slot;
        int phase;
    };
    std::unordered_map<const sqlBoxThing *, qint32> rightMost;
    // at() requires the box to be finished already. This holds because a parent reads its
    // operands' entries only in a later phase, after their frames are gone.
    const auto rightMostOf
        = [&rightMost](const sqlBoxThingPtr &b, qint32 otherwise) { return b ? rightMost.at(b.get()) : otherwise; };
    sqlBoxThingPtr result;
    std::vector<Frame> stack { { Jos, vLevel, vHoriz, &result, 0 } };
    while (!stack.empty()) {
        // The frame is taken off by value, so the pushes below cannot disturb it.
        Frame f = std::move(stack.back());
        stack.pop_back();
        if (f.phase == 0) {
            if (!f.element)
                continue;
            const auto t = std::dynamic_pointer_cast<sqlSimpleTable>(f.element);
            const auto n = t ? nullptr : std::dynamic_pointer_cast<sqlNestedTE>(f.element);
            const auto j = t || n ? nullptr : std::dynamic_pointer_cast<sqlJoin>(f.element);
            // An element of any other type gets no box, like a null one, and leaves its slot
            // empty.
            if (!t && !n && !j)
                continue;
            auto box = std::make_shared<sqlBoxThing>();
            // Rows count up from the bottom. With a tree depth of 3, the root at level 1 gets
            // Depth 2 and top 2 × (height + fudge); its operands get Depth 1, and their operands
            // Depth 0 at top 0.
            box->Depth = vDepth - f.level;
            box->setbTop((box->bHeight + box->FudgeHeight) * box->Depth);
            *f.slot = box;
            if (t) {
                box->JoinSym = QStringLiteral("0");
                box->BoxType = sqlBoxThing::TableBox;
                ++Table_Count;
                // bName is the table's number, a line break and its name, e.g. "3\r\nORDERS".
                box->bName = QString::number(Table_Count) + QStringLiteral("\r\n") + t->Name();
                box->CorrelationName = t->CorrelationName();
                box->setbLeft(f.horiz);
                box->MyTable = t;
                rightMost[box.get()] = box->Right();
                continue;
            }
            box->IsSimple = false;
            if (n) {
                box->JoinSym = QStringLiteral("8");
                box->BoxType = sqlBoxThing::NestedBox;
                box->MyNestedTe = n;
                // The phase-1 frame goes under the operand's frame, so the box is finished after
                // everything inside it.
                stack.push_back({ f.element, f.level, f.horiz, f.slot, 1 });
                stack.push_back({ n->Joinees(1), f.level + 1, f.horiz, &box->LeftDescendant, 0 });
                continue;
            }
            box->BoxType = sqlBoxThing::JoinBox;
            box->JoinSym = j->JoinText();
            box->MyJoin = j;
            stack.push_back({ f.element, f.level, f.horiz, f.slot, 1 });
            stack.push_back({ j->Joinees(1), f.level + 1, f.horiz, &box->LeftDescendant, 0 });
            continue;
        }
        const sqlBoxThingPtr &box = *f.slot;
        if (box->BoxType == sqlBoxThing::NestedBox) {
            box->setbLeft(f.horiz);
            box->bName = box->MyNestedTe->Name();
            box->CorrelationName = box->MyNestedTe->CorrelationName();
            // A nested box reaches as far right as its inner tree does, when that is further than
            // the box itself.
            rightMost[box.get()] = MaxLong(box->Right(), rightMostOf(box->LeftDescendant, box->Right()));
            continue;
        }
        if (f.phase == 1) {
            // A side without operand takes no room.
            const qint32 left = rightMostOf(box->LeftDescendant, f.horiz);
            stack.push_back({ f.element, f.level, f.horiz, f.slot, 2 });
            // The right operand starts two fudge widths past the right edge of the left operand's
            // subtree.
            stack.push_back(
                { box->MyJoin->Joinees(2), f.level + 1, left + 2 * box->FudgeWidth, &box->RightDescendant, 0 });
            continue;
        }
        const sqlBoxThingPtr &l = box->LeftDescendant;
        const sqlBoxThingPtr &r = box->RightDescendant;
        // The join box sits one fudge width past its left operand's right edge.
        box->setbLeft((l ? l->Right() : f.horiz) + box->FudgeWidth);
        box->bName = limited((l ? l->bName : QString()) + QStringLiteral("  ") + (r ? r->bName : QString()));
        box->CorrelationName = limited(QStringLiteral("( ") + (l ? l->CorrelationName : QString())
            + QStringLiteral(" -> ") + (r ? r->CorrelationName : QString()) + QStringLiteral(" ) "));
        // The subtree's right edge is the further of the join box's own and its right operand's
        // subtree's.
        rightMost[box.get()] = MaxLong(box->Right(), rightMostOf(r, box->Right()));
    }
    return result;
}

// ---- drawing -------------------------------------------------------------------

void ombPloviksParser::DrawBoxTreeOnControl(const sqlBoxThingPtr &box, IBoxTreeControl &control)
{
    // Operands before the join that uses them; a nested box begun before its inner
    // tree and ended after it. The second of a frame's visits finishes the box.
    std::vector<std::pair<sqlBoxThingPtr, bool>> stack { { box, false } };
    while (!stack.empty()) {
        auto [b, done] = std::move(stack.back());
        stack.pop_back();
        if (!b)
            continue;
        switch (b->BoxType) {
        case sqlBoxThing::TableBox:
            control.drawTable(b);
            break;
        case sqlBoxThing::JoinBox:
            if (done) {
                control.drawJoin(b);
            } else {
                // The left operand is pushed last so it is drawn first, then the right operand,
                // then the join itself.
                stack.emplace_back(b, true);
                stack.emplace_back(b->RightDescendant, false);
                stack.emplace_back(b->LeftDescendant, false);
            }
            break;
        case sqlBoxThing::NestedBox:
            if (done) {
                control.endNested(b);
            } else {
                // beginNested runs before the inner tree is pushed; endNested runs when the second
                // visit comes back.
                control.beginNested(b);
                stack.emplace_back(b, true);
                stack.emplace_back(b->LeftDescendant, false);
            }
            break;
        // Other box types draw nothing, as do null boxes.
        default:
            break;
        }
    }
}
