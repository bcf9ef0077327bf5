#pragma once

class QObject;

// Registers the query wizard's controller and its start command.
namespace QueryWizardWindows {
void registerWindows(QObject *owner = nullptr);
}
