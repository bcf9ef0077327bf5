#include "frmQWAddQuery.h"

#include "CodeEditor.h"
#include "EditorAssistHandlers.h"
#include "Ombrix40MainMod.h"
#include "QWDialogKeys.h"
#include "QWMessages.h"

#include <ombQueryWizard/ombQueryWizard.h>
#include <ombRuntime/OmbError.h>

#include <QGridLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>

frmQWAddQuery::frmQWAddQuery(QWidget *parent)
    : QDialog(parent)
{
    setObjectName(QStringLiteral("frmQWAddQuery"));
    setWindowTitle(tr("Ombrix Query Wizard: Add Query to Data Sources"));
    auto *grid = new QGridLayout(this);
    grid->addWidget(new QLabel(tr("Alias/Query Name"), this), 0, 0);
    auto *hint = new QLabel(tr("Enter your query into the editor below, or paste the query into the editor using the "
                               "Shift+Insert key. You must supply an alias value to use a query as a data source in "
                               "the Ombrix Query Wizard"),
        this);
    hint->setWordWrap(true);
    grid->addWidget(hint, 0, 1, 2, 3);
    m_alias = new QLineEdit(this);
    m_alias->setObjectName(QStringLiteral("txtAlias"));
    grid->addWidget(m_alias, 1, 0);
    grid->addWidget(new QLabel(tr("Query Text"), this), 2, 0);
    m_text = new CodeEditor(this);
    m_text->setObjectName(QStringLiteral("txtQueryText"));
    // Code lists and tips as in every SQL code editor of the program.
    EditorAssistHandlers::chooseLanguage(m_text, Ombrix40MainMod::EditorAssist);
    new EditorAssistHandlers(m_text, Ombrix40MainMod::EditorAssist, this);
    grid->addWidget(m_text, 3, 0, 1, 4);
    grid->setRowStretch(3, 1);
    grid->setColumnStretch(1, 1);
    QWDialogKeys::addCancelOk(this, grid, 4, 2, [this] { ok(); });
    resize(885, 335);
}

void frmQWAddQuery::Setup(ombQueryWizard *model, const QString &alias)
{
    m_model = model;
    if (!alias.isEmpty() && model && model->Objects()->AliasUsed(alias)) {
        m_editMode = true;
        const auto o = model->Objects()->Item(alias);
        m_alias->setText(o->ObjectName());
        m_text->setText(o->ObjectSource());
    }
}

void frmQWAddQuery::ok()
{
    const QString alias = m_alias->text().trimmed();
    m_alias->setText(alias);
    const char *problem = alias.isEmpty()  ? "You must enter an alias name for the query!"
        : alias.contains(QLatin1Char(' ')) ? "Alias names can not contain a space character!"
                                           : nullptr;
    if (problem) {
        QWMessages::tell(tr(problem), tr("Validation"));
        m_alias->setFocus();
        return;
    }
    if (!m_editMode && m_model) {
        QString used = alias;
        try {
            m_model->AddQuery(used, m_text->text());
        } catch (const OmbError &e) {
            QWMessages::loadFailed(e.description());
            return;
        }
    }
    accept();
}
