#pragma once
#include <QString>

#include <functional>
#include <optional>

class ombGridReport;

// Stores a report in a grid report file at the moment the user confirms the
// save. Several programs may save into one file: each read-change-write runs
// under a lock file beside it ("<file>.lock", beside the file a link leads to)
// and reads the file again under the lock, so that no save writes over a report
// another one stored; the file is replaced in one step once it is complete.
class GridReportFileStore
{
public:
    enum Result { Stored, Declined, Failed };

    // A report of the same description already in the file is replaced only
    // when overwrite() agrees (Declined otherwise: nothing is written); the
    // question is asked with the file unlocked. A file that is not a grid report
    // file, that stays locked, or that cannot be written, gives Failed with the
    // reason in error.
    static Result store(const QString &path, const ombGridReport &report, const std::function<bool()> &overwrite,
        QString *error = nullptr);

    // The name a grid report file is saved under: the name typed, with ".XML"
    // added when it does not end in it. Nothing for an empty name.
    static std::optional<QString> fileNameFor(const QString &typed);

    // How long a save waits for another program's save before it gives up.
    static constexpr int LockWaitMs = 20000;
};
