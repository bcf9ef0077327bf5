#pragma once
#include <ombRuntime/RuntimeExport.h>

#include <QString>

// The one quoting helper for CL commands the program sends to the host: the
// command goes through the host's command processor as a quoted string.

// The call text of the host command processor for a CL command. The command is
// replaced by the call text as well. The length part is the command's length
// before its quotes are doubled (the server undoubles them).
OMB_RUNTIME_EXPORT QString MakeQcmdexcCall(QString &command, const QString &catalogSeparator);
