#include "ombPloviksParser.h"

#include "CatalogModel.h"
#include "LibDef.h"
#include "sqlJoin.h"
#include "sqlNestedTE.h"
#include "sqlSimpleTable.h"

#include <ombDB2Parser/GOLDParser.h>
#include <ombRuntime/OmbError.h>

#include <QCoreApplication>
#include <QFile>

using namespace ombparser;

namespace {

QString qs(const std::u16string &s)
{
    return QString::fromStdU16String(s);
}

const QString FromClauseRule = QStringLiteral("<From Clause> ::= FROM <TableExpressions>");
const QString ParserSource = QStringLiteral("Ombrix SQL Parser");

// The tokenizer calls back once per character; the window loop runs every so often.
constexpr int YieldEvery = 4096;

} // namespace

ombPloviksParser::ombPloviksParser() = default;
ombPloviksParser::~ombPloviksParser() = default;

GOLDParser &ombPloviksParser::engine()
{
    if (!parser) {
        parser = std::make_unique<GOLDParser>();
        parser->SetYieldCallback([n = 0]() mutable {
            if (++n % YieldEvery == 0)
                QCoreApplication::processEvents();
        });
    }
    return *parser;
}

void ombPloviksParser::LoadGrammer(const QString &vGrammerFile)
{
    engine().LoadCompiledGrammar(QFile::encodeName(vGrammerFile).toStdString());
}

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
            counter = qint16(quint16(counter) + 1);
            if (const auto r = e.CurrentReduction())
                r->SetTag(counter);
            break;
        case gpMsgAccept: {
            const auto root = e.CurrentReduction();
            if (!root)
                shapeError(QStringLiteral("no parse tree"));
            m_unnamed = 0;
            sqlTableAbstractPtr tree = BuildTableExpression(*root);
            if (!tree)
                raise(NoFromClause,
                    QStringLiteral("No FROM clause: the statement names no table to draw. Line: ") + line);
            sqlBoxThingPtr boxes = DrawTableJoins(tree);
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
            throw OmbError(InternalError, ParserSource,
                QStringLiteral("Internal Error. Something is horribly wrong. Line: ") + line);
        default:
            break;
        }
    }
}

// ---- reading the tree ------------------------------------------------------

QString ombPloviksParser::headOf(const Reduction &r)
{
    const auto rule = r.ParentRule();
    if (!rule || !rule->RuleNonterminal())
        return QString();
    return qs(rule->RuleNonterminal()->Text());
}

ombPloviksParser::ReductionPtr ombPloviksParser::reductionAt(const Reduction &r, int k)
{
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

QString ombPloviksParser::symbolTextAt(const Reduction &r, int k)
{
    const auto t = r.Tokens(int16_t(k));
    return t ? qs(t->Text()) : QString();
}

QString ombPloviksParser::namePartAt(const Reduction &r, int k)
{
    return textAt(*reductionAt(r, k), 0);
}

void ombPloviksParser::ParseOnClauseAux(const Reduction &Fc, QString &text)
{
    for (int16_t i = 0; i < Fc.TokenCount(); ++i) {
        const auto t = Fc.Tokens(i);
        if (t->Kind() == SymbolTypeTerminal)
            text += QLatin1Char(' ') + qs(t->DataText());
        else if (const auto d = t->DataReduction())
            ParseOnClauseAux(*d, text);
    }
}

QString ombPloviksParser::ParseAllStmtX(const Reduction &Fc)
{
    QString s;
    ParseOnClauseAux(Fc, s);
    return s;
}

QString ombPloviksParser::ParseOnClause(const Reduction &Fc)
{
    return ParseAllStmtX(*reductionAt(Fc, 1));
}

bool ombPloviksParser::IsUnion(const Reduction &vR)
{
    return reductionAt(*reductionAt(vR, 0), 1)->TokenCount() > 0;
}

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
    return findFromAux(vR, Found, false);
}

ombPloviksParser::ReductionPtr ombPloviksParser::findFromAux(const Reduction &vR, bool &Found, bool skipWithClause)
{
    ReductionPtr result;
    const QString head = headOf(vR);
    const QString ruleText = vR.ParentRule() ? qs(vR.ParentRule()->Text()) : QString();
    for (int16_t i = 0; i < vR.TokenCount(); ++i) {
        if (head == QLatin1String("<SubSelect>")) {
            Found = true;
            return reductionAt(*reductionAt(vR, 4), 1);
        }
        if (!Found && ruleText == FromClauseRule) {
            Found = true;
            return reductionAt(vR, 1);
        }
        const auto t = vR.Tokens(i);
        if (!Found && t->Kind() == SymbolTypeNonterminal) {
            if (const auto d = t->DataReduction()) {
                if (skipWithClause && headOf(*d) == QLatin1String("<With Clause>"))
                    continue;
                result = findFromAux(*d, Found, skipWithClause);
            }
        }
    }
    return result;
}

ombPloviksParser::ReductionPtr ombPloviksParser::FindFrom(const Reduction &vR)
{
    // A statement that starts with WITH is drawn from its own full select, after
    // the common table expressions; only a full select without a FROM clause
    // falls back to theirs.
    bool found = false;
    if (ReductionPtr r = findFromAux(vR, found, true); found)
        return r;
    found = false;
    return findFromAux(vR, found, false);
}

// ---- building the element tree ---------------------------------------------

sqlTableAbstractPtr ombPloviksParser::BuildTableExpression(const Reduction &R)
{
    const ReductionPtr x = FindFrom(R);
    if (!x)
        return nullptr;
    const QString h = headOf(*x);
    if (h == QLatin1String("<Single Table>"))
        return BuildSimpleTable(*x);
    if (h == QLatin1String("<TableExpressions>") || h == QLatin1String("<TableExpression>")
        || h == QLatin1String("<Cross Join>")) {
        auto j = std::make_shared<sqlJoin>();
        BuildJoin(*x, *j);
        return j;
    }
    if (h == QLatin1String("<NestedTableExpression>"))
        return buildNestedOperand(*x);
    return nullptr;
}

std::shared_ptr<sqlNestedTE> ombPloviksParser::buildNestedOperand(const Reduction &data)
{
    auto n = std::make_shared<sqlNestedTE>();
    const ReductionPtr query = reductionAt(data, 1);
    n->TableExpression = BuildTableExpression(*query);
    // The nested query's own text, also when it is the whole FROM clause.
    n->ExpressionText = ParseAllStmtX(*query);
    n->setCorrelationName(nestedCorrelationName(data));
    return n;
}

QString ombPloviksParser::nestedCorrelationName(const Reduction &N)
{
    const ReductionPtr c = reductionAt(N, 3);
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
    if (headOf(*n) == QLatin1String("<Table Function>")) {
        // TABLE(function(...)): the function names the box.
        t->TableName = ParseAllStmtX(*reductionAt(*n, 2)).remove(QLatin1Char(' '));
    } else {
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

sqlTableAbstractPtr ombPloviksParser::buildOperand(const Reduction &data, bool joinsAllowed)
{
    const QString h = headOf(data);
    if (h == QLatin1String("<Single Table>"))
        return BuildSimpleTable(data);
    if (h == QLatin1String("<NestedTableExpression>"))
        return buildNestedOperand(data);
    if (h == QLatin1String("<TableExpression>") || h == QLatin1String("<Cross Join>")
        || (joinsAllowed && h == QLatin1String("<TableExpressions>"))) {
        auto j = std::make_shared<sqlJoin>();
        BuildJoin(data, *j);
        return j;
    }
    return nullptr;
}

void ombPloviksParser::BuildJoin(const Reduction &R, sqlJoin &J)
{
    const bool six = R.TokenCount() == 6;
    if (headOf(R) == QLatin1String("<Cross Join>")) {
        // <left> CROSS JOIN <right>, nested to the left like the other joins.
        J.setJoinType(sqlJoin::CrossJoin);
        J.Left = buildOperand(*reductionAt(R, 0), false);
        J.Right = buildOperand(*reductionAt(R, 3), false);
        return;
    }
    if (headOf(R) == QLatin1String("<TableExpressions>")) {
        J.setJoinType(sqlJoin::CrossJoin);
    } else {
        J.setJoinType(JoinTypeFromKeywords(*reductionAt(R, six ? 2 : 1)));
        J.OnClause = ParseOnClause(*reductionAt(R, six ? 4 : 3));
    }
    if (six) {
        J.Left = buildOperand(*reductionAt(R, 1), false);
        J.Right = buildOperand(*reductionAt(R, 3), true);
        return;
    }
    J.Left = buildOperand(*reductionAt(R, 0), false);
    if (symbolTextAt(R, 1) != QLatin1String("CROSS")) {
        J.Right = buildOperand(*reductionAt(R, 2), true);
        return;
    }
    const ReductionPtr right = reductionAt(R, 3);
    J.Right = buildOperand(*right, true);
    if (!J.Right) {
        auto j = std::make_shared<sqlJoin>();
        BuildJoin(*right, *j);
        J.Right = j;
    }
}

// ---- layout ------------------------------------------------------------------

sqlBoxThingPtr ombPloviksParser::DrawTableJoins(const sqlTableAbstractPtr &Jos)
{
    qint32 count = 0;
    return DrawTableJoinsAux(Jos, Jos ? Jos->Depth() : 0, 1, 0, count);
}

sqlBoxThingPtr ombPloviksParser::DrawTableJoinsAux(
    const sqlTableAbstractPtr &Jos, qint32 vDepth, qint32 vLevel, qint32 vHoriz, qint32 &Table_Count)
{
    if (!Jos)
        return nullptr;
    auto box = std::make_shared<sqlBoxThing>();
    box->Depth = vDepth - vLevel;
    const qint32 row = box->Depth;
    const qint32 top = (box->bHeight + box->FudgeHeight) * row;
    if (auto t = std::dynamic_pointer_cast<sqlSimpleTable>(Jos)) {
        box->setbTop(top);
        box->JoinSym = QStringLiteral("0");
        box->BoxType = sqlBoxThing::TableBox;
        ++Table_Count;
        box->bName = QString::number(Table_Count) + QStringLiteral("\r\n") + t->Name();
        box->CorrelationName = t->CorrelationName();
        box->setbLeft(vHoriz);
        box->MyTable = t;
        return box;
    }
    if (auto n = std::dynamic_pointer_cast<sqlNestedTE>(Jos)) {
        box->setbTop(top);
        box->IsSimple = false;
        box->JoinSym = QStringLiteral("8");
        box->BoxType = sqlBoxThing::NestedBox;
        box->LeftDescendant = DrawTableJoinsAux(n->Joinees(1), vDepth, vLevel + 1, vHoriz, Table_Count);
        box->setbLeft(vHoriz);
        box->bName = n->Name();
        box->MyNestedTe = n;
        box->CorrelationName = n->CorrelationName();
        return box;
    }
    if (auto j = std::dynamic_pointer_cast<sqlJoin>(Jos)) {
        box->setbTop(top);
        box->IsSimple = false;
        box->BoxType = sqlBoxThing::JoinBox;
        box->JoinSym = j->JoinText();
        box->MyJoin = j;
        box->LeftDescendant = DrawTableJoinsAux(j->Joinees(1), vDepth, vLevel + 1, vHoriz, Table_Count);
        // A side without operand takes no room.
        const qint32 leftRightMost = box->LeftDescendant ? box->LeftDescendant->RightMost() : vHoriz;
        const qint32 leftRight = box->LeftDescendant ? box->LeftDescendant->Right() : vHoriz;
        box->RightDescendant
            = DrawTableJoinsAux(j->Joinees(2), vDepth, vLevel + 1, leftRightMost + 2 * box->FudgeWidth, Table_Count);
        box->setbLeft(leftRight + box->FudgeWidth);
        const auto nameOf = [](const sqlBoxThingPtr &b) { return b ? b->bName : QString(); };
        const auto corrOf = [](const sqlBoxThingPtr &b) { return b ? b->CorrelationName : QString(); };
        box->bName = nameOf(box->LeftDescendant) + QStringLiteral("  ") + nameOf(box->RightDescendant);
        box->CorrelationName = QStringLiteral("( ") + corrOf(box->LeftDescendant) + QStringLiteral(" -> ")
            + corrOf(box->RightDescendant) + QStringLiteral(" ) ");
        return box;
    }
    return nullptr;
}
