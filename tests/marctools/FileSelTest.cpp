// The file picker: the drive, folder and file lists, the chosen path and the globals it hands back.
#include "core/OperatorSession.h"
#include "marctools/frmFileSel.h"
#include "platform/widgets/PathChooser.h"
#include "support/ScriptedMessages.h"

#include <QComboBox>
#include <QDir>
#include <QFile>
#include <QFileSystemModel>
#include <QLineEdit>
#include <QListView>
#include <QPushButton>
#include <QTemporaryDir>
#include <QTest>
#include <QTreeView>

#include <gtest/gtest.h>

#include <memory>

namespace {

// Each test gets its own temporary folder holding sub/records.iso, and both import globals set to
// values no test picks, so an untouched global can be told from one the picker cleared or
// replaced.
class FileSel : public ::testing::Test
{
protected:
    void SetUp() override
    {
        ASSERT_TRUE(dir.isValid());
        ASSERT_TRUE(QDir(dir.path()).mkdir("sub"));
        QFile f(dir.filePath("sub/records.iso"));
        // Opening for writing is enough to create the file. It stays empty, since the tests only
        // pick it or count it, never read it.
        ASSERT_TRUE(f.open(QIODevice::WriteOnly));
        gImportFile = QStringLiteral("/kept/file.iso");
        gImportDir = QStringLiteral("/kept");
    }

    // Clicks a file of the list once the folder has been read.
    static void clickFile(frmFileSel& box, const QString& name)
    {
        // The cast is unchecked, so File1 must show a QFileSystemModel directly; a proxy model put
        // between them would make it undefined behaviour.
        auto* model = static_cast<QFileSystemModel*>(box.chooser->File1->model());
        const QString path = PathChooser::JoinPath(box.chooser->folder(), name);
        // QFileSystemModel fills a folder in the background, so the row may appear only after the
        // event loop has run. The click needs both a valid index and a rectangle already laid out.
        QTRY_VERIFY(model->index(path).isValid() && box.chooser->File1->visualRect(model->index(path)).isValid());
        const QModelIndex index = model->index(path);
        // visualRect is in the viewport's coordinates, so the click goes to the viewport and not
        // to the list itself.
        QTest::mouseClick(
            box.chooser->File1->viewport(), Qt::LeftButton, {}, box.chooser->File1->visualRect(index).center());
    }

    QTemporaryDir dir;
    ScriptedMessages messages;
};

TEST(PathChooserJoin, OneSlashAlsoAtARoot)
{
    // Each case is folder, name and expected path. "/" and "a.iso" must give "/a.iso", not
    // "//a.iso", and a folder with or without its last slash gives the same path.
    const QList<std::array<QString, 3>> cases { { "/", "a.iso", "/a.iso" },
        { "/media/usb", "a.iso", "/media/usb/a.iso" }, { "/media/usb/", "a.iso", "/media/usb/a.iso" } };
    for (const auto& c : cases)
        EXPECT_EQ(PathChooser::JoinPath(c[0], c[1]), c[2]);
    EXPECT_EQ(PathChooser::Drives().value(0), QStringLiteral("/"));
}

TEST_F(FileSel, AFileClickedInAFolderIsTheChoice)
{
    frmFileSel box;
    box.show();
    // SetUp does not reset this flag, so an earlier test may have left it true; the window itself
    // has to clear it.
    EXPECT_FALSE(gDialogOK);
    ASSERT_TRUE(box.chooser->setFolder(dir.filePath("sub")));
    EXPECT_EQ(box.txtPath->text(), dir.filePath("sub"));
    clickFile(box, "records.iso");
    EXPECT_EQ(box.txtPath->text(), dir.filePath("sub/records.iso"));
    QTest::mouseClick(box.cmdOK, Qt::LeftButton);
    EXPECT_TRUE(gDialogOK);
    EXPECT_EQ(gImportFile, dir.filePath("sub/records.iso"));
    // File and folder exclude each other: choosing a file empties the folder that SetUp had put in
    // the global.
    EXPECT_EQ(gImportDir, QString());
    EXPECT_FALSE(box.isVisible());
}

TEST_F(FileSel, OKWithoutAFileChoosesTheFolderAndCancelKeepsTheGlobals)
{
    {
        frmFileSel box;
        box.show();
        ASSERT_TRUE(box.chooser->setFolder(dir.filePath("sub")));
        QTest::mouseClick(box.cmdCancel, Qt::LeftButton);
        EXPECT_FALSE(gDialogOK);
        EXPECT_EQ(gImportFile, QStringLiteral("/kept/file.iso"));
        EXPECT_EQ(gImportDir, QStringLiteral("/kept"));
    }
    // OK asks first, naming the folder and the files a run reads there: the visible ones.
    QFile hidden(dir.filePath("sub/.pgpass"));
    // sub now holds two files, records.iso and this dot file, yet the question below must count 1.
    ASSERT_TRUE(hidden.open(QIODevice::WriteOnly));
    hidden.close();
    frmFileSel box;
    box.show();
    ASSERT_TRUE(box.chooser->setFolder(dir.filePath("sub")));
    // The answer is queued before the click because the question is asked while the click is being
    // handled.
    messages.answer(PromptAnswer::Cancel);
    QTest::mouseClick(box.cmdOK, Qt::LeftButton);
    ASSERT_EQ(messages.count(), 1);
    EXPECT_EQ(messages.last().text,
        QStringLiteral("没有选择文件：将读取文件夹%1中的1个文件（隐藏的文件和链接不读）。要读取这个文件夹吗？")
            .arg(QDir::toNativeSeparators(dir.filePath("sub"))));
    // Cancel at the question refuses only the folder: the window stays open with the globals as
    // they were, so the same window can be asked again below.
    EXPECT_FALSE(gDialogOK);
    EXPECT_TRUE(box.isVisible());
    EXPECT_EQ(gImportDir, QStringLiteral("/kept"));
    messages.answer(PromptAnswer::Ok);
    QTest::mouseClick(box.cmdOK, Qt::LeftButton);
    EXPECT_TRUE(gDialogOK);
    EXPECT_EQ(gImportDir, dir.filePath("sub"));
    EXPECT_EQ(gImportFile, QString());
}

// The file subfield export reads one file: its picker asks nothing about a folder.
TEST_F(FileSel, APickerForOneFileAsksNothingAboutTheFolder)
{
    // The false turns off the folder question. No answer is scripted, and the count of 0 shows
    // that OK went straight through.
    frmFileSel box(nullptr, false);
    box.show();
    ASSERT_TRUE(box.chooser->setFolder(dir.filePath("sub")));
    QTest::mouseClick(box.cmdOK, Qt::LeftButton);
    EXPECT_EQ(messages.count(), 0);
    EXPECT_TRUE(gDialogOK);
}

TEST_F(FileSel, TheListsAndTheChoiceFollowTheKeys)
{
    // With sub from SetUp the folder list holds a, b and sub in that order, so one Down from a
    // reaches b and one Up returns.
    for (const char* folder : { "a", "b" })
        ASSERT_TRUE(QDir(dir.path()).mkdir(QString::fromLatin1(folder)));
    QFile file(dir.filePath("b/b.iso"));
    ASSERT_TRUE(file.open(QIODevice::WriteOnly));
    file.close();
    frmFileSel box;
    box.show();
    ASSERT_TRUE(box.chooser->setFolder(dir.filePath("a")));
    auto* folders = static_cast<QFileSystemModel*>(box.chooser->Dir1->model());
    // The key moves over the rows already listed; pressed before b has been read, Down would have
    // no next row to take.
    QTRY_VERIFY(folders->index(dir.filePath("b")).isValid() && folders->index(dir.filePath("sub")).isValid());
    box.chooser->Dir1->setFocus();
    QTest::keyClick(box.chooser->Dir1, Qt::Key_Down);
    EXPECT_EQ(box.chooser->folder(), dir.filePath("b"));
    EXPECT_EQ(box.txtPath->text(), dir.filePath("b"));

    auto* files = static_cast<QFileSystemModel*>(box.chooser->File1->model());
    QTRY_VERIFY(files->index(dir.filePath("b/b.iso")).isValid());
    // Indexes are equal only within one model, so the expected root is asked of File1's own model,
    // not of the one behind Dir1.
    EXPECT_EQ(box.chooser->File1->rootIndex(), files->index(dir.filePath("b")));
    box.chooser->File1->setFocus();
    QTest::keyClick(box.chooser->File1, Qt::Key_Down);
    EXPECT_EQ(box.chooser->selectedFile(), QStringLiteral("b.iso"));
    EXPECT_EQ(box.txtPath->text(), dir.filePath("b/b.iso"));
    QTest::mouseClick(box.cmdOK, Qt::LeftButton);
    EXPECT_EQ(gImportFile, dir.filePath("b/b.iso"));

    // Back up to the first folder: the list shows it again and the choice is the folder.
    box.show();
    box.chooser->Dir1->setFocus();
    QTest::keyClick(box.chooser->Dir1, Qt::Key_Up);
    EXPECT_EQ(box.chooser->folder(), dir.filePath("a"));
    EXPECT_EQ(box.txtPath->text(), dir.filePath("a"));
    // The file chosen in b must not outlive the change of folder, as a holds no b.iso.
    EXPECT_EQ(box.chooser->selectedFile(), QString());
}

TEST_F(FileSel, ADriveShowsItsRoot)
{
    frmFileSel box;
    box.show();
    ASSERT_TRUE(box.chooser->setFolder(dir.path()));
    const int root = box.chooser->Drive1->findText("/");
    // findText gives -1 when the entry is missing, and setCurrentIndex(-1) would clear the choice
    // instead of failing, so the test stops here.
    ASSERT_GE(root, 0);
    if (box.chooser->Drive1->currentIndex() == root)
        box.chooser->setDrive("/"); // the list does not signal a choice it already shows
    else
        box.chooser->Drive1->setCurrentIndex(root);
    EXPECT_EQ(box.txtPath->text(), QStringLiteral("/"));
    EXPECT_EQ(box.chooser->folder(), QStringLiteral("/"));
    // No file is chosen at the root, so OK asks the folder question. Its text is not compared,
    // since the number of files there depends on the machine.
    messages.answer(PromptAnswer::Ok);
    QTest::mouseClick(box.cmdOK, Qt::LeftButton);
    EXPECT_EQ(gImportDir, QStringLiteral("/"));
}

} // namespace

namespace {

// A computer with a second volume (this test's folder stands for it): the drive list offers it, a key
// moves the lists there, a file of it is the choice, and the root again is one key away.
TEST_F(FileSel, ASecondVolumeIsTakenByKeysAndAFileThereIsTheChoice)
{
    ShowDrivesInsteadOfVolumes({ QStringLiteral("/"), dir.path() });
    // A shared_ptr runs its deleter even for a null pointer, so the machine's own drives come back
    // when the test ends, also when an ASSERT leaves it early. Without this, later tests would see
    // the two made-up drives.
    const std::shared_ptr<void> machineDrives(nullptr, [](void*) { ShowDrivesInsteadOfVolumes({}); });
    frmFileSel box;
    box.show();
    ASSERT_EQ(box.chooser->Drive1->count(), 2);
    // Starting from "/" at row 0, whichever drive the window opened on, makes Down reach row 1,
    // the second volume.
    box.chooser->setDrive(QStringLiteral("/"));
    QTest::keyClick(box.chooser->Drive1, Qt::Key_Down);
    EXPECT_EQ(box.chooser->drive(), dir.path());
    EXPECT_EQ(box.chooser->folder(), dir.path());
    EXPECT_EQ(box.txtPath->text(), dir.path());
    ASSERT_TRUE(box.chooser->setFolder(dir.filePath("sub")));
    // sub lies under both "/" and the second volume, so the drive must not fall back to the root.
    EXPECT_EQ(box.chooser->Drive1->currentText(), dir.path()) << "the folder's drive stays chosen";
    clickFile(box, "records.iso");
    EXPECT_EQ(box.txtPath->text(), dir.filePath("sub/records.iso"));
    QTest::keyClick(box.chooser->Drive1, Qt::Key_Up);
    EXPECT_EQ(box.chooser->folder(), QStringLiteral("/"));
    // Changing the drive drops the chosen file as changing the folder does.
    EXPECT_EQ(box.chooser->selectedFile(), QString());
    QTest::keyClick(box.chooser->Drive1, Qt::Key_Down);
    // Coming back to the volume does not restore sub, so the folder and the file are chosen
    // afresh.
    ASSERT_TRUE(box.chooser->setFolder(dir.filePath("sub")));
    clickFile(box, "records.iso");
    QTest::mouseClick(box.cmdOK, Qt::LeftButton);
    EXPECT_TRUE(gDialogOK);
    EXPECT_EQ(gImportFile, dir.filePath("sub/records.iso"));
}

} // namespace
