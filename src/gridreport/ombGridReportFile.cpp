#include <ombGridReport/ombGridReportFile.h>

#include "ombGridXml.h"
#include <ombGridReport/ombGridReport.h>

#include <QFile>

#include <ombRuntime/SafeFileReader.h>
#include <ombRuntime/SafeFileWriter.h>

using namespace ombgridreport::detail;

namespace {

struct ByteWriter : pugi::xml_writer
{
    QByteArray out;
    void write(const void *data, size_t size) override { out.append(static_cast<const char *>(data), qsizetype(size)); }
};

void resetToEmpty(pugi::xml_document &doc)
{
    doc.reset();
    doc.append_child("Ombrix");
}

} // namespace

ombGridReportFile::ombGridReportFile()
    : m_doc(std::make_unique<pugi::xml_document>())
{
    resetToEmpty(*m_doc);
}

ombGridReportFile::~ombGridReportFile() = default;

pugi::xml_document &ombGridReportFile::document()
{
    return *m_doc;
}

pugi::xml_node ombGridReportFile::root() const
{
    return m_doc->document_element();
}

ombGridReportFile::Status ombGridReportFile::load(const QString &path)
{
    const SafeFileReader file = SafeFileReader::read(path);
    if (!file.ok()) {
        // The reader's own message, the file's name and the reason in it: the
        // one wording of a file that cannot be read by name, the name rule's
        // refusals among them.
        m_error = file.error();
        resetToEmpty(*m_doc);
        return Unreadable;
    }
    const QByteArray &bytes = file.bytes();
    const pugi::xml_parse_result res
        = m_doc->load_buffer(bytes.constData(), size_t(bytes.size()), ombGridXml::parseOptions(), pugi::encoding_auto);
    if (!res) {
        m_error = QStringLiteral("%1 at byte %2").arg(QString::fromUtf8(res.description())).arg(res.offset);
        resetToEmpty(*m_doc);
        return NotXml;
    }
    return check();
}

ombGridReportFile::Status ombGridReportFile::loadText(const QString &text)
{
    const QByteArray bytes = text.toUtf8();
    const pugi::xml_parse_result res
        = m_doc->load_buffer(bytes.constData(), size_t(bytes.size()), ombGridXml::parseOptions(), pugi::encoding_utf8);
    if (!res) {
        m_error = QString::fromUtf8(res.description());
        resetToEmpty(*m_doc);
        return NotXml;
    }
    return check();
}

ombGridReportFile::Status ombGridReportFile::check()
{
    if (!m_doc->document_element()) {
        m_error = QStringLiteral("The document has no root element");
        resetToEmpty(*m_doc);
        return NotXml;
    }
    // The root must stand first: our files carry nothing before it.
    const pugi::xml_node first = m_doc->first_child();
    if (first.type() != pugi::node_element || qstrcmp(first.name(), "Ombrix") != 0) {
        m_error = QStringLiteral("The document does not begin with the root element Ombrix");
        return NotOmbrix;
    }
    m_error.clear();
    return Ok;
}

bool ombGridReportFile::save(const QString &path)
{
    return SafeFileWriter::writeFile(path, text().toUtf8(), &m_error);
}

QString ombGridReportFile::text() const
{
    ByteWriter w;
    m_doc->save(w, "  ", pugi::format_indent | pugi::format_no_declaration, pugi::encoding_utf8);
    return QString::fromUtf8(w.out);
}

QList<ombGridReportFile::Entry> ombGridReportFile::reports() const
{
    QList<Entry> out;
    for (pugi::xml_node n : root().children("GridQuery"))
        out.append(Entry { ombGridXml::nodeText(n, QStringLiteral("@StmtDesc")),
            ombGridXml::nodeText(n, QStringLiteral("StmtClass")),
            ombGridXml::nodeText(n, QStringLiteral("StmtSubClass")) });
    return out;
}

QList<pugi::xml_node> ombGridReportFile::findReports(const QString &stmtDesc) const
{
    QList<pugi::xml_node> out;
    const pugi::xml_node r = root();
    if (!r)
        return out;
    // The description goes in as a variable: no quote in it can change the expression.
    pugi::xpath_variable_set vars;
    vars.set("desc", stmtDesc.toUtf8().constData());
    const pugi::xpath_query query("GridQuery[@StmtDesc = $desc]", &vars);
    for (const pugi::xpath_node &n : r.select_nodes(query))
        out.append(n.node());
    return out;
}

pugi::xml_node ombGridReportFile::findReport(const QString &stmtDesc) const
{
    const QList<pugi::xml_node> all = findReports(stmtDesc);
    return all.isEmpty() ? pugi::xml_node() : all.first();
}

bool ombGridReportFile::contains(const QString &stmtDesc) const
{
    return bool(findReport(stmtDesc));
}

bool ombGridReportFile::removeReport(const QString &stmtDesc)
{
    const pugi::xml_node n = findReport(stmtDesc);
    return n && root().remove_child(n);
}

pugi::xml_node ombGridReportFile::writeReport(const ombGridReport &report, bool replace)
{
    if (replace)
        removeReport(report.StmtDesc());
    return report.CreateNode(root());
}

std::unique_ptr<ombGridReport> ombGridReportFile::readReport(const QString &stmtDesc) const
{
    const QList<pugi::xml_node> all = findReports(stmtDesc);
    if (all.isEmpty())
        return nullptr;
    auto report = std::make_unique<ombGridReport>();
    for (const pugi::xml_node &n : all)
        report->LoadNode(n);
    return report;
}
