#pragma once
#include <ombRuntime/UserPrompt.h>

// The prompt of the running program: Qt's message box, file dialogs, page
// set-up and printer dialog, each parented to the active window.
class WidgetUserPrompt : public UserPrompt
{
public:
    WidgetUserPrompt() = default;

    Answer ask(const Question &question) override;
    std::optional<QString> openFile(const FileDialogSpec &spec) override;
    std::optional<QString> saveFile(const FileDialogSpec &spec) override;
    bool pageSetup(QPrinter &printer) override;
    bool printer(QPrinter &printer) override;

    // Qt's filter string for a "Description|pattern" filter
    // ("SQL Files (*.SQL)|*.SQL" -> "SQL Files (*.SQL) (*.SQL)").
    static QString qtFilter(const QString &filter);

private:
    std::optional<QString> fileDialog(const FileDialogSpec &spec, bool save);
};
