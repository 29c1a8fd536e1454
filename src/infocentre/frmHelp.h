#pragma once

#include <QHash>
#include <QString>
#include <QStringList>
#include <QUrl>
#include <QWidget>

class BrowserPane;
class QAction;
class QLabel;
class QSizeGrip;
class QTabBar;
class QToolBar;
class QToolButton;
class QTreeWidget;
class QTreeWidgetItem;

// What the help window knows without a widget: the captions, the help package of a module and the
// pieces of a contents file.
namespace help {

// "Varnel帮助【系统管理】" for "sys" (in any case) and so on; "Varnel帮助" for any other module.
QString HelpCaption(const QString& moduleId);
// Whether a folder's name is the module's help package: exactly three parts split at ".",
// "qzhelp", "ostrel" and the module id, without regard to case.
bool IsHelpPackage(const QString& folderName, const QString& moduleId);
// The first package folder for the module below helpFolder, in name order; empty when there is none.
QString FindHelpPackage(const QString& helpFolder, const QString& moduleId);
// The level of a contents element: the number its name carries from the sixth character on, 0 when
// it carries none.
qint64 TocLevel(const QString& elementName);
// The file a topic's href names inside its book folder, with its fragment, as a local address; empty
// when the href is absolute, names another machine or leaves the book folder.
QUrl TopicAddress(const QString& bookFolder, const QString& href);

} // namespace help

// The help browser of one module: a contents tree built from the books of the module's help package,
// the topic chosen in it shown in the web pane, a toolbar with back, forward and print, and a
// contents pane that is hidden and shown from the toolbar and sized with a splitter. Positions are
// kept in twips, as the window's layout is worked out in them.
class frmHelp : public QWidget
{
    Q_OBJECT
public:
    explicit frmHelp(QWidget* parent = nullptr);

    // Set by the caller before the window is first shown: it chooses the caption and the package.
    QString m_strModuleID;

    // The contents pane's width now (the splitter's place), in twips.
    int contentsWidth() const { return m_contentsWidth; }
    bool isDragging() const { return m_dragging; }
    // The tree node's key ("" for a topic); the tag of a topic node (its file's address).
    static QString nodeKey(const QTreeWidgetItem* node);
    static QString nodeTag(const QTreeWidgetItem* node);
    QAction* toolbarButton(const QString& key) const;

    QTabBar* tbsHelp = nullptr;
    QWidget* picBack = nullptr;
    QWidget* picHead = nullptr;
    QLabel* lblHead = nullptr;
    QToolButton* imgClose = nullptr;
    QTreeWidget* tvHelp = nullptr;
    QWidget* imgSplitter = nullptr;
    QWidget* picSplitter = nullptr;
    QToolBar* tbStandard = nullptr;
    QWidget* picBrowse = nullptr;
    BrowserPane* wbHelp = nullptr;
    QSizeGrip* imgCorner = nullptr;

protected:
    void showEvent(QShowEvent* event) override;
    void resizeEvent(QResizeEvent* event) override;
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    void Form_Load();
    void BuildContents();
    bool ReadHelpToc(const QString& tocPath, const QString& bookFolder);
    bool addNode(
        QTreeWidgetItem* parent, const QString& key, const QString& text, const QString& image, const QUrl& tag);
    void tbStandard_ButtonClick(const QString& key);
    void showContents(bool shown);
    void imgClose_Click();
    void tvHelp_NodeClick(QTreeWidgetItem* node);
    void splitterDown();
    void splitterMove(int offsetTwips);
    void splitterUp();
    void SizeControls(int width);
    void place(QWidget* widget, int left, int top, int width, int height) const;

    bool m_loaded = false;
    bool m_dragging = false;
    int m_contentsWidth = 2460;
    int m_barLeft = 0;
    QHash<QString, QTreeWidgetItem*> m_nodes; // the tree's keys: unique across the tree
    QString m_readingToc;
};
