#pragma once
#include <QColor>
#include <QFont>
#include <QString>

// A stretch of text in one style, as a code editor hands its lines to the printer.
// An invalid colour leaves the document's text colour (foreground) or no
// background.
struct PrintTextRun
{
    QString text;
    QFont font;
    QColor foreground;
    QColor background;
};
