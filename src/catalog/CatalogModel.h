#pragma once
#include "CatalogPointers.h"
#include "ITableLoadProgress.h"

#include <QString>

#include <functional>
#include <memory>

class AdoConnection;

// The roots of the program-wide catalog: the libraries keyed by name and every
// loaded table keyed by library, separator and table name. Connection, mode,
// separator and skip count come from the Session at each use, because the shell
// changes them during the run. Everything runs on the one UI thread.

// The libraries; the first call reads the schema list of the connection.
LibraryCollection &GetLibraries();
// The library under the name (without regard to case); on a miss a new, empty
// library of that name is registered and returned. Never returns nullptr.
LibDefPtr GetLibrary(const QString &name);
// The library at the 1-based position; on a miss a new library named by the
// number's decimal text, which raises the duplicate-key error when a library of
// that name is registered already.
LibDefPtr GetLibrary(int position);
// Drops the library (its tables leave the program-wide table list); a missing
// library and every error are ignored. GetLibrary afterwards makes a new object
// that loads afresh.
void DropLibrary(const QString &name);
void DropLibrary(int position);
// The match name of a column: the name less its first SkipCharCount characters.
QString StripSkipChars(const QString &text);

namespace CatalogModel {

// Makes the progress sink of one host table-list load. The program sets its
// progress window; unset, a load reports its progress nowhere.

// The session's values as the catalog uses them.
std::shared_ptr<AdoConnection> Connection();
// The catalog separator checked for use in SQL text: "." or "/"; anything else
// (unset, empty, or a character that could change the statement) reads as ".".
QString Separator();
bool AS400Mode();
int SkipCharCount();

// What a catalog load tells the user while it goes on, such as the host's
// refusal of an index's statistics: an operation, the description, SQL state
// and native error. The window side installs the handler (the shared error
// window); with none installed the notice goes nowhere.
using NoticeHandler = std::function<void(
    const QString &operation, const QString &description, const QString &sqlState, const QString &nativeError)>;
void setNoticeHandler(NoticeHandler handler);
void notice(const QString &operation, const QString &description, const QString &sqlState, const QString &nativeError);

// CatalogLibraries and CatalogTables without loading anything.
LibraryCollection &CatalogLibraries();
TableCollection &CatalogTables();
bool LibrariesLoaded();
// True when the provider returned the schemata rowset at the first library load.
bool SchemasSupported();

// Fills CatalogLibraries from the schemata rowset, once per run; a provider
// without one yields the single library "<Default>".
void LoadLibraries();
void DropAllLibraries();

// Forgets every library and table and both flags, for a connection to another
// database and for tests. Objects held elsewhere stay alive but are unregistered.
void Reset();

} // namespace CatalogModel
