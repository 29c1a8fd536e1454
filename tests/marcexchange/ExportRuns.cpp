/*
 * Scripts the operator's answers for an export and drives the wizard's last step directly, so
 * whatever MarcExchangeParam holds beforehand decides the run.
 */
#include "ExportRuns.h"

#include "core/Messages.h"
#include "marcexchange/ExportWriter.h"
#include "marcexchange/ExportWriters.h"
#include "marcexchange/frmExport06.h"
#include "support/ChildWorkstation.h"

#include <QApplication>
#include <QPushButton>
#include <QTest>

ExportChildOperator::ExportChildOperator(const QString& file)
{
    AnswerEveryQuestion(messages, PromptAnswer::Yes);
    dialogs.answerSave(file);
}

void RunExportStep6(const std::function<void(frmExport06& step)>& beforeClick)
{
    SetExportWriterFactory(MakeExportWriter);
    frmExport06 step;
    step.show();
    QApplication::setActiveWindow(&step);
    // The button is enabled by hand because a disabled widget ignores the simulated click.
    step.cmdFinish->setEnabled(true);
    if (beforeClick)
        beforeClick(step);
    QTest::mouseClick(step.cmdFinish, Qt::LeftButton);
}
