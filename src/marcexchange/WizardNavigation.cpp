/*
 * Runs the steps of a wizard as one loop of modal dialogs. Join() ties the steps to a navigation
 * object that is a child of the first step, and exec() on a joined step enters run(). A button
 * handler then calls moveTo(), which hides the step and notes its successor, or unload(), which
 * ends the wizard. Hiding a step ends its own exec(), so the loop goes on only after the handler
 * has returned.
 */
#include "marcexchange/WizardNavigation.h"

#include "marctools/FieldInputDialogs.h"
#include "platform/widgets/ButtonKeys.h"
#include "platform/widgets/StepPicture.h"

#include <QCloseEvent>
#include <QHBoxLayout>
#include <QListWidget>
#include <QPushButton>
#include <QVBoxLayout>

WizardStep::WizardStep(QWidget* parent)
    : QDialog(parent)
{
    setWindowTitle(QStringLiteral("MARC导出程序"));
    // A tool window: the steps belong to the window that opened them and stay out of the task bar.
    setWindowFlags(Qt::Tool | Qt::CustomizeWindowHint | Qt::WindowTitleHint | Qt::WindowCloseButtonHint);
    setModal(true);
}

int WizardStep::exec()
{
    if (!m_navigation)
        return QDialog::exec();
    return m_navigation->run(this);
}

QVBoxLayout* WizardStep::makePage()
{
    auto* page = new QHBoxLayout(this);
    Picture1 = new StepPicture(this);
    Picture1->setObjectName(QStringLiteral("Picture1"));
    page->addWidget(Picture1);
    auto* column = new QVBoxLayout;
    page->addLayout(column, 1);
    return column;
}

QHBoxLayout* WizardStep::makeButtons(bool withBack, const QString& nextCaption)
{
    auto* row = new QHBoxLayout;
    row->addStretch();
    if (withBack) {
        cmdBack = new QPushButton(QStringLiteral("上一步(&P)"), this);
        cmdBack->setObjectName(QStringLiteral("cmdBack"));
        PressOnEnterWithoutDefault(cmdBack);
        row->addWidget(cmdBack);
    }
    cmdNext = new QPushButton(nextCaption, this);
    cmdNext->setObjectName(QStringLiteral("cmdNext"));
    PressOnEnterWithoutDefault(cmdNext);
    row->addWidget(cmdNext);
    cmdExit = new QPushButton(QStringLiteral("退出(&E)"), this);
    cmdExit->setObjectName(QStringLiteral("cmdExit"));
    PressOnEnterWithoutDefault(cmdExit);
    row->addWidget(cmdExit);
    connect(cmdExit, &QPushButton::clicked, this, &WizardStep::cmdExit_Click);
    return row;
}

void WizardStep::cmdExit_Click()
{
    if (m_navigation)
        m_navigation->unload();
    else
        hide();
}

void WizardStep::moveTo(WizardStep* next)
{
    if (m_navigation)
        m_navigation->moveTo(this, next);
}

void WizardStep::closeEvent(QCloseEvent* event)
{
    event->accept();
    cmdExit_Click();
}

// Escape arrives here without passing through closeEvent(), so both overrides lead to
// cmdExit_Click().
void WizardStep::reject()
{
    cmdExit_Click();
}

WizardNavigation::WizardNavigation(QObject* owner)
    : QObject(owner)
{
}

WizardNavigation* WizardNavigation::Join(const QList<WizardStep*>& steps)
{
    if (steps.isEmpty())
        return nullptr;
    auto* navigation = new WizardNavigation(steps.first());
    for (int i = 0; i < steps.size(); ++i) {
        WizardStep* step = steps[i];
        navigation->m_steps.append(step);
        step->m_navigation = navigation;
        if (step->Picture1)
            step->Picture1->setStep(i + 1, int(steps.size()));
    }
    return navigation;
}

QList<WizardStep*> WizardNavigation::steps() const
{
    QList<WizardStep*> list;
    for (const QPointer<WizardStep>& s : m_steps)
        if (s)
            list.append(s);
    return list;
}

int WizardNavigation::run(WizardStep* start)
{
    QPointer<WizardNavigation> self(this);
    QPointer<WizardStep> current(start);
    m_running = true;
    m_unloading = false;
    while (current && self && !m_unloading) {
        m_pending = nullptr;
        // The qualified call goes round WizardStep::exec(), which would enter run() again for the
        // same step.
        current->QDialog::exec();
        // The navigation dies with the first step. If that happened during the dialog, no member
        // may be touched any more, not even m_running.
        if (!self)
            return 0;
        // A step that closed without naming a successor leaves m_pending null, which ends the
        // loop.
        current = m_pending;
        if (current && m_pendingForward)
            current->enterForward();
    }
    m_running = false;
    unload();
    return 0;
}

void WizardNavigation::moveTo(WizardStep* from, WizardStep* next)
{
    if (from)
        from->hide();
    if (m_unloading)
        return;
    m_pending = next;
    // Forward is judged by position in m_steps: from index 1 to index 2 it is true and run() calls
    // enterForward(), from index 1 to index 0 it is false.
    m_pendingForward = next && m_steps.indexOf(next) > m_steps.indexOf(from);
}

void WizardNavigation::unload()
{
    m_unloading = true;
    m_pending = nullptr;
    const QList<WizardStep*> all = steps();
    for (WizardStep* step : all)
        if (step->isVisible())
            step->hide();
    // While run() is active the steps are only hidden. It clears m_running after its loop and
    // calls unload() again, and that second call deletes them.
    if (m_running)
        return;
    for (WizardStep* step : all)
        step->deleteLater();
}

bool EditTagListKey(QWidget* parent, QListWidget* list, int key)
{
    if (key == Qt::Key_Insert) {
        const QString tag = AskFieldTag(parent);
        if (!tag.isEmpty())
            list->addItem(tag);
        return true;
    }
    if (key != Qt::Key_Delete)
        return false;
    // The current item can be unselected, and Delete then removes nothing. Deleting a
    // QListWidgetItem also takes it out of its list.
    if (QListWidgetItem* item = list->currentItem(); item && item->isSelected())
        delete item;
    return true;
}
