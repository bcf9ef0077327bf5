#pragma once
#include <QImage>
#include <QString>

// The 75 x 75 pictures of the join kinds, keyed "Inner", "Left", "Right",
// "Cross", "Exception" and "Full": two overlapping circles with the part of each
// that the join keeps filled.
class JoinPictures
{
public:
    static QImage picture(const QString &key);
    // The picture key of a join's text; empty for a text without one.
    static QString keyOf(const QString &joinText);
};
