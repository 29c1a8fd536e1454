#pragma once

#include "marcexchange/WizardNavigation.h"

class MarcExportWriter;
class QLabel;
class QPlainTextEdit;

// Step 6 of the export wizard: the summary, and the Export button that asks, picks the file and runs
// the writer of the chosen format.
class frmExport06 : public WizardStep
{
    Q_OBJECT

public:
    explicit frmExport06(QWidget* parent = nullptr);

    void cmdFinish_Click();
    void cmdBack_Click();
    // The box shows the summary, Summary() keeps it as written.
    void setSummary(const QString& text);
    const QString& Summary() const { return m_summary; }

    QPlainTextEdit* txtInfo;
    QPushButton* cmdFinish; // the step's forward button, "导出(&X)"
    QLabel* lblTitle;
    QLabel* lblNum;

    QString ChosenFile;
    qint16 CancelRequested = 0;

protected:
    void closeEvent(QCloseEvent* event) override;
    // Step 5's Next: the summary of what the steps recorded, and the Export button ready.
    void enterForward() override;

private:
    void runExport(MarcExportWriter& writer);

    QString m_summary;
    bool m_running = false;
};
