#pragma once

class QObject;

// The cross-tab module's part of start-up: the chart windows (IChartWindow: a
// private one per create, the shared one as the service).
namespace CrossTabWindows {

void registerWindows(QObject *owner = nullptr);

} // namespace CrossTabWindows
