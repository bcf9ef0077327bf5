/*
 * Asks for one line of text: a set responder answers instead of the dialog, and otherwise a
 * cancelled QInputDialog gives nullopt while OK gives the text, an empty one included.
 */
#include "HostInputBox.h"

#include <QInputDialog>

namespace {
HostInputBox::Responder &responder()
{
    static HostInputBox::Responder r;
    return r;
}
} // namespace

void HostInputBox::setResponder(Responder r)
{
    responder() = std::move(r);
}

std::optional<QString> HostInputBox::ask(QWidget *parent, const QString &title, const QString &prompt)
{
    if (responder())
        return responder()(title, prompt);
    bool ok = false;
    const QString text = QInputDialog::getText(parent, title, prompt, QLineEdit::Normal, QString(), &ok);
    if (!ok)
        return std::nullopt;
    return text;
}
