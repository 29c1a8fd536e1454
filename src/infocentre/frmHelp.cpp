/*
 * Shows a module's help: a contents tree on the left, a browser pane on the right and a movable
 * bar between them. On the first show Form_Load finds the module's package folder, reads the
 * help_toc.xml of its books into the tree and loads the start page; a click on a topic then sends
 * the address stored in its node to the pane. Resizing, dragging and hiding the contents go
 * through SizeControls, which reckons in twips while the widgets hold pixels.
 */
#include "infocentre/frmHelp.h"

#include "core/ErrorReporter.h"
#include "core/MessagePrompt.h"
#include "core/SysEnvironment.h"
#include "infocentre/BrowserPane.h"
#include "infocentre/InfoCentreServer.h"
#include "infocentre/XmlFile.h"
#include "platform/widgets/ProgramIcons.h"

#include <QAction>
#include <QDir>
#include <QDomDocument>
#include <QDomElement>
#include <QFileInfo>
#include <QHeaderView>
#include <QLabel>
#include <QMouseEvent>
#include <QRegularExpression>
#include <QSizeGrip>
#include <QStyle>
#include <QTabBar>
#include <QToolBar>
#include <QToolButton>
#include <QTreeWidget>

#include <algorithm>
#include <limits>

namespace {

// Fifteen twips make a pixel; the division drops the rest, so 390 becomes 26 and 2500 becomes 166,
// which is 2490 when turned back.
constexpr int TwipsPerPixel = 15;
constexpr int DesignWidth = 9195;
constexpr int DesignHeight = 6255;
constexpr int MinimumWidth = 3000;
constexpr int ShownContentsWidth = 2500;
constexpr int HeadHeight = 390;
constexpr int SplitterWidth = 60;
constexpr int KeyRole = Qt::UserRole;
constexpr int TagRole = Qt::UserRole + 1;
constexpr int ImageRole = Qt::UserRole + 2;

int ToPixels(int twips)
{
    return twips / TwipsPerPixel;
}

int ToTwips(int pixels)
{
    return pixels * TwipsPerPixel;
}

// A contents list the tree cannot take: the operator is told which file and why (the description is
// shown, not only logged, so that the help's author can mend it).
bool ReportTocError(const QString& tocPath, const QString& description)
{
    ReportRuntimeError(RuntimeErr::Refused,
        QStringLiteral("帮助目录 %1 有误：%2").arg(QDir::toNativeSeparators(tocPath), description),
        QStringLiteral("frmHelp.ReadHelpToc"));
    return false;
}

} // namespace

namespace help {

QString HelpCaption(const QString& moduleId)
{
    static const QHash<QString, QString> modules = {
        { QStringLiteral("bm"), QStringLiteral("编目") },
        { QStringLiteral("cf"), QStringLiteral("采访") },
        { QStringLiteral("dc"), QStringLiteral("典藏") },
        { QStringLiteral("qk"), QStringLiteral("期刊") },
        { QStringLiteral("sys"), QStringLiteral("系统管理") },
        { QStringLiteral("tj"), QStringLiteral("统计") },
        { QStringLiteral("lt1"), QStringLiteral("流通借还") },
        { QStringLiteral("lt2"), QStringLiteral("流通管理") },
        { QStringLiteral("lt3"), QStringLiteral("流通阅览") },
        { QStringLiteral("lt4"), QStringLiteral("流通委托") },
    };
    const QString module = modules.value(moduleId.toLower());
    return module.isEmpty() ? QStringLiteral("Varnel帮助") : QStringLiteral("Varnel帮助【%1】").arg(module);
}

bool IsHelpPackage(const QString& folderName, const QString& moduleId)
{
    // The name must have exactly three parts: "QZHelp.Ostrel.BM" matches the module "bm", while
    // "qzhelp.ostrel.bm.old" has four and does not.
    const QStringList parts = folderName.split(QLatin1Char('.'));
    return parts.size() == 3 && parts[0].compare(QLatin1String("qzhelp"), Qt::CaseInsensitive) == 0
        && parts[1].compare(QLatin1String("ostrel"), Qt::CaseInsensitive) == 0
        && parts[2].compare(moduleId, Qt::CaseInsensitive) == 0;
}

QString FindHelpPackage(const QString& helpFolder, const QString& moduleId)
{
    const QDir help(helpFolder);
    for (const QString& name : help.entryList(QDir::Dirs | QDir::NoDotAndDotDot, QDir::Name)) {
        if (IsHelpPackage(name, moduleId))
            return help.filePath(name);
    }
    return QString();
}

// Takes the number that follows the first five characters, which are not checked: "level12b" gives
// 12. A name with no digit there gives 0 and a number too large for 64 bits gives the maximum;
// ReadHelpToc refuses both, as neither has a parent level.
qint64 TocLevel(const QString& elementName)
{
    const QString rest = elementName.mid(5);
    qsizetype digits = 0;
    while (digits < rest.size() && rest[digits] >= QLatin1Char('0') && rest[digits] <= QLatin1Char('9'))
        ++digits;
    if (digits == 0)
        return 0;
    bool ok = false;
    const qint64 level = rest.left(digits).toLongLong(&ok);
    return ok ? level : std::numeric_limits<qint64>::max();
}

// Resolves a topic's href against its book folder and gives an empty address for a path that leads
// out of that folder. For the book /h/b, "a\..\p.htm#s2" becomes /h/b/p.htm with the fragment s2.
QUrl TopicAddress(const QString& bookFolder, const QString& href)
{
    QString path = href.trimmed();
    path.replace(QLatin1Char('\\'), QLatin1Char('/'));
    QString fragment;
    if (const qsizetype hash = path.indexOf(QLatin1Char('#')); hash >= 0) {
        fragment = path.mid(hash + 1);
        path.truncate(hash);
    }
    static const QRegularExpression scheme(QStringLiteral("^[A-Za-z][A-Za-z0-9+.\\-]*:"));
    // A drive letter such as "C:" fits the scheme pattern as well, and a bare "#top" leaves an
    // empty path; both give no address.
    if (path.isEmpty() || path.startsWith(QLatin1Char('/')) || scheme.match(path).hasMatch())
        return QUrl();
    const QString book = QDir::cleanPath(bookFolder);
    const QString file = QDir::cleanPath(book + QLatin1Char('/') + path);
    // The closing slash matters: without it "../b10/x.htm" from the book /h/b1 would pass, since
    // /h/b10 begins with /h/b1.
    if (!file.startsWith(book + QLatin1Char('/')))
        return QUrl();
    QUrl address = QUrl::fromLocalFile(file);
    if (!fragment.isEmpty())
        address.setFragment(fragment);
    return address;
}

} // namespace help

frmHelp::frmHelp(QWidget* parent)
    : QWidget(parent, Qt::Window)
{
    setObjectName(QStringLiteral("frmHelp"));
    setWindowIcon(ProgramIcon(QStringLiteral("Help")));
    setWindowTitle(help::HelpCaption(QString()));
    setMinimumWidth(ToPixels(MinimumWidth));
    resize(ToPixels(DesignWidth), ToPixels(DesignHeight));

    tbsHelp = new QTabBar(this);
    tbsHelp->setObjectName(QStringLiteral("tbsHelp"));
    tbsHelp->addTab(QStringLiteral("帮助   "));
    tbsHelp->addTab(QStringLiteral("如何..."));
    tbsHelp->setDrawBase(true);

    picBack = new QWidget(this);
    picBack->setObjectName(QStringLiteral("picBack"));

    picHead = new QWidget(picBack);
    picHead->setObjectName(QStringLiteral("picHead"));
    picHead->setAutoFillBackground(true);
    picHead->setBackgroundRole(QPalette::Window);
    lblHead = new QLabel(QStringLiteral("目录"), picHead);
    QFont bold = lblHead->font();
    bold.setBold(true);
    lblHead->setFont(bold);
    lblHead->move(4, 4);
    imgClose = new QToolButton(picHead);
    imgClose->setObjectName(QStringLiteral("imgClose"));
    imgClose->setAutoRaise(true);
    imgClose->setIcon(style()->standardIcon(QStyle::SP_TitleBarCloseButton));
    imgClose->resize(ToPixels(HeadHeight) - 6, ToPixels(HeadHeight) - 6);
    connect(imgClose, &QToolButton::clicked, this, &frmHelp::imgClose_Click);

    tvHelp = new QTreeWidget(picBack);
    tvHelp->setObjectName(QStringLiteral("tvHelp"));
    tvHelp->setHeaderHidden(true);
    tvHelp->setColumnCount(1);
    connect(tvHelp, &QTreeWidget::itemClicked, this, [this](QTreeWidgetItem* node) { tvHelp_NodeClick(node); });
    connect(tvHelp, &QTreeWidget::itemExpanded, this, [](QTreeWidgetItem* node) {
        if (node->data(0, ImageRole).toString() == QLatin1String("List"))
            node->setIcon(0, ProgramIcon(QStringLiteral("ListOpen")));
    });
    connect(tvHelp, &QTreeWidget::itemCollapsed, this, [](QTreeWidgetItem* node) {
        if (node->data(0, ImageRole).toString() == QLatin1String("List"))
            node->setIcon(0, ProgramIcon(QStringLiteral("List")));
    });

    imgSplitter = new QWidget(picBack);
    imgSplitter->setObjectName(QStringLiteral("imgSplitter"));
    imgSplitter->setCursor(Qt::SizeHorCursor);
    imgSplitter->installEventFilter(this);
    picSplitter = new QWidget(picBack);
    picSplitter->setObjectName(QStringLiteral("picSplitter"));
    picSplitter->setAutoFillBackground(true);
    QPalette grey = picSplitter->palette();
    grey.setColor(QPalette::Window, QColor(0x80, 0x80, 0x80));
    picSplitter->setPalette(grey);
    picSplitter->hide();

    tbStandard = new QToolBar(picBack);
    tbStandard->setObjectName(QStringLiteral("tbStandard"));
    tbStandard->setIconSize(QSize(16, 16));
    tbStandard->setFixedHeight(ToPixels(HeadHeight));
    struct Button
    {
        const char* key;
        const char* tip;
    };
    const Button buttons[]
        = { { "Prev", "历史记录回退" }, { "Next", "历史记录前进" }, { nullptr, nullptr }, { "Cata", "目录" },
              { "Search", "查找" }, { "Print", "打印" }, { nullptr, nullptr }, { "Upgrade", "检查更新" } };
    for (const Button& button : buttons) {
        if (!button.key) {
            tbStandard->addSeparator();
            continue;
        }
        const QString key = QString::fromLatin1(button.key);
        QAction* action = tbStandard->addAction(ProgramIcon(key), QString::fromUtf8(button.tip));
        action->setObjectName(key);
        action->setToolTip(QString::fromUtf8(button.tip));
        connect(action, &QAction::triggered, this, [this, key] { tbStandard_ButtonClick(key); });
    }
    toolbarButton(QStringLiteral("Prev"))->setEnabled(false);
    toolbarButton(QStringLiteral("Next"))->setEnabled(false);
    toolbarButton(QStringLiteral("Cata"))->setCheckable(true);
    // setChecked does not emit triggered, so showContents does not run here; imgClose_Click calls
    // it itself for the same reason.
    toolbarButton(QStringLiteral("Cata"))->setChecked(true);

    picBrowse = new QWidget(picBack);
    picBrowse->setObjectName(QStringLiteral("picBrowse"));
    wbHelp = new BrowserPane(picBrowse);
    wbHelp->setObjectName(QStringLiteral("wbHelp"));
    connect(wbHelp, &BrowserPane::canGoBackChanged, toolbarButton(QStringLiteral("Prev")), &QAction::setEnabled);
    connect(wbHelp, &BrowserPane::canGoForwardChanged, toolbarButton(QStringLiteral("Next")), &QAction::setEnabled);

    imgCorner = new QSizeGrip(this);
    imgCorner->setObjectName(QStringLiteral("imgCorner"));
}

// Finds the action by the object name the constructor gave it; null for a key without a button.
QAction* frmHelp::toolbarButton(const QString& key) const
{
    return tbStandard->findChild<QAction*>(key, Qt::FindDirectChildrenOnly);
}

QString frmHelp::nodeKey(const QTreeWidgetItem* node)
{
    return node->data(0, KeyRole).toString();
}

QString frmHelp::nodeTag(const QTreeWidgetItem* node)
{
    return node->data(0, TagRole).toString();
}

void frmHelp::showEvent(QShowEvent* event)
{
    QWidget::showEvent(event);
    if (!m_loaded) {
        // Set first: Form_Load can put up a message box, and a show event arriving meanwhile must
        // not load the contents twice.
        m_loaded = true;
        Form_Load();
    }
}

// Reads m_strModuleID, so the owner has to set it before the window is first shown.
void frmHelp::Form_Load()
{
    setWindowTitle(help::HelpCaption(m_strModuleID));
    BuildContents();
    // The start page lies on the information-centre server; without one set there is none to show.
    const QUrl start = InfoCentrePage(QStringLiteral("/index.php"));
    if (!start.isEmpty())
        wbHelp->navigate(start);
}

// Fills the tree from the package's subfolders that hold a help_toc.xml, in the order of their
// names. One refused list does not stop the others, and the message that no help was found appears
// when none was taken.
void frmHelp::BuildContents()
{
    bool found = false;
    // No separator is put in before "help", so the path in gPaths has to end with one.
    const QString package = help::FindHelpPackage(gPaths.value(0) + QStringLiteral("help"), m_strModuleID);
    if (!package.isEmpty()) {
        // Topics and the pages they link to come from the module's help package, and nowhere else of
        // this machine.
        wbHelp->setLocalFolder(package);
        const QDir packageDir(package);
        for (const QString& book : packageDir.entryList(QDir::Dirs | QDir::NoDotAndDotDot, QDir::Name)) {
            const QString bookFolder = packageDir.filePath(book);
            const QString toc = bookFolder + QStringLiteral("/help_toc.xml");
            if (QFileInfo(toc).isFile() && ReadHelpToc(toc, bookFolder))
                found = true;
        }
    }
    if (!found)
        MsgBox(QStringLiteral("没有找到相关帮助文档！"), PromptButtons::Ok, PromptIcon::None, QStringLiteral("提示"));
}

// Adds a node under parent, or at the top of the tree when parent is null. Folders carry a key,
// which must be unique across the books because m_nodes serves them together; topics pass an empty
// key, which is neither checked nor stored. A duplicate is reported against m_readingToc, so that
// has to be set first.
bool frmHelp::addNode(
    QTreeWidgetItem* parent, const QString& key, const QString& text, const QString& image, const QUrl& tag)
{
    if (!key.isEmpty() && m_nodes.contains(key))
        return ReportTocError(m_readingToc, QStringLiteral("关键字 %1 重复").arg(key));
    auto* node = parent ? new QTreeWidgetItem(parent) : new QTreeWidgetItem(tvHelp);
    node->setText(0, text);
    node->setIcon(0, ProgramIcon(image));
    node->setData(0, ImageRole, image);
    node->setData(0, KeyRole, key);
    if (!tag.isEmpty())
        node->setData(0, TagRole, tag.toString());
    if (!key.isEmpty())
        m_nodes.insert(key, node);
    return true;
}

// Turns the flat list of elements under the root into a tree by the level in their names. Say the
// root is followed by a level1 element "A" without an href: its key "Alevel1T" goes into
// parents[1], and a level2 element after it becomes a child of A. A refusal partway leaves the
// nodes added so far.
bool frmHelp::ReadHelpToc(const QString& tocPath, const QString& bookFolder)
{
    m_readingToc = tocPath;
    QDomDocument doc;
    if (!ReadXmlFile(tocPath, doc))
        return true;
    const QDomElement root = doc.documentElement();
    const QString title = root.attribute(QStringLiteral("title"));
    // Folder keys end in "T", so the closing "K" keeps a root from clashing with a folder; two
    // books with the same title do clash.
    const QString rootKey = title + QLatin1Char('K');
    if (!addNode(nullptr, rootKey, title, QStringLiteral("List"), QUrl()))
        return false;
    // Entry n: the key of the latest folder of level n, which takes the elements of level n + 1.
    QStringList parents { rootKey };
    for (QDomElement element = root.firstChildElement(); !element.isNull(); element = element.nextSiblingElement()) {
        const QString elementName = element.nodeName();
        const qint64 level = help::TocLevel(elementName);
        // With the root alone parents has one entry, so level 1 passes and level 2 is refused. The
        // check also bounds the index used below.
        if (level < 1 || level - 1 >= parents.size())
            return ReportTocError(tocPath, QStringLiteral("元素 %1 的级别没有上级").arg(elementName));
        const QString parentKey = parents[level - 1];
        // A topic leaves an empty key at its level, so an element placed below a topic ends here.
        if (parentKey.isEmpty())
            return ReportTocError(tocPath, QStringLiteral("元素 %1 的上级不是目录").arg(elementName));
        QTreeWidgetItem* parent = m_nodes.value(parentKey);
        const QString name = element.attribute(QStringLiteral("name"));
        QString key;
        if (element.hasAttribute(QStringLiteral("href"))) {
            const QUrl topic = help::TopicAddress(bookFolder, element.attribute(QStringLiteral("href")));
            // With an empty key addNode cannot fail, so its answer is not needed. A topic whose
            // address was refused still gets its node, without a tag.
            addNode(parent, QString(), name, QStringLiteral("Index"), topic);
        } else {
            key = name + elementName + QLatin1Char('T');
            if (!addNode(parent, key, name, QStringLiteral("List"), QUrl()))
                return false;
        }
        if (level >= parents.size())
            parents.resize(level + 1);
        parents[level] = key;
    }
    return true;
}

void frmHelp::tvHelp_NodeClick(QTreeWidgetItem* node)
{
    const QString tag = nodeTag(node);
    if (!tag.isEmpty())
        wbHelp->navigate(QUrl(tag));
}

// The contents button is checkable and has already toggled when triggered arrives, so isChecked
// gives the state wanted now, not the one before the click.
void frmHelp::tbStandard_ButtonClick(const QString& key)
{
    if (key == QLatin1String("Prev"))
        wbHelp->back();
    else if (key == QLatin1String("Next"))
        wbHelp->forward();
    else if (key == QLatin1String("Cata"))
        showContents(toolbarButton(key)->isChecked());
    else if (key == QLatin1String("Print"))
        wbHelp->printWithDialog();
}

void frmHelp::showContents(bool shown)
{
    picHead->setVisible(shown);
    tvHelp->setVisible(shown);
    imgSplitter->setVisible(shown);
    // Showing the contents again starts from 2500 twips, not from the width last dragged; a width
    // of 0 gives the column's room to the page.
    SizeControls(shown ? ShownContentsWidth : 0);
    toolbarButton(QStringLiteral("Cata"))->setToolTip(shown ? QStringLiteral("隐藏目录") : QStringLiteral("显示目录"));
}

void frmHelp::imgClose_Click()
{
    toolbarButton(QStringLiteral("Cata"))->setChecked(false);
    showContents(false);
}

bool frmHelp::eventFilter(QObject* watched, QEvent* event)
{
    if (watched == imgSplitter) {
        if (event->type() == QEvent::MouseButtonPress) {
            splitterDown();
            return true;
        }
        if (event->type() == QEvent::MouseMove && m_dragging) {
            // The position is relative to the strip, which stays put during the drag while
            // picSplitter moves, so it is the distance from the start: 40 pixels give 600 twips.
            splitterMove(ToTwips(qRound(static_cast<QMouseEvent*>(event)->position().x())));
            return true;
        }
        if (event->type() == QEvent::MouseButtonRelease && m_dragging) {
            splitterUp();
            return true;
        }
    }
    return QWidget::eventFilter(watched, event);
}

void frmHelp::splitterDown()
{
    // Preset so that a press released without a move keeps the present width.
    m_barLeft = m_contentsWidth;
    const int height = ToTwips(imgSplitter->height());
    place(picSplitter, m_barLeft, ToTwips(imgSplitter->y()), SplitterWidth / 2, height - 20);
    picSplitter->show();
    // picBrowse was created later and would otherwise lie over the bar.
    picSplitter->raise();
    m_dragging = true;
}

void frmHelp::splitterMove(int offsetTwips)
{
    // Keeps the bar 500 twips from either side. The inner max keeps the upper bound from falling
    // below the lower one, which std::clamp does not allow.
    m_barLeft = std::clamp(m_contentsWidth + offsetTwips, 500, std::max(500, ToTwips(width()) - 500));
    picSplitter->move(ToPixels(m_barLeft), picSplitter->y());
}

void frmHelp::splitterUp()
{
    SizeControls(m_barLeft);
    picSplitter->hide();
    m_dragging = false;
}

void frmHelp::resizeEvent(QResizeEvent* event)
{
    QWidget::resizeEvent(event);
    SizeControls(m_contentsWidth);
    imgCorner->move(width() - imgCorner->width(), height() - imgCorner->height());
}

// Takes twips. Negative sizes, which a very small window can yield, become 0.
void frmHelp::place(QWidget* widget, int left, int top, int width, int height) const
{
    widget->setGeometry(ToPixels(left), ToPixels(top), std::max(0, ToPixels(width)), std::max(0, ToPixels(height)));
}

// Works from the outside in: the tab strip, picBack below it, then the parts within picBack. Later
// steps read back sizes set by earlier ones, so the order matters. At the design width of 9195
// picBack gets 8925, a contents width of 2500 makes the tree 166 pixels wide, and the page gets
// 8925 - (2490 + 60) = 6375 twips, or 425 pixels.
void frmHelp::SizeControls(int width)
{
    const int innerWidth = ToTwips(this->width());
    const int innerHeight = ToTwips(this->height());
    place(tbsHelp, 75, 75, innerWidth - 150, ToTwips(tbsHelp->sizeHint().height()));
    // The tab strip's client area: below its tabs, down to the strip's bottom.
    const int clientLeft = 75;
    const int clientTop = 75 + ToTwips(tbsHelp->height());
    const int clientWidth = innerWidth - 150;
    const int clientHeight = innerHeight - 150 - ToTwips(tbsHelp->height());
    place(picBack, clientLeft + 60, clientTop + 30, clientWidth - 120, clientHeight - 120);
    const int backWidth = ToTwips(picBack->width());
    const int backHeight = ToTwips(picBack->height());

    width = std::max(width, 0);
    // Leaves at least 1500 twips for the page side. At the minimum window width of 3000 picBack
    // has 2730, so the limit is 1230 and stays positive.
    width = std::min(width, backWidth - 1500);
    m_contentsWidth = width;

    place(picHead, 0, 0, width, HeadHeight);
    imgClose->move(std::max(0, ToPixels(width - 60) - imgClose->width()), 3);
    place(imgSplitter, width, 30, SplitterWidth, backHeight);
    place(tvHelp, 0, HeadHeight + 30, width, backHeight - HeadHeight - 30);
    tbStandard->move(ToPixels(width + 30), 0);
    tbStandard->resize(tbStandard->sizeHint().width(), ToPixels(HeadHeight));
    const int treeWidth = ToTwips(tvHelp->width());
    place(picBrowse, width + 30, HeadHeight + 30, backWidth - (treeWidth + 60), backHeight - HeadHeight - 30);
    // The width and height are pixels already, so place is not used. The pane starts 2 pixels
    // above and left of picBrowse, which clips that edge.
    wbHelp->setGeometry(ToPixels(-30), ToPixels(-30), picBrowse->width(), picBrowse->height());
}
