/*
 * A window that draws the FROM clause of one parsed statement as a flow chart, which can be zoomed
 * and printed. The constructor builds the toolbar, the menus and the node pop-up menus. DrawQuery
 * keeps the statement text and the parser, then hands the parser's box tree to BoxDrawing, which
 * turns each box into chart nodes and links. Every node gets a number, stored both as its user
 * data and as its key in m_drawnBoxes; the right-click handler uses that number to map a clicked
 * node back to its box. The parser and the elements last chosen stay held until closeEvent
 * releases them.
 */
#include "frmQueryDiagram.h"

#include "ErrDisplay.h"
#include "FlowChart.h"
#include "FlowLink.h"
#include "FlowNode.h"
#include "IBoxTreeControl.h"
#include "JoinPictures.h"
#include "MenuKeys.h"
#include "Ombrix40MainMod.h"
#include "PrintPreview.h"
#include "TableDef.h"
#include "ToolbarIcons.h"
#include "frmMain.h"
#include "ombPloviksParser.h"
#include "sqlJoin.h"
#include "sqlNestedTE.h"
#include "sqlSimpleTable.h"

#include <PrintDoc.h>
#include <ombRuntime/Session.h>
#include <ombRuntime/Twips.h>
#include <ombRuntime/UserPrompt.h>
#include <ombRuntime/WinColor.h>
#include <ombRuntime/Windows.h>

#include <QAction>
#include <QCloseEvent>
#include <QComboBox>
#include <QMdiSubWindow>
#include <QMenu>
#include <QMenuBar>
#include <QPrinter>
#include <QToolBar>
#include <QVBoxLayout>

#include <vector>

namespace {

// Zoom percentages in the order of the zoom list, so a list index is also an index here. Index 3
// is 100 %, the zoom set at construction.
const int Zooms[] = { 25, 50, 75, 100, 125, 150, 175, 200 };

} // namespace

// The initializer list relies on the members being declared in this order. m_cZoom takes m_toolbar
// as its parent and m_aFd takes m_E1, so each parent must already be built.
frmQueryDiagram::frmQueryDiagram(QWidget *parent)
    : QWidget(parent)
    , m_toolbar(new QToolBar(this))
    , m_cZoom(new QComboBox(m_toolbar))
    , m_E1(new QWidget(this))
    , m_aFd(new FlowChart(m_E1))
{
    setObjectName(QStringLiteral("frmQueryDiagram"));
    m_toolbar->setObjectName(QStringLiteral("Toolbar1"));
    m_cZoom->setObjectName(QStringLiteral("cZoom"));
    m_E1->setObjectName(QStringLiteral("E1"));
    m_aFd->setObjectName(QStringLiteral("aFd"));
    setWindowTitle(tr("Ombrix Query Diagram"));
    resize(omb::twipsToPixels(8265), omb::twipsToPixels(5820));

    // Each action's object name is its key, which the findChild calls below look up to connect the
    // buttons. Its tool button is named with the key plus "Button".
    for (const char *key : { "Print", "PrintProperties" }) {
        const QString k = QString::fromLatin1(key);
        QAction *a = m_toolbar->addAction(
            ToolbarIcons::icon(k), k == QLatin1String("Print") ? tr("Print") : tr("Print Properties"));
        a->setObjectName(k);
        a->setToolTip(k == QLatin1String("Print") ? tr("Print the statement and its diagram") : tr("Printer settings"));
        m_toolbar->widgetForAction(a)->setObjectName(k + QStringLiteral("Button"));
    }
    m_toolbar->addSeparator();
    m_cZoom->setMinimumWidth(omb::twipsToPixels(1440));
    m_cZoom->setToolTip(tr("Zoom"));
    m_toolbar->addWidget(m_cZoom);

    auto *e1Layout = new QVBoxLayout(m_E1);
    e1Layout->setContentsMargins(0, 0, 0, 0);
    e1Layout->addWidget(m_aFd);
    auto *layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(0);
    // buildMenus hands its bar to layout()->setMenuBar, so it has to run after the QVBoxLayout has
    // been installed on the window.
    buildMenus();
    layout->addWidget(m_toolbar);
    layout->addWidget(m_E1, 1);
    buildNodeMenus();

    // addAction makes the action a direct child of the toolbar, so a direct-children search on the
    // toolbar finds it by the name given above.
    connect(m_toolbar->findChild<QAction *>(QStringLiteral("Print"), Qt::FindDirectChildrenOnly), &QAction::triggered,
        this, [this] { Print(); });
    connect(m_toolbar->findChild<QAction *>(QStringLiteral("PrintProperties"), Qt::FindDirectChildrenOnly),
        &QAction::triggered, this, [this] { PrintProperties(); });
    // activated fires only when the user makes a choice, not on setCurrentIndex, which is why the
    // constructor applies the starting zoom itself below.
    connect(m_cZoom, &QComboBox::activated, this, &frmQueryDiagram::applyZoom);
    connect(m_aFd, &FlowChart::mouseDown, this, &frmQueryDiagram::aFd_MouseDown);

    for (int z : Zooms)
        m_cZoom->addItem(QStringLiteral("%1%").arg(z));
    // Selects 100 % in the list and applies it to both axes of the chart.
    m_cZoom->setCurrentIndex(3);
    applyZoom(3);
}

frmQueryDiagram::~frmQueryDiagram() = default;

void frmQueryDiagram::registerWindow(QObject *owner)
{
    // Each call of the factory makes a new window with no parent; Show then puts it in the frame
    // or lets it stand alone.
    Windows::registerFactory<IQueryDiagram>([]() -> IQueryDiagram * { return new frmQueryDiagram; }, owner);
}

// Searches every descendant, the node pop-up menus' actions included, and returns the first action
// with that object name, or nullptr.
QAction *frmQueryDiagram::menuAction(const QString &objectName) const
{
    return findChild<QAction *>(objectName);
}

// The File and Edit menus are made here; the Tools, Environment, Window and Help menus come from
// SharedMenus for a query-diagram window. The list kept in m_menus is also what menus() returns.
void frmQueryDiagram::buildMenus()
{
    auto *bar = new QMenuBar(this);
    bar->setObjectName(QStringLiteral("menuBar"));
    auto *file = new QMenu(tr("&File"), this);
    file->setObjectName(QStringLiteral("mnuFile"));
    // New and Open have nothing to do in a diagram: shown off, so that neither
    // they nor their keys offer what does not happen. Exit ends the program as
    // from every other window.
    SharedMenus::addItem(file, "mnuFileNew", tr("&New"), QKeySequence(Qt::CTRL | Qt::Key_N))->setEnabled(false);
    SharedMenus::addItem(file, "mnuFileOpen", tr("&Open..."), QKeySequence(Qt::CTRL | Qt::Key_O))->setEnabled(false);
    SharedMenus::addItem(file, "mnuFileClose", tr("&Close"))->setEnabled(false);
    SharedMenus::addItem(file, "mnuFileSave", tr("&Save"), QKeySequence(Qt::CTRL | Qt::Key_S))->setEnabled(false);
    SharedMenus::addItem(file, "mnuFileSaveAs", tr("Save &As..."), QKeySequence(Qt::CTRL | Qt::Key_A))
        ->setEnabled(false);
    SharedMenus::addItem(file, "mnuFilePageSetup", tr("Page Set&up..."))->setEnabled(false);
    SharedMenus::addItem(file, "mnuFilePrint", tr("&Print..."))->setEnabled(false);
    SharedMenus::addCommandItem(file, "mnuFileExit", tr("E&xit Program"), CommandId::ShutdownProgram);
    auto *edit = new QMenu(tr("&Edit"), this);
    edit->setObjectName(QStringLiteral("mnuEdit"));
    // Disabling the menu's own action leaves the Edit menu shown but unusable.
    edit->menuAction()->setEnabled(false);
    m_menus = { file, edit, SharedMenus::buildToolsMenu(this, SharedMenus::WindowKind::QueryDiagram),
        SharedMenus::buildEnvironmentMenu(this, SharedMenus::WindowKind::QueryDiagram),
        SharedMenus::buildWindowMenu(this, SharedMenus::WindowKind::QueryDiagram),
        SharedMenus::buildHelpMenu(this, SharedMenus::WindowKind::QueryDiagram) };
    MenuKeys::install(this, m_menus);
    for (QMenu *m : std::as_const(m_menus))
        bar->addMenu(m);
    // In the frame the menus show in the frame's bar; alone the window carries its own.
    bar->setVisible(!Ombrix40MainMod::MainFrame);
    // setMenuBar puts the bar above the toolbar, outside the stretched chart area.
    layout()->setMenuBar(bar);
}

// In the frame, the window is wrapped in an MDI sub-window that takes its title. Alone, it is
// shown as a top-level window and deleted when closed.
void frmQueryDiagram::Show()
{
    if (Ombrix40MainMod::MainFrame) {
        QMdiSubWindow *sub = Ombrix40MainMod::MainFrame->addChild(this);
        sub->setWindowTitle(windowTitle());
        sub->show();
    } else {
        setAttribute(Qt::WA_DeleteOnClose);
        show();
    }
}

void frmQueryDiagram::applyZoom(int index)
{
    // An index outside the list, such as -1 from a list with nothing chosen, leaves the zoom as it
    // was. Example: index 1 sets both axes to 50.
    if (index < 0 || index >= int(std::size(Zooms)))
        return;
    m_aFd->setXZoom(Zooms[index]);
    m_aFd->setYZoom(Zooms[index]);
}

// Replaces the statement text, the parser and the number-to-box map, then draws the parser's box
// tree with the chart's redraw off. The counter starts at 0, so the first node drawn gets number
// 1. With no parser nothing is drawn, but redraw is still turned back on and the changed flag is
// cleared.
void frmQueryDiagram::DrawQuery(const QString &text, std::shared_ptr<ombPloviksParser> parser)
{
    m_queryText = text;
    m_queryParser = std::move(parser);
    m_drawnBoxes.clear();
    m_aFd->setRedraw(false);
    // Its destructor runs however the method ends, including a throw from the drawing. So the
    // chart never stays with redraw off, and it gets one repaint for all the nodes added.
    struct RedrawOn
    {
        FlowChart *chart;
        ~RedrawOn()
        {
            chart->setRedraw(true);
            chart->viewport()->update();
        }
    } redrawOn { m_aFd };
    int counter = 0;
    if (m_queryParser)
        DrawBoxTree(m_queryParser->BoxThings, counter);
    m_aFd->clearChanged();
}

// Numbers go up by one per node within one DrawQuery. The key is the number as decimal text, so
// node 12 is stored under "12" and drawnBox(12) finds it. A join registers two nodes, both mapped
// to the same box.
void frmQueryDiagram::registerNode(FlowNode *node, const sqlBoxThingPtr &box, int &counter)
{
    ++counter;
    m_drawnBoxes.insert(QString::number(counter), box);
    node->setUserData(counter);
}

// Receives the parser's walk of the box tree: one call per table, one per finished join, and one
// at the start and end of each nested expression. It adds the matching nodes to the chart and
// writes each node back into box->MyNode, which is how a later join or nested box finds the node
// to link from.
class frmQueryDiagram::BoxDrawing : public IBoxTreeControl
{
public:
    BoxDrawing(frmQueryDiagram &window, int &counter)
        : m_w(window)
        , m_chart(*window.m_aFd)
        , m_counter(counter)
        , m_o(Session::instance().options())
    {
    }

    void drawTable(const sqlBoxThingPtr &box) override
    {
        FlowNode *n = addNode(*box);
        box->MyNode = n;
        n->setShape(FlowNode::RoundRect);
        m_w.registerNode(n, box, m_counter);
        const sqlSimpleTable *t = box->MyTable.get();
        // The table's kind is read only when the catalogue knows the table; otherwise it stays
        // empty and the first branch below applies.
        const QString kind = t && t->CatalogueData && t->MyTableDef ? t->MyTableDef->Ttype() : QString();
        QString prefix = tr("SQL Table: ");
        QString tag = QStringLiteral("TABLE");
        quint32 fill = m_o.DiagramTableFill, font = m_o.DiagramTableFont;
        // There are four cases. A table not in the catalogue shows "Table: " with the table
        // colours. VIEW and LF get their own tag and colours. "DDS PHY" keeps the TABLE tag but
        // uses the physical-file colours. Any other catalogued kind keeps the defaults set above.
        if (!t || !t->CatalogueData) {
            prefix = tr("Table: ");
        } else if (kind == QLatin1String("VIEW")) {
            prefix = tr("SQL View: ");
            tag = QStringLiteral("VIEW");
            fill = m_o.DiagramViewFill;
            font = m_o.DiagramViewFont;
        } else if (kind == QLatin1String("LF")) {
            prefix = tr("DDS LGF: ");
            tag = QStringLiteral("LF");
            fill = m_o.DiagramLFFill;
            font = m_o.DiagramLFFont;
        } else if (kind == QLatin1String("DDS PHY")) {
            prefix = tr("DDS PHY: ");
            fill = m_o.DiagramPFFill;
            font = m_o.DiagramPFFont;
        }
        // Example: a catalogued view whose bName is "3\r\nORDERS" shows "SQL View:
        // 3\r\nORDERS\r\n", followed by an alias line when the table has one. The tooltip is the
        // same text trimmed.
        QString text = prefix + box->bName + QStringLiteral("\r\n");
        if (t && t->HasAlias())
            text += tr("Alias: ") + box->CorrelationName;
        n->setText(text);
        n->setTag(tag);
        n->setTooltip(text.trimmed());
        n->setFillColor(omb::fromWinColor(fill));
        n->setTextColor(omb::fromWinColor(font));
    }

    void drawJoin(const sqlBoxThingPtr &box) override
    {
        // Nodes are put in place before they are linked: a link is routed again
        // whenever one of its ends moves.
        const qint32 symbolTop = box->LeftDescendant ? box->LeftDescendant->bTop() : box->bTop();
        // The symbol's top is its left operand's top when there is one, so it lines up with the
        // operands it joins.
        FlowNode *sym = m_chart.addNode(box->bLeft(), symbolTop, box->bWidth, box->bHeight);
        box->MyNode = sym;
        m_w.registerNode(sym, box, m_counter);
        sym->setTag(QStringLiteral("JOINSYM"));
        sym->setShape(FlowNode::Ellipse);
        sym->setOutlineStyle(Qt::NoPen);
        sym->setFillColor(Qt::transparent);
        sym->setPicture(JoinPictures::picture(JoinPictures::keyOf(box->JoinSym)));
        sym->setTooltip(box->JoinSym);
        // Shifting left by half the width centres the symbol on the box's left edge; the result
        // node below is centred the same way.
        sym->setLeft(sym->left() - sym->width() / 2);
        // Each present operand is linked from its current node: a table's node, a nested
        // expression's node, or an inner join's result node. An operand with no node gets no link.
        for (const sqlBoxThingPtr &operand : { box->LeftDescendant, box->RightDescendant }) {
            if (operand)
                if (auto *from = qobject_cast<FlowNode *>(operand->MyNode.data()))
                    from->addLink(sym);
        }
        FlowNode *result = addNode(*box);
        result->setShape(FlowNode::Hexagon);
        result->setText(tr("Join Result") + QStringLiteral("\r\n")
            + (box->LeftDescendant ? box->LeftDescendant->CorrelationName : QString()) + QStringLiteral("->")
            + (box->RightDescendant ? box->RightDescendant->CorrelationName : QString()));
        result->setLeft(result->left() - result->width() / 2);
        // addLink may return no link; the dashed style is set only on a link that was made.
        if (FlowLink *l = sym->addLink(result))
            l->setLineStyle(FlowLink::Dashed);
        // MyNode moves from the symbol to the result, so an enclosing join or nested box links
        // from the result node. Both nodes stay registered to this box.
        box->MyNode = result;
        m_w.registerNode(result, box, m_counter);
        result->setTag(QStringLiteral("JBOX"));
        result->setTooltip(box->JoinSym);
        result->setFillColor(omb::fromWinColor(m_o.DiagramJoinFill));
        result->setTextColor(omb::fromWinColor(m_o.DiagramJoinFont));
    }

    // The node is made before the inner tree and registered after it.
    void beginNested(const sqlBoxThingPtr &box) override
    {
        FlowNode *n = addNode(*box);
        box->MyNode = n;
        n->setText(tr("Table Expression") + QStringLiteral("\r\n") + tr("AS: ") + box->CorrelationName);
        n->setShape(FlowNode::Document);
        n->setFillColor(omb::fromWinColor(m_o.DiagramNTEFill));
        n->setTextColor(omb::fromWinColor(m_o.DiagramNTEFont));
        n->setTooltip(tr("Table Expression"));
        m_nested.push_back(n);
    }

    // Pairs with the latest beginNested, since the walk ends nested boxes in reverse order of
    // beginning them. Registering here gives the nested node a higher number than every node drawn
    // inside it.
    void endNested(const sqlBoxThingPtr &box) override
    {
        FlowNode *n = m_nested.back();
        m_nested.pop_back();
        if (box->LeftDescendant) {
            // The node is moved to the left edge of its inner tree's root box and linked from that
            // root's node with a dashed line.
            n->setLeft(box->LeftDescendant->bLeft());
            if (auto *inner = qobject_cast<FlowNode *>(box->LeftDescendant->MyNode.data()))
                if (FlowLink *l = inner->addLink(n))
                    l->setLineStyle(FlowLink::Dashed);
        }
        m_w.registerNode(n, box, m_counter);
        n->setTag(QStringLiteral("NTE"));
    }

private:
    // Keeps this class's strings in frmQueryDiagram's translation context.
    static QString tr(const char *text) { return frmQueryDiagram::tr(text); }
    FlowNode *addNode(const sqlBoxThing &b) { return m_chart.addNode(b.bLeft(), b.bTop(), b.bWidth, b.bHeight); }

    frmQueryDiagram &m_w;
    FlowChart &m_chart;
    // Refers to DrawQuery's counter, so the numbering runs on across all callbacks of one drawing.
    int &m_counter;
    const SessionOptions &m_o;
    // The nodes of the nested boxes begun and not yet ended, innermost last.
    std::vector<FlowNode *> m_nested;
};

void frmQueryDiagram::DrawBoxTree(const sqlBoxThingPtr &box, int &counter)
{
    BoxDrawing drawing(*this, counter);
    // A new BoxDrawing is made per call, so its stack of nested nodes starts empty.
    ombPloviksParser::DrawBoxTreeOnControl(box, drawing);
}

// Any std::exception raised while building or showing the preview is reported under the title
// Print, and nullptr is returned.
PrintPreview *frmQueryDiagram::Print()
{
    try {
        auto *preview = new PrintPreview;
        PrintDoc &doc = preview->VP();
        // A diagram grows to the right: it prints across the sheet, as the ER diagram does.
        doc.setOrientation(PrintDoc::Landscape);
        doc.startDoc();
        doc.paragraph(m_queryText);
        doc.render(*m_aFd);
        doc.endDoc();
        preview->showPreview();
        return preview;
    } catch (const std::exception &e) {
        ErrDisplay::ErrDisp(tr("Print"), QString::fromLocal8Bit(e.what()), QString(), QString());
        return nullptr;
    }
}

void frmQueryDiagram::PrintProperties()
{
    QPrinter printer;
    // The printer settings are asked for on a QPrinter local to this call.
    UserPrompt::current().printer(printer);
}

// Releasing the parser drops the element and box trees it holds, together with the elements last
// chosen by a right click. The close is always accepted.
void frmQueryDiagram::closeEvent(QCloseEvent *event)
{
    m_queryParser.reset();
    m_currentTable.reset();
    m_currentJoin.reset();
    m_currentNestedTE.reset();
    event->accept();
}
