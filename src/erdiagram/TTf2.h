#pragma once
#include "ERTrace.h"
#include "IErDiagram.h"

#include <QPointer>
#include <QVariant>
#include <QWidget>

#include <memory>

class ERTraceDrawing;
class FCClass1;
class FlowChart;
class PrintPreview;
class QAction;
class QStatusBar;
class QToolBar;
class frmPropNode;
class frmTraceStatus;

// The database diagram window: the tables of one relationship tracer as column
// boxes joined by relation links. Tables dragged from the explorer (name, TAB,
// library) are added where they are dropped; the toolbar removes tables, links
// and labels, places free labels, edits a label's look, prints and saves.
class TTf2 : public QWidget, public IErDiagram
{
    Q_OBJECT
public:
    // The user value that marks a free label.
    static constexpr qint64 LabelUserData = 99;

    explicit TTf2(QWidget *parent = nullptr);
    ~TTf2() override;

    // Registers the window with the window registry (IErDiagram).
    static void registerWindow(QObject *owner = nullptr);

    void SetCaption(const QString &caption) override;
    // Part of the window's interface, and changes nothing: the caption is SetCaption's.
    void SetTitle(const QVariant &title);
    void Show() override;
    void Release() override;
    void BlankDrawing() override;
    void DrawERD(const TableDefPtr &table) override;
    L2Coll<LinkCandidatePtr> DrawXmatch(
        const TableDefPtr &table, const QStringList &columns, bool drawOnScreen) override;

    ERTrace *ERtobj() const;
    ERTraceDrawing *drawing() const;
    FCClass1 *FlowWrapper() const { return m_flowWrapper; }
    FlowChart *AF() const { return m_af; }
    QToolBar *toolBar() const { return m_toolbar; }
    QStatusBar *SB1() const { return m_sb1; }
    QAction *toolbarAction(const QString &key) const;
    frmTraceStatus *traceStatus() const;
    frmPropNode *propertiesDialog() const;
    QString statusText() const;

    // A table dragged as "name TAB library", dropped at a point of the control's viewport (pixels).
    // False when the text names no table of the catalog; nothing is added then.
    bool DropTable(const QString &dragText, const QPoint &viewportPos);
    // The toolbar commands.
    void Drop();
    void Properties();
    void Label();
    PrintPreview *Print();
    void PrintProperties();
    // False when nothing was written (cancelled or failed; a failure is shown).
    // A name without the diagram extension gets ".omd".
    bool Save();
    // Replaces the diagram by one saved before; false when cancelled or the file
    // cannot be read (shown; the diagram stays as it was). Tables of an opened
    // diagram move as one and can be dropped; tracing starts again from the explorer.
    bool Open();
    // Starts an empty diagram, as the explorer's Blank Diagram does; asks first when
    // the diagram holds anything. False when the user kept the diagram.
    bool New();

    // The extension of the diagram files.
    static constexpr const char *FileExtension = ".omd";

signals:
    // A drawing call made its new tracer (ERtobj) and is about to use it.
    void drawingStarted();

protected:
    bool eventFilter(QObject *watched, QEvent *event) override;
    void closeEvent(QCloseEvent *event) override;

private:
    void newTracer(bool clearChart = true);
    // The table whose box holds the selected node, whichever of its nodes was clicked.
    QString selectedTableKey() const;
    // Removes a box the tracer does not know (one read back from a file).
    void removeUntracedBox(const QString &key);
    void tieOpenedBoxes();
    bool IsTableSelected();
    bool IsLinkSelected();
    bool IsLabelSelected() const;
    void showStatus(const QString &text);
    void onSelChange();
    void reportError(const QString &operation, const std::exception &e);

    QToolBar *m_toolbar;
    FlowChart *m_af;
    QStatusBar *m_sb1;
    FCClass1 *m_flowWrapper;
    QPointer<ERTrace> m_trace;
    QPointer<ERTraceDrawing> m_drawing;
    QPointer<frmTraceStatus> m_status;
    QPointer<frmPropNode> m_properties;
    bool m_closeRequested = false;
};
