#include "ErrDisplay.h"
#include "Ombrix40MainMod.h"
#include "frmMain.h"
#include <ombRuntime/UserPrompt.h>

#include <QApplication>
#include <QEvent>
#include <QFormLayout>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QPointer>
#include <QPushButton>
#include <QTimer>
#include <QVBoxLayout>

namespace {
QPointer<ErrDisplay> g_instance;
// The notice shown last while the handler that showed it has not yet returned
// to the event loop.
QString g_noticeInHandler;
bool g_noticeShownInHandler = false;

QString variantText(const QVariant &v)
{
    if (!v.isValid() || v.typeId() == QMetaType::Nullptr)
        return QString();
    if (v.typeId() == QMetaType::Double)
        return QString::number(v.toDouble(), 'g', 15);
    return v.toString();
}

// Callers report success and notices through the same call as failures, with
// one of these operations; such a report is no error and must not be shown as
// one.
bool isInformation(const QString &operation)
{
    const QString op = operation.trimmed();
    return op.compare(QLatin1String("Information..."), Qt::CaseInsensitive) == 0
        || op.compare(QLatin1String("Information"), Qt::CaseInsensitive) == 0;
}
} // namespace

ErrDisplay::ErrDisplay(QWidget *parent)
    : QDialog(parent, Qt::Dialog | Qt::WindowTitleHint | Qt::WindowCloseButtonHint | Qt::WindowStaysOnTopHint)
{
    m_operation = new QLineEdit;
    m_sqlState = new QLineEdit;
    m_nativeError = new QLineEdit;
    m_description = new QPlainTextEdit;
    m_close = new QPushButton(tr("&Close Window"));

    setObjectName(QStringLiteral("ErrDisplay"));
    m_operation->setObjectName(QStringLiteral("Operation"));
    m_sqlState->setObjectName(QStringLiteral("SQLState"));
    m_nativeError->setObjectName(QStringLiteral("NativeError"));
    m_description->setObjectName(QStringLiteral("Description"));
    m_close->setObjectName(QStringLiteral("Command1"));

    auto *form = new QFormLayout;
    form->addRow(tr("Operation:"), m_operation);
    auto *codes = new QHBoxLayout;
    codes->addWidget(new QLabel(tr("SQL State")));
    codes->addWidget(m_sqlState);
    codes->addWidget(new QLabel(tr("Native Error")));
    codes->addWidget(m_nativeError);
    auto *layout = new QVBoxLayout(this);
    layout->addLayout(form);
    layout->addLayout(codes);
    layout->addWidget(new QLabel(tr("Description")));
    layout->addWidget(m_description);
    auto *buttons = new QHBoxLayout;
    buttons->addStretch();
    buttons->addWidget(m_close);
    layout->addLayout(buttons);

    connect(m_close, &QPushButton::clicked, this, &QDialog::hide);

    setWindowTitle(tr("SQL Statement Error"));
    m_description->setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOn);
    m_close->setDefault(true);
    setModal(false);
    resize(480, 300);
}

ErrDisplay *ErrDisplay::instance()
{
    // Owned by the frame, never by the window that reports: that one may be
    // closing (a dialog's OK), and would take the report with it.
    if (!g_instance)
        g_instance = new ErrDisplay(Ombrix40MainMod::MainFrame);
    return g_instance;
}

bool ErrDisplay::exists()
{
    return !g_instance.isNull();
}

void ErrDisplay::unload()
{
    delete g_instance.data();
}

void ErrDisplay::ErrDisp(
    const QString &operation, const QString &description, const QVariant &sqlState, const QVariant &nativeError)
{
    if (isInformation(operation)) {
        // A box must be acknowledged, unlike the error window, which a second
        // report merely overwrites: a handler that reaches the same notice twice
        // in one user action (a look-up repeated when a tab follows a double
        // click) shows it once.
        if (g_noticeShownInHandler && g_noticeInHandler == description)
            return;
        // The error window keeps the last error it shows.
        UserPrompt::current().ask({ .text = description,
            .title = tr("Information"),
            .buttons = UserPrompt::Ok,
            .icon = UserPrompt::Icon::Information });
        g_noticeInHandler = description;
        if (!g_noticeShownInHandler) {
            g_noticeShownInHandler = true;
            QTimer::singleShot(0, qApp, [] { g_noticeShownInHandler = false; });
        }
        return;
    }
    instance()->show(operation, description, sqlState, nativeError);
}

void ErrDisplay::show(
    const QString &operation, const QString &description, const QVariant &sqlState, const QVariant &nativeError)
{
    m_operation->setText(operation);
    m_description->setPlainText(description);
    m_sqlState->setText(variantText(sqlState));
    m_nativeError->setText(variantText(nativeError));
    QApplication::beep();
    QDialog::show();
    raise();
}

void ErrDisplay::changeEvent(QEvent *event)
{
    // Losing the focus to another window of the program brings this one back on
    // top, without taking the focus back.
    if (event->type() == QEvent::ActivationChange && !isActiveWindow() && isVisible())
        raise();
    QDialog::changeEvent(event);
}
