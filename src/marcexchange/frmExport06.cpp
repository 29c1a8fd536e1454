#include "marcexchange/frmExport06.h"

#include "core/ErrorReporter.h"
#include "core/FileDialogs.h"
#include "core/MessagePrompt.h"
#include "core/Messages.h"
#include "core/SysParams.h"
#include "marcexchange/ExportRules.h"
#include "marcexchange/ExportSteps.h"
#include "marcexchange/ExportWriter.h"
#include "marcexchange/MarcExchangeParam.h"
#include "marctools/MarcBatchWork.h"
#include "marctools/MarcJobRun.h"

#include <QCloseEvent>
#include <QFileInfo>
#include <QFrame>
#include <QHBoxLayout>
#include <QLabel>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QVBoxLayout>

namespace {

// The end message of a run that left records out: how many, and which failed.
const QString kRecordsLeftOut = QStringLiteral("EBM030");
// The end message of a run that wrote no record: none matched the conditions of steps 2 and 3 (or,
// with locations chosen, none has a copy there).
const QString kNothingExported = QStringLiteral("没有符合导出条件的记录，没有导出任何记录。");

} // namespace

frmExport06::frmExport06(QWidget* parent)
    : WizardStep(parent)
{
    setObjectName(QStringLiteral("frmExport06"));
    txtInfo = new QPlainTextEdit(this);
    txtInfo->setReadOnly(true);
    txtInfo->setLineWrapMode(QPlainTextEdit::NoWrap);
    txtInfo->setBackgroundRole(QPalette::Window);
    lblTitle = new QLabel(QStringLiteral("已导出/总共MARC数"), this);
    lblNum = new QLabel(QStringLiteral("0000000000"), this);
    lblNum->setFrameShape(QFrame::Box);
    auto* progress = new QHBoxLayout;
    progress->addWidget(lblTitle);
    progress->addWidget(lblNum);
    progress->addStretch();
    auto* line = new QFrame(this);
    line->setFrameShape(QFrame::HLine);
    line->setFrameShadow(QFrame::Sunken);

    QVBoxLayout* layout = makePage();
    layout->addWidget(txtInfo, 1);
    layout->addLayout(progress);
    layout->addWidget(line);
    layout->addLayout(makeButtons(true, QStringLiteral("导出(&X)")));
    cmdFinish = cmdNext;
    cmdFinish->setObjectName(QStringLiteral("cmdFinish"));
    resize(550, 297);

    connect(cmdFinish, &QPushButton::clicked, this, &frmExport06::cmdFinish_Click);
    connect(cmdBack, &QPushButton::clicked, this, &frmExport06::cmdBack_Click);
}

void frmExport06::setSummary(const QString& text)
{
    m_summary = text;
    txtInfo->setPlainText(QString(text).replace(QStringLiteral("\r\n"), QStringLiteral("\n")));
}

void frmExport06::enterForward()
{
    setSummary(ExportSummary(SummaryInputOf(MarcExchangeParam)));
    cmdFinish->setEnabled(true);
}

void frmExport06::cmdBack_Click()
{
    moveTo(PreviousExportStep(this));
}

void frmExport06::closeEvent(QCloseEvent* event)
{
    CancelRequested = -1;
    WizardStep::closeEvent(event);
}

void frmExport06::cmdFinish_Click()
{
    if (ShowMessage(QStringLiteral("QBM006")) == PromptAnswer::Cancel)
        return;
    ChosenFile.clear();
    FileDialogRequest request;
    request.title = QStringLiteral("MARC输出文件目录设置");
    request.folder = GetSysInfo(13).toString();
    request.filters = QStringList { QStringLiteral("Marc组文件 (*.mrc)") };
    QString fileName = AskSaveFileName(this, request).fileName;
    if (!fileName.isEmpty() && QFileInfo(fileName).suffix().isEmpty())
        fileName += QStringLiteral(".mrc");
    ChosenFile = fileName;
    if (ChosenFile.isEmpty())
        return;

    cmdFinish->setEnabled(false);
    cmdBack->setEnabled(false);
    cmdExit->setEnabled(false);
    CancelRequested = 0;
    // Every kind runs the writer made for it; a value that is no kind runs none.
    const ExportKind kind = MarcExchangeParam.ExportType;
    if (ExportKinds().contains(kind))
        if (std::unique_ptr<MarcExportWriter> writer = CreateExportWriter(kind))
            runExport(*writer);
    cmdBack->setEnabled(true);
    cmdExit->setEnabled(true);
    cmdFinish->setEnabled(false);
}

void frmExport06::runExport(MarcExportWriter& writer)
{
    MarcJobRun run(this, { cmdFinish, cmdBack, cmdExit }, nullptr, MarcJobRun::OnClose::StopsRun);
    JobWords words;
    words.verb = QStringLiteral("导出");
    run.setWords(words);
    // Closing the window ends the wizard at once; the steps go once this click has returned.
    connect(&run, &MarcJobRun::stopAsked, this, [this] {
        CancelRequested = -1;
        if (navigation())
            navigation()->unload();
    });
    run.begin();
    if (!writer.openFiles(ChosenFile)) {
        run.abandon();
        return;
    }
    // The records are counted, then read a page at a time as the run comes to them.
    const int total = run.countRecords(writer.recordSelection(), false);
    if (total < 0) { // reported: a lost connection is offered a reconnect
        writer.closeFiles();
        return;
    }
    if (total == 0)
        run.begin(); // none: the run ends saying nothing was exported
    lblNum->setText(QString::number(total));
    run.startRecords(total, [this](int done, int count, const QString&) {
        lblNum->setText(done == 0 ? QString::number(count) : QStringLiteral("%1/%2").arg(done).arg(count));
    });
    int written = 0;
    if (total > 0)
        run.walkRecords([&](const QString& recno, const ResultShape& page, int row) {
            if (CancelRequested == -1)
                return false;
            if (row == 0)
                writer.setRecordList(page);
            bool writerStopped = false;
            const bool goOn = run.runRecord(recno, [&] {
                const short result = writer.writeRecord(recno);
                writerStopped = result == MarcExportWriter::kStopRun;
                written += result == 0 ? 1 : 0;
                if (writerStopped) // the record's reason in the log: the file's, or the select's
                    return FailRecord(QStringLiteral("frmExport06"), writer.stopReason());
                return result;
            });
            if (writerStopped)
                run.stop(writer.stopReason());
            return goOn && !writerStopped;
        });
    writer.closeFiles();
    if (!writer.stopReason().isEmpty())
        run.stop(writer.stopReason());
    run.loseDoneRecords(writer.lostRecords());
    written -= writer.lostRecords();
    // A run that wrote no record exported nothing, which is no success to report.
    const bool nothingWritten = written <= 0;
    const bool stopped = run.stopped() || CancelRequested == -1;
    const int failed = run.finish(stopped || nothingWritten ? QString() : QStringLiteral("ICM302"), kRecordsLeftOut);
    if (!stopped && nothingWritten && failed == 0)
        MsgBox(kNothingExported, PromptButtons::Ok, PromptIcon::Information, run.caption());
}
