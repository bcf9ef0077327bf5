#pragma once
#include <ombRuntime/AdoRecordset.h>

#include <QString>

class AdoRecordset;
class DataWindow;

// The result window's information and output commands: the CREATE TABLE text
// for the result in a code window, property sheets of the connection, command
// and recordset, the field list, the parameters this window's statement was
// run with, a new SQL editor, and a chart of the selected cells.
class DataWindowInfoCommands
{
public:
    explicit DataWindowInfoCommands(DataWindow &window);

    // The parameter values the window's statement ran with (a copy), taken when
    // the runner hands the result over; none for a statement without parameters.
    void noteBoundParameters(const AdoRecordsetPtr &bound) { m_boundParameters = bound; }
    const AdoRecordsetPtr &boundParameters() const { return m_boundParameters; }

    void mnuDWBuildSQLCreate_Click();
    void mnuDWConnectionProperties_Click();
    void mnuDWCommandProperties_Click();
    void mnuDWRecordsetProperties_Click();
    void mnuDWFieldInformation_Click();
    void mnuDWParmInformation_Click();
    void mnuDWGraphSelectedCells_Click();

    // "CREATE TABLE <table-name> (" and one line per field with its column type;
    // names that are no plain identifiers are delimited.
    static QString createTableText(const AdoRecordset &rs);

private:
    AdoRecordsetPtr recordset() const;
    // Runs a command that reads the provider, reporting a failure in the error window.
    void guarded(const QString &operation, const std::function<void()> &command);

    DataWindow &m_window;
    AdoRecordsetPtr m_boundParameters;
};
