#pragma once

// The result window's part of start-up: tells the statement runner how to make
// a result window for a row-returning run. Call once, before the first run.
namespace ResultWindows {
void registerWithRunner();
}
