#pragma once

#include "marc/IsoFile.h"
#include "marctools/MarcDataImport.h"
#include "platform/db/ServerClock.h"

#include <QDialog>
#include <QElapsedTimer>
#include <QList>

#include <deque>

class MarcJobRun;
class QCheckBox;
class QComboBox;
class QGroupBox;
class QLabel;
class QPushButton;
class QRadioButton;

// "三种MARC标准导入程序" (tool "frmMarcData", right 6009): imports the ISO 2709 records of a file or of
// every file of a folder into the bibliographic, copy-cataloguing or authority records, under new
// consecutive numbers above the family's highest stored one, one transaction per record. A record
// that does not parse or save and a file that cannot be read go to TMP/log.txt and are counted.
class frmMarcData : public QDialog
{
    Q_OBJECT

public:
    explicit frmMarcData(QWidget* parent = nullptr);
    ~frmMarcData() override;

    void cmdSelectFile_Click();
    void cmdImport_Click();
    void cmdExit_Click();

    QGroupBox* fraMarcLib;
    QList<QRadioButton*> optMarcLib;
    QGroupBox* fraMarcType;
    QList<QRadioButton*> optMarcType;
    QCheckBox* chkPY;
    QComboBox* cboDocType;
    QPushButton* cmdImport;
    QPushButton* cmdExit;
    QPushButton* cmdSelectFile;
    QLabel* lblFileName;
    QLabel* lblTotalNum;
    QLabel* lblTimeUsePerMarc;
    QLabel* lblTimeUseTotal;
    QLabel* lblErrNum;
    QLabel* lblStartTime;
    QLabel* lblNowTime;
    QLabel* lblOverInfo;

protected:
    void showEvent(QShowEvent* event) override;

private:
    void Form_Load();
    MarcImportStamp stamp() const;
    // False once the run has stopped (m_stop says where and why).
    bool importFile(const QString& path, MarcImportLog& log);
    // at: where the piece stands in its file, as the log names it.
    void importRecord(const IsoFilePiece& piece, FilePlace at, const QString& path, MarcImportLog& log);
    // Names the record in hand (number: its place in the file) and the records read after it as stored,
    // under the numbers they are to take, ahead of their commits (MarcImportLog::storedAhead), and syncs
    // the log once for them all.
    void nameSliceAhead(const IsoFilePiece& current, int number, const std::deque<IsoFilePiece>& ahead,
        const QString& path, MarcImportLog& log);
    void countFailure(MarcImportLog& log, const QString& head, const QByteArray& bytes);
    // The server's date for the records' headers when the record goes to the shared server in one round trip;
    // empty on the embedded database, or when the date could not be read (reported).
    QString serverDay();
    void showCounters();
    // When the log holds an earlier run of these files that did not end: asks whether to go on after
    // the records it stored (m_resume) or to import the files whole. False when the operator cancelled or
    // the check failed (reported).
    bool askAboutEarlierRun(const QStringList& files, short kind);

    MarcJobRun* m_run;
    qint64 m_lastNumber = 0;
    qint64 m_reservedLast = 0; // the last number reserved for the slice named ahead
    db::HeldServerDate m_serverDay; // the date of the records' headers, on the shared server
    qint64 m_firstNumber = 0;
    ImportStop m_stop; // where and why the run stopped before its end, and the records never tried
    int m_saved = 0;
    int m_failed = 0;
    int m_unknown = 0; // records whose commits' answers were lost (MarcJobRun::kOutcomeUnknown)
    int m_speedCount = 0;
    QElapsedTimer m_elapsed;
    qint64 m_speedMarkMs = 0;
    // What this run passes over: the records an earlier run that did not end stored.
    EarlierImport m_resume;
};
