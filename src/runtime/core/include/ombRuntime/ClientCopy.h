#pragma once
#include <ombRuntime/RuntimeExport.h>

#include <QString>
#include <QStringView>

// PostgreSQL's COPY that moves its rows over the client's own connection:
// COPY ... FROM STDIN reads them from the client, COPY ... TO STDOUT writes
// them to it, in the copy protocol, which an ODBC client cannot speak (psqlODBC
// then waits for good, deaf to a cancel). A COPY of a file or a program on the
// server (FROM 'file', TO PROGRAM '...') is the server's own and runs as any
// statement.
namespace omb {

enum class ClientCopy { None, FromClient, ToClient };

// Which way the statement's rows go over the connection; None for every
// statement that is not such a COPY. Words and names compare as PostgreSQL
// reads them: STDIN and STDOUT unquoted, in any case; a quoted "stdin" is a name.
OMB_RUNTIME_EXPORT ClientCopy clientCopyOf(QStringView sql);

// Why the program cannot run the statement, in words for the user; empty when
// it can. Checked before a statement is sent.
OMB_RUNTIME_EXPORT QString unservedStatement(QStringView sql);

} // namespace omb
