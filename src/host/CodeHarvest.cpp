/*
 * A window for picking a library, one of its source files and a member, and opening that member's
 * text in a code window. Each library's SourceFiles object is cached in m_sourceLibraries under
 * its trimmed upper-case name. The cache lasts for the window's life, even across closeEvent.
 * Choosing a library fills the file combo, and choosing a file fills the member list. The refresh
 * buttons ask SourceFiles to refresh its file or member list and then refill. m_filling is set
 * while the code itself clears or fills the combos, so their currentIndexChanged signals do not
 * start nested refills.
 */
#include "CodeHarvest.h"

#include "CodeWindow.h"
#include "HostInputBox.h"
#include <Mlist.h>
#include <ombRuntime/UserPrompt.h>

#include <QCloseEvent>
#include <QComboBox>
#include <QFontDatabase>
#include <QGridLayout>
#include <QLabel>
#include <QListWidget>
#include <QMdiSubWindow>
#include <QPushButton>

CodeHarvest::CodeHarvest(QWidget *parent)
    : QWidget(parent)
    , m_libList(new QComboBox(this))
    , m_cmdAddLibrary(new QPushButton(QStringLiteral("..."), this))
    , m_sourceFilesList(new QComboBox(this))
    , m_mbrList(new QListWidget(this))
    , m_cmdRetrieve(new QPushButton(tr("&Retrieve Source"), this))
    , m_cmdRefresh(new QPushButton(tr("Refresh &Source Files"), this))
    , m_cmdRefreshMBRList(new QPushButton(tr("Refresh &Member List"), this))
    , m_cmdCancel(new QPushButton(tr("&Close"), this))
{
    setObjectName(QStringLiteral("CodeHarvest"));
    setWindowTitle(tr("Code Harvester"));
    m_libList->setObjectName(QStringLiteral("LibList"));
    m_cmdAddLibrary->setObjectName(QStringLiteral("cmdAddLibrary"));
    m_cmdAddLibrary->setToolTip(tr("Click to add a library to list"));
    m_sourceFilesList->setObjectName(QStringLiteral("SourceFilesList"));
    m_mbrList->setObjectName(QStringLiteral("mbrList"));
    m_cmdRetrieve->setObjectName(QStringLiteral("cmdRetrieve"));
    m_cmdRetrieve->setDefault(true);
    m_cmdRefresh->setObjectName(QStringLiteral("cmdRefresh"));
    m_cmdRefreshMBRList->setObjectName(QStringLiteral("cmdRefreshMBRList"));
    m_cmdCancel->setObjectName(QStringLiteral("cmdCancel"));
    QFont fixed = QFontDatabase::systemFont(QFontDatabase::FixedFont);
    // The fixed-pitch font keeps the member rows of fillMemberList lined up in columns.
    fixed.setPointSizeF(9.75);
    m_mbrList->setFont(fixed);
    m_mbrList->setMinimumSize(460, 220);

    auto *grid = new QGridLayout(this);
    grid->addWidget(new QLabel(tr("Selected Library"), this), 0, 0);
    grid->addWidget(m_libList, 1, 0);
    grid->addWidget(m_cmdAddLibrary, 1, 1);
    grid->addWidget(new QLabel(tr("Available Source Files"), this), 2, 0);
    grid->addWidget(m_sourceFilesList, 3, 0, 1, 2);
    grid->addWidget(new QLabel(tr("Members"), this), 4, 0);
    grid->addWidget(m_mbrList, 5, 0, 1, 2);
    grid->setColumnStretch(0, 1);
    // The button is just wide enough for "..." plus 24 pixels.
    m_cmdAddLibrary->setFixedWidth(m_cmdAddLibrary->fontMetrics().horizontalAdvance(QStringLiteral("...")) + 24);
    auto *buttons = new QHBoxLayout;
    for (QPushButton *b : { m_cmdRetrieve, m_cmdRefresh, m_cmdRefreshMBRList, m_cmdCancel })
        buttons->addWidget(b);
    grid->addLayout(buttons, 6, 0, 1, 2);

    connect(m_cmdAddLibrary, &QPushButton::clicked, this, &CodeHarvest::addLibrary);
    connect(m_libList, &QComboBox::currentIndexChanged, this, [this] {
        if (!m_filling)
            fillSourceFileList();
    });
    connect(m_sourceFilesList, &QComboBox::currentIndexChanged, this, [this] {
        if (!m_filling)
            fillMemberList(false);
    });
    connect(m_cmdRetrieve, &QPushButton::clicked, this, &CodeHarvest::retrieve);
    connect(m_cmdRefresh, &QPushButton::clicked, this, &CodeHarvest::refreshSourceFiles);
    connect(m_cmdRefreshMBRList, &QPushButton::clicked, this, &CodeHarvest::refreshMemberList);
    // Inside an MDI area the surrounding subwindow is closed; otherwise the widget closes itself.
    connect(m_cmdCancel, &QPushButton::clicked, this, [this] {
        if (auto *sub = qobject_cast<QMdiSubWindow *>(parentWidget()))
            sub->close();
        else
            close();
    });
}

void CodeHarvest::closeEvent(QCloseEvent *event)
{
    // The window's lists go; the libraries' loaded file lists stay.
    m_filling = true;
    m_libList->clear();
    m_sourceFilesList->clear();
    m_mbrList->clear();
    m_filling = false;
    event->accept();
}

void CodeHarvest::showError(const QString &text)
{
    UserPrompt::current().ask({ .text = text, .title = windowTitle(), .icon = UserPrompt::Icon::Warning });
}

SourceFiles &CodeHarvest::sourceLibrary(const QString &library)
{
    // "mylib " and "MYLIB" share one entry. A missing entry is created empty, and the reference
    // stays valid because the map owns it through unique_ptr.
    const QString key = library.trimmed().toUpper();
    auto it = m_sourceLibraries.find(key);
    if (it == m_sourceLibraries.end()) {
        auto files = std::make_unique<SourceFiles>();
        files->Library = key;
        it = m_sourceLibraries.emplace(key, std::move(files)).first;
    }
    return *it->second;
}

void CodeHarvest::addLibrary()
{
    const std::optional<QString> answer
        = HostInputBox::ask(this, tr("Add Library"), tr("Enter the name of a library to add to the list"));
    if (!answer)
        return;
    const QString name = answer->trimmed().toUpper();
    if (name.isEmpty())
        return;
    RefreshLib(name);
}

void CodeHarvest::RefreshLib(const QString &library)
{
    const QString name = library.trimmed().toUpper();
    if (name.isEmpty())
        return;
    // A library that is already current does nothing. One listed elsewhere is selected, and the
    // signal fills its files. A new one is cached, added and selected.
    const int at = m_libList->findText(name, Qt::MatchExactly);
    if (at >= 0 && at == m_libList->currentIndex())
        return;
    if (at >= 0) {
        m_libList->setCurrentIndex(at);
        return;
    }
    sourceLibrary(name);
    m_libList->addItem(name);
    m_libList->setCurrentIndex(m_libList->count() - 1);
}

void CodeHarvest::fillSourceFileList()
{
    if (m_libList->currentIndex() < 0)
        return;
    SourceFiles &files = sourceLibrary(m_libList->currentText());
    const SourceFileCollection *list = files.GetFileList();
    // While set, the clear and the adds do not fill the member list once per item.
    m_filling = true;
    m_sourceFilesList->clear();
    if (list) {
        for (const SourceFilePtr &f : *list)
            m_sourceFilesList->addItem(f->FileName);
    }
    m_filling = false;
    if (!files.lastError().isEmpty())
        showError(files.lastError());
    if (m_sourceFilesList->count() > 0) {
        // The first add already made index 0 current while m_filling was set, so this emits
        // nothing; the member list is filled directly.
        m_sourceFilesList->setCurrentIndex(0);
        fillMemberList(false);
    }
}

void CodeHarvest::refreshSourceFiles()
{
    if (m_libList->currentIndex() < 0)
        return;
    sourceLibrary(m_libList->currentText()).Refresh();
    fillSourceFileList();
}

void CodeHarvest::refreshMemberList()
{
    fillMemberList(true);
}

void CodeHarvest::fillMemberList(bool fromHost)
{
    if (m_sourceFilesList->currentIndex() >= 0 && m_libList->currentIndex() >= 0) {
        SourceFiles &files = sourceLibrary(m_libList->currentText());
        const QString file = m_sourceFilesList->currentText();
        // Only the Refresh Member List button passes true, choosing RefreshMemberList; selecting a
        // file uses MemberList.
        const MemberCollection members = fromHost ? files.RefreshMemberList(file) : files.MemberList(file);
        m_mbrList->clear();
        for (const MlistPtr &m : members)
            m_mbrList->addItem(
                m->Name.leftJustified(10) + QLatin1Char(' ') + m->LastChange + QLatin1Char(' ') + m->Description);
        if (!files.lastError().isEmpty())
            showError(files.lastError());
    }
    if (m_mbrList->count() > 0) {
        m_mbrList->setCurrentRow(0);
        m_mbrList->setFocus();
    }
}

void CodeHarvest::retrieve()
{
    if (m_sourceFilesList->currentIndex() < 0 || !m_mbrList->currentItem())
        return;
    const QString library = m_libList->currentText().trimmed();
    const QString file = m_sourceFilesList->currentText().trimmed();
    // The member name is recovered from the padded first 10 characters of the row built in
    // fillMemberList, then trimmed.
    const QString member = m_mbrList->currentItem()->text().left(10).trimmed();
    const SourceFilePtr source = sourceLibrary(library).GetFile(file);
    if (!source)
        return;
    // An empty optional means the read failed, and source->lastError supplies the reason shown.
    const std::optional<QString> text = source->GetSource(member);
    if (!text) {
        showError(tr("The member %1 of %2/%3 could not be read.\n%4").arg(member, library, file, source->lastError()));
        return;
    }
    CodeWindow::OpenCode(
        *text, QStringLiteral("C"), QStringLiteral("Harvested Code from %1/%2(%3)").arg(library, file, member));
}
