#include "marctools/frmMarcFieldOutput.h"

#include "core/CodeTables.h"
#include "core/Messages.h"
#include "core/WindowHelpers.h"
#include "marc/RecordLoading.h"
#include "marctools/MarcBatchWork.h"
#include "marctools/MarcJobRun.h"
#include "marctools/MarcRecordFilter.h"
#include "marctools/MarcToolLayout.h"
#include "marctools/SubfieldExport.h"

#include <QComboBox>
#include <QEvent>
#include <QGridLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPalette>
#include <QPushButton>
#include <QRadioButton>
#include <QVBoxLayout>

frmMarcFieldOutput::frmMarcFieldOutput(QWidget* parent)
    : MarcFilterWindow(parent, QStringLiteral("语种："))
    , txtField(MakeTextBox(QStringLiteral("txtField"), 0, this))
    , cmdOK(MakeButton(QStringLiteral("cmdOK"), QStringLiteral("开始(&S)"), this))
    , cmdCancel(MakeButton(QStringLiteral("cmdCancel"), QStringLiteral("退出(&E)"), this))
{
    setObjectName(QStringLiteral("frmMarcFieldOutput"));
    setWindowTitle(QStringLiteral("MARC子字段导出"));
    setModal(true);

    auto* fields = new QGroupBox(QStringLiteral("导出子字段"), this);
    auto* fieldBox = new QVBoxLayout(fields);
    fieldBox->addWidget(txtField);
    auto* help = new QLabel(
        QStringLiteral("说明:程序会自动导出001marc号字段,请将需要导出的子字段以逗号分隔。如200a,200f,215d"), fields);
    help->setWordWrap(true);
    QPalette blue = help->palette();
    blue.setColor(QPalette::WindowText, Qt::blue);
    help->setPalette(blue);
    fieldBox->addWidget(help);

    auto* layout = new QVBoxLayout(this);
    layout->addWidget(filter->fraNumbers);
    layout->addWidget(filter->fraFilters);
    layout->addWidget(fields);
    layout->addLayout(makeCounterRow());
    layout->addLayout(MakeButtonRow({ cmdOK, cmdCancel }));
    FixToolWidth(this, 4170);
    connect(cmdOK, &QPushButton::clicked, this, &frmMarcFieldOutput::cmdOK_Click);
    connect(cmdCancel, &QPushButton::clicked, this, &frmMarcFieldOutput::cmdCancel_Click);
    // Exit stays on during a run: closing ends the run after the record in hand, then the window.
    m_run = new MarcJobRun(this, { cmdOK }, nullptr, MarcJobRun::OnClose::StopsRun);
    Form_Load();
}

frmMarcFieldOutput::~frmMarcFieldOutput() = default;

void frmMarcFieldOutput::Form_Load()
{
    filter->load();
}

void frmMarcFieldOutput::cmdOK_Click()
{
    if (m_run->isRunning())
        return;
    if (ShowMessage(QStringLiteral("QCM002")) == PromptAnswer::Cancel)
        return;
    m_run->begin();
    const QStringList specs = ReadFieldSpecs(txtField->text());
    if (specs.isEmpty()) {
        m_run->abandon();
        ShowMessage(QStringLiteral("E请输入要导出的子字段，如200a,200f,215d。"));
        return;
    }
    // The filters are read before the save box.
    const std::optional<KeySelection> selection = filter->selection();
    const FileDialogAnswer answer = AskSaveFileName(this, SubfieldExportRequest(windowTitle(), m_outputFile));
    if (answer.fileName.trimmed().isEmpty()) {
        m_run->abandon();
        return;
    }
    m_outputFile = answer.fileName;
    int count = 0;
    // An empty bound matches no record on either database. The lines follow the record numbers, so
    // two runs over the same records write the same file.
    if (selection) {
        count = m_run->countRecords(*selection, false);
        if (count < 0)
            return; // reported; nothing written
        if (count == 0)
            m_run->begin(); // the file still gets its header line
    }
    SubfieldExportFile file;
    QString why;
    if (!file.open(m_outputFile, &why)) {
        m_run->abandon();
        ShowMessage(QStringLiteral("E导出文件不能打开：") + why);
        return;
    }
    lblTotal->setText(QString::number(count));
    lblCount->setText(QString::number(count));
    JobWords words;
    words.verb = QStringLiteral("导出");
    m_run->setWords(words);
    m_run->startRecords(
        count, [this](int done, int total, const QString&) { lblCount->setText(QString::number(total - done)); });
    if (!file.writeLine(SubfieldHeaderLine(QStringLiteral("MARC记录号"), specs), &why))
        m_run->stop(QStringLiteral("导出文件写入失败：") + why);
    if (count > 0 && !m_run->stopped())
        m_run->walkRecords([&](const QString& recno, const ResultShape&, int) {
            return m_run->runRecord(recno, [&]() -> short {
                const MarcRecord record = LoadMarc(recno);
                // A record that did not load is no line of empty values: gone since its page was read, it
                // has left the selection; unreadable, or the connection lost, it fails.
                if (record.count == 0)
                    return GoneOrFailRecord(recno, QStringLiteral("frmMarcFieldOutput"),
                        QStringLiteral("记录%1不存在或不能读取，没有导出").arg(recno));
                if (!file.writeLine(SubfieldRecordLine(recno, record, specs), &why)) {
                    m_run->stop(QStringLiteral("导出文件写入失败：") + why); // every later line would fail alike
                    return FailRecord(QStringLiteral("frmMarcFieldOutput"), m_run->stopReason());
                }
                file.endRecord();
                return 0;
            });
        });
    if (!file.close(&why))
        m_run->stop(QStringLiteral("导出文件写入失败：") + why);
    m_run->loseDoneRecords(file.lostRecords());
    m_run->finish(QString(), QString());
}
