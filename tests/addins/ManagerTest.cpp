/*
 * Drives the add-in and theme manager windows through their real toolbar buttons and keys, then
 * checks the tree, the message boxes, the folders on disk and the gAddins and gThemes collections.
 * An install test builds a package, queues the answers of the file box and of the question, clicks
 * Install and reads what was recorded; the answers must be queued first, because the click returns
 * only when the whole install is over. The collections, gStyleID and gCurrentTheme are globals
 * shared by the tests, so the fixture sets them up and clears the theme state again. The table
 * near the end runs the same path once per package shape, over add-ins and themes already
 * installed, and then loads the folders again as the next start would.
 */
#include "AddinTestSupport.h"
#include "addins/AddinHooks.h"
#include "addins/cAddinsCollection.h"
#include "addins/cThemesCollection.h"
#include "addins/frmAddinManager.h"
#include "addins/frmThemeManager.h"
#include "core/FileDialogs.h"
#include "platform/db/Connection.h"
#include "platform/unzip/cUnzip.h"
#include "shell/AddinFramework.h"
#include "support/DialogPlayer.h"
#include "support/DiskRoom.h"
#include "support/FileBoxChecks.h"
#include "support/FileProbes.h"
#include "support/ScriptedFileDialogs.h"
#include "support/ZipBuilder.h"

#include <QAction>
#include <QDir>
#include <QFile>
#include <QFileDialog>
#include <QFileInfo>
#include <QFileSystemModel>
#include <QLabel>
#include <QSignalSpy>
#include <QTest>
#include <QToolBar>
#include <QTreeWidget>

#include <gtest/gtest.h>

namespace {

// Every text is derived from the id, so a test can tell which definition a label came from: id "b"
// gives the name 插件b, version 1.b and description 说明b. Both values go through one arg() call,
// which substitutes in a single pass, so percent signs inside extra are not taken for places to
// fill.
QString addinXml(const char* id, const QString& extra = QString())
{
    return QStringLiteral(R"(<addin id="%1" name="插件%1" version="1.%1" provider="p" description="说明%1">%2</addin>)")
        .arg(QLatin1String(id), extra);
}

// Unlike the add-in definition, the version is the same for every theme. An empty id is allowed
// here and yields id="", which the shape with a refused header needs.
QString themeXml(const char* id)
{
    return QStringLiteral(R"(<theme id="%1" name="主题%1" version="2.0" description="说明%1"/>)")
        .arg(QLatin1String(id));
}

// Keeps the order of the tree, so comparisons check order as well as content. In the expectations
// a key is a letter followed by the id: "Kred" for an ordinary node, "Ablue" for the theme in use.
QStringList nodeKeys(const PackageManagerWindow& window)
{
    QStringList keys;
    for (int i = 0; i < window.tvTree->topLevelItemCount(); ++i)
        keys.append(PackageManagerWindow::nodeKey(window.tvTree->topLevelItem(i)));
    return keys;
}

// Follows toolbar order, so an expected list must name the buttons in that order.
QStringList enabledButtons(const PackageManagerWindow& window)
{
    QStringList keys;
    for (QAction* action : window.tbStandard->actions())
        if (action->isEnabled())
            keys.append(action->objectName());
    return keys;
}

// Sends a real click to the button's widget instead of triggering the action, so a disabled button
// does nothing, as it would for a user. The assertion ends only this helper, not the test that
// called it.
void clickButton(PackageManagerWindow& window, const char* key)
{
    QWidget* button = window.tbStandard->widgetForAction(window.button(QLatin1String(key)));
    ASSERT_TRUE(button) << key;
    QTest::mouseClick(button, Qt::LeftButton);
}

// Fixture for both managers: points the two collections at folders below the test's own program
// folder and scripts the file box. Tests with add-ins or themes already installed write them to
// disk first and then load them, since writing alone registers nothing.
class ManagerTest : public AddinTest
{
protected:
    void SetUp() override
    {
        // The base is set up first and torn down last, so the theme state set here lives within
        // the base's own set-up.
        AddinTest::SetUp();
        gAddins.Path = addinsFolder();
        gThemes.Clear();
        gThemes.Module = 9;
        gThemes.ConfigFile = QStringLiteral("theme.xml");
        gThemes.Path = themesFolder();
        QDir().mkpath(themesFolder());
        // None of the themes the tests install has this id, so no node is marked as current unless
        // a test sets gStyleID itself.
        gStyleID = QStringLiteral("DefaultTheme");
    }
    void TearDown() override
    {
        // The apply test leaves a theme in gCurrentTheme and others leave loaded themes in
        // gThemes. Both are globals and would carry over into the next test.
        gThemes.Clear();
        gCurrentTheme.reset();
        AddinTest::TearDown();
    }
    // installTheme spells the same "themes" folder as a literal, so the two must change together.
    QString themesFolder() const { return program.filePath(QStringLiteral("themes")); }
    QString package(const QString& name) const { return program.filePath(name); }
    // Only writes the definition. The theme becomes known to gThemes at the next LoadThemes, and
    // to a window at its next RefreshThemeList.
    void installTheme(const char* folder, const char* id) const
    {
        program.writeFile(QStringLiteral("themes/%1/theme.xml").arg(QLatin1String(folder)), themeXml(id).toUtf8());
    }
    // Answers the file box with the package and the question with OK.
    void choose(const QString& file)
    {
        dialogs.answerOpen(file);
        // The question is recorded as message 0, which is why the tests look for the outcome of an
        // install at index 1.
        messages.answer(PromptAnswer::Ok);
    }

    // Answers in place of a real file box. The two tests that need the real one take it off with
    // SetFileDialogPrompter(nullptr) and put it back before they end.
    ScriptedFileDialogs dialogs;
};

// With no node there is nothing to uninstall, configure or apply, so Install is the one command
// left on.
TEST_F(ManagerTest, AnEmptyAddinTreeLeavesOnlyInstall)
{
    frmAddinManager window;
    window.RefreshAddinList();
    window.show();
    EXPECT_EQ(window.tvTree->topLevelItemCount(), 0);
    EXPECT_EQ(enabledButtons(window), QStringList { QStringLiteral("Install") });
    EXPECT_EQ(window.windowTitle(), QStringLiteral("插件管理器"));
}

TEST_F(ManagerTest, APackageWithTwoAddinsAddsTwoNodesForTheNextStart)
{
    // The second definition is spelled in capitals to show that the name is matched without regard
    // to case. The readme at the root lies in no add-in's folder, so it must not reach the disk.
    ZipBuilder zip(package(QStringLiteral("two.qpz")));
    zip.add(QStringLiteral("first/addin.xml"), addinXml("a").toUtf8())
        .add(QStringLiteral("second/ADDIN.XML"), addinXml("b").toUtf8());
    zip.add(QStringLiteral("readme.txt"), "loose");
    // Closing completes the archive. The result is asserted so that a package that could not be
    // built is not mistaken for one the manager refused.
    ASSERT_TRUE(zip.close());
    frmAddinManager window;
    window.show();
    choose(package(QStringLiteral("two.qpz")));
    clickButton(window, "Install");

    ASSERT_EQ(dialogs.requests().size(), 1);
    EXPECT_EQ(dialogs.requests()[0].title, QStringLiteral("选择要安装的插件"));
    EXPECT_EQ(messages.texts().value(0),
        QStringLiteral("是否确定从") + package(QStringLiteral("two.qpz")) + QStringLiteral("中安装插件？"));
    // Only the question is shown: an install that succeeds adds no box of its own.
    EXPECT_EQ(messages.count(), 1) << messages.texts().join(u'|').toStdString();
    EXPECT_EQ(nodeKeys(window), (QStringList { QStringLiteral("Ka"), QStringLiteral("Kb") }));
    // The node added last is selected, which is why the labels checked next belong to b.
    EXPECT_EQ(PackageManagerWindow::nodeKey(window.tvTree->currentItem()), QStringLiteral("Kb"));
    // The definition's description would be 说明b. While the add-in waits for the next start, the
    // notice takes its place.
    EXPECT_EQ(window.lblDesc->text(), QStringLiteral("此插件将在您下次运行 [系统管理] 时启用"));
    EXPECT_EQ(window.lblVersion->text(), QStringLiteral("1.b"));
    EXPECT_EQ(enabledButtons(window), (QStringList { QStringLiteral("Install"), QStringLiteral("UnInstall") }));
    // Asserted rather than expected, because the next line dereferences the result.
    ASSERT_TRUE(gAddins.addin(QStringLiteral("b")));
    // Status 0 is an add-in installed in this run and not started yet. The uninstall test shows
    // the other two values: 1 once loaded from disk and 2 once marked for removal.
    EXPECT_EQ(gAddins.addin(QStringLiteral("b"))->Status, 0);
    EXPECT_TRUE(QFileInfo::exists(addinsFolder() + QStringLiteral("/second/ADDIN.XML")));
    EXPECT_FALSE(QFileInfo::exists(addinsFolder() + QStringLiteral("/readme.txt")));
    EXPECT_FALSE(window.picProcess->isVisible());
    EXPECT_FALSE(window.nodeByKey(QStringLiteral("Default")));
}

TEST_F(ManagerTest, AMalformedDefinitionDeletesItsFolderAndTheOthersStay)
{
    ZipBuilder zip(package(QStringLiteral("bad.qpz")));
    // The archive itself is sound and only one definition is cut short, so the refusal covers that
    // folder alone: broken goes together with its lib.so, and good is installed from the same
    // package.
    zip.add(QStringLiteral("broken/addin.xml"), "<addin id=\"x\"").add(QStringLiteral("broken/lib.so"), "x");
    zip.add(QStringLiteral("good/addin.xml"), addinXml("g").toUtf8());
    ASSERT_TRUE(zip.close());
    frmAddinManager window;
    window.show();
    choose(package(QStringLiteral("bad.qpz")));
    clickButton(window, "Install");
    // value(1) yields an empty string when no second box came, so a missing message fails the
    // comparison instead of reading past the end of the list.
    EXPECT_EQ(messages.texts().value(1), QStringLiteral("插件文件无效！"));
    EXPECT_EQ(messages.shown().value(1).title, QStringLiteral("错误提示"));
    EXPECT_FALSE(QFileInfo::exists(addinsFolder() + QStringLiteral("/broken")));
    // Deleting the refused folder must stop there and not take the parent folder with it.
    EXPECT_TRUE(QFileInfo::exists(addinsFolder()));
    EXPECT_EQ(nodeKeys(window), QStringList { QStringLiteral("Kg") });
}

// A disk without room for a file of the package: the install says why and leaves nothing of it, never
// an add-in whose files are cut short.
TEST_F(ManagerTest, APackageTheDiskHasNoRoomForInstallsNothing)
{
    // lib.so unpacks to 5000 bytes against the limit of 2000 set below, while the definition is a
    // short line of XML that fits. The archive is finished before the limit applies, so the limit
    // cannot spoil the building of it.
    ZipBuilder zip(package(QStringLiteral("roomy.qpz")));
    zip.add(QStringLiteral("roomy/addin.xml"), addinXml("r").toUtf8())
        .add(QStringLiteral("roomy/lib.so"), QByteArray(5000, 'x'));
    ASSERT_TRUE(zip.close());
    frmAddinManager window;
    window.show();
    choose(package(QStringLiteral("roomy.qpz")));
    {
        // Kept in a block of its own so that the limit is lifted as soon as the click returns and
        // the checks run without it.
        DiskRoomLimit room(2000);
        ASSERT_TRUE(room.ok());
        clickButton(window, "Install");
    }
    // The texts are read by index below, so the count has to hold before going on.
    ASSERT_EQ(messages.count(), 2) << messages.texts().join(u'|').toStdString();
    // Compared only up to the opening bracket. What follows it, the reason given for the failed
    // write, is left open.
    EXPECT_TRUE(messages.texts()[1].startsWith(QStringLiteral("插件文件无效！\n解压文件失败：roomy/lib.so（")))
        << messages.texts()[1].toStdString();
    EXPECT_EQ(messages.shown()[1].title, QStringLiteral("错误提示"));
    EXPECT_FALSE(QFileInfo::exists(addinsFolder() + QStringLiteral("/roomy")));
    EXPECT_EQ(window.tvTree->topLevelItemCount(), 0);
    EXPECT_FALSE(gAddins.addin(QStringLiteral("r")));
}

TEST_F(ManagerTest, InvalidAndHostilePackagesInstallNothing)
{
    // One package that must be refused. It is made in one of three ways: by build, from the raw
    // entries, or as a good archive whose central directory is then damaged.
    struct Case
    {
        const char* what;
        // Left empty for the raw and damaged cases. Calling an empty std::function throws, so the
        // loop must test for those cases before it gets to build.
        std::function<void(ZipBuilder&)> build;
        QString reason; // the box's second line, naming the entry; "" when it has none
        QList<RawZipEntry> raw = {}; // an archive libzip would not write
        bool breakDirectory = false;
    };
    // The cases that name a bad entry also carry a good ok/addin.xml. Were only the bad entry
    // skipped, add-in o would be installed and the checks for an empty folder and collection would
    // fail, so the whole package has to be refused.
    const Case cases[] = {
        { "definition at the root",
            [](ZipBuilder& zip) { zip.add(QStringLiteral("addin.xml"), addinXml("r").toUtf8()); }, {} },
        { "no definition", [](ZipBuilder& zip) { zip.add(QStringLiteral("x/other.xml"), "x"); }, {} },
        { "climbing out",
            [](ZipBuilder& zip) {
                // Unpacked below the add-ins folder, ok/../../escaped.so climbs out of ok and then
                // out of the add-ins folder, ending as escaped.so in the program folder. The loop
                // looks for exactly that file.
                zip.add(QStringLiteral("ok/addin.xml"), addinXml("o").toUtf8())
                    .add(QStringLiteral("ok/../../escaped.so"), "x");
            },
            QStringLiteral("压缩文件中的路径无效：ok/../../escaped.so") },
        { "absolute path",
            [](ZipBuilder& zip) {
                zip.add(QStringLiteral("ok/addin.xml"), addinXml("o").toUtf8()).add(QStringLiteral("/ok/x.so"), "x");
            },
            QStringLiteral("压缩文件中的路径无效：/ok/x.so") },
        { "symbolic link",
            [](ZipBuilder& zip) {
                // The link points to the root folder. It is refused by its own name, with the same
                // message as an invalid path.
                zip.add(QStringLiteral("ok/addin.xml"), addinXml("o").toUtf8())
                    .addSymlink(QStringLiteral("ok/link"), QStringLiteral("/"));
            },
            QStringLiteral("压缩文件中的路径无效：ok/link") },
        { "encrypted entry",
            [](ZipBuilder& zip) {
                zip.add(QStringLiteral("ok/addin.xml"), addinXml("o").toUtf8())
                    .addEncrypted(QStringLiteral("ok/lib.so"), "x");
            },
            QStringLiteral("压缩文件中有加密的文件：ok/lib.so") },
        { "duplicate entry", {}, QStringLiteral("压缩文件中有重复的文件：ok/addin.xml"),
            { { QStringLiteral("ok/addin.xml"), addinXml("o").toUtf8() },
                { QStringLiteral("ok/addin.xml"), addinXml("p").toUtf8() } } },
        { "zip bomb", {}, QStringLiteral("压缩文件解压后超过1024MB，不能解压"),
            { { QStringLiteral("ok/addin.xml"), addinXml("o").toUtf8() },
                { QStringLiteral("ok/huge.so"), "x", 0xFFFFFFF0LL } } },
        { "corrupt central directory", {}, {}, {}, true },
    };
    // One window serves all the cases, so anything a refused package left in the tree or the
    // collection would also show up in the cases after it.
    frmAddinManager window;
    window.show();
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        if (!c.raw.isEmpty()) {
            // The zip bomb case holds the single byte "x" but claims 0xFFFFFFF0, which is
            // 4294967280 bytes, against the 1024 MB (1073741824 bytes) the message names. The
            // refusal therefore has to come from the claimed size, not from counting what is
            // unpacked.
            ASSERT_TRUE(WriteRawZip(package(QStringLiteral("p.qpz")), c.raw));
        } else if (c.breakDirectory) {
            ASSERT_TRUE(WriteRawZip(
                package(QStringLiteral("p.qpz")), { { QStringLiteral("ok/addin.xml"), addinXml("o").toUtf8() } }));
            QFile file(package(QStringLiteral("p.qpz")));
            ASSERT_TRUE(file.open(QIODevice::ReadWrite));
            QByteArray bytes = file.readAll();
            // PK\x01\x02 is the signature that opens a central directory record. Four bytes
            // replace four, so the offsets elsewhere in the archive stay right and the signature
            // is the only damage.
            bytes.replace(bytes.indexOf("PK\x01\x02"), 4, "XXXX");
            // readAll left the position at the end, and writing from there would append a second
            // copy. The file is closed when this block ends, before the manager opens the package.
            file.seek(0);
            file.write(bytes);
        } else {
            ZipBuilder zip(package(QStringLiteral("p.qpz")));
            c.build(zip);
            ASSERT_TRUE(zip.close());
        }
        // Starts the record afresh, so that index 1 below is this case's outcome and not an
        // earlier one's.
        messages.clearShown();
        choose(package(QStringLiteral("p.qpz")));
        clickButton(window, "Install");
        EXPECT_EQ(messages.texts().value(1),
            c.reason.isEmpty() ? QStringLiteral("插件文件无效！") : QStringLiteral("插件文件无效！\n") + c.reason);
        EXPECT_TRUE(QDir(addinsFolder()).isEmpty());
        EXPECT_FALSE(QFileInfo::exists(program.filePath(QStringLiteral("escaped.so"))));
        EXPECT_TRUE(gAddins.Addins().isEmpty());
        EXPECT_EQ(window.tvTree->topLevelItemCount(), 0);
    }
    // Cancelling the file box or the question does nothing at all.
    messages.clearShown();
    // An empty name stands for a cancelled file box. That first click asks nothing, and the second
    // gets as far as the question, so the single message counted at the end is that question and
    // nothing follows the Cancel.
    dialogs.answerOpen(QString());
    clickButton(window, "Install");
    dialogs.answerOpen(package(QStringLiteral("p.qpz")));
    messages.answer(PromptAnswer::Cancel);
    clickButton(window, "Install");
    EXPECT_EQ(messages.count(), 1);
}

// A package of more entries than any add-in holds is refused by the count its central directory gives,
// before a single entry is listed: a million of them would block the window and fill the memory.
TEST_F(ManagerTest, APackageOfTooManyEntriesIsRefusedBeforeAnyIsListed)
{
    QList<RawZipEntry> entries { { QStringLiteral("many/addin.xml"), addinXml("many").toUtf8() } };
    // The definition plus kMaxPackageEntries empty files is exactly one entry over the limit, the
    // smallest package that must be refused.
    for (int i = 0; i < kMaxPackageEntries; ++i)
        entries.append({ QStringLiteral("many/%1").arg(i), QByteArray() });
    ASSERT_TRUE(WriteRawZip(package(QStringLiteral("many.qpz")), entries));
    frmAddinManager window;
    window.show();
    choose(package(QStringLiteral("many.qpz")));
    clickButton(window, "Install");
    EXPECT_EQ(messages.texts().value(1), QStringLiteral("插件文件无效！\n压缩文件中的文件多于10000个"));
    // Zero shows that the refusal came before the listing was filled, not after it had been read
    // and thrown away.
    EXPECT_EQ(window.unzip()->FileCount(), 0);
    EXPECT_TRUE(QDir(addinsFolder()).isEmpty());
    EXPECT_TRUE(gAddins.Addins().isEmpty());
}

// The embedded database's files chosen as a package to install: refused with a message that says why,
// before anything reads them or asks to install.
TEST_F(ManagerTest, TheDatabasesFilesAreNoPackage)
{
    QString error;
    // The connection stays open for the whole test, so the files offered as packages are those of
    // a database in use.
    const auto conn = OpenOneRowDatabase(program.path(), QStringLiteral("lib.db"), &error);
    ASSERT_TRUE(conn) << error.toStdString();
    const QString db = program.filePath(QStringLiteral("lib.db"));
    frmAddinManager addins;
    addins.show();
    frmThemeManager themes;
    themes.show();
    // The casts give both list elements one pointer type; with two different window types the
    // loop's list could not be deduced.
    for (PackageManagerWindow* window :
        { static_cast<PackageManagerWindow*>(&addins), static_cast<PackageManagerWindow*>(&themes) }) {
        // The second path is written with "./" in it, so a plain comparison of path strings would
        // not recognise it as one of the database's files.
        for (const QString& file : { db, program.filePath(QStringLiteral("./lib.db-wal")) }) {
            SCOPED_TRACE(file.toStdString());
            messages.clearShown();
            // No answer to the install question is queued, because the refusal has to come before
            // that question. The one message counted must be the refusal.
            dialogs.answerOpen(file);
            clickButton(*window, "Install");
            ASSERT_EQ(messages.count(), 1);
            EXPECT_TRUE(messages.last().text.contains(QStringLiteral("数据库"))) << messages.last().text.toStdString();
        }
    }
    EXPECT_TRUE(QDir(addinsFolder()).isEmpty());
    // The connection opened at the start is used again to show that it still works and still finds
    // its one row.
    db::RowSet rows;
    ASSERT_TRUE(conn->query(QStringLiteral("SELECT count(*) FROM t"), rows));
    EXPECT_EQ(rows.rows.value(0).value(0).toInt(), 1);
}

// The theme manager's install box, Qt's own file box, on the folder of the embedded database: listing
// the folder opens none of the database's files, and another program still finds the database in use.
TEST_F(ManagerTest, TheInstallBoxOnTheDatabasesFolderLeavesTheDatabaseAlone)
{
    QString error;
    const auto conn = OpenOneRowDatabase(program.path(), QStringLiteral("lib.db"), &error);
    ASSERT_TRUE(conn) << error.toStdString();
    const QString db = QFileInfo(program.filePath(QStringLiteral("lib.db"))).absoluteFilePath();
    const QStringList files { db, db + QStringLiteral("-wal"), db + QStringLiteral("-shm") };
    // The -wal and -shm files exist only while such a database is in use. Without this check,
    // watching names that are not there would report no opening and prove nothing.
    for (const QString& file : files)
        ASSERT_TRUE(QFileInfo::exists(file)) << file.toStdString();
    // Created after the connection has opened its files, so the connection's own opening of them
    // is not recorded.
    FileOpenWatch watch(files);
    ASSERT_TRUE(watch.ok());

    // Takes the scripted answers off so that Qt's own box appears. The pointer returned is kept to
    // put them back after the click.
    FileDialogPrompter* scripted = SetFileDialogPrompter(nullptr);
    bool shown = false;
    // Must be set up before the click, which blocks in the modal box until the function given here
    // rejects it. The flag shown then proves that the box really appeared.
    PlayNextDialog<QFileDialog>([&](QFileDialog& box) {
        shown = true;
        box.setDirectory(QFileInfo(db).absolutePath());
        auto* model = box.findChild<QFileSystemModel*>();
        ASSERT_NE(model, nullptr);
        // The model lists the folder in the background, so each file is waited for until it has
        // both an index and a type.
        for (const QString& file : files)
            QTRY_VERIFY(model->index(file).isValid() && !model->type(model->index(file)).isEmpty());
        // The icon is asked for directly, so each of the files is covered even when the box's
        // filter keeps it out of the visible rows.
        for (const QString& file : files)
            model->data(model->index(file), Qt::DecorationRole);
        box.grab(); // drawn: every visible row's icon asked for
        QCoreApplication::processEvents();
        // Checked while the box is still open, after the pending events have run, so that the work
        // of listing and drawing is included.
        EXPECT_EQ(watch.opened(), QStringList());
        // On POSIX systems, closing any descriptor of a file drops the locks the whole process
        // holds on it. A mere open and close while listing would therefore cost the connection its
        // lock, and another program would take the database for unused. The -wal file is left out
        // because SQLite keeps its locks on the other two.
        for (const QString& file : { db, db + QStringLiteral("-shm") })
            EXPECT_EQ(LockSeenByOtherProgram(file), OtherProgramSees::ReadLock) << file.toStdString();
        // Ends the modal loop so that the click can return. A rejected box counts as cancelled, so
        // no message follows.
        box.reject();
    });
    frmThemeManager themes;
    themes.show();
    clickButton(themes, "Install");
    SetFileDialogPrompter(scripted);
    EXPECT_TRUE(shown);
    EXPECT_EQ(messages.count(), 0);
    db::RowSet rows;
    ASSERT_TRUE(conn->query(QStringLiteral("SELECT count(*) FROM t"), rows));
    EXPECT_EQ(rows.rows.value(0).value(0).toInt(), 1);
}

// The install boxes of both managers, the program's own file box, as a new user meets them: a folder,
// the package each installs and a text file named in Chinese, the dates in the program's form, and the
// size, type and date columns whole.
TEST_F(ManagerTest, TheInstallBoxesNameTypesInChineseAndShowTheirColumnsWhole)
{
    program.writeFile(QStringLiteral("box/sub/keep.txt"), "x");
    // The three sizes are each ten times the one before, giving the size column texts of different
    // lengths. The contents need not be archives, as the packages are only listed and never
    // opened.
    program.writeFile(QStringLiteral("box/notes.txt"), QByteArray(1560, 'x'));
    program.writeFile(QStringLiteral("box/tools.qpz"), QByteArray(15600, 'x'));
    program.writeFile(QStringLiteral("box/blue.qtz"), QByteArray(156000, 'x'));
    const QDir folder(program.filePath(QStringLiteral("box")));
    FileDialogPrompter* scripted = SetFileDialogPrompter(nullptr);
    frmAddinManager addins;
    frmThemeManager themes;
    for (PackageManagerWindow* window : std::initializer_list<PackageManagerWindow*> { &addins, &themes }) {
        bool looked = false;
        PlayNextDialog<QFileDialog>([&](QFileDialog& box) {
            box.setDirectory(folder.path());
            auto* model = box.findChild<QFileSystemModel*>();
            ASSERT_NE(model, nullptr);
            // Gives the type text as the box shows it. It is empty until the model has gathered
            // the file's details, which is what the wait below relies on.
            const auto typeOf = [&](const char* name) {
                return model->type(model->index(folder.filePath(QString::fromLatin1(name))));
            };
            QTRY_VERIFY(
                model->index(folder.filePath(QStringLiteral("blue.qtz"))).isValid() && !typeOf("blue.qtz").isEmpty());
            // Both managers' boxes are held to the same four names, so each must also know the
            // package type of the other.
            EXPECT_EQ(typeOf("sub"), QStringLiteral("文件夹"));
            EXPECT_EQ(typeOf("notes.txt"), QStringLiteral("文本文件"));
            EXPECT_EQ(typeOf("tools.qpz"), QStringLiteral("插件文件"));
            EXPECT_EQ(typeOf("blue.qtz"), QStringLiteral("主题文件"));
            // Relies on the all-files filter being the last one. With a narrower filter the column
            // checks would miss rows.
            box.selectNameFilter(box.nameFilters().constLast()); // 所有文件: every row listed
            ExpectFileBoxColumnsWhole(box);
            ExpectFileBoxDatesInProgramForm(box);
            // Set after the checks, so a wait that gives up and returns early leaves it false and
            // the test fails after the click as well.
            looked = true;
            box.reject();
        });
        window->show();
        clickButton(*window, "Install");
        EXPECT_TRUE(looked);
    }
    SetFileDialogPrompter(scripted);
    EXPECT_EQ(messages.count(), 0);
}

TEST_F(ManagerTest, ADuplicateAddinIsReportedAndTheTreeStays)
{
    writeAddin(QStringLiteral("first"), addinXml("a"));
    gAddins.LoadAddins(addinsFolder());
    ASSERT_EQ(gAddins.Addins().size(), 1);
    ZipBuilder zip(package(QStringLiteral("dup.qpz")));
    // The id differs from the installed one only in case. It counts as the same id, and the
    // message quotes it as the package spells it: A, not a.
    zip.add(QStringLiteral("other/addin.xml"), addinXml("A").toUtf8());
    ASSERT_TRUE(zip.close());
    frmAddinManager window;
    window.RefreshAddinList();
    window.show();
    choose(package(QStringLiteral("dup.qpz")));
    clickButton(window, "Install");
    EXPECT_EQ(nodeKeys(window), QStringList { QStringLiteral("Ka") });
    EXPECT_EQ(gAddins.Addins().size(), 1);
    // The package's folder name was free, so only the id stood in the way, and still nothing of
    // the package may stay on disk.
    EXPECT_FALSE(QFileInfo::exists(addinsFolder() + QStringLiteral("/other")));
    ASSERT_EQ(messages.count(), 2);
    EXPECT_EQ(messages.texts()[1], QStringLiteral("标识为 A 的插件已经安装。"));
}

TEST_F(ManagerTest, UninstallMarksTheAddinForRemovalAfterOk)
{
    writeAddin(QStringLiteral("first"), addinXml("a"));
    gAddins.LoadAddins(addinsFolder());
    frmAddinManager window;
    window.RefreshAddinList();
    window.show();
    // Filling the tree selects the first node, so its description is there without a click.
    EXPECT_EQ(window.lblDesc->text(), QStringLiteral("说明a"));
    messages.answer(PromptAnswer::Cancel);
    clickButton(window, "UnInstall");
    EXPECT_EQ(messages.texts().value(0),
        QStringLiteral("如果您卸载 插件a，那就不能再使用它提供的功能，您确定要卸载 插件a 吗？"));
    EXPECT_EQ(messages.shown().value(0).title, QStringLiteral("卸载 插件a"));
    // Cancel must leave the add-in as loading left it, with status 1.
    EXPECT_EQ(gAddins.addin(QStringLiteral("a"))->Status, 1);

    messages.answer(PromptAnswer::Ok);
    clickButton(window, "UnInstall");
    // OK only marks the add-in with status 2. The folder has to survive until the program closes,
    // as the last check shows, and removing it is the work of PurgeRemovedAddins.
    EXPECT_EQ(gAddins.addin(QStringLiteral("a"))->Status, 2);
    EXPECT_EQ(window.tvTree->currentItem()->data(0, Qt::UserRole + 1).toString(), QStringLiteral("Uninstall"));
    EXPECT_EQ(window.lblDesc->text(), QStringLiteral("此插件将在您关闭 [系统管理] 时卸载"));
    // A marked add-in cannot be marked again, so UnInstall is off for it.
    EXPECT_EQ(enabledButtons(window), QStringList { QStringLiteral("Install") });
    EXPECT_TRUE(QFileInfo::exists(addinsFolder() + QStringLiteral("/first")));
}

TEST_F(ManagerTest, OptionRunsTheAddinsOptionShortcut)
{
    // Option is on only for an add-in whose definition has an Option element, so the second add-in
    // is written without one. The import ties the class named by the shortcut to test.so, the
    // library written beside the definition.
    writeAddin(QStringLiteral("first"),
        addinXml("a", QStringLiteral(R"(<Runtime><Import assembly="test.so" class="OstrelTest.Recorder"/></Runtime>
                <Option shortcut="[Interface(Option,%C001%)]" class="OstrelTest.Recorder"/>)")),
        QStringLiteral("test.so"));
    writeAddin(QStringLiteral("second"), addinXml("b"));
    gAddins.LoadAddins(addinsFolder());
    frmAddinManager window;
    window.RefreshAddinList();
    window.show();
    EXPECT_EQ(enabledButtons(window),
        (QStringList { QStringLiteral("Install"), QStringLiteral("UnInstall"), QStringLiteral("Option") }));
    // Drops whatever was recorded up to this point, so the single call counted below can only come
    // from the click.
    ForgetComponentCalls();
    clickButton(window, "Option");
    EXPECT_EQ(ComponentCalls().size(), 1);
    // Only the beginning is compared, so the arguments of the call are left open.
    EXPECT_TRUE(ComponentCalls().value(0).startsWith(QStringLiteral("Recorder.Option(")))
        << ComponentCalls().join(u',').toStdString();

    // Changing the selection has to work out the buttons anew: b has no option to open.
    window.tvTree->setCurrentItem(window.nodeByKey(QStringLiteral("Kb")));
    EXPECT_FALSE(window.button(QStringLiteral("Option"))->isEnabled());
    EXPECT_FALSE(window.button(QStringLiteral("Upgrade"))->isEnabled());
}

TEST_F(ManagerTest, AnEmptyThemeTreeLeavesOnlyInstall)
{
    frmThemeManager window;
    window.RefreshThemeList();
    window.show();
    EXPECT_EQ(window.tvTree->topLevelItemCount(), 0);
    EXPECT_EQ(enabledButtons(window), QStringList { QStringLiteral("Install") });
}

TEST_F(ManagerTest, TheCurrentThemeIsMarkedAndCannotBeUninstalledOrApplied)
{
    installTheme("qzui.ostrel.sys.blue.1", "blue");
    installTheme("qzui.ostrel.sys.red.1", "red");
    gThemes.LoadThemes(themesFolder());
    // Set before the tree is filled, since the list marks the theme with this id: its key begins
    // with A instead of K and its text gains the suffix for the theme in use.
    gStyleID = QStringLiteral("blue");
    frmThemeManager window;
    window.RefreshThemeList();
    window.show();
    EXPECT_EQ(nodeKeys(window), (QStringList { QStringLiteral("Ablue"), QStringLiteral("Kred") }));
    EXPECT_EQ(window.tvTree->topLevelItem(0)->text(0), QStringLiteral("主题blue(当前应用主题)"));
    EXPECT_EQ(enabledButtons(window), QStringList { QStringLiteral("Install") });
    window.tvTree->setCurrentItem(window.nodeByKey(QStringLiteral("Kred")));
    EXPECT_EQ(enabledButtons(window),
        (QStringList { QStringLiteral("Install"), QStringLiteral("UnInstall"), QStringLiteral("Apply") }));
    EXPECT_EQ(window.lblDesc->text(), QStringLiteral("说明red"));

    // The menu's own refusal, should the button be reached while the current theme is selected.
    window.tvTree->setCurrentItem(window.nodeByKey(QStringLiteral("Ablue")));
    // Selecting the theme in use turned the button off, and a click on a disabled button does
    // nothing. It is forced on so that the click gets through to the command's own check.
    window.button(QStringLiteral("UnInstall"))->setEnabled(true);
    clickButton(window, "UnInstall");
    // The refusal is the only box: it comes before any question, so no answer was queued for it.
    EXPECT_EQ(messages.texts(), QStringList { QStringLiteral("不能卸载当前应用主题！") });
    // The refused command also sets the buttons right again, undoing the forced state.
    EXPECT_FALSE(window.button(QStringLiteral("UnInstall"))->isEnabled());

    window.tvTree->setCurrentItem(window.nodeByKey(QStringLiteral("Kred")));
    messages.answer(PromptAnswer::Ok);
    clickButton(window, "UnInstall");
    // Index 1, because the refusal above is still on record as message 0.
    EXPECT_EQ(messages.texts().value(1), QStringLiteral("您确定要卸载界面主题 主题red 吗？"));
    // A theme is deleted at once, unlike an add-in, whose folder waits for the program to close.
    EXPECT_FALSE(QFileInfo::exists(themesFolder() + QStringLiteral("/qzui.ostrel.sys.red.1")));
    EXPECT_TRUE(QFileInfo::exists(themesFolder() + QStringLiteral("/qzui.ostrel.sys.blue.1")));
    EXPECT_EQ(nodeKeys(window), QStringList { QStringLiteral("Ablue") });
    EXPECT_FALSE(gThemes.theme(QStringLiteral("red")));
}

TEST_F(ManagerTest, APackageWithTwoThemesInstallsTheFoldersNamedForThisProgram)
{
    ZipBuilder zip(package(QStringLiteral("two.qtz")));
    zip.add(QStringLiteral("qzui.ostrel.sys.one.1/theme.xml"), themeXml("one").toUtf8());
    zip.add(QStringLiteral("qzui.ostrel.sys.one.1/pic.png"), "x");
    // A good definition in a folder without the qzui.ostrel.sys. prefix. It is passed over without
    // a message while the two folders beside it are installed.
    zip.add(QStringLiteral("misnamed/theme.xml"), themeXml("mis").toUtf8());
    zip.add(QStringLiteral("qzui.ostrel.sys.two.1/theme.xml"), themeXml("two").toUtf8());
    ASSERT_TRUE(zip.close());
    frmThemeManager window;
    window.RefreshThemeList();
    window.show();
    choose(package(QStringLiteral("two.qtz")));
    clickButton(window, "Install");
    EXPECT_EQ(dialogs.requests().value(0).title, QStringLiteral("选择要安装的界面主题"));
    EXPECT_EQ(messages.texts(),
        QStringList {
            QStringLiteral("是否确定从 ") + package(QStringLiteral("two.qtz")) + QStringLiteral(" 中安装界面主题？") });
    EXPECT_EQ(nodeKeys(window), (QStringList { QStringLiteral("Kone"), QStringLiteral("Ktwo") }));
    EXPECT_EQ(PackageManagerWindow::nodeKey(window.tvTree->currentItem()), QStringLiteral("Ktwo"));
    EXPECT_FALSE(QFileInfo::exists(themesFolder() + QStringLiteral("/misnamed")));
    EXPECT_TRUE(QFileInfo::exists(themesFolder() + QStringLiteral("/qzui.ostrel.sys.one.1/pic.png")));

    // What was installed is what the next start loads.
    gThemes.LoadThemes(QString());
    EXPECT_EQ(gThemes.Themes().size(), 2);

    // A package none of whose folders is named for this program is invalid.
    ZipBuilder other(package(QStringLiteral("bm.qtz")));
    // The folder has the same form but carries bm where this program's folders have sys. With no
    // other folder in the package nothing is left to install, so this time the user is told.
    other.add(QStringLiteral("qzui.ostrel.bm.x.1/theme.xml"), themeXml("x").toUtf8());
    ASSERT_TRUE(other.close());
    messages.clearShown();
    choose(package(QStringLiteral("bm.qtz")));
    clickButton(window, "Install");
    EXPECT_EQ(messages.texts().value(1), QStringLiteral("界面主题文件无效！"));
    EXPECT_FALSE(QFileInfo::exists(themesFolder() + QStringLiteral("/qzui.ostrel.bm.x.1")));
}

// Both managers worked from the keyboard, with the focus in the tree: every command has a key of its own,
// named in its tip, that runs it while it is on and nothing while it is off; a theme is installed with
// Ctrl+N and uninstalled with Delete.
TEST_F(ManagerTest, EveryCommandIsReachedByItsKeyFromTheTree)
{
    installTheme("qzui.ostrel.sys.blue.1", "blue");
    gThemes.LoadThemes(themesFolder());
    gStyleID = QStringLiteral("blue");
    frmThemeManager themes;
    themes.RefreshThemeList();
    frmAddinManager addins;
    addins.RefreshAddinList();
    // Some keys may open a question this test has no script for. Answering as the Escape key would
    // lets the loop go on without changing anything.
    messages.answerUnscriptedWith([](const MessagePrompt& m) { return m.escapeAnswer; });
    for (PackageManagerWindow* window : std::initializer_list<PackageManagerWindow*> { &themes, &addins }) {
        SCOPED_TRACE(window->windowTitle().toStdString());
        window->show();
        window->activateWindow();
        ASSERT_TRUE(QTest::qWaitForWindowActive(window));
        window->tvTree->setFocus();
        // One answer per window is enough: the theme in use is the only theme and no add-in is
        // loaded, so Install is the one command that is on.
        dialogs.answerOpen(QString()); // Install's file box, cancelled
        // Started afresh for each window: a key must be unique within its own window, while the
        // two managers may share keys.
        QList<QKeySequence> keys;
        for (QAction* action : window->tbStandard->actions()) {
            // Separators and hidden commands cannot be used, so they are not asked for a key.
            if (action->isSeparator() || !action->isVisible())
                continue;
            SCOPED_TRACE(action->text().toStdString());
            const QKeySequence key = action->shortcut();
            ASSERT_FALSE(key.isEmpty());
            EXPECT_FALSE(keys.contains(key));
            keys << key;
            EXPECT_TRUE(action->toolTip().contains(key.toString(QKeySequence::NativeText)));
            QSignalSpy ran(action, &QAction::triggered);
            // Read before the key is sent, because running the command may itself change whether
            // it is on.
            const bool on = action->isEnabled();
            // Sent to the tree, which has the focus, to show that the tree does not swallow the
            // key before the command gets it.
            QTest::keySequence(window->tvTree, key);
            EXPECT_EQ(ran.count(), on ? 1 : 0);
        }
        window->hide();
    }

    ZipBuilder zip(package(QStringLiteral("one.qtz")));
    zip.add(QStringLiteral("qzui.ostrel.sys.one.1/theme.xml"), themeXml("one").toUtf8());
    ASSERT_TRUE(zip.close());
    themes.show();
    themes.activateWindow();
    ASSERT_TRUE(QTest::qWaitForWindowActive(&themes));
    themes.tvTree->setFocus();
    messages.clearShown();
    choose(package(QStringLiteral("one.qtz")));
    QTest::keySequence(themes.tvTree, QKeySequence::New);
    EXPECT_EQ(nodeKeys(themes), (QStringList { QStringLiteral("Ablue"), QStringLiteral("Kone") }));
    // Asserted, because the Delete below acts on the current node and would otherwise be aimed at
    // the wrong theme.
    ASSERT_EQ(PackageManagerWindow::nodeKey(themes.tvTree->currentItem()), QStringLiteral("Kone"));
    messages.answer(PromptAnswer::Ok);
    QTest::keySequence(themes.tvTree, QKeySequence::Delete);
    EXPECT_EQ(nodeKeys(themes), QStringList { QStringLiteral("Ablue") });
    EXPECT_FALSE(QFileInfo::exists(themesFolder() + QStringLiteral("/qzui.ostrel.sys.one.1")));
}

TEST_F(ManagerTest, ApplyMakesTheSelectedThemeCurrent)
{
    // This theme also carries settings for the manager's own form: a red ForeColor for lblDesc.
    // Applying it must therefore change the very window that is open, not just those opened later.
    program.writeFile(QStringLiteral("themes/qzui.ostrel.sys.red.1/theme.xml"), QByteArray(R"(<theme id="red" name="红">
        <Form id="frmThemeManager"><Controls><Control id="lblDesc"><ApplyParam>
          <Property><Name>ForeColor</Name><Type>RGBColor</Type><Value>255,0,0</Value></Property>
        </ApplyParam></Control></Controls></Form></theme>)"));
    installTheme("qzui.ostrel.sys.blue.1", "blue");
    gThemes.LoadThemes(themesFolder());
    gStyleID = QStringLiteral("blue");
    frmThemeManager window;
    window.RefreshThemeList();
    window.show();
    window.tvTree->setCurrentItem(window.nodeByKey(QStringLiteral("Kred")));
    clickButton(window, "Apply");
    EXPECT_EQ(gStyleID, QStringLiteral("red"));
    // Compares the pointers, so the current theme has to be the object held by the collection and
    // not a second one with the same id.
    EXPECT_EQ(gCurrentTheme, gThemes.theme(QStringLiteral("red")));
    // The marks change over while the order stays: blue turns from A to K and red from K to A.
    EXPECT_EQ(nodeKeys(window), (QStringList { QStringLiteral("Kblue"), QStringLiteral("Ared") }));
    EXPECT_EQ(window.lblDesc->palette().color(QPalette::WindowText), QColor(255, 0, 0));
    EXPECT_EQ(messages.count(), 0);
}

// One shape of package, installed through the real manager over what is installed already:
// add-ins "leaving" (marked for removal), "victim" and "tool" (folder zz-installed); themes "inuse"
// (the current one) and "other".
struct PackageShape
{
    const char* what;
    bool theme;
    // Writes the package to the given path and returns false when that fails, so the test stops
    // before it installs anything.
    std::function<bool(const QString& file)> write;
    // An empty list means a silent success. Otherwise it holds the one refusal the user is to see.
    QStringList boxes; // the boxes after the confirmation
    // In collection order: what was loaded at the start comes first and a new add-in or theme is
    // appended.
    QStringList ids; // the collection afterwards
    QStringList present; // below the add-ins or themes folder afterwards
    // Names are matched exactly as the disk spells them, so a file can be absent here while
    // another differing only in case is listed as present.
    QStringList absent;
    // Loading again goes by folder name, so the order can differ from ids: caps moves to the
    // front, and tool stays last because its folder is zz-installed.
    QStringList idsAtNextStart; // after the exit's purge, loaded again from the folder
};

// GoogleTest finds this by argument-dependent lookup, so it must stay in the namespace of
// PackageShape. Without it a failing case would be printed as raw bytes instead of by its
// description.
void PrintTo(const PackageShape& shape, std::ostream* out)
{
    *out << shape.what;
}

// The entries are captured by value, because the returned function is stored in the table and runs
// long after the argument has gone.
std::function<bool(const QString&)> raw(const QList<RawZipEntry>& entries)
{
    return [entries](const QString& file) { return WriteRawZip(file, entries); };
}

// The spelling of the definition's name is left to the caller, so that shapes can vary its case.
// The folder may itself be a path, as in "./zz".
RawZipEntry addinEntry(const char* folder, const char* definition, const char* id)
{
    return { QStringLiteral("%1/%2").arg(QLatin1String(folder), QLatin1String(definition)), addinXml(id).toUtf8() };
}

// Adds the prefix a theme folder needs to be accepted, so "inuse.1" becomes
// qzui.ostrel.sys.inuse.1, the folder of the installed theme.
RawZipEntry themeEntry(const char* folder, const char* definition, const char* id)
{
    return { QStringLiteral("qzui.ostrel.sys.%1/%2").arg(QLatin1String(folder), QLatin1String(definition)),
        themeXml(id).toUtf8() };
}

// A definition file of more than 4 MiB that packs into a few kilobytes.
std::function<bool(const QString&)> hugeDefinition(const QString& path)
{
    return [path](const QString& file) {
        ZipBuilder zip(file);
        // The filler is (4 << 20) + 1 = 4194305 spaces, one more than 4 MiB even before the tags
        // are counted. It sits inside an XML comment, so the definition is well formed and its
        // size is the only ground for refusal. One shape passes the folder "50%2%1", which the
        // message must quote unchanged although it looks like places to fill.
        zip.add(path, "<addin id=\"big\"><!--" + QByteArray((4 << 20) + 1, ' ') + "--></addin>");
        return zip.close();
    };
}

// These constants must stay above the table: within one source file such objects are initialised
// in the order they are written, and the table copies their values.
const QString kInvalidAddin = QStringLiteral("插件文件无效！");
const QString kInvalidTheme = QStringLiteral("界面主题文件无效！");
// In the order of their folders, leaving, victim and zz-installed, which is the order in which
// they are loaded.
const QStringList kAddins { QStringLiteral("leaving"), QStringLiteral("victim"), QStringLiteral("tool") };
const QStringList kThemes { QStringLiteral("inuse"), QStringLiteral("other") };
// The add-in marked for removal is gone by then, since the purge deletes its folder before the
// loading.
const QStringList kAddinsAtNextStart { QStringLiteral("victim"), QStringLiteral("tool") };

// Refused shapes expect the ids unchanged both at once and after the reload, so a leftover that
// shows only at the next start is caught too. A new folder takes its place by name: western loads
// after victim and before zz-installed. Its second entry stores the raw byte 0x8E with no sign of
// UTF-8, and must come out as Ä, which that byte means in CP437.
const PackageShape kPackageShapes[] = {
    { "a malformed definition spelled otherwise inside an installed add-in's folder", false,
        raw({ { QStringLiteral("victim/Addin.xml"), "<addin id=" }, { QStringLiteral("victim/other.so"), "x" } }),
        { QStringLiteral("插件文件夹 victim 已经存在，此插件包没有安装。") }, kAddins,
        { "victim/addin.xml", "victim/lib.so" }, { "victim/Addin.xml", "victim/other.so" }, kAddinsAtNextStart },
    { "a well-formed definition in capitals inside an installed add-in's folder", false,
        raw({ addinEntry("victim", "ADDIN.XML", "evil") }),
        { QStringLiteral("插件文件夹 victim 已经存在，此插件包没有安装。") }, kAddins,
        { "victim/addin.xml", "victim/lib.so" }, { "victim/ADDIN.XML" }, kAddinsAtNextStart },
    { "an installed add-in's folder in other letters", false, raw({ addinEntry("VICTIM", "addin.xml", "new") }),
        { QStringLiteral("插件文件夹 victim 已经存在，此插件包没有安装。") }, kAddins, { "victim/lib.so" },
        { "VICTIM" }, kAddinsAtNextStart },
    { "the folder of an add-in marked for removal", false, raw({ addinEntry("leaving", "addin.xml", "fresh") }),
        { QStringLiteral("插件文件夹 leaving 中的插件将在您关闭 [系统管理] 时卸载，请重新启动 [系统管理] "
                         "后再安装此插件包。") },
        kAddins, { "leaving/addin.xml" }, {}, kAddinsAtNextStart },
    { "an id taken by an installed add-in, with another add-in beside it", false,
        raw({ addinEntry("aa-refused", "addin.xml", "TOOL"), addinEntry("ab-second", "addin.xml", "second") }),
        { QStringLiteral("标识为 TOOL 的插件已经安装。") }, kAddins, { "zz-installed/addin.xml" },
        { "aa-refused", "ab-second" }, kAddinsAtNextStart },
    { "one id twice in the package", false,
        raw({ addinEntry("one", "addin.xml", "twin"), addinEntry("two", "addin.xml", "TWIN") }),
        { QStringLiteral("标识为 TWIN 的插件已经安装。") }, kAddins, {}, { "one", "two" }, kAddinsAtNextStart },
    { "a definition spelled in capitals", false, raw({ addinEntry("caps", "ADDIN.XML", "caps") }), {},
        kAddins + QStringList { QStringLiteral("caps") }, { "caps/ADDIN.XML" }, {},
        { QStringLiteral("caps"), QStringLiteral("victim"), QStringLiteral("tool") } },
    { "more than 10,000 entries", false,
        [](const QString& file) {
            // The definition and 10000 empty files make 10001 entries, one over the limit. The
            // number is written out here to match the figure in the expected message.
            QList<RawZipEntry> entries { addinEntry("many", "addin.xml", "many") };
            for (int i = 0; i < 10000; ++i)
                entries.append({ QStringLiteral("many/%1").arg(i), QByteArray() });
            return WriteRawZip(file, entries);
        },
        { kInvalidAddin + QStringLiteral("\n压缩文件中的文件多于10000个") }, kAddins, {}, { "many" },
        kAddinsAtNextStart },
    { "a top folder \".\" holding a definition, a folder of another and a definition deeper down", false,
        raw({ addinEntry(".", "addin.xml", "fresh"), { QStringLiteral("./victim/evil.txt"), "x" },
            addinEntry("./zz", "addin.xml", "tool") }),
        { kInvalidAddin + QStringLiteral("\n压缩文件中的路径无效：./addin.xml") }, kAddins, { "victim/lib.so" },
        { "addin.xml", "victim/evil.txt", "zz" }, kAddinsAtNextStart },
    { "backslashes in a name inside the add-in", false,
        raw({ addinEntry("fresh", "addin.xml", "fresh"), { QStringLiteral("fresh\\lib\\x.txt"), "x" } }), {},
        kAddins + QStringList { QStringLiteral("fresh") }, { "fresh/lib/x.txt" }, { "fresh\\lib\\x.txt" },
        { QStringLiteral("fresh"), QStringLiteral("victim"), QStringLiteral("tool") } },
    { "a file of a path another entry writes as a folder", false,
        raw({ addinEntry("clash", "addin.xml", "clash"), { QStringLiteral("clash/lib/x.so"), "x" },
            { QStringLiteral("clash/lib"), "y" } }),
        { kInvalidAddin + QStringLiteral("\n压缩文件中有与文件夹同名的文件：clash/lib") }, kAddins, {}, { "clash" },
        kAddinsAtNextStart },
    { "a definition of more than 4 MiB", false, hugeDefinition(QStringLiteral("big/addin.xml")),
        { kInvalidAddin + QStringLiteral("\n定义文件 big/addin.xml 超过 4MB") }, kAddins, {}, { "big" },
        kAddinsAtNextStart },
    { "a definition of more than 4 MiB in a folder named like the message's places", false,
        hugeDefinition(QStringLiteral("50%2%1/addin.xml")),
        { kInvalidAddin + QStringLiteral("\n定义文件 50%2%1/addin.xml 超过 4MB") }, kAddins, {}, { "50%2%1" },
        kAddinsAtNextStart },
    { "names from a packer that wrote CP437", false,
        raw({ addinEntry("western", "addin.xml", "western"), { QString(), "text", -1, "western/\x8E.txt", false } }),
        {}, kAddins + QStringList { QStringLiteral("western") }, { "western/Ä.txt" }, {},
        { QStringLiteral("victim"), QStringLiteral("western"), QStringLiteral("tool") } },
    { "two entries that differ only in letter case", false,
        raw({ addinEntry("twice", "addin.xml", "twice"), { QStringLiteral("twice/x.txt"), "1" },
            { QStringLiteral("twice/X.TXT"), "2" } }),
        { kInvalidAddin + QStringLiteral("\n压缩文件中有重复的文件：twice/X.TXT") }, kAddins, {}, { "twice" },
        kAddinsAtNextStart },
    { "a theme definition in capitals over the theme in use", true, raw({ themeEntry("inuse.1", "THEME.XML", "evil") }),
        { QStringLiteral("界面主题文件夹 qzui.ostrel.sys.inuse.1 已经存在，此主题包没有安装。") }, kThemes,
        { "qzui.ostrel.sys.inuse.1/theme.xml" }, { "qzui.ostrel.sys.inuse.1/THEME.XML" }, kThemes },
    { "a theme definition spelled in capitals", true, raw({ themeEntry("caps.1", "THEME.XML", "caps") }), {},
        kThemes + QStringList { QStringLiteral("caps") }, { "qzui.ostrel.sys.caps.1/THEME.XML" }, {},
        { QStringLiteral("caps"), QStringLiteral("inuse"), QStringLiteral("other") } },
    { "a theme id that is installed", true,
        raw({ themeEntry("new.1", "theme.xml", "OTHER"), themeEntry("second.1", "theme.xml", "second") }),
        { QStringLiteral("标识为 OTHER 的界面主题已经安装。") }, kThemes, {},
        { "qzui.ostrel.sys.new.1", "qzui.ostrel.sys.second.1" }, kThemes },
    { "a theme definition of more than 4 MiB", true, hugeDefinition(QStringLiteral("qzui.ostrel.sys.big.1/theme.xml")),
        { kInvalidTheme + QStringLiteral("\n定义文件 qzui.ostrel.sys.big.1/theme.xml 超过 4MB") }, kThemes, {},
        { "qzui.ostrel.sys.big.1" }, kThemes },
    { "a theme whose header is refused", true, raw({ themeEntry("noid.1", "theme.xml", "") }), { kInvalidTheme },
        kThemes, {}, { "qzui.ostrel.sys.noid.1" }, kThemes },
};

// Runs each shape against the same starting state: three add-ins, one of them marked for removal,
// and two themes, one of them in use. Both kinds are prepared for every shape, whichever manager
// it uses.
class PackageShapeTest : public ManagerTest, public ::testing::WithParamInterface<PackageShape>
{
protected:
    void SetUp() override
    {
        ManagerTest::SetUp();
        writeAddin(QStringLiteral("leaving"), addinXml("leaving"));
        writeAddin(QStringLiteral("victim"), addinXml("victim"));
        // A second file in the folder, which a shape lists as present to show that installing over
        // victim did not clear or replace it.
        program.writeFile(QStringLiteral("addins/victim/lib.so"), "installed");
        // The folder is named unlike the id, so a clash over tool can be found only by comparing
        // ids. It also sorts last: a refused package left in aa-refused would be loaded before it
        // and take the id at the next start.
        writeAddin(QStringLiteral("zz-installed"), addinXml("tool"));
        gAddins.LoadAddins(addinsFolder());
        // Sets the mark that a confirmed uninstall leaves, without going through the window. It
        // has to follow the loading, which creates the object.
        gAddins.addin(QStringLiteral("leaving"))->Status = 2;
        installTheme("qzui.ostrel.sys.inuse.1", "inuse");
        installTheme("qzui.ostrel.sys.other.1", "other");
        gThemes.LoadThemes(themesFolder());
        gStyleID = QStringLiteral("inuse");
    }
    QStringList addinIds() const
    {
        QStringList ids;
        for (const auto& addin : gAddins.Addins())
            ids.append(addin->ID);
        return ids;
    }
    QStringList themeIds() const
    {
        QStringList ids;
        for (const auto& theme : gThemes.Themes())
            ids.append(theme->ID);
        return ids;
    }
};

TEST_P(PackageShapeTest, InstallsWholeOrLeavesNothing)
{
    const PackageShape& shape = GetParam();
    const QString file = package(QStringLiteral("shape.pkg"));
    ASSERT_TRUE(shape.write(file));
    // Held by the common base so that the rest of the test is the same for both managers. Filling
    // the list is a method of each derived window, so it is called before the pointer is handed
    // over.
    std::unique_ptr<PackageManagerWindow> window;
    if (shape.theme) {
        auto* manager = new frmThemeManager;
        manager->RefreshThemeList();
        window.reset(manager);
    } else {
        auto* manager = new frmAddinManager;
        manager->RefreshAddinList();
        window.reset(manager);
    }
    window->show();
    const int nodesBefore = window->tvTree->topLevelItemCount();
    choose(file);
    clickButton(*window, "Install");

    // Leaves out message 0, the question that choose has answered.
    EXPECT_EQ(messages.texts().mid(1), shape.boxes);
    EXPECT_EQ(shape.theme ? themeIds() : addinIds(), shape.ids);
    // The tree must grow by as many nodes as the collection did. The 2 and 3 are the themes and
    // add-ins installed at the start: for the caps add-in there are 4 ids, so 4 - 3 = 1 new node.
    EXPECT_EQ(window->tvTree->topLevelItemCount(), nodesBefore + shape.ids.size() - (shape.theme ? 2 : 3));
    const QString folder = shape.theme ? themesFolder() : addinsFolder();
    // Compared by the names as the disk spells them: a file differing only in letter case is another.
    const auto exists = [&folder](const QString& relative) {
        // exists() alone would accept victim/Addin.xml on a disk that ignores case, because
        // addin.xml is there. Looking the name up in the folder's listing settles how it is really
        // spelled; only the last part of the path is compared this way.
        const QFileInfo info(folder + u'/' + relative);
        return info.exists()
            && QDir(info.path()).entryList(QDir::AllEntries | QDir::NoDotAndDotDot).contains(info.fileName());
    };
    for (const QString& relative : shape.present)
        EXPECT_TRUE(exists(relative)) << relative.toStdString();
    for (const QString& relative : shape.absent)
        EXPECT_FALSE(exists(relative)) << relative.toStdString();

    // The window goes first, as at the program's exit, so no tree is left showing a collection
    // that is about to be reloaded.
    window.reset();
    if (shape.theme) {
        gThemes.LoadThemes(QString());
        EXPECT_EQ(themeIds(), shape.idsAtNextStart);
    } else {
        // The purge must come before the loading, or the marked add-in would be found on disk and
        // loaded again. Themes need no such step, since uninstalling one deletes its folder at
        // once.
        PurgeRemovedAddins();
        gAddins.LoadAddins(QString());
        EXPECT_EQ(addinIds(), shape.idsAtNextStart);
    }
}

// The tests are named by their position in the table, so adding a row in the middle renumbers
// those after it. The description printed with a failure is the better guide to the shape.
INSTANTIATE_TEST_SUITE_P(Packages, PackageShapeTest, ::testing::ValuesIn(kPackageShapes));

} // namespace
