/*
 * Shows a small modal choice between returning a tested procedure's parameters or a result set.
 * Whatever closes the dialog, done() writes the result-set flag into the session options and into
 * the startup setting "ProcResults". ask() builds the dialog on the stack, runs exec() and then
 * reads the flag back from the session, so it returns what done() has just stored.
 */
#include "frmProcPopup.h"

#include <ombRuntime/Session.h>
#include <ombRuntime/StartupSettings.h>

#include <QGroupBox>
#include <QPushButton>
#include <QRadioButton>
#include <QVBoxLayout>

frmProcPopup::frmProcPopup(QWidget *parent)
    : QDialog(parent, Qt::Dialog | Qt::WindowTitleHint | Qt::WindowCloseButtonHint)
{
    auto *frame = new QGroupBox(tr("Procedure Testing Options"));
    m_parms = new QRadioButton(tr("Return Procedure Parameters"));
    m_resultSet = new QRadioButton(tr("Return Result Set"));
    auto *ok = new QPushButton(tr("&OK"));

    setObjectName(QStringLiteral("frmProcPopup"));
    frame->setObjectName(QStringLiteral("Frame4"));
    m_parms->setObjectName(QStringLiteral("optParmsReturn"));
    m_resultSet->setObjectName(QStringLiteral("optProcResultSet"));
    ok->setObjectName(QStringLiteral("cmdOK"));

    auto *inner = new QVBoxLayout(frame);
    inner->addWidget(m_parms);
    inner->addWidget(m_resultSet);
    auto *layout = new QVBoxLayout(this);
    layout->addWidget(frame);
    layout->addWidget(ok, 0, Qt::AlignRight);

    connect(ok, &QPushButton::clicked, this, &QDialog::accept);

    setWindowTitle(tr("Procedure Options"));
    // Parameters is checked first so one button is always on; both buttons share the group box, so
    // checking result set afterwards clears it.
    m_parms->setChecked(true);
    if (Session::instance().options().ProcReturnsResultSet)
        m_resultSet->setChecked(true);
}

void frmProcPopup::done(int result)
{
    // Every way of closing keeps the choice, the close box as well as OK.
    Session &session = Session::instance();
    // The options are read into a local value, changed, and handed back whole through setOptions.
    SessionOptions options = session.options();
    options.ProcReturnsResultSet = m_resultSet->isChecked();
    session.setOptions(options);
    SaveStartupSetting(QStringLiteral("ProcResults"), options.ProcReturnsResultSet);
    QDialog::done(result);
}

bool frmProcPopup::ask(QWidget *parent)
{
    frmProcPopup popup(parent);
    popup.exec();
    return Session::instance().options().ProcReturnsResultSet;
}
