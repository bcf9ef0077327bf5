#pragma once
#include "SharedMenus.h"

#include <QWidget>

class PrintDoc;
class PrintPageView;
class QLabel;
class QLineEdit;
class QToolBar;
class QToolButton;

// The print preview window every printing window uses: the caller creates one,
// builds the document in VP(), shows the window and lets go of it. The user pages
// through the document, searches it, zooms, prints it and saves it as PDF.
class PrintPreview : public QWidget, public ChildMenus
{
    Q_OBJECT
public:
    explicit PrintPreview(QWidget *parent = nullptr);
    ~PrintPreview() override;

    // File (Close), Window and Help, shown by the frame while the preview is active.
    QList<QMenu *> menus() const override { return m_menus; }
    // The document's name for the printer and the PDF: the title the caller gave
    // the window before showPreview(), which captions it "Print Preview".
    QString documentName() const { return m_documentName.isEmpty() ? windowTitle() : m_documentName; }

    // The print document the caller builds.
    PrintDoc &VP() const { return *m_doc; }
    PrintPageView *pageView() const { return m_view; }

    // Shows the window as a modeless child of the frame, most of the workspace
    // large and, unless the caller chose a view, fitting the page width (a window
    // of its own as the caller sized it when there is no frame); it stays open
    // until the user closes it and is deleted then.
    void showPreview();

    // Toolbar commands.
    void FirstPage();
    void PreviousPage();
    void NextPage();
    void LastPage();
    // Searches for the text of txtFind below the previous hit, marks the hit on
    // its page and shows it; at the end of the document says so and starts over.
    void FindNext();
    void PrintDocument();
    void SaveAsPdf();

    // Where the next search starts.
    int findPage() const { return m_findPage; }
    double findY() const { return m_findY; }

private:
    void refreshLabel();
    void zoomButton();

    PrintDoc *m_doc;
    PrintPageView *m_view;
    QToolBar *m_toolbar;
    QLabel *m_label;
    QLineEdit *m_find;
    QToolButton *m_zoom;
    int m_findPage = 0;
    double m_findY = 0;
    bool m_restart = false;
    int m_markedPage = 0;
    QString m_documentName;
    QList<QMenu *> m_menus;
};
