#pragma once
// Private to the ADO stand-in: the memory bound to a statement's parameters; it
// lives as long as the statement may still write into it.
#include <ombRuntime/AdoParameter.h>

#include <QList>
#include <QStringList>

#include <sql.h>
#include <sqlext.h>

#include <vector>

class AdoParameterBuffers
{
public:
    // Binds every parameter of the list to stmt; raises on a driver error.
    void bind(SQLHSTMT stmt, const QList<AdoParameterPtr> &params, class AdoConnection *connection);
    // Copies the values of output and input-output parameters back into them;
    // the names of those whose value the driver could not give (left Empty).
    QStringList readBack(const QList<AdoParameterPtr> &params) const;

private:
    struct Slot
    {
        std::vector<char> data;
        SQLLEN ind = 0;
        SQLSMALLINT cType = SQL_C_CHAR;
        int direction = 1;
        int adoType = 0;
        // A date or timestamp coming back as the driver's text, turned into the
        // value here (see omb::datesReadAsText).
        bool dateText = false;
        // The indicator an output parameter is bound with: the whole buffer,
        // which no value the driver writes whole can measure.
        SQLLEN notReturned() const { return SQLLEN(data.size()); }
    };
    std::vector<Slot> m_slots;
};
