/*
 * Builds the table listing toolbar and turns its widgets' events into four signals. Each key is a
 * QAction whose object name is its key text, so button finds it again by that name, and filter
 * reads the kind keys' states from it. The filter box reports Enter at once but reports a focus
 * loss only after a user edit: textEdited sets a flag, and the event filter clears the flag when
 * it emits filterEdited.
 */
#include "TableListToolBar.h"

#include "CatalogModel.h"
#include "InputBox.h"
#include "LibDef.h"
#include "ToolbarIcons.h"
#include <ombRuntime/Twips.h>

#include <QAction>
#include <QComboBox>
#include <QEvent>
#include <QLineEdit>

TableListToolBar::TableListToolBar(bool refreshIsToggle, QWidget *parent)
    : QToolBar(parent)
    , m_comboLibList(new QComboBox(this))
    , m_txtTableFilter(new QLineEdit(this))
{
    setObjectName(QStringLiteral("tbToolBar"));
    m_comboLibList->setObjectName(QStringLiteral("comboLibList"));
    m_txtTableFilter->setObjectName(QStringLiteral("txtTableFilter"));
    // The library box is at least 1800 twips wide, and the filter box is fixed at 1770.
    m_comboLibList->setMinimumWidth(omb::twipsToPixels(1800));
    m_txtTableFilter->setFixedWidth(omb::twipsToPixels(1770));
    m_txtTableFilter->setToolTip(tr("Filter Text"));

    addWidget(m_comboLibList);
    addKey("RELOAD", tr("Reload database information from server"), false, false);
    addKey("ADDLIB", tr("Add Library/Catalogue"), false, false);
    addSeparator();
    addWidget(m_txtTableFilter);
    // DBRefresh is checkable only when the caller asks for a toggle. It starts unpressed either
    // way.
    addKey("DBRefresh", tr("Filter results by text"), refreshIsToggle, false);
    addSeparator();
    // PF, TB and VW start pressed, while LF and AL start released.
    addKey("PF", tr("Physical Files"), true, true);
    addKey("TB", tr("Tables"), true, true);
    addKey("VW", tr("Views"), true, true);
    addKey("LF", tr("Logical Files"), true, false);
    addKey("AL", tr("Aliases"), true, false);

    // activated fires only on a user choice, not on setCurrentIndex. So selectLibrary emits
    // nothing, and AddLibrary emits libraryChosen itself.
    connect(m_comboLibList, &QComboBox::activated, this, [this] { emit libraryChosen(); });
    // textEdited ignores text set by code, so only typing marks the filter as changed.
    connect(m_txtTableFilter, &QLineEdit::textEdited, this, [this] { m_filterChanged = true; });
    connect(m_txtTableFilter, &QLineEdit::returnPressed, this, [this] { emit filterEntered(); });
    // The toolbar watches the filter box's own events to see it lose the focus.
    m_txtTableFilter->installEventFilter(this);
}

QAction *TableListToolBar::addKey(const char *key, const QString &tooltip, bool checkable, bool checked)
{
    const QString k = QString::fromLatin1(key);
    // The key is both the icon lookup and the action text.
    QAction *a = addAction(ToolbarIcons::icon(k), k);
    a->setObjectName(k);
    a->setToolTip(tooltip);
    a->setCheckable(checkable);
    a->setChecked(checked);
    // When the toolbar created a button for the action, that button is named with the key followed
    // by "Button".
    if (QWidget *w = widgetForAction(a))
        w->setObjectName(k + QStringLiteral("Button"));
    // k is captured by value, so each lambda emits its own key.
    connect(a, &QAction::triggered, this, [this, k] { emit buttonClicked(k); });
    return a;
}

QAction *TableListToolBar::button(const QString &key) const
{
    // Only direct children are searched, matched by object name. An unknown key gives a null
    // action.
    return findChild<QAction *>(key, Qt::FindDirectChildrenOnly);
}

QString TableListToolBar::library() const
{
    return m_comboLibList->currentText();
}

TableListing::Filter TableListToolBar::filter(int field) const
{
    TableListing::Filter f;
    f.text = m_txtTableFilter->text();
    f.field = field;
    // The kind keys are read as they stand now, not as they were at the last fill.
    f.physical = button(QStringLiteral("PF"))->isChecked();
    f.sqlTables = button(QStringLiteral("TB"))->isChecked();
    f.sqlViews = button(QStringLiteral("VW"))->isChecked();
    f.logical = button(QStringLiteral("LF"))->isChecked();
    f.aliases = button(QStringLiteral("AL"))->isChecked();
    return f;
}

void TableListToolBar::fillLibraries()
{
    m_comboLibList->clear();
    try {
        for (const LibDefPtr &lib : GetLibraries())
            m_comboLibList->addItem(lib->Name());
    } catch (const std::exception &) {
        // An unreadable library list leaves the box to typed names.
    }
}

bool TableListToolBar::selectLibrary(const QString &name)
{
    // An exact, case-sensitive match.
    const int i = m_comboLibList->findText(name, Qt::MatchExactly | Qt::MatchCaseSensitive);
    if (i < 0)
        return false;
    m_comboLibList->setCurrentIndex(i);
    return true;
}

bool TableListToolBar::AddLibrary()
{
    const std::optional<QString> answer = InputBox::ask(
        tr("Enter library name to add to list.  This does not add the library to your list of AS/400 libraries, "
           "only to the Database Explorer"),
        tr("Add Library"), QString(), window());
    if (!answer)
        return false;
    // The name is trimmed and upper-cased before the duplicate test, so " mylib " and MYLIB count
    // as one name. A cancelled or blank answer changes nothing.
    const QString name = answer->trimmed().toUpper();
    if (name.isEmpty() || m_comboLibList->findText(name, Qt::MatchExactly | Qt::MatchCaseSensitive) >= 0)
        return false;
    m_comboLibList->addItem(name);
    // The new name goes last in the box and becomes current.
    m_comboLibList->setCurrentIndex(m_comboLibList->count() - 1);
    emit libraryChosen();
    return true;
}

void TableListToolBar::applyModeTooltips(bool as400Mode)
{
    // Only PF and LF change their tooltips with the mode.
    button(QStringLiteral("PF"))->setToolTip(as400Mode ? tr("Physical Files") : tr("System Tables"));
    button(QStringLiteral("LF"))->setToolTip(as400Mode ? tr("Logical Files") : tr("System Views"));
}

bool TableListToolBar::eventFilter(QObject *watched, QEvent *event)
{
    // Only a focus loss of the filter box counts, and only once for each run of edits, because the
    // flag is cleared before the signal is emitted.
    if (watched == m_txtTableFilter && event->type() == QEvent::FocusOut && m_filterChanged) {
        m_filterChanged = false;
        emit filterEdited();
    }
    // The event always goes on to the base handler, so the focus change itself is never blocked.
    return QToolBar::eventFilter(watched, event);
}
