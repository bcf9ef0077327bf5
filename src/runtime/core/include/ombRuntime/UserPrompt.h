#pragma once
#include <ombRuntime/RuntimeExport.h>

#include <QFlags>
#include <QString>
#include <QtGlobal>

#include <functional>
#include <optional>

class QPrinter;

// The one door through which a window puts a question to its user: message
// boxes, the open and save dialogs, the page set-up and the printer dialog.
// The program installs the prompt that shows dialogs; tests install one that
// answers from a script and records what was asked. Code without a window
// never asks: it reports through return values, errors and signals.
class OMB_RUNTIME_EXPORT UserPrompt
{
public:
    enum Button { NoButton = 0x0, Ok = 0x1, Cancel = 0x2, Yes = 0x4, No = 0x8 };
    Q_DECLARE_FLAGS(Buttons, Button)
    // The button chosen; NoButton when the box went away without one.
    using Answer = Button;

    enum class Icon { None, Information, Question, Warning, Critical };

    struct Question
    {
        QString text {};
        QString title {};
        Buttons buttons = Ok;
        Icon icon = Icon::Information;
        // NoButton leaves the choice to the box, as a box built without one does.
        Button defaultButton = NoButton;
        // The answer when the box is left by Escape or by its own close button,
        // which need not be one of the buttons shown. NoButton leaves it to the
        // box: its Cancel button, else its No button, else its only button.
        Button escapeButton = NoButton;
    };

    // What the user chose when asked about work that is not saved.
    enum class SaveChoice {
        Save, // Yes: save, then go on if the save succeeded
        Discard, // No: go on, the work is lost
        Keep, // anything else: stop, the work and its window stay as they are
    };

    // What openFile() lets the user choose: a file that exists, a file that may
    // not exist yet (a report or export target, without the overwrite question
    // of saveFile()), or a folder.
    enum class FileMode { ExistingFile, AnyFile, Folder };

    struct FileDialogSpec
    {
        QString title {};
        // "Description|pattern|Description|pattern"; patterns of one entry are
        // separated by ';'.
        QString filter {};
        // Which entry of the filter is selected first, from 1.
        int filterIndex = 1;
        QString initialFolder {};
        // The name offered; when empty the dialog starts in initialFolder.
        QString fileName {};
        // Used by openFile(); saveFile() always asks for a file to write.
        FileMode mode = FileMode::ExistingFile;
        // The extension (without the dot) a save dialog gives a name typed
        // without one, as the common dialog's DefaultExt does: the path
        // saveFile() returns carries it; a name with an extension stays as
        // typed. Empty: none.
        QString defaultSuffix {};
    };

    virtual ~UserPrompt();

    // path with ".suffix" added when its file name has no extension (no dot);
    // as it is otherwise, or when suffix is empty.
    static QString withDefaultSuffix(const QString &path, const QString &suffix);
    // The extension of the first pattern of a "Description|pattern|..." filter
    // when that pattern names one ("*.SQL" gives "SQL"); empty for "*.*", for a
    // pattern with wildcards in its extension, or without a pattern.
    static QString filterSuffix(const QString &filter);

    virtual Answer ask(const Question &question) = 0;
    // The chosen path, or nothing when the dialog was cancelled; spec.mode says
    // what may be chosen.
    virtual std::optional<QString> openFile(const FileDialogSpec &spec) = 0;
    virtual std::optional<QString> saveFile(const FileDialogSpec &spec) = 0;
    // Both change the printer as the user chose and return false when cancelled.
    virtual bool pageSetup(QPrinter &printer) = 0;
    // A printer whose range (fromPage..toPage) is set on entry offers exactly
    // those pages to choose from.
    virtual bool printer(QPrinter &printer) = 0;

    // The question asked before work that is not saved would go away (a window
    // closing, a text being replaced). Only Yes and No let it go on: Escape, the
    // box's close button, a Cancel button the caller adds and a prompt with no
    // one to ask keep the work, so that no way out of the box loses it.
    static SaveChoice askToSave(Question question);
    // askToSave() as a window leaving its work asks it: true when the work may
    // go away (No, or Yes and save returned true); false when it stays (the
    // user kept it, or the save failed or was cancelled). save runs only on Yes.
    static bool saveBeforeLeaving(Question question, const std::function<bool()> &save);

    // The installed prompt; without one, a prompt that asks nobody: it logs each
    // question as a warning and declines it.
    static UserPrompt &current();
    // Not owned; nullptr goes back to the prompt that asks nobody. Returns the
    // one installed before, so that a scope can put it back.
    static UserPrompt *install(UserPrompt *prompt);

protected:
    UserPrompt() = default;

private:
    Q_DISABLE_COPY_MOVE(UserPrompt)
};

Q_DECLARE_OPERATORS_FOR_FLAGS(UserPrompt::Buttons)
