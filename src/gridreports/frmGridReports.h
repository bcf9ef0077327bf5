#pragma once
#include <QPointer>
#include <QWidget>

#include <memory>

class DataWindow;
class QLabel;
class ombGridReportFile;
namespace omb {
class FlexGrid;
}

// The reports of one grid report file by class, subclass and description. A
// double click on a description runs that report: its prompts are asked for,
// its statement runs on the main connection and its rows open in a new result
// window in report mode. The file is read once, by Setup.
class frmGridReports : public QWidget
{
    Q_OBJECT
public:
    explicit frmGridReports(QWidget *parent = nullptr);
    ~frmGridReports() override;

    // Loads the file and lists its reports; reports a file it cannot list itself.
    void Setup(const QString &fileName);
    omb::FlexGrid *fgList() const { return m_list; }

    // Runs the report of the current row when the current cell is a description.
    void fgList_DblClick();
    // Runs the report of a description; the result window it opened, or null.
    DataWindow *RunReport(const QString &description);
    bool running() const { return m_running; }

    // Opens a new list window on a file asked for in the frame's file dialog.
    static frmGridReports *OpenGridReports();

private:
    std::unique_ptr<ombGridReportFile> m_file;
    omb::FlexGrid *m_list;
    QLabel *m_label;
    bool m_running = false;
};
