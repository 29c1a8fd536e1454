/*
 * Loads whole add-ins folders into the global gAddins and checks which add-ins remain, in what
 * order, and what is reported about the others. A test writes its folders first, calls LoadAddins,
 * and then asks the collection by id or by extension path. Loading again replaces the earlier
 * content. The last test needs no folder and checks the path and attribute rules on single
 * objects.
 */
#include "AddinTestSupport.h"

#include "addins/cAddinsCollection.h"
#include "support/TestProgramFolder.h"

#include <QFileInfo>

#include <unistd.h>

namespace {

using CollectionTest = AddinTest;

// The paths come as one string parted by semicolons. Empty parts are skipped, so an empty string
// gives an add-in without extensions. The texts go into the XML unescaped and must not hold quotes
// or angle brackets.
QString addinWith(const QString& id, const QString& paths)
{
    QString xml = QStringLiteral("<addin id=\"%1\">").arg(id);
    for (const QString& path : paths.split(u';', Qt::SkipEmptyParts))
        xml += QStringLiteral("<Extension path=\"%1\"/>").arg(path);
    return xml + QStringLiteral("</addin>");
}

// Turns the result into plain strings, so that one comparison checks both content and order.
QStringList pathsOf(const QList<std::shared_ptr<cExtension>>& extensions)
{
    QStringList paths;
    for (const auto& extension : extensions)
        paths << extension->Path();
    return paths;
}

TEST_F(CollectionTest, OneAddinPerIdInTheOrderOfTheFolderNames)
{
    // The folder that sorts second is written first, so the expected order cannot come from the
    // order of creation. The ids a and A are meant to clash, since ids ignore case.
    writeAddin(QStringLiteral("b-second"), addinWith(QStringLiteral("a"), QStringLiteral("%frmMain%\\second")));
    writeAddin(QStringLiteral("a-first"), addinWith(QStringLiteral("A"), QStringLiteral("%frmMain%\\first")));
    program.writeFile(QStringLiteral("addins/c-empty/readme.txt"), "no definition here");
    // A definition lying directly in the add-ins folder belongs to no add-in, so its id "top" must
    // not appear.
    program.writeFile(QStringLiteral("addins/addin.xml"), addinWith(QStringLiteral("top"), QString()).toUtf8());
    writeAddin(QStringLiteral("d-broken"), QStringLiteral("<addin id=\"broken\">"));
    // A definition spelled in other letters is the definition all the same.
    program.writeFile(QStringLiteral("addins/f-caps/Addin.XML"), addinWith(QStringLiteral("caps"), QString()).toUtf8());

    // The trailing slash is dropped from the stored path.
    gAddins.LoadAddins(addinsFolder() + u'/');
    EXPECT_EQ(gAddins.Path, addinsFolder());
    // Of the five subfolders, b-second repeats an id, c-empty has no definition and d-broken is
    // not well-formed, which leaves a-first and f-caps.
    ASSERT_EQ(gAddins.Addins().size(), 2);
    EXPECT_EQ(gAddins.Addins().first()->ID, QStringLiteral("A"));
    EXPECT_EQ(gAddins.Addins().last()->ID, QStringLiteral("caps"));
    EXPECT_EQ(gAddins.Addins().first()->Status, 1);
    EXPECT_TRUE(gAddins.addin(QStringLiteral("a")));
    // The second folder of an id is named in the log, and the first keeps the id.
    EXPECT_EQ(LogEntryText(TodaysLogLines().value(0)),
        QStringLiteral("插件 %1/b-second 的标识 a 已由插件 %1/a-first 使用，没有加载。").arg(addinsFolder()));

    writeAddin(QStringLiteral("e-more"), addinWith(QStringLiteral("more"), QString()));
    gAddins.LoadAddins(QString()); // again from the same folder
    // A, more and caps: the second load starts afresh, or the earlier two would be counted twice.
    EXPECT_EQ(gAddins.Addins().size(), 3);
    EXPECT_EQ(messages.count(), 0);
}

// Whoever can change an add-in's definition or library runs code in the program: one that someone other
// than the operator or the program folder's owner can change is not loaded, and the box and the log name
// the file, what lets others change it and what to do; the others load.
TEST_F(CollectionTest, AnAddinOthersCanChangeIsNotLoaded)
{
    const QString top = program.path();
    const QString addins = addinsFolder();
    const QString folder = addins + QStringLiteral("/b-tools");
    const QString xml = folder + QStringLiteral("/addin.xml");
    const QString library = folder + QStringLiteral("/test.so");
    // A case adds permission bits to one path, or gives it another owner, and states what must
    // follow. An empty named means that no box may appear. When a folder is the one that is open
    // to others, the box still names the definition file below it, because that is the file that
    // could be replaced.
    const struct
    {
        const char* what;
        QString path; // whose mode or owner changes
        QFileDevice::Permissions add;
        bool otherOwner;
        QString named; // the file the box names
        const char* why;
        bool loaded;
    } cases[] = {
        { "safe", xml, {}, false, QString(), "", true },
        { "the definition writable by its group", xml, QFileDevice::WriteGroup, false, xml, "其他用户也能写", false },
        { "the definition writable by everyone", xml, QFileDevice::WriteOther, false, xml, "其他用户也能写", false },
        { "the definition owned by another user", xml, {}, true, xml, "属于另一个用户", false },
        { "the add-in's folder writable by its group", folder, QFileDevice::WriteGroup, false, xml, "其他用户也能写",
            false },
        { "the add-ins folder writable by everyone", addins, QFileDevice::WriteOther, false, xml, "其他用户也能写",
            false },
        { "the program folder writable by its group", top, QFileDevice::WriteGroup, false, xml, "其他用户也能写",
            false },
        // The definition is sound; the library it names is not: the add-in loads without it.
        { "the library writable by everyone", library, QFileDevice::WriteOther, false, library, "其他用户也能写",
            true },
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        // Written anew in each pass. The plain add-in is the control: it must survive whatever
        // concerns only b-tools.
        writeAddin(QStringLiteral("a-plain"), addinWith(QStringLiteral("plain"), QString()));
        writeAddin(QStringLiteral("b-tools"),
            QStringLiteral(
                R"(<addin id="tools"><Runtime><Import assembly="test.so" class="OstrelTest.Recorder"/></Runtime></addin>)"),
            QStringLiteral("test.so"));
        // Mode and owner are noted after the files are written, so that the end of the pass can
        // put back exactly this state.
        const QFileDevice::Permissions before = QFile::permissions(c.path);
        QFileInfo info(c.path);
        const uint ownerBefore = info.ownerId();
        ASSERT_TRUE(QFile::setPermissions(c.path, before | c.add));
        // The group argument uid_t(-1) leaves the group as it is. Without the rights to change an
        // owner the call fails, and the case is skipped with the mode restored.
        if (c.otherOwner && ::chown(QFile::encodeName(c.path).constData(), 65534, uid_t(-1)) != 0) {
            QFile::setPermissions(c.path, before);
            continue; // only the administrator gives a file away
        }
        // Boxes of the case before must not count in this one.
        messages.clearShown();
        gAddins.LoadAddins(addins);
        // A folder above both add-ins refuses both.
        EXPECT_EQ(bool(gAddins.addin(QStringLiteral("plain"))), c.path != addins && c.path != top);
        EXPECT_EQ(bool(gAddins.addin(QStringLiteral("tools"))), c.loaded);
        if (c.named.isEmpty()) {
            EXPECT_EQ(messages.count(), 0) << messages.texts().join(u'\n').toStdString();
        } else {
            // One box is expected even when both add-ins are refused, so the refusals of a load
            // are gathered and not shown one by one.
            ASSERT_EQ(messages.count(), 1);
            const QString box = messages.last().text;
            EXPECT_TRUE(box.contains(c.named)) << box.toStdString();
            EXPECT_TRUE(box.contains(QString::fromUtf8(c.why))) << box.toStdString();
            EXPECT_TRUE(box.contains(QLatin1String("chmod go-w"))) << box.toStdString();
            if (!c.loaded) {
                EXPECT_FALSE(TodaysLogLines().filter(c.named).isEmpty());
            }
        }
        // This holds for the library case alone: the add-in is there, but its component list is
        // empty.
        if (c.loaded && !c.named.isEmpty()) {
            EXPECT_TRUE(gAddins.addin(QStringLiteral("tools"))->Assemblys().isEmpty()) << "the library is not loaded";
        }
        // The collection is emptied before owner and mode go back, and both must be back before
        // the next pass, which overwrites the same files.
        gAddins.Clear();
        if (c.otherOwner) {
            ASSERT_EQ(::chown(QFile::encodeName(c.path).constData(), ownerBefore, uid_t(-1)), 0);
        }
        ASSERT_TRUE(QFile::setPermissions(c.path, before));
    }
}

TEST_F(CollectionTest, AMissingFolderLoadsNothing)
{
    gAddins.LoadAddins(program.filePath(QStringLiteral("no-such-folder")));
    EXPECT_TRUE(gAddins.Addins().isEmpty());
    EXPECT_EQ(messages.count(), 0);
}

TEST_F(CollectionTest, ExtensionsAreFoundInAddinThenFileOrder)
{
    // The first add-in has a path below the menu, one in another branch, and the menu itself. The
    // second has the menu in capitals and a sibling, %MainMenuX, that only begins with similar
    // letters.
    writeAddin(QStringLiteral("1"),
        addinWith(QStringLiteral("one"),
            QStringLiteral("%frmMain%\\%MainMenu%\\mnuTool;%frmMain%\\%Toolbar%\\Standard;%frmMain%\\%MainMenu%")));
    writeAddin(QStringLiteral("2"),
        addinWith(QStringLiteral("two"), QStringLiteral("%FRMMAIN%\\%MAINMENU%\\MenuMain;%frmMain%\\%MainMenuX")));
    gAddins.LoadAddins(addinsFolder());

    QList<std::shared_ptr<cExtension>> found { std::make_shared<cExtension>() }; // what it held stays
    // Matches are appended to the list: first the two from add-in 1 in file order, then the one
    // from add-in 2. The toolbar path and the sibling are absent.
    gAddins.GetExtensByPath(QStringLiteral("%frmMain%\\%MainMenu%"), found);
    EXPECT_EQ(pathsOf(found),
        (QStringList { QString(), QStringLiteral("%frmMain%\\%MainMenu%\\mnuTool"),
            QStringLiteral("%frmMain%\\%MainMenu%"), QStringLiteral("%FRMMAIN%\\%MAINMENU%\\MenuMain") }));
    // The key is the name that follows the given one in the path. For the second match nothing
    // follows %MainMenu%, so it is empty.
    EXPECT_EQ(found[1]->GetChildPathKey(QStringLiteral("%mainmenu%")), QStringLiteral("mnuTool"));
    EXPECT_EQ(found[2]->GetChildPathKey(QStringLiteral("%MainMenu%")), QString());

    QList<std::shared_ptr<cExtension>> none;
    gAddins.GetExtensByPath(QStringLiteral("%frmMain%\\%StatusBar%"), none);
    EXPECT_TRUE(none.isEmpty());
}

TEST(ExtensionPathTest, PathsLieUnderTheirParentsAtABackslash)
{
    cExtension extension;
    // A path that was never set still counts as one name, an empty one.
    EXPECT_EQ(extension.names(), QStringList { QString() });
    extension.setPath(QStringLiteral("%frmMain%\\%MainMenu%\\Tools"));
    // A path lies under the given one when whole names match from the start. "%Main" ends in the
    // middle of a name and fails, and a given path longer than the extension's own fails too. The
    // empty string is no parent of a path that is set, but it does match an extension without a
    // path.
    const struct
    {
        const char* given;
        bool under;
    } cases[] = { { "%frmMain%", true }, { "%frmMain%\\%MainMenu%", true }, { "%frmMain%\\%MainMenu%\\tools", true },
        { "%frmMain%\\%Main", false }, { "%frmMain%\\%MainMenu%\\Tools\\X", false }, { "", false } };
    for (const auto& c : cases)
        EXPECT_EQ(extension.ValidPath(QString::fromLatin1(c.given)), c.under) << c.given;
    EXPECT_EQ(extension.GetChildPathKey(QStringLiteral("%MainMenu%")), QStringLiteral("Tools"));
    // Tools is the last name, so it has no child.
    EXPECT_EQ(extension.GetChildPathKey(QStringLiteral("Tools")), QString());
    EXPECT_TRUE(cExtension().ValidPath(QString()));

    cExtenItem item;
    EXPECT_EQ(item.GetAttributeValue(QStringLiteral("id"), QStringLiteral("default")), QStringLiteral("default"));
    QList<std::pair<QString, QString>> table { { QStringLiteral("Id"), QStringLiteral("first") },
        { QStringLiteral("ID"), QStringLiteral("second") } };
    item.SetAttributeValue(table);
    // Emptying the caller's table must not change the item, which therefore has to keep values of
    // its own.
    table.clear();
    EXPECT_EQ(item.GetAttributeValue(QStringLiteral("id")), QStringLiteral("first"));
}

} // namespace
