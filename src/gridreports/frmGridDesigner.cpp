/*
 * Edits one grid report's settings across three tabs: per-field headers and formats, groups and
 * totals, and colors and lines. Setup copies the report into the widgets and must run before the
 * form is shown. Configure commits any open grid edits, writes the widgets back through
 * StoreSettings, emits GridConfig, calls the configured callback and closes. Fields are dragged by
 * name from the available list onto the group and aggregate grids. Only format cells edited since
 * Setup are written back. finish raises Dying and the dying callback once, whether the form closes
 * or is destroyed, and clears its links to the calling window.
 */
#include "frmGridDesigner.h"

#include "ColorPicker.h"
#include "FlexGrid.h"
#include "Ombrix40MainMod.h"
#include "frmMain.h"
#include <ombGridReport/ombGridField.h>
#include <ombGridReport/ombGridGroup.h>
#include <ombGridReport/ombGridReport.h>
#include <ombGridReport/ombGridSubtotal.h>
#include <ombRuntime/Twips.h>
#include <ombRuntime/UserPrompt.h>
#include <ombRuntime/WinColor.h>

#include <QApplication>
#include <QCheckBox>
#include <QCloseEvent>
#include <QColorDialog>
#include <QComboBox>
#include <QGridLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QListWidget>
#include <QMdiSubWindow>
#include <QMimeData>
#include <QPushButton>
#include <QRadioButton>
#include <QSpinBox>
#include <QTabWidget>
#include <QVBoxLayout>

namespace {

// Row indices of the format grid; row 0 holds field names and is not editable.
enum FormatRow { RowName = 0, RowHeader, RowFormat, RowHidden, RowHeaderAlign, RowDetailAlign, RowMerge };
// Column indices of the groups grid; GMark shows * for rows dropped in this session.
enum GroupCol { GMark = 0, GField, GSort, GCaption, GFore, GBack, GBold };
// Column indices of the aggregates grid.
enum AggregateCol { AField = 0, AType, AGrand };

constexpr qint32 NewGroupBack = 14737632;

// "Available Fields": items are dragged as their text.
class FieldList : public QListWidget
{
public:
    using QListWidget::QListWidget;

protected:
    // Only the first selected item's text is carried, and an empty selection yields empty mime
    // data; the grids receive it through textDropped.
    QMimeData *mimeData(const QList<QListWidgetItem *> &items) const override
    {
        auto *mime = new QMimeData;
        if (!items.isEmpty())
            mime->setText(items.first()->text());
        return mime;
    }
};

QString boolText(bool on)
{
    return on ? QStringLiteral("True") : QStringLiteral("False");
}

// Any case and surrounding spaces are accepted: " true " is true, and anything else is false.
bool textBool(const QString &text)
{
    return text.trimmed().compare(QLatin1String("True"), Qt::CaseInsensitive) == 0;
}

void tell(const QString &text, const QString &title = QApplication::applicationName())
{
    // The title defaults to the application name.
    UserPrompt::current().ask({ .text = text, .title = title, .icon = UserPrompt::Icon::Information });
}

bool confirm(const QString &text)
{
    // Returns true only when the user answers Yes.
    return UserPrompt::current().ask({ .text = text,
               .title = QStringLiteral("Remove Report Group"),
               .buttons = UserPrompt::Yes | UserPrompt::No,
               .icon = UserPrompt::Icon::Question })
        == UserPrompt::Yes;
}

void selectCode(QComboBox *box, int code)
{
    // A code the list cannot show selects nothing, and is kept on Configure.
    box->setCurrentIndex(code >= 0 && code < box->count() ? code : -1);
}

} // namespace

const QStringList &frmGridDesigner::MergeTypeNames()
{
    // A name's position in this list is the code stored in the report: selectCode selects by code,
    // and StoreSettings stores the current index.
    static const QStringList names { QStringLiteral("Never"), QStringLiteral("Free"), QStringLiteral("Restrict Rows"),
        QStringLiteral("Restrict Cols"), QStringLiteral("Restrict All"), QStringLiteral("Fixed Only"),
        QStringLiteral("Spill"), QStringLiteral("Outline") };
    return names;
}

const QStringList &frmGridDesigner::LineStyleNames()
{
    static const QStringList names { QStringLiteral("No Lines"), QStringLiteral("Flat"), QStringLiteral("Inset"),
        QStringLiteral("Raised"), QStringLiteral("Flat Between Rows Only"), QStringLiteral("Inset Between Rows Only"),
        QStringLiteral("Raised Betweeb Rows Only"), QStringLiteral("Inset, Every Other Row"),
        QStringLiteral("Flat, Between Cols Only"), QStringLiteral("Inset, Between Cols Only"),
        QStringLiteral("Raised, Between Cols Only"), QStringLiteral("Inset, Every Other Col"),
        QStringLiteral("Explorer Style"), QStringLiteral("Excell Style") };
    return names;
}

const QStringList &frmGridDesigner::AlignmentNames()
{
    static const QStringList names { QStringLiteral("Left Top"), QStringLiteral("Left Center"),
        QStringLiteral("Left Bottom"), QStringLiteral("Center Top"), QStringLiteral("Center Center"),
        QStringLiteral("Center Bottom"), QStringLiteral("Right Top"), QStringLiteral("Right Center"),
        QStringLiteral("Right Bottom"), QStringLiteral("General") };
    return names;
}

QString frmGridDesigner::AlignmentChoiceList()
{
    // Gives the pipe-separated list the format grid's alignment cells choose from, e.g. Left
    // Top|Left Center|...
    return AlignmentNames().join(QLatin1Char('|'));
}

QString frmGridDesigner::TotalTypeList()
{
    // Each entry is #code;text, and the aggregate cell holds the code, which StoreSettings reads
    // back with toInt.
    return QStringLiteral("#0; Sum |#1; Count|#2; % Total|#3; Average|#4; Max|#5; Min|#6; Standard Deviation|#7; "
                          "Std Dev Population|#8; Variance|#9; Variance Populaiton");
}

QString frmGridDesigner::ColorText(qint32 color)
{
    // Eight upper-case hex digits between &H and &: 255 gives &H000000FF&, and -1 gives
    // &HFFFFFFFF&.
    return QStringLiteral("&H%1&").arg(quint32(color), 8, 16, QLatin1Char('0')).toUpper();
}

std::optional<qint32> frmGridDesigner::ColorValue(const QString &text)
{
    // Accepts &H hex with or without the closing &, or a decimal from -2147483648 to 4294967295.
    // For example, &HFF& and 255 both give 255, and -1 and 4294967295 both give -1. Anything else
    // gives no value.
    QString t = text.trimmed();
    bool ok = false;
    if (t.startsWith(QLatin1String("&H"), Qt::CaseInsensitive)) {
        t = t.mid(2);
        if (t.endsWith(QLatin1Char('&')))
            t.chop(1);
        const quint32 v = t.toUInt(&ok, 16);
        return ok ? std::optional<qint32>(qint32(v)) : std::nullopt;
    }
    const qint64 v = t.toLongLong(&ok);
    if (!ok || v < -2147483648LL || v > 4294967295LL)
        return std::nullopt;
    return qint32(quint32(v));
}

int frmGridDesigner::AlignmentCode(const QString &text)
{
    // Returns -1 for a name not in the list; General gives 9.
    return int(AlignmentNames().indexOf(text));
}

frmGridDesigner::frmGridDesigner(QWidget *parent)
    : QWidget(parent)
{
    m_tabs = new QTabWidget(this);
    auto *formatTab = new QWidget(m_tabs);
    auto *groupsTab = new QWidget(m_tabs);
    auto *colorsTab = new QWidget(m_tabs);
    m_configure = new QPushButton(QStringLiteral("&Configure Grid!"), this);
    m_cancel = new QPushButton(QStringLiteral("Cancel"), this);

    setObjectName(QStringLiteral("frmGridDesigner"));
    m_tabs->setObjectName(QStringLiteral("SSTab1"));
    m_configure->setObjectName(QStringLiteral("Command1"));
    m_cancel->setObjectName(QStringLiteral("Command3"));
    setWindowTitle(QStringLiteral("Grid Designer"));

    buildFormatTab(formatTab);
    buildGroupsTab(groupsTab);
    buildColorsTab(colorsTab);
    m_tabs->addTab(formatTab, QStringLiteral("&Headers and Formats"));
    m_tabs->addTab(groupsTab, QStringLiteral("&Groups and Totaling"));
    m_tabs->addTab(colorsTab, QStringLiteral(" Colors and Lines"));
    auto *buttons = new QHBoxLayout;
    buttons->addStretch();
    buttons->addWidget(m_configure);
    buttons->addWidget(m_cancel);
    auto *layout = new QVBoxLayout(this);
    layout->addWidget(m_tabs, 1);
    layout->addLayout(buttons);

    connect(m_configure, &QPushButton::clicked, this, &frmGridDesigner::Command1_Click);
    connect(m_cancel, &QPushButton::clicked, this, &frmGridDesigner::Command3_Click);

    // The design size in twips converted to pixels, but never smaller than 640 x 420.
    resize(qMax(omb::twipsToPixels(8835), 640), qMax(omb::twipsToPixels(5025), 420));
}

frmGridDesigner::~frmGridDesigner()
{
    // Destruction without a close still raises Dying; finish ignores a second call.
    finish();
}

void frmGridDesigner::buildFormatTab(QWidget *tab)
{
    m_format = new omb::FlexGrid(tab);
    m_headerLines = new QSpinBox(tab);
    auto *position = new QGroupBox(QStringLiteral("Subtotal Position"), tab);
    m_subtotalAbove = new QRadioButton(QStringLiteral("&Above"), position);
    m_subtotalBelow = new QRadioButton(QStringLiteral("&Below"), position);
    m_outline = new QCheckBox(QStringLiteral("Use Outlining"), tab);
    m_firstFixed = new QCheckBox(QStringLiteral("First Column Fixed?"), tab);
    m_mergeType = new QComboBox(tab);
    auto *hint = new QLabel(
        QStringLiteral("Type directly into the cells to change the properties of the headers, format strings, etc.  "
                       "Format strings control how the data should look, for example MM/DD/YYYY would control how a "
                       "date is formated.  See the documnetation for more details.  To put a line break in a cell, use "
                       "Shift+Enter"),
        tab);

    m_format->setObjectName(QStringLiteral("gridFormat"));
    m_headerLines->setObjectName(QStringLiteral("txtHeaderLines"));
    m_subtotalAbove->setObjectName(QStringLiteral("SubtotalAbove"));
    m_subtotalBelow->setObjectName(QStringLiteral("SubtotalBelow"));
    m_outline->setObjectName(QStringLiteral("OutlineGrid"));
    m_firstFixed->setObjectName(QStringLiteral("cbFirstFixed"));
    m_mergeType->setObjectName(QStringLiteral("cbMergeType"));
    hint->setObjectName(QStringLiteral("Label1"));

    hint->setWordWrap(true);
    auto *positionLayout = new QHBoxLayout(position);
    positionLayout->addWidget(m_subtotalAbove);
    positionLayout->addWidget(m_subtotalBelow);
    auto *side = new QGridLayout;
    side->addWidget(new QLabel(QStringLiteral("Header Lines"), tab), 0, 0);
    side->addWidget(m_headerLines, 0, 1);
    side->addWidget(position, 1, 0, 1, 2);
    side->addWidget(m_outline, 2, 0, 1, 2);
    side->addWidget(m_firstFixed, 3, 0, 1, 2);
    side->addWidget(new QLabel(QStringLiteral("Merge Type"), tab), 4, 0);
    side->addWidget(m_mergeType, 4, 1);
    side->setRowStretch(5, 1);
    auto *top = new QHBoxLayout;
    top->addWidget(m_format, 1);
    top->addLayout(side);
    auto *layout = new QVBoxLayout(tab);
    layout->addLayout(top, 1);
    layout->addWidget(hint);

    connect(m_format, &omb::FlexGrid::beforeEdit, this, &frmGridDesigner::formatBeforeEdit);
    connect(m_format, &omb::FlexGrid::afterEdit, this, &frmGridDesigner::formatAfterEdit);
    // Changing the header line count resizes the header row at once.
    connect(m_headerLines, &QSpinBox::valueChanged, this, &frmGridDesigner::headerLinesChanged);

    // The spin box takes whole numbers only: Configure has nothing to convert.
    m_headerLines->setRange(1, 50);
    // Set after the range, so the initial 1 is not clamped by a default range.
    m_headerLines->setValue(1);
    m_mergeType->addItems(MergeTypeNames());
}

void frmGridDesigner::buildGroupsTab(QWidget *tab)
{
    m_available = new FieldList(tab);
    m_groups = new omb::FlexGrid(tab);
    m_aggregates = new omb::FlexGrid(tab);
    auto *hint = new QLabel(
        QStringLiteral("Use the left mouse button to drag fields from the list of available fields to the Group or "
                       "Fields to Aggregate grids.  If you are making an outline, you should put the subtotals Above "
                       "the outlined data. Double Click to remove from an item from a grid."),
        tab);

    m_available->setObjectName(QStringLiteral("List1"));
    m_groups->setObjectName(QStringLiteral("List2"));
    m_aggregates->setObjectName(QStringLiteral("VSFlexGrid1"));
    hint->setObjectName(QStringLiteral("Label2"));

    hint->setWordWrap(true);
    auto *left = new QVBoxLayout;
    left->addWidget(new QLabel(QStringLiteral("Available Fields"), tab));
    left->addWidget(m_available, 1);
    auto *right = new QVBoxLayout;
    right->addWidget(new QLabel(QStringLiteral("Groups"), tab));
    right->addWidget(m_groups, 1);
    right->addWidget(new QLabel(QStringLiteral("Fields to Aggregate"), tab));
    right->addWidget(m_aggregates, 1);
    auto *top = new QHBoxLayout;
    top->addLayout(left);
    top->addLayout(right, 1);
    auto *layout = new QVBoxLayout(tab);
    layout->addLayout(top, 1);
    layout->addWidget(hint);

    connect(m_groups, &omb::FlexGrid::textDropped, this, [this](const QString &text) { dropOnGroups(text); });
    connect(m_aggregates, &omb::FlexGrid::textDropped, this, [this](const QString &text) { dropOnAggregates(text); });
    // A double click removes the current row, after confirmation.
    connect(m_groups, &omb::FlexGrid::dblClick, this, [this] { removeGroupRow(m_groups->row()); });
    connect(m_aggregates, &omb::FlexGrid::dblClick, this, [this] { removeAggregateRow(m_aggregates->row()); });
    connect(m_groups, &omb::FlexGrid::beforeEdit, this, &frmGridDesigner::groupsBeforeEdit);
    connect(m_groups, &omb::FlexGrid::afterEdit, this, &frmGridDesigner::groupsAfterEdit);
    connect(m_groups, &omb::FlexGrid::cellButtonClick, this, &frmGridDesigner::groupsCellButton);
    connect(m_aggregates, &omb::FlexGrid::beforeEdit, this, &frmGridDesigner::aggregatesBeforeEdit);

    m_available->setMaximumWidth(180);
    m_available->setDragEnabled(true);
    m_available->setDragDropMode(QAbstractItemView::DragOnly);

    m_groups->setCols(7);
    m_groups->setRows(1);
    m_groups->setFixedRows(1);
    m_groups->setFixedCols(1);
    const struct
    {
        const char *heading;
        int width;
    } groupCols[] = { { "", 255 }, { "Group Column", 1425 }, { "Sort Dir", 675 }, { "Total Text", 3255 },
        { "  Fore Color  ", 1485 }, { "BackColor", 1500 }, { "Bold?", 960 } };
    for (int c = 0; c < 7; ++c)
        m_groups->setTextMatrix(0, c, QString::fromLatin1(groupCols[c].heading));
    // The design's widths, or the heading's when the font needs more.
    m_groups->autoSize(0, 6, false, 150);
    for (int c = 0; c < 7; ++c)
        m_groups->setColWidth(c, qMax(groupCols[c].width, m_groups->colWidth(c)));
    // The Sort Dir cell holds 1 or 2, read back with toInt.
    m_groups->setColComboList(GSort, QStringLiteral("#1;Asc|#2;Desc"));
    // Both color columns show a swatch of their value.
    m_groups->setColSwatch(GFore, true);
    m_groups->setColSwatch(GBack, true);
    m_groups->setEditable(true);
    m_groups->setOleDropEnabled(true);

    m_aggregates->setCols(3);
    m_aggregates->setRows(1);
    m_aggregates->setFixedRows(1);
    m_aggregates->setFixedCols(0);
    const struct
    {
        const char *heading;
        int width;
    } aggregateCols[] = { { "Column", 2775 }, { "Total Type", 1905 }, { " Grand Total ", 1530 } };
    for (int c = 0; c < 3; ++c)
        m_aggregates->setTextMatrix(0, c, QString::fromLatin1(aggregateCols[c].heading));
    m_aggregates->autoSize(0, 2, false, 150);
    for (int c = 0; c < 3; ++c)
        m_aggregates->setColWidth(c, qMax(aggregateCols[c].width, m_aggregates->colWidth(c)));
    m_aggregates->setColComboList(AType, TotalTypeList());
    m_aggregates->setEditable(true);
    m_aggregates->setOleDropEnabled(true);
}

void frmGridDesigner::buildColorsTab(QWidget *tab)
{
    auto *colors = new QGroupBox(QStringLiteral("Colors"), tab);
    m_detailFore = new ColorPicker(colors);
    m_detailBackAlt = new ColorPicker(colors);
    m_detailBack = new ColorPicker(colors);
    m_fixedFore = new ColorPicker(colors);
    m_fixedBack = new ColorPicker(colors);
    m_totalFore = new ColorPicker(colors);
    m_totalBack = new ColorPicker(colors);
    auto *lines = new QGroupBox(QStringLiteral("Line Styles"), tab);
    m_gridLines = new QComboBox(lines);
    m_gridLinesFixed = new QComboBox(lines);

    m_detailFore->setObjectName(QStringLiteral("cbDetailForeground"));
    m_detailBackAlt->setObjectName(QStringLiteral("cbDetailBackgroundAlt"));
    m_detailBack->setObjectName(QStringLiteral("cbDetailBackground"));
    m_fixedFore->setObjectName(QStringLiteral("cbFixedForeground"));
    m_fixedBack->setObjectName(QStringLiteral("cbFixedBackground"));
    m_totalFore->setObjectName(QStringLiteral("cboxTotalRowFore"));
    m_totalBack->setObjectName(QStringLiteral("cBoxTotalRowBack"));
    m_gridLines->setObjectName(QStringLiteral("cboxGridLines"));
    m_gridLinesFixed->setObjectName(QStringLiteral("cboxGridLinesFixed"));

    auto *grid = new QGridLayout(colors);
    grid->addWidget(new QLabel(QStringLiteral("Foreground"), colors), 0, 1);
    grid->addWidget(new QLabel(QStringLiteral("BackGround"), colors), 0, 2);
    grid->addWidget(new QLabel(QStringLiteral("Alternate"), colors), 0, 3);
    grid->addWidget(new QLabel(QStringLiteral("Details"), colors), 1, 0);
    grid->addWidget(m_detailFore, 1, 1);
    grid->addWidget(m_detailBackAlt, 1, 2);
    grid->addWidget(m_detailBack, 1, 3);
    grid->addWidget(new QLabel(QStringLiteral("Headers"), colors), 2, 0);
    grid->addWidget(m_fixedFore, 2, 1);
    grid->addWidget(m_fixedBack, 2, 2);
    grid->addWidget(new QLabel(QStringLiteral("GTotals"), colors), 3, 0);
    grid->addWidget(m_totalFore, 3, 1);
    grid->addWidget(m_totalBack, 3, 2);
    auto *lineLayout = new QGridLayout(lines);
    lineLayout->addWidget(new QLabel(QStringLiteral("Grid Details"), lines), 0, 0);
    lineLayout->addWidget(m_gridLines, 0, 1);
    lineLayout->addWidget(new QLabel(QStringLiteral("Grid Headers"), lines), 1, 0);
    lineLayout->addWidget(m_gridLinesFixed, 1, 1);
    auto *layout = new QHBoxLayout(tab);
    layout->addWidget(colors, 0, Qt::AlignTop);
    layout->addWidget(lines, 0, Qt::AlignTop);
    layout->addStretch();

    m_gridLinesFixed->addItems(LineStyleNames());
    for (int i = 0; i < m_gridLinesFixed->count(); ++i)
        m_gridLines->addItem(m_gridLinesFixed->itemText(i));
}

void frmGridDesigner::Setup(QWidget *callingWindow, const std::shared_ptr<ombGridReport> &report, omb::FlexGrid &grid,
    std::function<void()> configured, std::function<void()> dying)
{
    // The report is shared with the caller and written only on Configure.
    m_callingWindow = callingWindow;
    m_report = report;
    m_grid = &grid;
    m_configured = std::move(configured);
    m_dying = std::move(dying);
    // The designer belongs to its window: it goes when the window goes.
    if (callingWindow)
        connect(callingWindow, &QObject::destroyed, this, [this] {
            m_callingWindow = nullptr;
            m_grid = nullptr;
            // The window is being destroyed: nothing may call back into it.
            m_configured = {};
            m_dying = {};
            if (QWidget *sub = qobject_cast<QMdiSubWindow *>(parentWidget()))
                sub->close();
            else
                close();
        });

    // Example: a code of 20 in a list of 8 selects nothing, and StoreSettings then leaves the
    // report's 20 in place.
    selectCode(m_mergeType, m_report->MergeType());
    m_firstFixed->setChecked(m_report->FirstColumnFixed());
    // Colors pass through as 32-bit patterns; StoreSettings casts them back.
    m_detailFore->setValue(quint32(m_report->DetailForeGroundColor()));
    m_detailBackAlt->setValue(quint32(m_report->DetailBackgroundColorAlt()));
    m_detailBack->setValue(quint32(m_report->DetailBackgroundColor()));
    m_fixedFore->setValue(quint32(m_report->HeaderForeGroundColor()));
    m_fixedBack->setValue(quint32(m_report->HeaderBackgroundColor()));
    m_totalFore->setValue(quint32(m_report->TotalRowForeGroundColor()));
    m_totalBack->setValue(quint32(m_report->TotalRowBackgroundColor()));
    fillFormatGrid();
    m_available->clear();
    for (const ombGridFieldPtr &f : *m_report->FieldsByGridOffset())
        m_available->addItem(f->FieldName());
    // The grids keep only their heading row before they are refilled, so a repeated Setup does not
    // duplicate rows.
    m_groups->setRows(1);
    for (const ombGridGroupPtr &g : *m_report->Groups())
        appendGroupRow(
            g->GroupField(), g->SortDirection(), g->Caption(), g->ForeColor(), g->Backcolor(), g->Bold(), false);
    m_aggregates->setRows(1);
    for (const ombGridSubtotalPtr &s : *m_report->Subtotals()) {
        const int r = m_aggregates->addRow({ s->SubtotalField(), QString::number(s->TotalType()) });
        m_aggregates->setCellChecked(r, AGrand, s->GrandTotal() ? omb::flex::CheckChecked : omb::flex::CheckUnchecked);
    }
    m_outline->setChecked(m_report->UseOutlines());
    // A report with no heading lines shows one.
    m_headerLines->setValue(qMax<int>(1, m_report->HeaderLines()));
    // Called directly because valueChanged does not fire when the value stays the same, for
    // example 1 before and 1 after.
    headerLinesChanged(m_headerLines->value());
    selectCode(m_gridLinesFixed, m_report->GridLinesFixedStyle());
    selectCode(m_gridLines, m_report->GridLinesDetailStyle());
    // A position of 1 means Above; any other value shows Below.
    if (m_report->SubtotalPosition() == 1)
        m_subtotalAbove->setChecked(true);
    else
        m_subtotalBelow->setChecked(true);
    // Cleared last, so nothing that Setup wrote counts as a user edit.
    m_editedCells.clear();
}

void frmGridDesigner::fillFormatGrid()
{
    const auto fields = m_report->Fields();
    m_format->clear();
    m_format->setRows(7);
    // Column 0 holds the row labels, and columns 1 to Count hold the fields.
    m_format->setCols(fields->Count() + 1);
    m_format->setFixedRows(1);
    m_format->setFixedCols(1);
    const char *labels[] = { "ColName: ", "Header: ", "Formatting: ", "Hidden?: ", "Header Alignment: ",
        "Detail Alignment: ", "Merge Column:" };
    for (int r = 0; r < 7; ++r)
        m_format->setTextMatrix(r, 0, QString::fromLatin1(labels[r]));
    m_format->setColAlignment(0, omb::flex::AlignRightCenter);
    const auto alignName = [](int code) {
        // A code outside the list is shown as its number; if the cell is edited to such text,
        // StoreSettings skips it.
        return code >= 0 && code < AlignmentNames().size() ? AlignmentNames().at(code) : QString::number(code);
    };
    // Column c edits the c-th field in the order the fields were made.
    for (int c = 1; c <= fields->Count(); ++c) {
        const ombGridFieldPtr f = fields->Item(c);
        // The field name is the column key, so StoreSettings finds the field by name and not by
        // position.
        m_format->setColKey(c, f->FieldName());
        m_format->setTextMatrix(RowName, c, f->FieldName());
        m_format->setTextMatrix(RowHeader, c, f->Header());
        m_format->setTextMatrix(RowFormat, c, f->FormatString());
        m_format->setTextMatrix(RowHidden, c, boolText(f->Hidden()));
        m_format->setTextMatrix(RowHeaderAlign, c, alignName(f->HeaderAlignment()));
        m_format->setTextMatrix(RowDetailAlign, c, alignName(f->DetailsAlignment()));
        m_format->setTextMatrix(RowMerge, c, boolText(f->MergeCol()));
    }
    m_format->autoSize(0, m_format->cols() - 1, false, 150);
    m_format->setEditable(true);
}

void frmGridDesigner::formatBeforeEdit(int row, int col, bool *cancel)
{
    // The name row and the label column are read-only.
    if (row < RowHeader || col < 1) {
        *cancel = true;
        return;
    }
    // Header cells take line breaks; the true/false and alignment rows edit through fixed lists.
    if (row == RowHeader)
        m_format->setEditMultiLine(true);
    else if (row == RowHidden || row == RowMerge)
        m_format->setComboList(QStringLiteral("True|False"));
    else if (row == RowHeaderAlign || row == RowDetailAlign)
        m_format->setComboList(AlignmentChoiceList());
}

void frmGridDesigner::formatAfterEdit(int row, int col)
{
    // Records the cell, so StoreSettings writes only cells the user touched.
    m_editedCells.insert({ row, col });
}

void frmGridDesigner::headerLinesChanged(int lines)
{
    // 240 per line: 3 lines give a row height of 720.
    m_format->setRowHeight(RowHeader, lines * 240);
}

void frmGridDesigner::appendGroupRow(
    const QString &field, int sort, const QString &caption, qint32 fore, qint32 back, bool bold, bool dropped)
{
    // Columns GMark to GBack are filled in order, with the colors as &H text.
    const int r = m_groups->addRow({ dropped ? QStringLiteral("*") : QString(), field, QString::number(sort), caption,
        ColorText(fore), ColorText(back) });
    m_groups->setCellChecked(r, GBold, bold ? omb::flex::CheckChecked : omb::flex::CheckUnchecked);
    // The new row's color cells at once show the colors they name.
    paintGroupColors(r);
}

void frmGridDesigner::paintGroupColors(int row)
{
    const std::optional<qint32> fore = ColorValue(m_groups->textMatrix(row, GFore));
    const std::optional<qint32> back = ColorValue(m_groups->textMatrix(row, GBack));
    // Both color cells are tinted, background and text; a color whose text does not parse leaves
    // that part unchanged.
    if (back)
        m_groups->setCell(omb::FlexGridModel::CellBackColor, row, GFore, row, GBack, omb::fromWinColor(quint32(*back)));
    if (fore)
        m_groups->setCell(omb::FlexGridModel::CellForeColor, row, GFore, row, GBack, omb::fromWinColor(quint32(*fore)));
}

bool frmGridDesigner::isField(const QString &name) const
{
    // False without a report, and for names that are not among the report's fields.
    return m_report && m_report->Fields()->Contains(name);
}

bool frmGridDesigner::hasGroupRow(const QString &field) const
{
    // Row 0 is the heading, so the search starts at row 1.
    for (int r = 1; r < m_groups->rows(); ++r)
        if (m_groups->textMatrix(r, GField) == field)
            return true;
    return false;
}

bool frmGridDesigner::hasAggregateRow(const QString &field) const
{
    for (int r = 1; r < m_aggregates->rows(); ++r)
        if (m_aggregates->textMatrix(r, AField) == field)
            return true;
    return false;
}

bool frmGridDesigner::dropOnGroups(const QString &field)
{
    // Only the report's own fields can be grouped on.
    if (!isField(field))
        return false;
    if (hasGroupRow(field)) {
        tell(QStringLiteral("Already there"));
        return false;
    }
    // New groups sort with code 1, are bold, use fore color 0 and the NewGroupBack background, and
    // are marked as dropped.
    appendGroupRow(field, 1, field + QStringLiteral(" %s Total"), 0, NewGroupBack, true, true);
    return true;
}

bool frmGridDesigner::dropOnAggregates(const QString &field)
{
    if (!isField(field))
        return false;
    // A column that is grouped on cannot also be aggregated.
    if (hasGroupRow(field)) {
        tell(QStringLiteral("Can not subtotal on a grouped column.  Please choose another column."));
        return false;
    }
    if (hasAggregateRow(field)) {
        tell(QStringLiteral(
                 "Already have a subtotal on this column.  Only one subtotal per column allowed in grid report."),
            QStringLiteral("User Error"));
        return false;
    }
    // A new aggregate uses total type 0 and has its grand total checked.
    const int r = m_aggregates->addRow({ field, QStringLiteral("0") });
    m_aggregates->setCellChecked(r, AGrand, omb::flex::CheckChecked);
    return true;
}

bool frmGridDesigner::removeGroupRow(int row)
{
    // The heading row and rows out of range are refused.
    if (row < 1 || row >= m_groups->rows())
        return false;
    if (!confirm(QStringLiteral("Remove the group: ") + m_groups->textMatrix(row, GField) + QStringLiteral("?")))
        return false;
    m_groups->removeItem(row);
    return true;
}

bool frmGridDesigner::removeAggregateRow(int row)
{
    if (row < 1 || row >= m_aggregates->rows())
        return false;
    if (!confirm(
            QStringLiteral("Remove the subtotal for: ") + m_aggregates->textMatrix(row, AField) + QStringLiteral("?")))
        return false;
    m_aggregates->removeItem(row);
    return true;
}

void frmGridDesigner::groupsBeforeEdit(int /*row*/, int col, bool *cancel)
{
    // The mark and field columns are read-only; the color columns offer the ... list.
    if (col <= GField)
        *cancel = true;
    else if (col == GFore || col == GBack)
        m_groups->setComboList(QStringLiteral("..."));
}

void frmGridDesigner::groupsAfterEdit(int row, int col)
{
    if (col == GFore || col == GBack)
        paintGroupColors(row);
}

void frmGridDesigner::groupsCellButton(int row, int col)
{
    // Any open editor is closed before the cell text is replaced below.
    if (m_groups->isEditing())
        m_groups->finishEditing(false);
    const std::optional<qint32> value = ColorValue(m_groups->textMatrix(row, col));
    const QColor initial = omb::fromWinColor(quint32(value.value_or(0)));
    const QColor chosen = QColorDialog::getColor(initial, this);
    // On cancel the old color is written back, so the text is still rewritten in &H form: 255
    // becomes &H000000FF&.
    const QColor color = chosen.isValid() ? chosen : initial;
    m_groups->setTextMatrix(row, col, ColorText(qint32(omb::toWinColor(color))));
    paintGroupColors(row);
}

void frmGridDesigner::aggregatesBeforeEdit(int /*row*/, int col, bool *cancel)
{
    // The field column is read-only; the type and grand total stay editable.
    if (col == AField)
        *cancel = true;
}

void frmGridDesigner::StoreSettings()
{
    ombGridReport &r = *m_report;
    // A negative index means the report's code was outside the list, so that code is kept.
    if (m_mergeType->currentIndex() >= 0)
        r.setMergeType(m_mergeType->currentIndex());
    r.setFirstColumnFixed(m_firstFixed->isChecked());
    r.setDetailForeGroundColor(qint32(m_detailFore->value()));
    r.setDetailBackgroundColorAlt(qint32(m_detailBackAlt->value()));
    r.setDetailBackgroundColor(qint32(m_detailBack->value()));
    r.setHeaderForeGroundColor(qint32(m_fixedFore->value()));
    r.setHeaderBackgroundColor(qint32(m_fixedBack->value()));
    r.setTotalRowForeGroundColor(qint32(m_totalFore->value()));
    r.setTotalRowBackgroundColor(qint32(m_totalBack->value()));
    r.setUseOutlines(m_outline->isChecked());
    r.setHeaderLines(qint16(m_headerLines->value()));
    if (m_gridLinesFixed->currentIndex() >= 0)
        r.setGridLinesFixedStyle(m_gridLinesFixed->currentIndex());
    if (m_gridLines->currentIndex() >= 0)
        r.setGridLinesDetailStyle(m_gridLines->currentIndex());
    // Below stores 0 and Above stores 1, matching Setup.
    r.setSubtotalPosition(m_subtotalBelow->isChecked() ? 0 : 1);

    // Only what was edited here: the window's own commands may have changed other cells' fields since.
    for (const auto &[row, col] : std::as_const(m_editedCells)) {
        const QString name = m_format->colKey(col);
        // A field that has gone from the report since Setup is skipped.
        if (!r.Fields()->Contains(name))
            continue;
        const ombGridFieldPtr f = r.Field(name);
        const QString text = m_format->textMatrix(row, col);
        switch (row) {
        case RowHeader:
            f->setHeader(text);
            break;
        case RowFormat:
            f->setFormatString(text);
            break;
        case RowHidden:
            f->setHidden(textBool(text));
            break;
        case RowHeaderAlign:
            // Text not in the alignment list leaves the field's alignment unchanged.
            if (AlignmentCode(text) >= 0)
                f->setHeaderAlignment(AlignmentCode(text));
            break;
        case RowDetailAlign:
            if (AlignmentCode(text) >= 0)
                f->setDetailsAlignment(AlignmentCode(text));
            break;
        case RowMerge:
            f->setMergeCol(textBool(text));
            break;
        default:
            break;
        }
    }

    // Read before ClearGroups, so that each rebuilt group can take the old number of the group on
    // the same field.
    const auto oldGroups = r.Groups();
    r.ClearGroups();
    // Groups are rebuilt in grid order, from row 1.
    for (int row = 1; row < m_groups->rows(); ++row) {
        auto g = std::make_shared<ombGridGroup>();
        const QString field = m_groups->textMatrix(row, GField);
        g->setGroupField(field);
        g->setSortDirection(m_groups->textMatrix(row, GSort).toInt());
        g->setCaption(m_groups->textMatrix(row, GCaption));
        g->setForeColor(ColorValue(m_groups->textMatrix(row, GFore)).value_or(0));
        g->setBackcolor(ColorValue(m_groups->textMatrix(row, GBack)).value_or(0));
        g->setBold(m_groups->cellChecked(row, GBold) == omb::flex::CheckChecked);
        // A group with a new field gets no number here.
        if (oldGroups->Contains(field))
            g->setGroupNumber(oldGroups->Item(field)->GroupNumber());
        r.AddGroup(g);
    }

    const auto oldSubtotals = r.Subtotals();
    r.ClearSubTotals();
    // Subtotals are rebuilt in grid order; the type text is read with toInt.
    for (int row = 1; row < m_aggregates->rows(); ++row) {
        auto s = std::make_shared<ombGridSubtotal>();
        const QString field = m_aggregates->textMatrix(row, AField);
        s->setSubtotalField(field);
        s->setGrandTotal(m_aggregates->cellChecked(row, AGrand) == omb::flex::CheckChecked);
        s->setTotalType(m_aggregates->textMatrix(row, AType).toInt());
        // An aggregate kept from the report keeps its display format.
        if (oldSubtotals->Contains(field)) {
            s->setFormatString(oldSubtotals->Item(field)->FormatString());
            s->setTotalOnly(oldSubtotals->Item(field)->TotalOnly());
        }
        r.AddSubTotal(s);
    }
}

void frmGridDesigner::Command1_Click()
{
    // Open edits are committed first, so that StoreSettings reads the text the user typed.
    if (m_format->isEditing())
        m_format->finishEditing(true);
    if (m_groups->isEditing())
        m_groups->finishEditing(true);
    if (m_aggregates->isEditing())
        m_aggregates->finishEditing(true);
    if (m_report) {
        StoreSettings();
        // The signal goes first, then the callback.
        emit GridConfig();
        if (m_configured)
            m_configured();
    }
    // Inside the frame the subwindow is closed; either way closeEvent runs finish.
    if (QWidget *sub = qobject_cast<QMdiSubWindow *>(parentWidget()))
        sub->close();
    else
        close();
}

void frmGridDesigner::Command3_Click()
{
    // Closes without storing anything.
    if (QWidget *sub = qobject_cast<QMdiSubWindow *>(parentWidget()))
        sub->close();
    else
        close();
}

void frmGridDesigner::finish()
{
    if (m_dyingRaised)
        return;
    // The flag and the cleared links are set before anything is called, so a second call returns
    // at once.
    m_dyingRaised = true;
    m_grid = nullptr;
    m_callingWindow = nullptr;
    emit Dying();
    // The callback is moved out first, so it runs at most once even if it leads back here.
    if (auto dying = std::move(m_dying))
        dying();
}

void frmGridDesigner::closeEvent(QCloseEvent *event)
{
    // Every close goes through finish, whether from Configure, Cancel, Escape or the window's
    // close button.
    finish();
    QWidget::closeEvent(event);
}

void frmGridDesigner::keyPressEvent(QKeyEvent *event)
{
    // Escape cancels, just as the Cancel button does.
    if (event->key() == Qt::Key_Escape) {
        Command3_Click();
        return;
    }
    QWidget::keyPressEvent(event);
}

void frmGridDesigner::Show()
{
    // Closing deletes the designer.
    setAttribute(Qt::WA_DeleteOnClose);
    if (Ombrix40MainMod::MainFrame) {
        QMdiSubWindow *sub = Ombrix40MainMod::MainFrame->addChild(this);
        // The subwindow has a title, a system menu and a close button, but no minimize or maximize
        // buttons.
        sub->setWindowFlags(Qt::SubWindow | Qt::WindowTitleHint | Qt::WindowSystemMenuHint | Qt::WindowCloseButtonHint);
        sub->show();
    }
    show();
    // Raised so that a designer opened again comes to the front.
    raise();
}
