#pragma once
#include <memory>

#include <QString>

class QObject;
class ombGridReport;

// The dialog that stores a result window's report in a grid report file
// (description, class, subclass, prompt texts). The window has checked the
// file (an Ombrix grid report file, or a new one) and hands over the report and
// the path; the dialog stores the report through GridReportFileStore when the
// user confirms, which reads the file again then, so that two dialogs open on
// one file each add their report instead of the later one writing over what
// the earlier stored. A new dialog per use; it owns itself
// once shown. Without a registered dialog the command is disabled.
class IGridReportSave
{
public:
    virtual ~IGridReportSave() = default;
    virtual void Setup(const std::shared_ptr<ombGridReport> &report, const QString &fileName) = 0;
    virtual void Show() = 0;
    virtual QObject *qobject() = 0;
};
