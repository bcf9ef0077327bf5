/*
 * Builds the override dialog and drives its three cascading lists: load fills libraries, a library
 * change refills files through fillTables, and a file change refills members through fillMembers.
 * Each fill sets m_filling while it clears and adds items, so the currentIndexChanged handlers
 * ignore those programmatic changes, and each fill calls the next one itself once its own list is
 * complete. On OK, confirm turns the choice into an OVRDBF command through overrideCommand and
 * sends it on the session's main connection; the window closes only when that send succeeds.
 */
#include "frmOvrDbf.h"

#include "CatalogModel.h"
#include "ErrDisplay.h"
#include "HostCatalogQuery.h"
#include "HostInputBox.h"
#include "HostNames.h"
#include "LibDef.h"
#include "TableDef.h"
#include <Mlist.h>
#include <ombRuntime/AdoConnection.h>
#include <ombRuntime/AdoError.h>
#include <ombRuntime/AdoErrors.h>
#include <ombRuntime/OmbError.h>
#include <ombRuntime/Session.h>
#include <ombRuntime/UserPrompt.h>

#include <QComboBox>
#include <QGridLayout>
#include <QLabel>
#include <QMdiSubWindow>
#include <QPushButton>

frmOvrDbf::frmOvrDbf(QWidget *parent)
    : QWidget(parent)
    , m_ovLib(new QComboBox(this))
    , m_cmdAddLib(new QPushButton(tr("&Add Lib"), this))
    , m_ovTables(new QComboBox(this))
    , m_ovMembers(new QComboBox(this))
    , m_cmdOK(new QPushButton(tr("&OK"), this))
    , m_cmdCancel(new QPushButton(tr("&Cancel"), this))
{
    setObjectName(QStringLiteral("frmOvrDbf"));
    setWindowTitle(tr("Override Database File"));
    m_ovLib->setObjectName(QStringLiteral("ovLib"));
    m_cmdAddLib->setObjectName(QStringLiteral("cmdAddLib"));
    m_ovTables->setObjectName(QStringLiteral("ovTables"));
    m_ovMembers->setObjectName(QStringLiteral("ovMembers"));
    m_cmdOK->setObjectName(QStringLiteral("cmdOK"));
    m_cmdOK->setDefault(true);
    m_cmdCancel->setObjectName(QStringLiteral("cmdCancel"));
    for (QComboBox *c : { m_ovLib, m_ovTables, m_ovMembers })
        c->setMinimumWidth(220);

    auto *grid = new QGridLayout(this);
    grid->addWidget(new QLabel(tr("Choose Library"), this), 0, 0);
    grid->addWidget(m_ovLib, 1, 0);
    grid->addWidget(m_cmdAddLib, 1, 1);
    grid->addWidget(new QLabel(tr("Choose File"), this), 2, 0);
    grid->addWidget(m_ovTables, 3, 0, 1, 2);
    grid->addWidget(new QLabel(tr("Choose Member"), this), 4, 0);
    grid->addWidget(m_ovMembers, 5, 0, 1, 2);
    auto *buttons = new QHBoxLayout;
    buttons->addStretch();
    buttons->addWidget(m_cmdOK);
    buttons->addWidget(m_cmdCancel);
    grid->addLayout(buttons, 6, 0, 1, 2);

    // Both handlers do nothing while a fill is in progress; without the guard, clearing or adding
    // items would start a nested refill of the list still being built.
    connect(m_ovLib, &QComboBox::currentIndexChanged, this, [this] {
        if (!m_filling)
            fillTables();
    });
    connect(m_ovTables, &QComboBox::currentIndexChanged, this, [this] {
        if (!m_filling)
            fillMembers();
    });
    connect(m_cmdAddLib, &QPushButton::clicked, this, &frmOvrDbf::addLibrary);
    connect(m_cmdOK, &QPushButton::clicked, this, [this] {
        if (confirm())
            requestClose();
    });
    connect(m_cmdCancel, &QPushButton::clicked, this, &frmOvrDbf::requestClose);
}

// Listeners receive closeRequested before anything closes; inside an MDI area the sub-window is
// closed so its frame goes too, otherwise the widget closes itself.
void frmOvrDbf::requestClose()
{
    emit closeRequested();
    if (auto *sub = qobject_cast<QMdiSubWindow *>(parentWidget()))
        sub->close();
    else
        close();
}

void frmOvrDbf::load()
{
    m_filling = true;
    m_ovLib->clear();
    m_ovTables->clear();
    m_ovMembers->clear();
    // A catalog error is shown to the user and leaves the library list empty or partial, but the
    // dialog still opens.
    try {
        for (const LibDefPtr &lib : GetLibraries())
            m_ovLib->addItem(lib->Name());
    } catch (const OmbError &e) {
        ErrDisplay::ErrDisp(tr("Loading Libraries"), e.description(), QString(), QString());
    }
    m_filling = false;
    // Adding the first item already made index 0 current while the guard was on, so setting it
    // again emits nothing and fillTables has to be called here.
    if (m_ovLib->count() > 0) {
        m_ovLib->setCurrentIndex(0);
        fillTables();
    }
}

void frmOvrDbf::fillTables()
{
    if (m_ovLib->currentIndex() < 0)
        return;
    m_filling = true;
    m_ovTables->clear();
    m_ovMembers->clear();
    try {
        for (const TableDefPtr &t : GetLibrary(m_ovLib->currentText())->Tables()) {
            // Only entries whose type is SQL TBL or DDS PHY are offered as files.
            if (t->Ttype() == QLatin1String("SQL TBL") || t->Ttype() == QLatin1String("DDS PHY"))
                m_ovTables->addItem(t->Name());
        }
    } catch (const OmbError &) {
        // A library whose tables cannot be loaded offers no file.
    }
    m_filling = false;
    if (m_ovTables->count() > 0) {
        m_ovTables->setCurrentIndex(0);
        fillMembers();
    }
}

void frmOvrDbf::fillMembers()
{
    m_filling = true;
    m_ovMembers->clear();
    m_filling = false;
    // With no library or file chosen the member list stays empty, which confirm then refuses.
    if (m_ovLib->currentIndex() < 0 || m_ovTables->currentIndex() < 0)
        return;
    const TableDefPtr table = GetLibrary(m_ovLib->currentText())->Tables().Item(m_ovTables->currentText());
    // When the catalog has no entry under the chosen file name, only *LAST is offered and nothing
    // is selected, so confirm refuses until the user picks it.
    if (!table) {
        m_ovMembers->addItem(QStringLiteral("*LAST"));
        m_ovMembers->setCurrentIndex(-1);
        return;
    }
    // The list reads *FIRST, the file's members trimmed of padding, then *LAST, with *FIRST
    // preselected.
    m_ovMembers->addItem(QStringLiteral("*FIRST"));
    for (const MlistPtr &m : table->GetMembers())
        m_ovMembers->addItem(m->Name.trimmed());
    m_ovMembers->addItem(QStringLiteral("*LAST"));
    m_ovMembers->setCurrentIndex(0);
}

void frmOvrDbf::addLibrary()
{
    const std::optional<QString> answer = HostInputBox::ask(this, tr("Add Library"), tr("Library"));
    if (!answer)
        return;
    const QString name = answer->trimmed().toUpper();
    if (name.isEmpty())
        return;
    // MatchFixedString compares without case, so an existing entry is selected instead of a
    // duplicate being added. Changing the current index fires the library handler and refills the
    // files; choosing the library that is already current refreshes nothing.
    int at = m_ovLib->findText(name, Qt::MatchFixedString);
    if (at < 0) {
        m_ovLib->addItem(name);
        at = m_ovLib->count() - 1;
    }
    m_ovLib->setCurrentIndex(at);
}

QString frmOvrDbf::overrideCommand(const QString &library, const QString &file, const QString &member)
{
    const QString lib = library.trimmed().toUpper();
    const QString f = file.trimmed().toUpper();
    const QString m = member.trimmed().toUpper();
    // *FIRST and *LAST pass as members without the name check; every other member, and the library
    // and file always, must pass HostNames::isSystemName. Example: mylib, orders, *first gives
    // OVRDBF FILE(ORDERS) TOFILE(MYLIB/ORDERS) MBR(*FIRST) OVRSCOPE(*JOB).
    const bool special = m == QLatin1String("*FIRST") || m == QLatin1String("*LAST");
    if (!HostNames::isSystemName(lib) || !HostNames::isSystemName(f) || !(special || HostNames::isSystemName(m)))
        return QString();
    return QStringLiteral("OVRDBF FILE(%1) TOFILE(%2/%1) MBR(%3) OVRSCOPE(*JOB)").arg(f, lib, m);
}

bool frmOvrDbf::confirm()
{
    if (m_ovLib->currentIndex() < 0 || m_ovTables->currentIndex() < 0 || m_ovMembers->currentIndex() < 0) {
        UserPrompt::current().ask({ .text = tr("You must select a file, library and member to override!"),
            .title = tr("User Error"),
            .icon = UserPrompt::Icon::Warning });
        return false;
    }
    // CL names the file by its system name; an SQL name longer than ten characters is none.
    const TableDefPtr table = GetLibrary(m_ovLib->currentText())->Tables().Item(m_ovTables->currentText());
    // A table with a blank system name, or one the catalog does not return, falls back to the name
    // shown in the combo.
    const QString file = table && !table->SysName().trimmed().isEmpty() ? table->SysName() : m_ovTables->currentText();
    const QString command = overrideCommand(m_ovLib->currentText(), file, m_ovMembers->currentText());
    if (command.isEmpty()) {
        ErrDisplay::ErrDisp(tr("Changing Member"),
            tr("%1/%2 member %3 is no name the host takes.")
                .arg(m_ovLib->currentText(), m_ovTables->currentText(), m_ovMembers->currentText()),
            QString(), QString());
        return false;
    }
    const AdoConnectionPtr conn = Session::instance().MainConnection();
    try {
        if (!conn)
            throw OmbError(0, QStringLiteral("frmOvrDbf"), tr("There is no connection to the host."));
        // Clearing first means an error read in the handler below came from this command and not
        // from an earlier statement.
        conn->Errors().Clear();
        HostCatalogQuery::command(conn, command);
    } catch (const OmbError &e) {
        QString state;
        QString native;
        // SQL state and native code come from the first error on the connection; with no
        // connection or no recorded errors both stay empty.
        if (conn && conn->Errors().Count() > 0) {
            state = conn->Errors().Item(0).SQLState();
            native = QString::number(conn->Errors().Item(0).NativeError());
        }
        ErrDisplay::ErrDisp(tr("Changing Member"), e.description(), state, native);
        return false;
    }
    return true;
}
