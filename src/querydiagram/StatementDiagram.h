#pragma once
#include <QString>

#include <functional>
#include <optional>

// Draws the diagram of one statement in a new query diagram window: a new parser
// loads the grammar table from the program folder, parses with reductions
// trimmed, and a new window is shown and drawn. Used by the SQL editor's "Diagram
// Current" and by the diagram's "Explode View to Diagram".
namespace StatementDiagram {

// What went wrong, for the shared error window.
struct Failure
{
    QString operation;
    QString description;
};

// "db2sql4a.cgt" in the program folder.
QString grammarFile();
// True when a query diagram window can be made.
bool available();
// progress receives "Initializing Parser...", "Loading Grammar...", "Begin Parse...",
// "Load new diagram engine..." and "Draw Query Parse..." as the steps begin.
// Nothing on success; a window already shown stays open after a drawing failure.
std::optional<Failure> draw(const QString &statement, const std::function<void(const QString &)> &progress = {});

} // namespace StatementDiagram
