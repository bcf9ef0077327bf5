#pragma once
#include <QUrl>
#include <QWidget>

class QAction;
class QTextBrowser;

// The help pages shown in a window of the program (a child of the frame), so
// help works on a machine without a browser; "Open in Browser" hands the page
// to the desktop's browser when the user prefers one.
class HelpWindow : public QWidget
{
    Q_OBJECT
public:
    explicit HelpWindow(QWidget *parent = nullptr);

    // The one help window, made and shown on first use, brought forward after; shows the page.
    static HelpWindow *showPage(const QString &file);

    // Whether a desktop browser can show a page here (a desktop session with a
    // program that opens links); without one the browser keys are disabled.
    static bool browserAvailable();

    QTextBrowser *browser() const { return m_browser; }
    void setSource(const QUrl &url);

private:
    void openInBrowser();

    QTextBrowser *m_browser;
    QAction *m_back;
    QAction *m_forward;
    QAction *m_home;
    QAction *m_external;
    QAction *m_preferBrowser;
    QUrl m_homeUrl;
};
