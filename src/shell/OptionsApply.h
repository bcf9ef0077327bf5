#pragma once
#include "frmOptions.h"

#include <QStringList>

#include <functional>

class IHostJobLog;

// Where the options are applied: the main connection and the host job log. An
// empty function or a null job log skips that part (no connection yet).
struct OptionsTarget
{
    std::function<void(int adoIsolationValue)> setIsolationLevel;
    // The connection's autocommit attribute: on for "AC", off for the levels under commitment control.
    std::function<void(bool on)> setAutoCommit;
    // Executes a statement on the main connection; throws on failure. Set in
    // AS/400 mode only, where the level is also set by statement.
    std::function<void(const QString &sql)> execute;
    QString catalogSeparator = QStringLiteral(".");
    IHostJobLog *jobLog = nullptr;
};

// The ADO isolation value of a level code (AC 256, CS and RS 4096, RR 65536), or -1.
int adoIsolationValue(const QString &code);
// The statement that sets a level on the host ("set transaction isolation level NC" for AC).
QString isolationStatement(const QString &code);

// Applies the options to the running program and writes them to the settings
// store. Every step runs even when an earlier one failed; the failures come
// back as readable lines so that the caller can show them.
QStringList ApplyOptions(const OptionsResult &options, const OptionsTarget &target);
