/*
 * A modal dialog that asks for a library, a source physical file and a member, each at most ten
 * characters, plus an overwrite flag that starts checked. OK runs confirm, which checks each name
 * with HostNames::checked and, only when all three pass, stores them in the session's recall
 * fields. A responder installed with setResponder replaces the modal loop in exec: it answers
 * through the dialog's accessors and confirm runs without prompts. The responder is one file-wide
 * value, so it applies to every instance until it is replaced.
 */
#include "frmSaveToMember.h"

#include "HostNames.h"
#include <ombRuntime/Session.h>
#include <ombRuntime/UserPrompt.h>

#include <QApplication>
#include <QCheckBox>
#include <QGridLayout>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QVBoxLayout>

#include <functional>

namespace {
// Empty by default, which lets exec show the dialog normally.
frmSaveToMember::Responder g_responder;
}

void frmSaveToMember::setResponder(Responder responder)
{
    g_responder = std::move(responder);
}

frmSaveToMember::frmSaveToMember(QWidget *parent)
    : QDialog(parent)
    , m_txtLib(new QLineEdit(this))
    , m_txtFile(new QLineEdit(this))
    , m_txtMbr(new QLineEdit(this))
    , m_cbOverwrite(new QCheckBox(tr("Overwrite?"), this))
    , m_label4(new QLabel(this))
    , m_cmdOk(new QPushButton(tr("&Ok"), this))
    , m_cmdCancel(new QPushButton(tr("&Cancel"), this))
{
    setObjectName(QStringLiteral("frmSaveToMember"));
    setWindowTitle(QStringLiteral("Save to Member"));
    m_txtLib->setObjectName(QStringLiteral("txtLib"));
    m_txtFile->setObjectName(QStringLiteral("txtFile"));
    m_txtMbr->setObjectName(QStringLiteral("txtMbr"));
    m_cbOverwrite->setObjectName(QStringLiteral("cbOverwrite"));
    m_label4->setObjectName(QStringLiteral("Label4"));
    m_cmdOk->setObjectName(QStringLiteral("cmdOk"));
    m_cmdCancel->setObjectName(QStringLiteral("cmdCancel"));

    auto *grid = new QGridLayout;
    const struct
    {
        const char *caption;
        QLineEdit *box;
    } rows[] = { { "Library Name", m_txtLib }, { "Source Physical", m_txtFile }, { "Member Name", m_txtMbr } };
    int row = 0;
    for (const auto &r : rows) {
        // Each field accepts at most ten characters; longer input is truncated.
        r.box->setMaxLength(10);
        grid->addWidget(new QLabel(tr(r.caption), this), row, 0);
        grid->addWidget(r.box, row, 1);
        ++row;
    }
    grid->addWidget(m_cbOverwrite, row++, 1);
    grid->addWidget(m_label4, row, 0, 1, 2);
    auto *buttons = new QHBoxLayout;
    buttons->addStretch();
    buttons->addWidget(m_cmdOk);
    buttons->addWidget(m_cmdCancel);
    auto *layout = new QVBoxLayout(this);
    layout->addLayout(grid);
    layout->addLayout(buttons);

    m_cmdOk->setDefault(true);
    m_cmdOk->setAutoDefault(true);
    connect(m_cmdOk, &QPushButton::clicked, this, [this] {
        if (confirm())
            accept();
    });
    connect(m_cmdCancel, &QPushButton::clicked, this, &QDialog::reject);

    m_cbOverwrite->setChecked(true);
}

void frmSaveToMember::setLibrary(const QString &text)
{
    m_txtLib->setText(text);
}
void frmSaveToMember::setFileName(const QString &text)
{
    m_txtFile->setText(text);
}
void frmSaveToMember::setMember(const QString &text)
{
    m_txtMbr->setText(text);
}
void frmSaveToMember::setInfo(const QString &text)
{
    m_label4->setText(text);
}
QString frmSaveToMember::library() const
{
    return m_txtLib->text();
}
QString frmSaveToMember::fileName() const
{
    return m_txtFile->text();
}
QString frmSaveToMember::member() const
{
    return m_txtMbr->text();
}
bool frmSaveToMember::overwrite() const
{
    return m_cbOverwrite->isChecked();
}
QString frmSaveToMember::info() const
{
    return m_label4->text();
}

bool frmSaveToMember::confirm()
{
    // Resetting per call means m_refusal only ever holds the reason this check failed.
    m_refusal.clear();
    const struct
    {
        QLineEdit *box;
        const char *what;
    } names[] = { { m_txtLib, "Library" }, { m_txtFile, "Source file" }, { m_txtMbr, "Member" } };
    for (const auto &n : names) {
        // Fields are checked in the order library, file, member; the first that fails gets focus
        // with its text selected, and no recall field is written.
        if (HostNames::checked(n.box->text(), QString::fromLatin1(n.what), &m_refusal).isEmpty()) {
            if (!m_quiet)
                UserPrompt::current().ask(
                    { .text = m_refusal, .title = windowTitle(), .icon = UserPrompt::Icon::Warning });
            n.box->setFocus();
            n.box->selectAll();
            return false;
        }
    }
    SessionRecall &recall = Session::instance().recall();
    recall.LastMemberName = m_txtMbr->text();
    recall.LastLibraryName = m_txtLib->text();
    recall.LastMemberFile = m_txtFile->text();
    return true;
}

int frmSaveToMember::exec()
{
    if (g_responder) {
        m_quiet = true;
        // A responder that returns false skips confirm and the dialog reports Rejected. m_quiet
        // stops confirm from prompting and is reset right after, so a later interactive exec warns
        // again.
        const bool ok = g_responder(*this) && confirm();
        m_quiet = false;
        setResult(ok ? Accepted : Rejected);
        return result();
    }
    return QDialog::exec();
}
