/*
 * Shows a dialog that names an SQL expression and holds its text, with a column list whose
 * double-clicked row is typed into the editor as a qualified column. Setup starts a new expression
 * and EditSetup loads an existing one. ok normalises and checks the name, then has the database
 * prepare a select of the expression over the model's FROM clause. The expression is stored with
 * the type, precision and scale the database reports for it. The dialog closes only after the
 * model's expression list has been changed; every failure returns with the dialog still open.
 */
#include "frmQWCreateExpression.h"

#include "CodeEditor.h"
#include "EditorAssistHandlers.h"
#include "FlexGrid.h"
#include "Ombrix40MainMod.h"
#include "QWGrids.h"
#include "QWMessages.h"

#include <ombODBC400/odbcstmt.h>
#include <ombQueryWizard/ombQueryWizard.h>
#include <ombRuntime/OmbError.h>
#include <ombRuntime/UserPrompt.h>

#include <QCoreApplication>
#include <QGridLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>

frmQWCreateExpression::frmQWCreateExpression(QWidget *parent)
    : QDialog(parent, Qt::Dialog | Qt::WindowTitleHint | Qt::WindowCloseButtonHint | Qt::WindowMaximizeButtonHint)
{
    setObjectName(QStringLiteral("frmQWCreateExpression"));
    setWindowTitle(tr("Ombrix Query Wizard: Create an Expression"));
    auto *grid = new QGridLayout(this);
    grid->addWidget(new QLabel(tr("Expression Name"), this), 0, 0);
    m_name = new QLineEdit(this);
    m_name->setObjectName(QStringLiteral("txtName"));
    grid->addWidget(m_name, 1, 0);
    auto *cancel = new QPushButton(tr("&Cancel"), this);
    cancel->setObjectName(QStringLiteral("Command1"));
    cancel->setAutoDefault(false);
    auto *okButton = new QPushButton(tr("&OK"), this);
    okButton->setObjectName(QStringLiteral("cmdOK"));
    okButton->setAutoDefault(false);
    grid->addWidget(cancel, 0, 1);
    grid->addWidget(okButton, 1, 1);
    grid->addWidget(new QLabel(tr("Available Columns"), this), 2, 0);
    m_columns = new omb::FlexGrid(this);
    m_columns->setObjectName(QStringLiteral("tb1Cols"));
    QWGrids::setupColumnList(*m_columns);
    grid->addWidget(m_columns, 3, 0, 1, 2);
    grid->addWidget(new QLabel(tr("Expression"), this), 4, 0);
    m_text = new CodeEditor(this);
    m_text->setObjectName(QStringLiteral("procText"));
    // Code lists and tips as in every SQL code editor of the program.
    EditorAssistHandlers::chooseLanguage(m_text, Ombrix40MainMod::EditorAssist);
    new EditorAssistHandlers(m_text, Ombrix40MainMod::EditorAssist, this);
    grid->addWidget(m_text, 5, 0, 1, 2);
    grid->setRowStretch(3, 1);
    grid->setRowStretch(5, 1);
    grid->setColumnStretch(0, 1);
    connect(cancel, &QPushButton::clicked, this, &QDialog::reject);
    connect(okButton, &QPushButton::clicked, this, &frmQWCreateExpression::ok);
    connect(m_columns, &omb::FlexGrid::dblClick, this, &frmQWCreateExpression::insertColumn);
    resize(459, 333);
}

// Starts a new expression. m_edit false makes ok add the expression, and the name must not already
// be taken.
void frmQWCreateExpression::Setup(ombQueryWizard *model)
{
    m_edit = false;
    m_startName.clear();
    m_startText.clear();
    m_model = model;
    fillColumns();
}

// m_startName records the name being edited, so ok can tell an in-place update from a rename.
void frmQWCreateExpression::EditSetup(ombQueryWizard *model, const QString &name, const QString &text)
{
    m_edit = true;
    m_startName = name;
    m_startText = text;
    m_text->setText(text);
    m_name->setText(name);
    m_model = model;
    fillColumns();
}

void frmQWCreateExpression::fillColumns()
{
    // Without a model the grid keeps its old rows, but its fixed column is still set.
    if (m_model)
        QWGrids::fillColumnList(*m_columns, *m_model->AllColumns(), false);
    m_columns->setFixedCols(1);
}

void frmQWCreateExpression::insertColumn()
{
    const int row = m_columns->row();
    // Row 0 is the header, so a double-click on it or outside the rows inserts nothing.
    if (row < 1 || row >= m_columns->rows())
        return;
    // Joins columns 0 and 2 of the row with a dot and replaces any selection in the editor; for
    // example "A" and "PRICE" insert "A.PRICE".
    m_text->replaceSelectedText(m_columns->textMatrix(row, 0) + QLatin1Char('.') + m_columns->textMatrix(row, 2));
    m_text->setFocus();
}

void frmQWCreateExpression::ok()
{
    // The name is written back in its stored form, so " total " shows as "TOTAL". Blanks inside
    // the name survive the trim and are rejected below.
    const QString name = m_name->text().trimmed().toUpper();
    m_name->setText(name);
    if (name.isEmpty()) {
        QWMessages::tell(tr("Expression must be named in order to use it in the wizard!"), tr("User Error"));
        return;
    }
    if (name.contains(QLatin1Char(' '))) {
        QWMessages::tell(tr("Expression name can not contain embedded blanks!"), tr("User Error"));
        return;
    }
    auto expressions = m_model->Expressions();
    // Keeping the original name while editing updates that expression in place; any other name
    // counts as a rename.
    const bool renamed = m_edit && name != m_startName;
    // A new name, also one given to an edited expression, must not be taken.
    if ((!m_edit || renamed) && expressions->Exists(name)) {
        QWMessages::tell(tr("An expression of that name already exists.  Please change the name of the expression and "
                            "resubmit the expression"),
            tr("User Error"));
        m_name->setFocus();
        return;
    }
    // On Yes, a renamed edit is added as a further expression under the new name, and the
    // expression under the old name is not touched here.
    if (renamed
        && UserPrompt::current().ask({ .text = tr("Add this as a new expression?"),
               .title = QCoreApplication::applicationName(),
               .buttons = UserPrompt::Yes | UserPrompt::No,
               .icon = UserPrompt::Icon::Question })
            != UserPrompt::Yes)
        return;
    auto stmt = odbcstmt::create();
    stmt->Make(m_model->MyConn);
    const QString text = m_text->text();
    QString from;
    // If the FROM clause cannot be built, the expression is checked with no FROM at all, which
    // still lets expressions that use no columns prepare.
    try {
        from = m_model->MakeFromClause();
    } catch (const OmbError &) {
    }
    // The statement is only prepared, not run. For example, the text "PRICE*QTY" named "TOTAL"
    // becomes "select PRICE*QTY AS TOTAL" followed by the FROM clause, and a prepare error stops
    // the save.
    if (!stmt->Prep(QStringLiteral("select ") + text + QStringLiteral(" AS ") + name + from, 1)) {
        QWMessages::tell(stmt->ErrorDescription());
        stmt->Kill();
        return;
    }
    // Column 1 of the prepared statement is the expression itself, so its type, precision and
    // scale describe the new column.
    const int type = stmt->ColTypeAdo(1);
    const int precision = int(stmt->ColPrecision(1));
    const int scale = stmt->ColScale(1).toInt();
    stmt->Kill();
    if (m_edit && !renamed)
        expressions->UpdateExpression(name, text, type, precision, scale);
    else
        expressions->AddExpression(name, text, type, precision, scale);
    accept();
}
