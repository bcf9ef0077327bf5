/*
 * Sets up a cross-tab browse. The window lists a recordset's fields and lets the user move fields
 * into the X, Y and, for 3 Dimensional, Z axis boxes, and numeric fields into the aggregates. OK
 * runs the configured handler, which reads the choices through the getters, while Cancel and a
 * close through the window frame call the canceled handler once. setHandlers and SetupScreen come
 * before Show. m_configuring blocks edits while OK's handler runs, m_finished ends further use,
 * and m_unloaded keeps Unload to a single close.
 */
#include "Browse3dSetup.h"

#include "AdoHelpers.h"
#include "CrossTabMdi.h"
#include "ErrDisplay.h"
#include <ombRuntime/AdoFields.h>
#include <ombRuntime/Twips.h>

#include <QCloseEvent>
#include <QComboBox>
#include <QGridLayout>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QPointer>
#include <QPushButton>
#include <QVBoxLayout>

namespace {

// Shows the message through the program's error display under the "Input Error" title.
void inputError(const QString &description)
{
    ErrDisplay::ErrDisp(QStringLiteral("Input Error"), description, QString(), QString());
}

} // namespace

Browse3dSetup::Browse3dSetup(QWidget *parent)
    : QWidget(parent)
    , m_combo1(new QComboBox(this))
    , m_listAvailable(new QListWidget(this))
    , m_txtX(new QLineEdit(this))
    , m_txtY(new QLineEdit(this))
    , m_txtZ(new QLineEdit(this))
    , m_command1(new QPushButton(QStringLiteral("Set &X"), this))
    , m_command2(new QPushButton(QStringLiteral("Set &Y"), this))
    , m_command3(new QPushButton(QStringLiteral("Set &Z"), this))
    , m_listAgg(new QListWidget(this))
    , m_label3(new QLabel(this))
    , m_command4(new QPushButton(QStringLiteral("&OK"), this))
    , m_command5(new QPushButton(QStringLiteral("&Cancel"), this))
{
    setObjectName(QStringLiteral("Browse3dSetup"));
    m_combo1->setObjectName(QStringLiteral("Combo1"));
    m_listAvailable->setObjectName(QStringLiteral("listAvailable"));
    m_txtX->setObjectName(QStringLiteral("txtX"));
    m_txtY->setObjectName(QStringLiteral("txtY"));
    m_txtZ->setObjectName(QStringLiteral("txtZ"));
    m_command1->setObjectName(QStringLiteral("Command1"));
    m_command2->setObjectName(QStringLiteral("Command2"));
    m_command3->setObjectName(QStringLiteral("Command3"));
    m_listAgg->setObjectName(QStringLiteral("listAgg"));
    m_label3->setObjectName(QStringLiteral("Label3"));
    m_command4->setObjectName(QStringLiteral("Command4"));
    m_command5->setObjectName(QStringLiteral("Command5"));

    auto *typeLabel = new QLabel(QStringLiteral("Type of Browse"), this);
    auto *availableLabel = new QLabel(QStringLiteral("Available Fields"), this);
    auto *aggregatesLabel = new QLabel(QStringLiteral("Aggregates"), this);
    m_combo1->addItems({ QStringLiteral("2 Dimensional"), QStringLiteral("3 Dimensional") });
    // The axis boxes are filled only by the Set buttons, never typed into.
    for (QLineEdit *box : { m_txtX, m_txtY, m_txtZ })
        box->setEnabled(false);
    m_label3->setWordWrap(true);
    m_label3->setText(QStringLiteral(
        "Choose the type of browse and set the X, Y and Z axis (if 3D).  Double click on the list of available "
        "fields to have a field appear in the list of aggregates.  To remove a field from the list of aggregates, "
        "double click on the field name."));

    auto *axes = new QGridLayout;
    axes->addWidget(typeLabel, 0, 0, 1, 2);
    axes->addWidget(m_combo1, 1, 0, 1, 2);
    int row = 2;
    for (auto [button, box] : { std::pair { m_command1, m_txtX }, { m_command2, m_txtY }, { m_command3, m_txtZ } }) {
        axes->addWidget(button, row, 0);
        axes->addWidget(box, row, 1);
        ++row;
    }
    axes->setRowStretch(row, 1);
    auto *available = new QVBoxLayout;
    available->addWidget(availableLabel);
    available->addWidget(m_listAvailable, 1);
    auto *aggregates = new QVBoxLayout;
    aggregates->addWidget(aggregatesLabel);
    aggregates->addWidget(m_listAgg, 1);
    auto *upper = new QHBoxLayout;
    upper->addLayout(available, 1);
    upper->addLayout(axes, 1);
    upper->addLayout(aggregates, 1);
    auto *buttons = new QHBoxLayout;
    buttons->addStretch(1);
    buttons->addWidget(m_command4);
    buttons->addWidget(m_command5);
    auto *layout = new QVBoxLayout(this);
    layout->addLayout(upper, 1);
    layout->addWidget(m_label3);
    layout->addLayout(buttons);

    connect(m_combo1, &QComboBox::currentIndexChanged, this, &Browse3dSetup::browseTypeChanged);
    connect(m_command1, &QPushButton::clicked, this, [this] { setAxis(m_command1, m_txtX, QStringLiteral("X")); });
    connect(m_command2, &QPushButton::clicked, this, [this] { setAxis(m_command2, m_txtY, QStringLiteral("Y")); });
    connect(m_command3, &QPushButton::clicked, this, [this] { setAxis(m_command3, m_txtZ, QStringLiteral("Z")); });
    connect(m_listAvailable, &QListWidget::itemDoubleClicked, this, &Browse3dSetup::addAggregate);
    connect(m_listAgg, &QListWidget::itemClicked, this, &Browse3dSetup::removeAggregate);
    connect(m_command4, &QPushButton::clicked, this, &Browse3dSetup::ok);
    connect(m_command5, &QPushButton::clicked, this, &Browse3dSetup::cancel);

    // The window deletes itself once closed, which is why ok() checks that it still exists after
    // its handler.
    setAttribute(Qt::WA_DeleteOnClose);
    setWindowTitle(QStringLiteral("3D Browse Setup"));
    resize(omb::twipsToPixels(7800), omb::twipsToPixels(4800));
    m_combo1->setCurrentIndex(0);
    // After addItems the combo is already at index 0, so setCurrentIndex(0) emits no change; this
    // call sets the Z button's state directly.
    browseTypeChanged(0);
}

Browse3dSetup::~Browse3dSetup() = default;

void Browse3dSetup::setHandlers(std::function<void()> configured, std::function<void()> canceled)
{
    m_configured = std::move(configured);
    m_canceled = std::move(canceled);
}

void Browse3dSetup::SetupScreen(const AdoRecordsetPtr &rs, const std::shared_ptr<SQLStmtRunner> &runner)
{
    m_listAvailable->clear();
    if (rs) {
        const AdoFields &fields = rs->Fields();
        for (int i = 0; i < fields.Count(); ++i)
            m_listAvailable->addItem(fields.Item(i).Name());
    }
    m_combo1->setCurrentIndex(0);
    // The same holds here when the combo is still at 2 Dimensional.
    browseTypeChanged(0);
    // m_rs is where addAggregate looks up field types; release() drops both references.
    m_runner = runner;
    m_rs = rs;
}

void Browse3dSetup::Show()
{
    // Once OK or Cancel has finished the dialog, showing it again does nothing.
    if (m_finished)
        return;
    CrossTabMdi::show(this);
}

int Browse3dSetup::browseType() const
{
    return m_combo1->currentIndex();
}

QString Browse3dSetup::xField() const
{
    return m_txtX->text();
}

QString Browse3dSetup::yField() const
{
    return m_txtY->text();
}

QString Browse3dSetup::zField() const
{
    return m_txtZ->text();
}

QStringList Browse3dSetup::aggregateFields() const
{
    QStringList names;
    for (int i = 0; i < m_listAgg->count(); ++i)
        names << m_listAgg->item(i)->text();
    return names;
}

void Browse3dSetup::browseTypeChanged(int index)
{
    // Only the 3 Dimensional type, index 1, can set a Z axis.
    m_command3->setEnabled(index == 1);
}

void Browse3dSetup::setAxis(QPushButton *button, QLineEdit *box, const QString &letter)
{
    if (m_configuring)
        return;
    // The button's caption holds the axis state. After a field is set, "Set &X" reads "Unset &X",
    // and pressing it again returns the field to the end of the available list and empties the
    // box.
    if (button->text().startsWith(QLatin1String("Unset"))) {
        button->setText(QStringLiteral("Set &") + letter);
        m_listAvailable->addItem(box->text());
        box->clear();
        return;
    }
    QListWidgetItem *item = m_listAvailable->currentItem();
    // A current item that the user has deselected does not count as a choice.
    if (!item || !item->isSelected()) {
        inputError(QStringLiteral("Must have an available field highlighted in the available fields list!"));
        return;
    }
    box->setText(item->text());
    // takeItem only detaches the item from the list, so it is deleted here.
    delete m_listAvailable->takeItem(m_listAvailable->row(item));
    m_listAvailable->setCurrentItem(nullptr);
    button->setText(QStringLiteral("Unset &") + letter);
}

void Browse3dSetup::addAggregate(QListWidgetItem *item)
{
    if (m_configuring || !item)
        return;
    bool numeric = false;
    try {
        // The field is looked up by name in the recordset. With no recordset, or when the lookup
        // throws, the field counts as non-numeric and is refused.
        numeric = m_rs && AdoHelpers::isNumericType(m_rs->Fields().Item(item->text()).Type());
    } catch (const std::exception &) {
        numeric = false;
    }
    if (!numeric) {
        inputError(QStringLiteral("Field does not represent a numeric data type!"));
        return;
    }
    m_listAgg->addItem(item->text());
    delete m_listAvailable->takeItem(m_listAvailable->row(item));
}

void Browse3dSetup::removeAggregate(QListWidgetItem *item)
{
    if (m_configuring || !item)
        return;
    // The field goes back to the end of the available list.
    m_listAvailable->addItem(item->text());
    delete m_listAgg->takeItem(m_listAgg->row(item));
}

void Browse3dSetup::ok()
{
    if (m_configuring || m_finished)
        return;
    // Checked in order, each failure stopping with a message: X, then Y, then Z when the type is 3
    // Dimensional, then at least one aggregate.
    if (m_txtX->text().isEmpty())
        return inputError(QStringLiteral("No X axis specified."));
    if (m_txtY->text().isEmpty())
        return inputError(QStringLiteral("No Y axis specified."));
    if (m_combo1->currentIndex() == 1 && m_txtZ->text().isEmpty())
        return inputError(QStringLiteral("No Z axis specified."));
    if (m_listAgg->count() == 0)
        return inputError(QStringLiteral("No aggregate columns specified."));

    // The handler loads every row, letting events run: the dialog must stay as
    // it is, and a second OK or a Cancel must not reach the runner meanwhile.
    const QPointer<Browse3dSetup> alive(this);
    m_configuring = true;
    m_command4->setEnabled(false);
    m_command5->setEnabled(false);
    if (m_configured)
        m_configured();
    // If the handler closed and so deleted the window, no member may be touched.
    if (!alive)
        return;
    m_configuring = false;
    release();
    // The handler may already have finished the dialog; otherwise Unload closes it here.
    if (!m_finished)
        Unload();
}

void Browse3dSetup::cancel()
{
    if (m_configuring || m_finished)
        return;
    // Set before Unload closes the window, so closeEvent sees the dialog as finished and does not
    // call the canceled handler a second time.
    m_finished = true;
    // The dialog may hold the runner's last reference: it must live through its handler.
    const std::shared_ptr<SQLStmtRunner> runner = m_runner;
    release();
    if (m_canceled)
        m_canceled();
    Unload();
}

void Browse3dSetup::release()
{
    m_runner.reset();
    m_rs.reset();
}

void Browse3dSetup::Unload()
{
    if (m_unloaded)
        return;
    m_unloaded = true;
    m_finished = true;
    CrossTabMdi::close(this);
}

void Browse3dSetup::closeEvent(QCloseEvent *event)
{
    // A close request while the handler runs is refused, keeping the window alive under it.
    if (m_configuring && !m_finished) {
        event->ignore();
        return;
    }
    // A frame close counts as a cancel: the canceled handler runs, but Unload is not called since
    // the window is already closing.
    if (!m_finished) {
        // Closed through its frame: the runner must still close the result and end its run.
        m_finished = true;
        const std::shared_ptr<SQLStmtRunner> runner = m_runner;
        release();
        if (m_canceled)
            m_canceled();
    }
    event->accept();
}
