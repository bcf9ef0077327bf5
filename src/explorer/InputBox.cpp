/*
 * A modal question with a one-line answer. The constructor lays out the prompt, the edit field and
 * the OK and Cancel buttons, and ask runs the box and returns the typed text only when it is
 * accepted.
 */
#include "InputBox.h"

#include <QDialogButtonBox>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QVBoxLayout>

InputBox::InputBox(const QString &prompt, const QString &title, const QString &defaultAnswer, QWidget *parent)
    : QDialog(parent)
    , m_prompt(new QLabel(prompt, this))
    , m_input(new QLineEdit(defaultAnswer, this))
    , m_ok(new QPushButton(tr("OK"), this))
    , m_cancel(new QPushButton(tr("Cancel"), this))
{
    setObjectName(QStringLiteral("InputBox"));
    m_prompt->setObjectName(QStringLiteral("lblPrompt"));
    m_input->setObjectName(QStringLiteral("txtInput"));
    m_ok->setObjectName(QStringLiteral("cmdOK"));
    m_cancel->setObjectName(QStringLiteral("cmdCancel"));
    setWindowTitle(title);
    setModal(true);
    m_prompt->setWordWrap(true);
    m_prompt->setMinimumWidth(360);

    auto *buttons = new QDialogButtonBox(this);
    buttons->addButton(m_ok, QDialogButtonBox::AcceptRole);
    buttons->addButton(m_cancel, QDialogButtonBox::RejectRole);
    auto *layout = new QVBoxLayout(this);
    layout->addWidget(m_prompt);
    layout->addWidget(m_input);
    layout->addWidget(buttons);

    // The button box's signals map to QDialog's accept and reject, which end exec in ask.
    connect(buttons, &QDialogButtonBox::accepted, this, &QDialog::accept);
    connect(buttons, &QDialogButtonBox::rejected, this, &QDialog::reject);
    // With OK as the default button, Enter accepts; the preset answer is selected so typing
    // replaces it.
    m_ok->setDefault(true);
    m_input->selectAll();
}

std::optional<QString> InputBox::ask(
    const QString &prompt, const QString &title, const QString &defaultAnswer, QWidget *parent)
{
    // The box lives on the stack for the one exec, and its text is read before it is destroyed.
    InputBox box(prompt, title, defaultAnswer, parent);
    if (box.exec() != QDialog::Accepted)
        return std::nullopt;
    return box.m_input->text();
}
