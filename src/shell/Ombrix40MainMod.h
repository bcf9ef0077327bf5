#pragma once
#include <QString>
#include <QStringList>
#include <QtGlobal>

#include <memory>

#include "AdoConnection.h"
#include "IHostJobLog.h"
#include "mruListClass.h"
#include "odbccon.h"
#include "odbcenv.h"

#include <functional>

class frmMain;
class ombEditorCls;

// The state that lives for the whole run of the program: the frame, the
// connections, the mode, the identity of the server and of its host job, and the
// option values many windows read. One thread owns it all.
namespace Ombrix40MainMod {

// Objects.
inline frmMain *MainFrame = nullptr;
inline std::unique_ptr<mruListClass> RecentFiles;
inline std::shared_ptr<odbcenv> OdbcEnvironment;
inline std::shared_ptr<odbccon> MainOdbcConnection;
inline AdoConnectionPtr MainConnection;
inline AdoConnectionPtr LocalConnection;
// The host job log, made on first use by the factory the host services register.
inline std::unique_ptr<IHostJobLog> HostJobLogObject;
inline std::function<std::unique_ptr<IHostJobLog>()> HostJobLogFactory;
IHostJobLog *HostJobLog();
// The editor assist every SQL code editor uses; made once at start-up.
inline ombEditorCls *EditorAssist = nullptr;
// The values bound in the most recent parameter dialog.
inline AdoRecordsetPtr LastBoundParms;

// Logon data, held in memory only: the password is never stored.
inline QString ConnectString;
inline QString LogonDsn;
inline QString LogonUser;
inline QString LogonPassword;

// Server identity.
inline QString ServerName;
inline QString DbmsVersion;
inline QString CatalogSeparator;
inline QString HostJobName;
inline QString HostJobUser;
inline QString HostJobNumber;
inline QString HostJobString;
inline bool AS400SpecificMode = false;

// Option values.
inline qint32 QueryTimeLimitSecs = 0;
inline qint16 RecordsetCacheSize = 0;
inline qint16 SkipCharCount = 0;
inline bool ProcReturnsResultSet = false;
inline bool ReportToPdfFlag = false;
inline quint32 RowColor1 = 0;
inline quint32 RowColor2 = 0;
inline quint32 DetailForeColor = 0;
inline quint32 FixedForeColor = 0;
inline quint32 FixedBackColor = 0;
inline quint32 TotalRowForeColor = 0;
inline quint32 TotalRowBackColor = 0;
inline qint32 GridLinesFixedStyle = 0;
inline qint32 GridLinesStyle = 0;
inline quint32 DiagramTableFill = 0, DiagramTableFont = 0;
inline quint32 DiagramPFFill = 0, DiagramPFFont = 0;
inline quint32 DiagramLFFill = 0, DiagramLFFont = 0;
inline quint32 DiagramViewFill = 0, DiagramViewFont = 0;
inline quint32 DiagramNTEFill = 0, DiagramNTEFont = 0;
inline quint32 DiagramJoinFill = 0, DiagramJoinFont = 0;

// Values kept here for other subsystems.
inline qint32 ParmRefreshSupport = 0; // 0 not yet known, 1 the provider derives parameters, 2 it does not
inline bool JobLogViewerOpen = false;
inline QString LastMemberName;
inline QString LastLibraryName;
inline QString LastMemberFile;
inline QString LastExportFile;
inline QString LastExportTable;
inline qint32 LastExportType = 0;
inline QStringList QuickPickTables;
inline bool QuickPickIncludeAlias = false;
inline bool AdoSchemasLoaded = false;

// Splits a command line at blanks and tabs into at most maxCount tokens, in
// elements 1..n (element 0 stays empty). No quoting is recognised.
QStringList GetCommandLineArgs(const QString &commandLine, int maxCount);
// Sets AS400SpecificMode from the command line: only a first argument "1" selects generic ODBC mode.
void ReadCommandLine(const QString &commandLine);
// Reads the display and option keys into the values above. A stored value that
// does not convert leaves that value at its default and the rest are still read;
// the names of the keys that failed come back so the caller can report them.
QStringList LoadDisplaySettings();

} // namespace Ombrix40MainMod

// Diagram box dimensions in twips, set once at start-up.
namespace AFDimensions {
inline int MinBoxHeight = 0;
inline int MinBoxWidth = 0;
inline int BoxHeaderHeight = 0;
inline int BoxFieldHeight = 0;
inline int BoxFieldOffset = 0;
inline int BoxCharWidth = 0;
void InitDimensions();
} // namespace AFDimensions
