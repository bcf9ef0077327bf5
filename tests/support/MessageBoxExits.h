#pragma once
#include <QAbstractButton>
#include <QMessageBox>
#include <QTest>

// The ways a user can leave a message box: one of its Yes and No buttons, the
// Escape key, or the title bar's close button.
enum class BoxExit { Yes, No, Escape, CloseButton };

inline const char *boxExitName(BoxExit exit)
{
    switch (exit) {
    case BoxExit::Yes:
        return "Yes";
    case BoxExit::No:
        return "No";
    case BoxExit::Escape:
        return "Escape";
    case BoxExit::CloseButton:
        return "CloseButton";
    }
    return "";
}

// Leaves box as the user would by that way.
inline void leaveMessageBox(QMessageBox *box, BoxExit exit)
{
    switch (exit) {
    case BoxExit::Yes:
        box->button(QMessageBox::Yes)->click();
        break;
    case BoxExit::No:
        box->button(QMessageBox::No)->click();
        break;
    case BoxExit::Escape:
        QTest::keyClick(box, Qt::Key_Escape);
        break;
    case BoxExit::CloseButton:
        // What the title bar's close button sends.
        box->close();
        break;
    }
}
