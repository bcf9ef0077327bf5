#include "ScriptedUserPrompt.h"

#include <QStringList>
#include <gtest/gtest.h>

namespace {

std::string describe(const UserPrompt::Question &question)
{
    QStringList buttons;
    for (UserPrompt::Button b : { UserPrompt::Ok, UserPrompt::Cancel, UserPrompt::Yes, UserPrompt::No }) {
        if (question.buttons.testFlag(b))
            buttons << ScriptedUserPrompt::buttonName(b);
    }
    return QStringLiteral("\"%1\" (title \"%2\", buttons %3)")
        .arg(question.text, question.title, buttons.join(QLatin1Char('|')))
        .toStdString();
}

std::string describe(const UserPrompt::FileDialogSpec &spec)
{
    return QStringLiteral("\"%1\" (filter \"%2\", file \"%3\")")
        .arg(spec.title, spec.filter, spec.fileName)
        .toStdString();
}

} // namespace

ScriptedUserPrompt::ScriptedUserPrompt()
    : m_previous(UserPrompt::install(this))
{
}

ScriptedUserPrompt::~ScriptedUserPrompt()
{
    UserPrompt::install(m_previous);
    for (Answer a : std::as_const(m_answers))
        ADD_FAILURE() << "No message box came for the answer " << buttonName(a).toStdString();
    for (const auto &path : std::as_const(m_opens))
        ADD_FAILURE() << "No open dialog came for " << (path ? path->toStdString() : std::string("a cancel"));
    for (const auto &path : std::as_const(m_saves))
        ADD_FAILURE() << "No save dialog came for " << (path ? path->toStdString() : std::string("a cancel"));
    if (!m_pageSetups.isEmpty())
        ADD_FAILURE() << m_pageSetups.size() << " page set-up answer(s) never asked for";
    if (!m_printers.isEmpty())
        ADD_FAILURE() << m_printers.size() << " printer answer(s) never asked for";
}

QString ScriptedUserPrompt::buttonName(Answer button)
{
    switch (button) {
    case NoButton:
        return QStringLiteral("NoButton");
    case Ok:
        return QStringLiteral("Ok");
    case Cancel:
        return QStringLiteral("Cancel");
    case Yes:
        return QStringLiteral("Yes");
    case No:
        return QStringLiteral("No");
    }
    return QStringLiteral("Button(%1)").arg(int(button));
}

void ScriptedUserPrompt::answer(Answer button)
{
    m_answers.append(button);
}

void ScriptedUserPrompt::chooseOpen(const QString &path)
{
    m_opens.append(path);
}

void ScriptedUserPrompt::cancelOpen()
{
    m_opens.append(std::nullopt);
}

void ScriptedUserPrompt::chooseSave(const QString &path)
{
    m_saves.append(path);
}

void ScriptedUserPrompt::cancelSave()
{
    m_saves.append(std::nullopt);
}

void ScriptedUserPrompt::answerPageSetup(PrinterAnswer answer)
{
    m_pageSetups.append(std::move(answer));
}

void ScriptedUserPrompt::answerPrinter(PrinterAnswer answer)
{
    m_printers.append(std::move(answer));
}

QList<UserPrompt::Question> ScriptedUserPrompt::questions() const
{
    QList<Question> out;
    for (const Asked &a : m_asked) {
        if (a.kind == Kind::Ask)
            out << a.question;
    }
    return out;
}

QList<UserPrompt::FileDialogSpec> ScriptedUserPrompt::fileDialogs() const
{
    QList<FileDialogSpec> out;
    for (const Asked &a : m_asked) {
        if (a.kind == Kind::OpenFile || a.kind == Kind::SaveFile)
            out << a.file;
    }
    return out;
}

QList<ScriptedUserPrompt::Kind> ScriptedUserPrompt::kinds() const
{
    QList<Kind> out;
    for (const Asked &a : m_asked)
        out << a.kind;
    return out;
}

qsizetype ScriptedUserPrompt::pending() const
{
    return m_answers.size() + m_opens.size() + m_saves.size() + m_pageSetups.size() + m_printers.size();
}

UserPrompt::Answer ScriptedUserPrompt::ask(const Question &question)
{
    m_asked.append({ .kind = Kind::Ask, .question = question });
    if (m_answers.isEmpty()) {
        ADD_FAILURE() << "Unexpected message box " << describe(question);
        return NoButton;
    }
    const Answer a = m_answers.takeFirst();
    // The escape answer stands for Escape or the box's close button.
    if (!question.buttons.testFlag(a) && (question.escapeButton == NoButton || a != question.escapeButton))
        ADD_FAILURE() << "The answer " << buttonName(a).toStdString() << " is not a button of the message box "
                      << describe(question);
    return a;
}

std::optional<QString> ScriptedUserPrompt::openFile(const FileDialogSpec &spec)
{
    m_asked.append({ .kind = Kind::OpenFile, .file = spec });
    if (m_opens.isEmpty()) {
        ADD_FAILURE() << "Unexpected open dialog " << describe(spec);
        return std::nullopt;
    }
    return m_opens.takeFirst();
}

std::optional<QString> ScriptedUserPrompt::saveFile(const FileDialogSpec &spec)
{
    m_asked.append({ .kind = Kind::SaveFile, .file = spec });
    if (m_saves.isEmpty()) {
        ADD_FAILURE() << "Unexpected save dialog " << describe(spec);
        return std::nullopt;
    }
    // As the real dialog: a name given without an extension gets the default one.
    std::optional<QString> chosen = m_saves.takeFirst();
    if (chosen)
        chosen = withDefaultSuffix(*chosen, spec.defaultSuffix);
    return chosen;
}

bool ScriptedUserPrompt::pageSetup(QPrinter &printer)
{
    m_asked.append({ .kind = Kind::PageSetup });
    if (m_pageSetups.isEmpty()) {
        ADD_FAILURE() << "Unexpected page set-up dialog";
        return false;
    }
    return m_pageSetups.takeFirst()(printer);
}

bool ScriptedUserPrompt::printer(QPrinter &printer)
{
    m_asked.append({ .kind = Kind::Printer });
    if (m_printers.isEmpty()) {
        ADD_FAILURE() << "Unexpected printer dialog";
        return false;
    }
    return m_printers.takeFirst()(printer);
}
