#pragma once
#include "SourceFiles.h"

#include <QMap>
#include <QWidget>

#include <memory>

class QComboBox;
class QListWidget;
class QPushButton;

// "Code Harvester": the user adds host libraries, picks one of their source
// physical files and a member, and retrieves the member's text into a new code
// window. The libraries' file lists outlive the window's closing; the window's
// own lists start empty at each showing.
class CodeHarvest : public QWidget
{
    Q_OBJECT
public:
    explicit CodeHarvest(QWidget *parent = nullptr);

    // Selects the library (added when it is not listed) and lists its source files.
    void RefreshLib(const QString &library);

    QComboBox *libList() const { return m_libList; }
    QComboBox *sourceFilesList() const { return m_sourceFilesList; }
    QListWidget *mbrList() const { return m_mbrList; }

    void addLibrary();
    void retrieve();
    void refreshSourceFiles();
    void refreshMemberList();

protected:
    void closeEvent(QCloseEvent *event) override;

private:
    SourceFiles &sourceLibrary(const QString &library);
    void fillSourceFileList();
    void fillMemberList(bool fromHost);
    void showError(const QString &text);

    std::map<QString, std::unique_ptr<SourceFiles>> m_sourceLibraries;
    QComboBox *m_libList;
    QPushButton *m_cmdAddLibrary;
    QComboBox *m_sourceFilesList;
    QListWidget *m_mbrList;
    QPushButton *m_cmdRetrieve;
    QPushButton *m_cmdRefresh;
    QPushButton *m_cmdRefreshMBRList;
    QPushButton *m_cmdCancel;
    bool m_filling = false;
};
