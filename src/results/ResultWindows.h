#pragma once

class QObject;

// The result window's part of start-up: registers the window (IDataWindow)
// the statement runner hands a row-returning run to.
namespace ResultWindows {
void registerWindows(QObject *owner = nullptr);
}
