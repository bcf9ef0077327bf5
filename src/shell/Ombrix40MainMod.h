#pragma once
#include <QString>
#include <QStringList>

#include <memory>

#include "mruListClass.h"

class frmMain;
class ombEditorCls;

// The window part of the program-wide state: the frame, the recent files and
// the editor assist. Connections, mode, server and job identity, option and
// recall values live in the Session; the host job log is a service of the
// window registry (Windows::service<IHostJobLog>()).
namespace Ombrix40MainMod {

inline frmMain *MainFrame = nullptr;
inline std::unique_ptr<mruListClass> RecentFiles;
// The editor assist every SQL code editor uses; made once at start-up.
inline ombEditorCls *EditorAssist = nullptr;

// Splits a command line at blanks and tabs into at most maxCount tokens, in
// elements 1..n (element 0 stays empty). No quoting is recognised.
QStringList GetCommandLineArgs(const QString &commandLine, int maxCount);
// Sets the session's AS400SpecificMode from the command line: only a first
// argument "1" selects generic ODBC mode.
void ReadCommandLine(const QString &commandLine);
// Reads the display and option keys into the session's option values. A stored
// value that does not convert leaves that value at its default and the rest are
// still read; the names of the keys that failed come back so the caller can
// report them.
QStringList LoadDisplaySettings();

} // namespace Ombrix40MainMod
