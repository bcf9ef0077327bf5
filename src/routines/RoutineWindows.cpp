/*
 * Registers a handler that opens the procedure editor when its command runs.
 */
#include "RoutineWindows.h"

#include "frmProcedureEditor.h"

#include <ombRuntime/Commands.h>

void RoutineWindows::registerWindows()
{
    Commands::registerHandler(CommandId::ShowProcedureEditor, [] { frmProcedureEditor::ShowProcedureEditor(); });
}
