#pragma once

class QObject;

// The grid report windows' part of start-up: the designer, the save dialog and
// the print configuration a result window hands its report to, and the
// frame's "Grid Reports..." command.
namespace GridReportWindows {
void registerWindows(QObject *owner = nullptr);
}
