#pragma once
#include <QString>

// The file dialog the frame lends to every window. Each user sets the properties
// it needs before each use; the dialog keeps whatever the previous user set.
// The filter uses the "Description|pattern|Description|pattern" form. The dialog
// itself is shown by the installed UserPrompt.
class CommonDialog
{
public:
    QString DialogTitle;
    QString Filter;
    QString FileName;
    QString InitDir;
    int FilterIndex = 1;
    // The extension (without the dot) the save dialog gives a name typed without
    // one; empty gives none.
    QString DefaultExt;
    // With CancelError a cancelled dialog reports cancelled(); the file name is left as it was.
    bool CancelError = false;

    // Both return false when the user cancelled (FileName then becomes empty
    // unless CancelError is set).
    bool ShowOpen();
    bool ShowSave();
    bool cancelled() const { return m_cancelled; }

private:
    bool show(bool save);
    bool m_cancelled = false;
};
