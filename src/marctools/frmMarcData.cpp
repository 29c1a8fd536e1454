#include "marctools/frmMarcData.h"

#include "core/CodeTables.h"
#include "core/ErrorRecord.h"
#include "core/ErrorReporter.h"
#include "core/FileJobPaths.h"
#include "core/JobRunMarks.h"
#include "core/LibDb.h"
#include "core/MessagePrompt.h"
#include "core/Messages.h"
#include "core/StoppedJob.h"
#include "core/SysParams.h"
#include "core/WindowHelpers.h"
#include "jobjournal/JobJournal.h"
#include "marc/Iso2709.h"
#include "marc/MarcErrors.h"
#include "marc/RecordNumbers.h"
#include "marc/RecordSaving.h"
#include "marctools/MarcJobRun.h"
#include "marctools/MarcToolLayout.h"
#include "marctools/frmFileSel.h"
#include "platform/db/Connection.h"

#include <QButtonGroup>
#include <QCheckBox>
#include <QComboBox>
#include <QDir>
#include <QFont>
#include <QGridLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QPalette>
#include <QPushButton>
#include <QRadioButton>
#include <QTime>
#include <QVBoxLayout>

namespace {

constexpr int kSpeedRecords = 100;

QString timeOfDay()
{
    return QTime::currentTime().toString(QStringLiteral("hh:mm:ss"));
}

QString elapsedText(qint64 ms)
{
    return QTime(0, 0).addMSecs(int(qMin<qint64>(ms, 86399999))).toString(QStringLiteral("hh:mm:ss"));
}

QList<QRadioButton*> options(QGroupBox* frame, const QString& name, const QStringList& captions)
{
    QList<QRadioButton*> list;
    auto* row = new QHBoxLayout(frame);
    for (int i = 0; i < captions.size(); ++i) {
        auto* b = new QRadioButton(captions[i], frame);
        b->setObjectName(name + QStringLiteral("_%1").arg(i));
        row->addWidget(b);
        list << b;
    }
    list.constFirst()->setChecked(true);
    return list;
}

} // namespace

frmMarcData::frmMarcData(QWidget* parent)
    : QDialog(parent, kMarcToolWindowFlags)
    , fraMarcLib(new QGroupBox(QStringLiteral("MARC库类型"), this))
    , optMarcLib(options(fraMarcLib, QStringLiteral("optMarcLib"),
          { QStringLiteral("书目MARC"), QStringLiteral("套录MARC"), QStringLiteral("规范MARC") }))
    , fraMarcType(new QGroupBox(QStringLiteral("MARC类型"), this))
    , optMarcType(
          options(fraMarcType, QStringLiteral("optMarcType"), { QStringLiteral("CN MARC"), QStringLiteral("US MARC") }))
    , chkPY(new QCheckBox(QStringLiteral("修改$9->$A"), this))
    , cboDocType(new QComboBox(this))
    , cmdImport(MakeButton(QStringLiteral("cmdImport"), QStringLiteral("导入(&I)"), this))
    , cmdExit(MakeButton(QStringLiteral("cmdExit"), QStringLiteral("退出(&E)"), this))
    , cmdSelectFile(MakeButton(QStringLiteral("cmdSelectFile"), QStringLiteral("选择(&S)"), this))
    , lblFileName(MakeLabel(QStringLiteral("lblFileName"), QStringLiteral("FileName"), this))
    , lblTotalNum(MakeLabel(QStringLiteral("lblTotalNum"), QStringLiteral("Total Num"), this))
    , lblTimeUsePerMarc(MakeLabel(QStringLiteral("lblTimeUsePerMarc"), QStringLiteral("TimeUsePerMarc"), this))
    , lblTimeUseTotal(MakeLabel(QStringLiteral("lblTimeUseTotal"), QStringLiteral("TimeUseTotal"), this))
    , lblErrNum(MakeLabel(QStringLiteral("lblErrNum"), QStringLiteral("Error Num"), this))
    , lblStartTime(MakeLabel(QStringLiteral("lblStartTime"), QStringLiteral("00:00:00"), this))
    , lblNowTime(MakeLabel(QStringLiteral("lblNowTime"), QStringLiteral("00:00:00"), this))
    , lblOverInfo(MakeLabel(QStringLiteral("lblOverInfo"), QString(), this))
{
    setObjectName(QStringLiteral("frmMarcData"));
    setWindowTitle(QStringLiteral("三种MARC标准导入程序"));
    setModal(true);
    fraMarcLib->setObjectName(QStringLiteral("fraMarcLib"));
    fraMarcType->setObjectName(QStringLiteral("fraMarcType"));
    chkPY->setObjectName(QStringLiteral("chkPY"));
    cboDocType->setObjectName(QStringLiteral("cboDocType"));
    lblFileName->setWordWrap(true);

    auto* docRow = new QHBoxLayout;
    docRow->addWidget(chkPY);
    docRow->addStretch(1);
    docRow->addWidget(new QLabel(QStringLiteral("文献类型："), this));
    docRow->addWidget(cboDocType);

    auto* status = new QGroupBox(QStringLiteral("转换状态"), this);
    status->setAutoFillBackground(true);
    QPalette white = status->palette();
    white.setColor(QPalette::Window, Qt::white);
    status->setPalette(white);
    auto* grid = new QGridLayout(status);
    const QList<QPair<QString, QLabel*>> rows { { QStringLiteral("当前导入文件："), lblFileName },
        { QStringLiteral("当前一共导入数目"), lblTotalNum }, { QStringLiteral("每条MARC花费时间"), lblTimeUsePerMarc },
        { QStringLiteral("当前一共花费时间"), lblTimeUseTotal }, { QStringLiteral("出错未导入数目"), lblErrNum } };
    for (int i = 0; i < rows.size(); ++i) {
        grid->addWidget(new QLabel(rows[i].first, status), i, 0);
        grid->addWidget(rows[i].second, i, 1);
    }
    QFont large = lblStartTime->font();
    large.setPointSize(large.pointSize() * 2);
    lblStartTime->setFont(large);
    lblNowTime->setFont(large);
    auto* times = new QHBoxLayout;
    times->addWidget(lblStartTime);
    times->addStretch(1);
    times->addWidget(lblNowTime);
    grid->addLayout(times, int(rows.size()), 0, 1, 2);
    grid->addWidget(lblOverInfo, int(rows.size()) + 1, 0, 1, 2);

    auto* layout = new QVBoxLayout(this);
    layout->addWidget(fraMarcLib);
    layout->addWidget(fraMarcType);
    layout->addLayout(docRow);
    layout->addWidget(status);
    layout->addLayout(MakeButtonRow({ cmdSelectFile, cmdImport, cmdExit }));
    layout->setSizeConstraint(QLayout::SetFixedSize);

    connect(cmdSelectFile, &QPushButton::clicked, this, &frmMarcData::cmdSelectFile_Click);
    connect(cmdImport, &QPushButton::clicked, this, &frmMarcData::cmdImport_Click);
    connect(cmdExit, &QPushButton::clicked, this, &frmMarcData::cmdExit_Click);
    m_run = new MarcJobRun(this, { cmdImport, cmdExit, cmdSelectFile, fraMarcLib, fraMarcType }, nullptr);
    Form_Load();
}

frmMarcData::~frmMarcData() = default;

void frmMarcData::showEvent(QShowEvent* event)
{
    CenterForm(this);
    QDialog::showEvent(event);
}

void frmMarcData::Form_Load()
{
    gImportFile.clear();
    m_lastNumber = m_firstNumber = 0;
    m_saved = m_failed = m_speedCount = 0;
    cmdSelectFile->setEnabled(true);
    cmdImport->setEnabled(false);
    cboDocType->clear();
    for (int i = 0; i < gDocTypes.recordCount(); ++i)
        cboDocType->addItem(gDocTypes.text(1, i));
    // The second document type, as the tool always chose; the first when there is only one.
    cboDocType->setCurrentIndex(cboDocType->count() > 1 ? 1 : cboDocType->count() - 1);
}

void frmMarcData::cmdSelectFile_Click()
{
    if (ShowFileSel(this))
        lblFileName->setText(gImportDir + gImportFile);
    cmdImport->setEnabled(!(gImportDir + gImportFile).isEmpty() && lblFileName->text() == gImportDir + gImportFile);
}

void frmMarcData::cmdExit_Click()
{
    if (!m_run->isRunning())
        close();
}

MarcImportStamp frmMarcData::stamp() const
{
    int family = 0;
    for (int i = 0; i < optMarcLib.size(); ++i)
        if (optMarcLib[i]->isChecked())
            family = i;
    const int doc = cboDocType->currentIndex();
    const QString docType = doc >= 0 ? gDocTypes.text(0, doc) : QString();
    MarcImportStamp s = ImportStamp(
        family, optMarcType[1]->isChecked() ? 1 : 0, docType, GetSysInfo(4).toString(), chkPY->isChecked());
    s.job = windowTitle();
    return s;
}

void frmMarcData::cmdImport_Click()
{
    if (m_run->isRunning())
        return;
    if (ShowMessage(QStringLiteral("QCM300")) == PromptAnswer::Cancel)
        return;
    if (const QString refusal = RunMarkRightsRefusal(); !refusal.isEmpty()) {
        ShowMessage(QStringLiteral("E") + windowTitle() + QStringLiteral("没有开始：") + refusal);
        return;
    }
    m_run->begin();
    m_saved = m_failed = m_speedCount = m_unknown = 0;
    m_stop = ImportStop();
    const short kind = stamp().kind;
    const qint64 highest = HighestStoredNumber(kind);
    if (highest < 0) {
        ShowDbError();
        m_run->abandon();
        return;
    }
    m_lastNumber = highest;
    m_reservedLast = 0;
    m_firstNumber = 0; // the first number a record takes; the register may stand above the highest

    // The files are listed before the log is opened: the log in the chosen folder is never read.
    JobInputs inputs;
    QString why;
    if (!ListImportInputs(gImportFile, gImportDir, MarcImportLog::LogPath(), inputs, &why)) {
        m_run->abandon();
        ShowMessage(why);
        return;
    }
    if (!askAboutEarlierRun(inputs.files, kind)) {
        m_run->abandon();
        return;
    }
    MarcImportLog log;
    if (!log.open(&why)) {
        m_run->abandon();
        ShowMessage(QStringLiteral("E导入日志不能写入，没有开始导入：") + why);
        return;
    }
    log.passedOver(inputs);
    if (!TakeOverEarlierImports(m_resume, inputs.files, log, &why)) {
        log.close();
        m_run->abandon();
        ShowMessage(QStringLiteral("E导入日志不能写入，没有开始导入：") + why);
        return;
    }
    m_elapsed.start();
    m_speedMarkMs = 0;
    lblStartTime->setText(timeOfDay());
    lblOverInfo->clear();
    m_run->startRecords(0, [this](int, int, const QString&) { showCounters(); });
    for (qsizetype i = 0; i < inputs.files.size(); ++i) {
        if (!importFile(inputs.files[i], log)) {
            for (qsizetype rest = i + 1; rest < inputs.files.size(); ++rest)
                m_stop.tally.untried += IsoFileReader::CountPieces(inputs.files[rest]);
            break;
        }
    }
    // The records stored are under their new numbers: the whole file read again would store them a
    // second time, as the tool numbers every record it reads. The next run of the file offers to go on
    // after them.
    if (m_stop.stopped() && m_saved > 0)
        log.line(QStringLiteral("此前的%1条记录已经导入；再次导入这个文件时，可以跳过它们从停下的地方接着导入。")
                     .arg(m_saved));

    // The register ends at least at the last number used, as the run's numbers are used up; not while
    // the database is still away (the reconnect declined, its file gone or full), which would only say
    // so again: the next run numbers past the highest stored record in any case.
    const bool databaseThere = gOraDatabase && gOraDatabase->connection().isConnected()
        && !gOraDatabase->connection().isBroken() && !m_run->storageFailed();
    if (databaseThere)
        m_run->runRecord(QStringLiteral("（计数器）"), [&] { return RaiseRegisterAfterImport(kind, m_lastNumber); });
    // The records are on the disk before the log's end says so: a power cut never leaves a log that says
    // finished over records the database lost.
    if (!m_run->syncDone() && !m_stop.stopped()) {
        m_stop.where = QStringLiteral("（写到磁盘时）");
        m_stop.why = m_run->stopReason();
    }
    // Stored records a failed wait for the disk left unsure are neither stored for certain nor failed.
    m_stop.tally.done = m_saved - m_run->unsure();
    // A commit that failed at the wait for the disk is unsure as they are, and its words name the disk.
    m_stop.tally.unsure = m_run->unsure() + m_run->unknownOnDisk();
    m_stop.tally.failed = m_failed;
    m_stop.tally.unknown = m_unknown - m_run->unknownOnDisk();
    // A run that ended finishes its log before its end box is worded: a log whose last sync failed is kept
    // as a run's that did not end, and the box says so instead of a clean end.
    const bool ended = !m_stop.stopped() && m_run->filesNotReadWhole() == 0;
    if (ended)
        log.finish();
    const QString end = ImportEndMessage(
        windowTitle(), log, m_failed > 0 || m_run->failed() > 0 || m_run->filesNotReadWhole() > 0, m_stop);
    if (m_stop.stopped()) {
        log.line(end.mid(1));
        log.close(); // kept by the next run, which offers to go on after its records
    } else if (!ended) {
        log.close(); // the same for a file not read to its end: the next run goes on after its records stored
    }
    m_run->finish(QString(), QString(), false);
    showCounters();
    if (m_firstNumber == 0)
        m_firstNumber = highest + 1;
    lblOverInfo->setText(QStringLiteral("这次导入的MARC记录号从") + RecordNumberText(m_firstNumber) + u'-'
        + RecordNumberText(m_lastNumber));
    cmdImport->setEnabled(false);
    if (m_stop.stopped())
        ReportStoppedJob(end.mid(1), m_run->logFault());
    else
        ShowJobEnd(end, m_run->logFault());
}

bool frmMarcData::askAboutEarlierRun(const QStringList& files, short kind)
{
    m_resume = ReadEarlierImport();
    m_resume.setRunFiles(files);
    // Every earlier log is settled, whether or not it touches these files: what its settle finds untrue
    // is said in it when this run takes it over, before its mark goes.
    if (!m_resume.logs.isEmpty() && SettleLastStored(m_resume, kind) < 0) {
        ShowDbError();
        return false;
    }
    return AskToGoOnAfterEarlierImport(
        m_resume, files, windowTitle(), QStringLiteral("已存入的记录会以新的记录号再存入一次"));
}

bool frmMarcData::importFile(const QString& path, MarcImportLog& log)
{
    if (m_resume.wasRead(path)) {
        log.content(path);
        log.skippedAsRead(path);
        return true;
    }
    log.file(path);
    const FilePlace resumeAfter = m_resume.lastPlace(path);
    if (resumeAfter.piece > 0)
        log.resumedAfter(path, resumeAfter);
    if (!log.written()) {
        m_stop.where = QStringLiteral("读%1之前").arg(path);
        m_stop.tally.untried += IsoFileReader::CountPieces(path);
        return false;
    }
    IsoFileReader reader(path);
    QString why;
    if (!reader.open(&why)) {
        m_run->runBeforeFile(path, [&]() -> short {
            RaiseMarcError(QStringLiteral("frmMarcData"), FileUnreadableReason(path, why));
            ReportMarcError();
            return -1;
        });
        countFailure(log, QStringLiteral("文件不能读取"), QByteArray());
        return true;
    }
    // A file that holds bytes but no record is named, never copied: its bytes are no catalogue's.
    if (IsoFileReader::HoldsNoRecord(path)) {
        m_run->runBeforeFile(path, [&]() -> short {
            RaiseMarcError(QStringLiteral("frmMarcData"), NotMarcFileReason(path));
            ReportMarcError();
            return -1;
        });
        countFailure(log, QStringLiteral("不是MARC文件"), QByteArray());
        return true;
    }
    IsoFilePiece piece; // the last piece read: where a read that failed stopped
    // The pieces read after the one in hand: the slice of records named ahead of their commits.
    std::deque<IsoFilePiece> ahead;
    bool more = true;
    const auto readAhead = [&] {
        while (more && ahead.size() < size_t(MarcImportLog::kSliceRecords)) {
            more = reader.next(piece);
            if (more)
                ahead.push_back(piece);
        }
    };
    for (int number = 1; readAhead(), !ahead.empty(); ++number) {
        const IsoFilePiece current = std::move(ahead.front());
        ahead.pop_front();
        if (number <= resumeAfter.piece)
            continue; // stored by the earlier run
        if (log.namedAhead() == 0)
            nameSliceAhead(current, number, ahead, path, log);
        importRecord(current, FilePlace { number, current.line }, path, log);
        // Every record after a lost connection or a failed storage would fail the same way; failures
        // nobody could find afterwards (a log the disk does not take) stop the run after the record in
        // hand.
        if (m_run->stopped() || !log.written()) {
            const QString line = QString::number(current.line);
            m_stop.where = m_run->stopped() ? QStringLiteral("%1第%2行").arg(path, line)
                                            : QStringLiteral("%1第%2行之后").arg(path, line);
            m_stop.why = m_run->stopReason();
            m_stop.tally.untried += int(ahead.size()) + reader.countRest();
            return false;
        }
    }
    if (reader.error().isEmpty()) {
        log.fileRead(path);
    } else if (piece.line == 0) { // nothing of it read: the file's failure as a whole
        m_run->runBeforeFile(path, [&]() -> short {
            RaiseMarcError(
                QStringLiteral("frmMarcData"), FileUnreadableReason(path, reader.error()));
            ReportMarcError();
            return -1;
        });
        countFailure(log, QStringLiteral("文件不能读取"), QByteArray());
    } else {
        // The records read were worked on; those after the failure were never read, their number unknown.
        const QString reason = FileNotReadWholeReason(path, piece.line, reader);
        m_run->fileNotReadWhole(reason);
        log.failure(QStringLiteral("文件没有读完"), { reason }, QByteArray());
    }
    return true;
}

void frmMarcData::nameSliceAhead(const IsoFilePiece& current, int number, const std::deque<IsoFilePiece>& ahead,
    const QString& path, MarcImportLog& log)
{
    // The slice's numbers are reserved before any of its records is stored: another workstation numbering
    // meanwhile takes numbers past them, and each record takes the one named for it. Without a reservation
    // (none left, or it failed) each record takes the register's next number and is named alone.
    int records = current.isRecord ? 1 : 0;
    for (size_t i = 0; i < ahead.size() && records < MarcImportLog::kSliceRecords; ++i)
        records += ahead[i].isRecord ? 1 : 0;
    int reserved = 0;
    const qint64 first = records > 0 ? ReserveImportNumbers(stamp().kind, m_lastNumber, records, &reserved) : -1;
    if (first < 0 || reserved == 0) {
        ClearErrorRecord();
        return;
    }
    m_lastNumber = first - 1;
    m_reservedLast = first + reserved - 1;
    qint64 next = first;
    const auto name = [&](const IsoFilePiece& piece, int at) {
        if (piece.isRecord && next <= m_reservedLast)
            log.storedAhead(path, FilePlace { at, piece.line }, RecordNumberText(next++));
    };
    name(current, number);
    for (size_t i = 0; i < ahead.size() && log.namedAhead() < MarcImportLog::kSliceRecords; ++i)
        name(ahead[i], number + 1 + int(i));
    if (log.namedAhead() > 0)
        log.sync();
}

void frmMarcData::importRecord(const IsoFilePiece& piece, FilePlace at, const QString& path, MarcImportLog& log)
{
    const QByteArray bytes = ImportRecordBytes(piece.bytes, chkPY->isChecked());
    const QString place = QStringLiteral("%1第%2行").arg(path, QString::number(piece.line));
    // The number reserved and named for the record in hand; none past the slice's.
    const bool reserved = m_lastNumber < m_reservedLast;
    MarcRecord record;
    QString why;
    if (!piece.isRecord || IsoBytesToMarc(bytes, record, &why) < 0) {
        // Nothing is lost without a word: the bytes go to the log and the failure is counted.
        m_run->runRecord(place, [&]() -> short {
            RaiseMarcError(QStringLiteral("frmMarcData"),
                place + (piece.isRecord ? QStringLiteral("的记录不能读取：") + why : NoRecordReason(piece)));
            ReportMarcError();
            return -1;
        });
        if (piece.isRecord && reserved)
            ++m_lastNumber; // its number named, it stays used as a failed record's does
        countFailure(log, place, bytes);
        return;
    }
    qint64 number = m_lastNumber + 1;
    const MarcImportStamp s = stamp();
    const int failedBefore = m_run->failed();
    const int unknownBefore = m_run->unknown();
    bool logged = false;
    const auto logStored = [&](qint64 n) {
        logged = true;
        return LogAndMarkImported(log, path, at, RecordNumberText(n));
    };
    m_run->runRecord(place, [&]() -> short {
        // Logged as stored, its commit sent, the answer lost: whether it came the run's mark tells, and
        // its number stays used whatever the mark says, never taken back for another record.
        const auto outcome = [&](short status) {
            return status < 0 && JobJournal::OutcomeUnknown(logged) ? MarcJobRun::kOutcomeUnknown : status;
        };
        if (!reserved)
            return outcome(SaveImportedRecord(record, s, m_lastNumber, &number, logStored));
        // The record goes in at once under the number reserved for it (on the shared server in one round
        // trip). When that fails, either a record was stored under that number meanwhile without it being
        // taken from the register (the import wizard keeps its file's numbers): this record alone takes
        // the register's next number; or the save refused the record, and step by step it says why.
        const short status = outcome(SaveImportedRecordAtOnce(record, s, number, serverDay(), logStored));
        if (status <= 0)
            return status;
        if (logged && log.written())
            log.takeBack(RecordNumberText(number)); // tried again in its turn, or said not stored
        logged = false;
        const short held = NumberHeldElsewhere(s.kind, number);
        if (held < 0) {
            ReportMarcError();
            return -1;
        }
        return outcome(SaveImportedRecord(record, s, m_lastNumber, &number, logStored, held == 0));
    });
    // The number stays used also when the record failed; one past the last record number was refused,
    // never used.
    m_lastNumber = qMin(qMax(m_lastNumber + 1, number), kLastRecordNumber);
    if (m_firstNumber == 0)
        m_firstNumber = m_lastNumber;
    if (m_run->unknown() > unknownBefore) {
        log.outcomeUnknown(RecordNumberText(number));
        ++m_unknown;
        return;
    }
    if (m_run->failed() > failedBefore) {
        if (logged && log.written())
            log.notStored(RecordNumberText(number));
        countFailure(log, RecordNumberText(number), bytes);
        return;
    }
    ++m_saved;
    if (++m_speedCount >= kSpeedRecords) {
        const qint64 now = m_elapsed.elapsed();
        lblTimeUsePerMarc->setText(QString::asprintf("%05.2f", double(now - m_speedMarkMs) / 1000.0 / kSpeedRecords));
        m_speedMarkMs = now;
        m_speedCount = 0;
    }
}

QString frmMarcData::serverDay()
{
    if (!ServerTakesBatches())
        return QString();
    if (!m_serverDay.holds()) {
        const QString clock = GetServerDate();
        if (clock.isEmpty())
            return QString(); // reported; the step-by-step save says what became of the record
        m_serverDay.take(clock);
    }
    return m_serverDay.date();
}

void frmMarcData::countFailure(MarcImportLog& log, const QString& head, const QByteArray& bytes)
{
    m_failed = m_run->failed();
    log.failure(head, m_run->recordReports(), bytes);
    lblErrNum->setText(QString::number(m_failed));
}

void frmMarcData::showCounters()
{
    lblTotalNum->setText(QString::number(m_saved));
    lblErrNum->setText(QString::number(m_failed));
    lblNowTime->setText(timeOfDay());
    lblTimeUseTotal->setText(elapsedText(m_elapsed.elapsed()));
}
