/*
 * Builds the where page of the statement wizard and puts picked items into its editor. The
 * constructor creates the filter controls, the column grid, the relation list, and the function
 * kind combo with its function list, then lays them out and wires their signals. The fixed tables
 * below reach the lists through texts. RefreshWhereColumns fills the column grid from the row
 * chosen in the wizard's table grid. A click on a column or relation goes through
 * insertAtSelection, while a function goes straight through replaceSelection. whereText returns
 * what the editor holds.
 */
#include "InsUpdDelWizWhere.h"

#include "CodeEditor.h"
#include "ErrDisplay.h"
#include "FlexGrid.h"
#include "InsUpdDelWizText.h"
#include "ListGrids.h"
#include "ShellUtilities.h"
#include <ombRuntime/Session.h>

#include <QComboBox>
#include <QGridLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QPushButton>
#include <QRadioButton>
#include <QScrollBar>
#include <QVBoxLayout>

namespace {

// The items are inserted verbatim, with their spacing and empty placeholders.
const char *const Relations[] = { "=", "<>", ">", ">=", "<", "<=", "Is Null", "Is Not Null", "Between  (X AND Y) ",
    "In (  )", "Exists ( ) ", "Not Exists (  )", "Like '' ", "AND", "OR", "NOT", "(", ")" };

// The order of these kinds decides the case numbers in functions: index 0 is string, and so on
// through index 5 for logical. Reordering this list changes which list each kind shows.
const char *const Kinds[] = { "String Functions", "Date/Time Functions", "Numeric Functions", "Grouping Functions",
    "Conversion Functions", "Logical Functions" };

const char *const StringFunctions[] = { "CHARACTER_LENGTH(x)", "CONCAT(x,y)", "LEFT(x,y)", "LENGTH(x)",
    "LOCATE(substring,string,start)", "LOWER(x)", "LTRIM(x)", "POSITION(x IN y)", "RTRIM(x)", "STRIP(x,BOTH,y)",
    "STRIP(x,LEADING,y)", "STRIP(x,TRAILING,y)", "SUBSTRING(x,beg,len)", "TRANSLATE(x,y,z,c)", "TRIM(x)", "UCASE(x)" };
const char *const DateFunctions[] = { "CURDATE", "CURTIME", "DATE( )", "DAYOFWEEK( )", "DAYS( )", "DAY( )",
    "DAYOFMONTH( )", "DAYOFYEAR( )", "HOUR( )", "MICROSECOND( )", "MINUTE( )", "QUARTER( )", "SECOND( )", "TIME( )",
    "TIMESTAMP( )", "WEEK( )", "YEAR( )" };
// MOD and TRUNCATE take two arguments: the templates show both.
const char *const NumericFunctions[] = { "ABS(x)", "ACOS(x)", "ANTILOG(x)", "ASIN(x)", "ATAN(x)", "ATANH(x)", "CEIL(x)",
    "COS(x)", "COSH(x)", "COT(x)", "DEGREES(x)", "EXP(x)", "FLOOR(x)", "LN(x)", "LOG(x)", "MOD(x,y)", "POWER(x,y)",
    "ROUND(x,y)", "SIGN(x)", "SIN(x)", "SINH(x)", "SQRT(x)", "TAN(x)", "TANH(x)", "TRUNCATE(x,y)" };
const char *const GroupingFunctions[]
    = { "COUNT(*)", "COUNT(DISTINCT x)", "SUM(x)", "MIN(x)", "MAX(x)", "AVG(x)", "STDDEV(x)", "VAR(x)" };
const char *const ConversionFunctions[] = { "BIGINT(x)", "CHAR(x)", "CLOB(x)", "DATE(x)", "DECIMAL(x,y,z)", "DIGITS(x)",
    "DOUBLE(x)", "FLOAT(x)", "INTEGER(x)", "REAL(x)", "SMALLINT(x)", "TIME(x)", "TIMESTAMP(x)", "VARCHAR(x)",
    "VARGRAPHIC(x)", "ZONED(x,y,z)" };
// NULLIF compares exactly two values.
const char *const LogicalFunctions[] = { "CAST (x AS y)", "COALESCE(x,y...z)", "IFNULL(x,y)", "LAND(x,y,...z)",
    "LNOT(x)", "LOR(x,y,...z)", "MAX(x,y,...z)", "MIN(x,y,...z)", "NULLIF(x,y)", "VALUE(x,y,...z)", "XOR(x,y,...z)" };

// N is deduced from the array, so adding an entry needs no count. Each item is read as Latin-1.
template <int N> QStringList texts(const char *const (&items)[N])
{
    QStringList list;
    for (const char *item : items)
        list << QString::fromLatin1(item);
    return list;
}

} // namespace

InsUpdDelWizWhere::InsUpdDelWizWhere(omb::FlexGrid *tableList, QWidget *parent)
    : QWidget(parent)
    , m_tableList(tableList)
{
    setObjectName(QStringLiteral("WhereFrame"));
    auto *label13 = new QLabel(tr("Optional Filter Text"), this);
    label13->setObjectName(QStringLiteral("Label13"));
    m_txtWhereColumnFilter = new QLineEdit(this);
    m_txtWhereColumnFilter->setObjectName(QStringLiteral("txtWhereColumnFilter"));
    auto *frame3 = new QGroupBox(tr("Find Filter Text In Column"), this);
    frame3->setObjectName(QStringLiteral("Frame3"));
    m_optWhereColumnName = new QRadioButton(tr("Column Name"), frame3);
    m_optWhereColumnName->setObjectName(QStringLiteral("optWhereColumnName"));
    m_optWhereDataType = new QRadioButton(tr("Column Header"), frame3);
    m_optWhereDataType->setObjectName(QStringLiteral("optWhereDataType"));
    m_optWhereColumnText = new QRadioButton(tr("Column Text"), frame3);
    m_optWhereColumnText->setObjectName(QStringLiteral("optWhereColumnText"));
    auto *cmdFilterWhere = new QPushButton(tr("&Filter"), this);
    cmdFilterWhere->setObjectName(QStringLiteral("cmdFilterWhere"));
    cmdFilterWhere->setToolTip(tr("Refresh Table List"));
    auto *label9 = new QLabel(tr("Database Columns"), this);
    label9->setObjectName(QStringLiteral("Label9"));
    m_WhereColumnList = new omb::FlexGrid(this);
    m_WhereColumnList->setObjectName(QStringLiteral("WhereColumnList"));
    auto *label11 = new QLabel(tr("Relationships"), this);
    label11->setObjectName(QStringLiteral("Label11"));
    m_WhereRelations = new QListWidget(this);
    m_WhereRelations->setObjectName(QStringLiteral("WhereRelations"));
    m_WhereRelations->setToolTip(tr("Clicking a relation causes it to be placed in the current where clause"));
    auto *label12 = new QLabel(tr("Values and functions"), this);
    label12->setObjectName(QStringLiteral("Label12"));
    m_WhereFunctionType = new QComboBox(this);
    m_WhereFunctionType->setObjectName(QStringLiteral("WhereFunctionType"));
    m_WhereFunctionType->setToolTip(tr("Chaning this combo box changes the available functions"));
    m_WhereFuns = new QListWidget(this);
    m_WhereFuns->setObjectName(QStringLiteral("WhereFuns"));
    m_WhereFuns->setToolTip(tr("Clicking a function causes it to be placed in the current where clause"));
    auto *label5 = new QLabel(tr("Current Where Clause"), this);
    label5->setObjectName(QStringLiteral("Label5"));
    m_WhereClause = new CodeEditor(this);
    m_WhereClause->setObjectName(QStringLiteral("WhereClause"));

    auto *options = new QVBoxLayout(frame3);
    options->addWidget(m_optWhereColumnName);
    options->addWidget(m_optWhereDataType);
    options->addWidget(m_optWhereColumnText);
    auto *filter = new QVBoxLayout;
    filter->addWidget(label13);
    filter->addWidget(m_txtWhereColumnFilter);
    filter->addWidget(frame3);
    filter->addWidget(cmdFilterWhere);
    filter->addStretch();
    auto *columnBox = new QVBoxLayout;
    columnBox->addWidget(label9);
    columnBox->addWidget(m_WhereColumnList, 1);
    auto *relationBox = new QVBoxLayout;
    relationBox->addWidget(label11);
    relationBox->addWidget(m_WhereRelations, 1);
    auto *funcs = new QVBoxLayout;
    funcs->addWidget(label12);
    funcs->addWidget(m_WhereFunctionType);
    funcs->addWidget(m_WhereFuns, 1);
    auto *top = new QHBoxLayout;
    top->addLayout(filter);
    // The column grid's stretch of 1 gives it the width the fixed-width lists leave over.
    top->addLayout(columnBox, 1);
    top->addLayout(relationBox);
    top->addLayout(funcs);
    auto *layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    // The pick area and the editor share the height three to two.
    layout->addLayout(top, 3);
    layout->addWidget(label5);
    layout->addWidget(m_WhereClause, 2);

    // The bool that RefreshWhereColumns returns is not used here; its message is shown inside it.
    connect(cmdFilterWhere, &QPushButton::clicked, this, &InsUpdDelWizWhere::RefreshWhereColumns);
    connect(m_WhereColumnList, &omb::FlexGrid::click, this, &InsUpdDelWizWhere::columnClicked);
    // The flag makes columnClicked ignore the next click signal, and focus moves to the editor.
    connect(m_WhereColumnList, &omb::FlexGrid::dblClick, this, [this] {
        m_skipClick = true;
        m_WhereClause->setFocus();
    });
    connect(m_WhereRelations, &QListWidget::itemClicked, this, &InsUpdDelWizWhere::relationClicked);
    connect(m_WhereFunctionType, &QComboBox::activated, this, &InsUpdDelWizWhere::functionKindChosen);
    connect(m_WhereFuns, &QListWidget::itemClicked, this, &InsUpdDelWizWhere::functionClicked);
    // On the lists a double-click only focuses the editor, because the click before it has already
    // inserted the item.
    for (QListWidget *list : { m_WhereRelations, m_WhereFuns })
        connect(list, &QListWidget::itemDoubleClicked, this, [this] { m_WhereClause->setFocus(); });

    // Column Name is the initial filter mode, which gives mode 0 in RefreshWhereColumns.
    m_optWhereColumnName->setChecked(true);
    m_WhereRelations->addItems(relations());
    // The pick lists are as wide as their longest item, so none is cut off;
    // the column grid takes the rest.
    const auto widest = [](QListWidget *list, const QStringList &items) {
        int width = 0;
        for (const QString &item : items)
            width = std::max(width, list->fontMetrics().horizontalAdvance(item));
        // The width is the widest text plus the scroll bar's width, four frame widths and 8
        // pixels.
        list->setFixedWidth(width + list->verticalScrollBar()->sizeHint().width() + 4 * list->frameWidth() + 8);
    };
    widest(m_WhereRelations, relations());
    QStringList allFunctions;
    for (const QString &kind : functionKinds())
        allFunctions << functions(kind);
    widest(m_WhereFuns, allFunctions);
    m_WhereFunctionType->addItems(functionKinds());
    // No kind is selected at the start, so the function list stays empty until the user activates
    // one.
    m_WhereFunctionType->setCurrentIndex(-1);
    m_WhereClause->setLanguage(QStringLiteral("SQL"));
    Ombrix40MainMod::SetupColumnListGrid(*m_WhereColumnList);
}

QString InsUpdDelWizWhere::whereText() const
{
    return m_WhereClause->text();
}

QStringList InsUpdDelWizWhere::relations()
{
    return texts(Relations);
}

QStringList InsUpdDelWizWhere::functionKinds()
{
    return texts(Kinds);
}

QStringList InsUpdDelWizWhere::functions(const QString &kind)
{
    const QStringList kinds = functionKinds();
    // An unknown kind, such as the empty text of an unselected combo, gets index -1 and an empty
    // list.
    switch (kinds.indexOf(kind)) {
    case 0:
        return texts(StringFunctions);
    case 1:
        return texts(DateFunctions);
    case 2:
        return texts(NumericFunctions);
    case 3:
        return texts(GroupingFunctions);
    case 4:
        return texts(ConversionFunctions);
    case 5:
        return texts(LogicalFunctions);
    default:
        return {};
    }
}

bool InsUpdDelWizWhere::RefreshWhereColumns()
{
    const int row = m_tableList->row();
    // A row of zero or below is refused, so only rows from 1 count as a chosen table.
    if (row <= 0) {
        ErrDisplay::ErrDisp(QStringLiteral("Input Error"),
            QStringLiteral("Must be pointing at a table in the table view to view the columns"), QString(), QString());
        return false;
    }
    // Example: with Column Text checked, the mode is 2, and with Column Header it is 1.
    const int mode = m_optWhereColumnName->isChecked() ? 0 : m_optWhereDataType->isChecked() ? 1 : 2;
    BeginBusy();
    // Cells 6 and 0 of the chosen row, the filter text and the mode go to FillColumnListGrid.
    Ombrix40MainMod::FillColumnListGrid(m_tableList->textMatrix(row, 6), m_tableList->textMatrix(row, 0),
        *m_WhereColumnList, m_txtWhereColumnFilter->text(), mode);
    EndBusy();
    return true;
}

void InsUpdDelWizWhere::insertAtSelection(const QString &item)
{
    // The blanks keep neighbouring items apart: "A" followed by "=" gives " A  = ".
    const QString text = QLatin1Char(' ') + item + QLatin1Char(' ');
    const CodeRange before = m_WhereClause->selectionRange();
    m_WhereClause->replaceSelection(text);
    // The caret goes right after the inserted text, so that the next item
    // follows it and replaces nothing the user typed.
    const int line = std::min(before.startLine, before.endLine);
    const int column = before.startLine == before.endLine ? std::min(before.startColumn, before.endColumn)
        : before.startLine < before.endLine               ? before.startColumn
                                                          : before.endColumn;
    // The caret is placed on the start line, which holds because no item contains a line break.
    m_WhereClause->setCaret(line, column + int(text.size()));
}

void InsUpdDelWizWhere::columnClicked()
{
    // The flag is consumed by the one click it skips.
    if (m_skipClick) {
        m_skipClick = false;
        return;
    }
    const int row = m_WhereColumnList->row();
    if (row > 0) {
        // The column name in cell 0 is quoted by the session's mode, so a reserved word or a name
        // with a blank arrives delimited.
        insertAtSelection(
            InsUpdDelWizText::name(m_WhereColumnList->textMatrix(row, 0), Session::instance().AS400SpecificMode()));
    }
    // Focus returns to the editor even when the clicked row inserted nothing.
    m_WhereClause->setFocus();
}

void InsUpdDelWizWhere::relationClicked(QListWidgetItem *item)
{
    if (item)
        insertAtSelection(item->text());
}

void InsUpdDelWizWhere::functionKindChosen()
{
    m_WhereFuns->clear();
    // The list is rebuilt from the combo's current kind.
    m_WhereFuns->addItems(functions(m_WhereFunctionType->currentText()));
    m_WhereClause->setFocus();
}

void InsUpdDelWizWhere::functionClicked(QListWidgetItem *item)
{
    if (item)
        m_WhereClause->replaceSelection(QLatin1Char(' ') + item->text() + QLatin1Char(' '));
    m_WhereClause->setFocus();
}
