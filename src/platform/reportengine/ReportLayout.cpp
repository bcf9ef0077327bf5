/*
 * Reads one named report from an XML layout file with pugixml. The file is read whole, parsed from
 * memory, and the first Report element under the root whose name matches becomes a ReportLayout.
 * Each failure raises an OmbError with its own number: an unreadable file, malformed XML or a
 * wrong root element, a report without columns, or a name that is not found.
 */
#include "ReportLayout.h"

#include <ombRuntime/OmbError.h>
#include <ombRuntime/SafeFileReader.h>

#include <QFile>

#include <pugixml.hpp>

namespace {

const QString Source = QStringLiteral("ReportEngine");

QString attr(const pugi::xml_node &node, const char *name)
{
    // A missing attribute reads as an empty string rather than failing, so every optional
    // attribute can simply be tested for emptiness.
    return QString::fromUtf8(node.attribute(name).as_string());
}

ReportLayout::Align alignOf(const QString &text)
{
    // Matching ignores case, and any other text, including an empty one, means Left.
    if (text.compare(QLatin1String("right"), Qt::CaseInsensitive) == 0)
        return ReportLayout::Right;
    if (text.compare(QLatin1String("center"), Qt::CaseInsensitive) == 0)
        return ReportLayout::Center;
    return ReportLayout::Left;
}

} // namespace

ReportLayout ReportLayout::load(const QString &path, const QString &name)
{
    const SafeFileReader file = SafeFileReader::read(path);
    if (!file.ok())
        throw OmbError(
            30001, Source, QStringLiteral("Report layout file \"%1\" cannot be read: %2").arg(path, file.reason()));
    const QByteArray &bytes = file.bytes();
    pugi::xml_document doc;
    const pugi::xml_parse_result parsed = doc.load_buffer(bytes.constData(), size_t(bytes.size()));
    if (!parsed)
        throw OmbError(30002, Source,
            QStringLiteral("Report layout file \"%1\" is not well-formed: %2 at byte %3")
                .arg(path, QString::fromUtf8(parsed.description()))
                .arg(qint64(parsed.offset)));
    const pugi::xml_node root = doc.child("OmbrixReports");
    if (!root)
        throw OmbError(30002, Source, QStringLiteral("\"%1\" is no report layout file.").arg(path));
    for (const pugi::xml_node &report : root.children("Report")) {
        // The name match is case-sensitive and the first match wins; later reports of the same
        // name are never read.
        if (attr(report, "name") != name)
            continue;
        ReportLayout layout;
        layout.name = name;
        layout.title = attr(report, "title");
        if (layout.title.isEmpty())
            layout.title = name;
        // Only "landscape" in any case turns the page; a missing or other value leaves it
        // portrait.
        layout.landscape = attr(report, "orientation").compare(QLatin1String("landscape"), Qt::CaseInsensitive) == 0;
        // A missing Group element has no Field children, so the layout then has no group band.
        for (const pugi::xml_node &g : report.child("Group").children("Field"))
            layout.group.append({ attr(g, "name"), attr(g, "caption") });
        for (const pugi::xml_node &c : report.child("Detail").children("Column")) {
            Column column;
            column.field = attr(c, "field");
            column.caption = attr(c, "caption");
            // A missing width defaults to 1440, and anything below 240, such as 100, is raised to
            // 240.
            column.width = qMax(240, c.attribute("width").as_int(1440));
            column.align = alignOf(attr(c, "align"));
            layout.columns.append(column);
        }
        if (layout.columns.isEmpty())
            throw OmbError(30003, Source, QStringLiteral("Report \"%1\" of \"%2\" has no columns.").arg(name, path));
        return layout;
    }
    throw OmbError(30004, Source, QStringLiteral("Report \"%1\" is not in \"%2\".").arg(name, path));
}
