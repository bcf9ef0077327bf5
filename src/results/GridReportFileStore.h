#pragma once
#include <QString>

#include <functional>

class ombGridReport;

// Stores a report in a grid report file at the moment the user confirms the
// save: the file is read then, not when the save dialog opened, so that two
// dialogs open on one file each add their report and neither writes over what
// the other stored; the file is replaced in one step once it is complete.
class GridReportFileStore
{
public:
    enum Result { Stored, Declined, Failed };

    // A report of the same description already in the file is replaced only
    // when overwrite() agrees (Declined otherwise: nothing is written). A file
    // that is not a grid report file, or that cannot be written, gives Failed
    // with the reason in error.
    static Result store(const QString &path, const ombGridReport &report, const std::function<bool()> &overwrite,
        QString *error = nullptr);
};
