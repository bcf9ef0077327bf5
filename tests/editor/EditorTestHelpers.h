#pragma once
#include "ErrDisplay.h"
#include "Ombrix40MainMod.h"
#include <ombRuntime/SettingsStore.h>
#include <ombRuntime/StartupSettings.h>

#include <QLineEdit>
#include <QPlainTextEdit>
#include <QString>

// What the shared error window shows: its operation and description, or
// empty texts when it has not been made.
inline QString errOperation()
{
    return ErrDisplay::exists() ? ErrDisplay::instance()->findChild<QLineEdit *>("Operation")->text() : QString();
}

inline QString errDescription()
{
    return ErrDisplay::exists() ? ErrDisplay::instance()->findChild<QPlainTextEdit *>("Description")->toPlainText()
                                : QString();
}

// The editors' file commands as they stand without the frame: no frame to open
// windows in, and no recent files kept from an earlier test.
inline void startWithoutFrameOrRecentFiles()
{
    Ombrix40MainMod::MainFrame = nullptr;
    SettingsStore::deleteSetting(programTitle(), QStringLiteral("MRUFiles"));
    Ombrix40MainMod::RecentFiles = std::make_unique<mruListClass>();
}
