#pragma once
#include "ColumnsExplorer.h"
#include "ErrDisplay.h"
#include "ExplorerWindows.h"
#include "FlexGrid.h"
#include "QuickTables.h"
#include "ScriptedUserPrompt.h"
#include "TableListToolBar.h"
#include "frmDocument.h"
#include "frmQuickSelect.h"

#include <ombRuntime/Windows.h>

#include <QAbstractItemModelTester>
#include <QApplication>
#include <QComboBox>
#include <QDir>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QPointer>
#include <QWidget>

#include <gtest/gtest.h>

// The window side of an explorer test: the explorer's windows registered with
// an owner of the test's own, a scripted prompt, the error window and the
// quick tables emptied, and every window the test opened closed at the end.
class ExplorerWindowsFixture
{
public:
    ExplorerWindowsFixture()
    {
        ExplorerWindows::registerWindows(&m_owner);
        m_previousPrompt = UserPrompt::install(&prompt);
        ErrDisplay::unload();
        QuickTables::Clear();
    }
    ~ExplorerWindowsFixture()
    {
        // A window takes its pop-up menus, which are top-level widgets too, with it.
        QList<QPointer<QWidget>> opened;
        for (QWidget *w : QApplication::topLevelWidgets())
            if (w->inherits("ColumnsExplorer") || w->inherits("TableColumns") || w->inherits("IndexesListing")
                || w->inherits("frmQuickSelect") || w->inherits("frmDocument") || w->inherits("frmQuickPickSetup"))
                opened << w;
        for (const QPointer<QWidget> &w : opened)
            delete w.data();
        QApplication::processEvents();
        QuickTables::Clear();
        ErrDisplay::unload();
        UserPrompt::install(m_previousPrompt);
    }

    template <class T> static QList<T *> windows()
    {
        QList<T *> out;
        for (QWidget *w : QApplication::topLevelWidgets())
            if (auto *t = qobject_cast<T *>(w))
                out << t;
        return out;
    }
    static QString errorOperation()
    {
        return ErrDisplay::exists()
            ? ErrDisplay::instance()->findChild<QLineEdit *>(QStringLiteral("Operation"))->text()
            : QString();
    }
    static QString errorDescription()
    {
        return ErrDisplay::exists()
            ? ErrDisplay::instance()->findChild<QPlainTextEdit *>(QStringLiteral("Description"))->toPlainText()
            : QString();
    }
    // The explorer listing the library.
    static ColumnsExplorer *explorerOn(const QString &library)
    {
        ColumnsExplorer *e = ColumnsExplorer::ShowDatabaseExplorer();
        if (!e->toolBar()->selectLibrary(library)) {
            e->toolBar()->libraryBox()->addItem(library);
            e->toolBar()->selectLibrary(library);
        }
        e->ListTables();
        return e;
    }
    // The texts of one column of a grid's data rows.
    static QStringList column(const omb::FlexGrid &g, int col)
    {
        QStringList out;
        for (int r = 1; r < g.rows(); ++r)
            out << g.textMatrix(r, col);
        return out;
    }
    static int rowOf(const omb::FlexGrid &g, int col, const QString &text)
    {
        for (int r = 1; r < g.rows(); ++r)
            if (g.textMatrix(r, col).compare(text, Qt::CaseInsensitive) == 0)
                return r;
        return -1;
    }
    static void saveShot(QWidget *w, const QString &name)
    {
        const QString dir = QDir::currentPath() + QStringLiteral("/artifacts");
        QDir().mkpath(dir);
        EXPECT_TRUE(w->grab().save(dir + QLatin1Char('/') + name));
    }

    ScriptedUserPrompt prompt;

private:
    QObject m_owner;
    UserPrompt *m_previousPrompt = nullptr;
};
