#pragma once

class QObject;

// Registers the query wizard's controller with the window registry.
namespace QueryWizardWindows {
void registerWindows(QObject *owner = nullptr);
}
