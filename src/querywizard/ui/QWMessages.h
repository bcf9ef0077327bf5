#pragma once
#include <QString>

class QWidget;

// The message boxes of the wizard's windows, through the program's prompt.
namespace QWMessages {
void tell(const QString &text, const QString &title = QString());
// The "did not prepare" message of the add dialogs.
void loadFailed(const QString &description);
} // namespace QWMessages
