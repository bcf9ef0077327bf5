#pragma once
#include "PrintDocItem.h"

#include <QList>
#include <QSizeF>

// A page of a print document: its paper size (oriented, twips), what was drawn
// on it and the overlay that marks things on it without being part of it.
struct PrintDocPage
{
    QSizeF size;
    QList<PrintDocItem> items;
    QList<PrintDocItem> overlay;
};
