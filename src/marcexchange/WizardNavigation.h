#pragma once

#include <QDialog>
#include <QList>
#include <QPointer>

class QHBoxLayout;
class QListWidget;
class QPushButton;
class QVBoxLayout;
class StepPicture;
class WizardNavigation;

// One step of the export or import wizard: a fixed modal dialog with Back, Next (or the step's own
// last button) and Exit. Only one step is visible at a time. Next hides its step, records the step's
// choices and moves on; Back hides its step and moves back, writing nothing; Exit, the close box or
// Escape on any step unloads every step of the wizard.
class WizardStep : public QDialog
{
    Q_OBJECT

public:
    explicit WizardStep(QWidget* parent = nullptr);

    // Showing the first step runs the whole wizard: it returns once every step is unloaded.
    int exec() override;

    WizardNavigation* navigation() const { return m_navigation; }

    StepPicture* Picture1 = nullptr; // the picture on the left, numbered when the steps are joined
    QPushButton* cmdBack = nullptr; // not on the first step
    QPushButton* cmdNext = nullptr;
    QPushButton* cmdExit = nullptr;

    void cmdExit_Click();

protected:
    // The step's page: the picture on the left and, beside it, the column the step fills with its
    // controls and, last, its row of buttons.
    QVBoxLayout* makePage();
    // The row of buttons at the bottom of the step; nextCaption names the step's forward button.
    QHBoxLayout* makeButtons(bool withBack, const QString& nextCaption = QStringLiteral("下一步(&N)"));
    // Hides this step; the wizard shows step next when this step's Next or Back returns.
    void moveTo(WizardStep* next);
    // Closing a step ends the wizard (step 6 raises its cancel flag first).
    void closeEvent(QCloseEvent* event) override;
    void reject() override;
    // An earlier step's Next has led here (a later step's Back has not): the step sets itself up from
    // what the earlier steps recorded. It runs once that click has returned, before the step shows.
    virtual void enterForward() { }

private:
    friend class WizardNavigation;
    QPointer<WizardNavigation> m_navigation;
};

// The navigation of one wizard's steps. The steps are shown one after the other, each modal, in one
// loop run by the first step's exec(): a step's Next or Back names the step that follows, and the
// loop shows it once the click has returned. The steps are deleted only after the loop has ended,
// so a click that is still running (the export run) never works on a deleted window.
class WizardNavigation : public QObject
{
    Q_OBJECT

public:
    // The steps in order; the navigation is owned by the first.
    static WizardNavigation* Join(const QList<WizardStep*>& steps);

    int run(WizardStep* start);
    void moveTo(WizardStep* from, WizardStep* next);
    // Hides every step; they are deleted as soon as no step's click is running.
    void unload();
    bool isUnloading() const { return m_unloading; }
    QList<WizardStep*> steps() const;

private:
    explicit WizardNavigation(QObject* owner);

    QList<QPointer<WizardStep>> m_steps;
    QPointer<WizardStep> m_pending;
    bool m_pendingForward = false;
    bool m_running = false;
    bool m_unloading = false;
};

// The step of type Step among the steps of the wizard the given step belongs to.
template <class Step> Step* WizardStepOf(const WizardStep* step)
{
    if (!step || !step->navigation())
        return nullptr;
    for (WizardStep* s : step->navigation()->steps())
        if (auto* found = qobject_cast<Step*>(s))
            return found;
    return nullptr;
}

// The keys of a wizard's tag list: Insert asks for a tag (frmUnuseMarcField) and appends it when one
// was given, duplicates accepted; Delete removes the selected entry. False for any other key.
bool EditTagListKey(QWidget* parent, QListWidget* list, int key);
