/*
 * Drives the wizard's three pages in one stacked widget, with m_pageStep naming the page shown: -1
 * for the global settings, 0 for choosing fields and 1 for the layout. Setup must run first: it
 * makes one aspFields per result field, keys the first of each name by its upper-case form, and
 * fills the available-fields grid and the parameter grid. Leaving the choose page builds
 * m_printFields in the chosen grid's order, with one layout column per field. Moving between
 * layout columns stores the controls into the field left and loads the one entered, and Next on
 * the layout page gathers everything into AspPageSettings for AspPageWriter. The fields are shared
 * pointers, so layout edits land in the same objects that m_byName holds.
 */
#include "ASPWizard.h"

#include "AdoHelpers.h"
#include "AspPageWriter.h"
#include "CodeWindow.h"
#include "ColorPicker.h"
#include "ErrDisplay.h"
#include "FlexGrid.h"
#include "Ombrix40MainMod.h"
#include "frmMain.h"
#include <ombRuntime/AdoField.h>
#include <ombRuntime/AdoFields.h>
#include <ombRuntime/SettingsStore.h>
#include <ombRuntime/Twips.h>
#include <ombRuntime/Windows.h>

#include <QCheckBox>
#include <QComboBox>
#include <QDate>
#include <QDateTime>
#include <QGridLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QIntValidator>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QMdiSubWindow>
#include <QPushButton>
#include <QStackedWidget>
#include <QStyle>
#include <QVBoxLayout>

using omb::FlexGrid;

namespace {

// The connection text the wizard offered when no setting names one.
const char *const DefaultConnection = "DSN=DO400;UID=DOVAR;PWD=QELTO47";

// Column 0 of the parameter grid and of both field grids holds the row's index.
const int ParmColumns = 5;
const int FieldColumns = 6;
// The field grids' "Name" column. ParmSourceColumn and ParmDefaultColumn are the only parameter
// cells the user may edit, and pageSettings reads them back.
const int FieldNameColumn = 1;
const int ParmSourceColumn = 2;
const int ParmDefaultColumn = 4;

// Used for the wizard's smallest size, which is given in twips.
int px(double twips)
{
    return omb::twipsToPixels(twips);
}

// The text of a parameter's starting value, as the page can take it.
QString defaultText(const QVariant &value)
{
    // Dates are written month first and booleans as the words True or False. Every other type
    // takes QVariant::toString, so true becomes "True" while a whole number 5 stays "5".
    switch (value.typeId()) {
    case QMetaType::QDateTime:
        return value.toDateTime().toString(QStringLiteral("MM/dd/yyyy hh:mm:ss"));
    case QMetaType::QDate:
        return value.toDate().toString(QStringLiteral("MM/dd/yyyy"));
    case QMetaType::Bool:
        return value.toBool() ? QStringLiteral("True") : QStringLiteral("False");
    default:
        return value.toString();
    }
}

QCheckBox *checkBox(const char *name, const QString &text, QWidget *parent)
{
    auto *box = new QCheckBox(text, parent);
    // Gives each widget the same object name as its member, so it can be looked up by that name.
    box->setObjectName(QString::fromLatin1(name));
    return box;
}

QLabel *label(const char *name, const QString &text, QWidget *parent)
{
    auto *l = new QLabel(text, parent);
    l->setObjectName(QString::fromLatin1(name));
    return l;
}

qint16 checkValue(const QCheckBox *box)
{
    // aspFields keeps its flags as 1 or 0, and loadFieldSettings checks them against 1.
    return box->isChecked() ? 1 : 0;
}

} // namespace

ASPWizard::ASPWizard(QWidget *parent)
    : QWidget(parent)
{
    setObjectName(QStringLiteral("ASPWizard"));
    setWindowTitle(tr("Generate an Active Server Page"));

    // The pages must exist before they are added to the stack below.
    buildGlobalsPage();
    buildChoosePage();
    buildLayoutPage();
    m_cmdPrev = new QPushButton(tr("&Previous"), this);
    m_cmdPrev->setObjectName(QStringLiteral("cmdPrev"));
    m_cmdNext = new QPushButton(tr("&Next"), this);
    m_cmdNext->setObjectName(QStringLiteral("cmdNext"));

    auto *buttons = new QHBoxLayout;
    buttons->addStretch();
    buttons->addWidget(m_cmdPrev);
    buttons->addWidget(m_cmdNext);
    // The pages share one area, as large as the largest page needs.
    m_pages = new QStackedWidget(this);
    m_pages->addWidget(m_frmGlobals);
    m_pages->addWidget(m_frmChoose);
    m_pages->addWidget(m_frmLayout);
    auto *layout = new QVBoxLayout(this);
    layout->addWidget(m_pages, 1);
    layout->addLayout(buttons);

    connect(m_cmdNext, &QPushButton::clicked, this, &ASPWizard::cmdNextClick);
    connect(m_cmdPrev, &QPushButton::clicked, this, &ASPWizard::cmdPrevClick);

    // The wizard opens on the global page (step -1), which has nothing before it.
    m_cmdPrev->setEnabled(false);
    m_pages->setCurrentWidget(m_frmGlobals);
    // The starting size is 9495 by 5295 twips converted to pixels, or the layout's size hint where
    // that is larger.
    resize(sizeHint().expandedTo(QSize(px(9495), px(5295))));
}

ASPWizard::~ASPWizard() = default;

void ASPWizard::registerWindow(QObject *owner)
{
    // The factory builds a fresh wizard on each call, so every use gets its own command, result
    // and fields.
    Windows::registerFactory<IPageWizard>([]() -> IPageWizard * { return new ASPWizard; }, owner);
}

QString ASPWizard::defaultConnectionText()
{
    // Reads the ConnectionString setting and falls back to the built-in text when the store has
    // none.
    return SettingsStore::getSetting(QStringLiteral("Ombrix40"), QStringLiteral("ASPWizard"),
        QStringLiteral("ConnectionString"), QString::fromLatin1(DefaultConnection));
}

void ASPWizard::buildGlobalsPage()
{
    m_frmGlobals = new QGroupBox(tr("Global Page Settings"), this);
    m_frmGlobals->setObjectName(QStringLiteral("frmGlobals"));
    m_cbCSSInclude = checkBox("cbCSSInclude", tr("Use Style Sheet?"), m_frmGlobals);
    m_CSSName = new QLineEdit(QStringLiteral("/MyCss.css"), m_frmGlobals);
    m_CSSName->setObjectName(QStringLiteral("CSSName"));
    // The style sheet name stays disabled until the check box is ticked; the clicked handler below
    // switches it.
    m_CSSName->setEnabled(false);
    m_txtDSNString = new QLineEdit(defaultConnectionText(), m_frmGlobals);
    m_txtDSNString->setObjectName(QStringLiteral("txtDSNString"));
    m_txtPageTitle = new QLineEdit(QStringLiteral("My Title"), m_frmGlobals);
    m_txtPageTitle->setObjectName(QStringLiteral("txtPageTitle"));
    m_gParms = new FlexGrid(m_frmGlobals);
    m_gParms->setObjectName(QStringLiteral("gParms"));

    auto *grid = new QGridLayout(m_frmGlobals);
    grid->addWidget(m_cbCSSInclude, 0, 0);
    grid->addWidget(m_CSSName, 0, 1);
    grid->addWidget(label("Label12", tr("Connection String"), m_frmGlobals), 1, 0);
    grid->addWidget(m_txtDSNString, 1, 1);
    grid->addWidget(label("txtHeadTitleTag", tr("Page Title String"), m_frmGlobals), 2, 0);
    grid->addWidget(m_txtPageTitle, 2, 1);
    grid->addWidget(label("Label13", tr("SQL Parameters -- Press the Insert key to edit the Source or Default values"),
                        m_frmGlobals),
        3, 0, 1, 2);
    grid->addWidget(m_gParms, 4, 0, 1, 2);
    grid->setRowStretch(4, 1);

    // Uses clicked rather than toggled, so only a user's click runs this and a setChecked call
    // does not.
    connect(m_cbCSSInclude, &QCheckBox::clicked, this, [this] {
        m_CSSName->setEnabled(m_cbCSSInclude->isChecked());
        if (m_cbCSSInclude->isChecked()) {
            m_CSSName->selectAll();
            m_CSSName->setFocus();
        }
    });
    // Lets eventFilter catch the Insert key on the parameter grid.
    m_gParms->installEventFilter(this);
    connect(m_gParms, &FlexGrid::beforeEdit, this,
        [](int, int col, bool *cancel) { *cancel = col != ParmSourceColumn && col != ParmDefaultColumn; });
    connect(m_gParms, &FlexGrid::validateEdit, this, [](int, int, bool *cancel, QString *text) {
        // This check covers both editable columns, so a default value that contains a space is
        // refused as well.
        if (text->contains(QLatin1Char(' '))) {
            ErrDisplay::ErrDisp(
                QStringLiteral("Input Error"), QStringLiteral("Field can not contain a space!"), QString(), QString());
            *cancel = true;
        }
    });
}

bool ASPWizard::eventFilter(QObject *watched, QEvent *event)
{
    // The page tells the user that Insert edits a parameter's cell.
    if (watched == m_gParms && event->type() == QEvent::KeyPress
        && static_cast<QKeyEvent *>(event)->key() == Qt::Key_Insert && !m_gParms->isEditing()) {
        // Starts editing only when no edit is already open, and returning true keeps the grid from
        // also acting on the key.
        m_gParms->editCell();
        return true;
    }
    return QWidget::eventFilter(watched, event);
}

void ASPWizard::buildChoosePage()
{
    m_frmChoose = new QGroupBox(tr("Choose fields from query result set"), this);
    m_frmChoose->setObjectName(QStringLiteral("frmChoose"));
    auto *intro = label("Label1",
        tr("Choose the fields that you want to display in your ASP/JSP page. Use the up and down buttons to change "
           "the order of display. You will have the oppertunity to change the order later."),
        m_frmChoose);
    intro->setWordWrap(true);
    // m_fieldPRops lists every field of the result and m_TG the chosen ones. Each grid has a
    // heading in row 0.
    m_fieldPRops = new FlexGrid(m_frmChoose);
    m_fieldPRops->setObjectName(QStringLiteral("fieldPRops"));
    m_TG = new FlexGrid(m_frmChoose);
    m_TG->setObjectName(QStringLiteral("TG"));
    const auto button = [this](const char *name, QStyle::StandardPixmap picture, const QString &tip) {
        auto *b = new QPushButton(m_frmChoose);
        b->setObjectName(QString::fromLatin1(name));
        b->setIcon(style()->standardIcon(picture));
        b->setToolTip(tip);
        return b;
    };
    m_cmdMoveUp = button("cmdMoveUp", QStyle::SP_ArrowUp, tr("Move Up"));
    m_cmdSelectAll = button("cmdSelectAll", QStyle::SP_ArrowRight, tr("Select All"));
    m_cmdMoveDown = button("cmdMoveDown", QStyle::SP_ArrowDown, tr("Move Down"));

    auto *stack = new QVBoxLayout;
    stack->addStretch();
    stack->addWidget(m_cmdMoveUp);
    stack->addWidget(m_cmdSelectAll);
    stack->addWidget(m_cmdMoveDown);
    stack->addStretch();
    auto *grid = new QGridLayout(m_frmChoose);
    grid->addWidget(intro, 0, 0, 1, 3);
    grid->addWidget(label("Label2", tr("Available Fields"), m_frmChoose), 1, 0);
    grid->addWidget(label("Label3", tr("Selected Fields"), m_frmChoose), 1, 2);
    grid->addWidget(m_fieldPRops, 2, 0);
    grid->addLayout(stack, 2, 1);
    grid->addWidget(m_TG, 2, 2);
    grid->setRowStretch(2, 1);

    connect(m_cmdSelectAll, &QPushButton::clicked, this, &ASPWizard::cmdSelectAllClick);
    connect(m_cmdMoveUp, &QPushButton::clicked, this, &ASPWizard::cmdMoveUpClick);
    connect(m_cmdMoveDown, &QPushButton::clicked, this, &ASPWizard::cmdMoveDownClick);
    // A double click on an available field adds it to the chosen list, and one on a chosen field
    // removes it.
    connect(m_fieldPRops, &FlexGrid::dblClick, this, &ASPWizard::fieldPropsDblClick);
    connect(m_TG, &FlexGrid::dblClick, this, &ASPWizard::tgDblClick);
}

void ASPWizard::buildLayoutPage()
{
    m_frmLayout = new QGroupBox(tr("Setup Display Layout"), this);
    m_frmLayout->setObjectName(QStringLiteral("frmLayout"));
    m_DSPg = new FlexGrid(m_frmLayout);
    m_DSPg->setObjectName(QStringLiteral("DSPg"));
    auto *options = new QGroupBox(tr("Format Options"), m_frmLayout);
    options->setObjectName(QStringLiteral("frmFormatOptions"));

    const auto lineEdit = [](const char *name, QWidget *parent) {
        auto *e = new QLineEdit(parent);
        e->setObjectName(QString::fromLatin1(name));
        return e;
    };
    m_Heading = lineEdit("Heading", options);
    m_txtFormatDisplayLength = lineEdit("txtFormatDisplayLength", options);
    m_HTMLTag = lineEdit("HTMLTag", options);
    m_cbNoWrap = checkBox("cbNoWrap", tr("No Wrap?"), options);
    m_cbBold = checkBox("cbBold", tr("Bold?"), options);
    m_cbItalic = checkBox("cbItalic", tr("Italic?"), options);
    m_Alignment = new QComboBox(options);
    m_Alignment->setObjectName(QStringLiteral("Alignment"));
    // loadFieldSettings matches a field's Alignment against these texts exactly and with case.
    m_Alignment->addItems({ "Default", "Left", "Right", "Center", "Justified" });
    m_Valign = new QComboBox(options);
    m_Valign->setObjectName(QStringLiteral("Valign"));
    m_Valign->addItems({ "Default", "Top", "Middle", "Baseline", "Bottom" });
    m_FontName = lineEdit("FontName", options);
    m_FontName->setText(QStringLiteral("<Default>"));
    m_FontName->setEnabled(false);
    m_cmdSetFont = new QPushButton(QStringLiteral("..."), options);
    m_cmdSetFont->setObjectName(QStringLiteral("cmdSetFont"));

    m_frmNumbers = new QGroupBox(tr("Numeric Formatting Options"), options);
    m_frmNumbers->setObjectName(QStringLiteral("frmNumbers"));
    m_TotalColumn = checkBox("TotalColumn", tr("Total this Column?"), m_frmNumbers);
    m_ParenNegatives = checkBox("ParenNegatives", tr("Paren Negatives?"), m_frmNumbers);
    m_ColorNegatives = checkBox("ColorNegatives", tr("&Color Negatives"), m_frmNumbers);
    m_GroupDigits = checkBox("GroupDigits", tr("Group Digits?"), m_frmNumbers);
    m_GroupDigits->setToolTip(tr("Use a thousands seperator"));
    m_LeadingZeros = checkBox("LeadingZeros", tr("Leading Zeros?"), m_frmNumbers);
    m_LeadingZeros->setToolTip(tr("Places a leading zero if number is a fraction"));
    m_Decimals = lineEdit("Decimals", m_frmNumbers);
    // FormatNumber takes a small whole number of decimals.
    m_Decimals->setValidator(new QIntValidator(0, 99, m_Decimals));
    m_label7 = label("Label7", tr("Negative Color"), m_frmNumbers);
    m_NegativeColor = new ColorPicker(m_frmNumbers);
    m_NegativeColor->setObjectName(QStringLiteral("NegativeColor"));
    m_NegativeColor->setValue(255);

    auto *numbers = new QGridLayout(m_frmNumbers);
    numbers->addWidget(m_TotalColumn, 0, 0);
    numbers->addWidget(m_ParenNegatives, 1, 0);
    numbers->addWidget(m_ColorNegatives, 2, 0);
    numbers->addWidget(m_GroupDigits, 0, 1);
    numbers->addWidget(m_LeadingZeros, 1, 1);
    auto *decimals = new QHBoxLayout;
    decimals->addWidget(label("Label5", tr("Decimals"), m_frmNumbers));
    decimals->addWidget(m_Decimals);
    numbers->addLayout(decimals, 2, 1);
    numbers->addWidget(m_label7, 3, 0);
    numbers->addWidget(m_NegativeColor, 3, 1);

    auto *font = new QHBoxLayout;
    font->addWidget(m_FontName, 1);
    font->addWidget(m_cmdSetFont);
    auto *grid = new QGridLayout(options);
    grid->addWidget(label("Label6", tr("Column Heading"), options), 0, 0);
    grid->addWidget(m_Heading, 0, 1);
    grid->addWidget(label("Label4", tr("Display Width"), options), 1, 0);
    grid->addWidget(m_txtFormatDisplayLength, 1, 1);
    grid->addWidget(label("Label8", tr("HTML Tag"), options), 2, 0);
    grid->addWidget(m_HTMLTag, 2, 1);
    grid->addWidget(label("Label9", tr("Alignment"), options), 3, 0);
    grid->addWidget(m_Alignment, 3, 1);
    grid->addWidget(label("Label14", tr("V Alignment"), options), 4, 0);
    grid->addWidget(m_Valign, 4, 1);
    grid->addLayout(font, 5, 0, 1, 2);
    auto *checks = new QHBoxLayout;
    checks->addWidget(m_cbNoWrap);
    checks->addWidget(m_cbBold);
    checks->addWidget(m_cbItalic);
    grid->addLayout(checks, 6, 0, 1, 2);
    // The numeric group spans all seven rows of the options grid, to the right of the other
    // controls.
    grid->addWidget(m_frmNumbers, 0, 2, 7, 1);

    auto *layout = new QVBoxLayout(m_frmLayout);
    layout->addWidget(m_DSPg, 1);
    layout->addWidget(options);

    // Each change of the current cell on the layout grid is routed to layoutCellChanged, which
    // ignores row changes within a column.
    connect(m_DSPg, &FlexGrid::rowColChange, this, &ASPWizard::layoutCellChanged);
}

void ASPWizard::Show()
{
    // Inside the main frame the wizard becomes an MDI child whose title bar has close and minimize
    // buttons only.
    if (Ombrix40MainMod::MainFrame) {
        QMdiSubWindow *sub = Ombrix40MainMod::MainFrame->addChild(this);
        sub->setWindowFlags(Qt::SubWindow | Qt::CustomizeWindowHint | Qt::WindowTitleHint | Qt::WindowSystemMenuHint
            | Qt::WindowCloseButtonHint | Qt::WindowMinimizeButtonHint);
        sub->show();
    } else {
        // With no main frame it shows as its own window and is deleted when closed.
        setAttribute(Qt::WA_DeleteOnClose);
        show();
    }
}

namespace {

// The heading row of the two field grids.
void fieldHeadings(FlexGrid *grid, bool fixedHeading)
{
    // Leaves the grid with just the six-column heading row. fixedHeading decides whether row 0 is
    // fixed.
    grid->clear();
    grid->setCols(FieldColumns);
    grid->setRows(1);
    grid->setFixedRows(fixedHeading ? 1 : 0);
    grid->setFixedCols(0);
    const char *heads[FieldColumns] = { "Field #", "Name", "Type", "Size", "Scale", "Precision" };
    // "Field #" needs a little more than 610 twips (about 820) to show whole in an ordinary row.
    const int widths[FieldColumns] = { 820, 1670, 1870, 470, 580, 830 };
    for (int c = 0; c < FieldColumns; ++c) {
        grid->setTextMatrix(0, c, QString::fromLatin1(heads[c]));
        grid->setColWidth(c, widths[c]);
    }
}

} // namespace

void ASPWizard::ClearFP()
{
    // The available grid's heading row is fixed.
    fieldHeadings(m_fieldPRops, true);
}

// The chosen grid's heading row is an ordinary row, so it can be selected.
void ASPWizard::ClearTG()
{
    fieldHeadings(m_TG, false);
}

void ASPWizard::Setup(const AdoCommandPtr &cmd, const AdoRecordsetPtr &rs)
{
    m_pageCommand = cmd;
    m_pageRecordset = rs;
    m_pages->setCurrentWidget(m_frmGlobals);
    ClearTG();
    ClearFP();
    m_allFields.clear();
    m_byName.clear();
    m_printFields.clear();
    // With no result the field grids keep only their headings.
    if (rs) {
        const AdoFields &fields = rs->Fields();
        for (int i = 0; i < fields.Count(); ++i) {
            const AdoField &f = fields.Item(i);
            // Each field's heading starts out as its own name.
            auto settings = std::make_shared<aspFields>();
            settings->Name = f.Name();
            settings->Heading = f.Name();
            settings->FieldType = f.Type();
            m_allFields << settings;
            // A second field of the same name cannot be told apart in the page.
            if (!m_byName.contains(f.Name().toUpper()))
                m_byName.insert(f.Name().toUpper(), settings);
            // Column 0 holds the field's position in the result, and the other cells follow
            // fieldHeadings' order.
            m_fieldPRops->addRow(QStringList { QString::number(i), f.Name(), AdoHelpers::decodeType(f.Type()),
                QString::number(f.DefinedSize()), QString::number(f.NumericScale()), QString::number(f.Precision()) });
        }
    }
    fillParameterGrid();
    // Set directly, without showPage, so the next Next opens the choose page.
    m_pageStep = -1;
    update();
}

void ASPWizard::fillParameterGrid()
{
    // Redraw stays off until the whole grid is filled.
    m_gParms->setRedraw(false);
    m_gParms->clear();
    m_gParms->setCols(ParmColumns);
    m_gParms->setRows(1);
    m_gParms->setFixedRows(0);
    m_gParms->setFixedCols(0);
    const char *heads[ParmColumns] = { "P #", "Parm Name", "Source Name", "Type", "Default" };
    const int widths[ParmColumns] = { 400, 1500, 1500, 1500, 1800 };
    for (int c = 0; c < ParmColumns; ++c) {
        m_gParms->setTextMatrix(0, c, QString::fromLatin1(heads[c]));
        m_gParms->setColWidth(c, widths[c]);
    }
    const int count = m_pageCommand ? m_pageCommand->Parameters().Count() : 0;
    for (int i = 0; i < count; ++i) {
        const AdoParameter &p = m_pageCommand->Parameters().Item(i);
        // Parameter i goes into row i+1; pageSettings reads it back from there. Source starts as
        // the parameter's name and Default as its type's default value.
        m_gParms->addRow(QStringList { QString::number(i), p.Name(), p.Name(), AdoHelpers::decodeType(p.Type()),
            defaultText(AdoHelpers::TypeDefault(p.Type())) });
    }
    // With no parameters the grid is disabled and its heading row is not fixed. Otherwise the
    // heading and the index column are fixed and the cells become editable.
    if (count == 0) {
        m_gParms->setEnabled(false);
    } else {
        m_gParms->setFixedRows(1);
        m_gParms->setFixedCols(1);
        m_gParms->setEditable(true);
        m_gParms->setEnabled(true);
    }
    m_gParms->setRedraw(true);
}

void ASPWizard::showPage(qint16 step)
{
    // Step -1 shows the global page, step 0 the choose page and any other step the layout page.
    m_pages->setCurrentWidget(step == -1 ? m_frmGlobals : step == 0 ? m_frmChoose : m_frmLayout);
    m_cmdPrev->setEnabled(step != -1);
    m_pageStep = step;
}

void ASPWizard::cmdNextClick()
{
    // From the layout page Next stores the current column and writes the page without changing
    // page, so each further click writes it again.
    switch (m_pageStep) {
    case -1:
        showPage(0);
        break;
    case 0:
        leaveFieldPage();
        break;
    default:
        StoreFieldSettings();
        WriteAspPage();
        break;
    }
}

void ASPWizard::cmdPrevClick()
{
    switch (m_pageStep) {
    case 0:
        showPage(-1);
        break;
    case 1:
        // Resets the layout column so that coming back to the layout page loads column 1 again.
        // Controls that have not been stored into the field are not kept.
        m_layoutCol = -1;
        showPage(0);
        break;
    default:
        break;
    }
}

void ASPWizard::leaveFieldPage()
{
    // A single row means only the heading, so nothing has been chosen.
    if (m_TG->rows() <= 1) {
        ErrDisplay::ErrDisp(
            QStringLiteral("Input Error"), QStringLiteral("You must select a field to display"), QString(), QString());
        return;
    }
    m_printFields.clear();
    m_layoutCol = -1;
    // The layout grid gets three labelled rows and one column per chosen field plus the label
    // column. Three chosen fields give four chosen rows, so four columns.
    m_DSPg->clear();
    m_DSPg->setRows(3);
    m_DSPg->setCols(m_TG->rows());
    m_DSPg->setFixedRows(1);
    m_DSPg->setFixedCols(1);
    m_DSPg->setTextMatrix(0, 0, QStringLiteral("Header:"));
    m_DSPg->setTextMatrix(1, 0, QStringLiteral("Details:"));
    m_DSPg->setTextMatrix(2, 0, QStringLiteral("Footer:"));
    for (int n = 1; n < m_TG->rows(); ++n) {
        const QString name = m_TG->textMatrix(n, FieldNameColumn);
        // The lookup ignores case. A null result is still appended, so column n keeps mapping to
        // m_printFields[n-1].
        const std::shared_ptr<aspFields> f = field(name);
        m_printFields << f;
        m_DSPg->setColWidth(n, 2000);
        // The header row shows the field's stored heading, which keeps earlier layout edits when
        // the page is built again.
        m_DSPg->setTextMatrix(0, n, f ? f->Heading : name);
        m_DSPg->setTextMatrix(1, n, name);
    }
    // The step must be 1 before the selection, or layoutCellChanged returns at once. m_layoutCol
    // is -1, so column 1 is loaded whether or not select emits rowColChange.
    showPage(1);
    m_DSPg->setFocus();
    m_DSPg->select(1, 1);
    layoutCellChanged();
}

std::shared_ptr<aspFields> ASPWizard::field(const QString &name) const
{
    // Keys were stored upper-case in Setup. An unknown name gives a null pointer.
    return m_byName.value(name.toUpper());
}

std::shared_ptr<aspFields> ASPWizard::layoutField(int col) const
{
    // Column 0 holds the row labels. Column 0 and any column past the chosen fields give no field.
    if (col < 1 || col > m_printFields.size())
        return nullptr;
    return m_printFields[col - 1];
}

bool ASPWizard::IsFieldSelected(const QString &name) const
{
    // Row 0 is the heading. Names are compared without regard to case.
    for (int r = 1; r < m_TG->rows(); ++r)
        if (m_TG->textMatrix(r, FieldNameColumn).compare(name, Qt::CaseInsensitive) == 0)
            return true;
    return false;
}

void ASPWizard::copyRow(FlexGrid *from, int fromRow, FlexGrid *to, int toRow)
{
    // All six columns are copied, including the index.
    for (int c = 0; c < FieldColumns; ++c)
        to->setTextMatrix(toRow, c, from->textMatrix(fromRow, c));
}

void ASPWizard::cmdSelectAllClick()
{
    // The chosen list is replaced by every available field in the result's order, so no field
    // appears twice.
    ClearTG();
    for (int r = 1; r < m_fieldPRops->rows(); ++r) {
        const int row = m_TG->addRow(QStringList());
        copyRow(m_fieldPRops, r, m_TG, row);
    }
    if (m_TG->rows() > 1)
        m_TG->select(1, 1);
    m_TG->setFocus();
}

void ASPWizard::fieldPropsDblClick()
{
    const int r = m_fieldPRops->row();
    // The fixed heading row and a grid with no current row are ignored.
    if (r < 1 || r >= m_fieldPRops->rows())
        return;
    // A field already chosen is not added again.
    if (IsFieldSelected(m_fieldPRops->textMatrix(r, FieldNameColumn)))
        return;
    const int row = m_TG->addRow(QStringList());
    copyRow(m_fieldPRops, r, m_TG, row);
}

void ASPWizard::tgDblClick()
{
    const int r = m_TG->row();
    // The heading row cannot be removed.
    if (r < 1 || r >= m_TG->rows())
        return;
    m_TG->removeItem(r);
}

void ASPWizard::cmdMoveUpClick()
{
    const int r = m_TG->row();
    // The first chosen field (row 1) cannot move up, and the heading cannot move at all.
    if (r < 2 || r >= m_TG->rows())
        return;
    // Inserting an empty row at r-1 pushes the moved row to r+1; it is copied up and its old copy
    // removed. For r=3 the order changes from A B C to A C B.
    m_TG->addRow(QStringList(), r - 1);
    copyRow(m_TG, r + 1, m_TG, r - 1);
    m_TG->removeItem(r + 1);
    m_TG->select(r - 1, m_TG->col());
    m_TG->setFocus();
}

void ASPWizard::cmdMoveDownClick()
{
    const int r = m_TG->row();
    const int n = m_TG->rows();
    // The last row and the heading cannot move down.
    if (r >= n - 1 || r <= 0)
        return;
    // Copies row r into a new row at r+2 and removes the original, which leaves it at r+1. With
    // rows A B C and r=1 the order becomes B A C.
    m_TG->addRow(QStringList(), r + 2);
    copyRow(m_TG, r, m_TG, r + 2);
    m_TG->removeItem(r);
    m_TG->setFocus();
    m_TG->select(r + 1, m_TG->col());
}

void ASPWizard::layoutCellChanged()
{
    // The layout grid keeps firing cell changes when the page is hidden, and a change of row alone
    // needs no reload.
    if (m_pageStep != 1)
        return;
    const int col = m_DSPg->col();
    if (col == m_layoutCol)
        return;
    // Leaving a cell stores the controls into the field of the column left.
    if (m_layoutCol >= 1) {
        // Column 0 is the label column, so leaving it stores nothing.
        StoreFieldSettings();
    }
    m_layoutCol = col;
    loadFieldSettings();
}

void ASPWizard::loadFieldSettings()
{
    const std::shared_ptr<aspFields> f = layoutField(m_layoutCol);
    // Entering column 0 leaves the controls showing the last field.
    if (!f)
        return;
    // Number and total controls are enabled, and the negative colour shown, only for fields whose
    // FunctionRequired is true.
    const bool numeric = f->FunctionRequired();
    for (QWidget *w : std::initializer_list<QWidget *> { m_frmNumbers, m_TotalColumn, m_ParenNegatives,
             m_ColorNegatives, m_GroupDigits, m_LeadingZeros, m_Decimals })
        w->setEnabled(numeric);
    m_NegativeColor->setVisible(numeric);
    m_label7->setVisible(numeric);
    m_TotalColumn->setChecked(f->TotalDef == 1);
    m_ParenNegatives->setChecked(f->ParenNegatives == 1);
    m_ColorNegatives->setChecked(f->ColorNegatives == 1);
    m_GroupDigits->setChecked(f->GroupDigits == 1);
    m_LeadingZeros->setChecked(f->LeadingZeros == 1);
    m_Decimals->setText(QString::number(f->Decimals));
    m_NegativeColor->setValue(f->NegativeColor);
    m_Heading->setText(f->Heading);
    m_txtFormatDisplayLength->setText(f->DisplayWidth);
    m_cbBold->setChecked(f->Bold == 1);
    m_cbItalic->setChecked(f->Italic == 1);
    m_cbNoWrap->setChecked(f->NoWrap == 1);
    m_HTMLTag->setText(f->HTMLTag);
    const int a = m_Alignment->findText(f->Alignment, Qt::MatchExactly | Qt::MatchCaseSensitive);
    if (a >= 0)
        m_Alignment->setCurrentIndex(a);
}

void ASPWizard::StoreFieldSettings()
{
    // Uses the column last loaded and falls back to the grid's current column when none has been.
    const int col = m_layoutCol >= 1 ? m_layoutCol : m_DSPg->col();
    const std::shared_ptr<aspFields> f = layoutField(col);
    if (!f)
        return;
    // A field that is not numeric keeps its number and total settings at 0.
    if (f->FunctionRequired()) {
        f->TotalDef = checkValue(m_TotalColumn);
        f->ParenNegatives = checkValue(m_ParenNegatives);
        f->ColorNegatives = checkValue(m_ColorNegatives);
        f->GroupDigits = checkValue(m_GroupDigits);
        f->LeadingZeros = checkValue(m_LeadingZeros);
        // The validator keeps the text between 0 and 99; empty text gives 0.
        f->Decimals = qint16(m_Decimals->text().toInt());
        f->NegativeColor = m_NegativeColor->value();
    }
    f->Heading = m_Heading->text();
    // Keeps the header row of the layout grid in step with the edited heading.
    m_DSPg->setTextMatrix(0, col, f->Heading);
    f->DisplayWidth = m_txtFormatDisplayLength->text();
    f->Bold = checkValue(m_cbBold);
    f->Italic = checkValue(m_cbItalic);
    f->HTMLTag = m_HTMLTag->text();
    f->NoWrap = checkValue(m_cbNoWrap);
    f->Alignment = m_Alignment->currentText();
}

AspPageSettings ASPWizard::pageSettings() const
{
    AspPageSettings s;
    s.ConnectionText = m_txtDSNString->text();
    // Title and style sheet name are trimmed; the connection text is passed as typed.
    s.PageTitle = m_txtPageTitle->text().trimmed();
    s.UseStyleSheet = m_cbCSSInclude->isChecked();
    s.StyleSheet = m_CSSName->text().trimmed();
    if (m_pageCommand) {
        s.CommandText = m_pageCommand->CommandText();
        for (int i = 0; i < m_pageCommand->Parameters().Count(); ++i) {
            AspPageSettings::Parameter p;
            // Parameter i is read from grid row i+1, where fillParameterGrid put it. Its source
            // name is trimmed but its default is not.
            p.Source = m_gParms->textMatrix(i + 1, ParmSourceColumn).trimmed();
            p.Default = m_gParms->textMatrix(i + 1, ParmDefaultColumn);
            p.AdoType = m_pageCommand->Parameters().Item(i).Type();
            s.Parameters << p;
        }
    }
    for (const auto &f : m_printFields)
        if (f)
            s.PrintFields << f;
    return s;
}

CodeWindow *ASPWizard::WriteAspPage()
{
    // Opens a new code window each time, in the "ASP" mode, and returns it.
    return CodeWindow::OpenCode(AspPageWriter::write(pageSettings()), QStringLiteral("ASP"));
}
