// Every file list and file box of the program shown on the program folder, where the embedded database
// lies: none of them opens the database's files (a read of one by anything but SQLite would cost SQLite
// its locks), and another program still finds the database in use.
#include "ExportFixture.h"

#include "core/FileDialogs.h"
#include "core/FileHelpers.h"
#include "core/LibDb.h"
#include "marcexchange/frmImport02.h"
#include "marctools/frmFileSel.h"
#include "platform/widgets/PathChooser.h"
#include "support/DialogPlayer.h"
#include "support/FileProbes.h"
#include "support/MainWindowHands.h"
#include "support/ScriptedMessages.h"

#include <QDir>
#include <QFileDialog>
#include <QFileInfo>
#include <QFileSystemModel>
#include <QListView>
#include <QPushButton>
#include <QTest>

namespace {

class FileLists : public ExportWizardTest
{
protected:
    void SetUp() override
    {
        ExportWizardTest::SetUp();
        if (IsSkipped() || HasFatalFailure())
            return;
        logIn(QStringLiteral("LIB1"), { QStringLiteral("6000"), QStringLiteral("6005") });
        const db::ConnectInfo info = database.connectInfo();
        databaseFile = QFileInfo(QDir(info.baseFolder).filePath(info.dsn)).absoluteFilePath();
        programFolder = QFileInfo(databaseFile).absolutePath();
        // A save made, so that the log and its index are there beside the database.
        ASSERT_EQ(LIB_DB_Execute(QStringLiteral("UPDATE lib_worker SET wkr_name = wkr_name WHERE wkr_no = 'LIB1'")), 0);
        for (const QString& file : databaseFiles())
            ASSERT_TRUE(QFileInfo::exists(file)) << file.toStdString();
        watch = std::make_unique<FileOpenWatch>(databaseFiles());
        ASSERT_TRUE(watch->ok());
    }

    QStringList databaseFiles() const
    {
        return { databaseFile, databaseFile + QStringLiteral("-wal"), databaseFile + QStringLiteral("-shm") };
    }

    // Waits until the list holds the database's files with their icons and types, as shown.
    void waitForListing(QWidget* list, QFileSystemModel* model)
    {
        for (const QString& file : databaseFiles())
            QTRY_VERIFY(model->index(file).isValid() && !model->type(model->index(file)).isEmpty());
        for (const QString& file : databaseFiles())
            model->data(model->index(file), Qt::DecorationRole);
        list->window()->grab(); // drawn: every visible row's icon asked for
        QCoreApplication::processEvents();
    }

    // Nothing opened the database's files, and another program finds the database in use.
    void expectDatabaseUntouched(const char* list)
    {
        EXPECT_EQ(watch->opened(), QStringList()) << list;
        EXPECT_EQ(LockSeenByOtherProgram(databaseFile), OtherProgramSees::ReadLock) << list;
        EXPECT_EQ(LockSeenByOtherProgram(databaseFile + QStringLiteral("-shm")), OtherProgramSees::ReadLock) << list;
        watch->opened(); // the other program's own opens
    }

    // The real file box the request brings up, on the program folder, until it has listed the folder.
    void showFileBox(bool save)
    {
        FileDialogPrompter* scripted = SetFileDialogPrompter(nullptr);
        bool shown = false;
        PlayNextDialog<QFileDialog>([&](QFileDialog& box) {
            shown = true;
            auto* model = box.findChild<QFileSystemModel*>();
            ASSERT_NE(model, nullptr);
            EXPECT_EQ(QDir(box.directory()).absolutePath(), programFolder);
            waitForListing(&box, model);
            box.reject();
        });
        FileDialogRequest request;
        request.title = QStringLiteral("文件");
        request.folder = programFolder;
        request.filters = QStringList { QStringLiteral("所有文件 (*)") };
        if (save)
            EXPECT_TRUE(AskSaveFileName(&mainWindow(), request).fileName.isEmpty());
        else
            EXPECT_TRUE(
                ChooseFile(&mainWindow(), request.title, request.filters.constFirst(), programFolder).isEmpty());
        SetFileDialogPrompter(scripted);
        EXPECT_TRUE(shown);
    }

    QString databaseFile;
    QString programFolder;
    std::unique_ptr<FileOpenWatch> watch;
};

} // namespace

TEST_F(FileLists, TheImportWizardsFolderAndFileListsLeaveTheDatabaseAlone)
{
    ScriptedMessages messages;
    WizardPlayer player;
    player.then(QStringLiteral("frmImport01"), [](WizardStep& s) { s.cmdNext->click(); })
        .then(QStringLiteral("frmImport02"), [&](WizardStep& s) {
            auto& step = static_cast<frmImport02&>(s);
            ASSERT_TRUE(step.chooser->setFolder(programFolder));
            waitForListing(step.chooser->File1, static_cast<QFileSystemModel*>(step.chooser->File1->model()));
            expectDatabaseUntouched("import wizard, step 2");
            s.cmdExit->click();
        });
    player.start();
    ASSERT_TRUE(ChooseMenuCommand(*mainWindow().cmdBar, QStringLiteral("L37"), MenuHand::Mouse));
    settle();
    EXPECT_EQ(player.remaining(), 0);
    expectDatabaseUntouched("after the import wizard");
}

TEST_F(FileLists, TheFilePickerOfTheMarcToolsLeavesTheDatabaseAlone)
{
    frmFileSel box(&mainWindow());
    box.show();
    ASSERT_TRUE(box.chooser->setFolder(programFolder));
    waitForListing(box.chooser->File1, static_cast<QFileSystemModel*>(box.chooser->File1->model()));
    expectDatabaseUntouched("file picker");
    QTest::mouseClick(box.cmdCancel, Qt::LeftButton);
    expectDatabaseUntouched("after the file picker");
}

TEST_F(FileLists, TheSaveAndOpenFileBoxesLeaveTheDatabaseAlone)
{
    showFileBox(true);
    expectDatabaseUntouched("save box");
    showFileBox(false);
    expectDatabaseUntouched("open box");
}
