#pragma once
#include "ReportLayout.h"

#include <QString>

#include <memory>
#include <optional>

class AdoRecordset;
class PrintDoc;

// The report engine: loads a named layout from a layout file, reads the rows
// of the recordset bound to it and renders them into a print document or a
// file. Every step raises OmbError on failure.
class ReportEngine
{
public:
    // The file format codes of RenderToFile.
    enum Format { Portable = 0, Html = 1, PagedHtml = 2, DrillDownHtml = 3, Pdf = 4, Text = 5 };

    // The layout file the program ships, in the program's own folder.
    static QString programLayoutFile();

    void Load(const QString &layoutFile, const QString &reportName);
    // The layout's own record source; the program clears it and binds a recordset.
    void setRecordSource(const QString &source) { m_recordSource = source; }
    QString recordSource() const { return m_recordSource; }
    void setRecordset(const std::shared_ptr<AdoRecordset> &recordset);

    void Render(PrintDoc &doc);
    // Writes the whole file or nothing: a failed write leaves an existing file as it was.
    void RenderToFile(const QString &path, int format);

    const std::optional<ReportLayout> &layout() const { return m_layout; }

private:
    const ReportLayout &loaded() const;

    std::optional<ReportLayout> m_layout;
    QString m_recordSource;
    std::shared_ptr<AdoRecordset> m_recordset;
};
