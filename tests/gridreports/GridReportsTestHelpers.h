#pragma once
#include "EventWait.h"
#include "FlexGrid.h"

#include <QApplication>
#include <QDir>
#include <QImage>
#include <QProcess>
#include <QStandardPaths>
#include <QWidget>

// Types a text into a grid cell as the user would: the edit starts (before-edit
// may refuse it), takes the text and is committed (validate and after-edit run).
// False when the edit was refused or the cell does not hold the text afterwards.
inline bool typeIntoCell(omb::FlexGrid &grid, int row, int col, const QString &text)
{
    if (!grid.editCell(row, col))
        return false;
    grid.setEditText(text);
    grid.finishEditing(true);
    return grid.textMatrix(row, col) == text;
}

inline QString pdfText(const QString &file)
{
    QProcess process;
    process.start(QStandardPaths::findExecutable(QStringLiteral("pdftotext")),
        { QStringLiteral("-layout"), file, QStringLiteral("-") });
    process.waitForFinished(eventwait::kLimitMs);
    return QString::fromUtf8(process.readAllStandardOutput());
}

inline bool havePdfToText()
{
    return !QStandardPaths::findExecutable(QStringLiteral("pdftotext")).isEmpty();
}

// Saves a picture of the window under artifacts/ for a person to look at.
inline bool saveScreenshot(QWidget *w, const QString &name)
{
    QApplication::processEvents();
    const QImage shot = w->grab().toImage();
    if (shot.isNull())
        return false;
    const QString dir = QDir::currentPath() + QStringLiteral("/artifacts");
    QDir().mkpath(dir);
    return shot.save(dir + QLatin1Char('/') + name);
}
