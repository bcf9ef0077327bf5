#pragma once

class QObject;

// The export wizard's part of start-up: registers the window (IExportWizard)
// the statement runner hands an export to.
namespace ExportWindows {
void registerWindows(QObject *owner = nullptr);
}
