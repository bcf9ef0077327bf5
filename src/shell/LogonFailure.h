#pragma once
#include <QString>

// What a failed logon tells the user: a plain sentence for the common causes,
// with the driver manager's own text below it for whoever needs the detail.
class LogonFailure
{
public:
    // dsn: the data source asked for (may be empty); sqlState and providerText:
    // the first diagnostic of the failed connect.
    static QString sentence(const QString &dsn, const QString &sqlState, const QString &providerText);
    // The sentence, a blank line and the provider's text.
    static QString message(const QString &dsn, const QString &sqlState, const QString &providerText);
    // The data source named in an ODBC connection string ("DSN=x;..."), or "".
    static QString dataSourceOf(const QString &connectionString);
    // A diagnostic record that reports success with information or a warning
    // (class "01", or "00"), not the failure: never named as a failure's cause.
    static bool isInformational(const QString &sqlState);
    // Said by the logon dialog when no data source is defined at all.
    static QString noDataSourceHint();
};
