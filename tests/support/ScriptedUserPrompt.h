#pragma once
#include <ombRuntime/UserPrompt.h>

#include <QList>
#include <QString>

#include <functional>
#include <optional>

// Answers the program's questions from a script instead of a user and records
// every question asked. It installs itself for its lifetime and puts the
// previous prompt back afterwards, so a fixture member covers one test.
//
// Answers are queued per kind and taken in order. A question without a queued
// answer fails the running test and is declined (NoButton, no file, false), so
// a forgotten answer never leaves a test waiting for a user; so does an answer
// that is not among the box's buttons, and an answer still queued at the end.
class ScriptedUserPrompt : public UserPrompt
{
public:
    enum class Kind { Ask, OpenFile, SaveFile, PageSetup, Printer };
    struct Asked
    {
        Kind kind = Kind::Ask;
        // For Kind::Ask.
        Question question {};
        // For Kind::OpenFile and Kind::SaveFile.
        FileDialogSpec file {};
    };
    // Changes the printer as a user would in the dialog; returns false to cancel.
    using PrinterAnswer = std::function<bool(QPrinter &printer)>;

    ScriptedUserPrompt();
    ~ScriptedUserPrompt() override;

    void answer(Answer button);
    void chooseOpen(const QString &path);
    void cancelOpen();
    void chooseSave(const QString &path);
    void cancelSave();
    void answerPageSetup(PrinterAnswer answer);
    void answerPrinter(PrinterAnswer answer);

    // Everything asked, in order.
    const QList<Asked> &asked() const { return m_asked; }
    // The message boxes only, in order.
    QList<Question> questions() const;
    // The open and save dialogs only, in order.
    QList<FileDialogSpec> fileDialogs() const;
    QList<Kind> kinds() const;
    // Answers queued and not yet taken.
    qsizetype pending() const;

    Answer ask(const Question &question) override;
    std::optional<QString> openFile(const FileDialogSpec &spec) override;
    std::optional<QString> saveFile(const FileDialogSpec &spec) override;
    bool pageSetup(QPrinter &printer) override;
    bool printer(QPrinter &printer) override;

    static QString buttonName(Answer button);

private:
    UserPrompt *m_previous;
    QList<Asked> m_asked;
    QList<Answer> m_answers;
    QList<std::optional<QString>> m_opens;
    QList<std::optional<QString>> m_saves;
    QList<PrinterAnswer> m_pageSetups;
    QList<PrinterAnswer> m_printers;
};
