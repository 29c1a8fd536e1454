/*
 * Writes theme.xml files into a temporary program folder and follows them to the widgets they
 * change. Initialize reads the header and pictures, LoadTheme then fills the list of entries, and
 * ApplyTheme carries these to open windows and controls found by object name, so the calls have to
 * come in that order. Other tests check the colour and type conversions on their own, and how the
 * global gThemes picks, orders and looks up the theme folders of one module.
 */
#include "addins/cTheme.h"
#include "addins/cThemesCollection.h"
#include "platform/text/Gbk.h"
#include "support/TestProgramFolder.h"

#include <QApplication>
#include <QBuffer>
#include <QDir>
#include <QFile>
#include <QImage>
#include <QLabel>
#include <QMdiArea>
#include <QMdiSubWindow>
#include <QPushButton>
#include <QTextDocument>
#include <QUrl>
#include <QWidget>

#include <gtest/gtest.h>

namespace {

// Gives the bytes of a 4 by 4 picture in one colour, encoded in memory. The buffer has to be open
// for writing before save() can use it. Different colours let a test tell which picture was
// loaded.
QByteArray png(const QColor& colour = Qt::red)
{
    QImage image(4, 4, QImage::Format_RGB32);
    image.fill(colour);
    QByteArray bytes;
    QBuffer buffer(&bytes);
    buffer.open(QIODevice::WriteOnly);
    image.save(&buffer, "PNG");
    return bytes;
}

class ThemeTest : public ::testing::Test
{
protected:
    // Runs before the members are destroyed, so the global collection is emptied while the
    // temporary folder still exists.
    void TearDown() override { gThemes.Clear(); }
    // Writes themes/<folder>/theme.xml and answers its path.
    QString writeTheme(const QString& folder, const QString& xml) const
    {
        program.writeFile(QStringLiteral("themes/") + folder + QStringLiteral("/theme.xml"), xml.toUtf8());
        return program.filePath(QStringLiteral("themes/") + folder + QStringLiteral("/theme.xml"));
    }
    QString themesFolder() const { return program.filePath(QStringLiteral("themes")); }

    TestProgramFolder program;
};

TEST_F(ThemeTest, TheHeaderIsReadWithAttributesInAnyCaseAndPicturesFromInsideTheFolder)
{
    program.writeFile(QStringLiteral("themes/t/pics/icon.png"), png());
    program.writeFile(QStringLiteral("outside.png"), png());
    struct Case
    {
        const char* what;
        const char* root;
        bool loads;
    };
    const Case cases[] = {
        { "capital names", R"(<theme ID="blue" NAME="蓝色" Description="d" VERSION="1.2" Url="True"/>)", true },
        { "empty id", R"(<theme id="" name="n" description="d" version="1"/>)", false },
        { "no id", R"(<theme name="n"/>)", false },
        { "no pictures", R"(<theme id="blue" icon="" pic=""/>)", true },
        { "icon in a sub-folder", R"(<theme id="blue" icon="pics\icon.png" pic="pics/icon.png"/>)", true },
        { "icon missing", R"(<theme id="blue" icon="none.png"/>)", false },
        { "icon outside by ..", R"(<theme id="blue" icon="..\..\outside.png"/>)", false },
        { "icon by absolute path", nullptr, false },
        { "not XML", R"(<theme id="blue">)", false },
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        // A null root marks the absolute path case, whose text can only be built once the
        // temporary folder is known.
        const QString root = c.root
            ? QString::fromUtf8(c.root)
            : QStringLiteral(R"(<theme id="blue" icon="%1"/>)").arg(program.filePath(QStringLiteral("outside.png")));
        const QString file = writeTheme(QStringLiteral("t"), root);
        // A new object for each case, so nothing read from an earlier header can make a later
        // check pass.
        cTheme theme;
        EXPECT_EQ(theme.Initialize(file), c.loads);
        if (c.loads) {
            EXPECT_EQ(theme.ID, QStringLiteral("blue"));
            EXPECT_EQ(theme.ThemePath, program.filePath(QStringLiteral("themes/t/")));
            EXPECT_EQ(theme.ConfigFile, file);
        }
    }
    cTheme theme;
    ASSERT_TRUE(theme.Initialize(writeTheme(QStringLiteral("t"),
        QStringLiteral(
            R"(<theme ID="blue" NAME="蓝色" Description="d" VERSION="1.2" Url="True" icon="pics/icon.png"/>)"))));
    EXPECT_EQ(theme.Name, QStringLiteral("蓝色"));
    EXPECT_EQ(theme.Description, QStringLiteral("d"));
    EXPECT_EQ(theme.Version, QStringLiteral("1.2"));
    EXPECT_EQ(theme.UpgradeURL, QStringLiteral("True"));
    EXPECT_FALSE(theme.DemoIcon.isNull());
    // The header names an icon but no pic, so only the icon is filled; the missing attribute does
    // not stop the loading.
    EXPECT_TRUE(theme.DemoPic.isNull());
    EXPECT_FALSE(cTheme().Initialize(program.filePath(QStringLiteral("themes/none/theme.xml"))));
}

TEST_F(ThemeTest, AFileDeclaredGb2312IsReadAsGbk)
{
    // Written as raw GBK bytes, because writeTheme would encode the text as UTF-8 and contradict
    // the declared encoding.
    program.writeFile(QStringLiteral("themes/t/theme.xml"),
        gbk::encode(QStringLiteral(R"(<?xml version="1.0" encoding="GB2312"?><theme id="blue" name="喆镕蓝"/>)")));
    cTheme theme;
    ASSERT_TRUE(theme.Initialize(program.filePath(QStringLiteral("themes/t/theme.xml"))));
    EXPECT_EQ(theme.Name, QStringLiteral("喆镕蓝")); // beyond GB2312, as such files hold
}

TEST_F(ThemeTest, TheSettingsListIsReadAfreshWithIndexesGroupsAndValues)
{
    // Three entries are expected: the form, lblA and lblB. The control and the form without an id
    // give none, and the empty FormTheme does not hide the filled one after it.
    const QString file = writeTheme(QStringLiteral("t"), QStringLiteral(R"xml(<theme id="blue">
      <Form id="frmMain">
        <FormTheme/>
        <FormTheme><ApplyParam><Property><Name>BackColor</Name><Type>rgbcolor</Type><Value>1,2,3</Value></Property></ApplyParam></FormTheme>
        <Controls>
          <Control id="lblA"><ApplyParam>
              <Property><Value>x</Value></Property>
              <Method><Name>Move</Name><Type>nothing</Type><Value>1</Value><Value>2</Value><Value>3</Value><Value>4</Value></Method>
              <Other/>
            </ApplyParam>
            <ApplyParam><Property><Name>Ignored</Name></Property></ApplyParam>
            <BeforeParam><Method><Name>Refresh</Name></Method></BeforeParam>
          </Control>
          <Control id="lblB" index="2"><AfterParam><Property><Name>n</Name><Name>last</Name><Type>Long</Type><Type>StrColor</Type></Property></AfterParam></Control>
          <Control index="3"><ApplyParam/></Control>
        </Controls>
      </Form>
      <Form><FormTheme><ApplyParam/></FormTheme></Form>
    </theme>)xml"));
    cTheme theme;
    ASSERT_TRUE(theme.Initialize(file));
    // Initialize reads only the header; the entries stay empty until LoadTheme.
    EXPECT_TRUE(theme.Entries().isEmpty());
    ASSERT_TRUE(theme.LoadTheme());
    ASSERT_EQ(theme.Entries().size(), 3);
    // This reference and the two below point into the theme's list, so they must not be used after
    // the second LoadTheme, which builds the list anew.
    const ThemeEntry& form = theme.Entries()[0];
    EXPECT_EQ(form.FormId, QStringLiteral("frmMain"));
    // An empty control id marks the entry for the window itself, and index -1 means that no index
    // was given.
    EXPECT_EQ(form.ControlId, QString());
    EXPECT_EQ(form.Index, -1);
    EXPECT_TRUE(form.BeforeParams.isEmpty());
    EXPECT_TRUE(form.AfterParams.isEmpty());
    ASSERT_EQ(form.ApplyParams.size(), 1);
    EXPECT_EQ(form.ApplyParams[0].TypeCode, 7);

    const ThemeEntry& a = theme.Entries()[1];
    EXPECT_EQ(a.ControlId, QStringLiteral("lblA"));
    EXPECT_EQ(a.Index, -1);
    ASSERT_EQ(a.ApplyParams.size(), 2); // only the first ApplyParam counts
    // Kind 1 is a property and 2 a method. The nameless property is kept with an empty name and
    // type code 0, while the unknown element Other is dropped, which leaves two.
    EXPECT_EQ(a.ApplyParams[0].Kind, 1);
    EXPECT_EQ(a.ApplyParams[0].Name, QString());
    EXPECT_EQ(a.ApplyParams[0].TypeCode, 0);
    EXPECT_EQ(a.ApplyParams[1].Kind, 2);
    // Reading keeps all four values; the limit on their number is applied only when a setting is
    // carried out.
    EXPECT_EQ(a.ApplyParams[1].Values.size(), 4);
    ASSERT_EQ(a.BeforeParams.size(), 1);
    EXPECT_EQ(a.BeforeParams[0].Values.size(), 0);

    const ThemeEntry& b = theme.Entries()[2];
    EXPECT_EQ(b.Index, 2);
    ASSERT_EQ(b.AfterParams.size(), 1);
    // When Name or Type is repeated the last one wins: "last" over "n", and StrColor, code 8, over
    // Long.
    EXPECT_EQ(b.AfterParams[0].Name, QStringLiteral("last"));
    EXPECT_EQ(b.AfterParams[0].TypeCode, 8);

    // Loading again reads the list afresh rather than doubling it.
    ASSERT_TRUE(theme.LoadTheme());
    EXPECT_EQ(theme.Entries().size(), 3);
}

TEST_F(ThemeTest, ABadIndexEndsTheReadingAndKeepsWhatCameBefore)
{
    // Neither letters nor a fraction make an index, and 40000 is refused although it is a whole
    // number, so the range ends below it.
    for (const char* index : { "abc", "40000", "1.5" }) {
        SCOPED_TRACE(index);
        const QString file = writeTheme(QStringLiteral("t"),
            QStringLiteral(R"xml(<theme id="x"><Form id="f"><Controls>
            <Control id="one"><ApplyParam/></Control>
            <Control id="two" index="%1"><ApplyParam/></Control>
            <Control id="three"><ApplyParam/></Control></Controls></Form></theme>)xml")
                .arg(QLatin1String(index)));
        cTheme theme;
        ASSERT_TRUE(theme.Initialize(file));
        // False does not mean an empty list: "one" was read before the bad index and stays, while
        // "three" is lost although nothing is wrong with it.
        EXPECT_FALSE(theme.LoadTheme());
        ASSERT_EQ(theme.Entries().size(), 1);
        EXPECT_EQ(theme.Entries()[0].ControlId, QStringLiteral("one"));
    }
}

TEST_F(ThemeTest, ColourValuesFollowTheRgbAndHexadecimalRules)
{
    // Red is the lowest byte: "1,2,3" gives 1 + 512 + 196608 = 197121. Parts above 255 are cut to
    // 255 and a fourth part is ignored. One unreadable part makes the whole colour 0, so "a,1,1"
    // does not give 65792.
    const std::pair<const char*, qint32> rgb[] = {
        { "1,2,3", 1 + 2 * 256 + 3 * 65536 },
        { "255, 0, 0", 255 },
        { "1,2", 0 },
        { "1,2,3,4", 1 + 2 * 256 + 3 * 65536 },
        { "300,0,0", 255 },
        { "a,1,1", 0 },
        { ",1,1", 0 },
        { "", 0 },
    };
    for (const auto& [text, number] : rgb)
        EXPECT_EQ(RgbColorNumber(QString::fromLatin1(text)), number) << text;
    // The first two characters are skipped whatever they are, so XX0000FF gives 255. Eight digits
    // may set the top bit, which makes the signed number negative; a ninth digit no longer fits in
    // 32 bits and gives 0.
    const std::pair<const char*, qint32> hex[] = {
        { "&H8000000F", qint32(0x8000000Fu) },
        { "XX0000FF", 255 },
        { "&H00FF00", 0xFF00 },
        { "&Hzz", 0 },
        { "&H", 0 },
        { "&H1FFFFFFFF", 0 },
    };
    for (const auto& [text, number] : hex)
        EXPECT_EQ(HexColorNumber(QString::fromLatin1(text)), number) << text;
    EXPECT_EQ(ThemeTypeCode(QStringLiteral("picture")), 6);
    EXPECT_EQ(ThemeTypeCode(QStringLiteral("LONGCOLOR")), 9);
    // Type names match in any letter case, and an unknown one gives 0, the same code as a missing
    // type.
    EXPECT_EQ(ThemeTypeCode(QStringLiteral("Variant")), 0);
}

TEST_F(ThemeTest, ApplyingReachesWindowsAndControlsByNameIndexAndLetterCase)
{
    program.writeFile(QStringLiteral("themes/t/pics/logo.png"), png(Qt::green));
    // A valid picture that exists outside the theme's folder, so the empty icon checked below
    // comes from the refusal and not from a file that cannot be read.
    program.writeFile(QStringLiteral("secret.png"), png());
    const QString file = writeTheme(QStringLiteral("t"), QStringLiteral(R"xml(<theme id="x">
      <Form id="FRMDEMO">
        <FormTheme><ApplyParam>
          <Property><Name>BackColor</Name><Type>RGBColor</Type><Value>10,20,30</Value></Property>
          <Property><Name>Caption</Name><Type>String</Type><Value>演示</Value></Property>
        </ApplyParam></FormTheme>
        <Controls>
          <Control id="lblPlain"><ApplyParam>
            <Property><Name>ForeColor</Name><Type>StrColor</Type><Value>&amp;H000000FF</Value></Property>
            <Property><Name>Picture</Name><Type>Picture</Type><Value>pics\logo.png</Value></Property>
          </ApplyParam></Control>
          <Control id="lblArray" index="0"><ApplyParam>
            <Property><Name>Caption</Name><Type>String</Type><Value>zero</Value></Property>
          </ApplyParam></Control>
          <Control id="LBLARRAY"><ApplyParam>
            <Property><Name>Caption</Name><Type>String</Type><Value>no index</Value></Property>
          </ApplyParam></Control>
          <Control id="lblOff"><ApplyParam>
            <Property><Name>Picture</Name><Type>Picture</Type><Value>..\..\secret.png</Value></Property>
            <Property><Name>ToolTipText</Name><Type>String</Type></Property>
            <Property><Name>ToolTipText</Name><Type>String</Type><Value>a</Value><Value>b</Value><Value>c</Value><Value>d</Value></Property>
            <Property><Name>Enabled</Name><Type>CBool</Type><Value>False</Value></Property>
            <Property><Name>objectName</Name><Type>String</Type><Value>renamed</Value></Property>
            <Property><Name>Caption</Name><Value>untyped</Value></Property>
            <Method><Name>close</Name></Method>
            <Method><Name>deleteLater</Name></Method>
          </ApplyParam></Control>
        </Controls>
      </Form>
      <Form id="frmNotOpen"><FormTheme><ApplyParam><Method><Name>Refresh</Name></Method></ApplyParam></FormTheme></Form>
      <Form id="frmChild"><FormTheme><ApplyParam>
          <Property><Name>Caption</Name><Type>String</Type><Value>子窗口</Value></Property>
          <Method><Name>Move</Name><Value>150</Value><Value>300</Value><Value>1500</Value></Method>
      </ApplyParam></FormTheme></Form>
    </theme>)xml"));

    QWidget window;
    window.setObjectName(QStringLiteral("frmDemo"));
    auto* plain = new QLabel(QStringLiteral("plain"), &window);
    plain->setObjectName(QStringLiteral("lblPlain"));
    auto* element0 = new QLabel(QStringLiteral("e0"), &window);
    element0->setObjectName(QStringLiteral("lblArray"));
    // The dynamic property "index" tells apart controls that share one name. The entry with index
    // 0 reaches only this label, and the later LBLARRAY entry without an index reaches neither, so
    // "zero" and "e1" remain.
    element0->setProperty("index", 0);
    auto* element1 = new QLabel(QStringLiteral("e1"), &window);
    element1->setObjectName(QStringLiteral("lblArray"));
    element1->setProperty("index", 1);
    // Collects the settings that must have no effect. objectName, close and deleteLater are real
    // members of a Qt button, so passing names straight to Qt would carry them out.
    auto* off = new QPushButton(QStringLiteral("off"), &window);
    off->setObjectName(QStringLiteral("lblOff"));
    // The window has to be shown, or the later isVisible() check on the button would fail even if
    // close had been ignored.
    window.show();

    QMdiArea area;
    auto* child = new QWidget;
    child->setObjectName(QStringLiteral("frmChild"));
    QMdiSubWindow* sub = area.addSubWindow(child);
    area.show();
    sub->show();

    cTheme theme;
    ASSERT_TRUE(theme.Initialize(file));
    ASSERT_TRUE(theme.LoadTheme());
    // Still true although frmNotOpen has no window and several settings on lblOff are refused.
    EXPECT_TRUE(theme.ApplyTheme());

    EXPECT_EQ(window.palette().color(QPalette::Window), QColor(10, 20, 30));
    // Setting the palette alone is not enough for a child widget: it paints its background colour
    // only with this flag on.
    EXPECT_TRUE(window.autoFillBackground());
    EXPECT_EQ(window.windowTitle(), QStringLiteral("演示"));
    EXPECT_EQ(plain->palette().color(QPalette::WindowText), QColor(255, 0, 0));
    EXPECT_EQ(plain->pixmap().toImage().pixelColor(1, 1), QColor(Qt::green));
    EXPECT_EQ(element0->text(), QStringLiteral("zero"));
    EXPECT_EQ(element1->text(), QStringLiteral("e1"));
    // Nothing off the list, nothing outside the theme's folder, no setting without a value or with
    // four values and no untyped property reaches the control.
    EXPECT_TRUE(off->icon().isNull());
    EXPECT_EQ(off->toolTip(), QString());
    EXPECT_TRUE(off->isEnabled());
    EXPECT_EQ(off->objectName(), QStringLiteral("lblOff"));
    EXPECT_EQ(off->text(), QStringLiteral("off"));
    EXPECT_TRUE(off->isVisible());
    EXPECT_EQ(child->windowTitle(), QStringLiteral("子窗口"));
    // Move acts on the frame around the child, and its values are divided by 15: 150, 300 and 1500
    // become left 10, top 20 and width 100. The height may be left out.
    EXPECT_EQ(sub->pos(), QPoint(10, 20));
    EXPECT_EQ(sub->width(), 100);

    // A property takes exactly one value here, so two are refused and the function answers false.
    ThemeParam twoValues { 1, QStringLiteral("Caption"), 4, { QStringLiteral("1"), QStringLiteral("x") } };
    EXPECT_FALSE(ApplyThemeParam(plain, twoValues, theme.ThemePath));
    // With the top bit set the number names a system colour instead of holding red, green and
    // blue, and this one resolves to the application's button colour.
    ThemeParam system { 1, QStringLiteral("BackColor"), 8, { QStringLiteral("&H8000000F") } };
    EXPECT_TRUE(ApplyThemeParam(plain, system, theme.ThemePath));
    EXPECT_EQ(plain->palette().color(QPalette::Window), QApplication::palette().color(QPalette::Button));
    // 65280 is 255 * 256, so only the middle byte, green, is set. The property name is in small
    // letters to show that case does not matter.
    ThemeParam longColour { 1, QStringLiteral("backcolor"), 9, { QStringLiteral("65280") } };
    EXPECT_TRUE(ApplyThemeParam(plain, longColour, theme.ThemePath));
    EXPECT_EQ(plain->palette().color(QPalette::Window), QColor(0, 255, 0));
    // A method may come without values and with type code 0, whereas the untyped Caption property
    // above was refused.
    ThemeParam noArguments { 2, QStringLiteral("ZOrder"), 0, {} };
    EXPECT_TRUE(ApplyThemeParam(plain, noArguments, theme.ThemePath));
}

TEST_F(ThemeTest, ThemeTextsAreShownAsTheyStandAndPicturesComeOnlyFromTheThemesFolder)
{
    program.writeFile(QStringLiteral("outside.png"), png());
    const QString picture = QUrl::fromLocalFile(program.filePath(QStringLiteral("outside.png"))).toString();
    // The picture exists and the text holds an entity, so showing this as markup would load the
    // file and turn "&lt;" into "<"; either would differ from the text itself.
    const QString markup = QStringLiteral(R"(<img src="%1">1 &lt; 2)").arg(picture);
    const QString file = writeTheme(QStringLiteral("t"),
        QStringLiteral(R"xml(<theme id="x"><Form id="frmDemo"><Controls>
        <Control id="lblCaption"><ApplyParam>
          <Property><Name>Caption</Name><Type>String</Type><Value>%1</Value></Property>
          <Property><Name>ToolTipText</Name><Type>String</Type><Value>%1</Value></Property>
        </ApplyParam></Control></Controls></Form></theme>)xml")
            .arg(markup.toHtmlEscaped()));
    QWidget window;
    window.setObjectName(QStringLiteral("frmDemo"));
    // Starts with rich text, so the check for PlainText shows that setting the caption changed the
    // format.
    auto* label = new QLabel(QStringLiteral("<b>design</b>"), &window);
    label->setObjectName(QStringLiteral("lblCaption"));
    window.show();
    cTheme theme;
    ASSERT_TRUE(theme.Initialize(file));
    theme.LoadTheme();
    theme.ApplyTheme();

    EXPECT_EQ(label->text(), markup);
    EXPECT_EQ(label->textFormat(), Qt::PlainText);
    // A tool tip is read as markup whenever it looks like markup: what it shows is the text itself.
    QTextDocument shown;
    // Follows the choice Qt makes for a tool tip, then compares the text a reader would see.
    if (Qt::mightBeRichText(label->toolTip()))
        shown.setHtml(label->toolTip());
    else
        shown.setPlainText(label->toolTip());
    EXPECT_EQ(shown.toPlainText(), markup);
}

TEST_F(ThemeTest, TheCollectionLoadsOnlyThisProgramsThemeFoldersInNameOrder)
{
    const auto theme
        = [](const char* id) { return QStringLiteral(R"(<theme id="%1" name="n"/>)").arg(QLatin1String(id)); };
    // Too few parts: a theme folder needs at least two after the module's part, so this one is
    // left out.
    writeTheme(QStringLiteral("qzui.ostrel.sys.four"), theme("four"));
    writeTheme(QStringLiteral("qzui.ostrel.sys.blue.1"), theme("blue"));
    writeTheme(QStringLiteral("QZUI.OSTREL.SYS.Caps.1"), theme("caps"));
    writeTheme(QStringLiteral("qzui.ostrel.bm.other.1"), theme("bm"));
    // Same id as the blue folder apart from letter case. It sorts after that folder, so it is the
    // one turned away.
    writeTheme(QStringLiteral("qzui.ostrel.sys.z.dup"), theme("BLUE"));
    writeTheme(QStringLiteral("qzui.ostrel.sys.empty.1"), theme(""));
    QDir().mkpath(themesFolder() + QStringLiteral("/qzui.ostrel.sys.nofile.1"));

    gThemes.Module = 9;
    gThemes.ConfigFile = QStringLiteral("theme.xml");
    ASSERT_TRUE(gThemes.LoadThemes(themesFolder() + u'/'));
    EXPECT_EQ(gThemes.Path, themesFolder());
    QStringList ids;
    for (const auto& t : gThemes.Themes())
        ids.append(t->ID);
    // The order is by folder name with letter case counted: capital Q comes before small q, so
    // "caps" precedes "blue".
    EXPECT_EQ(ids, (QStringList { QStringLiteral("caps"), QStringLiteral("blue") }));
    // The second folder of an id is named in the log, and the first keeps the id.
    EXPECT_EQ(LogEntryText(TodaysLogLines().value(0)),
        QStringLiteral(
            "界面主题 %1/qzui.ostrel.sys.z.dup 的标识 BLUE 已由界面主题 %1/qzui.ostrel.sys.blue.1 使用，没有加载。")
            .arg(themesFolder()));
    // Only the repeated id is logged; the folders with an empty id, no file or an unfitting name
    // are passed over in silence.
    EXPECT_EQ(TodaysLogLines().size(), 1);
    ASSERT_TRUE(gThemes.theme(QStringLiteral("Blue")));
    EXPECT_EQ(
        gThemes.theme(QStringLiteral("Blue"))->ThemePath, themesFolder() + QStringLiteral("/qzui.ostrel.sys.blue.1/"));
    // Items count from 1, so with two themes Item(3) gives nothing. Loading alone selects no
    // theme.
    EXPECT_EQ(gThemes.Item(1)->ID, QStringLiteral("caps"));
    EXPECT_FALSE(gThemes.Item(3));
    EXPECT_FALSE(gThemes.SelectedItem());

    gThemes.Module = 1;
    // An empty path means the folder of the last load. The list is replaced, so only the theme of
    // module 1 remains.
    ASSERT_TRUE(gThemes.LoadThemes(QString()));
    ASSERT_EQ(gThemes.Themes().size(), 1);
    EXPECT_EQ(gThemes.Themes()[0]->ID, QStringLiteral("bm"));

    // A missing folder answers false and also empties the list; the themes loaded before do not
    // stay.
    EXPECT_FALSE(gThemes.LoadThemes(program.filePath(QStringLiteral("missing"))));
    EXPECT_TRUE(gThemes.Themes().isEmpty());

    const std::pair<const char*, bool> names[] = { { "qzui.ostrel.sys.a.b", true }, { "qzui.ostrel.sys.a", false },
        { "Qzui.Ostrel.Sys.a.b.c", true }, { "qzui.ostrel.bm.a.b", false }, { "qzui.other.sys.a.b", false } };
    for (const auto& [name, follows] : names)
        EXPECT_EQ(cThemesCollection::IsThemeFolderName(QLatin1String(name), 9), follows) << name;
    // An empty third part is refused for module 12, so a blank there does not pass for a module's
    // name.
    EXPECT_FALSE(cThemesCollection::IsThemeFolderName(QStringLiteral("qzui.ostrel..a.b"), 12));
}

} // namespace
