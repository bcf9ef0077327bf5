#pragma once
#include <ombRuntime/RuntimeExport.h>

#include <QString>

// CL commands the program sends to the host: the command goes through the
// host's command processor as an SQL string literal (quoted by omb::sqlLiteral).

// The call text of the host command processor for a CL command. The command is
// replaced by the call text as well. The length part is the command's length
// before its quotes are doubled (the server undoubles them).
OMB_RUNTIME_EXPORT QString MakeQcmdexcCall(QString &command, const QString &catalogSeparator);

// The host's rule for a simple system name (library, file, member): 1 to 10
// characters, the first A-Z, $, # or @, the others also 0-9 and _. Lower-case
// letters count as their capitals, since the host folds unquoted names; the
// length is measured after folding. Quoted names and periods are refused: both
// would change the meaning of the commands and statements the name goes into.
OMB_RUNTIME_EXPORT bool isHostSystemName(const QString &name);
