#pragma once
#include <functional>

class QDialog;
class QGridLayout;

// "&Cancel" (cmdPrevious, closes) and "&OK" (cmdNext, the default key) of the
// add dialogs, side by side from the given cell.
namespace QWDialogKeys {
void addCancelOk(QDialog *dialog, QGridLayout *grid, int row, int col, std::function<void()> ok);
}
