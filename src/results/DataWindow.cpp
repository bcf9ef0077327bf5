#include "DataWindow.h"

#include "DbNull.h"
#include "ErrDisplay.h"
#include "FlexGrid.h"
#include "GridReportLayout.h"
#include "OmbError.h"
#include "Ombrix40MainMod.h"
#include "ResultCellText.h"
#include "SQLStmtRunner.h"
#include "Session.h"
#include "SharedCommands.h"
#include "Twips.h"
#include "WinColor.h"
#include "frmFetchRemaining.h"
#include "frmMain.h"
#include "ombGridFlexTarget.h"
#include "ombGridReport.h"

#include <QCloseEvent>
#include <QCoreApplication>
#include <QCursor>
#include <QElapsedTimer>
#include <QLabel>
#include <QMdiSubWindow>
#include <QMenu>
#include <QStatusBar>
#include <QToolBar>
#include <QVBoxLayout>

#include <exception>

namespace {

constexpr int kAutoSizeExtraTwips = 200;
const QString kRecordKey = QStringLiteral("R#");

} // namespace

DataWindow::DataWindow(QWidget *parent) : QWidget(parent)
{
    const SessionOptions &o = Session::instance().options();
    GridReport = std::make_shared<ombGridReport>();
    GridReport->Setup(o.GridLinesFixedStyle, qint32(o.RowColor1), qint32(o.DetailForeColor), qint32(o.RowColor2),
        qint32(o.FixedBackColor), qint32(o.FixedForeColor), qint32(o.TotalRowBackColor), qint32(o.TotalRowForeColor),
        o.GridLinesStyle);

    tbToolBar = new QToolBar(this);
    DG = new omb::FlexGrid(this);
    StatusBar1 = new QStatusBar(this);
    const char *panelTexts[] = {"Row", "Col", "Total Records", ""};
    for (int i = 0; i < 4; ++i) {
        m_panels[i] = new QLabel(QString::fromLatin1(panelTexts[i]), StatusBar1);
        m_panels[i]->setObjectName(QStringLiteral("Panel%1").arg(i + 1));
        StatusBar1->addWidget(m_panels[i], i == 3 ? 1 : 0);
    }

    setObjectName(QStringLiteral("DataWindow"));
    DG->setObjectName(QStringLiteral("DG"));
    tbToolBar->setObjectName(QStringLiteral("tbToolBar"));
    StatusBar1->setObjectName(QStringLiteral("StatusBar1"));

    auto *layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(0);
    layout->addWidget(tbToolBar);
    layout->addWidget(DG, 1);
    layout->addWidget(StatusBar1);

    buildToolBar();
    buildMenus();

    connect(DG, &omb::FlexGrid::rowColChange, this, &DataWindow::DG_RowColChange);
    connect(DG, &omb::FlexGrid::afterMoveColumn, this, &DataWindow::DG_AfterMoveColumn);
    connect(DG, &omb::FlexGrid::mouseDown, this,
            [this](int button, int, int, int) { DG_MouseDown(button); });

    setAttribute(Qt::WA_DeleteOnClose);
    setWindowTitle(QStringLiteral("SQL Statement Data Window"));
    resize(omb::twipsToPixels(9960), omb::twipsToPixels(5370));
    DG->setBackColor(omb::fromWinColor(o.RowColor1));
    DG->setBackColorAlt(omb::fromWinColor(o.RowColor2));
    hide();
}

DataWindow::~DataWindow()
{
    // A window destroyed without a close (its frame deleted) still lets its runner go.
    CancelFetch = true;
    breakRunnerLink();
    delete m_fetchDialog;
    qDeleteAll(m_menus);
}

// ------------------------------------------------------------------ building

QAction *DataWindow::addMenuItem(QMenu *menu, const char *name, const QString &caption, const QKeySequence &key,
                                 bool enabled)
{
    QAction *a = menu->addAction(caption);
    a->setObjectName(QString::fromLatin1(name));
    if (!key.isEmpty()) {
        a->setShortcut(key);
        a->setShortcutContext(Qt::WindowShortcut);
        addAction(a);
    }
    a->setEnabled(enabled);
    return a;
}

void DataWindow::buildMenus()
{
    auto *file = new QMenu(QStringLiteral("&File"));
    file->setObjectName(QStringLiteral("mnuFile"));
    addMenuItem(file, "mnuFileNew", QStringLiteral("&New"), QKeySequence(Qt::CTRL | Qt::Key_N));
    addMenuItem(file, "mnuFileOpen", QStringLiteral("&Open..."), QKeySequence(Qt::CTRL | Qt::Key_O));
    QAction *close = addMenuItem(file, "mnuFileClose", QStringLiteral("&Close"), {}, true);
    addMenuItem(file, "mnuFileSave", QStringLiteral("&Save"), QKeySequence(Qt::CTRL | Qt::Key_S));
    addMenuItem(file, "mnuFileSaveAs", QStringLiteral("Save &As..."), QKeySequence(Qt::CTRL | Qt::Key_A));
    file->addSeparator();
    addMenuItem(file, "mnuFilePageSetup", QStringLiteral("Page Set&up..."));
    addMenuItem(file, "mnuFilePrint", QStringLiteral("&Print..."));
    file->addSeparator();
    QAction *exit = addMenuItem(file, "mnuFileExit", QStringLiteral("E&xit Program"), {}, true);
    connect(close, &QAction::triggered, this, &DataWindow::mnuFileClose_Click);
    connect(exit, &QAction::triggered, this, [] { SharedCommands::run(SharedCommands::Command::ShutdownProgram); });

    // The grid commands of the Edit menu belong to the clipboard commands; until
    // they are connected the items stay disabled.
    auto *edit = new QMenu(QStringLiteral("&Edit"));
    edit->setObjectName(QStringLiteral("mnuEdit"));
    addMenuItem(edit, "mnuEditCut", QStringLiteral("Cu&t"), QKeySequence(Qt::CTRL | Qt::Key_X));
    addMenuItem(edit, "mnuEditCopy", QStringLiteral("&Copy"), QKeySequence(Qt::CTRL | Qt::Key_C));
    addMenuItem(edit, "mnuEditPaste", QStringLiteral("&Paste"), QKeySequence(Qt::CTRL | Qt::Key_V));
    addMenuItem(edit, "mnuEditFind", QStringLiteral("&Find"), QKeySequence(Qt::CTRL | Qt::Key_F));
    addMenuItem(edit, "mnuEditReplace", QStringLiteral("R&eplace"), QKeySequence(Qt::CTRL | Qt::Key_E));
    addMenuItem(edit, "mnuEditSelectAll", QStringLiteral("&Select All (Including Headers)"));
    addMenuItem(edit, "mnuEditCopyHTML", QStringLiteral("Copy Data as &HTML Table"));
    edit->addSeparator();
    addMenuItem(edit, "mnuEditUndo", QStringLiteral("&Undo"));
    addMenuItem(edit, "mnuEditRedo", QStringLiteral("&Redo"));
    addMenuItem(edit, "mnuEditRecordMacro", QStringLiteral("Record &Macro"));

    mnuDataWindow = new QMenu(QStringLiteral("&Data Window"));
    mnuDataWindow->setObjectName(QStringLiteral("mnuDataWindow"));
    QMenu *dw = mnuDataWindow;
    addMenuItem(dw, "mnuDWConnectionProperties", QStringLiteral("&Connection Properties"));
    addMenuItem(dw, "mnuDWCommandProperties", QStringLiteral("C&ommand Properties"));
    addMenuItem(dw, "mnuDWRecordsetProperties", QStringLiteral("&Recordset Properties"));
    addMenuItem(dw, "mnuDWFieldInformation", QStringLiteral("Field &Information"));
    addMenuItem(dw, "mnuDWParmInformation", QStringLiteral("&Parameter Information"));
    addMenuItem(dw, "mnuDWBuildSQLCreate", QStringLiteral("Build Create Table Statement from Output"));
    dw->addSeparator();
    mnuDWFetchRemaining = addMenuItem(dw, "mnuDWFetchRemaining", QStringLiteral("&Fetch Remaining Records"), {}, true);
    connect(mnuDWFetchRemaining, &QAction::triggered, this, &DataWindow::FetchRest);
    addMenuItem(dw, "mnuDWGraphSelectedCells", QStringLiteral("Graph Selected Cells"));
    dw->addSeparator();
    QMenu *total = dw->addMenu(QStringLiteral("Total Current Column"));
    total->setObjectName(QStringLiteral("mnuDWTotal"));
    addMenuItem(total, "mnuDWTotalSum", QStringLiteral("Sum"), QKeySequence(Qt::CTRL | Qt::Key_T));
    addMenuItem(total, "mnuDWTotalMin", QStringLiteral("Minimum"));
    addMenuItem(total, "mnuDWTotalMax", QStringLiteral("Maximum"));
    addMenuItem(total, "mnuDWTotalPercent", QStringLiteral("Percent"));
    addMenuItem(total, "mnuDWTotalStdDev", QStringLiteral("Standard Deviation"));
    addMenuItem(total, "mnuDWTotalVar", QStringLiteral("Variance"));
    addMenuItem(total, "mnuDWTotalCount", QStringLiteral("Count"));
    QMenu *format = dw->addMenu(QStringLiteral("&Format Column"));
    format->setObjectName(QStringLiteral("mnuDWFormat"));
    addMenuItem(format, "mnuDWFormatPercentage", QStringLiteral("Percentage"));
    addMenuItem(format, "mnuDWFormatNoDecimals", QStringLiteral("No Decimals"));
    addMenuItem(format, "mnuDWFormatFixed2", QStringLiteral("Fixed, 2 decimal"));
    addMenuItem(format, "mnuDWFormatCurrency", QStringLiteral("&Currency"));
    addMenuItem(dw, "mnuDWGroupBy", QStringLiteral("Group by Current Column"), QKeySequence(Qt::CTRL | Qt::Key_G));
    QAction *hide = addMenuItem(dw, "mnuDWHideRecordNumbers", QStringLiteral("Hide Record Numbers"),
                                QKeySequence(Qt::CTRL | Qt::Key_H));
    hide->setCheckable(true);
    addMenuItem(dw, "mnuDWMergeColumn", QStringLiteral("Merge Current Column"), QKeySequence(Qt::CTRL | Qt::Key_M));

    using SharedMenus::WindowKind;
    m_menus = {file,
               edit,
               mnuDataWindow,
               SharedMenus::buildToolsMenu(this, WindowKind::ResultWindow),
               SharedMenus::buildEnvironmentMenu(this, WindowKind::ResultWindow),
               SharedMenus::buildWindowMenu(this, WindowKind::ResultWindow),
               SharedMenus::buildHelpMenu(this, WindowKind::ResultWindow)};
}

void DataWindow::buildToolBar()
{
    const struct
    {
        const char *key;
        const char *tip;
    } buttons[] = {
        {"Copy", "Copy selected cell(s) to clipboard"},
        {nullptr, nullptr},
        {"Print", "Setup Print"},
        {"Save", "Save results"},
        {nullptr, nullptr},
        {"SortRec", "Sort by R#"},
        {"FetchRest", "Retrieve remaining records"},
        {"ViewReport", "Configure Grid/Report"},
        {nullptr, nullptr},
        {"SortAsc", "Toggle Sort"},
    };
    for (const auto &b : buttons) {
        if (!b.key) {
            tbToolBar->addSeparator();
            continue;
        }
        QAction *a = tbToolBar->addAction(QString::fromLatin1(b.key));
        a->setObjectName(QString::fromLatin1(b.key));
        a->setToolTip(QString::fromLatin1(b.tip));
        // The report commands connect their buttons; only reading all rows is here.
        a->setEnabled(false);
        if (qstrcmp(b.key, "FetchRest") == 0) {
            m_fetchRestButton = a;
            a->setEnabled(true);
            connect(a, &QAction::triggered, this, &DataWindow::FetchRest);
        }
    }
}

// ------------------------------------------------------------------ the runner link

void DataWindow::setMyStmtRunner(const std::shared_ptr<SQLStmtRunner> &runner)
{
    m_runner = runner;
}

void DataWindow::breakRunnerLink()
{
    if (!m_runner)
        return;
    const std::shared_ptr<SQLStmtRunner> runner = std::move(m_runner);
    m_runner.reset();
    runner->releaseDataWindow();
}

void DataWindow::Show()
{
    if (m_closed)
        return;
    if (!parentWidget() && Ombrix40MainMod::MainFrame)
        Ombrix40MainMod::MainFrame->addChild(this);
    if (auto *sub = qobject_cast<QMdiSubWindow *>(parentWidget()))
        sub->show();
    show();
}

void DataWindow::Unload()
{
    if (m_closed)
        return;
    if (auto *sub = qobject_cast<QMdiSubWindow *>(parentWidget()))
        sub->close();
    else
        close();
}

void DataWindow::mnuFileClose_Click()
{
    breakRunnerLink();
    Unload();
}

void DataWindow::closeEvent(QCloseEvent *event)
{
    if (m_fetchingAll) {
        // The read holds this window on its stack: it stops at its next row and
        // closes the window then.
        CancelFetch = true;
        m_closePending = true;
        event->ignore();
        return;
    }
    breakRunnerLink();
    m_closed = true;
    event->accept();
}

// ------------------------------------------------------------------ reading rows

void DataWindow::mapColumns(const AdoRecordset &rs)
{
    const int count = rs.Fields().Count();
    m_fieldCols.assign(std::size_t(count), -1);
    for (int i = 0; i < count; ++i)
        m_fieldCols[std::size_t(i)] = DG->colIndex(rs.Fields().Item(i).Name());
    m_recordCol = DG->colIndex(kRecordKey);
}

void DataWindow::appendRecord(const AdoRecordset &rs, const QString &recordNumber)
{
    const int cols = DG->cols();
    if (m_rowTexts.size() != cols)
        m_rowTexts.resize(cols);
    if (m_recordCol >= 0 && m_recordCol < cols)
        m_rowTexts[m_recordCol] = recordNumber;
    for (std::size_t i = 0; i < m_fieldCols.size(); ++i) {
        const int c = m_fieldCols[i];
        if (c < 0 || c >= cols)
            continue;
        m_rowTexts[c] = ResultCellText::read(rs, int(i));
    }
    // Each value goes whole into its cell, TABs and all.
    DG->addRow(m_rowTexts);
    for (QString &t : m_rowTexts)
        t.clear();
}

QString DataWindow::whyReadStopped(const std::exception &e) const
{
    if (const auto *oe = dynamic_cast<const OmbError *>(&e))
        return oe->description();
    return QString::fromLocal8Bit(e.what());
}

void DataWindow::SetupDW()
{
    if (!m_runner)
        return;
    const std::shared_ptr<SQLStmtRunner> runner = m_runner;
    const AdoRecordsetPtr rs = runner->rs;
    runner->IgnoreRowColChange = true;
    try {
        GridReport->SetupFromStatement(*rs);
        DG->clear();
        DG->setRedraw(false);
        DG->setRows(1);
        DG->setCols(GridReport->Fields()->Count());
        ombGridFlexTarget target(*DG);
        GridReport->MapToGridSetup(target);
    } catch (...) {
        DG->setRedraw(true);
        runner->IgnoreRowColChange = false;
        throw;
    }

    QString failure;
    if (rs->State() == adStateOpen) {
        const long cache = rs->CacheSize();
        const qint32 limit = cache == 1 ? 20 : qint32(std::max(0L, cache - 1));
        // The first batch writes field i under grid column i + 1, as the report laid them out.
        const int count = rs->Fields().Count();
        m_fieldCols.resize(std::size_t(count));
        for (int i = 0; i < count; ++i)
            m_fieldCols[std::size_t(i)] = i + 1;
        m_recordCol = 0;
        try {
            while (runner->mvarRC < limit && !rs->Eof()) {
                ++runner->mvarRC;
                appendRecord(*rs, QString::number(runner->mvarRC));
                rs->MoveNext();
            }
        } catch (const std::exception &e) {
            failure = whyReadStopped(e);
        }
    }
    try {
        runner->MoreRows = failure.isEmpty() && rs->State() == adStateOpen && !rs->Eof();
    } catch (const std::exception &e) {
        runner->MoreRows = false;
        failure = whyReadStopped(e);
    }
    DG->setRedraw(true);
    Show();
    if (DG->rows() > 1) {
        DG->select(1, std::min(1, DG->cols() - 1));
        DG->setFocus();
        DG->autoSize(0, DG->cols() - 1, false, kAutoSizeExtraTwips);
    }
    UpdateStatusBar();
    runner->IgnoreRowColChange = false;
    if (!failure.isEmpty())
        ErrDisplay::ErrDisp(QStringLiteral("Fetch"), failure, QString(), QString());
}

void DataWindow::SetupDWGR(const AdoRecordsetPtr &rs, const std::shared_ptr<ombGridReport> &report)
{
    GridReport = report;
    m_reportMode = true;
    m_fetchRestButton->setEnabled(false);
    for (const char *name : {"mnuDWFetchRemaining", "mnuDWBuildSQLCreate", "mnuDWConnectionProperties",
                             "mnuDWCommandProperties", "mnuDWFieldInformation", "mnuDWRecordsetProperties"})
        if (QAction *a = mnuDataWindow->findChild<QAction *>(QString::fromLatin1(name)))
            a->setEnabled(false);
    mnuDWFetchRemaining->setEnabled(false);

    DG->setRedraw(false);
    ombGridFlexTarget target(*DG);
    GridReport->MapToGridSetup(target);
    if (rs && rs->State() == adStateOpen && !rs->Eof()) {
        // Every value goes under the column keyed by its field's name; the
        // record-number column, when the report has one, counts the rows.
        mapColumns(*rs);
        qint32 n = 0;
        try {
            while (!rs->Eof()) {
                appendRecord(*rs, QString::number(++n));
                rs->MoveNext();
            }
        } catch (...) {
            DG->setRedraw(true);
            throw;
        }
        QPointer<DataWindow> self(this);
        QCoreApplication::processEvents();
        if (!self)
            return;
    }
    DG->setRedraw(true);
    Show();
    if (DG->rows() > 1) {
        DG->select(1, std::min(1, DG->cols() - 1));
        DG->setFocus();
        DG->autoSize(0, DG->cols() - 1, false, kAutoSizeExtraTwips);
    }
    QPointer<DataWindow> self(this);
    QCoreApplication::processEvents();
    if (!self)
        return;
    ApplyGridReport();
    UpdateStatusBar();
}

void DataWindow::FetchNextBatch()
{
    if (!m_runner || !m_runner->MoreRows)
        return;
    const std::shared_ptr<SQLStmtRunner> runner = m_runner;
    const AdoRecordsetPtr rs = runner->rs;
    qint32 n = 0;
    runner->mvarFetchMoreStart = SQLStmtRunner::clockReading();
    DG->setRedraw(false);
    DG->subtotal(omb::flex::AggClear);
    QString failure;
    try {
        mapColumns(*rs);
        const long limit = rs->CacheSize() - 2;
        while (n < limit && !rs->Eof()) {
            ++n;
            ++runner->TotalRecords;
            ++runner->mvarRC;
            appendRecord(*rs, QString::number(runner->mvarRC));
            rs->MoveNext();
        }
    } catch (const std::exception &e) {
        failure = whyReadStopped(e);
    }
    runner->mvarFetchMoreEnd = SQLStmtRunner::clockReading();
    const float seconds = runner->mvarFetchMoreEnd - runner->mvarFetchMoreStart;
    if (seconds > 0 && n > 0)
        runner->mvarLastRenderPerSecond = float(n) / seconds;
    // A cursor that can no longer move has no more rows to give: leaving MoreRows
    // set would fail again at every move onto the last row.
    try {
        runner->MoreRows = failure.isEmpty() && !rs->Eof();
    } catch (const std::exception &e) {
        runner->MoreRows = false;
        failure = whyReadStopped(e);
    }
    DG->setRedraw(true);
    QPointer<DataWindow> self(this);
    runner->FetchMore();
    if (!self)
        return;
    if (!failure.isEmpty())
        ErrDisplay::ErrDisp(QStringLiteral("Fetch"), failure, QString(), QString());
    try {
        ApplyGridReport();
    } catch (const std::exception &) {
        // a report that no longer fits the grid leaves the rows as read
    }
    UpdateStatusBar();
}

void DataWindow::FetchRest()
{
    if (m_reportMode || !m_runner || m_fetchingAll || m_fetchingBatch || m_closed)
        return;
    const std::shared_ptr<SQLStmtRunner> runner = m_runner;
    const AdoRecordsetPtr rs = runner->rs;
    if (!rs)
        return;
    QPointer<DataWindow> self(this);
    m_fetchingAll = true;

    const qint32 start = runner->TotalRecords;
    CancelFetch = false;
    QElapsedTimer clock;
    clock.start();
    DG->setRedraw(false);
    DG->subtotal(omb::flex::AggClear);

    QPointer<frmFetchRemaining> dialog = new frmFetchRemaining(this);
    m_fetchDialog = dialog;
    dialog->Caller = this;
    dialog->show();
    dialog->showCount(start);
    dialog->showRate(0);

    QString failure;
    QElapsedTimer sinceYield;
    sinceYield.start();
    // Kept in front, but not at every yield: raising a window is a round trip to the window system.
    QElapsedTimer sinceRaise;
    sinceRaise.start();
    try {
        mapColumns(*rs);
    } catch (const std::exception &e) {
        failure = whyReadStopped(e);
    }
    while (failure.isEmpty()) {
        try {
            if (rs->Eof() || CancelFetch)
                break;
            ++runner->TotalRecords;
            ++runner->mvarRC;
            appendRecord(*rs, QString::number(runner->mvarRC));
            rs->MoveNext();
        } catch (const std::exception &e) {
            // The cursor can no longer report its end or move on: going on would
            // repeat the same failure for ever.
            failure = whyReadStopped(e);
            break;
        }
        if (runner->TotalRecords % 100 == 0 && dialog) {
            const qint64 ms = clock.elapsed();
            if (ms > 0)
                dialog->showRate(double(runner->TotalRecords - start) * 1000.0 / double(ms));
            dialog->showCount(runner->TotalRecords);
        }
        if (m_yieldIntervalMs <= 0 || sinceYield.elapsed() >= m_yieldIntervalMs) {
            if (dialog && sinceRaise.elapsed() >= 500) {
                dialog->raise();
                sinceRaise.restart();
            }
            QCoreApplication::processEvents();
            if (!self) {
                delete dialog;
                return;
            }
            if (m_yieldHook)
                m_yieldHook();
            if (!self) {
                delete dialog;
                return;
            }
            // The runner's Kill cut the link while the read yielded.
            if (m_runner != runner)
                CancelFetch = true;
            sinceYield.restart();
        }
    }

    if (failure.isEmpty()) {
        try {
            if (rs->Eof())
                runner->MoreRows = false;
        } catch (const std::exception &e) {
            failure = whyReadStopped(e);
        }
    }
    if (!failure.isEmpty())
        runner->MoreRows = false;
    if (dialog) {
        dialog->Caller = nullptr;
        delete dialog;
    }
    m_fetchingAll = false;
    DG->setRedraw(true);
    if (!failure.isEmpty())
        ErrDisplay::ErrDisp(QStringLiteral("Fetch Remaining Records"), failure, QString(), QString());
    try {
        ApplyGridReport();
    } catch (const std::exception &) {
        // a report that no longer fits the grid leaves the rows as read
    }
    UpdateStatusBar();
    if (m_closePending) {
        m_closePending = false;
        Unload();
    }
}

// ------------------------------------------------------------------ grid events and status

void DataWindow::ApplyGridReport()
{
    // A read of all rows re-applies the report once it has stopped; laying it on
    // in the middle would put aggregate rows among the rows still being appended.
    if (m_fetchingAll || !GridReport)
        return;
    const bool drawing = DG->redraw();
    DG->setRedraw(false);
    try {
        GridReportLayout::apply(*GridReport, *DG);
    } catch (...) {
        DG->setRedraw(drawing);
        throw;
    }
    DG->setRedraw(drawing);
}

void DataWindow::UpdateStatusBar()
{
    m_panels[0]->setText(QString::number(DG->row()));
    m_panels[1]->setText(QString::number(DG->col()));
    if (m_reportMode || !m_runner)
        m_panels[2]->setText(QString::number(DG->rows() - 1));
    else
        m_panels[2]->setText(QString::number(m_runner->mvarRC) + (m_runner->MoreRows ? QStringLiteral("...") : QString()));
    m_panels[3]->setText(QString());
}

void DataWindow::DG_RowColChange()
{
    if (m_reportMode || !m_runner) {
        UpdateStatusBar();
        return;
    }
    if (m_runner->IgnoreRowColChange)
        return;
    if (!m_fetchingAll && !m_fetchingBatch && DG->row() == DG->rows() - 1 && m_runner->MoreRows) {
        const std::shared_ptr<SQLStmtRunner> runner = m_runner;
        runner->IgnoreRowColChange = true;
        m_fetchingBatch = true;
        const int row = DG->row();
        const int col = DG->col();
        QPointer<DataWindow> self(this);
        try {
            FetchNextBatch();
        } catch (const std::exception &) {
            // the batch reports its own failures; nothing may escape a grid event
        }
        if (!self) {
            runner->IgnoreRowColChange = false;
            return;
        }
        DG->select(row, col);
        DG->refresh();
        runner->IgnoreRowColChange = false;
        m_fetchingBatch = false;
    }
    UpdateStatusBar();
}

void DataWindow::DG_AfterMoveColumn(int col, int position)
{
    try {
        const ombGridFieldPtr f = GridReport->FieldsByGridOffset()->Item(col + 1);
        GridReport->MoveField(f->FieldName(), position);
    } catch (const std::exception &) {
        // a column the report does not know keeps the report as it is
    }
}

void DataWindow::DG_MouseDown(int button)
{
    if (button == 2)
        mnuDataWindow->popup(QCursor::pos());
}
