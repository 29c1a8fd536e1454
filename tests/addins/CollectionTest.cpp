#include "AddinTestSupport.h"

#include "addins/cAddinsCollection.h"
#include "support/TestProgramFolder.h"

namespace {

using CollectionTest = AddinTest;

QString addinWith(const QString& id, const QString& paths)
{
    QString xml = QStringLiteral("<addin id=\"%1\">").arg(id);
    for (const QString& path : paths.split(u';', Qt::SkipEmptyParts))
        xml += QStringLiteral("<Extension path=\"%1\"/>").arg(path);
    return xml + QStringLiteral("</addin>");
}

QStringList pathsOf(const QList<std::shared_ptr<cExtension>>& extensions)
{
    QStringList paths;
    for (const auto& extension : extensions)
        paths << extension->Path();
    return paths;
}

TEST_F(CollectionTest, OneAddinPerIdInTheOrderOfTheFolderNames)
{
    writeAddin(QStringLiteral("b-second"), addinWith(QStringLiteral("a"), QStringLiteral("%frmMain%\\second")));
    writeAddin(QStringLiteral("a-first"), addinWith(QStringLiteral("A"), QStringLiteral("%frmMain%\\first")));
    program.writeFile(QStringLiteral("addins/c-empty/readme.txt"), "no definition here");
    program.writeFile(QStringLiteral("addins/addin.xml"), addinWith(QStringLiteral("top"), QString()).toUtf8());
    writeAddin(QStringLiteral("d-broken"), QStringLiteral("<addin id=\"broken\">"));
    // A definition spelled in other letters is the definition all the same.
    program.writeFile(QStringLiteral("addins/f-caps/Addin.XML"), addinWith(QStringLiteral("caps"), QString()).toUtf8());

    gAddins.LoadAddins(addinsFolder() + u'/');
    EXPECT_EQ(gAddins.Path, addinsFolder());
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
    EXPECT_EQ(gAddins.Addins().size(), 3);
    EXPECT_EQ(messages.count(), 0);
}

TEST_F(CollectionTest, AMissingFolderLoadsNothing)
{
    gAddins.LoadAddins(program.filePath(QStringLiteral("no-such-folder")));
    EXPECT_TRUE(gAddins.Addins().isEmpty());
    EXPECT_EQ(messages.count(), 0);
}

TEST_F(CollectionTest, ExtensionsAreFoundInAddinThenFileOrder)
{
    writeAddin(QStringLiteral("1"),
        addinWith(QStringLiteral("one"),
            QStringLiteral("%frmMain%\\%MainMenu%\\mnuTool;%frmMain%\\%Toolbar%\\Standard;%frmMain%\\%MainMenu%")));
    writeAddin(QStringLiteral("2"),
        addinWith(QStringLiteral("two"), QStringLiteral("%FRMMAIN%\\%MAINMENU%\\MenuMain;%frmMain%\\%MainMenuX")));
    gAddins.LoadAddins(addinsFolder());

    QList<std::shared_ptr<cExtension>> found { std::make_shared<cExtension>() }; // what it held stays
    gAddins.GetExtensByPath(QStringLiteral("%frmMain%\\%MainMenu%"), found);
    EXPECT_EQ(pathsOf(found),
        (QStringList { QString(), QStringLiteral("%frmMain%\\%MainMenu%\\mnuTool"),
            QStringLiteral("%frmMain%\\%MainMenu%"), QStringLiteral("%FRMMAIN%\\%MAINMENU%\\MenuMain") }));
    EXPECT_EQ(found[1]->GetChildPathKey(QStringLiteral("%mainmenu%")), QStringLiteral("mnuTool"));
    EXPECT_EQ(found[2]->GetChildPathKey(QStringLiteral("%MainMenu%")), QString());

    QList<std::shared_ptr<cExtension>> none;
    gAddins.GetExtensByPath(QStringLiteral("%frmMain%\\%StatusBar%"), none);
    EXPECT_TRUE(none.isEmpty());
}

TEST(ExtensionPathTest, PathsLieUnderTheirParentsAtABackslash)
{
    cExtension extension;
    EXPECT_EQ(extension.names(), QStringList { QString() });
    extension.setPath(QStringLiteral("%frmMain%\\%MainMenu%\\Tools"));
    const struct
    {
        const char* given;
        bool under;
    } cases[] = { { "%frmMain%", true }, { "%frmMain%\\%MainMenu%", true }, { "%frmMain%\\%MainMenu%\\tools", true },
        { "%frmMain%\\%Main", false }, { "%frmMain%\\%MainMenu%\\Tools\\X", false }, { "", false } };
    for (const auto& c : cases)
        EXPECT_EQ(extension.ValidPath(QString::fromLatin1(c.given)), c.under) << c.given;
    EXPECT_EQ(extension.GetChildPathKey(QStringLiteral("%MainMenu%")), QStringLiteral("Tools"));
    EXPECT_EQ(extension.GetChildPathKey(QStringLiteral("Tools")), QString());
    EXPECT_TRUE(cExtension().ValidPath(QString()));

    cExtenItem item;
    EXPECT_EQ(item.GetAttributeValue(QStringLiteral("id"), QStringLiteral("default")), QStringLiteral("default"));
    QList<std::pair<QString, QString>> table { { QStringLiteral("Id"), QStringLiteral("first") },
        { QStringLiteral("ID"), QStringLiteral("second") } };
    item.SetAttributeValue(table);
    table.clear();
    EXPECT_EQ(item.GetAttributeValue(QStringLiteral("id")), QStringLiteral("first"));
}

} // namespace
