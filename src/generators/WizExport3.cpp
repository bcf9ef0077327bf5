/*
 * An export wizard for one source result. The first tab sets the export type, table name and
 * target path; the second lists the source's columns in a grid whose type, nulls and target-name
 * cells can be edited; the third lists the rows that failed. The source is either a recordset
 * given by SetStmt, or a command given by SetupCall that runs only through runSource once the user
 * agrees to the call. cmdExport_Click saves the inputs, checks them, opens the IsamTarget, creates
 * the table from the grid, and drives an ExportRun whose callbacks fill the status panels and the
 * errors grid. m_running, m_stopRequested and m_closeAfterRun let Stop and closing work during a
 * run, and all resizing goes through setWindowHeight and placeFrame on the MDI sub-window when
 * there is one.
 */
#include "WizExport3.h"

#include "ErrDisplay.h"
#include "ExportLastInputs.h"
#include "ExportTableStructure.h"
#include "ExportTypeList.h"
#include "FlexGrid.h"
#include "IProcedureCallConsent.h"
#include "IsamTarget.h"
#include "Ombrix40MainMod.h"
#include "SQLStmtRunner.h"
#include "frmMain.h"
#include "ombExportWiz.h"
#include <ombRuntime/AdoCommand.h>
#include <ombRuntime/AdoRecordset.h>
#include <ombRuntime/AdoTypes.h>
#include <ombRuntime/ResultCursor.h>
#include <ombRuntime/Twips.h>
#include <ombRuntime/UserPrompt.h>
#include <ombRuntime/Windows.h>

#include <QCheckBox>
#include <QCloseEvent>
#include <QComboBox>
#include <QDir>
#include <QFileInfo>
#include <QGridLayout>
#include <QHBoxLayout>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QMdiArea>
#include <QMdiSubWindow>
#include <QPushButton>
#include <QScrollBar>
#include <QStatusBar>
#include <QTabWidget>
#include <QVBoxLayout>

namespace {

// Columns of the structure grid in display order; ColCount is their number.
enum Col { ColSqlName = 0, ColSqlType, ColTypeDesc, ColLength, ColPrec, ColNulls, ColTargetName, ColCount };

void inputError(const QString &description)
{
    ErrDisplay::ErrDisp(QStringLiteral("Input Error"), description, QString(), QString());
}

} // namespace

WizExport3::WizExport3(QWidget *parent)
    : QWidget(parent)
{
    setAttribute(Qt::WA_DeleteOnClose);
    buildUi();
    // Load: the last inputs of this program run.
    const ExportLastInputs &last = ExportLastInputs::instance();
    // The saved index is clamped into the combo's range; the items were added in buildUi.
    m_Combo2->setCurrentIndex(qBound(0, last.typeIndex, m_Combo2->count() - 1));
    m_txtTable->setText(last.tableName);
    m_TargetFileName->setText(last.targetPath);
    m_chkByteOrderMark->setChecked(last.utf8ByteOrderMark);
    m_chkFormulaGuard->setChecked(last.formulaGuard);
    // Called directly because the signal fires only when the index changes, and a loaded index
    // equal to the current one emits nothing.
    updateByteOrderMarkState();
    showReady();
}

WizExport3::~WizExport3() = default;

void WizExport3::buildUi()
{
    setObjectName(QStringLiteral("WizExport3"));
    setWindowTitle(QStringLiteral("Export Wizard"));

    m_SSTab1 = new QTabWidget(this);
    auto *destination = new QWidget;
    auto *setup = new QWidget;
    auto *errors = new QWidget;
    m_Label8 = new QLabel(QStringLiteral("Export Type"), destination);
    m_Combo2 = new QComboBox(destination);
    m_Label7 = new QLabel(QStringLiteral("Export Table Name"), destination);
    m_txtTable = new QLineEdit(destination);
    m_Label2 = new QLabel(QStringLiteral("Output Database Path or ISAM Filename"), destination);
    m_TargetFileName = new QLineEdit(destination);
    m_Command3 = new QPushButton(QStringLiteral("..."), destination);
    m_chkByteOrderMark
        = new QCheckBox(QStringLiteral("Start HTML and text files with a UTF-8 byte-order mark"), destination);
    m_chkFormulaGuard = new QCheckBox(
        QStringLiteral("Guard texts beginning with = + - @ from spreadsheet formulas (a leading apostrophe)"),
        destination);
    m_Label3 = new QLabel(
        QStringLiteral(
            "Choose the export type and enter the database path and the desired table name.  If the export type is "
            "Excel, Lotus or Access, the output database path field should point to a worksheet or database file; "
            "a worksheet file is made new.  If the Access database file does not exist, Ombrix offers to create "
            "a blank one when you press Export.  For dBase, Paradox, HTML and Text exports, set the output "
            "database path field to a directory on your computer and set the Export Table Name field to the "
            "desired ISAM filename.  Once finished, press the Setup Table tab to change the column names and "
            "initiate the export."),
        destination);
    m_Label1 = new QLabel(QStringLiteral("Table Structure"), setup);
    m_lblCallColumns = new QLabel(
        QStringLiteral("The table's columns are those of the procedure's result, which only a call of it tells. "
                       "Export calls it, or Call Procedure does now; either asks first, since a procedure may "
                       "change data each time it runs."),
        setup);
    m_cmdCallProcedure = new QPushButton(QStringLiteral("Call &Procedure"), setup);
    m_EG = new omb::FlexGrid(setup);
    // The cell editor is a child of the grid's viewport, so a cell's visualRect can be used as its
    // geometry unchanged.
    m_Text1 = new QLineEdit(m_EG->viewport());
    m_cmdExport = new QPushButton(QStringLiteral("&Export"), setup);
    m_Command2 = new QPushButton(QStringLiteral("&Close"), setup);
    m_ErrG = new omb::FlexGrid(errors);
    m_lblErrorReason = new QLabel(errors);
    m_MsB = new QStatusBar(this);
    const char *panelTexts[5] = { "Status:", "Read:", "Written:", "Errors:", "RPS:" };
    const char *panelTips[5] = { "", "Records Read from Source", "Records written to destination",
        "Current error count", "Records per Second" };
    for (int i = 0; i < 5; ++i) {
        m_panels[i] = new QLabel(QString::fromLatin1(panelTexts[i]), m_MsB);
        m_panels[i]->setToolTip(QString::fromLatin1(panelTips[i]));
    }
    // The Stop button lives in the status bar and is shown only while a run is going.
    m_cmdStop = new QPushButton(QStringLiteral("&Stop"), m_MsB);

    destination->setObjectName(QStringLiteral("TabChooseDestination"));
    setup->setObjectName(QStringLiteral("TabSetupTable"));
    errors->setObjectName(QStringLiteral("TabErrors"));
    m_SSTab1->setObjectName(QStringLiteral("SSTab1"));
    m_Label8->setObjectName(QStringLiteral("Label8"));
    m_Combo2->setObjectName(QStringLiteral("Combo2"));
    m_Label7->setObjectName(QStringLiteral("Label7"));
    m_txtTable->setObjectName(QStringLiteral("txtTable"));
    m_Label2->setObjectName(QStringLiteral("Label2"));
    m_TargetFileName->setObjectName(QStringLiteral("TargetFileName"));
    m_Command3->setObjectName(QStringLiteral("Command3"));
    m_chkByteOrderMark->setObjectName(QStringLiteral("chkByteOrderMark"));
    m_chkFormulaGuard->setObjectName(QStringLiteral("chkFormulaGuard"));
    m_Label3->setObjectName(QStringLiteral("Label3"));
    m_Label1->setObjectName(QStringLiteral("Label1"));
    m_lblCallColumns->setObjectName(QStringLiteral("lblCallColumns"));
    m_cmdCallProcedure->setObjectName(QStringLiteral("cmdCallProcedure"));
    m_EG->setObjectName(QStringLiteral("EG"));
    m_Text1->setObjectName(QStringLiteral("Text1"));
    m_cmdExport->setObjectName(QStringLiteral("cmdExport"));
    m_Command2->setObjectName(QStringLiteral("Command2"));
    m_ErrG->setObjectName(QStringLiteral("ErrG"));
    m_lblErrorReason->setObjectName(QStringLiteral("lblErrorReason"));
    m_MsB->setObjectName(QStringLiteral("MsB"));
    for (int i = 0; i < 5; ++i)
        m_panels[i]->setObjectName(QStringLiteral("Panel%1").arg(i + 1));
    m_cmdStop->setObjectName(QStringLiteral("cmdStop"));

    auto *destLayout = new QGridLayout(destination);
    destLayout->addWidget(m_Label8, 0, 0);
    destLayout->addWidget(m_Label7, 0, 1);
    destLayout->addWidget(m_Combo2, 1, 0);
    destLayout->addWidget(m_txtTable, 1, 1);
    destLayout->addWidget(m_Label2, 2, 0, 1, 2);
    auto *pathRow = new QHBoxLayout;
    pathRow->addWidget(m_TargetFileName, 1);
    pathRow->addWidget(m_Command3);
    destLayout->addLayout(pathRow, 3, 0, 1, 2);
    destLayout->addWidget(m_chkByteOrderMark, 4, 0, 1, 2);
    destLayout->addWidget(m_chkFormulaGuard, 5, 0, 1, 2);
    destLayout->addWidget(m_Label3, 6, 0, 1, 2);
    destLayout->setRowStretch(6, 1);
    auto *setupLayout = new QGridLayout(setup);
    setupLayout->addWidget(m_Label1, 0, 0);
    setupLayout->addWidget(m_lblCallColumns, 1, 0);
    setupLayout->addWidget(m_EG, 2, 0, 4, 1);
    setupLayout->addWidget(m_cmdExport, 2, 1);
    setupLayout->addWidget(m_Command2, 3, 1);
    setupLayout->addWidget(m_cmdCallProcedure, 4, 1);
    setupLayout->setRowStretch(5, 1);
    setupLayout->setColumnStretch(0, 1);
    auto *errorsLayout = new QVBoxLayout(errors);
    errorsLayout->addWidget(m_ErrG, 1);
    errorsLayout->addWidget(m_lblErrorReason);
    m_SSTab1->addTab(destination, QStringLiteral("Choose Destination"));
    m_SSTab1->addTab(setup, QStringLiteral("Setup Table"));
    m_SSTab1->addTab(errors, QStringLiteral("Errors"));
    for (int i = 0; i < 5; ++i)
        m_MsB->addWidget(m_panels[i], i == 0 ? 2 : 1);
    m_MsB->addPermanentWidget(m_cmdStop);
    auto *layout = new QVBoxLayout(this);
    layout->setContentsMargins(2, 2, 2, 0);
    layout->addWidget(m_SSTab1, 1);
    layout->addWidget(m_MsB);

    connect(m_cmdExport, &QPushButton::clicked, this, &WizExport3::cmdExport_Click);
    connect(m_Command2, &QPushButton::clicked, this, &WizExport3::closeWindow);
    connect(m_cmdCallProcedure, &QPushButton::clicked, this, &WizExport3::cmdCallProcedure_Click);
    connect(m_Command3, &QPushButton::clicked, this, &WizExport3::Command3_Click);
    // Stop only sets a flag; the run checks it and stops at its next row.
    connect(m_cmdStop, &QPushButton::clicked, this, [this] { m_stopRequested = true; });
    connect(m_Combo2, &QComboBox::currentIndexChanged, this, &WizExport3::updateByteOrderMarkState);
    // The failure's reason is stored as column 0's data by addFailedRow. The heading row, or no
    // row at all, clears the label.
    connect(m_ErrG, &omb::FlexGrid::rowColChange, this, [this] {
        const int r = m_ErrG->row();
        m_lblErrorReason->setText(r >= m_ErrG->fixedRows() && r < m_ErrG->rows()
                ? m_ErrG->cell(omb::FlexGridModel::CellData, r, 0).toString()
                : QString());
    });
    m_EG->installEventFilter(this);
    m_Text1->installEventFilter(this);

    m_Combo2->addItems(ExportTypeList::wizardEntries());
    m_Command3->setToolTip(QStringLiteral("Browse for directory/filename"));
    m_chkByteOrderMark->setToolTip(QStringLiteral("Spreadsheet programs need the mark to read a UTF-8 file as UTF-8"));
    m_chkFormulaGuard->setToolTip(QStringLiteral(
        "For text files meant for a spreadsheet program: a value such as =HYPERLINK(...) is then shown as text, "
        "never run as a formula; the file no longer holds such values exactly"));
    m_Label3->setWordWrap(true);
    m_lblCallColumns->setWordWrap(true);
    // The call's explanation and button stay hidden until SetupCall.
    m_lblCallColumns->hide();
    m_cmdCallProcedure->hide();
    m_lblErrorReason->setWordWrap(true);
    m_Label3->setAlignment(Qt::AlignTop | Qt::AlignLeft);
    m_EG->setEditable(false);
    m_ErrG->setEditable(false);
    m_Text1->hide();
    m_cmdStop->hide();
    // The Errors tab is enabled only after a run with failed rows.
    m_SSTab1->setTabEnabled(Errors, false);
    m_SSTab1->setCurrentIndex(ChooseDestination);
    m_widthPixels = omb::twipsToPixels(WidthTwips);
    resize(m_widthPixels, omb::twipsToPixels(ReadyHeightTwips));
}

QString WizExport3::TypeAsStr(const AdoField &field)
{
    return ExportTableStructure::TypeAsStr(field);
}

QWidget *WizExport3::frameWidget()
{
    // The MDI sub-window when the wizard is hosted in one, otherwise the wizard itself.
    if (auto *sub = qobject_cast<QMdiSubWindow *>(parentWidget()))
        return sub;
    return this;
}

void WizExport3::closeWindow()
{
    // In the frame the MDI child's own frame closes, taking the wizard with it.
    frameWidget()->close();
}

void WizExport3::Show()
{
    // The wizard is attached to the frame only once; a later Show finds a parent and just shows it
    // again.
    if (!parentWidget() && Ombrix40MainMod::MainFrame) {
        QMdiSubWindow *sub = Ombrix40MainMod::MainFrame->addChild(this);
        sub->setWindowFlags(Qt::SubWindow | Qt::WindowTitleHint | Qt::WindowSystemMenuHint | Qt::WindowCloseButtonHint);
        sub->setWindowTitle(windowTitle());
    }
    setWindowHeight(ReadyHeightTwips);
    if (auto *sub = qobject_cast<QMdiSubWindow *>(parentWidget()))
        sub->show();
    show();
}

void WizExport3::SetStmt(const AdoRecordsetPtr &rs)
{
    m_source = std::make_unique<ResultCursor>(rs);
    describeFields(m_source->fields());
}

void WizExport3::SetupCall(const AdoCommandPtr &command)
{
    m_call = command;
    m_source.reset();
    m_sourceRead = false;
    // No fields yet: until the call has run, the grid has only its heading row. m_source is reset,
    // so Export runs the call first.
    describeFields(AdoFields(nullptr));
    m_lblCallColumns->show();
    m_cmdCallProcedure->show();
}

void WizExport3::describeFields(const AdoFields &fields)
{
    m_EG->setRedraw(false);
    // Kept so that an export can start from each column's full line and lay the grid's edits over
    // it.
    m_lines = ExportTableStructure::linesFor(fields);
    const QList<ExportTableStructure::Line> &lines = m_lines;
    m_EG->setCols(ColCount);
    m_EG->setRows(int(lines.size()) + 1);
    m_EG->setFixedRows(1);
    // The fixed first column holds the source names, which startCellEdit never opens.
    m_EG->setFixedCols(1);
    // A width of -1 leaves the Nulls column at the grid's own width.
    const int widths[ColCount] = { 2000, 500, 1000, 500, 500, -1, 2000 };
    for (int c = 0; c < ColCount; ++c)
        if (widths[c] > 0)
            m_EG->setColWidth(c, widths[c]);
    const char *headings[ColCount]
        = { "SQL Col Name", "SQL Type", "Type Desc", "Length", "Prec", "Nulls", "Target Col Name" };
    for (int c = 0; c < ColCount; ++c)
        m_EG->setTextMatrix(0, c, QString::fromLatin1(headings[c]));
    for (int i = 0; i < lines.size(); ++i) {
        const ExportTableStructure::Line &l = lines[i];
        const QString texts[ColCount]
            = { l.sourceName, l.adoType, l.typeDesc, l.length, l.scale, l.nulls, l.targetName };
        for (int c = 0; c < ColCount; ++c)
            m_EG->setTextMatrix(i + 1, c, texts[c]);
    }
    // The design's widths suit its font; no heading or type may be cut off in ours.
    for (int c = 0; c < ColCount; ++c) {
        const int designed = widths[c] > 0 ? widths[c] : m_EG->colWidth(c);
        m_EG->autoSize(c, c, false, 120);
        // The larger of design and content wins: a 500-twip column whose text needs 800 gets 800,
        // while one needing 300 stays at 500.
        m_EG->setColWidth(c, qMax(designed, m_EG->colWidth(c)));
    }
    m_EG->setRedraw(true);
    int gridTwips = 0;
    for (int c = 0; c < ColCount; ++c)
        gridTwips += m_EG->colWidth(c);
    // The columns' width plus scroll bar, frame, the Export button and 40 px of margin. This is
    // bounded below by the design width and above by 1100 px.
    const int gridPixels = omb::twipsToPixels(gridTwips) + m_EG->verticalScrollBar()->sizeHint().width()
        + 2 * m_EG->frameWidth() + m_cmdExport->sizeHint().width() + 40;
    m_widthPixels = qBound(omb::twipsToPixels(WidthTwips), gridPixels, 1100);
    // A run is never resized from here.
    if (!m_running)
        setWindowHeight(ReadyHeightTwips);
}

bool WizExport3::eventFilter(QObject *watched, QEvent *event)
{
    if (event->type() == QEvent::KeyPress) {
        const int key = static_cast<QKeyEvent *>(event)->key();
        // Insert opens the editor only when no run is going. Each handled key returns true, so
        // neither the grid nor the editor handles it again.
        if (watched == m_EG && key == Qt::Key_Insert && !m_running) {
            startCellEdit();
            return true;
        }
        if (watched == m_Text1 && (key == Qt::Key_Return || key == Qt::Key_Enter)) {
            finishCellEdit();
            return true;
        }
        if (watched == m_Text1 && key == Qt::Key_Escape) {
            cancelCellEdit();
            return true;
        }
    }
    return QWidget::eventFilter(watched, event);
}

void WizExport3::startCellEdit()
{
    const int r = m_EG->row();
    const int c = m_EG->col();
    // The heading row and the source-name column cannot be edited.
    if (r < 1 || c < 1 || r >= m_EG->rows() || c >= m_EG->cols())
        return;
    m_Text1->setGeometry(m_EG->visualRect(m_EG->gridModel()->indexOf(r, c)));
    m_Text1->setText(m_EG->textMatrix(r, c));
    m_Text1->show();
    m_Text1->setFocus();
}

void WizExport3::finishCellEdit()
{
    const QString text = m_Text1->text().trimmed();
    // After trimming, a name with an inner blank is refused and the editor stays open. An empty
    // name is accepted.
    if (text.contains(u' ')) {
        ErrDisplay::ErrDisp(
            QStringLiteral("Input Error"), QStringLiteral("Field can not contain null values!"), QString(), QString());
        return;
    }
    m_EG->setTextMatrix(m_EG->row(), m_EG->col(), text);
    m_Text1->hide();
    m_EG->setFocus();
}

void WizExport3::cancelCellEdit()
{
    m_Text1->hide();
    m_EG->setFocus();
}

void WizExport3::Command3_Click()
{
    const ExportTypeList::Family family = ExportTypeList::wizardFamily(m_Combo2->currentIndex());
    UserPrompt::FileDialogSpec spec;
    spec.title = m_Command3->toolTip();
    spec.filter = ExportTypeList::fileFilter(family);
    spec.fileName = m_TargetFileName->text();
    // The folder types make their table's file in a folder; the others write a
    // new workbook or a database that is made when it is missing.
    spec.mode = ExportTypeList::targetIsFolder(family) ? UserPrompt::FileMode::Folder : UserPrompt::FileMode::AnyFile;
    // A cancelled dialog leaves the path as it was: no file name of an earlier
    // browse is taken for the user's choice.
    const std::optional<QString> chosen = UserPrompt::current().openFile(spec);
    // An empty choice also leaves the path unchanged.
    if (chosen && !chosen->isEmpty())
        m_TargetFileName->setText(*chosen);
}

bool WizExport3::offerNewDatabase()
{
    const QString path = m_TargetFileName->text().trimmed();
    const QFileInfo info(path);
    // With no path, or with a file already there, there is nothing to create; the target's open
    // does the remaining checks.
    if (path.isEmpty() || info.exists())
        return true;
    // A database can only be created in an existing folder.
    if (!info.absoluteDir().exists()) {
        ErrDisplay::ErrDisp(QStringLiteral("No Database"),
            QStringLiteral("The folder %1 does not exist.").arg(QDir::toNativeSeparators(info.absolutePath())),
            QString(), QString());
        return false;
    }
    const UserPrompt::Answer answer = UserPrompt::current().ask(
        { .text = QStringLiteral("The database %1 does not exist. Create a blank database there?")
                      .arg(QDir::toNativeSeparators(path)),
            .title = QStringLiteral("Export Wizard"),
            .buttons = UserPrompt::Yes | UserPrompt::No,
            .icon = UserPrompt::Icon::Question });
    if (answer != UserPrompt::Yes)
        return false;
    ombExportWiz settings;
    settings.setExportType(0);
    QString why;
    if (!settings.CreateDatabase(path, &why)) {
        ErrDisplay::ErrDisp(QStringLiteral("No Database"), why, QString(), QString());
        return false;
    }
    return true;
}

void WizExport3::updateByteOrderMarkState()
{
    const ExportTypeList::Family f = ExportTypeList::wizardFamily(m_Combo2->currentIndex());
    // The byte-order mark applies to HTML and Text; the formula guard applies to Text only.
    m_chkByteOrderMark->setEnabled(f == ExportTypeList::Family::Html || f == ExportTypeList::Family::Text);
    m_chkFormulaGuard->setEnabled(f == ExportTypeList::Family::Text);
}

void WizExport3::setWindowHeight(int twips)
{
    QWidget *frame = frameWidget();
    // The space the sub-window's own frame and title take, added back so the wizard itself gets
    // the width and height asked for.
    const int extraWidth = frame != this ? frame->width() - width() : 0;
    const int extraHeight = frame != this ? frame->height() - height() : 0;
    const int w = m_widthPixels;
    // Never lower than what the shown parts need at this width (the wrapped
    // explanation on the first tab among them), so nothing is cut off.
    QLayout *l = layout();
    // With wrapped labels the layout has a height for each width, and that height is used;
    // otherwise its minimum height is.
    const int needed = l->hasHeightForWidth() ? l->totalHeightForWidth(w) : l->totalMinimumSize().height();
    placeFrame(QSize(w + extraWidth, qMax(omb::twipsToPixels(twips), needed) + extraHeight));
}

void WizExport3::placeFrame(QSize size)
{
    QWidget *frame = frameWidget();
    // Never past the workspace: a window taller than the frame's child area
    // would hide its buttons below the frame's edge.
    auto *sub = qobject_cast<QMdiSubWindow *>(frame);
    if (QMdiArea *area = sub ? sub->mdiArea() : nullptr) {
        const QSize room = area->viewport()->size();
        // A workspace of no size, not yet laid out, gives a plain resize.
        if (room.width() > 0 && room.height() > 0) {
            // For example, a workspace of 800 x 600 and a 900 x 500 window at (300, 200) give 800
            // x 500 at (0, 100).
            size = size.boundedTo(room);
            QPoint at = sub->pos();
            at.setX(qBound(0, at.x(), room.width() - size.width()));
            at.setY(qBound(0, at.y(), room.height() - size.height()));
            frame->resize(size);
            sub->move(at);
            return;
        }
    }
    frame->resize(size);
}

void WizExport3::showReady()
{
    m_MsB->hide();
    m_cmdStop->hide();
    m_SSTab1->show();
    // After a run that could not begin: the size it had before.
    if (m_sizeBeforeRun.isValid())
        placeFrame(m_sizeBeforeRun);
    else
        setWindowHeight(ReadyHeightTwips);
}

void WizExport3::showRunning()
{
    // Saved for showReady and showDone, which return to this size.
    m_sizeBeforeRun = frameWidget()->size();
    m_SSTab1->hide();
    m_MsB->show();
    m_cmdStop->show();
    m_panels[0]->setText(QStringLiteral("Creating Table..."));
    // The layout's needs can still make the window taller than this.
    setWindowHeight(720);
    m_MsB->repaint();
}

void WizExport3::showDone(bool withErrors)
{
    m_cmdStop->hide();
    m_SSTab1->show();
    m_MsB->show();
    if (withErrors) {
        m_SSTab1->setTabEnabled(Errors, true);
        m_ErrG->setRedraw(true);
    }
    // The size it had before the run and the status bar below: the tabs, and
    // the help text on the first, keep the room they had. A height worked out
    // from the layout comes out short here (the first tab is not the current
    // one), which cut the help text.
    QSize size = m_sizeBeforeRun.isValid() ? m_sizeBeforeRun : frameWidget()->size();
    // The status bar, plus the layout's spacing, is added below the size kept from before the run.
    size.rheight() += m_MsB->sizeHint().height() + qMax(0, layout()->spacing());
    size.setHeight(qMax(size.height(), omb::twipsToPixels(DoneHeightTwips)));
    placeFrame(size);
    repaint();
}

void WizExport3::showCounts(const ExportRun::Counts &counts)
{
    m_counts = counts;
    // Each figure with its name, as the panels' own texts name them.
    m_panels[1]->setText(QStringLiteral("Read: %1").arg(counts.read));
    m_panels[2]->setText(QStringLiteral("Written: %1").arg(counts.written));
    m_panels[3]->setText(QStringLiteral("Errors: %1").arg(counts.errors()));
    const qint64 ms = m_clock.isValid() ? m_clock.elapsed() : 0;
    // No measurable time yet: no rate rather than an infinite one.
    m_panels[4]->setText(ms > 0
            ? QStringLiteral("Rows/s: %1").arg(qRound64(double(counts.written) * 1000.0 / double(ms)))
            : QStringLiteral("Rows/s:"));
    // Painted when the run next yields to the event loop, not on every 25th row.
    m_MsB->update();
}

void WizExport3::addFailedRow(const ExportRun::FailedRow &row)
{
    QStringList texts;
    // The failure's number, then its values, one per target column.
    texts << QString::number(row.number) << row.values;
    const int r = m_ErrG->addRow(texts);
    m_ErrG->setCell(omb::FlexGridModel::CellData, r, 0, row.reason);
}

void WizExport3::cmdExport_Click()
{
    if (m_running)
        return;
    // The inputs are saved before any check, so even a refused export keeps them for the next
    // wizard.
    ExportLastInputs &last = ExportLastInputs::instance();
    last.typeIndex = m_Combo2->currentIndex();
    last.tableName = m_txtTable->text();
    last.targetPath = m_TargetFileName->text();
    last.utf8ByteOrderMark = m_chkByteOrderMark->isChecked();
    last.formulaGuard = m_chkFormulaGuard->isChecked();

    // The rows of the last export were read once, forward: another export
    // reads them anew, from the statement run again; a call not yet run runs
    // now. Either comes after every check, so that nothing runs for an
    // export that cannot be made.
    const bool runFirst = !m_source || m_sourceRead;
    // Rows already at hand are checked before anything else.
    if (!runFirst && sourceRefused())
        return;
    const QString table = m_txtTable->text().trimmed();
    if (table.isEmpty()) {
        inputError(QStringLiteral("Table name can not be blank."));
        return;
    }
    if (m_Text1->isVisible()) {
        inputError(QStringLiteral("Please finish editing field names before attempting to continue!"));
        return;
    }

    const ExportTypeList::Family family = ExportTypeList::wizardFamily(m_Combo2->currentIndex());
    // Only an Access target is offered a new database; the folder types and the worksheet types
    // are not.
    if (family == ExportTypeList::Family::Access && !offerNewDatabase())
        return;
    IsamTarget::Options options;
    options.utf8ByteOrderMark = m_chkByteOrderMark->isChecked();
    options.spreadsheetFormulaGuard = m_chkFormulaGuard->isChecked();
    options.versionName = m_Combo2->currentText();
    QString why;
    std::unique_ptr<IsamTarget> target
        = IsamTarget::open(ExportTypeList::targetFormat(family), m_TargetFileName->text(), options, &why);
    if (!target) {
        ErrDisplay::ErrDisp(QStringLiteral("No Database"), why, QString(), QString());
        return;
    }
    if (tableTaken(*target, table))
        return;
    // The run comes after every other check has passed. Its fresh rows are checked by
    // sourceRefused before the export starts.
    if (runFirst
        && (!runSource(m_sourceRead ? QStringLiteral("Exporting again calls the procedure again: the rows of the last "
                                                     "export were read once.")
                                    : QStringLiteral("Exporting calls the procedure for the rows of its result."))
            || sourceRefused()))
        return;

    m_running = true;
    m_stopRequested = false;
    m_cmdExport->setEnabled(false);
    // What the last export listed is not this one's.
    m_SSTab1->setTabEnabled(Errors, false);
    m_lblErrorReason->clear();
    m_counts = {};
    showRunning();

    // A heading row: the failure's number, then the target's column names.
    m_ErrG->setRedraw(false);
    m_ErrG->setFixedCols(0);
    m_ErrG->setRows(1);
    // One column for "#" and one per grid row after the heading, which is one per target column.
    m_ErrG->setCols(m_EG->rows());
    m_ErrG->setFixedRows(1);
    m_ErrG->setTextMatrix(0, 0, QStringLiteral("#"));
    for (int r = 1; r < m_EG->rows(); ++r)
        m_ErrG->setTextMatrix(0, r, m_EG->textMatrix(r, ColTargetName));

    QList<IsamColumn> columns;
    for (int r = 1; r < m_EG->rows(); ++r) {
        // What the user may have changed comes from the grid.
        ExportTableStructure::Line l = m_lines.value(r - 1);
        l.adoType = m_EG->textMatrix(r, ColSqlType);
        l.typeDesc = m_EG->textMatrix(r, ColTypeDesc);
        l.nulls = m_EG->textMatrix(r, ColNulls);
        l.targetName = m_EG->textMatrix(r, ColTargetName);
        columns << ExportTableStructure::columnFor(l);
    }
    // A table that cannot be made returns the window to its ready state, closing it if that was
    // asked for meanwhile.
    if (!target->createTable(table, columns)) {
        ErrDisplay::ErrDisp(QStringLiteral("Create Table Failed"), target->error(), QString(), QString());
        m_running = false;
        m_cmdExport->setEnabled(true);
        showReady();
        if (m_closeAfterRun)
            closeWindow();
        return;
    }

    m_panels[0]->setText(QStringLiteral("Fetching!"));
    m_clock.start();
    ExportRun run(*m_source, *target);
    run.countsReported = [this](const ExportRun::Counts &c) { showCounts(c); };
    run.rowFailed = [this](const ExportRun::FailedRow &f) { addFailedRow(f); };
    // Its callbacks only set texts and add rows to the errors grid, and its
    // progress only reads the Stop flag: nothing touches the source meanwhile.
    run.readAhead = true;
    // The source is marked as read before the run, so any later export runs it again, even after a
    // stopped or failed run.
    m_sourceRead = true;
    const ExportRun::Outcome outcome = run.run(*this);
    const ExportRun::Counts counts = run.counts();
    // The final counts, since the last callback may have come before the run's end.
    showCounts(counts);
    switch (outcome) {
    case ExportRun::Outcome::Complete:
        m_panels[0]->setText(QStringLiteral("Complete!"));
        break;
    case ExportRun::Outcome::Stopped:
        m_panels[0]->setText(QStringLiteral("Stopped!"));
        break;
    case ExportRun::Outcome::SourceFailed:
        m_panels[0]->setText(QStringLiteral("Read Failed!"));
        ErrDisplay::ErrDisp(QStringLiteral("Export Failed"),
            QStringLiteral("The result could not be read after %1 rows: %2").arg(counts.read).arg(run.failure()),
            QString(), QString());
        break;
    case ExportRun::Outcome::TargetFailed:
        m_panels[0]->setText(QStringLiteral("Write Failed!"));
        ErrDisplay::ErrDisp(QStringLiteral("Export Failed"), run.failure(), QString(), QString());
        break;
    case ExportRun::Outcome::Discarded:
        // The program is ending: nobody is there to read a message.
        m_panels[0]->setText(QStringLiteral("Not Kept!"));
        break;
    }
    m_running = false;
    // Another export runs the statement again for its rows (reopenSource).
    m_cmdExport->setEnabled(true);
    m_ErrG->setRedraw(true);
    // The Errors tab is opened only when rows failed.
    showDone(counts.errors() > 0);
    emit exportFinished();
    if (m_closeAfterRun)
        closeWindow();
}

bool WizExport3::sourceRefused()
{
    // No source, or one with no rows left that has not failed, means there is nothing to export. A
    // failed source reports its failure instead.
    if (!m_source || (!m_source->moreRows() && !m_source->failed())) {
        inputError(QStringLiteral("No records in the result set from your statement, can not export"));
        return true;
    }
    if (m_source->failed()) {
        inputError(QStringLiteral("The result can no longer be read: %1").arg(m_source->failure()));
        return true;
    }
    return false;
}

bool WizExport3::tableTaken(const IsamTarget &target, const QString &table)
{
    if (!target.tableExists(table))
        return false;
    const ExportTypeList::Family family = ExportTypeList::wizardFamily(m_Combo2->currentIndex());
    const QString path = QDir::toNativeSeparators(m_TargetFileName->text().trimmed());
    // Excel and Lotus ask for a new file; the other types ask for a new table name.
    ErrDisplay::ErrDisp(QStringLiteral("Create Table Failed"),
        family == ExportTypeList::Family::Excel || family == ExportTypeList::Family::Lotus
            ? QStringLiteral("%1 exists already; a worksheet is written whole, so choose a new file name. Nothing "
                             "was exported.")
                  .arg(path)
            : QStringLiteral("The table %1 exists already in %2; choose another name. Nothing was exported.")
                  .arg(table, path),
        QString(), QString());
    return true;
}

void WizExport3::cmdCallProcedure_Click()
{
    // The button works only with no run going, a call pending and no result yet.
    if (m_running || !m_call || m_source)
        return;
    runSource(QStringLiteral("The Setup Table shows the columns of the procedure's result, which only a call of it "
                             "tells; Export then writes that result's rows."));
}

bool WizExport3::runSource(const QString &why)
{
    // The last result's recordset provides its command, or its text and connection, for the rerun;
    // without one, the pending call is used.
    const AdoRecordsetPtr old = m_source ? m_source->recordset() : nullptr;
    // The command the runner opened it with (its values bound), or the text
    // of a recordset opened from text on its connection.
    const AdoCommandPtr command = old ? old->ActiveCommand() : m_call;
    const QString source = old ? old->Source() : QString();
    const AdoConnectionPtr connection = old ? old->ActiveConnection() : nullptr;
    // With neither a command nor a text and connection, there is nothing to run again.
    if (!command && (source.trimmed().isEmpty() || !connection)) {
        inputError(QStringLiteral("The statement of this export cannot be run again; start the export wizard from "
                                  "the statement anew."));
        return false;
    }
    // A procedure may change data each time it runs: the user decides.
    const QString text = command ? command->CommandText() : source;
    // Only a statement of the call kind asks for consent. Without a consent service the call is
    // refused.
    if (SQLStmtRunner::kindForKey(SQLStmtRunner::statementKey(text)) == SQLStmtRunner::KindCall) {
        IProcedureCallConsent *consent = Windows::service<IProcedureCallConsent>();
        if (!consent || !consent->allowCall(text, why))
            return false;
    }
    try {
        // The old result is closed before the new one opens.
        if (old && old->State() != adStateClosed)
            old->Close();
        AdoRecordsetPtr rs = AdoRecordset::create();
        // The cache size and cursor location are copied from the old recordset. A first run uses
        // the runner's cache size and a server cursor.
        rs->setCacheSize(old ? old->CacheSize() : SQLStmtRunner::recordsetCacheSize());
        rs->setCursorLocation(old ? old->CursorLocation() : int(adUseServer));
        rs->setFetchThread(true);
        if (command)
            rs->Open(command);
        else
            rs->Open(source, connection);
        m_source = std::make_unique<ResultCursor>(rs);
        m_sourceRead = false;
    } catch (const std::exception &e) {
        ErrDisplay::ErrDisp(QStringLiteral("Execution"),
            QStringLiteral("The statement could not be run: %1").arg(QString::fromLocal8Bit(e.what())), QString(),
            QString());
        return false;
    }
    // The call's first run tells the columns; a later one keeps what the user made of them.
    if (m_call) {
        m_call.reset();
        m_lblCallColumns->hide();
        m_cmdCallProcedure->hide();
        describeFields(m_source->fields());
    }
    return true;
}

void WizExport3::closeEvent(QCloseEvent *event)
{
    if (m_running) {
        // The run yields to the event loop: it stops at its next row, keeps what
        // it wrote, and the window closes after it.
        m_stopRequested = true;
        m_closeAfterRun = true;
        event->ignore();
        return;
    }
    QWidget::closeEvent(event);
}
