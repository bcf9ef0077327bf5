#pragma once
#include <QString>
#include <QStringList>

#include <memory>
#include <optional>

class AdoConnection;
class AdoRecordset;

// Query/400 definitions (*QRYDFN) as SQL text: the host writes the query as
// Query Manager source into QTEMP/QRY (RTVQMQRY ... ALWQRYDFN(*YES)), and the
// source lines become the statement. Host commands go through the one host
// command call (MakeQcmdexcCall); names are checked against the host's rules.
class QMParse
{
public:
    // The SQL text; nullopt with lastError() when the host could not retrieve it.
    std::optional<QString> RetrieveQuerySQL(
        const std::shared_ptr<AdoConnection> &connection, const QString &library, const QString &name);
    // The source lines of a report form; nullptr with lastError() on failure.
    std::shared_ptr<AdoRecordset> RetrieveQueryForm(
        const std::shared_ptr<AdoConnection> &connection, const QString &library, const QString &name);

    // Query Manager source lines (already trimmed) as SQL: the "V 1001" lines of
    // the header as comments, then the statement with the FROM clause's
    // LIB/FILE names joined by the separator.
    static QString toSql(const QStringList &lines, const QString &separator);

    QString lastError() const { return m_error; }

private:
    std::shared_ptr<AdoRecordset> retrieve(const std::shared_ptr<AdoConnection> &connection, const QString &command,
        const QString &file, const QString &library, const QString &name);

    QString m_error;
};
