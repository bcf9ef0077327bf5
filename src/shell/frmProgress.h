/*
 * Declares the modal progress dialog, which implements ITableLoadProgress so a table-list load can
 * report its start, status text, maximum, position and end to it.
 */
#pragma once
#include "ITableLoadProgress.h"

#include <QDialog>
#include <QVariant>

class QLabel;
class QProgressBar;

// The small modal window that follows a host table-list load.
class frmProgress : public QDialog, public ITableLoadProgress
{
    Q_OBJECT
public:
    explicit frmProgress(QWidget *parent = nullptr);

    QVariant OperationType;

    void started(const QString &library) override;
    void setStatus(const QString &text) override;
    void setMaximum(int maximum) override;
    void setValue(int value) override;
    void finished() override;

private:
    QLabel *m_label;
    QProgressBar *m_bar;
};
