/*
 * Gathers the headers the shell window test sources rely on and adds one helper that deletes three
 * stored settings sections, so that each window is built without values an earlier run saved.
 */
#pragma once
#include "DatabaseConnection.h"
#include "ErrDisplay.h"
#include "HelpWindow.h"
#include "IHostJobLog.h"
#include "ISqlEditor.h"
#include "ModalHelpers.h"
#include "Ombrix40MainMod.h"
#include "OptionsApply.h"
#include "PageSetupDialog.h"
#include "ScopedSession.h"
#include "ScriptedUserPrompt.h"
#include "SharedCommands.h"
#include "SharedMenus.h"
#include "ShellUtilities.h"
#include "WidgetUserPrompt.h"
#include "frmAbout.h"
#include "frmMain.h"
#include "frmODBCLogon.h"
#include "frmOptions.h"
#include "frmProcPopup.h"
#include <ombRuntime/Commands.h>
#include <ombRuntime/SettingsStore.h>
#include <ombRuntime/StartupSettings.h>
#include <ombRuntime/Windows.h>

#include <QAction>
#include <QCheckBox>
#include <QClipboard>
#include <QCloseEvent>
#include <QComboBox>
#include <QDoubleSpinBox>
#include <QFile>
#include <QFileDialog>
#include <QFileInfo>
#include <QFormLayout>
#include <QGuiApplication>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QMdiArea>
#include <QMdiSubWindow>
#include <QMenu>
#include <QMenuBar>
#include <QMessageBox>
#include <QPageSetupDialog>
#include <QPlainTextEdit>
#include <QPrintDialog>
#include <QPrinter>
#include <QPushButton>
#include <QRadioButton>
#include <QTemporaryDir>
#include <QTest>
#include <QTextBrowser>
#include <QUrl>
#include <gtest/gtest.h>

#include <stdexcept>

// The shell windows test's sources share these: its includes and the start-up
// settings cleared before a window is made.
using namespace Ombrix40MainMod;

// Each call asks SettingsStore to delete the same three sections: Startup under Ombrix40, and
// Settings and MRUFiles under Ombrix Enterprise. Call it before constructing a window, since a
// section read while the window is built would otherwise still hold a previous run's values.
inline void clearStartup()
{
    SettingsStore::deleteSetting("Ombrix40", "Startup");
    SettingsStore::deleteSetting("Ombrix Enterprise", "Settings");
    SettingsStore::deleteSetting("Ombrix Enterprise", "MRUFiles");
}
