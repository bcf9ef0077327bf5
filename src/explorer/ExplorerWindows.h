#pragma once

class QObject;

// The explorer's part of start-up: the frame's explorer command, the columns
// window other modules open (ITableColumns), the F4 pop-up of the SQL editor
// (IQuickPick) and the editor's "Setup QuickPick" command.
class ExplorerWindows
{
public:
    static void registerWindows(QObject *owner = nullptr);
};
