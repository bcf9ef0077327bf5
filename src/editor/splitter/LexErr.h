#pragma once
#include <QString>
#include <QtGlobal>

#include <memory>

// One problem the script splitter found: its message and where it lies (lines
// and columns from 1, offsets from 0, a line break counting two characters).
class LexErr
{
public:
    QString Text;
    qint32 Line = 0;
    qint32 col = 0;
    qint32 Offset = 0;
};

using LexErrPtr = std::shared_ptr<LexErr>;
