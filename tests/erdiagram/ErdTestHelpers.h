#pragma once
#include "ErrDisplay.h"

#include <QDir>
#include <QPlainTextEdit>
#include <QWidget>

#include <gtest/gtest.h>

// What the diagram tests read of the error window, and their screenshots.
namespace ErdTestHelpers {

inline QString errorDescription()
{
    return ErrDisplay::exists()
        ? ErrDisplay::instance()->findChild<QPlainTextEdit *>(QStringLiteral("Description"))->toPlainText()
        : QString();
}

inline void saveShot(QWidget *w, const QString &name)
{
    const QString dir = QDir::currentPath() + QStringLiteral("/artifacts");
    QDir().mkpath(dir);
    EXPECT_TRUE(w->grab().save(dir + QLatin1Char('/') + name));
}

} // namespace ErdTestHelpers
