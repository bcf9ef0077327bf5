/*
 * Gives diagram tests a TTf2 window on the SQLite catalog, with a scripted prompt and the error
 * window unloaded before and after each test. window() creates and shows the window at 900 by 600
 * on its first call and returns that same one afterwards. TearDown deletes the window only while
 * the QPointer still holds it. link returns the flow chart link with the given key, or nullptr.
 */
#pragma once
#include "ErdSqliteTest.h"
#include "ErdTestHelpers.h"
#include "ErrDisplay.h"
#include "FlowChart.h"
#include "FlowLink.h"
#include "FlowNode.h"
#include "ScriptedUserPrompt.h"
#include "TTf2.h"

#include <QApplication>
#include <QDir>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QPointer>

#include <gtest/gtest.h>

// The ER diagram window on the SQLite catalog: a scripted prompt, the error
// window emptied, and the window closed at the end.
class ErdWindowTest : public ErdSqliteTest
{
protected:
    void SetUp() override
    {
        ErdSqliteTest::SetUp();
        ErrDisplay::unload();
    }
    void TearDown() override
    {
        if (m_window)
            delete m_window.data();
        ErrDisplay::unload();
        ErdSqliteTest::TearDown();
    }
    TTf2 *window()
    {
        if (!m_window) {
            m_window = new TTf2;
            m_window->resize(900, 600);
            m_window->show();
            QApplication::processEvents();
        }
        return m_window;
    }
    static QString errorDescription() { return ErdTestHelpers::errorDescription(); }
    static FlowLink *link(TTf2 *w, const QString &key)
    {
        for (FlowLink *l : w->AF()->links())
            if (l->key() == key)
                return l;
        return nullptr;
    }
    static void saveShot(QWidget *w, const QString &name) { ErdTestHelpers::saveShot(w, name); }

    ScriptedUserPrompt prompt;
    QPointer<TTf2> m_window;
};
