#pragma once
#include <ombRuntime/RuntimeExport.h>

#include <QString>

// CL commands the program sends to the host: the command goes through the
// host's command processor as an SQL string literal (quoted by omb::sqlLiteral).

// The call text of the host command processor for a CL command. The command is
// replaced by the call text as well. The length part is the command's length
// before its quotes are doubled (the server undoubles them).
OMB_RUNTIME_EXPORT QString MakeQcmdexcCall(QString &command, const QString &catalogSeparator);
