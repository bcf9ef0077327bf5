#pragma once
#include <QString>

#include <memory>

class ombPloviksParser;

// The query diagram window as the SQL editor and the diagram's own "Explode View
// to Diagram" open it: a new window per statement, shown, then drawn once from a
// parser on which DoParse succeeded. The window owns itself once shown.
class IQueryDiagram
{
public:
    virtual ~IQueryDiagram() = default;
    virtual void Show() = 0;
    // Raises what the drawing raises; the caller reports it.
    virtual void DrawQuery(const QString &text, std::shared_ptr<ombPloviksParser> parser) = 0;
};
