#pragma once
#include "ErrDisplay.h"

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
