#pragma once
#include <QString>

#include <functional>

class QWidget;

// The file dialog the frame lends to every window. Each user sets the properties
// it needs before each use; the dialog keeps whatever the previous user set.
// The filter uses the "Description|pattern|Description|pattern" form.
class CommonDialog
{
public:
    QString DialogTitle;
    QString Filter;
    QString FileName;
    QString InitDir;
    int FilterIndex = 1;
    // With CancelError a cancelled dialog reports cancelled(); the file name is left as it was.
    bool CancelError = false;

    // Both return false when the user cancelled (FileName then becomes empty
    // unless CancelError is set).
    bool ShowOpen(QWidget *parent);
    bool ShowSave(QWidget *parent);
    bool cancelled() const { return m_cancelled; }

    // Qt's filter string for Filter ("SQL Files (*.SQL)|*.SQL" -> "SQL Files (*.SQL) (*.SQL)").
    static QString qtFilter(const QString &vbFilter);

    // Tests answer the dialog instead of a user: called with the dialog and
    // "open" or "save"; returns the chosen path, or an empty string to cancel.
    using Responder = std::function<QString(const CommonDialog &, const QString &mode)>;
    static void setResponder(Responder responder);

private:
    bool show(QWidget *parent, bool save);
    bool m_cancelled = false;
};
