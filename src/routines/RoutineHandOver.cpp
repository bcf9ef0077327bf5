#include "RoutineHandOver.h"

#include "CodeEditor.h"
#include "frmProcedureEditor.h"

#include <ombRuntime/UserPrompt.h>

#include <QClipboard>
#include <QGuiApplication>

void RoutineHandOver::deliver(const QString &statement)
{
    frmProcedureEditor *editor = frmProcedureEditor::instance();
    bool replace = true;
    if (!editor->procText()->text().isEmpty()) {
        UserPrompt::Question q;
        q.title = QStringLiteral("Information");
        q.text = QStringLiteral(
            "Procedure editor already contains data, Press OK to overwrite or press Cancel to place the statement "
            "into the windows clipboard. If you elect to place the statement into the clipboard, you can retrieve "
            "the statement into any application program using the Paste function.");
        q.buttons = UserPrompt::Ok | UserPrompt::Cancel;
        q.icon = UserPrompt::Icon::None;
        replace = UserPrompt::current().ask(q) == UserPrompt::Ok;
    }
    if (replace)
        editor->setRoutineText(statement);
    else
        QGuiApplication::clipboard()->setText(statement);
    editor->showEditorTab();
}
