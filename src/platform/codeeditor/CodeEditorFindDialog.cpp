/*
 * A modeless dialog that reads the find text, the replace text and four option boxes, then calls
 * its CodeEditor's findNext, replaceCurrent or replaceAll and reports the outcome in a status
 * label. The editor creates it once, switches it between find and replace mode (which only shows
 * or hides the replace widgets) and shows it. Each button drives one slot here. Close only hides
 * the dialog, so its texts and options remain for the next opening.
 */
#include "CodeEditorFindDialog.h"

#include "CodeEditor.h"

#include <QCheckBox>
#include <QGridLayout>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QVBoxLayout>

CodeEditorFindDialog::CodeEditorFindDialog(CodeEditor *editor)
    : QDialog(editor)
    , m_editor(editor)
{
    m_txtFind = new QLineEdit(this);
    m_txtReplace = new QLineEdit(this);
    m_lblReplace = new QLabel(tr("Replace &with:"), this);
    auto *lblFind = new QLabel(tr("Fi&nd what:"), this);
    m_chkMatchCase = new QCheckBox(tr("Match &case"), this);
    m_chkWholeWord = new QCheckBox(tr("Whole &word"), this);
    m_chkRegExp = new QCheckBox(tr("Regular e&xpression"), this);
    m_chkBackwards = new QCheckBox(tr("Search &up"), this);
    m_cmdFindNext = new QPushButton(tr("&Find Next"), this);
    m_cmdReplace = new QPushButton(tr("&Replace"), this);
    m_cmdReplaceAll = new QPushButton(tr("Replace &All"), this);
    m_cmdClose = new QPushButton(tr("Close"), this);
    m_lblStatus = new QLabel(this);

    m_txtFind->setObjectName(QStringLiteral("txtFind"));
    m_txtReplace->setObjectName(QStringLiteral("txtReplace"));
    m_chkMatchCase->setObjectName(QStringLiteral("chkMatchCase"));
    m_chkWholeWord->setObjectName(QStringLiteral("chkWholeWord"));
    m_chkRegExp->setObjectName(QStringLiteral("chkRegExp"));
    m_chkBackwards->setObjectName(QStringLiteral("chkBackwards"));
    m_cmdFindNext->setObjectName(QStringLiteral("cmdFindNext"));
    m_cmdReplace->setObjectName(QStringLiteral("cmdReplace"));
    m_cmdReplaceAll->setObjectName(QStringLiteral("cmdReplaceAll"));
    m_cmdClose->setObjectName(QStringLiteral("cmdClose"));
    m_lblStatus->setObjectName(QStringLiteral("lblStatus"));
    // Buddies make each label's & mnemonic move focus to its field.
    lblFind->setBuddy(m_txtFind);
    m_lblReplace->setBuddy(m_txtReplace);

    auto *fields = new QGridLayout;
    fields->addWidget(lblFind, 0, 0);
    fields->addWidget(m_txtFind, 0, 1);
    fields->addWidget(m_lblReplace, 1, 0);
    fields->addWidget(m_txtReplace, 1, 1);
    fields->addWidget(m_chkMatchCase, 2, 0);
    fields->addWidget(m_chkWholeWord, 2, 1);
    fields->addWidget(m_chkRegExp, 3, 0);
    fields->addWidget(m_chkBackwards, 3, 1);
    // The status label spans both columns under the options.
    fields->addWidget(m_lblStatus, 4, 0, 1, 2);
    auto *buttons = new QVBoxLayout;
    buttons->addWidget(m_cmdFindNext);
    buttons->addWidget(m_cmdReplace);
    buttons->addWidget(m_cmdReplaceAll);
    buttons->addStretch();
    buttons->addWidget(m_cmdClose);
    auto *top = new QHBoxLayout(this);
    top->addLayout(fields, 1);
    top->addLayout(buttons);

    connect(m_cmdFindNext, &QPushButton::clicked, this, &CodeEditorFindDialog::findNext);
    connect(m_cmdReplace, &QPushButton::clicked, this, &CodeEditorFindDialog::replaceOne);
    connect(m_cmdReplaceAll, &QPushButton::clicked, this, &CodeEditorFindDialog::replaceAll);
    connect(m_cmdClose, &QPushButton::clicked, this, &QDialog::hide);

    // Pressing Enter in the dialog triggers Find Next.
    m_cmdFindNext->setDefault(true);
    setModal(false);
    // The dialog starts in find mode. The editor sets the mode again each time a command opens it.
    setReplaceMode(false);
}

void CodeEditorFindDialog::setReplaceMode(bool on)
{
    m_replaceMode = on;
    setWindowTitle(on ? tr("Replace") : tr("Find"));
    // Hidden widgets keep their contents, so switching back to replace mode shows the earlier
    // replacement text.
    m_lblReplace->setVisible(on);
    m_txtReplace->setVisible(on);
    m_cmdReplace->setVisible(on);
    m_cmdReplaceAll->setVisible(on);
}

void CodeEditorFindDialog::setFindText(const QString &text)
{
    m_txtFind->setText(text);
    // Selecting the seeded text lets the user type over it at once.
    m_txtFind->selectAll();
}

QString CodeEditorFindDialog::statusText() const
{
    return m_lblStatus->text();
}

// The boxes are read afresh for each action, so ticking one takes effect on the next click.
static CodeEditor::FindOptions optionsOf(QCheckBox *mc, QCheckBox *ww, QCheckBox *re, QCheckBox *up)
{
    CodeEditor::FindOptions o;
    o.matchCase = mc->isChecked();
    o.wholeWord = ww->isChecked();
    o.regExp = re->isChecked();
    o.backwards = up->isChecked();
    return o;
}

void CodeEditorFindDialog::findNext()
{
    const bool found
        = m_editor->findNext(m_txtFind->text(), optionsOf(m_chkMatchCase, m_chkWholeWord, m_chkRegExp, m_chkBackwards));
    // An empty status on success clears an earlier "Cannot find" message.
    m_lblStatus->setText(found ? QString() : tr("Cannot find \"%1\".").arg(m_txtFind->text()));
}

void CodeEditorFindDialog::replaceOne()
{
    const auto o = optionsOf(m_chkMatchCase, m_chkWholeWord, m_chkRegExp, m_chkBackwards);
    m_editor->replaceCurrent(m_txtFind->text(), m_txtReplace->text(), o);
    // replaceCurrent leaves an empty selection only when no further match exists. A selection here
    // therefore means another match is selected, whether or not this click replaced anything.
    const bool more = m_editor->hasSelection();
    m_lblStatus->setText(more ? QString() : tr("Cannot find \"%1\".").arg(m_txtFind->text()));
}

void CodeEditorFindDialog::replaceAll()
{
    const int n = m_editor->replaceAll(m_txtFind->text(), m_txtReplace->text(),
        optionsOf(m_chkMatchCase, m_chkWholeWord, m_chkRegExp, m_chkBackwards));
    // Passing n as the count lets translation pick the singular or plural form for %n.
    m_lblStatus->setText(tr("%n occurrence(s) replaced.", nullptr, n));
}
