/*
 * Turns a failed ODBC logon into readable text. sentence tests, in a fixed order, the SQLSTATE and
 * phrases of the provider's message and returns the first sentence that matches. message adds the
 * raw provider text after that sentence, dataSourceOf picks the DSN out of a connection string,
 * noDataSourceHint gives sample configuration text, and isInformational recognises success and
 * warning states.
 */
#include "LogonFailure.h"

#include <QRegularExpression>
#include <QStringList>

namespace {

// "The data source "X"" at the start of a sentence, "the data source" without a name.
QString subject(const QString &dsn)
{
    // An empty name gives the generic wording instead of empty quotes.
    return dsn.isEmpty() ? QStringLiteral("The data source") : QStringLiteral("The data source \"%1\"").arg(dsn);
}

QString object(const QString &dsn)
{
    return dsn.isEmpty() ? QStringLiteral("the data source") : QStringLiteral("\"%1\"").arg(dsn);
}

bool mentions(const QString &text, std::initializer_list<const char *> phrases)
{
    // True if any phrase occurs in the text, ignoring case.
    for (const char *p : phrases)
        if (text.contains(QLatin1String(p), Qt::CaseInsensitive))
            return true;
    return false;
}

} // namespace

QString LogonFailure::sentence(const QString &dsn, const QString &sqlState, const QString &providerText)
{
    // The state is trimmed and uppercased, so " im002 " is treated as IM002.
    const QString state = sqlState.trimmed().toUpper();
    if (state == QLatin1String("IM002") || mentions(providerText, { "data source name not found" }))
        return subject(dsn) + QStringLiteral(" is not defined.");
    if (state == QLatin1String("IM003") || mentions(providerText, { "can't open lib", "driver could not be loaded" }))
        return subject(dsn) + QStringLiteral(" has no driver installed.");
    // These phrases describe a database file, so they are tested before the server checks and do
    // not name the data source.
    if (mentions(
            providerText, { "unable to open database", "database file", "not a database", "[SQLite]connect failed" }))
        return QStringLiteral("The database file could not be opened.");
    // What a server that answered said goes before the state: psqlODBC gives
    // every failed connect the state 08001, the server's refusals included.
    if (mentions(providerText, { "no password supplied" }))
        return QStringLiteral("The server of %1 asks for a password, and none was given.").arg(object(dsn));
    // Any state of class 28 is taken as rejected credentials.
    if (state.startsWith(QLatin1String("28")) || mentions(providerText, { "password authentication failed" }))
        return QStringLiteral("The user name or password was not accepted.");
    // The static expressions are compiled once. A quoted empty name still matches and gives "no
    // database \"\"".
    static const QRegularExpression missingDatabase(QStringLiteral(R"re(database "([^"]*)" does not exist)re"));
    if (const QRegularExpressionMatch database = missingDatabase.match(providerText); database.hasMatch())
        return QStringLiteral("The server of %1 has no database \"%2\".").arg(object(dsn), database.captured(1));
    // "FATAL:" marks the server's own refusal (too many clients, a host rule,
    // a role that may not log on): the server was reached, and says why not.
    static const QRegularExpression fatal(QStringLiteral(R"(FATAL:\s*([^\r\n]*\S))"));
    if (const QRegularExpressionMatch said = fatal.match(providerText); said.hasMatch())
        return QStringLiteral("The server of %1 refused the logon: %2").arg(object(dsn), said.captured(1));
    // Class 08 comes after the FATAL test, so a server refusal reported with 08001 is still worded
    // as a refusal.
    if (state.startsWith(QLatin1String("08")) || mentions(providerText, { "could not connect", "connection refused" }))
        return QStringLiteral("The server of %1 could not be reached.").arg(object(dsn));
    // Anything not recognised above gets a generic sentence.
    return QStringLiteral("The connection to %1 failed.").arg(object(dsn));
}

QString LogonFailure::message(const QString &dsn, const QString &sqlState, const QString &providerText)
{
    const QString detail = providerText.trimmed();
    const QString plain = sentence(dsn, sqlState, providerText);
    // If the provider text is empty or only whitespace, only the sentence is returned.
    return detail.isEmpty() ? plain : plain + QStringLiteral("\n\n") + detail;
}

// Example: "Driver={A;B};dsn={x}}y};UID=u" skips Driver with value "A;B" and returns "x}y". Keys
// are compared ignoring case, the first DSN wins, and an empty string means there is none.
QString LogonFailure::dataSourceOf(const QString &connectionString)
{
    // key=value pairs separated by ";"; a value in braces may hold ";" and "}}" for "}".
    const QString &t = connectionString;
    qsizetype i = 0;
    while (i < t.size()) {
        const qsizetype eq = t.indexOf(QLatin1Char('='), i);
        // Text with no "=" left ends the parse, and whatever remains is ignored.
        if (eq < 0)
            break;
        const QString key = t.mid(i, eq - i).trimmed();
        qsizetype j = eq + 1;
        while (j < t.size() && t.at(j).isSpace())
            ++j;
        QString value;
        if (j < t.size() && t.at(j) == QLatin1Char('{')) {
            for (++j; j < t.size(); ++j) {
                if (t.at(j) == QLatin1Char('}')) {
                    if (j + 1 < t.size() && t.at(j + 1) == QLatin1Char('}')) {
                        value += QLatin1Char('}');
                        ++j;
                        continue;
                    }
                    ++j;
                    break;
                }
                value += t.at(j);
            }
            // After the closing brace, anything up to the next ";" is dropped. Braced values are
            // kept untrimmed, unbraced ones are trimmed.
            const qsizetype semi = t.indexOf(QLatin1Char(';'), j);
            i = semi < 0 ? t.size() : semi + 1;
        } else {
            const qsizetype semi = t.indexOf(QLatin1Char(';'), j);
            value = t.mid(j, (semi < 0 ? t.size() : semi) - j).trimmed();
            i = semi < 0 ? t.size() : semi + 1;
        }
        if (key.compare(QLatin1String("DSN"), Qt::CaseInsensitive) == 0)
            return value;
    }
    return QString();
}

QString LogonFailure::noDataSourceHint()
{
    return QStringLiteral(
        "No ODBC data source is defined. Add one to ~/.odbc.ini (or the file named by ODBCINI), for example:\n\n"
        "[Sales]\n"
        "Driver=PostgreSQL Unicode\n"
        "Servername=db.example.com\n"
        "Port=5432\n"
        "Database=sales\n"
        "UseDeclareFetch=1\n\n"
        "[Local]\n"
        "Driver=SQLite3\n"
        "Database=/home/me/local.db\n"
        "StepAPI=1\n\n"
        "then open this dialog again.");
}

bool LogonFailure::isInformational(const QString &sqlState)
{
    // The prefix test is not trimmed: "01000" (warning) and "00000" (success) count as
    // informational, but " 01000" does not.
    return sqlState.startsWith(QLatin1String("01")) || sqlState.startsWith(QLatin1String("00"));
}
