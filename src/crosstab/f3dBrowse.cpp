/*
 * A cross-tab browse window. RunBrowseR reads a recordset once through ResultCursor into a CSVAggr
 * via CrossTabLoader, totals it and draws the sheet. DrawHeaders checks the sheet size, writes X
 * headings on row 0 and Y headings in column 0, then sets up the Z list, which leads through
 * zListClick to RefreshGrid filling the cells from a cube taken for the current Z layer. m_loading
 * and m_filling block the commands while events run, and a close asked for during either is held
 * in m_closeRequested until the read or the fill stops.
 */
#include "f3dBrowse.h"

#include "CrossTabGraphs.h"
#include "CrossTabLoader.h"
#include "CrossTabMdi.h"
#include "CrossTabText.h"
#include "ErrDisplay.h"
#include "FlexGrid.h"
#include <ombRuntime/DbNull.h>
#include <ombRuntime/OmbError.h>
#include <ombRuntime/Progress.h>
#include <ombRuntime/ResultCursor.h>
#include <ombRuntime/Session.h>
#include <ombRuntime/Twips.h>
#include <ombRuntime/VbFormat.h>
#include <ombRuntime/WinColor.h>

#include <QAction>
#include <QActionGroup>
#include <QCloseEvent>
#include <QComboBox>
#include <QCoreApplication>
#include <QElapsedTimer>
#include <QGuiApplication>
#include <QLabel>
#include <QMenu>
#include <QStatusBar>
#include <QTimer>
#include <QVBoxLayout>

namespace {

// Layout sizes in twips: the sheet's heading column, and the Z strip's height, label width and
// list width.
constexpr int kHeadingColumnTwips = 350;
constexpr int kZStripTwips = 400;
constexpr int kZLabelTwips = 1650;
constexpr int kZListTwips = 3075;

// The hourglass for the length of a scope.
class BusyCursor
{
public:
    // The cursor is restored on every exit from the scope, including early returns and exceptions.
    BusyCursor() { QGuiApplication::setOverrideCursor(Qt::WaitCursor); }
    ~BusyCursor() { QGuiApplication::restoreOverrideCursor(); }
    BusyCursor(const BusyCursor &) = delete;
    BusyCursor &operator=(const BusyCursor &) = delete;
};

} // namespace

// The load's progress: the row count in the status bar every 100 rows, and a
// stop as soon as the window is closed (or gone) while events run.
class f3dBrowse::LoadProgress : public Progress
{
public:
    explicit LoadProgress(f3dBrowse *window)
        : m_window(window)
    {
    }
    void step(qint64 done, qint64) override
    {
        // Every step records the count; cancelled passes it to the yield hook, and RunBrowseR
        // replaces it with the loader's count at the end.
        if (!m_window)
            return;
        m_window->m_rowsLoaded = done;
        // Painted when the read next lets events run: a repaint per step would cost more than the rows.
        if (done > 0 && done % ResultCursor::StepRows == 0)
            m_window->m_panels[1]->setText(QStringLiteral("Rows: ") + QString::number(done));
    }
    bool cancelled() const override
    {
        // Runs the optional yield hook with the rows read so far, then stops the read once the
        // window is gone or a close has been asked for.
        if (m_window && m_window->m_yieldHook)
            m_window->m_yieldHook(m_window->m_rowsLoaded);
        return !m_window || m_window->m_closeRequested;
    }

private:
    // A QPointer, so a window destroyed during the read shows up as null instead of being touched.
    QPointer<f3dBrowse> m_window;
};

// The sheet fill's progress: the rows drawn in the status bar while events run
// every yield interval, so that the window stays responsive through a sheet of
// millions of cells; a stop as soon as the window is asked to close.
class f3dBrowse::FillProgress : public Progress
{
public:
    explicit FillProgress(f3dBrowse *window)
        : m_window(window)
    {
        m_clock.start();
    }
    void step(qint64 done, qint64 total) override
    {
        // Does nothing until the yield interval has passed since the last report. It then shows
        // the progress and lets events run, and a close can arrive through those events and set
        // m_closeRequested.
        if (!m_window || m_clock.elapsed() < m_window->m_yieldIntervalMs)
            return;
        m_clock.restart();
        m_window->setStatus(0, QStringLiteral("Drawing Sheet... %1 of %2 rows").arg(done).arg(total));
        QCoreApplication::processEvents();
    }
    bool cancelled() const override { return !m_window || m_window->m_closeRequested; }

private:
    QPointer<f3dBrowse> m_window;
    QElapsedTimer m_clock;
};

f3dBrowse::f3dBrowse(QWidget *parent)
    : QWidget(parent)
    , m_zStrip(new QWidget(this))
    , m_label6(new QLabel(QStringLiteral("Current Z Axis Position:"), m_zStrip))
    , m_cbCurrentZ(new QComboBox(m_zStrip))
    , m_grid(new omb::FlexGrid(this))
    , m_mSb(new QStatusBar(this))
    , m_sheet(std::make_unique<CrossTabSheet>(*m_grid))
    , m_aggregator(std::make_unique<CSVAggr>())
{
    setObjectName(QStringLiteral("f3dBrowse"));
    m_label6->setObjectName(QStringLiteral("Label6"));
    m_cbCurrentZ->setObjectName(QStringLiteral("cbCurrentZ"));
    m_grid->setObjectName(QStringLiteral("Grid"));
    m_mSb->setObjectName(QStringLiteral("mSb"));
    // Panel 0 takes the spare width (stretch 1). statusPanel reads the three panels by number 1 to
    // 3, while setStatus writes them by index 0 to 2.
    const char *texts[3] = { "Status:", "Rows:", "Load Time:" };
    const char *tips[3] = { "Current status", "Number of rows loaded", "Time is took to load the table" };
    for (int i = 0; i < 3; ++i) {
        m_panels[i] = new QLabel(QString::fromLatin1(texts[i]), m_mSb);
        m_panels[i]->setObjectName(QStringLiteral("Panel%1").arg(i + 1));
        m_panels[i]->setToolTip(QString::fromLatin1(tips[i]));
        m_panels[i]->setMinimumWidth(omb::twipsToPixels(2000));
        m_mSb->addWidget(m_panels[i], i == 0 ? 1 : 0);
    }
    m_zStrip->setFixedHeight(omb::twipsToPixels(kZStripTwips));

    auto *layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(0);
    layout->addWidget(m_zStrip);
    layout->addWidget(m_grid, 1);
    layout->addWidget(m_mSb);

    // Made before buildMenus, which asks it for the graph and edit menus.
    m_graphs = std::make_unique<CrossTabGraphs>(*this);
    buildMenus();

    connect(m_cbCurrentZ, &QComboBox::activated, this, [this] { zListClick(); });
    // The keys go to the sheet. A window activated without a focus widget of its
    // own gets the first of its focus chain that has a focus policy, which would be
    // the Z list, disabled in two dimensions, where the keys would go nowhere.
    setFocusPolicy(Qt::StrongFocus);
    setFocusProxy(m_grid);

    setAttribute(Qt::WA_DeleteOnClose);
    setWindowTitle(QStringLiteral("3d Browse"));
    resize(omb::twipsToPixels(9600), omb::twipsToPixels(6000));
    const SessionOptions &options = Session::instance().options();
    m_grid->setBackColor(omb::fromWinColor(options.RowColor1));
    m_grid->setBackColorAlt(omb::fromWinColor(options.RowColor2));
    // One fixed row and one fixed column hold the headings; the sheet stays a single heading cell
    // until a load draws it.
    m_grid->setFixedRows(1);
    m_grid->setFixedCols(1);
    m_grid->setRows(1);
    m_grid->setCols(1);
    m_sortColumn = 0;
    // Commands stay off until a load ends with rows, and the window stays hidden until RunBrowseR
    // shows it.
    setCommandsEnabled(false);
    hide();
}

f3dBrowse::~f3dBrowse() = default;

QAction *f3dBrowse::addItem(QMenu *menu, const char *name, const QString &caption)
{
    QAction *a = menu->addAction(caption);
    a->setObjectName(QString::fromLatin1(name));
    // Each action is registered under its object name, which is how chooseView and SetupZAxis find
    // it later.
    m_actions.insert(a->objectName(), a);
    return a;
}

void f3dBrowse::buildMenus()
{
    auto *sheet = new QMenu(QStringLiteral("&Spread Sheet"), this);
    sheet->setObjectName(QStringLiteral("mnuSpreadSheet"));

    QMenu *sort = sheet->addMenu(QStringLiteral("&Sort"));
    sort->setObjectName(QStringLiteral("mnuSort"));
    connect(addItem(sort, "mnuSortRowLabels", QStringLiteral("Sort on Row Labels")), &QAction::triggered, this, [this] {
        // Moves to row 1, then sorts on the heading column in generic order.
        m_grid->setRow(1);
        sortRows(0, omb::flex::SortGenericAscending);
    });
    connect(addItem(sort, "mnuSortRowsCCA", QStringLiteral("Sort Rows by Current Column Ascending")),
        &QAction::triggered, this, [this] { sortRows(m_grid->col(), omb::flex::SortNumericAscending); });
    connect(addItem(sort, "mnuSortRowsCCD", QStringLiteral("Sort Rows by Current Column Descending")),
        &QAction::triggered, this, [this] { sortRows(m_grid->col(), omb::flex::SortNumericDescending); });

    QMenu *rotate = sheet->addMenu(QStringLiteral("&Rotate"));
    rotate->setObjectName(QStringLiteral("mnuRotate"));
    // Swapping X and Y leaves the Z dimension alone, so its selected layer is kept; the other two
    // swaps change Z and restart at its first entry.
    connect(addItem(rotate, "mnuRotateXY", QStringLiteral("Swap X and Y axis")), &QAction::triggered, this,
        [this] { this->rotate(m_xAxis, m_yAxis, true); });
    connect(addItem(rotate, "mnuRotateYZ", QStringLiteral("Swap Y and Z axis")), &QAction::triggered, this,
        [this] { this->rotate(m_yAxis, m_zAxis, false); });
    connect(addItem(rotate, "mnuRotateZX", QStringLiteral("Swap Z and X axis")), &QAction::triggered, this,
        [this] { this->rotate(m_zAxis, m_xAxis, false); });

    QMenu *calc = sheet->addMenu(QStringLiteral("&Calculations"));
    calc->setObjectName(QStringLiteral("mnuCalculations"));
    auto *views = new QActionGroup(this);
    const struct
    {
        const char *name;
        const char *caption;
        View view;
    } viewItems[] = {
        { "mnuCalcSum", "Raw Number", View::RawNumber },
        { "mnuCalcPctX", "% to total X", View::PctTotalX },
        { "mnuCalcPctY", "% to total Y", View::PctTotalY },
        { "mnuCalcPctTotal", "% of Grand Total", View::PctGrandTotal },
    };
    // Only Raw Number starts checked, and the group makes the four entries exclusive.
    for (const auto &v : viewItems) {
        QAction *a = addItem(calc, v.name, QString::fromLatin1(v.caption));
        a->setCheckable(true);
        a->setChecked(v.view == View::RawNumber);
        views->addAction(a);
        const View view = v.view;
        connect(a, &QAction::triggered, this, [this, view] { chooseView(view); });
    }
    calc->addSeparator();
    connect(addItem(calc, "mnuCalcFindMin", QStringLiteral("Find &Minimum Cell")), &QAction::triggered, this,
        [this] { m_sheet->FindMinimum(); });
    connect(addItem(calc, "mnuCalcFindMax", QStringLiteral("&Find Maximum Cell")), &QAction::triggered, this,
        [this] { m_sheet->FindMaximum(); });

    m_variablesMenu = sheet->addMenu(QStringLiteral("&Variables"));
    m_variablesMenu->setObjectName(QStringLiteral("mnuVariables"));
    m_variablesGroup = new QActionGroup(this);
    // One entry exists before any load; RunBrowseR relabels it and adds one entry for each further
    // aggregate field.
    QAction *first = addItem(m_variablesMenu, "mnuDRS_1", QStringLiteral("Var &1"));
    first->setCheckable(true);
    first->setChecked(true);
    m_variablesGroup->addAction(first);
    connect(first, &QAction::triggered, this, [this] { chooseAggregate(1); });

    QMenu *graph = sheet->addMenu(QStringLiteral("&Graph"));
    graph->setObjectName(QStringLiteral("mnuGraph"));
    m_graphs->buildMenu(
        graph, [this](QMenu *menu, const char *name, const QString &caption) { return addItem(menu, name, caption); });

    auto *edit = new QMenu(QStringLiteral("&Edit"), this);
    edit->setObjectName(QStringLiteral("mnuEdit"));
    m_graphs->buildEditMenu(
        edit, [this](QMenu *menu, const char *name, const QString &caption) { return addItem(menu, name, caption); });

    using SharedMenus::WindowKind;
    QMenu *windows = SharedMenus::buildWindowMenu(this, WindowKind::ResultWindow);
    // The cross-tab's own caption for the shared window list.
    windows->setTitle(QStringLiteral("&Windows"));
    // The Windows and Help menus are not in m_commands, so they stay usable during a load.
    // Disabling a submenu's menuAction disables the whole submenu.
    m_menus = { sheet, edit, windows, SharedMenus::buildHelpMenu(this, WindowKind::ResultWindow) };
    // Every sheet command waits for the end of loading.
    for (QMenu *menu : { sort, rotate, calc, m_variablesMenu, graph, edit })
        m_commands << menu->menuAction();
}

void f3dBrowse::setCommandsEnabled(bool on)
{
    for (QAction *a : std::as_const(m_commands))
        a->setEnabled(on);
    // The Z list is usable only for browse type 1, the one that sets a Z field.
    m_cbCurrentZ->setEnabled(on && m_browseType == 1);
}

QString f3dBrowse::statusPanel(int panel) const
{
    // Takes a panel number from 1 to 3; any other number gives an empty text.
    return panel >= 1 && panel <= 3 ? m_panels[panel - 1]->text() : QString();
}

void f3dBrowse::setStatus(int panel, const QString &text)
{
    m_panels[panel]->setText(text);
    // repaint paints at once, without waiting for the event loop, so the status texts show during
    // work that blocks.
    m_panels[panel]->repaint();
}

// ------------------------------------------------------------------ showing and closing

void f3dBrowse::Show()
{
    // A window that has been closed is never shown again.
    if (m_closed)
        return;
    CrossTabMdi::show(this);
}

void f3dBrowse::closeEvent(QCloseEvent *event)
{
    if (m_loading || m_filling) {
        // The read holds this window on its stack: it stops at its next yield
        // and closes the window then.
        m_closeRequested = true;
        event->ignore();
        return;
    }
    // m_closed stops any later Show or RunBrowseR, and the recordset is let go at once.
    m_closed = true;
    m_rs.reset();
    event->accept();
}

void f3dBrowse::resizeEvent(QResizeEvent *event)
{
    QWidget::resizeEvent(event);
    placeZList();
}

void f3dBrowse::placeZList()
{
    // Above a strip width of 4750 twips the label sits 4740 twips left of the strip's right edge;
    // otherwise it sits 75 twips from the left. A 6000-twip strip puts the label at 1260 and the
    // list at 2910, so the list ends at 5985.
    const int inner = int(omb::pixelsToTwips(m_zStrip->width()));
    const int height = m_zStrip->height();
    int labelLeft = 75;
    if (inner > 4750)
        labelLeft = inner - 4740;
    const int listLeft = omb::twipsToPixels(labelLeft + kZLabelTwips);
    m_cbCurrentZ->setGeometry(listLeft, 2, omb::twipsToPixels(kZListTwips), std::max(height - 4, 1));
    // A label text wider than the design's label grows to the left, never under the list.
    const int labelWidth = std::max(omb::twipsToPixels(kZLabelTwips), m_label6->sizeHint().width() + 6);
    m_label6->setGeometry(std::max(0, listLeft - labelWidth), 0, std::min(labelWidth, listLeft), height);
}

// ------------------------------------------------------------------ loading

void f3dBrowse::SetupCrossTab(const AdoRecordsetPtr &rs, int browseType, const QString &xField, const QString &yField,
    const QString &zField, const QStringList &aggregateFields)
{
    // Does the same as RunBrowseR.
    RunBrowseR(rs, browseType, xField, yField, zField, aggregateFields);
}

void f3dBrowse::RunBrowseR(const AdoRecordsetPtr &rs, int browseType, const QString &xField, const QString &yField,
    const QString &zField, const QStringList &aggregateFields)
{
    // One load per window: a second call while (or after) loading changes nothing.
    if (m_started || m_closed)
        return;
    m_started = true;
    m_browseType = browseType;
    m_aggregateNames = aggregateFields;
    // Shown and repainted before the read, so its status texts are seen while the read runs.
    Show();
    repaint();
    setStatus(0, QStringLiteral("Preping SQL Statement..."));
    std::optional<BusyCursor> busy(std::in_place);
    m_rs = rs;
    m_xAxis = { 1, xField };
    m_yAxis = { 2, yField };
    // Z keeps its field only for browse type 1; otherwise Z gets an empty name.
    m_zAxis = { 3, browseType == 1 ? zField : QString() };
    setStatus(0, QStringLiteral("Executing SQL Statement..."));

    m_currentAggregate = 1;
    QList<QAction *> entries = m_variablesGroup->actions();
    for (int i = 1; i <= m_aggregateNames.size(); ++i) {
        // Existing entries are reused in order and missing ones are created; entries past the
        // aggregate count are left as they are.
        QAction *a = i <= entries.size() ? entries.at(i - 1) : nullptr;
        if (!a) {
            a = addItem(m_variablesMenu, QStringLiteral("mnuDRS_%1").arg(i).toLatin1().constData(), QString());
            a->setCheckable(true);
            m_variablesGroup->addAction(a);
            connect(a, &QAction::triggered, this, [this, i] { chooseAggregate(i); });
        }
        a->setText(m_aggregateNames.at(i - 1));
        a->setChecked(i == 1);
    }

    // Any nonzero browse type gives the aggregator three dimensions, though only type 1 enables
    // the Z list.
    const int dimensions = browseType != 0 ? 3 : 2;
    m_aggregator->Setup(dimensions, int(m_aggregateNames.size()));
    setStatus(0, QStringLiteral("Fetching Rows"));
    QElapsedTimer clock;
    clock.start();

    QStringList dimensionFields = { xField, yField };
    if (dimensions == 3)
        dimensionFields << zField;
    CrossTabLoader loader(*m_aggregator, dimensionFields, m_aggregateNames);
    LoadProgress progress(this);
    // The read runs events, so the window may be destroyed before it returns; alive is checked
    // before any member is touched again.
    const QPointer<f3dBrowse> alive(this);
    QString failure;
    bool complete = false;
    m_loading = true;
    try {
        const auto cursor = std::make_shared<ResultCursor>(rs);
        cursor->setYieldInterval(m_yieldIntervalMs);
        const ResultCursor::ReadResult result = cursor->readAll(loader, progress);
        if (!alive)
            return;
        // A read that did not finish is shown as Incomplete!, and only a Failed read carries a
        // failure text.
        complete = result == ResultCursor::ReadResult::Complete;
        if (result == ResultCursor::ReadResult::Failed)
            failure = cursor->failure();
    } catch (const OmbError &e) {
        failure = e.description();
    } catch (const std::exception &e) {
        failure = QString::fromLocal8Bit(e.what());
    }
    if (!alive)
        return;
    // m_loading has to be false before drawing, because zListClick and RefreshGrid refuse to run
    // while it is set.
    m_loading = false;
    m_rowsLoaded = loader.rows();
    // A close asked for during the read is carried out now that the cursor has returned.
    if (m_closeRequested) {
        busy.reset();
        m_rs.reset();
        CrossTabMdi::close(this);
        return;
    }

    // m_loadClock replaces the measured time when it is set.
    const double elapsed = m_loadClock ? m_loadClock() : double(clock.nsecsElapsed()) / 1e9;
    const qint64 n = loader.rows();
    setStatus(2, QStringLiteral("Time: ") + CrossTabText::seconds(elapsed));
    setStatus(0, complete ? QStringLiteral("Complete!") : QStringLiteral("Incomplete!"));
    setStatus(1, QStringLiteral("Rows: ") + QString::number(n));
    // Lets the status texts paint before any message box opens.
    QCoreApplication::processEvents();
    if (!alive)
        return;

    // A read error takes precedence over the count of unreadable values; at most one message is
    // shown.
    if (!failure.isEmpty())
        ErrDisplay::ErrDisp(QStringLiteral("Fetching Rows"), failure, QString(), QString());
    else if (loader.unreadable() > 0)
        ErrDisplay::ErrDisp(QStringLiteral("Fetching Rows"),
            QString::number(loader.unreadable())
                + QStringLiteral(" values could not be read; they are counted as NULL."),
            QString(), QString());
    if (n > 0) {
        // Totals have to exist before drawing, since every drawing path checks Totaled.
        m_aggregator->Total();
        m_grid->setRedraw(false);
        DrawHeaders();
        m_grid->setRow(1);
        m_grid->setCol(1);
        m_grid->setRedraw(true);
        busy.reset();
        m_rs.reset();
        // Enabled only after DrawHeaders: RefreshGrid turns the commands off for the fill and
        // restores the state it found, which at that point was off.
        setCommandsEnabled(true);
    } else {
        busy.reset();
        m_rs.reset();
        // With no rows and no error, the user is told the result set is empty, and no sheet is
        // drawn.
        if (failure.isEmpty())
            ErrDisplay::ErrDisp(
                QStringLiteral("Information..."), QStringLiteral("No records in result set..."), QString(), QString());
    }
}

// ------------------------------------------------------------------ drawing

namespace {

QString sheetText(const QVariant &value)
{
    // Only a database NULL becomes "#NULL#"; every other value uses QVariant's own text.
    return omb::isDbNull(value) ? CrossTabText::nullText() : value.toString();
}

} // namespace

void f3dBrowse::Dadd(int row, int col, const QVariant &value)
{
    m_grid->setTextMatrix(row, col, sheetText(value));
}

namespace {

void headingFormat(omb::FlexGrid &grid, int row, int col, bool total)
{
    // Headings on row 0 are centred and those in column 0 are left-aligned; total headings also
    // take the session's total-row colours.
    grid.setCell(omb::FlexGridModel::CellFontBold, row, col, true);
    grid.setCell(omb::FlexGridModel::CellAlignment, row, col,
        row == 0 ? int(omb::flex::AlignCenterCenter) : int(omb::flex::AlignLeftCenter));
    if (total) {
        const SessionOptions &options = Session::instance().options();
        grid.setCell(omb::FlexGridModel::CellBackColor, row, col, omb::fromWinColor(options.TotalRowBackColor));
        grid.setCell(omb::FlexGridModel::CellForeColor, row, col, omb::fromWinColor(options.TotalRowForeColor));
    }
}

} // namespace

bool f3dBrowse::sheetFits()
{
    // Two extra lines on each axis, for the headings and the totals: 1000 X values by 5000 Y
    // values make 1002 * 5002 = 5,012,004 cells, checked against m_maxSheetCells.
    const qint64 columns = qint64(m_aggregator->NumVals(m_xAxis.dimension)) + 2;
    const qint64 rows = qint64(m_aggregator->NumVals(m_yAxis.dimension)) + 2;
    if (columns * rows <= m_maxSheetCells) {
        m_tooLarge = false;
        return true;
    }
    // A sheet that is too large is cleared to one cell with both counts at zero and m_tooLarge
    // set, so RefreshGrid fills nothing until an axis swap makes the sheet fit.
    m_tooLarge = true;
    m_xCount = 0;
    m_yCount = 0;
    m_grid->clear();
    m_grid->setRows(1);
    m_grid->setCols(1);
    m_grid->setRedraw(true);
    ErrDisplay::ErrDisp(QStringLiteral("Drawing Sheet"),
        QStringLiteral("A sheet of %1 columns by %2 rows is more than %3 cells. Swap an axis with fewer values "
                       "into X or Y.")
            .arg(columns)
            .arg(rows)
            .arg(m_maxSheetCells),
        QString(), QString());
    return false;
}

void f3dBrowse::DrawHeaders()
{
    if (!sheetFits())
        return;
    // Column headings set the grid's width and m_xCount, and row headings set its height and
    // m_yCount; the fill that SetupZAxis starts needs both.
    DrawColumnHeadings();
    DrawRowHeadings();
    SetupZAxis();
}

void f3dBrowse::DrawColumnHeadings()
{
    m_xCount = m_aggregator->NumVals(m_xAxis.dimension);
    // One column for the row headings, m_xCount value columns, then the Total column at m_xCount +
    // 1.
    m_grid->setCols(m_xCount + 2);
    m_grid->setRow(0);
    m_grid->setColWidth(0, kHeadingColumnTwips);
    const QList<QVariant> &keys = m_aggregator->Keylist(m_xAxis.dimension);
    // The heading row is set at once: cell by cell would rewrite it for every column.
    QStringList texts;
    texts.reserve(m_xCount + 1);
    for (int j = 1; j <= m_xCount; ++j) {
        headingFormat(*m_grid, 0, j, false);
        texts << sheetText(CrossTabText::heading(keys.at(j - 1)));
    }
    headingFormat(*m_grid, 0, m_xCount + 1, true);
    texts << QStringLiteral("Total");
    m_grid->setRowTexts(0, texts, 1);
}

void f3dBrowse::DrawRowHeadings()
{
    m_yCount = m_aggregator->NumVals(m_yAxis.dimension);
    // The row headings are rewritten in key order, so any earlier sort no longer applies.
    m_grid->setRows(m_yCount + 2);
    m_rowsSorted = false;
    m_grid->setCol(0);
    const QList<QVariant> &keys = m_aggregator->Keylist(m_yAxis.dimension);
    for (int i = 1; i <= m_yCount; ++i) {
        headingFormat(*m_grid, i, 0, false);
        Dadd(i, 0, CrossTabText::heading(keys.at(i - 1)));
    }
    headingFormat(*m_grid, m_yCount + 1, 0, true);
    Dadd(m_yCount + 1, 0, QStringLiteral("Total"));
    m_grid->setFixedCols(1);
}

void f3dBrowse::SetupZAxis()
{
    if (m_browseType == 1) {
        // The list holds each Z key's text followed by "Z Totals", which currentZ maps to layer 0.
        m_zCount = m_aggregator->NumVals(m_zAxis.dimension);
        m_cbCurrentZ->clear();
        for (const QVariant &value : m_aggregator->Keylist(m_zAxis.dimension))
            m_cbCurrentZ->addItem(CrossTabText::valueText(value));
        m_cbCurrentZ->addItem(QStringLiteral("Z Totals"));
        selectZ(0);
        return;
    }
    // In two dimensions the Z strip is hidden, the two rotations that involve Z are turned off,
    // and the fill runs straight through zListClick.
    m_zCount = 0;
    m_zStrip->hide();
    m_label6->hide();
    m_cbCurrentZ->hide();
    m_cbCurrentZ->setEnabled(false);
    m_actions.value(QStringLiteral("mnuRotateZX"))->setEnabled(false);
    m_actions.value(QStringLiteral("mnuRotateYZ"))->setEnabled(false);
    zListClick();
}

void f3dBrowse::selectZ(int index)
{
    {
        // The blocker keeps the index change silent, so the refill happens once, through the
        // explicit call below.
        const QSignalBlocker block(m_cbCurrentZ);
        m_cbCurrentZ->setCurrentIndex(index);
    }
    zListClick();
}

void f3dBrowse::zListClick()
{
    // Refuses during a load or a fill, before totals exist, and when the sheet is too large;
    // sheetFits also records which of these it is.
    if (m_loading || m_filling || !m_aggregator->Totaled() || !sheetFits())
        return;
    m_grid->setRedraw(false);
    m_grid->clear();
    DrawColumnHeadings();
    DrawRowHeadings();
    RefreshGrid();
    m_grid->setRedraw(true);
}

int f3dBrowse::currentZ() const
{
    // Combo index i maps to layer i + 1, and "Z Totals" at index m_zCount wraps to 0: with 3 keys,
    // indices 0 to 2 give 1 to 3, and index 3 gives 0. In two dimensions m_zCount is 0, so every
    // index gives 0.
    return (m_cbCurrentZ->currentIndex() + 1) % (m_zCount + 1);
}

void f3dBrowse::RefreshGrid()
{
    if (m_loading || m_filling || !m_aggregator->Totaled() || m_tooLarge)
        return;
    BusyCursor busy;
    const bool redraw = m_grid->redraw();
    m_grid->setRedraw(false);
    // The cube for the fill is one Z layer of the current axes in three dimensions, or the plain
    // X-by-Y table in two.
    m_cube = m_browseType == 1
        ? m_aggregator->Layer(m_xAxis.dimension, m_yAxis.dimension, m_zAxis.dimension, currentZ())
        : m_aggregator->Qry2(m_xAxis.dimension, m_yAxis.dimension);
    // A refill writes the rows in rank order, so the row headings go back to it
    // too: a sorted sheet must not keep headings that no longer head their rows.
    if (m_rowsSorted) {
        const QList<QVariant> &keys = m_aggregator->Keylist(m_yAxis.dimension);
        for (int i = 1; i <= m_yCount; ++i)
            Dadd(i, 0, CrossTabText::heading(keys.at(i - 1)));
        m_rowsSorted = false;
    }
    const int a = m_currentAggregate;
    const int z = currentZ();
    // Events run while the sheet fills: the commands that would change the
    // sheet under the fill are off until it ends, and a close waits for it.
    const bool commandsOn = !m_commands.isEmpty() && m_commands.first()->isEnabled();
    setCommandsEnabled(false);
    // The current status text is saved and put back once the fill's progress texts are done.
    const QString status = m_panels[0]->text();
    const QPointer<f3dBrowse> alive(this);
    FillProgress progress(this);
    m_filling = true;
    // Sums of whole numbers and decimals with every digit (BIGINT's, DB2's
    // DECIMAL(63,s)); the percentages are the doubles' own.
    std::vector<CrossTabSum> exact;
    // Exact sums are used only for the raw view of an aggregate that the aggregator reports as
    // exact. Otherwise exactRaw stays empty and the sheet formats the doubles.
    if (m_view == CrossTabSheet::View::RawNumber && a >= 1 && m_aggregator->Exact(a))
        exact = m_browseType == 1
            ? m_aggregator->SumsExact(a, m_xAxis.dimension, m_yAxis.dimension, m_zAxis.dimension, z)
            : m_aggregator->SumsExact(a, m_xAxis.dimension, m_yAxis.dimension);
    const int ny = m_yCount + 1;
    CrossTabSheet::CellTexts exactRaw;
    // The exact vector is read x-major with ny = m_yCount + 1 entries per x: cell (2, 3) with 10 Y
    // values is entry 2 * 11 + 3 = 25.
    if (!exact.empty())
        exactRaw
            = [&exact, ny](int x, int y) { return exact[std::size_t(x) * std::size_t(ny) + std::size_t(y)].grouped(); };
    m_sheet->fill(
        m_view, [this, a, z](int x, int y) { return CellValue(a, x, y, z); }, m_xCount, m_yCount, &progress, exactRaw);
    // The fill ran events, so the window may be gone.
    if (!alive)
        return;
    m_filling = false;
    setStatus(0, status);
    setCommandsEnabled(commandsOn);
    m_grid->setRow(0);
    m_grid->setCol(0);
    m_grid->setRowSel(0);
    m_grid->setColSel(0);
    // Every column, headings included, is sized to the texts just written.
    m_grid->autoSize(0, m_grid->cols() - 1);
    m_grid->setRedraw(redraw);
    // A close asked for during the fill is done on the next pass of the event loop, once this call
    // has returned from the fill.
    if (m_closeRequested && !m_loading)
        QTimer::singleShot(0, this, [this] { CrossTabMdi::close(this); });
}

double f3dBrowse::CellValue(int aggregate, int x, int y, int) const
{
    // Cells outside the cube, and aggregates out of range, read as 0. z is not used because m_cube
    // already is the chosen layer.
    if (m_cube.empty() || aggregate < 0 || aggregate >= m_cube.values() || x < 0 || x >= m_cube.extentX() || y < 0
        || y >= m_cube.extentY())
        return 0.0;
    return m_cube.at(aggregate, x, y);
}

void f3dBrowse::CostovInch()
{
    // Needs at least two aggregates: each cell shows aggregate 1 divided by aggregate 2, or 0
    // where the divisor is not positive.
    if (m_aggregateNames.size() < 2 || m_cube.empty())
        return;
    const int z = currentZ();
    QStringList texts;
    for (int i = 1; i <= m_yCount + 1; ++i) {
        texts.clear();
        for (int j = 1; j <= m_xCount + 1; ++j) {
            // Grid columns 1 to m_xCount map to the same cube columns, and the Total column at
            // m_xCount + 1 wraps to cube index 0; rows map the same way.
            const int x = j % (m_xCount + 1), y = i % (m_yCount + 1);
            const double a = CellValue(1, x, y, z), b = CellValue(2, x, y, z);
            texts << omb::vbFormat(b > 0 ? a / b : 0.0, QStringLiteral("###,###,##0.00"));
        }
        // Each row is written from column 1, leaving the heading column as it is.
        m_grid->setRowTexts(i, texts, 1);
    }
}

// ------------------------------------------------------------------ commands

void f3dBrowse::chooseAggregate(int index)
{
    const QList<QAction *> entries = m_variablesGroup->actions();
    // Checks the entry at position index - 1, clears the others, then refills.
    for (int i = 0; i < entries.size(); ++i)
        entries.at(i)->setChecked(i + 1 == index);
    m_currentAggregate = index;
    RefreshGrid();
}

void f3dBrowse::chooseView(View view)
{
    const char *names[] = { "mnuCalcSum", "mnuCalcPctX", "mnuCalcPctY", "mnuCalcPctTotal" };
    // The entry checked is the one whose position in names equals int(view), so names has to
    // follow the menu's order.
    for (int i = 0; i < 4; ++i)
        m_actions.value(QString::fromLatin1(names[i]))->setChecked(i == int(view));
    m_view = view;
    RefreshGrid();
}

void f3dBrowse::sortRows(int sortColumn, int sortMode)
{
    if (m_loading || m_filling || !m_aggregator->Totaled())
        return;
    m_sortMode = sortMode;
    m_sortColumn = sortColumn;
    // m_rowsSorted makes the next refill put the headings back in key order.
    m_rowsSorted = true;
    m_sheet->SortGridRows(m_sortColumn, m_sortMode, m_view == View::RawNumber);
}

void f3dBrowse::rotate(Axis &a, Axis &b, bool keepZ)
{
    if (m_loading || m_filling || !m_aggregator->Totaled())
        return;
    const bool redraw = m_grid->redraw();
    m_grid->setRedraw(false);
    m_grid->setRow(0);
    m_grid->setCol(0);
    m_sortColumn = 0;
    m_sortMode = omb::flex::SortGenericAscending;
    // The Z index is read before the swap, because DrawHeaders rebuilds the Z list and resets it
    // to 0.
    const int z = m_cbCurrentZ->currentIndex();
    std::swap(a, b);
    DrawHeaders();
    if (m_browseType == 1)
        selectZ(keepZ ? z : 0);
    // Row 1 and column 1 when the sheet has them; a sheet cleared as too large has only row 0 and
    // column 0.
    m_grid->setRow(std::min(1, m_grid->rows() - 1));
    m_grid->setCol(std::min(1, m_grid->cols() - 1));
    m_grid->setRedraw(redraw);
}
