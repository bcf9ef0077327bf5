#pragma once
#include <ombRuntime/UserPrompt.h>

// The prompt of the running program: Qt's message box, file dialogs, page
// set-up and printer dialog. Each belongs to the window the user works in (the
// open modal dialog, else the active window, else the frame), which gets the
// activation and its focus back when the dialog closes.
//
// A file dialog that chooses a file to be written (saveFile(), and openFile()
// for a file that may not exist yet) is a save dialog with a Save button; only
// saveFile() asks before replacing a file. A dialog whose caller names no
// folder starts where the last file or folder was chosen in this run.
class WidgetUserPrompt : public UserPrompt
{
public:
    WidgetUserPrompt() = default;

    Answer ask(const Question &question) override;
    std::optional<QString> openFile(const FileDialogSpec &spec) override;
    std::optional<QString> saveFile(const FileDialogSpec &spec) override;
    bool pageSetup(QPrinter &printer) override;
    bool printer(QPrinter &printer) override;

    // Qt's filter string for a "Description|pattern" filter, each pattern shown
    // once: "SQL Files|*.SQL" and "SQL Files (*.SQL)|*.SQL" both give
    // "SQL Files (*.SQL)".
    static QString qtFilter(const QString &filter);

    // The folder of the last choice made in a file dialog; empty before the first.
    QString lastFolder() const { return m_lastFolder; }

private:
    std::optional<QString> fileDialog(const FileDialogSpec &spec, bool save);
    // The file or folder the dialog opens on.
    QString startPath(const FileDialogSpec &spec) const;

    QString m_lastFolder;
};
