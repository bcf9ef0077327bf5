#pragma once
#include "CodeEditor.h"
#include "ErrDisplay.h"
#include "FlexGrid.h"
#include "InsUpdDelWiz.h"
#include <ombRuntime/Commands.h>

#include <QApplication>
#include <QDir>
#include <QLineEdit>
#include <QListWidget>
#include <QPlainTextEdit>
#include <QPointer>
#include <QPushButton>
#include <QTest>
#include <gtest/gtest.h>

// Drives a statement wizard window as a user would: buttons by their names,
// grid rows clicked, the shared error window read.
class InsUpdDelWizDriver
{
public:
    ~InsUpdDelWizDriver()
    {
        delete w.data();
        ErrDisplay::unload();
    }

    // Opens a wizard through the Tools menu command of the kind.
    InsUpdDelWiz *open(CommandId command)
    {
        InsUpdDelWiz::registerWindows(&registrations);
        const QWidgetList before = QApplication::topLevelWidgets();
        Commands::run(command);
        w = nullptr;
        for (QWidget *top : QApplication::topLevelWidgets())
            if (auto *wiz = qobject_cast<InsUpdDelWiz *>(top); wiz && !before.contains(top))
                w = wiz;
        return w;
    }
    template <class T> T *child(const char *name) const { return w->findChild<T *>(QString::fromLatin1(name)); }
    omb::FlexGrid *grid(const char *name) const { return child<omb::FlexGrid>(name); }
    CodeEditor *editor(const char *name) const { return child<CodeEditor>(name); }
    QWidget *page(const char *name) const { return child<QWidget>(name); }
    void click(const char *name) { QTest::mouseClick(child<QPushButton>(name), Qt::LeftButton); }
    // The grid row made current and clicked, as a mouse click on it does.
    void clickRow(const char *gridName, int row)
    {
        omb::FlexGrid *g = grid(gridName);
        g->setRow(row);
        emit g->click();
    }
    void doubleClickRow(const char *gridName, int row)
    {
        omb::FlexGrid *g = grid(gridName);
        g->setRow(row);
        emit g->click();
        emit g->dblClick();
        emit g->click();
    }
    int findRow(const char *gridName, const QString &text, int col = 0) const
    {
        omb::FlexGrid *g = grid(gridName);
        for (int r = 1; r < g->rows(); ++r)
            if (g->textMatrix(r, col) == text)
                return r;
        return -1;
    }
    QStringList gridColumn(const char *gridName, int col = 0) const
    {
        QStringList texts;
        omb::FlexGrid *g = grid(gridName);
        for (int r = 1; r < g->rows(); ++r)
            texts << g->textMatrix(r, col);
        return texts;
    }
    // Clicks the named columns of the available-columns grid, in order.
    void choose(const QStringList &columns)
    {
        for (const QString &c : columns) {
            const int row = findRow("ColumnList", c);
            ASSERT_GT(row, 0) << c.toStdString();
            clickRow("ColumnList", row);
        }
    }
    QStringList chosen() const { return w->chosenColumns(); }
    QString code() const { return editor("InsertCodeText")->text(); }
    QString errorDescription() const
    {
        return ErrDisplay::exists()
            ? ErrDisplay::instance()->findChild<QPlainTextEdit *>(QStringLiteral("Description"))->toPlainText()
            : QString();
    }
    QString errorOperation() const
    {
        return ErrDisplay::exists()
            ? ErrDisplay::instance()->findChild<QLineEdit *>(QStringLiteral("Operation"))->text()
            : QString();
    }
    void clearError() { ErrDisplay::unload(); }
    // A picture of the window for a person to look at.
    void screenshot(const QString &name)
    {
        QApplication::processEvents();
        QDir().mkpath(QDir::currentPath() + "/artifacts");
        EXPECT_TRUE(w->grab().save(QDir::currentPath() + "/artifacts/" + name + ".png"));
    }

    QObject registrations;
    QPointer<InsUpdDelWiz> w;
};
