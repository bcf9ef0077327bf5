#pragma once
#include <QString>

class QObject;
struct HostJob;

// Opening and closing the program's two server connections: the ADO connection
// that carries nearly every statement and the ODBC connection the query wizard,
// the job log and source-member saving use.
namespace Ombrix40MainMod {

// Opens both connections from the logon data and prepares the server job. On
// failure shows the provider's first error description and returns false.
bool ConnectToDatabase();
// Closes and reopens both connections with the logon data kept in memory.
bool RecycleConnection();
// Releases the connections, saves the recent files and ends the program.
// Ends the ODBC and ADO connections of the session; a failure to end one does
// not keep the others open.
void CloseConnections();
void ShutdownProgram();
void GetCatalogSeparator();
QString GetServerInfo();
// Opens (or creates and opens) the local work database on LocalConnection;
// failures are shown and start-up goes on without it.
void OpenLocalDatabase();
// The status text after a connect.
QString connectedStatusText();
// A host job as the host writes it: "number/user/name".
QString qualifiedJobText(const HostJob &job);
// Registers the connection commands (commit, rollback, recycle, shutdown, options).
void registerConnectionCommands(QObject *owner = nullptr);

// Lets the catalog show its progress window while it loads a host's table list.
void registerCatalogProgress(QObject *owner);

// Runs the text on the main connection; failures raise.
void executeOnMain(const QString &sql);

// A message box with the program's title.
void showMessage(const QString &text);

} // namespace Ombrix40MainMod
