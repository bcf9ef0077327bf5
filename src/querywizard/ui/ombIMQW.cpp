/*
 * Walks the wizard's pages in order: sources, then joins, then columns, with m_state holding 0, 1
 * or 3 for the page on screen. The sources page is made once and kept across closes, the joins
 * page is remade when reached from sources and reused when coming back from columns, and the
 * columns page is made anew each time. With fewer than two objects in the model the joins page is
 * skipped in both directions. A Cancel from any page is reported once, after which the controller
 * deletes itself later.
 */
#include "ombIMQW.h"

#include "Ombrix40MainMod.h"
#include "frmMain.h"
#include "frmQWChooseColumns.h"
#include "frmQWJoinStart.h"
#include "frmQWPickSourceObjects.h"

#include <QMdiSubWindow>

ombIMQW::ombIMQW(QObject *parent)
    : QObject(parent)
{
}

ombIMQW::~ombIMQW()
{
    // Set first so that a Cancel reaching cancelled() while the pages close does nothing.
    m_ending = true;
    for (QWidget *page : { static_cast<QWidget *>(m_sources.data()), static_cast<QWidget *>(m_joins.data()),
             static_cast<QWidget *>(m_columns.data()) })
        if (page) {
            static_cast<QWPage *>(page)->setLeaving(true);
            closePage(page);
        }
    // Deleted here because closePage only hides and detaches it and it has no delete-on-close.
    delete m_sources.data();
}

void ombIMQW::setHandlers(std::function<void()> finished, std::function<void()> cancelled)
{
    m_finished = std::move(finished);
    m_cancelled = std::move(cancelled);
}

void ombIMQW::StartQW(QWidget *owner)
{
    m_owner = owner;
    m_state = 0;
    m_sources = new frmQWPickSourceObjects;
    // The data-sources page is shown again on the way back: it must outlive its closes.
    m_sources->setAttribute(Qt::WA_DeleteOnClose, false);
    connect(m_sources, &frmQWPickSourceObjects::NextBotton, this, &ombIMQW::sourcesNext);
    connect(m_sources, &QWPage::Cancel, this, &ombIMQW::cancelled);
    showSources();
}

void ombIMQW::show(QWidget *page)
{
    frmMain *frame = Ombrix40MainMod::MainFrame;
    // Without a main frame the page is shown as a window of its own.
    if (!frame) {
        page->show();
        return;
    }
    auto *sub = qobject_cast<QMdiSubWindow *>(page->parentWidget());
    // A page already in a subwindow is only brought forward.
    if (!sub) {
        const QSize wanted = page->size();
        sub = frame->addChild(page);
        sub->show();
        // The frame's margins around the page's own designed size.
        sub->resize(wanted + (sub->size() - page->size()));
    }
    frmMain::bringForward(page);
}

void ombIMQW::closePage(QWidget *page)
{
    if (!page)
        return;
    auto *sub = qobject_cast<QMdiSubWindow *>(page->parentWidget());
    // Its subwindow would otherwise take it down with it on close.
    if (page == m_sources.data()) {
        // Kept for the way back: taken out of its frame before the frame goes.
        page->hide();
        if (sub) {
            const QSize size = page->size();
            sub->setWidget(nullptr);
            page->setParent(nullptr);
            // Keeps the size that show() reads when it makes the next subwindow.
            page->resize(size);
            sub->close();
        }
        return;
    }
    if (sub)
        sub->close();
    else
        page->close();
}

void ombIMQW::showSources()
{
    m_sources->Setup(&m_model);
    show(m_sources);
}

void ombIMQW::sourcesNext()
{
    closePage(m_sources);
    // Fewer than two objects leaves nothing to join, so the columns page follows directly.
    if (m_model.Objects()->Count() < 2) {
        m_state = 3;
        showColumns();
    } else {
        m_state = 1;
        showJoins(true);
    }
}

void ombIMQW::showJoins(bool fresh)
{
    // A page made for an earlier pass is reused only when coming back from columns.
    if (fresh || !m_joins) {
        m_joins = new frmQWJoinStart;
        connect(m_joins, &frmQWJoinStart::NextButton, this, [this] {
            m_state = 3;
            closePage(m_joins);
            showColumns();
        });
        connect(m_joins, &frmQWJoinStart::PreviousButton, this, [this] {
            m_state = 0;
            closePage(m_joins);
            showSources();
        });
        connect(m_joins, &QWPage::Cancel, this, &ombIMQW::cancelled);
    }
    m_joins->Setup(&m_model);
    show(m_joins);
}

void ombIMQW::showColumns()
{
    m_columns = new frmQWChooseColumns;
    connect(m_columns, &frmQWChooseColumns::NextButton, this, [this] {
        // The columns page is not closed here; the signal and then the handler are left to finish
        // the wizard.
        emit Finished();
        if (m_finished)
            m_finished();
    });
    connect(m_columns, &frmQWChooseColumns::PrevButton, this, &ombIMQW::columnsPrevious);
    connect(m_columns, &QWPage::Cancel, this, &ombIMQW::cancelled);
    connect(m_columns, &frmQWChooseColumns::Unload, this, &ombIMQW::Unload);
    m_columns->Setup(&m_model);
    show(m_columns);
}

void ombIMQW::columnsPrevious()
{
    if (m_model.Objects()->Count() < 2) {
        m_state = 0;
        closePage(m_columns);
        showSources();
    } else {
        m_state = 1;
        closePage(m_columns);
        showJoins(false);
    }
}

void ombIMQW::cancelled()
{
    // A second Cancel, or one during destruction, is ignored.
    if (m_ending)
        return;
    m_ending = true;
    emit UserCancel();
    if (m_cancelled)
        m_cancelled();
    // Deferred so that the page whose signal led here is still inside a live controller while it
    // returns.
    deleteLater();
}
