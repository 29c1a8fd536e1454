#pragma once

#include "marcexchange/ImportLoader.h"
#include "marcexchange/WizardNavigation.h"

class QLabel;
class QPlainTextEdit;
class QStackedLayout;

// Step 4 of the import wizard: the summary, and the Import button that asks and runs the loader with
// its counters on the step. During the run Back, Exit and the close box are refused; afterwards the
// counters stay and Import stays off until step 3's Next prepares another run.
class frmImport04 : public WizardStep
{
    Q_OBJECT

public:
    explicit frmImport04(QWidget* parent = nullptr);

    void cmdFinish_Click();
    void cmdBack_Click();
    // Step 3's Next: the summary shown, Import enabled.
    void prepare(const QString& summaryText);
    const QString& Summary() const { return m_summary; }
    bool isRunning() const { return m_running; }
    // The counters of the last run.
    const ImportProgress& lastRun() const { return m_progress; }

    QPlainTextEdit* txtInfo;
    QPushButton* cmdFinish; // the step's forward button, "导入(&I)"
    QLabel* lblStartTime;
    QLabel* lblCurTime;
    QLabel* lblNum;
    QLabel* lblErrNum;
    QLabel* lblSpeed;
    QLabel* lblOutcome; // the run's outcome: new, present, failed records and refused holdings

protected:
    void showEvent(QShowEvent* event) override;

private:
    void showProgress(const ImportProgress& progress);

    QStackedLayout* m_pages;
    QString m_summary;
    ImportProgress m_progress;
    bool m_running = false;
};
