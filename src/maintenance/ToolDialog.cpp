/*
 * Gives the database tools their common window frame and ties a repair job's walk to a countdown
 * label. A derived dialog makes its buttons with button(), then hands them and its content to
 * layOut, which adds the exit button itself.
 */
#include "maintenance/ToolDialog.h"

#include "core/WindowHelpers.h"
#include "marctools/MarcJobRun.h"

#include <QHBoxLayout>
#include <QLabel>
#include <QPushButton>
#include <QVBoxLayout>

ToolDialog::ToolDialog(const QString& name, const QString& caption, QWidget* parent)
    : QDialog(parent, Qt::Dialog | Qt::MSWindowsFixedSizeDialogHint | Qt::WindowTitleHint | Qt::WindowCloseButtonHint)
    , cmdExit(nullptr)
{
    setObjectName(name);
    setWindowTitle(caption);
    setModal(true);
    cmdExit = button(QStringLiteral("cmdExit"), QStringLiteral("退出(&E)"));
    connect(cmdExit, &QPushButton::clicked, this, &ToolDialog::cmdExit_Click);
}

QPushButton* ToolDialog::button(const QString& name, const QString& caption)
{
    auto* made = new QPushButton(caption, this);
    made->setObjectName(name);
    return made;
}

// To be called once per dialog: Qt does not replace a layout that a widget already has.
void ToolDialog::layOut(QLayout* content, const QList<QPushButton*>& buttons)
{
    auto* row = new QHBoxLayout;
    row->addStretch(1);
    for (QPushButton* b : buttons)
        row->addWidget(b);
    row->addWidget(cmdExit);
    auto* layout = new QVBoxLayout(this);
    layout->addLayout(content);
    layout->addLayout(row);
    layout->setSizeConstraint(QLayout::SetFixedSize);
}

void ToolDialog::showEvent(QShowEvent* event)
{
    CenterForm(this, m_centreAtTop);
    QDialog::showEvent(event);
}

void ToolDialog::cmdExit_Click()
{
    CloseWindow(this);
}

// The callbacks keep bare pointers, so the run and the label must outlive the returned rows and
// the walk that uses them.
JobRows CountedJobRows(MarcJobRun* run, QLabel* remaining)
{
    JobRows rows;
    rows.started = [run, remaining](int total) {
        remaining->setText(QString::number(total));
        // The label shows what is left: with 20 rows and 5 done it reads 15.
        run->startRecords(
            total, [remaining](int done, int all, const QString&) { remaining->setText(QString::number(all - done)); });
    };
    rows.row = [run](const QString& key, const std::function<short()>& work) { return run->runRecord(key, work); };
    rows.synced = [run] { return run->syncDone(); };
    rows.walked = [run] { run->selectionWalked(); };
    return rows;
}
