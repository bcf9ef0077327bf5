#pragma once
#include <QBrush>
#include <QFont>
#include <QImage>
#include <QLineF>
#include <QPen>
#include <QPicture>
#include <QRectF>
#include <QString>

// One recorded drawing operation of a page, in twips from the paper's corner.
struct PrintDocItem
{
    enum Kind {
        Text, // text at a baseline (flow text) or in a box with alignment flags (cells, header)
        Line,
        Rect,
        Ellipse,
        Image,
        Picture, // a recorded QPicture scaled from source into rect
        FindText, // text that is searched but not drawn (labels inside a picture)
    };

    Kind kind = Text;
    QRectF rect; // bounds of text, rectangle, ellipse, image or picture
    QLineF line;
    QString text;
    QFont font; // pixel size in twips
    QColor color; // text colour
    QColor background; // behind text; invalid for none
    int flags = 0; // Qt alignment flags for boxed text; 0 draws at the baseline
    qreal baseline = 0;
    bool clip = false; // boxed text is clipped to its box
    QPen pen;
    QBrush brush;
    QImage image;
    QPicture picture;
    QRectF source; // the part of the picture that fills rect
};
