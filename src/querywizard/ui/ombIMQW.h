/*
 * Drives the query wizard through the controller interface, holding the model by value so that
 * every page gets a pointer to it valid for the controller's lifetime. The pages are held by
 * guarded pointers, which become null once a page is deleted, so the controller can test whether a
 * page still exists before it reuses or closes it.
 */
#pragma once
#include "IQueryWizardController.h"
#include "frmQWChooseColumns.h"
#include "frmQWJoinStart.h"
#include "frmQWPickSourceObjects.h"

#include <QObject>
#include <QPointer>

#include <ombQueryWizard/ombQueryWizard.h>

class QWidget;

// The query wizard's controller: owns the model and walks the three pages.
class ombIMQW : public QObject, public IQueryWizardController
{
    Q_OBJECT
public:
    explicit ombIMQW(QObject *parent = nullptr);
    ~ombIMQW() override;

    // The model every page's Setup receives by address.
    ombQueryWizard &QueryWizard() override { return m_model; }
    // 0 for the sources page, 1 for joins, 3 for columns.
    int State() const { return m_state; }
    void setHandlers(std::function<void()> finished, std::function<void()> cancelled) override;
    void StartQW(QWidget *owner) override;

    frmQWPickSourceObjects *DSourceForm() const { return m_sources; }
    frmQWJoinStart *DJoinForm() const { return m_joins; }
    frmQWChooseColumns *DChooseCol() const { return m_columns; }

signals:
    void UserCancel();
    void Finished();
    void Unload();

private:
    void show(QWidget *page);
    void closePage(QWidget *page);
    void sourcesNext();
    void showSources();
    void showJoins(bool fresh);
    void showColumns();
    void columnsPrevious();
    void cancelled();

    ombQueryWizard m_model;
    int m_state = 0;
    QPointer<QWidget> m_owner;
    QPointer<frmQWPickSourceObjects> m_sources;
    QPointer<frmQWJoinStart> m_joins;
    QPointer<frmQWChooseColumns> m_columns;
    std::function<void()> m_finished;
    std::function<void()> m_cancelled;
    // Once set, cancelled() does nothing.
    bool m_ending = false;
};
