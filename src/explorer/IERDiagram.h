#pragma once
#include "CatalogPointers.h"
#include "L2Coll.h"

#include <QString>
#include <QStringList>

#include <memory>

// A relation candidate that the ER diagram's name matching finds; the ER
// diagram module defines it.
class LinkCandidate;
using LinkCandidates = L2Coll<std::shared_ptr<LinkCandidate>>;

// The ER diagram window as the explorer opens it: a new window per use
// (Windows::registerFactory<IERDiagram>), set up, then shown. Until a module
// registers it the explorer's diagram commands stay disabled.
class IERDiagram
{
public:
    virtual ~IERDiagram() = default;
    virtual void setCaption(const QString &caption) = 0;
    virtual void Show() = 0;
    // Closes a window that is not to be shown; it goes for good.
    virtual void Unload() = 0;
    // An empty diagram that accepts tables dragged from the explorer.
    virtual void BlankDrawing() = 0;
    // The table with its declared relations in both directions.
    virtual void DrawERD(const TableDefPtr &table, bool flag) = 0;
    // Tables whose columns share the match names of the given columns, drawn when
    // draw is true; the candidates grouped by target table and key.
    virtual std::shared_ptr<LinkCandidates> DrawXmatch(const TableDefPtr &table, const QStringList &columns, bool draw)
        = 0;
};
