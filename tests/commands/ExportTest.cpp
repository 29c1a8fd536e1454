// The export of the print buffer to "|"-separated text, read back byte for byte.
#include "commands/BufferExport.h"
#include "commands/PrintBufferGrid.h"
#include "commands/frmNewPrint.h"
#include "core/SysEnvironment.h"
#include "platform/grid/DataGrid.h"
#include "support/DialogPlayer.h"
#include "support/DiskRoom.h"
#include "support/FileBoxChecks.h"
#include "support/FileProbes.h"
#include "support/QtPrinters.h"
#include "support/ScriptedFileDialogs.h"
#include "support/ScriptedMessages.h"
#include "support/TestDatabase.h"

#include <QAbstractButton>
#include <QAction>
#include <QDir>
#include <QFile>
#include <QFileDialog>
#include <QFileInfo>
#include <QFileSystemModel>
#include <QPrintDialog>
#include <QTableWidget>
#include <QTest>
#include <QToolBar>

#include <gtest/gtest.h>

namespace {

// A file that cannot be opened reads as no bytes, so a comparison with expected text also fails
// when the file is missing.
QByteArray readFile(const QString& path)
{
    QFile file(path);
    return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
}

// The file is closed when the function returns, so the bytes are on disk before the test goes on.
// A failed ASSERT_TRUE leaves only this function; the calling test continues.
void writeFile(const QString& path, const QByteArray& bytes)
{
    QFile file(path);
    ASSERT_TRUE(file.open(QIODevice::WriteOnly));
    file.write(bytes);
}

// Gives a test a started database and a filled print buffer. The test then exports through a
// scripted save box, or prints, and looks at the files and messages that result.
class ExportTest : public ::testing::Test
{
public:
    void SetUp() override
    {
        ASSERT_TRUE(database.startProgram()) << database.error().toStdString();
        // Two rows: the captions and a cell that holds a bar and a line break.
        QTableWidget table(2, 2);
        // The literals are UTF-8, hence fromUtf8 below. The last cell holds the two characters
        // that would break the line format, "|" and a line break; the exported text is expected to
        // show a space for each.
        const char* texts[][2] = { { "代码", "名称" }, { "01", "甲|乙\n丙" } };
        for (int r = 0; r < 2; ++r)
            for (int c = 0; c < 2; ++c)
                table.setItem(r, c, new QTableWidgetItem(QString::fromUtf8(texts[r][c])));
        table.setColumnWidth(0, 40);
        table.setColumnWidth(1, 80);
        ASSERT_TRUE(print.Flex2Flex(table, 0));
    }

    // The name is relative to the database's folder and may hold a subfolder. The filter counts
    // from 1: 1 writes GBK, 2 writes UTF-16 behind a byte order mark. The path comes back whether
    // or not a file was written.
    QString exportTo(const QString& name, int filter)
    {
        const QString path = database.folder().filePath(name);
        ScriptedFileDialogs dialogs;
        dialogs.answerSave(path, filter);
        print.ExportGridText();
        // value(0) gives an empty request when no box was opened, so the checks on it fail instead
        // of reading past the list.
        lastRequest = dialogs.requests().value(0);
        return path;
    }

    // Declared before print, so it is built first and destroyed last: the window goes while the
    // database still stands.
    TestDatabase database;
    frmNewPrint print;
    FileDialogRequest lastRequest;
};

} // namespace

TEST_F(ExportTest, TheSaveBoxOffersBothEncodingsInTheTemporaryFolder)
{
    ScriptedMessages messages;
    exportTo(QStringLiteral("list.txt"), 1);
    EXPECT_EQ(lastRequest.title, QStringLiteral("保存到文件(请注意选择适当的编码)"));
    EXPECT_EQ(lastRequest.folder, gPaths[PathIndex::Tmp]);
    EXPECT_EQ(lastRequest.filters,
        (QStringList { QStringLiteral("GBK编码文件(*.txt)"), QStringLiteral("Unicode编码文件(*.txt)") }));
    EXPECT_EQ(messages.count(), 0) << "success is not reported";
}

TEST_F(ExportTest, BothEncodingsReadBackByteForByte)
{
    ScriptedMessages messages;
    // In GBK 代 is b4fa and 甲 is bcd7; the 20 after bcd7 was the bar and the 20 after d2d2 the line
    // break. The Unicode file opens with fffe and puts the low byte first, so 代, U+4EE3, is e34e.
    // In both files every line ends with CR LF, the last one too.
    const struct
    {
        int filter;
        const char* hex;
    } cases[] = {
        { 1, "b4fac2eb7cc3fbb3c60d0a30317cbcd720d2d220b1fb0d0a" },
        { 2,
            "fffe"
            "e34e01787c000d54f0790d000a00300031007c003275200059"
            "4e2000194e0d000a00" },
    };
    for (const auto& c : cases) {
        // Each filter gets a file name of its own, so the second export meets no existing file and
        // asks no question.
        const QString path = exportTo(QStringLiteral("list%1.txt").arg(c.filter), c.filter);
        EXPECT_EQ(readFile(path).toHex(), QByteArray(c.hex)) << "filter " << c.filter;
    }
    EXPECT_EQ(BufferExportText(*print.vsfBuf), QStringLiteral("代码|名称\r\n01|甲 乙 丙\r\n"));
}

TEST_F(ExportTest, AnExistingFileIsReplacedOnlyAfterTheQuestion)
{
    const QString path = database.folder().filePath(QStringLiteral("old.txt"));
    writeFile(path, "old lines\r\n");
    {
        ScriptedMessages messages;
        messages.answer(PromptAnswer::Cancel);
        exportTo(QStringLiteral("old.txt"), 1);
        EXPECT_EQ(messages.arguments(), QStringList { QStringLiteral("WCF011") });
        EXPECT_EQ(messages.last().text, QStringLiteral("文件已经存在，是否覆盖？"));
    }
    EXPECT_EQ(readFile(path), QByteArray("old lines\r\n"));
    // Both runs meet an existing file, the first the old text and the second the export before it.
    // Each export is two lines, so appending would leave 1 + 2 + 2 = 5 line ends instead of 2.
    for (int run = 0; run < 2; ++run) {
        ScriptedMessages messages;
        messages.answer(PromptAnswer::Ok);
        exportTo(QStringLiteral("old.txt"), 1);
    }
    EXPECT_EQ(readFile(path).count("\r\n"), 2) << "a new file each time, never appended";
    EXPECT_TRUE(readFile(path).startsWith(QByteArray::fromHex("b4fac2eb")));
}

// The database's files chosen for the text export or a print to a file: refused with a message that
// says why; the database keeps its bytes and stays in use.
TEST_F(ExportTest, NeitherTheExportNorAPrintToAFileWritesTheDatabasesFiles)
{
    const QString db = database.sqliteFile();
    const qint64 size = QFileInfo(db).size();
    ASSERT_GT(size, 0);
    for (const QString& file : { db, db + QStringLiteral("-wal"), db + QStringLiteral("-shm") }) {
        SCOPED_TRACE(file.toStdString());
        // QFileInfo takes the size without opening the file. readFile must not be used here: on
        // POSIX systems closing one handle of a file drops the locks the process holds on it,
        // SQLite's among them.
        const qint64 before = QFileInfo(file).size();
        {
            ScriptedMessages messages;
            messages.answer(PromptAnswer::Ok); // replace the file that is there
            ScriptedFileDialogs dialogs;
            dialogs.answerSave(file, 1);
            print.ExportGridText();
            // First the question about the existing file, answered Ok, then the refusal: the
            // operator's Ok is not enough to write here.
            ASSERT_EQ(messages.count(), 2);
            EXPECT_TRUE(messages.last().text.contains(QStringLiteral("数据库"))) << messages.last().text.toStdString();
        }
        {
            ScriptedMessages messages;
            print.printer().setOutputFormat(QPrinter::PdfFormat);
            // The name goes straight to the printer with no save box, so the refusal has to come
            // from PrintAll. Its one message is the refusal; nothing is asked about replacing.
            print.printer().setOutputFileName(file);
            print.m_iDrtPrint = 1;
            print.PrintAll(QStringLiteral("|列表"), QString(), QString(), QString());
            ASSERT_EQ(messages.count(), 1);
            EXPECT_TRUE(messages.last().text.contains(QStringLiteral("数据库"))) << messages.last().text.toStdString();
        }
        EXPECT_EQ(QFileInfo(file).size(), before);
    }
    db::RowSet rows;
    // An unchanged size would not show altered bytes, so SQLite checks the contents itself; it
    // answers with a single "ok" when it finds no damage.
    ASSERT_TRUE(database.openConnection()->query(QStringLiteral("PRAGMA integrity_check"), rows));
    EXPECT_EQ(rows.rows.value(0).value(0).toString(), QStringLiteral("ok"));
}

// The print box's own file box (print to a file, its "..." button) shown on the database's folder: it is
// Qt's, and reads what it lists, but another program still finds the database in use afterwards.
TEST_F(ExportTest, ThePrintBoxsFileBoxOnTheDatabasesFolderKeepsTheDatabaseInUse)
{
    const QString db = QFileInfo(database.sqliteFile()).absoluteFilePath();
    const QStringList files { db, db + QStringLiteral("-wal"), db + QStringLiteral("-shm") };
    for (const QString& file : files)
        ASSERT_TRUE(QFileInfo::exists(file)) << file.toStdString();
    print.printer().setOutputFormat(QPrinter::PdfFormat);
    print.printer().setOutputFileName(database.folder().filePath(QStringLiteral("list.pdf")));
    print.show();
    // A failed check inside the functions below leaves only that function. The flag is set after
    // the checks, so it shows that the file box was really played to its end.
    bool listed = false;
    PlayNextDialog<QPrintDialog>([&](QPrintDialog& box) {
        auto* browse = box.findChild<QAbstractButton*>(QStringLiteral("fileBrowser"));
        ASSERT_NE(browse, nullptr);
        ASSERT_TRUE(browse->isEnabled());
        // Has to be set up before the click that opens the file box: the box is modal, so click()
        // returns only once it is closed.
        PlayNextDialog<QFileDialog>([&](QFileDialog& fileBox) {
            fileBox.setDirectory(QFileInfo(db).absolutePath());
            auto* model = fileBox.findChild<QFileSystemModel*>();
            ASSERT_NE(model, nullptr);
            // The model gathers file details in the background; a type that is no longer empty
            // shows that they have arrived for this file.
            for (const QString& file : files)
                QTRY_VERIFY(model->index(file).isValid() && !model->type(model->index(file)).isEmpty());
            // Asking for the icons and painting the box bring on the reads that a box on screen
            // would cause, before the locks are looked at.
            for (const QString& file : files)
                model->data(model->index(file), Qt::DecorationRole);
            fileBox.grab();
            QCoreApplication::processEvents();
            listed = true;
            fileBox.reject();
        });
        browse->click();
        box.reject();
    });
    QAction* printAction = nullptr;
    for (QAction* action : print.findChild<QToolBar*>()->actions())
        if (action->text() == QStringLiteral("打印"))
            printAction = action;
    ASSERT_NE(printAction, nullptr);
    // This one click runs the whole chain set up above: the print box opens, its function plays
    // the file box, both are rejected, and then the click returns.
    QTest::mouseClick(print.findChild<QToolBar*>()->widgetForAction(printAction), Qt::LeftButton);
    EXPECT_TRUE(listed);
    // The -wal file is left out because in WAL mode SQLite takes its locks on the database file
    // and on the -shm file.
    for (const QString& file : { db, db + QStringLiteral("-shm") })
        EXPECT_EQ(LockSeenByOtherProgram(file), OtherProgramSees::ReadLock) << file.toStdString();
}

// The print box's own file box (Qt's) as a new user meets it: the types in Chinese, a folder's and the
// program's files' by name, the dates in the program's form, and the size, type and date columns as
// wide as what they show.
TEST_F(ExportTest, ThePrintBoxsFileBoxNamesTypesInChineseAndShowsItsColumnsWhole)
{
    const QDir folder(database.folder().path());
    ASSERT_TRUE(folder.mkpath(QStringLiteral("sub")));
    writeFile(folder.filePath(QStringLiteral("notes.txt")), QByteArray(1560, 'x'));
    // A single "x" is no MARC record, so the type has to come from the ending of the name.
    writeFile(folder.filePath(QStringLiteral("records.mrc")), QByteArray("x"));
    print.printer().setOutputFormat(QPrinter::PdfFormat);
    print.printer().setOutputFileName(folder.filePath(QStringLiteral("list.pdf")));
    print.show();
    bool looked = false;
    PlayNextDialog<QPrintDialog>([&](QPrintDialog& box) {
        auto* browse = box.findChild<QAbstractButton*>(QStringLiteral("fileBrowser"));
        ASSERT_NE(browse, nullptr);
        PlayNextDialog<QFileDialog>([&](QFileDialog& fileBox) {
            fileBox.setDirectory(folder.path());
            auto* model = fileBox.findChild<QFileSystemModel*>();
            ASSERT_NE(model, nullptr);
            const QString notes = folder.filePath(QStringLiteral("notes.txt"));
            QTRY_VERIFY(model->index(notes).isValid() && !model->type(model->index(notes)).isEmpty());
            EXPECT_EQ(model->type(model->index(folder.filePath(QStringLiteral("sub")))), QStringLiteral("文件夹"));
            EXPECT_EQ(model->type(model->index(notes)), QStringLiteral("文本文件"));
            EXPECT_EQ(
                model->type(model->index(folder.filePath(QStringLiteral("records.mrc")))), QStringLiteral("MARC 文件"));
            ExpectFileBoxColumnsWhole(fileBox);
            ExpectFileBoxDatesInProgramForm(fileBox);
            looked = true;
            fileBox.reject();
        });
        browse->click();
        box.reject();
    });
    QAction* printAction = nullptr;
    for (QAction* action : print.findChild<QToolBar*>()->actions())
        if (action->text() == QStringLiteral("打印"))
            printAction = action;
    ASSERT_NE(printAction, nullptr);
    QTest::mouseClick(print.findChild<QToolBar*>()->widgetForAction(printAction), Qt::LeftButton);
    EXPECT_TRUE(looked);
}

TEST_F(ExportTest, ACancelledBoxWritesNothingAndSaysNothing)
{
    ScriptedMessages messages;
    ScriptedFileDialogs dialogs;
    // exportTo would join the name to the folder and so could not answer with an empty path, which
    // is what Qt's save box returns when cancelled.
    dialogs.answerSave(QString());
    print.ExportGridText();
    EXPECT_EQ(messages.count(), 0);
    EXPECT_TRUE(QDir(database.folder().filePath(QStringLiteral("TMP"))).entryList(QDir::Files).isEmpty());
}

TEST_F(ExportTest, AFailedWriteIsReportedAndLeavesNoFile)
{
    ScriptedMessages messages;
    // The missing parent folder makes the write fail. The target does not exist either, so no
    // question comes first and the one message is the error.
    const QString path = exportTo(QStringLiteral("no-such-folder/list.txt"), 2);
    ASSERT_EQ(messages.count(), 1);
    EXPECT_EQ(messages.last().icon, PromptIcon::Error);
    EXPECT_TRUE(messages.last().text.contains(path));
    EXPECT_FALSE(QFile::exists(path));
}

// A disk without room for the export: the box says so and the file it would replace stays as it was,
// never cut short and never left beside a half-written copy.
TEST_F(ExportTest, AnExportTheDiskHasNoRoomForKeepsTheFileItWouldReplace)
{
    const QString path = database.folder().filePath(QStringLiteral("old.txt"));
    writeFile(path, "old lines\r\n");
    ScriptedMessages messages;
    messages.answer(PromptAnswer::Ok);
    {
        DiskRoomLimit room(8);
        // Without the limit in force the export could succeed, and the checks below would prove
        // nothing about a full disk.
        ASSERT_TRUE(room.ok());
        exportTo(QStringLiteral("old.txt"), 2);
    }
    ASSERT_EQ(messages.count(), 2);
    EXPECT_EQ(messages.arguments()[0], QStringLiteral("WCF011"));
    EXPECT_EQ(messages.last().icon, PromptIcon::Error);
    EXPECT_TRUE(messages.last().text.contains(path)) << messages.last().text.toStdString();
    EXPECT_EQ(readFile(path), QByteArray("old lines\r\n"));
    // Hidden files are listed too, so a part-written copy whose name begins with "old" would show
    // up as a second entry.
    EXPECT_EQ(QDir(database.folder().path()).entryList({ QStringLiteral("old*") }, QDir::Files | QDir::Hidden),
        QStringList { QStringLiteral("old.txt") });
}

TEST_F(ExportTest, ANumberedListExportsItsCaptionsBehindAnEmptyCorner)
{
    DataGrid list;
    list.setColumnCaptions({ QStringLiteral("代码"), QStringLiteral("名称"), QStringLiteral("借期") });
    list.setMaxRows(2);
    list.setText(1, 1, QStringLiteral("01"));
    list.setText(2, 2, QStringLiteral("外文"));
    ASSERT_TRUE(print.Spd702Flex(list, 1));
    // Four fields a line, the row number and three columns, so three bars. Cell (1, 1) gives
    // "1|01||" and cell (2, 2) gives "2||外文|": empty cells keep their bars, also at the end of a
    // line.
    EXPECT_EQ(BufferExportText(*print.vsfBuf), QStringLiteral("|代码|名称|借期\r\n1|01||\r\n2||外文|\r\n"));
}

// A GBK file cannot hold every character: the export says which one and on which line, writes nothing
// and leaves the file that was there; the Unicode export keeps the text whole.
TEST_F(ExportTest, AGbkExportRefusesACharacterGbkLacks)
{
    // Takes the place of the rows from SetUp; the Unicode text at the end holds this one column
    // only.
    QTableWidget table(2, 1);
    table.setItem(0, 0, new QTableWidgetItem(QStringLiteral("作者")));
    table.setItem(1, 0, new QTableWidgetItem(QStringLiteral("Köhler")));
    ASSERT_TRUE(print.Flex2Flex(table, 0));
    const QString path = database.folder().filePath(QStringLiteral("names.txt"));
    writeFile(path, "old lines\r\n");
    {
        ScriptedMessages messages;
        messages.answer(PromptAnswer::Ok); // replace the old file
        exportTo(QStringLiteral("names.txt"), 1);
        ASSERT_EQ(messages.count(), 2);
        EXPECT_EQ(messages.last().icon, PromptIcon::Error);
        EXPECT_TRUE(messages.last().text.contains(QStringLiteral("第2行的字符“ö”（U+00F6）在GBK中没有")))
            << messages.last().text.toStdString();
    }
    EXPECT_EQ(readFile(path), QByteArray("old lines\r\n"));
    {
        ScriptedMessages messages;
        messages.answer(PromptAnswer::Ok);
        exportTo(QStringLiteral("names.txt"), 2);
        EXPECT_EQ(messages.count(), 1); // only the question
    }
    const QByteArray utf16 = readFile(path);
    // Skips the two bytes of the mark and halves the rest, since the length is wanted in 16-bit
    // units. Without a mark fromUtf16 takes the machine's own byte order, which fits the file's
    // low-byte-first order on a little-endian machine.
    EXPECT_EQ(QString::fromUtf16(reinterpret_cast<const char16_t*>(utf16.constData() + 2), (utf16.size() - 2) / 2),
        QStringLiteral("作者\r\nKöhler\r\n"));
}
