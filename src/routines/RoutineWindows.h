#pragma once

// Start-up registration of the routine editor's command.
class RoutineWindows
{
public:
    static void registerWindows();
};
