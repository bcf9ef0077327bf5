#pragma once
#include "ITableLoadProgress.h"

#include <QString>

#include <functional>
#include <memory>

class AdoConnection;

// The few program-wide values the catalog reads, supplied by the program so
// that the catalog does not link the shell (which links Qt Widgets). Each is a
// function read at every use, because the shell changes them during the run
// (SkipCharCount from the options dialog, the separator and the connection on
// every connect). An unset function reads as no connection, ".", generic mode,
// 0 and no progress window.
struct CatalogContext
{
    std::function<std::shared_ptr<AdoConnection>()> connection;
    std::function<QString()> catalogSeparator;
    std::function<bool()> as400Mode;
    std::function<int()> skipCharCount;
    // Makes the progress sink of one host table-list load.
    std::function<std::unique_ptr<ITableLoadProgress>()> progressFactory;
};
