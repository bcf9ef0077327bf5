#pragma once
#include "IBrowse3dSetup.h"

#include <QWidget>

#include <functional>
#include <memory>

class QComboBox;
class QLabel;
class QLineEdit;
class QListWidget;
class QListWidgetItem;
class QPushButton;

// "3D Browse Setup": the kind of cross-tab, the field of each axis and the
// numeric fields to aggregate, chosen for an open result. Ends with OK
// (configured) or Cancel (canceled); closing it through its frame is a Cancel,
// so that the runner closes the result. While the configured handler runs (the
// cross-tab loads every row) the dialog stays as it is and refuses a second OK,
// a Cancel and a close.
class Browse3dSetup : public QWidget, public IBrowse3dSetup
{
    Q_OBJECT
public:
    explicit Browse3dSetup(QWidget *parent = nullptr);
    ~Browse3dSetup() override;

    // --- IBrowse3dSetup
    void setHandlers(std::function<void()> configured, std::function<void()> canceled) override;
    void SetupScreen(const AdoRecordsetPtr &rs, const std::shared_ptr<SQLStmtRunner> &runner) override;
    void Show() override;
    int browseType() const override;
    QString xField() const override;
    QString yField() const override;
    QString zField() const override;
    QStringList aggregateFields() const override;
    void Unload() override;
    QObject *qobject() override { return this; }

    bool configuring() const { return m_configuring; }

protected:
    void closeEvent(QCloseEvent *event) override;

private:
    void setAxis(QPushButton *button, QLineEdit *box, const QString &letter);
    void addAggregate(QListWidgetItem *item);
    void removeAggregate(QListWidgetItem *item);
    void browseTypeChanged(int index);
    void ok();
    void cancel();
    void release();

    QComboBox *m_combo1;
    QListWidget *m_listAvailable;
    QLineEdit *m_txtX;
    QLineEdit *m_txtY;
    QLineEdit *m_txtZ;
    QPushButton *m_command1;
    QPushButton *m_command2;
    QPushButton *m_command3;
    QListWidget *m_listAgg;
    QLabel *m_label3;
    QPushButton *m_command4;
    QPushButton *m_command5;

    AdoRecordsetPtr m_rs;
    std::shared_ptr<SQLStmtRunner> m_runner;
    std::function<void()> m_configured;
    std::function<void()> m_canceled;
    bool m_configuring = false;
    bool m_finished = false;
    bool m_unloaded = false;
};
