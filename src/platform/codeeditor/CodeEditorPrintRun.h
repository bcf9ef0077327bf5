#pragma once

#include <QColor>
#include <QFont>
#include <QString>

// One stretch of a line in a single style, as a printer has to draw it.
struct CodeEditorPrintRun
{
    QString text;
    QFont font;
    QColor foreground;
    QColor background;
};
