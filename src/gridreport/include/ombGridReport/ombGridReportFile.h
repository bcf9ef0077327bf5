#pragma once
#include <ombGridReport/ombGridReportExport.h>

#include <QList>
#include <QString>

#include <memory>

// The document is pugixml's; callers of the node functions include <pugixml.hpp>
// themselves.
namespace pugi {
class xml_document;
class xml_node;
}

class ombGridReport;

// A grid report file: an XML document whose root element "Ombrix" holds one
// GridQuery element per report, told apart by its StmtDesc attribute (matched
// exactly, letter case included). The file carries no XML declaration.
class OMB_GRIDREPORT_EXPORT ombGridReportFile
{
public:
    enum Status {
        Ok,
        // The file cannot be read; errorString() is the message to show as it
        // is, naming the file and why. The document is a new empty file again.
        Unreadable,
        // The file is not well-formed XML or has no element.
        NotXml,
        // Well-formed, but its first node is not the root element "Ombrix".
        NotOmbrix,
    };

    struct Entry
    {
        QString StmtDesc;
        QString StmtClass;
        QString StmtSubClass;
    };

    // A new file: the empty root element alone.
    ombGridReportFile();
    ~ombGridReportFile();
    ombGridReportFile(const ombGridReportFile &) = delete;
    ombGridReportFile &operator=(const ombGridReportFile &) = delete;

    // Loads a file. On Unreadable and NotXml the document is a new empty file again; on
    // NotOmbrix it holds what was read, for callers that list any root's reports.
    Status load(const QString &path);
    Status loadText(const QString &text);
    // Writes the whole document (UTF-8, indented, no declaration); false with
    // errorString() when the file cannot be written.
    bool save(const QString &path);
    QString text() const;
    QString errorString() const { return m_error; }

    pugi::xml_document &document();
    pugi::xml_node root() const;

    // Every GridQuery child of the root, in document order.
    QList<Entry> reports() const;
    // The GridQuery children whose StmtDesc is the description, in document order.
    QList<pugi::xml_node> findReports(const QString &stmtDesc) const;
    pugi::xml_node findReport(const QString &stmtDesc) const;
    bool contains(const QString &stmtDesc) const;
    // Removes the first report of the description; false when there is none.
    bool removeReport(const QString &stmtDesc);
    // Appends the report's element at the end of the root. With replace, the
    // first element of the same description goes first, so the file keeps one
    // per description.
    pugi::xml_node writeReport(const ombGridReport &report, bool replace = true);
    // Reads every report of the description into one report, one after the
    // other, so the last in the file counts; null when there is none.
    std::unique_ptr<ombGridReport> readReport(const QString &stmtDesc) const;

private:
    Status check();

    std::unique_ptr<pugi::xml_document> m_doc;
    QString m_error;
};
