#pragma once
#include <QString>
#include <QVariant>
#include <QVariantList>

namespace omb {
class FlexGrid;
}

// Small operations the windows share.

// The user's grid colours: text, rows, alternate rows and headings.
void ApplyGridColors(omb::FlexGrid &grid);

// Alternates a row colour between the two user row colours.
void NextRowColor(quint32 &color, quint32 rowColor1, quint32 rowColor2);

// Basic source that assigns the statement to the variable STMT, cut into pieces
// of at most 81 characters at a comma or a blank.
QString WrapStatementForVB(const QString &statement);

// True when the file's length can be read.
bool FileExists(const QString &path);

// True when a value of the list equals the value (text compared exactly).
bool IsInArray(const QVariant &value, const QVariantList &array);

// The nesting busy cursor: the outermost BeginBusy shows the hourglass, the
// matching last EndBusy restores the pointer; both let pending events run.
void BeginBusy();
void EndBusy();
int BusyDepth();

// Writes panel 1 of the frame's status bar.
void SetStatusText(const QString &text);
