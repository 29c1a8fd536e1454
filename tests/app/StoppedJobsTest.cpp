// Every bulk job of the program cut short in its middle, as a librarian meets it: the shared server
// stopped at once (PostgreSQL), or the embedded database's file taken from its folder or the disk full
// (SQLite). The job's end box and the day's log say that it stopped, never that it finished, and give
// the records (or classes, or locations) done, failed and never tried, which add up to what the job was
// given.
#include "MarcTestSupport.h"

#include "catalogaids/frmCallNoMaxNo.h"
#include "core/CodeTables.h"
#include "core/LibDb.h"
#include "core/LogFile.h"
#include "locations/LocationWindows.h"
#include "locations/frmCloseDayEdit.h"
#include "locations/frmOpenClose.h"
#include "maintenance/frmRebuiltCallNo.h"
#include "maintenance/frmSomeTool.h"
#include "marc/IndexParams.h"
#include "marc/RecordSaving.h"
#include "marcexchange/ExportWriter.h"
#include "marcexchange/ExportWriters.h"
#include "marcexchange/MarcExchangeParam.h"
#include "marcexchange/frmExport06.h"
#include "marcexchange/frmImport04.h"
#include "marctools/MarcRecordFilter.h"
#include "marctools/RecordBatches.h"
#include "marctools/frmFileSel.h"
#include "marctools/frmMarcData.h"
#include "marctools/frmMarcFieldConversion.h"
#include "marctools/frmMarcFieldOutput.h"
#include "marctools/frmMarcFileFieldOutput.h"
#include "marctools/frmRebuiltMarc.h"
#include "marctools/frmRebuiltMarcIDX.h"
#include "platform/text/Gbk.h"
#include "platform/widgets/LibText.h"
#include "platform/widgets/PathChooser.h"
#include "support/BackendCases.h"
#include "support/DialogPlayer.h"
#include "support/DiskRoom.h"
#include "support/ModuleWindowTest.h"
#include "support/OwnPgServer.h"
#include "support/ScriptedFileDialogs.h"
#include "support/ScriptedMessages.h"

#include <QCheckBox>
#include <QComboBox>
#include <QFile>
#include <QFileInfo>
#include <QGuiApplication>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QPushButton>
#include <QRadioButton>
#include <QRegularExpression>
#include <QTabBar>
#include <QTabWidget>
#include <QTemporaryDir>
#include <QTest>
#include <QTimer>

#include <functional>
#include <memory>

// Runs a table of bulk jobs through one parametrised test, each row on both backends. The test
// installs the operator's answers and calls the row's run function, which stores the input, opens
// the real window and presses its button. The button usually goes through start(), which arms the
// fault just before the click, so that preparing the data is not hit by it; the loan extension
// gets its fault from the answer to its question instead. Afterwards the test reads the counts out
// of the one end box and looks for the same text in the log. Exchange parameters, import paths,
// batch size and writer factory are global to the program, so the fixture sets or resets them
// around the run.
class StoppedJobs;

namespace {

// How the job is cut short on the embedded database: its file taken from its folder (a job that
// writes the database), or the disk full (a job that writes files). On the shared server the server
// stops, but for a job that touches no database, whose disk is full on both.
enum class Fault
{
    FileAway,
    DiskFull,
    // For a job that reads and writes files alone: stopping the server would not disturb it, so
    // armFault() limits the disk whatever the backend.
    DiskFullOnBoth,
};

// One row of the table in Cases(). The input figure is compared with the total the end box gives,
// so it must change together with the number of rows or records that run prepares.
struct JobCase
{
    const char* name;
    Fault fault;
    int input; // what the job is given: records, classes or locations
    std::function<void(StoppedJobs&)> run; // readies the job's window and starts it with its real button
};

// The test's own server is made before the database on it.
class OwnServerFirst
{
protected:
    // The pointer stays null on the embedded database and when no PostgreSQL address is set. The
    // fixture takes a non-null pointer to mean that the fault is a stopped server, not a moved
    // file.
    explicit OwnServerFirst(TestBackend backend)
    {
        if (backend == TestBackend::Postgres && !TestPostgresUri().isEmpty())
            server = std::make_unique<OwnPgServer>();
    }
    // Empty when there is no own server or it cannot be used; in the second case SetUp() skips the
    // test with the server's own reason before the base class sets anything up.
    QString serverUri() const { return server && server->unusable().isEmpty() ? server->uri() : QString(); }

    // Bases are destroyed in reverse order, so this server outlives the ModuleWindowTest part of
    // the fixture and the database that part holds.
    std::unique_ptr<OwnPgServer> server;
};

// Both texts are compared with the start of a box's text in answerAsTheOperator(), so whatever
// follows them in the box does not matter.
const QString kLostQuestion = QStringLiteral("网络非正常中断，重新连接数据库？");
const QString kExtendQuestion = QStringLiteral("是否要对选定的馆藏地进行临时延期");

// Pads with zeros to ten digits: 7 gives 0000000007 and 999999999 gives 0999999999. Numbers of
// equal length sort as text in the same order as by value.
QString numbered(int n)
{
    return QStringLiteral("%1").arg(n, 10, 10, QLatin1Char('0'));
}

} // namespace

// The parameter is a pair: the index of a row in Cases() and the backend. The order of the bases
// matters, since C++ constructs them as listed here and the second needs the address of the server
// that the first has started.
class StoppedJobs : public OwnServerFirst,
                    public ModuleWindowTest,
                    public ::testing::WithParamInterface<std::tuple<int, TestBackend>>
{
public:
    static const QList<JobCase>& Cases();

    StoppedJobs()
        : OwnServerFirst(std::get<1>(GetParam()))
        , ModuleWindowTest(std::get<1>(GetParam()), serverUri())
    {
    }

    void SetUp() override
    {
        if (server && !server->unusable().isEmpty())
            GTEST_SKIP() << server->unusable().toStdString();
        ModuleWindowTest::SetUp();
        // A skip or a fatal failure inside the base SetUp() returns from that function alone, so
        // it has to be asked for here before going on to use the database.
        if (IsSkipped() || HasFatalFailure())
            return;
        ASSERT_EQ(LoadMarcIndexParams(), 0) << gErrDesc.toStdString();
        ASSERT_TRUE(dir.isValid());
        // These globals outlive a test, and an earlier one may have left its parameters or a
        // chosen import file in them.
        MarcExchangeParam = ExchangeParams();
        gImportFile.clear();
        gImportDir.clear();
        previousFactory = SetExportWriterFactory(MakeExportWriter);
    }
    void TearDown() override
    {
        // The limit goes first, so that nothing later in the teardown runs short of disk. The test
        // body lifts it too, but a failed assertion there returns before reaching that line.
        room.reset();
        // Still running if the job never showed its busy pointer; a timeout during the teardown
        // could otherwise bring the fault then.
        faultTimer.stop();
        // The database comes back, so that it can be dropped.
        if (server && faultDone)
            server->start();
        // The flag is also set for a full disk, where no file was moved, hence the check on the
        // kind of fault before renaming back.
        if (!server && faultDone && fault() == Fault::FileAway)
            QFile::rename(awayFile(), database.sqliteFile());
        SetExportWriterFactory(previousFactory);
        // Undoes the batches of two that the IndexRebuild row asks for, which would otherwise
        // carry over to later tests in the same process.
        RecordBatches::SetBatchRecords(0);
        MarcExchangeParam = ExchangeParams();
        ModuleWindowTest::TearDown();
    }

    const JobCase& job() const { return Cases()[std::get<0>(GetParam())]; }
    bool onServer() const { return server != nullptr; }
    Fault fault() const { return job().fault; }
    QString awayFile() const { return database.sqliteFile() + QStringLiteral(".away"); }

    // The fault in the middle of the job: at the first pending events the job lets through while it
    // runs (its busy pointer on), after its first record. A full disk is there from the start.
    void armFault()
    {
        // A DiskFull row takes this branch on the embedded database only. On the server the same
        // row goes on to the timer below and has the server stopped in its middle.
        if (fault() == Fault::DiskFullOnBoth || (!onServer() && fault() == Fault::DiskFull)) {
            // Room for the day's log to take the end, none for the job's output.
            room = std::make_unique<DiskRoomLimit>(QFileInfo(LogFileName()).size() + 2048);
            ASSERT_TRUE(room->ok());
            faultDone = true;
            return;
        }
        // An interval of 0 fires whenever the event loop has nothing else pending, which is as
        // soon as the job lets events through.
        faultTimer.setInterval(0);
        QObject::connect(&faultTimer, &QTimer::timeout, [this] {
            // Without a busy pointer the job is not yet at work. The timer repeats, so returning
            // here just waits for the next pass.
            if (!QGuiApplication::overrideCursor())
                return;
            faultTimer.stop();
            injectFault();
        });
        faultTimer.start();
    }
    void injectFault()
    {
        // Both the timer and the answer to the extension question lead here. A second rename would
        // find no file and fail the test for the wrong reason.
        if (faultDone)
            return;
        // Set before the fault is tried, so that TearDown() brings the database back even when the
        // check below reports a failure.
        faultDone = true;
        if (server)
            EXPECT_TRUE(server->stopImmediately());
        else
            EXPECT_TRUE(QFile::rename(database.sqliteFile(), awayFile()));
    }

    // The operator: OK to every question, no reconnect, Yes to the extension (the fault comes with it).
    void answerAsTheOperator()
    {
        messages.answerUnscriptedWith([this](const MessagePrompt& box) -> short {
            // Must come before the general answer at the end, which would press OK where the box
            // offers it and so might reconnect in the middle of the stopped job.
            if (box.text.startsWith(kLostQuestion) || box.text.startsWith(QStringLiteral("数据库连接失败")))
                return PromptAnswer::Cancel;
            // The LoanExtension row does not go through start(), so no timer is armed for it and
            // this is where its fault comes from. The database is gone before the Yes is returned,
            // so the work that follows the answer meets the loss.
            if (box.text.startsWith(kExtendQuestion)) {
                injectFault();
                return PromptAnswer::Yes;
            }
            return box.offers(PromptAnswer::Ok) ? PromptAnswer::Ok : PromptAnswer::Yes;
        });
    }

    // Records stored through the engine, as cataloguing stores them: their numbers.
    QStringList storeRecords(int count)
    {
        // Field 690 is in each record because the field deletion and the field conversion both
        // work on it; without it they would have nothing to change. The numbers returned are read
        // after SaveMarc(), and callers use them as marc_rec_no.
        QStringList numbers;
        for (int i = 1; i <= count; ++i) {
            MarcRecord record = Parsed(BuildIso({ { QStringLiteral("001"), numbered(i) },
                { QStringLiteral("200"), QStringLiteral("1 ") + Sub(u'a', QStringLiteral("题名%1").arg(i)) },
                { QStringLiteral("690"), QStringLiteral("  ") + Sub(u'a', QStringLiteral("I247")) } }));
            record.kind = 0;
            record.marc_type = QStringLiteral("C");
            record.doc_type = QStringLiteral("01");
            record.lang = QStringLiteral("chi");
            record.use_flag = QStringLiteral("4");
            // An EXPECT, as a fatal assertion cannot be used in a function that returns a value. A
            // failed save is reported and the loop goes on.
            EXPECT_EQ(SaveMarc(record, 0), 0) << gErrDesc.toStdString();
            numbers << record.recno;
        }
        return numbers;
    }
    // An ISO 2709 file of records numbered from first, one to a line.
    QString writeIsoFile(int count, int first = 1001)
    {
        // With the default start the first record carries 0000001001 in field 001, apart from the
        // low numbers storeRecords() writes. The text is encoded to GBK before the line end is
        // added.
        QByteArray bytes;
        for (int i = 0; i < count; ++i)
            bytes
                += gbk::encode(BuildIso({ { QStringLiteral("001"), numbered(first + i) },
                       { QStringLiteral("200"), QStringLiteral("1 ") + Sub(u'a', QStringLiteral("导入%1").arg(i)) } }))
                + "\r\n";
        QFile file(dir.filePath(QStringLiteral("records.mrc")));
        EXPECT_TRUE(file.open(QIODevice::WriteOnly));
        file.write(bytes);
        // The file object is destroyed on return, which flushes and closes the file before any
        // window opens it.
        return file.fileName();
    }
    void chooseFileInPicker(const QString& path)
    {
        // Call this before the click that opens the picker, since it prepares the answer to the
        // next such dialog. The path is captured by value because the lambda runs after this
        // function has returned.
        PlayNextDialog<frmFileSel>([path](frmFileSel& box) {
            ASSERT_TRUE(box.chooser->setFolder(QFileInfo(path).absolutePath()));
            ASSERT_TRUE(box.chooser->selectFile(QFileInfo(path).fileName()));
            QTest::mouseClick(box.cmdOK, Qt::LeftButton);
        });
    }
    // Starts a job by its button, the fault armed.
    void start(QAbstractButton* button)
    {
        // A click on a disabled button does nothing, and the test would then complain of a missing
        // fault rather than of the button.
        ASSERT_TRUE(button->isEnabled()) << button->objectName().toStdString();
        armFault();
        // The click is delivered at once, and a slot connected directly runs inside this call.
        // That is why the rows can keep their windows as local variables.
        QTest::mouseClick(button, Qt::LeftButton);
    }
    template <class Window> void startInWindow(Window& window, QAbstractButton* button)
    {
        window.show();
        start(button);
    }

    QTemporaryDir dir;
    ScriptedMessages messages;
    ScriptedFileDialogs dialogs;
    std::unique_ptr<DiskRoomLimit> room;
    QTimer faultTimer;
    // True once the fault is in place, which for a full disk is already before the click. It
    // guards injectFault(), tells TearDown() what to restore, and lets the test notice a job that
    // ended undisturbed.
    bool faultDone = false;
    ExportWriterFactory previousFactory;
};

namespace {

// The bounds become 0000000000 and 0999999999, wide enough for the few records stored here. Each
// box's last entry is found from its count, so more codes in the lists do not disturb the choice.
void setFilterToEveryRecord(MarcRecordFilter& filter)
{
    filter.txtBeginMarcNo->setText(numbered(0));
    filter.txtEndMarcNo->setText(numbered(999999999));
    filter.cboDocType->setCurrentIndex(filter.cboDocType->count() - 1); // "全部"
    filter.cboLangCode->setCurrentIndex(filter.cboLangCode->count() - 1);
}

// Opens the last step alone, so the parameters it works from are filled in here. The condition 1=1
// holds for every row, which keeps the 150 stored records equal to the row's input figure.
void exportWizardRun(StoppedJobs& t, ExportKind kind)
{
    t.storeRecords(150); // more than the run reads ahead at once
    ExchangeParams& p = MarcExchangeParam;
    p.ExportType = kind;
    p.JoinKind = QStringLiteral("marc_idx");
    p.FullCond = QStringLiteral("1=1");
    p.MarcType = QStringLiteral("C");
    // Prepared before the click, because the save dialog is answered while the job's button is
    // still being handled.
    t.dialogs.answerSave(t.dir.filePath(QStringLiteral("out.mrc")));
    frmExport06 step;
    // Enabled by hand, as start() refuses a disabled button.
    step.cmdFinish->setEnabled(true);
    t.startInWindow(step, step.cmdFinish);
}

} // namespace

const QList<JobCase>& StoppedJobs::Cases()
{
    // A local static, built at the first call: the instantiation at the end asks for its size and
    // names before any fixture exists, and job() hands out references into it.
    static const QList<JobCase> cases {
        { "ImportWizard", Fault::FileAway, 6,
            [](StoppedJobs& t) {
                ExchangeParams& p = MarcExchangeParam;
                p.ExportType = ExportKind::InternalMarc;
                p.ImportFile = t.writeIsoFile(6);
                p.MarcType = QStringLiteral("C");
                p.LangCode = QStringLiteral("chi");
                p.CountryCode = QStringLiteral("CN");
                p.UseFlag = QStringLiteral("4");
                p.DocTypeCode = QStringLiteral("01");
                frmImport04 step;
                step.prepare(QStringLiteral("导入"));
                t.startInWindow(step, step.cmdFinish);
            } },
        { "ThreeFamilyImport", Fault::FileAway, 6,
            [](StoppedJobs& t) {
                const QString file = t.writeIsoFile(6);
                frmMarcData window;
                window.show();
                t.chooseFileInPicker(file);
                QTest::mouseClick(window.cmdSelectFile, Qt::LeftButton);
                // The file is picked before this call, so the fault cannot fall while the picker
                // is open.
                t.start(window.cmdImport);
            } },
        { "ExportWizardInternalFormat", Fault::DiskFull, 150,
            [](StoppedJobs& t) { exportWizardRun(t, ExportKind::InternalMarc); } },
        { "ExportWizardStandardFormat", Fault::DiskFull, 150,
            [](StoppedJobs& t) { exportWizardRun(t, ExportKind::StandardMarc); } },
        { "SubfieldExport", Fault::DiskFull, 150,
            [](StoppedJobs& t) {
                t.storeRecords(150);
                frmMarcFieldOutput window;
                setFilterToEveryRecord(*window.filter);
                window.txtField->setText(QStringLiteral("200a"));
                t.dialogs.answerSave(t.dir.filePath(QStringLiteral("fields.txt")));
                t.startInWindow(window, window.cmdOK);
            } },
        { "FileSubfieldExport", Fault::DiskFullOnBoth, 300,
            [](StoppedJobs& t) {
                // Written before start(), as the disk limit would otherwise hit the input file as
                // well as the job's output.
                const QString file = t.writeIsoFile(300);
                frmMarcFileFieldOutput window;
                window.show();
                t.chooseFileInPicker(file);
                QTest::mouseClick(window.cmdOpen, Qt::LeftButton);
                window.txtField->setText(QStringLiteral("001,200a"));
                t.dialogs.answerSave(t.dir.filePath(QStringLiteral("fields.txt")));
                t.start(window.cmdExport);
            } },
        { "IndexRebuild", Fault::FileAway, 8,
            [](StoppedJobs& t) {
                // Eight records in batches of two make four batches and so three gaps between them
                // where the fault can come.
                t.storeRecords(8);
                // The rebuild lets window events through only between its batches: batches of two records
                // give it a middle.
                RecordBatches::SetBatchRecords(2);
                frmRebuiltMarcIDX window;
                t.startInWindow(window, window.cmdStart);
            } },
        { "BatchFieldAddDelete", Fault::FileAway, 8,
            [](StoppedJobs& t) {
                t.storeRecords(8);
                frmRebuiltMarc window;
                // Each stored record has a 690, so the job has something to delete in all eight.
                window.lstMarcFieldDel->addItem(QStringLiteral("690"));
                t.startInWindow(window, window.cmdStart);
            } },
        { "FieldConversion", Fault::FileAway, 8,
            [](StoppedJobs& t) {
                t.storeRecords(8);
                frmMarcFieldConversion window;
                setFilterToEveryRecord(*window.filter);
                window.txtSrcField->setText(QStringLiteral("690"));
                window.txtDestField->setText(QStringLiteral("692"));
                t.startInWindow(window, window.cmdOK);
            } },
        { "RepairJob", Fault::FileAway, 8,
            [](StoppedJobs& t) {
                // The ids ab0 to ab7 are in lower case, so all eight rows need the change.
                for (int i = 0; i < 8; ++i)
                    t.execute(QStringLiteral("INSERT INTO reader (cert_id) VALUES ('ab%1')").arg(i));
                frmSomeTool window;
                t.startInWindow(window, window.cmdStart); // the first job: readers' ids in upper case
            } },
        { "CallNumberRebuild", Fault::FileAway, 8,
            [](StoppedJobs& t) {
                // What counts as input here is the call numbers, not the records: one record
                // carries eight, I247/0 to I247/7.
                const QStringList records = t.storeRecords(1);
                for (int i = 0; i < 8; ++i)
                    t.execute(QStringLiteral("INSERT INTO call_no_lst (marc_rec_no, call_no, cls_id) VALUES "
                                             "('%1', 'I247/%2', '01')")
                                  .arg(records[0])
                                  .arg(i));
                frmRebuiltCallNo window;
                window.show();
                // Clicks 6 pixels from the left at half height, on the box itself: the middle of a
                // wide check box can lie beyond its label, where a click does not toggle it.
                QTest::mouseClick(window.chkCircType, Qt::LeftButton, {}, QPoint(6, window.chkCircType->height() / 2));
                t.start(window.cmdStart);
            } },
        { "MaximaGenerator", Fault::FileAway, 5,
            [](StoppedJobs& t) {
                // Five call numbers, K0/7 to K4/7, each under a class of its own, give the five
                // classes of the input figure.
                const QStringList records = t.storeRecords(1);
                for (int i = 0; i < 5; ++i)
                    t.execute(QStringLiteral("INSERT INTO call_no_lst (marc_rec_no, call_no, cls_id) VALUES "
                                             "('%1', 'K%2/7', '01')")
                                  .arg(records[0])
                                  .arg(i));
                frmCallNoMaxNo window;
                t.startInWindow(window, window.cmdStart);
            } },
        { "LoanExtension", Fault::FileAway, 2,
            [](StoppedJobs& t) {
                RegisterLocationWindows();
                // arg() replaces each %1 in the text, so code 01 gives the name 库01 and the
                // sequence 001.
                for (const char* code : { "01", "02" }) {
                    t.execute(QStringLiteral("INSERT INTO location_lst (location, location_name) VALUES ('%1', '库%1')")
                                  .arg(QString::fromLatin1(code)));
                    t.execute(QStringLiteral("INSERT INTO location_sort (location, oper_type, sequence) VALUES "
                                             "('%1', '3', '0%1')")
                                  .arg(QString::fromLatin1(code)));
                }
                // Comes after the inserts, since tables loaded earlier could not hold the two new
                // locations.
                ASSERT_EQ(LoadCodeTables(), 0);
                auto* window = t.openModule<frmOpenClose>(QStringLiteral("OpenClose"));
                ASSERT_NE(window, nullptr);
                QTabBar* tabs = window->sstOpenClose->tabBar();
                QTest::mouseClick(tabs, Qt::LeftButton, {}, tabs->tabRect(1).center());
                QTest::mouseClick(
                    window->chkAllLoca2, Qt::LeftButton, {}, QPoint(6, window->chkAllLoca2->height() / 2));
                // Prepared before New is clicked, as that click leads to the dialog. Each box is
                // emptied first so that no preset text mixes with what is typed; the fourth is
                // left empty.
                PlayNextDialog<frmCloseDayEdit>([](frmCloseDayEdit& dialog) {
                    const QStringList texts { QStringLiteral("20261001"), QStringLiteral("20261007"),
                        QStringLiteral("3"), QString() };
                    for (int i = 0; i < 4; ++i) {
                        LibText* box = dialog.txtCloseDayEdit[i];
                        box->setFocus();
                        box->selectAll();
                        QTest::keyClick(box, Qt::Key_Delete);
                        QTest::keyClicks(box, texts[i]);
                    }
                    QTest::mouseClick(dialog.cmdOk, Qt::LeftButton);
                });
                t.click(QStringLiteral("New"));
            } },
    };
    return cases;
}

TEST_P(StoppedJobs, TheEndBoxAndTheLogSayTheJobStoppedWithCountsThatAddUpToItsInput)
{
    // Installed before the job runs, because its boxes come up and need their answers during that
    // call.
    answerAsTheOperator();
    job().run(*this);
    ASSERT_TRUE(faultDone) << "the job never got to its middle";

    for (const MessagePrompt& box : messages.shown())
        EXPECT_FALSE(box.text.contains(QStringLiteral("完成"))) << box.text.toStdString();
    QStringList ends;
    for (const MessagePrompt& box : messages.shown())
        if (box.text.contains(QStringLiteral("已停止")))
            ends << box.text;
    // Exactly one box may announce the stop: none means the job ended silently, two that it
    // reported the same end twice.
    ASSERT_EQ(ends.size(), 1) << messages.texts().join(u'|').toStdString();
    const QString end = ends[0];
    RecordProperty("end", end.toStdString());
    // A text such as 共8条记录：已处理3条，出错1条，4条没有 gives 8, 3, 1 and 4 in groups 1, 2, 4 and 6. Groups 3
    // and 5 belong to optional parts; when absent they are empty and toInt() makes them 0, so the
    // sum is 3+0+1+0+4 = 8.
    static const QRegularExpression counts(
        QStringLiteral("共(\\d+)\\S+：已\\D+(\\d+)\\S，(?:(\\d+)\\S不需要\\S+，)?出错(\\d+)\\S，"
                       "(?:(\\d+)\\S是否已\\S+不明（[^）]*），)?(\\d+)\\S没有"));
    const QRegularExpressionMatch m = counts.match(end);
    ASSERT_TRUE(m.hasMatch()) << end.toStdString();
    const int total = m.captured(1).toInt();
    EXPECT_EQ(total, job().input) << end.toStdString();
    // Done, nothing to do, failed, of unknown outcome (a commit whose answer was lost), never tried.
    EXPECT_EQ(m.captured(2).toInt() + m.captured(3).toInt() + m.captured(4).toInt() + m.captured(5).toInt()
            + m.captured(6).toInt(),
        total)
        << end.toStdString();
    EXPECT_LT(m.captured(2).toInt(), total) << "a job that did all it was given did not stop";

    room.reset();
    QFile log(LogFileName());
    ASSERT_TRUE(log.open(QIODevice::ReadOnly)) << LogFileName().toStdString();
    // The log is decoded from GBK before the search, and the box's whole text must be in it, so
    // the two cannot give different counts.
    EXPECT_TRUE(gbk::decode(log.readAll()).contains(end)) << end.toStdString();
}

// Range leaves out its upper end, so the indexes run from 0 to the last row, and a row added to
// Cases() is run without a change here.
OSTREL_BOTH_BACKENDS_OF_CASES(StoppedJobs, ::testing::Range(0, int(StoppedJobs::Cases().size())),
    [](int job) { return StoppedJobs::Cases()[job].name; });
