#pragma once
#include <QRectF>

// Where a search found its text: the 1-based page and the text's bounds on it in
// twips from the paper's top-left corner. page is 0 when nothing was found.
struct PrintFindResult
{
    int page = 0;
    QRectF rect;

    bool found() const { return page > 0; }
};
