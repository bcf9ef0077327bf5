/*
 * Works out where a file target's table goes and checks it before anything is written.
 * prepareTable checks the name, builds the path from the folder and the suffixes (or takes the
 * workbook path as it is), refuses a file that exists, and then passes the columns to
 * prepareColumns. tableExists uses the same path rules but reports nothing. madeMeanwhile is for a
 * finish() whose rename found the name taken.
 */
#include "IsamFileTarget.h"

#include <QDir>
#include <QFileInfo>

IsamFileTarget::IsamFileTarget(Place place, QString path, QStringList suffixes)
    : m_place(place)
    , m_path(std::move(path))
    , m_suffixes(std::move(suffixes))
{
}

bool IsamFileTarget::validFileName(const QString &name, QString *why)
{
    // *why is set only when the caller asked for it, so tableExists can pass nullptr.
    auto no = [why](const QString &text) {
        if (why)
            *why = text;
        return false;
    };
    if (name.trimmed().isEmpty())
        return no(QStringLiteral("The table name is empty."));
    if (name.contains(u'/') || name.contains(u'\\'))
        return no(QStringLiteral("The table name \"%1\" holds a folder separator; it names a file in the "
                                 "target folder.")
                      .arg(name));
    if (name == u"." || name == u"..")
        return no(QStringLiteral("\"%1\" is not a file name.").arg(name));
    // Characters below U+0020 and DEL are refused, so a tab or a newline in a name is caught here.
    for (const QChar c : name)
        if (c.unicode() < 0x20 || c == u'\x7f')
            return no(QStringLiteral("The table name holds a control character."));
    return true;
}

QString IsamFileTarget::fileNameFor(const QString &name, const QStringList &suffixes)
{
    // A suffix counts only when something comes before it: with .htm and .html, "report.HTML"
    // stays as given, while ".htm" alone fails the size test and becomes ".htm.htm".
    for (const QString &s : suffixes)
        if (name.endsWith(s, Qt::CaseInsensitive) && name.size() > s.size())
            return name;
    // An empty suffix list gives an empty value(0), so the name is used as it is.
    return name + suffixes.value(0);
}

bool IsamFileTarget::tableExists(const QString &name) const
{
    // A workbook holds every table in its one file, so the table name plays no part.
    if (m_place == Place::Workbook)
        return QFileInfo::exists(m_path);
    // A name that cannot be a file name cannot name one that exists, so it counts as absent, not
    // as an error.
    if (!validFileName(name, nullptr))
        return false;
    return QFileInfo::exists(QDir(m_path).filePath(fileNameFor(name, m_suffixes)));
}

bool IsamFileTarget::prepareTable(const QString &name, const QList<IsamColumn> &cols)
{
    QString why;
    if (m_place == Place::Folder) {
        if (!validFileName(name, &why))
            return fail(why);
        m_filePath = QDir(m_path).filePath(fileNameFor(name, m_suffixes));
        if (QFileInfo::exists(m_filePath))
            return fail(
                QStringLiteral("The table %1 exists already (%2).").arg(name, QDir::toNativeSeparators(m_filePath)));
    } else {
        if (name.trimmed().isEmpty())
            return fail(QStringLiteral("The table name is empty."));
        m_filePath = m_path;
        if (QFileInfo::exists(m_filePath))
            return fail(QStringLiteral("%1 exists already; a workbook is written whole, so choose a new file name.")
                            .arg(QDir::toNativeSeparators(m_filePath)));
    }
    if (!prepareColumns(cols))
        return false;
    // The name is kept only once every check has passed.
    m_tableName = name;
    return true;
}

bool IsamFileTarget::madeMeanwhile(const QString &file)
{
    // The rows are set to none kept before the failure is reported, so a caller sees none of the
    // appended rows as kept.
    setRowsKept(0);
    return fail(QStringLiteral("The table %1 was made by someone else during the export; the export is not kept.")
                    .arg(QDir::toNativeSeparators(file)));
}
