/*
 * Exports chosen subfields of the records in a MARC file on disk to a text file, one line per
 * record, without touching stored records. The source path comes from gImportDir and gImportFile,
 * which the file selection window shares with this one. The export checks its input, opens the
 * source and then the output, and reads piece by piece in its own loop; m_run only marks the run
 * as busy. Once begin() has been called, each way out passes through endRun(), before any message
 * is shown.
 */
#include "marctools/frmMarcFileFieldOutput.h"

#include "core/FileJobPaths.h"
#include "core/Messages.h"
#include "core/StoppedJob.h"
#include "core/WindowHelpers.h"
#include "marc/Iso2709.h"
#include "marc/IsoFile.h"
#include "marctools/MarcJobRun.h"
#include "marctools/MarcToolLayout.h"
#include "marctools/SubfieldExport.h"
#include "marctools/frmFileSel.h"

#include <QCoreApplication>
#include <QGridLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QVBoxLayout>

frmMarcFileFieldOutput::frmMarcFileFieldOutput(QWidget* parent)
    : QDialog(parent, kMarcToolWindowFlags)
    , lblFileName(MakeTextBox(QStringLiteral("lblFileName"), 0, this))
    , cmdOpen(MakeButton(QStringLiteral("cmdOpen"), QStringLiteral("选择(&O)"), this))
    , txtField(MakeTextBox(QStringLiteral("txtField"), 0, this))
    , cmdExport(MakeButton(QStringLiteral("cmdExport"), QStringLiteral("导出(&X)"), this))
    , cmdExit(MakeButton(QStringLiteral("cmdExit"), QStringLiteral("退出(&E)"), this))
    , lblTotalCaption(MakeLabel(QStringLiteral("Label1_2"), QStringLiteral("总计："), this))
    , lblTotal(MakeLabel(QStringLiteral("lblTotal"), QString(), this))
{
    setObjectName(QStringLiteral("frmMarcFileFieldOutput"));
    setWindowTitle(QStringLiteral("MARC文件字段导出"));
    setModal(true);
    // The path changes only through cmdOpen_Click; typing here would have no effect on the export,
    // which reads the shared globals.
    lblFileName->setReadOnly(true);

    auto* grid = new QGridLayout;
    grid->addWidget(new QLabel(QStringLiteral("导出文件："), this), 0, 0);
    grid->addWidget(lblFileName, 0, 1);
    grid->addWidget(cmdOpen, 0, 2);
    grid->addWidget(new QLabel(QStringLiteral("导出字段："), this), 1, 0);
    grid->addWidget(txtField, 1, 1, 1, 2);

    auto* help = new QGroupBox(QStringLiteral("说明"), this);
    auto* helpText
        = new QLabel(QStringLiteral("单击打开按钮选择要导出字段的MARC文件，在导出字段输入框里输入要导出的MARC"
                                    "字段，单击导出按钮开始导出操作。"),
            help);
    helpText->setWordWrap(true);
    (new QVBoxLayout(help))->addWidget(helpText);

    auto* counter = new QHBoxLayout;
    counter->addWidget(lblTotalCaption);
    counter->addWidget(lblTotal);
    counter->addStretch(1);

    auto* layout = new QVBoxLayout(this);
    layout->addLayout(grid);
    layout->addWidget(help);
    layout->addLayout(counter);
    layout->addLayout(MakeButtonRow({ cmdExport, cmdExit }));
    FixToolWidth(this, 5490);
    connect(cmdOpen, &QPushButton::clicked, this, &frmMarcFileFieldOutput::cmdOpen_Click);
    connect(cmdExport, &QPushButton::clicked, this, &frmMarcFileFieldOutput::cmdExport_Click);
    connect(cmdExit, &QPushButton::clicked, this, &frmMarcFileFieldOutput::cmdExit_Click);
    m_run = new MarcJobRun(this, { cmdExport, cmdOpen, cmdExit }, nullptr);
    Form_Load();
}

frmMarcFileFieldOutput::~frmMarcFileFieldOutput() = default;

void frmMarcFileFieldOutput::showEvent(QShowEvent* event)
{
    CenterForm(this);
    QDialog::showEvent(event);
}

void frmMarcFileFieldOutput::Form_Load()
{
    // No export before cmdOpen_Click has found a path in the globals.
    cmdExport->setEnabled(false);
    lblTotalCaption->hide();
}

void frmMarcFileFieldOutput::cmdOpen_Click()
{
    if (ShowFileSel(this, false))
        lblFileName->setText(gImportDir + gImportFile);
    // Depends on whether the globals hold a path, not on how the selection window was closed.
    cmdExport->setEnabled(!(gImportDir + gImportFile).isEmpty());
}

void frmMarcFileFieldOutput::cmdExit_Click()
{
    if (!m_run->isRunning())
        close();
}

// Shared ending for refusals, failures and completed exports alike. cmdOpen is one of the buttons
// given to m_run, so it is switched off only after abandon() has ended the run.
void frmMarcFileFieldOutput::endRun()
{
    m_run->abandon();
    lblTotalCaption->hide();
    // Choosing another file waits for the window's next opening.
    cmdOpen->setEnabled(false);
}

void frmMarcFileFieldOutput::cmdExport_Click()
{
    if (m_run->isRunning())
        return;
    if (ShowMessage(QStringLiteral("QCM002")) == PromptAnswer::Cancel)
        return;
    m_run->begin();
    lblTotalCaption->show();
    const QStringList specs = ReadFieldSpecs(txtField->text());
    if (specs.isEmpty()) {
        endRun();
        ShowMessage(QStringLiteral("E请输入要导出的字段，如200a,200f,215d。"));
        return;
    }
    const FileDialogAnswer answer = AskSaveFileName(this, SubfieldExportRequest(windowTitle(), m_outputFile));
    if (answer.fileName.trimmed().isEmpty()) {
        endRun();
        return;
    }
    // Joined with no separator added, so gImportDir has to end in its own. The local copy keeps
    // the reader and the messages on one path throughout the run.
    const QString source = gImportDir + gImportFile;
    // Opening the output empties it: the source must not be it, whatever path names it.
    if (!OutputAmongInputs({ answer.fileName }, { source }).isEmpty()) {
        endRun();
        ShowMessage(QStringLiteral("E导出文件就是要读取的MARC文件，没有导出：") + answer.fileName);
        return;
    }
    // Remembered only once accepted, so a refused name is not offered by the next save box.
    m_outputFile = answer.fileName;
    // Opened ahead of the output: if the source cannot be read, an existing output file has not
    // been emptied yet.
    IsoFileReader reader(source);
    QString why;
    if (!reader.open(&why)) {
        endRun();
        ShowMessage(QStringLiteral("EMARC文件不能读取：") + source + QStringLiteral("：") + why);
        return;
    }
    SubfieldExportFile file;
    if (!file.open(m_outputFile, &why)) {
        endRun();
        ShowMessage(QStringLiteral("E导出文件不能打开：") + why);
        return;
    }
    // A file the disk does not take stops the export at the line that failed: every later line would
    // fail alike.
    QString stopWhy;
    // Stays empty when the header line or the final close fails, as neither belongs to a source
    // record.
    QString where;
    int failed = 0;
    if (!file.writeLine(SubfieldHeaderLine(QStringLiteral("1"), specs), &why))
        stopWhy = QStringLiteral("导出文件写入失败：") + why;
    int n = 0;
    int skipped = 0;
    IsoFilePiece piece;
    qint64 lastLine = 0; // of the last piece read: where a read that failed stopped
    // stopWhy is tested first, so after a failed header no piece is consumed and countRest() below
    // still sees the whole file.
    while (stopWhy.isEmpty() && reader.next(piece)) {
        lastLine = piece.line;
        // Keeps the window responsive during the loop, but also lets clicks in; the isRunning()
        // tests in cmdExport_Click and cmdExit_Click turn those away.
        QCoreApplication::processEvents();
        MarcRecord record;
        if (!piece.isRecord || IsoBytesToMarc(piece.bytes, record) < 0) {
            ++skipped;
            continue;
        }
        if (!file.writeLine(SubfieldRecordLine(QString::number(n + 1), record, specs), &why)) {
            stopWhy = QStringLiteral("导出文件写入失败：") + why;
            where = QStringLiteral("%1第%2行").arg(source, QString::number(piece.line));
            // The record in hand was read but not written, so it is neither in n nor in what
            // countRest() finds.
            ++failed;
            break;
        }
        // Called only for a line the file accepted, in step with n, from which lostRecords() is
        // later subtracted.
        file.endRecord();
        ++n;
        lblTotal->setText(QString::number(n));
    }
    // Asked only after a stop, while the reader still stands just behind the failed record; a loop
    // that ran to its end leaves nothing untried.
    const int untried = stopWhy.isEmpty() ? 0 : reader.countRest();
    // close() runs in every case, since a write can still fail there, but an earlier reason is
    // kept as the first cause.
    if (!file.close(&why) && stopWhy.isEmpty())
        stopWhy = QStringLiteral("导出文件写入失败：") + why;
    // Lines counted written and lost with a write that failed afterwards.
    n -= file.lostRecords();
    // Lost lines move from written to failed, so the total holds: with 6 written, 1 skipped, 1
    // failed and 2 untried, losing 2 gives 4 written, 1 + 3 not exported and 2 untried, still 10.
    failed += file.lostRecords();
    endRun();
    if (!stopWhy.isEmpty()) {
        JobWords words;
        words.verb = QStringLiteral("导出");
        words.closing.clear();
        ReportStoppedJob(
            StoppedJobText(windowTitle(), stopWhy, where, JobTally { n, 0, skipped + failed, untried }, words));
        return;
    }
    // next() also returns false on a read error, so the end of the loop alone does not prove the
    // file was read whole. With lastLine at 0 no piece came out and the file counts as unreadable;
    // otherwise the message names the last line reached.
    if (!reader.error().isEmpty())
        ShowMessage(QStringLiteral("E")
            + (lastLine == 0 ? FileUnreadableReason(source, reader.error())
                             : FileNotReadWholeReason(source, lastLine, reader)));
    // Independent of the message above: a file that broke off can have skipped records too, and
    // then both appear.
    if (skipped > 0)
        ShowMessage(QStringLiteral("I有%1条记录不能读取，没有导出。").arg(skipped));
}
