#include "ombExportWiz.h"

#include "IsamTarget.h"
#include <ombRuntime/OdbcConnectionString.h>

#include <QDir>

using Family = ExportTypeList::Family;

namespace {

const QString Prefix = QStringLiteral("provider=Microsoft.Jet.OLEDB.4.0;Data Source=");

} // namespace

ombExportWiz::ombExportWiz()
    : JetTypeNames({ QStringLiteral("Access"), QStringLiteral("FoxPro 2.0;"), QStringLiteral("FoxPro 2.5;"),
        QStringLiteral("FoxPro 2.6;"), QStringLiteral("FoxPro 3.0;"), QStringLiteral("FoxPro DBC;"),
        QStringLiteral("dBASE III;"), QStringLiteral("dBASE IV;"), QStringLiteral("dBASE 5.0;"),
        QStringLiteral("Paradox 3.x;"), QStringLiteral("Paradox 4.x;"), QStringLiteral("Paradox 5.x;"),
        QStringLiteral("Excel 3.0;"), QStringLiteral("Excel 4.0;"), QStringLiteral("Excel 5.0;"),
        QStringLiteral("Excel 8.0;"), QStringLiteral("Lotus WK1;"), QStringLiteral("Lotus WK3;"),
        QStringLiteral("HTML Export;"), QStringLiteral("Text;") })
{
}

Family ombExportWiz::family(int typeIndex)
{
    if (typeIndex <= 0)
        return Family::Access;
    if (typeIndex <= 5)
        return Family::FoxPro;
    if (typeIndex <= 8)
        return Family::DBase;
    if (typeIndex <= 11)
        return Family::Paradox;
    if (typeIndex <= 15)
        return Family::Excel;
    if (typeIndex <= 17)
        return Family::Lotus;
    if (typeIndex == 18)
        return Family::Html;
    return Family::Text;
}

QString ombExportWiz::GetFileFilter(int typeIndex) const
{
    if (typeIndex < 0 || typeIndex >= JetTypeNames.size())
        return {};
    return ExportTypeList::fileFilter(family(typeIndex));
}

QString ombExportWiz::accessPath(const QString &db) const
{
    return m_catalogue.isEmpty() ? db : QDir(m_catalogue).filePath(db);
}

QString ombExportWiz::ProviderString() const
{
    if (m_type == NoType)
        return {};
    if (m_type == 0)
        return Prefix + omb::odbcQuoteValue(QDir(m_catalogue).filePath(m_fileName));
    return Prefix + omb::odbcQuoteValue(m_catalogue) + QStringLiteral(";Extended Properties=")
        + JetTypeNames.value(m_type) + u';';
}

QString ombExportWiz::ProviderStringDB(const QString &db) const
{
    if (m_type == NoType)
        return {};
    if (m_type == 0)
        return Prefix + omb::odbcQuoteValue(accessPath(db));
    return Prefix + omb::odbcQuoteValue(db) + QStringLiteral(";Extended Properties=") + JetTypeNames.value(m_type)
        + u';';
}

bool ombExportWiz::CreateDatabase(const QString &db, QString *error) const
{
    if (m_type == NoType)
        return true;
    // An Access database is the file; every other type's database is the
    // folder db (a workbook type's too), made as the export makes a text
    // target's folder: under the one rule for names the user gives, so no
    // other name than the one given is made.
    const QString path = m_type == 0 ? accessPath(db) : db;
    QString why;
    if (IsamTarget::createEmpty(m_type == 0 ? IsamTarget::Format::Access : IsamTarget::Format::Text, path, &why))
        return true;
    // The whole message, the name and the reason in it, for the caller to show as it is.
    if (error)
        *error = why.isEmpty()
            ? QStringLiteral("The database %1 cannot be created.").arg(QDir::toNativeSeparators(path))
            : why;
    return false;
}

bool ombExportWiz::DatabaseExists(const QString &db, const QString &, const QString &) const
{
    // Files have no logins: the user id and password are not used.
    if (m_type < 0 || m_type >= NoType)
        return false;
    const QString path = m_type == 0 ? accessPath(db) : db;
    return IsamTarget::open(ExportTypeList::targetFormat(family(m_type)), path, {}, nullptr) != nullptr;
}

bool ombExportWiz::TableExists(const QString &name) const
{
    if (m_type < 0 || m_type >= NoType)
        return false;
    const QString path = m_type == 0 ? QDir(m_catalogue).filePath(m_fileName) : m_catalogue;
    const auto target = IsamTarget::open(ExportTypeList::targetFormat(family(m_type)), path, {}, nullptr);
    return target && target->tableExists(name);
}

bool ombExportWiz::MakeSourceFromRecordset(const AdoFields &) const
{
    return false;
}
