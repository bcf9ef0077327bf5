#pragma once
#include <QUrl>
#include <QWidget>

class QAction;
class QLabel;
class QLineEdit;
class QListWidget;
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
    // The same window at its search page, a child of the owner's workspace when
    // the owner is the frame: the search field takes the keys.
    static HelpWindow *showSearch(const QString &file, QWidget *owner);

    // A page of the help folder whose text holds every word searched for.
    struct Topic
    {
        QString title;
        QString path;
    };
    // The pages (*.html) of the folder whose text, without its markup, holds
    // every blank-separated word of the search, in any letter case; sorted by
    // title (the page's <title>, or its file name without one). No words: none.
    static QList<Topic> searchPages(const QString &folder, const QString &words);

    // Whether a desktop browser can show a page here (a desktop session with a
    // program that opens links); without one the browser keys are disabled.
    static bool browserAvailable();

    QTextBrowser *browser() const { return m_browser; }
    void setSource(const QUrl &url);
    // The search page: the field, its topics and the count line.
    QWidget *searchPage() const { return m_searchPage; }
    // Lists the topics of the page's folder that hold the words in the search field.
    void listTopics();

private:
    void openInBrowser();
    void showTopic(int row);

    QTextBrowser *m_browser;
    QWidget *m_searchPage;
    QLineEdit *m_searchText;
    QListWidget *m_topics;
    QLabel *m_found;
    QAction *m_search;
    QAction *m_back;
    QAction *m_forward;
    QAction *m_home;
    QAction *m_external;
    QAction *m_preferBrowser;
    QUrl m_homeUrl;
};
