/*
 * Writes add-in definitions into a temporary add-ins folder, reads them with cAddin::Initialize
 * and checks the result code, the fields filled in and the message boxes raised. Initialize
 * answers 0 for a definition it accepts and -1 for one it refuses. Its second argument decides how
 * far it goes: with false only the header is taken, with true the components, start processes,
 * options and extensions are loaded too. The scripted message boxes are counted as well, since a
 * refused definition must stay silent while a component that cannot be registered must not.
 */
#include "AddinTestSupport.h"

#include "addins/AddinObjects.h"
#include "platform/components/Components.h"
#include "platform/text/Gbk.h"
#include "support/HostileXml.h"

#include <QDir>
#include <QPixmap>

namespace {

using AddinFileTest = AddinTest;

// Only the opening tag: a test appends the body and the closing tag. Neither picture it names is
// ever written to disk.
const QString kHeader = QStringLiteral(
    R"(<addin id="tools" name="馆藏工具" version="1.2" provider="Ostrel" url="http://example.org/u" description="说明" icon="icon.png" pic="missing.png">)");

TEST_F(AddinFileTest, TheHeaderAloneRegistersAndCreatesNothing)
{
    // The body holds one of each part that a full load would pick up, so the empty lists below
    // come from the false argument and not from an empty definition.
    const QString folder = writeAddin(QStringLiteral("tools"),
        kHeader + QStringLiteral(R"(<Runtime><Import assembly="test.so" class="OstrelTest.Recorder"/></Runtime>
            <Initialize><Process shortcut="[Interface(Open)]" class="OstrelTest.Recorder"/></Initialize>
            <Option shortcut="[Interface(Option)]"/><Extension path="%frmMain%"><MenuItem id="x"/></Extension></addin>)"),
        QStringLiteral("test.so"));
    cAddin addin;
    ASSERT_EQ(addin.Initialize(folder + QStringLiteral("/addin.xml"), false), 0);
    EXPECT_EQ(addin.ID, QStringLiteral("tools"));
    EXPECT_EQ(addin.Name, QStringLiteral("馆藏工具"));
    EXPECT_EQ(addin.Version, QStringLiteral("1.2"));
    EXPECT_EQ(addin.Provider, QStringLiteral("Ostrel"));
    EXPECT_EQ(addin.UpgradeURL, QStringLiteral("http://example.org/u"));
    EXPECT_EQ(addin.Description, QStringLiteral("说明"));
    EXPECT_EQ(addin.AddinPath, folder);
    EXPECT_TRUE(addin.DemoIcon.isNull()); // no picture file: left empty, silently
    EXPECT_TRUE(addin.DemoPic.isNull());
    EXPECT_TRUE(addin.Assemblys().isEmpty());
    EXPECT_TRUE(addin.Extensions().isEmpty());
    EXPECT_TRUE(addin.AddinInitProcess.isEmpty());
    EXPECT_FALSE(addin.AddinOption);
    // The library does lie in the folder, so 0 here means that reading the header did not register
    // it.
    EXPECT_EQ(IsTypeLibRegistered(folder + QStringLiteral("/test.so")), 0);
    EXPECT_EQ(messages.count(), 0);
}

TEST_F(AddinFileTest, FilesThatAreNoXmlFailQuietly)
{
    // Runtime is closed by the wrong tag, which no XML parser accepts. The second path below has
    // no file at all, and both end in the same -1.
    program.writeFile(QStringLiteral("addins/bad/addin.xml"), "<addin id=\"bad\"><Runtime></addin>");
    cAddin addin;
    EXPECT_EQ(addin.Initialize(addinsFolder() + QStringLiteral("/bad/addin.xml"), true), -1);
    EXPECT_EQ(addin.Initialize(addinsFolder() + QStringLiteral("/none/addin.xml"), true), -1);
    // A definition put in by hand larger than a package may bring is not read either.
    program.writeFile(
        QStringLiteral("addins/big/addin.xml"), "<addin id=\"big\"><!--" + QByteArray(4 << 20, ' ') + "--></addin>");
    // The padding is 4 << 20, that is 4194304 spaces inside a comment. The text is well-formed, so
    // only its size can be the reason for the refusal, even when just the header is wanted.
    EXPECT_EQ(addin.Initialize(addinsFolder() + QStringLiteral("/big/addin.xml"), false), -1);
    EXPECT_EQ(messages.count(), 0);
}

// GB2312 is a subset of GBK, so reading such a file as GBK loses nothing and also gets the
// characters that lie outside the declared set.
TEST_F(AddinFileTest, AFileDeclaredGb2312IsReadAsGbk)
{
    program.writeFile(
        QStringLiteral("addins/gbk/addin.xml"), gbk::encode(QStringLiteral(R"(<?xml version="1.0" encoding="GB2312"?>
            <addin id="gbk" name="喆镕工具" description="说明"><Extension path="%frmMain%">
            <MenuItem id="first" label="第一" ID="second"/></Extension></addin>)")));
    cAddin addin;
    ASSERT_EQ(addin.Initialize(addinsFolder() + QStringLiteral("/gbk/addin.xml"), true), 0);
    EXPECT_EQ(addin.Name, QStringLiteral("喆镕工具")); // beyond GB2312, as such files hold
    EXPECT_EQ(addin.Description, QStringLiteral("说明"));
    ASSERT_EQ(addin.Extensions().size(), 1);
    const auto& items = addin.Extensions().first()->Items();
    ASSERT_EQ(items.size(), 1);
    EXPECT_EQ(items[0]->GetAttributeValue(QStringLiteral("label")), QStringLiteral("第一"));
    // The item has both id and ID, and the lookup ignores case. Either would match "Id", so the
    // one written first in the file wins.
    EXPECT_EQ(items[0]->GetAttributeValue(QStringLiteral("Id")), QStringLiteral("first")) << "the file's order";
}

// Definitions that expand entities without bound, read a file of the machine, lie about their
// encoding or stand where a folder is: refused at once, or read without anything from outside.
TEST_F(AddinFileTest, HostileDefinitionsAreRefusedOrReadNothingFromOutside)
{
    program.writeFile(QStringLiteral("secret.txt"), "TOP-SECRET");
    const QByteArray laughs = EntityBombProlog("addin");
    const QByteArray outside = ExternalEntityProlog("addin", program.filePath(QStringLiteral("secret.txt")));
    // The attribute and text variants are both needed, because entities are expanded in both
    // places. In the case of the wrong encoding, the byte B9 cannot begin a UTF-8 character, so
    // the declared encoding cannot be true.
    const struct
    {
        const char* what;
        QByteArray xml;
    } cases[] = {
        { "billion laughs", laughs + "<addin id=\"a\" name=\"&l9;\"><Runtime/></addin>" },
        { "billion laughs in text", laughs + "<addin id=\"a\"><Runtime>&l9;</Runtime></addin>" },
        { "external entity in an attribute", outside + "<addin id=\"a\" name=\"&s;\"/>" },
        { "external entity in text", outside + "<addin id=\"a\"><Runtime>&s;</Runtime></addin>" },
        { "an unknown encoding", "<?xml version=\"1.0\" encoding=\"no-such-code\"?><addin id=\"a\"/>" },
        { "GBK bytes declared UTF-8", "<?xml version=\"1.0\" encoding=\"UTF-8\"?><addin id=\"a\" name=\"\xB9\xFA\"/>" },
        { "only an opening tag", "<addin id=\"a\">" },
    };
    // The same file is overwritten for each case, while a new cAddin makes sure that no field is
    // left over from the case before.
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        program.writeFile(QStringLiteral("addins/hostile/addin.xml"), c.xml);
        cAddin addin;
        // Both outcomes are accepted: a refusal ends the case, and a definition that is read must
        // show neither the text of the outside file nor a name swollen by expanded entities.
        if (addin.Initialize(addinsFolder() + QStringLiteral("/hostile/addin.xml"), true) == 0) {
            EXPECT_FALSE(addin.Name.contains(QStringLiteral("TOP-SECRET")));
            EXPECT_LT(addin.Name.size(), 100);
        }
    }
    // A folder where the definition file should be.
    QDir().mkpath(addinsFolder() + QStringLiteral("/folder/addin.xml"));
    cAddin addin;
    // The path exists but is a directory, so a mere check for existence would let it through.
    EXPECT_EQ(addin.Initialize(addinsFolder() + QStringLiteral("/folder/addin.xml"), true), -1);
    EXPECT_EQ(messages.count(), 0);
}

TEST_F(AddinFileTest, ElementNamesIgnoreCaseWhileRootAttributesDoNot)
{
    // Prefixes, upper case and lower case are mixed on purpose. The extension inside Requires is a
    // decoy, and the last Extension has neither a path nor items.
    const QString folder
        = writeAddin(QStringLiteral("tools"), QStringLiteral(R"(<x:addin xmlns:x="urn:ostrel" ID="upper" name="n">
            <x:runtime><IMPORT assembly="test.so" class="OstrelTest.Recorder"/></x:runtime>
            <initialize><process shortcut="[Interface(Start)]" class="OstrelTest.Recorder"/></initialize>
            <OPTION SHORTCUT="[Interface(Option)]"/><option Class="OstrelTest.Recorder"/>
            <Requires><Extension path="ignored"/></Requires>
            <extension path="%frmMain%\%MainMenu%\mnuTool">
              <!-- an entry of the tools menu -->
              <MenuItem id="first" label="第一" ID="second"/>
              text between items
              <x:CommandItem x:id="cmd" Shortcut="[Interface(Run)]"/>
            </extension>
            <Extension/></x:addin>)"),
            QStringLiteral("test.so"));
    cAddin addin;
    ASSERT_EQ(addin.Initialize(folder + QStringLiteral("/addin.xml"), true), 0);
    // The root carries ID, not id, and root attributes are matched exactly, so the identifier
    // stays empty although the load succeeds.
    EXPECT_EQ(addin.ID, QString());
    EXPECT_EQ(addin.Name, QStringLiteral("n"));
    ASSERT_EQ(addin.Assemblys().size(), 1);
    EXPECT_TRUE(addin.Assemblys().first()->hasObject());
    ASSERT_EQ(addin.AddinInitProcess.size(), 1);
    EXPECT_EQ(addin.AddinInitProcess.first().ShortCut, QStringLiteral("[Interface(Start)]"));
    // Two option elements feed one AddinOption: the first brings the shortcut and the second the
    // class. An attribute that is absent from the second must therefore not wipe what the first
    // one set.
    ASSERT_TRUE(addin.AddinOption);
    EXPECT_EQ(addin.AddinOption->ShortCut, QStringLiteral("[Interface(Option)]"));
    EXPECT_EQ(addin.AddinOption->ClassName, QStringLiteral("OstrelTest.Recorder"));

    // The comment and the text inside the extension are no items, and the points after it still load.
    ASSERT_EQ(addin.Extensions().size(), 2);
    // Two extensions are left of the three in the file, because the one under Requires is not a
    // direct child of the root.
    const auto& tools = *addin.Extensions().first();
    EXPECT_EQ(tools.Path(), QStringLiteral("%frmMain%\\%MainMenu%\\mnuTool"));
    ASSERT_EQ(tools.Items().size(), 2);
    EXPECT_EQ(tools.Items()[0]->ItemKey(), QStringLiteral("MenuItem"));
    EXPECT_EQ(tools.Items()[0]->GetAttributeValue(QStringLiteral("Id")), QStringLiteral("first"));
    EXPECT_EQ(tools.Items()[0]->GetAttributeValue(QStringLiteral("label")), QStringLiteral("第一"));
    // The item has no class attribute, so the caller's default comes back.
    EXPECT_EQ(
        tools.Items()[0]->GetAttributeValue(QStringLiteral("class"), QStringLiteral("none")), QStringLiteral("none"));
    // The namespace prefix is dropped from the element name and from its attribute: x:CommandItem
    // is keyed CommandItem, and x:id answers to id.
    EXPECT_EQ(tools.Items()[1]->ItemKey(), QStringLiteral("CommandItem"));
    EXPECT_EQ(tools.Items()[1]->GetAttributeValue(QStringLiteral("id")), QStringLiteral("cmd"));
    // A parent path in other letters still counts as the parent.
    EXPECT_TRUE(tools.ValidPath(QStringLiteral("%frmmain%\\%mainmenu%")));
    EXPECT_TRUE(addin.Extensions()[1]->Items().isEmpty());
    EXPECT_EQ(messages.count(), 0);
}

TEST_F(AddinFileTest, ComponentsThatCannotBeRegisteredAreLeftOut)
{
    program.writeFile(QStringLiteral("addins/tools/notes.so"), "not a library");
    // This is a real component library, placed one level above the add-in's folder. Its refusal
    // below is thus due to where it lies and not to what it holds.
    copyComponent(QStringLiteral("addins/outside.so"));
    // Six imports: a text file with a library's name, the outside library by a relative and by an
    // absolute path, a good one, the same one again by a detour with backslashes and other
    // letters, and a class that the library does not have.
    const QString folder = writeAddin(QStringLiteral("tools"),
        QStringLiteral(R"(<addin id="tools"><Runtime>
            <Import assembly="notes.so" class="OstrelTest.Notes"/>
            <Import assembly="../outside.so" class="OstrelTest.Counter"/>
            <Import assembly="%1" class="OstrelTest.Counter"/>
            <Import assembly="test.so" class="OstrelTest.Recorder"/>
            <Import assembly="sub\..\test.so" class="ostreltest.RECORDER"/>
            <Import assembly="test.so" class="OstrelTest.Missing"/>
            </Runtime></addin>)")
            .arg(program.filePath(QStringLiteral("addins/outside.so"))),
        QStringLiteral("test.so"));
    cAddin addin;
    ASSERT_EQ(addin.Initialize(folder + QStringLiteral("/addin.xml"), true), 0);
    // Boxes come in file order. The first three imports fail at registration, the fourth and fifth
    // raise nothing, and the sixth registers but yields no object.
    EXPECT_EQ(messages.texts(),
        (QStringList { QStringLiteral("注册notes.so文件失败"), QStringLiteral("注册../outside.so文件失败"),
            QStringLiteral("注册%1文件失败").arg(program.filePath(QStringLiteral("addins/outside.so"))),
            QStringLiteral("装载OstrelTest.Missing对象失败！") }));
    EXPECT_EQ(messages.shown().first().title, QStringLiteral("提示"));
    EXPECT_EQ(messages.shown().last().title, QStringLiteral("错误提示"));
    EXPECT_EQ(messages.shown().last().icon, PromptIcon::Error);
    // One Recorder (the first of the two), and the Missing class kept without an object.
    ASSERT_EQ(addin.Assemblys().size(), 2);
    // Keys ignore case, which is also why the fifth import counts as a repeat of the fourth.
    EXPECT_TRUE(addin.GetAssemblyByKey(QStringLiteral("OSTRELTEST.recorder"))->hasObject());
    EXPECT_FALSE(addin.GetAssemblyByKey(QStringLiteral("OstrelTest.Missing"))->hasObject());
    // Both imports of this class pointed outside the folder, so no entry was kept, unlike the
    // Missing class, whose file was accepted.
    EXPECT_FALSE(addin.GetAssemblyByKey(QStringLiteral("OstrelTest.Counter")));
    // A single creation shows that the repeated import did not make a second object.
    EXPECT_EQ(ComponentCalls(), QStringList { QStringLiteral("create Recorder") });
}

TEST_F(AddinFileTest, PicturesLoadOnlyFromTheAddinsFolder)
{
    QPixmap picture(4, 4);
    picture.fill(Qt::red);
    // The folder has to exist before the pictures are saved, as saving creates no directories.
    QDir().mkpath(addinsFolder() + QStringLiteral("/tools"));
    ASSERT_TRUE(picture.save(addinsFolder() + QStringLiteral("/tools/icon.png")));
    ASSERT_TRUE(picture.save(addinsFolder() + QStringLiteral("/outside.png")));
    const QString folder
        = writeAddin(QStringLiteral("tools"), QStringLiteral(R"(<addin icon="icon.png" pic="../outside.png"/>)"));
    // Both files are readable pictures, so the empty DemoPic can only come from the path that
    // leaves the add-in's own folder. The load passes false, which shows that the pictures belong
    // to the header, and it succeeds without an id.
    cAddin addin;
    ASSERT_EQ(addin.Initialize(folder + QStringLiteral("/addin.xml"), false), 0);
    EXPECT_FALSE(addin.DemoIcon.isNull());
    EXPECT_TRUE(addin.DemoPic.isNull());
}

} // namespace
