#pragma once
#include "CatalogPointers.h"
#include "L2Coll.h"
#include "LinkCandidate.h"

#include <QString>
#include <QStringList>

// The ER diagram window as the database explorer opens it
// (Windows::registerFactory<IErDiagram>): a new window per use, captioned by the
// caller, filled by one of the three drawing calls. Each drawing call reports its
// own failures in the error window; DrawXmatch then returns no candidates.
//
//   "&Blank Diagram"                   SetCaption("Blank Database Diagram"); BlankDrawing(); Show()
//   "Diagram FK Related Table"         SetCaption(lib + " / " + table); Show(); DrawERD(table)
//   "Find Non Declared Related Tables" SetCaption(lib); Show(); DrawXmatch(table, columns, true)
//   "Extended DB Replations"           DrawXmatch(table, columns, false), candidates to
//                                      RelationCandidates::handOn; the window is not shown
//                                      and is released with Release()
//
// The explorer drags a table row as its name, a TAB and its library name; the
// window accepts that text dropped onto its diagram.
class IErDiagram
{
public:
    virtual ~IErDiagram() = default;
    virtual void SetCaption(const QString &caption) = 0;
    // Adds the window to the frame and shows it; the window then owns itself.
    virtual void Show() = 0;
    // Closes a window that was never shown.
    virtual void Release() = 0;
    virtual void BlankDrawing() = 0;
    virtual void DrawERD(const TableDefPtr &table) = 0;
    // The chosen column names; none given matches every column of the table.
    virtual L2Coll<LinkCandidatePtr> DrawXmatch(const TableDefPtr &table, const QStringList &columns, bool drawOnScreen)
        = 0;
};
