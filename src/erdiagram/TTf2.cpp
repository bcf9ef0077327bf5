/*
 * Hosts the database diagram window: a toolbar, the flowchart control and a status bar stacked
 * vertically, with an ERTrace tracer and its ERTraceDrawing placing table boxes on the control.
 * Each drawing call first replaces the tracer through newTracer, which refuses while a trace is
 * busy, and then builds with redraw turned off. Drop, selection and toolbar commands ask the
 * tracer first and fall back to the control's node keys for boxes read from a file. Those boxes, a
 * frame joined to its inner nodes by hidden links, are tied by tieOpenedBoxes so they move
 * together. Closing during a trace stops it and defers the close until the drawing call returns.
 */
#include "TTf2.h"

#include "CatalogModel.h"
#include "ERTraceDrawing.h"
#include "ErrDisplay.h"
#include "FCClass1.h"
#include "FlowChart.h"
#include "FlowLink.h"
#include "FlowNode.h"
#include "LibDef.h"
#include "NodeLook.h"
#include "Ombrix40MainMod.h"
#include "PrintPreview.h"
#include "ShellUtilities.h"
#include "TableDef.h"
#include "ToolbarIcons.h"
#include "frmMain.h"
#include "frmPropNode.h"
#include "frmTraceStatus.h"

#include <PrintDoc.h>
#include <ombRuntime/OmbError.h>
#include <ombRuntime/Twips.h>
#include <ombRuntime/UserPrompt.h>
#include <ombRuntime/Windows.h>

#include <QAction>
#include <QApplication>
#include <QCloseEvent>
#include <QDir>
#include <QDragEnterEvent>
#include <QDropEvent>
#include <QFileInfo>
#include <QHash>
#include <QInputDialog>
#include <QMdiSubWindow>
#include <QMimeData>
#include <QPrinter>
#include <QStatusBar>
#include <QToolBar>
#include <QVBoxLayout>

#include <memory>

namespace {

// One toolbar button: key is the action's object name and icon lookup; text and tip are
// translated.
struct ToolKey
{
    const char *key;
    const char *text;
    const char *tip;
};

// The order here is the order of the buttons; the constructor connects each button by its key, so
// a renamed key must change there too.
const ToolKey ToolKeys[] = {
    { "New", "New", "Start an empty diagram" },
    { "Open", "Open", "Open a saved diagram" },
    { "Save", "Save", "Save the diagram to a file" },
    { "PrintProperties", "Print Properties", "Printer settings" },
    { "Print", "Print", "Print the diagram" },
    { "Properties", "Properties", "Properties of the selected label" },
    { "Label", "Label", "Place a text label" },
    { "Drop", "Drop", "Remove the selected table, link or label" },
};

// The drawing is off while a whole diagram is built and on again however the build ends.
class RedrawOff
{
public:
    explicit RedrawOff(FlowChart *fc)
        : m_fc(fc)
    {
        m_fc->setRedraw(false);
    }
    ~RedrawOff()
    {
        // The QPointer is null if the control was destroyed during the build, and then no redraw
        // call is made.
        if (m_fc)
            m_fc->setRedraw(true);
    }

private:
    QPointer<FlowChart> m_fc;
};

// The nodes of one box read back from a file, moved as one as a drawn box is.
struct OpenedBox
{
    // The frame first, then the inner nodes reached by its hidden links; a removed node becomes
    // null and is skipped.
    QList<QPointer<FlowNode>> members;
    // Each member's position as last seen, since the moved signal carries no old position from
    // which to compute the delta.
    QHash<const FlowNode *, QPointF> last;
    // Set while followers are repositioned: their setPos emits moved, which would call follow
    // again.
    bool following = false;

    void follow(FlowNode *moved)
    {
        if (following || !moved)
            return;
        // A node recorded at (10,10) and now at (30,15) gives a delta of (20,5); a node with no
        // record uses its current position and gives a null delta.
        const QPointF delta = moved->pos() - last.value(moved, moved->pos());
        last[moved] = moved->pos();
        if (delta.isNull())
            return;
        following = true;
        for (const QPointer<FlowNode> &n : std::as_const(members)) {
            // Nodes the user drags along (selected) move by themselves.
            if (!n || n == moved || (n->isSelected() && moved->isSelected()))
                continue;
            // The follower's new position is recorded so that its next move is measured from here.
            n->setPos(n->pos() + delta);
            last[n] = n->pos();
        }
        following = false;
    }
};

} // namespace

// Lays out the window, makes one action per ToolKeys entry, connects them by key, and enables
// drops on the viewport, where eventFilter handles them. It then sets up the wrapper and creates
// the first tracer and drawing.
TTf2::TTf2(QWidget *parent)
    : QWidget(parent)
    , m_toolbar(new QToolBar(this))
    , m_af(new FlowChart(this))
    , m_sb1(new QStatusBar(this))
    , m_flowWrapper(new FCClass1(this))
{
    setObjectName(QStringLiteral("TTf2"));
    m_toolbar->setObjectName(QStringLiteral("Toolbar1"));
    m_af->setObjectName(QStringLiteral("AF"));
    m_sb1->setObjectName(QStringLiteral("SB1"));
    setWindowTitle(tr("Database Diagram"));
    setAttribute(Qt::WA_DeleteOnClose);
    // The size is given in twips and converted to pixels.
    resize(omb::twipsToPixels(9600), omb::twipsToPixels(6600));

    for (const ToolKey &k : ToolKeys) {
        const QString key = QString::fromLatin1(k.key);
        QAction *a = m_toolbar->addAction(ToolbarIcons::icon(key), tr(k.text));
        a->setObjectName(key);
        a->setToolTip(tr(k.tip));
        // The button widget is named after its key plus "Button", e.g. "SaveButton", apart from
        // the action of that key.
        m_toolbar->widgetForAction(a)->setObjectName(key + QStringLiteral("Button"));
    }
    auto *layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(0);
    layout->addWidget(m_toolbar);
    layout->addWidget(m_af, 1);
    layout->addWidget(m_sb1);

    connect(toolbarAction(QStringLiteral("New")), &QAction::triggered, this, [this] { New(); });
    connect(toolbarAction(QStringLiteral("Open")), &QAction::triggered, this, [this] { Open(); });
    connect(toolbarAction(QStringLiteral("Save")), &QAction::triggered, this, [this] { Save(); });
    connect(toolbarAction(QStringLiteral("PrintProperties")), &QAction::triggered, this, &TTf2::PrintProperties);
    connect(toolbarAction(QStringLiteral("Print")), &QAction::triggered, this, [this] { Print(); });
    connect(toolbarAction(QStringLiteral("Properties")), &QAction::triggered, this, &TTf2::Properties);
    connect(toolbarAction(QStringLiteral("Label")), &QAction::triggered, this, &TTf2::Label);
    connect(toolbarAction(QStringLiteral("Drop")), &QAction::triggered, this, &TTf2::Drop);
    // Drops land on the viewport, so it must accept them, and the filter installed on it reports
    // them to this window.
    m_af->setAcceptDrops(true);
    m_af->viewport()->setAcceptDrops(true);
    m_af->viewport()->installEventFilter(this);

    m_flowWrapper->Setup(m_af);
    // m_trace and m_drawing are set from here on, so the commands can use them.
    newTracer();
}

// A trace still running is told to stop before the window's members go.
TTf2::~TTf2()
{
    if (m_trace)
        m_trace->stop();
}

void TTf2::registerWindow(QObject *owner)
{
    // Each window the registry asks for is a new parentless TTf2; owner is passed on to the
    // registry.
    Windows::registerFactory<IErDiagram>([]() -> IErDiagram * { return new TTf2; }, owner);
}

ERTrace *TTf2::ERtobj() const
{
    return m_trace;
}

ERTraceDrawing *TTf2::drawing() const
{
    return m_drawing;
}

frmTraceStatus *TTf2::traceStatus() const
{
    return m_status;
}

frmPropNode *TTf2::propertiesDialog() const
{
    return m_properties;
}

QAction *TTf2::toolbarAction(const QString &key) const
{
    // Finds the action by the object name the constructor gave it, among the toolbar's direct
    // children only.
    return m_toolbar->findChild<QAction *>(key, Qt::FindDirectChildrenOnly);
}

void TTf2::SetCaption(const QString &caption)
{
    setWindowTitle(caption);
    // Inside the main frame the visible title is the MDI sub-window's, so both are set.
    if (auto *sub = qobject_cast<QMdiSubWindow *>(parentWidget()))
        sub->setWindowTitle(caption);
}

void TTf2::SetTitle(const QVariant &) { }

void TTf2::Show()
{
    // With a main frame the window becomes an MDI child; otherwise it is shown as a top-level
    // window.
    if (Ombrix40MainMod::MainFrame) {
        // Taken before addChild, while it is still the size set in the constructor.
        const QSize designed = size();
        QMdiSubWindow *sub = Ombrix40MainMod::MainFrame->addChild(this);
        sub->setWindowTitle(windowTitle());
        // The frame's window would otherwise open at the small size hint of the diagram control.
        sub->resize(designed);
        sub->show();
    } else {
        show();
    }
}

void TTf2::Release()
{
    // WA_DeleteOnClose makes this close delete the window, unless closeEvent defers it while a
    // trace runs.
    close();
}

QString TTf2::statusText() const
{
    return m_sb1->currentMessage();
}

void TTf2::showStatus(const QString &text)
{
    m_sb1->showMessage(text);
    // Paints the message immediately instead of at the next pass of the event loop.
    m_sb1->repaint();
}

// Throws error 15100 while the current tracer is busy. Otherwise it deletes the old drawing, then
// its tracer, optionally clears the control, and makes a new pair whose selection and progress
// signals feed the status bar.
void TTf2::newTracer(bool clearChart)
{
    if (m_trace && m_trace->busy())
        throw OmbError(15100, QStringLiteral("TTf2"), tr("A trace is running in this diagram"));
    delete m_drawing;
    delete m_trace;
    // A new drawing starts on an empty control, so that the keys of the tables are free again.
    if (clearChart)
        m_af->clear();
    m_trace = new ERTrace(this);
    m_drawing = new ERTraceDrawing(m_trace, this);
    connect(m_trace, &ERTrace::SelChange, this, &TTf2::onSelChange);
    // Each table being traced is shown as "Tracing: " followed by its name.
    connect(
        m_trace, &ERTrace::Tracing, this, [this](const TableDefPtr &t) { showStatus(tr("Tracing: ") + t->Name()); });
}

void TTf2::reportError(const QString &operation, const std::exception &e)
{
    // Only an OmbError carries a number and a description; any other exception shows its what()
    // text.
    const auto *err = dynamic_cast<const OmbError *>(&e);
    // The user closed the window during the trace: that is no error to show.
    if (m_closeRequested && err && err->number() == 15101)
        return;
    ErrDisplay::ErrDisp(operation, err ? err->description() : QString::fromLocal8Bit(e.what()), QString(), QString());
}

// A new tracer with nothing built, drawn as columns, is the empty diagram; a busy tracer is
// reported, not rethrown.
void TTf2::BlankDrawing()
{
    try {
        newTracer();
        m_drawing->DrawColumnar(m_flowWrapper);
    } catch (const std::exception &e) {
        reportError(tr("Blank Diagram"), e);
    }
}

void TTf2::DrawERD(const TableDefPtr &table)
{
    try {
        newTracer();
        // Emitted after the new tracer exists, so a listener reading ERtobj gets the one about to
        // build.
        emit drawingStarted();
        // Inside the try, so redraw is back on before the catch reports an error.
        RedrawOff off(m_af);
        m_trace->Build(table, ERTrace::FullDepth);
        m_drawing->DrawColumnar(m_flowWrapper);
        showStatus(QString());
    } catch (const std::exception &e) {
        // Cleared on both paths so that no "Tracing:" text stays.
        showStatus(QString());
        reportError(tr("Diagram FK Related Table"), e);
    }
    // closeEvent ignored a close while the trace ran; the close is repeated now that the trace is
    // over.
    if (m_closeRequested)
        close();
}

L2Coll<LinkCandidatePtr> TTf2::DrawXmatch(const TableDefPtr &table, const QStringList &columns, bool drawOnScreen)
{
    L2Coll<LinkCandidatePtr> result;
    try {
        newTracer();
    } catch (const std::exception &e) {
        reportError(tr("Find Non Declared Related Tables"), e);
        // A failed newTracer returns the empty list before any status window exists.
        return result;
    }
    // Parented to the main frame when there is one, otherwise to this window.
    auto *status = new frmTraceStatus(
        Ombrix40MainMod::MainFrame ? static_cast<QWidget *>(Ombrix40MainMod::MainFrame) : static_cast<QWidget *>(this));
    status->setAttribute(Qt::WA_DeleteOnClose);
    m_status = status;
    status->show();
    status->setStep(tr("Finding Tables"));
    status->setStatus(QStringLiteral(".............."));
    // Each progress signal writes to the status window; with status as context, the connections
    // end once it is deleted.
    connect(m_trace, &ERTrace::TablesRecovered, status, [status](qint32 n) {
        status->setStep(tr("Processing Tables"));
        status->setStatus(QString::number(n) + tr(" found"));
    });
    connect(m_trace, &ERTrace::ProcessingTable, status, [status](qint32 n, qint32 i, const QString &name) {
        status->setStatus(name + QStringLiteral(", ") + QString::number(i) + tr(" of ") + QString::number(n));
    });
    connect(m_trace, &ERTrace::EvalingLinkCandidates, status, [status](qint32 n) {
        status->setStep(tr("Evaluating Candidates"));
        status->setStatus(QString::number(n) + tr(" found"));
    });
    connect(m_trace, &ERTrace::FoundCandidate, status, [status](const QString &type, qint32 n, qint32 i) {
        status->setStatus(type + tr(" found, ") + QString::number(i) + tr(" of ") + QString::number(n));
    });
    emit drawingStarted();
    try {
        RedrawOff off(m_af);
        m_drawing->setFCO(m_flowWrapper);
        result = m_drawing->DrawCrossMatch(
            table, false, false, columns.isEmpty() ? std::nullopt : std::optional<QStringList>(columns), drawOnScreen);
    } catch (const std::exception &e) {
        // Deleting through the QPointer leaves it null, so the delete after the catch then deletes
        // nothing.
        delete m_status.data();
        reportError(tr("Find Non Declared Related Tables"), e);
        result = {};
    }
    delete m_status.data();
    if (m_closeRequested)
        close();
    return result;
}

bool TTf2::DropTable(const QString &dragText, const QPoint &viewportPos)
{
    // The drag text is "table TAB library": "Orders\tSales" gives table "Orders" of library
    // "Sales"; text with no tab is refused.
    const qsizetype tab = dragText.indexOf(QLatin1Char('\t'));
    if (tab < 0) {
        showStatus(tr("Drop a table from the explorer's table list"));
        return false;
    }
    const QString tableName = dragText.left(tab).trimmed();
    const QString libName = dragText.mid(tab + 1).trimmed();
    BeginBusy();
    bool added = false;
    try {
        // Viewport pixels become control twips, divided by the zoom percentage and offset by the
        // scroll: at 200% zoom, 150 twips of screen lie 75 units past scrollX.
        const double x = m_af->scrollX() + omb::pixelsToTwips(viewportPos.x()) * 100.0 / m_af->xZoom();
        const double y = m_af->scrollY() + omb::pixelsToTwips(viewportPos.y()) * 100.0 / m_af->yZoom();
        const LibDefPtr lib = GetLibraries().Item(libName);
        const TableDefPtr table = lib ? lib->Tables().Item(tableName) : nullptr;
        if (!table) {
            showStatus(tr("%1 / %2 is not a table of the catalog").arg(libName, tableName));
        } else if (!m_trace->GetNode(table->QualName()) && m_af->keyInUse(table->QualName())) {
            // A box read back from a file: the tracer does not know it, the control holds its key.
            showStatus(tr("%1 is in the diagram already").arg(table->QualName()));
        } else {
            bool newNode = false;
            m_drawing->AddTable(table, 0, newNode, x, y, false);
            added = true;
        }
    } catch (const std::exception &e) {
        reportError(tr("Drop"), e);
    }
    // The control is enabled again however the drop ended, together with EndBusy.
    m_af->setEnabled(true);
    EndBusy();
    // Focus comes back to the diagram after a drag from another window.
    activateWindow();
    setFocus();
    return added;
}

bool TTf2::eventFilter(QObject *watched, QEvent *event)
{
    if (watched == m_af->viewport()) {
        switch (event->type()) {
        case QEvent::DragEnter:
        case QEvent::DragMove: {
            // Both event types are handled through QDragMoveEvent, from which QDragEnterEvent
            // derives; accepting text drags lets the cursor show a drop.
            auto *e = static_cast<QDragMoveEvent *>(event);
            if (e->mimeData()->hasText()) {
                e->acceptProposedAction();
                return true;
            }
            break;
        }
        case QEvent::Drop: {
            auto *e = static_cast<QDropEvent *>(event);
            if (e->mimeData()->hasText()) {
                DropTable(e->mimeData()->text(), e->position().toPoint());
                // Accepted even when DropTable adds nothing; its status message says why.
                e->acceptProposedAction();
                return true;
            }
            break;
        }
        default:
            break;
        }
    }
    return QWidget::eventFilter(watched, event);
}

QString TTf2::selectedTableKey() const
{
    const FlowNode *n = m_af->selectedNode();
    if (!n)
        return {};
    // A click on the header or a row selects that node: the table is the box's.
    if (m_drawing) {
        const QString table = m_drawing->tableOf(n);
        if (!table.isEmpty())
            return table;
    }
    // A box read back from a file: its header and rows carry the frame's key, "|" and more.
    const QString key = n->key();
    // Tries each prefix ending before a "|" that names a node: for "A|B|C" it checks "A", then
    // "A|B", and returns the first that exists, otherwise the whole key.
    for (qsizetype bar = key.indexOf(QLatin1Char('|')); bar > 0; bar = key.indexOf(QLatin1Char('|'), bar + 1))
        if (m_af->node(key.left(bar)))
            return key.left(bar);
    return key;
}

void TTf2::removeUntracedBox(const QString &key)
{
    FlowNode *frame = m_af->node(key);
    if (!frame)
        return;
    // The box's inner nodes are tied to its frame by hidden links.
    const QString inner = key + QLatin1Char('|');
    // Collected first, so the walk over the frame's links ends before any node is removed; the
    // frame goes last.
    QList<FlowNode *> doomed;
    for (FlowLink *l : frame->outLinks())
        if (l->isHidden() && l->to() && l->to()->key().startsWith(inner))
            doomed << l->to();
    for (FlowNode *n : doomed)
        m_af->removeNode(n);
    m_af->removeNode(frame);
}

// Writes the table to the status bar, which onSelChange relies on.
bool TTf2::IsTableSelected()
{
    const QString key = selectedTableKey();
    if (key.isEmpty())
        return false;
    showStatus(tr("Table: ") + key);
    return true;
}

bool TTf2::IsLinkSelected()
{
    // Only the first of several selected links is reported, and Drop acts on that one alone.
    const QList<FlowLink *> links = m_af->selectedLinks();
    if (links.isEmpty())
        return false;
    showStatus(tr("Link: ") + links.first()->text());
    return true;
}

bool TTf2::IsLabelSelected() const
{
    const FlowNode *n = m_af->selectedNode();
    // A label is a node marked with LabelUserData and with no key.
    return n && n->userData() == LabelUserData && n->key().isEmpty();
}

// Clears the status bar unless a table or link selection has just written it.
void TTf2::onSelChange()
{
    if (IsTableSelected() || IsLinkSelected())
        return;
    showStatus(QString());
}

void TTf2::Drop()
{
    try {
        if (IsTableSelected()) {
            const QString key = selectedTableKey();
            // The tracer removes a box it traced; false means the box came from a file, and it is
            // removed from the control directly.
            if (!m_trace->RemoveNode(key))
                removeUntracedBox(key);
        } else if (IsLinkSelected()) {
            FlowLink *link = m_af->selectedLinks().first();
            // A link the tracer knows goes through RemoveLink; otherwise it is removed only when
            // one of its ends is in no traced table.
            if (const LinkCandidatePtr c = m_trace->GetLink(link->key()))
                m_trace->RemoveLink(c);
            else if (m_drawing->tableOf(link->from()).isEmpty() || m_drawing->tableOf(link->to()).isEmpty())
                // A link of a diagram read back from a file: no tracer holds it.
                m_af->removeLink(link);
        } else if (IsLabelSelected()) {
            m_af->deleteSelection();
        }
    } catch (const std::exception &e) {
        reportError(tr("Drop"), e);
    }
}

void TTf2::Properties()
{
    // Opens only for a free label; a table or link selection returns early after writing the
    // status bar.
    if (IsTableSelected() || IsLinkSelected() || !IsLabelSelected())
        return;
    // One dialog at a time: an open one is closed before a new one is made for the selected label.
    if (m_properties)
        m_properties->close();
    auto *dialog = new frmPropNode(m_af->selectedNode(), this);
    dialog->setAttribute(Qt::WA_DeleteOnClose);
    m_properties = dialog;
    dialog->show();
}

void TTf2::Label()
{
    QInputDialog input(this);
    input.setObjectName(QStringLiteral("InputBox"));
    input.setWindowTitle(QApplication::applicationName());
    input.setLabelText(tr("Enter text"));
    if (input.exec() != QDialog::Accepted)
        return;
    // A 1000 by 500 node, placed 100 units in from the top-left of the visible area.
    FlowNode *n = m_af->addNode(m_af->scrollX() + 100, m_af->scrollY() + 100, 1000, 500);
    NodeLook::setSetting(*n, "AutoSize", 3);
    // Draw style 5 is NoPen, so the label has no outline; shape 1 is a rectangle.
    NodeLook::setDrawStyleCode(*n, 5);
    n->setText(input.textValue());
    NodeLook::setShapeCode(*n, 1);
    // This mark is what IsLabelSelected tests, so Drop and Properties treat the node as a label.
    n->setUserData(LabelUserData);
}

PrintPreview *TTf2::Print()
{
    try {
        auto *preview = new PrintPreview;
        // The control is rendered in landscape into the preview's document, and the preview is
        // returned; on an error the error is shown and null is returned.
        PrintDoc &doc = preview->VP();
        doc.setOrientation(PrintDoc::Landscape);
        doc.startDoc();
        doc.render(*m_af);
        doc.endDoc();
        preview->showPreview();
        return preview;
    } catch (const std::exception &e) {
        reportError(tr("Print"), e);
        return nullptr;
    }
}

void TTf2::PrintProperties()
{
    QPrinter printer;
    UserPrompt::current().printer(printer);
}

bool TTf2::Save()
{
    UserPrompt::FileDialogSpec spec;
    spec.title = tr("Save Diagram");
    spec.filter = QStringLiteral("Diagram Files (*.omd)|*.omd|All Files (*.*)|*.*");
    const std::optional<QString> chosen = UserPrompt::current().saveFile(spec);
    if (!chosen || chosen->trimmed().isEmpty())
        return false;
    QString path = chosen->trimmed();
    // "erd" becomes "erd.omd"; "erd.OMD" is kept as typed, since the test ignores case.
    if (!path.endsWith(QLatin1String(FileExtension), Qt::CaseInsensitive)) {
        path += QLatin1String(FileExtension);
        // The dialog asked about the name typed, not about this one.
        if (QFileInfo::exists(path)
            && UserPrompt::current().ask(
                   { tr("%1 already exists.\nDo you want to replace it?").arg(QDir::toNativeSeparators(path)),
                       tr("Save"), UserPrompt::Yes | UserPrompt::No, UserPrompt::Icon::Question })
                != UserPrompt::Yes)
            return false;
    }
    if (m_af->save(path))
        return true;
    UserPrompt::current().ask({ tr("The diagram could not be saved to %1:\n%2").arg(path, m_af->errorString()),
        tr("Save"), UserPrompt::Ok, UserPrompt::Icon::Critical });
    return false;
}

bool TTf2::Open()
{
    UserPrompt::FileDialogSpec spec;
    spec.title = tr("Open Diagram");
    spec.filter = QStringLiteral("Diagram Files (*.omd)|*.omd|All Files (*.*)|*.*");
    spec.mode = UserPrompt::FileMode::ExistingFile;
    const std::optional<QString> path = UserPrompt::current().openFile(spec);
    if (!path || path->isEmpty())
        return false;
    // Tested after the file is chosen and before anything is loaded.
    if (m_trace && m_trace->busy()) {
        showStatus(tr("A trace is running in this diagram"));
        return false;
    }
    // The file is read whole before anything is replaced: a file that cannot be
    // read leaves the diagram and its tracer as they were.
    if (!m_af->load(*path)) {
        UserPrompt::current().ask({ tr("The diagram %1 could not be opened:\n%2").arg(*path, m_af->errorString()),
            tr("Open"), UserPrompt::Ok, UserPrompt::Icon::Critical });
        return false;
    }
    try {
        // The loaded nodes stay on the control; the new tracer knows none of them, so Drop and
        // selection fall back to the node keys.
        newTracer(false);
        m_drawing->setFCO(m_flowWrapper);
    } catch (const std::exception &e) {
        reportError(tr("Open"), e);
    }
    // Runs even when the tracer could not be replaced, so the loaded boxes still move as one.
    tieOpenedBoxes();
    SetCaption(QFileInfo(*path).completeBaseName());
    showStatus(QString());
    return true;
}

// For each keyed node, gathers the nodes its hidden links lead to whose keys start with its key
// plus "|". When there is at least one, every member's moved signal is connected to one shared
// OpenedBox. Inner nodes have keys too and are visited as frames in turn.
void TTf2::tieOpenedBoxes()
{
    for (FlowNode *frame : m_af->nodes()) {
        if (frame->key().isEmpty())
            continue;
        const QString inner = frame->key() + QLatin1Char('|');
        // Shared by the connections of all members, so it lives as long as any of them.
        auto box = std::make_shared<OpenedBox>();
        box->members << frame;
        for (FlowLink *l : frame->outLinks())
            if (l->isHidden() && l->to() && l->to()->key().startsWith(inner))
                box->members << l->to();
        // A keyed node without inner nodes is not tied.
        if (box->members.size() < 2)
            continue;
        for (const QPointer<FlowNode> &n : std::as_const(box->members)) {
            box->last.insert(n, n->pos());
            connect(n, &FlowNode::moved, this, [box](FlowNode *moved) { box->follow(moved); });
        }
    }
}

bool TTf2::New()
{
    if (m_trace && m_trace->busy()) {
        showStatus(tr("A trace is running in this diagram"));
        return false;
    }
    // Asks only when the control holds nodes.
    if (!m_af->nodes().isEmpty()
        && UserPrompt::current().ask({ tr("Start a new diagram? The tables and labels shown are removed."), tr("New"),
               UserPrompt::Yes | UserPrompt::No, UserPrompt::Icon::Question })
            != UserPrompt::Yes)
        return false;
    BlankDrawing();
    SetCaption(tr("Blank Database Diagram"));
    showStatus(QString());
    return true;
}

void TTf2::closeEvent(QCloseEvent *event)
{
    // A running trace ends first; the drawing call closes the window when it returns.
    if (m_trace && m_trace->busy()) {
        m_trace->stop();
        m_closeRequested = true;
        // Ignored for now; DrawERD or DrawXmatch sees m_closeRequested when it returns and calls
        // close again.
        event->ignore();
        return;
    }
    // An open properties dialog closes with the window.
    if (m_properties)
        m_properties->close();
    event->accept();
}
