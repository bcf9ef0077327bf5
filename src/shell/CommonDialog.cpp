#include "CommonDialog.h"

#include <ombRuntime/UserPrompt.h>

bool CommonDialog::ShowOpen()
{
    return show(false);
}

bool CommonDialog::ShowSave()
{
    return show(true);
}

bool CommonDialog::show(bool save)
{
    const UserPrompt::FileDialogSpec spec { .title = DialogTitle,
        .filter = Filter,
        .filterIndex = FilterIndex,
        .initialFolder = InitDir,
        .fileName = FileName,
        .defaultSuffix = save ? DefaultExt : QString() };
    const std::optional<QString> chosen
        = save ? UserPrompt::current().saveFile(spec) : UserPrompt::current().openFile(spec);
    m_cancelled = !chosen || chosen->isEmpty();
    if (m_cancelled) {
        if (!CancelError)
            FileName.clear();
        return false;
    }
    FileName = *chosen;
    return true;
}
