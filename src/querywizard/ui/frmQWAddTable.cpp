#include "frmQWAddTable.h"

#include "CatalogModel.h"
#include "LibDef.h"
#include "QWDialogKeys.h"
#include "QWMessages.h"
#include "frmTableList.h"

#include <ombQueryWizard/ombQueryWizard.h>
#include <ombRuntime/OmbError.h>
#include <ombRuntime/Session.h>

#include <QComboBox>
#include <QGridLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>

#include <optional>

frmQWAddTable::frmQWAddTable(QWidget *parent)
    : QDialog(parent, Qt::Dialog | Qt::MSWindowsFixedSizeDialogHint | Qt::WindowTitleHint | Qt::WindowCloseButtonHint)
{
    setObjectName(QStringLiteral("frmQWAddTable"));
    setWindowTitle(tr("Ombrix Query Wizard: Add A Table/View to Data Sources"));
    auto *grid = new QGridLayout(this);
    grid->addWidget(new QLabel(tr("Qualifier/Library Name"), this), 0, 0);
    grid->addWidget(new QLabel(tr("Table/View Name"), this), 0, 1);
    grid->addWidget(new QLabel(tr("Alias"), this), 0, 3);
    m_library = new QComboBox(this);
    m_library->setObjectName(QStringLiteral("txtQualifier"));
    m_library->setEditable(true);
    m_library->setInsertPolicy(QComboBox::NoInsert);
    grid->addWidget(m_library, 1, 0);
    m_table = new QLineEdit(this);
    m_table->setObjectName(QStringLiteral("txtTableName"));
    grid->addWidget(m_table, 1, 1);
    auto *list = new QPushButton(QStringLiteral("..."), this);
    list->setObjectName(QStringLiteral("cmdListTables"));
    list->setToolTip(tr("Pick table/view from list"));
    list->setAutoDefault(false);
    grid->addWidget(list, 1, 2);
    m_alias = new QLineEdit(this);
    m_alias->setObjectName(QStringLiteral("txtObjectName"));
    grid->addWidget(m_alias, 1, 3);
    QWDialogKeys::addCancelOk(this, grid, 2, 2, [this] { ok(); });
    connect(list, &QPushButton::clicked, this, &frmQWAddTable::listTables);
    connect(m_table, &QLineEdit::editingFinished, this, &frmQWAddTable::tableNameLeft);
    resize(560, 110);
}

void frmQWAddTable::Setup(ombQueryWizard *model, const QString &alias)
{
    m_library->clear();
    try {
        for (const auto &lib : GetLibraries())
            m_library->addItem(lib->Name());
    } catch (const OmbError &) {
        // Without a catalog the user types the library.
    }
    m_model = model;
    if (!alias.isEmpty() && model && model->Objects()->AliasUsed(alias)) {
        m_editMode = true;
        const auto o = model->Objects()->Item(alias);
        m_library->setCurrentIndex(m_library->findText(o->Qualifier()));
        m_library->setCurrentText(o->Qualifier());
        m_table->setText(o->ObjectSource());
        m_alias->setText(o->ObjectName());
        return;
    }
    const QString last = Session::instance().recall().LastLibraryName;
    if (m_library->count() == 0) {
        m_library->setCurrentText(QString());
    } else if (last.isEmpty()) {
        m_library->setCurrentIndex(0);
    } else {
        int found = -1;
        for (int i = 0; i < m_library->count() && found < 0; ++i)
            if (m_library->itemText(i).toUpper() == last)
                found = i;
        m_library->setCurrentIndex(found);
        if (found < 0)
            m_library->setCurrentText(QString());
    }
}

void frmQWAddTable::tableNameLeft()
{
    if (m_alias->text().isEmpty() && !m_table->text().isEmpty()) {
        m_alias->setText(m_table->text());
        m_alias->setFocus();
    }
}

void frmQWAddTable::listTables()
{
    const QString name = m_library->currentText().trimmed();
    if (name.isEmpty()) {
        QWMessages::tell(tr("Must name a library to list tables"), tr("User Error"));
        return;
    }
    std::optional<frmTableList::Choice> chosen;
    try {
        chosen = frmTableList::choose(name, m_table->text().trimmed());
    } catch (const OmbError &e) {
        QWMessages::tell(e.description());
        return;
    }
    if (!chosen)
        return;
    m_table->setText(chosen->TableName);
    m_library->setCurrentIndex(m_library->findText(chosen->Library));
    m_library->setCurrentText(chosen->Library);
    m_alias->setText(chosen->TableName);
    findChild<QPushButton *>(QStringLiteral("cmdNext"))->setFocus();
}

void frmQWAddTable::ok()
{
    const QString alias = m_alias->text().trimmed().toUpper();
    const QString library = m_library->currentText().trimmed().toUpper();
    const QString table = m_table->text().trimmed().toUpper();
    m_alias->setText(alias);
    m_library->setCurrentText(library);
    m_table->setText(table);
    struct Check
    {
        bool failed;
        const char *message;
        QWidget *focus;
    };
    const Check checks[] = {
        { alias.isEmpty(), "You must enter an alias name for the query!", m_alias },
        { alias.contains(QLatin1Char(' ')), "Alias names can not contain a space character!", m_alias },
        { library.isEmpty(), "You must enter Library/Qualifier!", m_library },
        { library.contains(QLatin1Char(' ')), "Qualifier names can not contain a space character!", m_library },
        { table.isEmpty(), "You must enter the name of a table or view!", m_table },
        { table.contains(QLatin1Char(' ')), "Table/View names can not contain a space character!", m_table },
    };
    for (const Check &c : checks) {
        if (c.failed) {
            QWMessages::tell(tr(c.message), tr("Validation"));
            c.focus->setFocus();
            return;
        }
    }
    if (!m_editMode && m_model) {
        QString used = alias;
        try {
            m_model->AddTable(table, library, used);
        } catch (const OmbError &e) {
            QWMessages::loadFailed(e.description());
            // An alias taken from the refused name goes with it: the next name
            // given takes its own. An alias of the user's own stays.
            if (alias == table)
                m_alias->clear();
            m_table->setFocus();
            m_table->selectAll();
            return;
        }
    }
    Session::instance().recall().LastLibraryName = library;
    accept();
}
