/*
 * Builds the dialog that a concrete package manager derives from, and carries a package from the
 * chosen file to an extracted folder. The constructor creates the widgets and routes the signals
 * of the tree and the tool bar to nodeClicked and buttonClicked of the derived class. An
 * installation runs in a fixed order: choosePackage gives a confirmed path, extractPackage lists,
 * judges and unpacks the file through the shared m_unzip, and refuseTakenId may then undo what
 * that same object extracted. ShowProgress and HideProgress bracket the work with a placeholder
 * node and a timer-driven strip. Code that rebuilds the tree blocks its signals, so that
 * nodeClicked does not run for it.
 */
#include "addins/PackageManagerWindow.h"

#include "commands/MenuDispatch.h"
#include "core/ErrorReporter.h"
#include "core/FileHelpers.h"
#include "core/FileJobPaths.h"
#include "core/MessagePrompt.h"
#include "core/WindowHelpers.h"
#include "platform/unzip/cUnzip.h"
#include "platform/widgets/ButtonKeys.h"
#include "platform/widgets/ProgramIcons.h"

#include <QAction>
#include <QDesktopServices>
#include <QFrame>
#include <QGridLayout>
#include <QHBoxLayout>
#include <QLabel>
#include <QResizeEvent>
#include <QTimer>
#include <QToolBar>
#include <QTreeWidget>

#include <algorithm>

namespace {

constexpr int kTwipsPerPixel = 15;

// Each number is divided on its own and the remainder dropped: 5250 by 2880 twips gives 350 by 192
// pixels, and 200 twips gives 13.
QRect twips(int left, int top, int width, int height)
{
    return QRect(left / kTwipsPerPixel, top / kTwipsPerPixel, width / kTwipsPerPixel, height / kTwipsPerPixel);
}

QLabel* makeLabel(QWidget* parent, const QString& name, const QString& text)
{
    auto* label = new QLabel(text, parent);
    label->setObjectName(name);
    return label;
}

QLabel* makeValueLabel(QWidget* parent, const QString& name)
{
    QLabel* label = makeLabel(parent, name, QString());
    // The values come from packages: shown as they stand, never as markup that could load pictures.
    label->setTextFormat(Qt::PlainText);
    QFont font(QStringLiteral("宋体"));
    font.setPointSize(9);
    font.setBold(true);
    label->setFont(font);
    return label;
}

} // namespace

// The tree's signals end in nodeClicked, which is pure virtual here, so no node may become current
// before the derived constructor takes over. The tree is therefore left empty.
PackageManagerWindow::PackageManagerWindow(QWidget* owner, const QString& caption, const QString& objectName,
    const QList<Button>& buttons, const QString& getOtherText)
    : QDialog(owner, Qt::Dialog | Qt::MSWindowsFixedSizeDialogHint | Qt::WindowTitleHint | Qt::WindowCloseButtonHint)
{
    setObjectName(objectName);
    setWindowTitle(caption);
    m_unzip = new cUnzip(this);
    m_unzip->setMaxEntries(kMaxPackageEntries);

    tvTree = new QTreeWidget(this);
    tvTree->setObjectName(QStringLiteral("tvTree"));
    tvTree->setHeaderHidden(true);
    tvTree->setRootIsDecorated(false);
    tvTree->setMinimumWidth(1890 / kTwipsPerPixel);
    // The current item becomes null when the tree loses its last node; the test keeps that from
    // reaching nodeClicked.
    connect(tvTree, &QTreeWidget::currentItemChanged, this, [this](QTreeWidgetItem* node) {
        if (node)
            nodeClicked(node);
    });
    // Clicking the node that is already current changes nothing in the tree, so only this signal
    // reports it. Clicking another node raises both signals, and nodeClicked must bear running
    // twice for it.
    connect(tvTree, &QTreeWidget::itemClicked, this, [this](QTreeWidgetItem* node) { nodeClicked(node); });

    // Laid out rather than placed, so that a large font widens the captions, the tool bar and the
    // window instead of laying them over one another.
    picInfo = new QFrame(this);
    picInfo->setObjectName(QStringLiteral("picInfo"));
    infoGrid = new QGridLayout(picInfo);
    infoGrid->setContentsMargins(4, 4, 4, 4);
    QLabel* versionCaption = makeLabel(picInfo, QStringLiteral("lblCap"), QStringLiteral("版本："));
    // Both captions have the object name lblCap; the "index" property tells them apart when a
    // theme looks for a control by name and index (findTarget in cTheme.cpp).
    versionCaption->setProperty("index", 0);
    lblVersion = makeValueLabel(picInfo, QStringLiteral("lblVersion"));
    QLabel* descCaption = makeLabel(picInfo, QStringLiteral("lblCap"), QStringLiteral("描述："));
    descCaption->setProperty("index", 1);
    lblDesc = makeValueLabel(picInfo, QStringLiteral("lblDesc"));
    lblDesc->setWordWrap(true);
    lblDesc->setAlignment(Qt::AlignLeft | Qt::AlignTop);
    // Two lines of description, as the pane was drawn for.
    lblDesc->setMinimumHeight(2 * lblDesc->fontMetrics().lineSpacing());
    infoGrid->addWidget(versionCaption, 0, 0);
    infoGrid->addWidget(lblVersion, 0, 1);
    infoGrid->addWidget(descCaption, 1, 0, Qt::AlignTop);
    // A column span of -1 reaches the right edge of the grid, so the description also runs under
    // columns that a manager adds to the row above.
    infoGrid->addWidget(lblDesc, 1, 1, 1, -1);
    infoGrid->setColumnStretch(1, 1);

    picShow = new QFrame(this);
    picShow->setObjectName(QStringLiteral("picShow"));
    picShow->setFrameShape(QFrame::StyledPanel);
    picShow->setMinimumSize(twips(0, 0, 5250, 2880).size());
    imgShow = new QLabel(picShow);
    imgShow->setObjectName(QStringLiteral("imgShow"));
    imgShow->setFixedSize(twips(0, 0, 3420, 2175).size());
    imgShow->setScaledContents(true);
    (new QHBoxLayout(picShow))->addWidget(imgShow, 0, Qt::AlignCenter);

    tbStandard = new QToolBar(this);
    tbStandard->setObjectName(QStringLiteral("tbStandard"));
    tbStandard->setToolButtonStyle(Qt::ToolButtonTextBesideIcon);
    for (const Button& spec : buttons) {
        QAction* action = tbStandard->addAction(ProgramIcon(spec.picture), spec.caption);
        action->setObjectName(spec.key);
        // The key finds the action again in button(). Keys must differ: a second button with the
        // same key would replace the first in the hash, though both would stand on the bar.
        m_buttons.insert(spec.key, action);
        if (!spec.shortcut.isEmpty())
            GiveCommandKey(action, spec.shortcut);
        // The key is captured by value, because spec refers to an element of the caller's list,
        // which need not outlive the constructor.
        connect(action, &QAction::triggered, this, [this, key = spec.key] { buttonClicked(key); });
    }
    // Every button in view, never folded behind the bar's extension arrow.
    tbStandard->setMinimumWidth(tbStandard->sizeHint().width());

    lblGetOther = new QLabel(getOtherText, this);
    lblGetOther->setObjectName(QStringLiteral("lblGetOther"));
    lblGetOther->setStyleSheet(QStringLiteral("color: blue; text-decoration: underline;"));
    lblGetOther->setCursor(Qt::PointingHandCursor);
    // A QLabel has no clicked signal, so eventFilter watches for the mouse release on it.
    lblGetOther->installEventFilter(this);

    // The tree at the left; the information and the preview beside it; the tool bar under them, and
    // the link at the right edge of the panes, after the bar's last button.
    auto* layout = new QGridLayout(this);
    layout->setContentsMargins(6, 7, 6, 4);
    layout->addWidget(tvTree, 0, 0, 2, 1);
    layout->addWidget(picInfo, 0, 1);
    layout->addWidget(picShow, 1, 1);
    layout->setRowStretch(1, 1);
    layout->setColumnStretch(1, 1);
    auto* bottom = new QHBoxLayout;
    bottom->addWidget(tbStandard, 1);
    bottom->addWidget(lblGetOther);
    layout->addLayout(bottom, 2, 0, 1, 2);
    // The size is 491 by 307 pixels, or more where the layout needs it. The window is still
    // hidden, so its resize event waits until it is shown; resizeEvent uses imgCorner, which is
    // created only below.
    resize(QSize(7365 / kTwipsPerPixel, 4605 / kTwipsPerPixel).expandedTo(layout->minimumSize()));

    imgCorner = new QLabel(this);
    imgCorner->setObjectName(QStringLiteral("imgCorner"));
    imgCorner->setFixedSize(12, 12);

    // A child of the tree outside any layout, so it floats over the first row: at 28, 5 and 80 by
    // 13 pixels after the division.
    picProcess = new QFrame(tvTree);
    picProcess->setObjectName(QStringLiteral("picProcess"));
    picProcess->setStyleSheet(QStringLiteral("QFrame#picProcess { background: white; }"));
    picProcess->setGeometry(420 / kTwipsPerPixel, 75 / kTwipsPerPixel, 1200 / kTwipsPerPixel, 200 / kTwipsPerPixel);
    picProcess->hide();
    imgProcessLeft = new QLabel(picProcess);
    imgProcessLeft->setObjectName(QStringLiteral("imgProcessLeft"));
    imgProcessLeft->setGeometry(0, 0, 2, picProcess->height());
    imgProcessLeft->setStyleSheet(QStringLiteral("background: gray;"));
    imgProcessRight = new QLabel(picProcess);
    imgProcessRight->setObjectName(QStringLiteral("imgProcessRight"));
    imgProcessRight->setGeometry(picProcess->width() - 2, 0, 2, picProcess->height());
    imgProcessRight->setStyleSheet(QStringLiteral("background: gray;"));
    imgProcess = new QLabel(picProcess);
    imgProcess->setObjectName(QStringLiteral("imgProcess"));
    imgProcess->setGeometry(0, 2, 200 / kTwipsPerPixel, picProcess->height() - 4);
    imgProcess->setStyleSheet(QStringLiteral("background: #3070d0;"));
    imgProcess->hide();
    // The two edges are raised above the block, which therefore seems to slide in and out beneath
    // them.
    imgProcessLeft->raise();
    imgProcessRight->raise();
    tmProcess = new QTimer(this);
    tmProcess->setInterval(50);
    connect(tmProcess, &QTimer::timeout, this, [this] { tmProcess_Timer(); });

    // setNodeImage falls back to this picture, so it must be registered before nodes are added,
    // and again after clearTreeImages.
    setTreeImage(QStringLiteral("Default"), ProgramIcon(QStringLiteral("Tool")));
}

// Gives null for a key that no button has; setButtonEnabled relies on that to ignore such keys.
QAction* PackageManagerWindow::button(const QString& key) const
{
    return m_buttons.value(key);
}

void PackageManagerWindow::setButtonEnabled(const QString& key, bool enabled)
{
    if (QAction* action = button(key))
        action->setEnabled(enabled);
}

QString PackageManagerWindow::nodeKey(const QTreeWidgetItem* node)
{
    return node ? node->data(0, Qt::UserRole).toString() : QString();
}

// Looks through the top-level nodes only and compares keys with regard to letter case. The first
// match wins.
QTreeWidgetItem* PackageManagerWindow::nodeByKey(const QString& key) const
{
    for (int i = 0; i < tvTree->topLevelItemCount(); ++i)
        if (nodeKey(tvTree->topLevelItem(i)) == key)
            return tvTree->topLevelItem(i);
    return nullptr;
}

QTreeWidgetItem* PackageManagerWindow::selectedNode() const
{
    return tvTree->currentItem();
}

void PackageManagerWindow::clearTree()
{
    // Without the blocker, clearing could make other nodes current on the way and run nodeClicked
    // for them. The derived class must therefore empty its information pane itself.
    const QSignalBlocker blocker(tvTree);
    tvTree->clear();
}

// The tree takes ownership of the node; the pointer returned is good until the node is deleted or
// the tree cleared.
QTreeWidgetItem* PackageManagerWindow::addNode(
    const QString& key, const QString& text, const QString& imageKey, bool atTop)
{
    auto* node = new QTreeWidgetItem(QStringList { text });
    node->setData(0, Qt::UserRole, key);
    const QSignalBlocker blocker(tvTree);
    if (atTop)
        tvTree->insertTopLevelItem(0, node);
    else
        tvTree->addTopLevelItem(node);
    setNodeImage(node, imageKey);
    return node;
}

void PackageManagerWindow::setNodeImage(QTreeWidgetItem* node, const QString& imageKey)
{
    node->setIcon(0, m_images.value(m_images.contains(imageKey) ? imageKey : QStringLiteral("Default")));
    // Stores the key really used, not the one asked for: an unknown imageKey is recorded as
    // "Default", matching the icon shown.
    node->setData(0, Qt::UserRole + 1, m_images.contains(imageKey) ? imageKey : QStringLiteral("Default"));
}

void PackageManagerWindow::selectNode(QTreeWidgetItem* node)
{
    // setCurrentItem raises no signal for the node that is already current, so nodeClicked is
    // called directly then. Otherwise the signal brings the call, and the node is handled once
    // either way.
    if (tvTree->currentItem() == node)
        nodeClicked(node);
    else
        tvTree->setCurrentItem(node);
}

void PackageManagerWindow::ShowProgress()
{
    // An empty row at the top makes room for the strip. Each call adds one and HideProgress
    // deletes one, so the two must be paired.
    addNode(QStringLiteral("Default"), QString(), QStringLiteral("Default"), true);
    picProcess->show();
    picProcess->raise();
    tmProcess->setInterval(20);
    imgProcess->show();
    tmProcess->start();
}

void PackageManagerWindow::HideProgress()
{
    picProcess->hide();
    imgProcess->hide();
    tmProcess->stop();
    // Deleting the placeholder may move the current item to a neighbour, which must not count as a
    // choice. Deleting null does nothing, so the call is harmless when no progress was shown.
    const QSignalBlocker blocker(tvTree);
    delete nodeByKey(QStringLiteral("Default"));
}

void PackageManagerWindow::tmProcess_Timer()
{
    // With a strip 80 pixels wide the limit is 74: the block steps from -13 to 75, one pixel a
    // tick, then jumps back to -13. At 20 ms a tick one pass takes about 1.8 seconds.
    if (imgProcess->x() > picProcess->width() - 100 / kTwipsPerPixel)
        imgProcess->move(-200 / kTwipsPerPixel, imgProcess->y());
    else
        imgProcess->move(imgProcess->x() + 1, imgProcess->y());
}

// The question text needs a %1, where the path goes. A file that DatabaseFileAmong picks out is
// refused with its reason before any confirmation is asked, and also gives "".
QString PackageManagerWindow::choosePackage(const QString& title, const QString& filter, const QString& question)
{
    const QString file = ChooseFile(this, title, filter, QString());
    if (file.isEmpty())
        return {};
    if (!DatabaseFileAmong({ file }).isEmpty()) {
        showInvalidPackage(DatabaseFileReason(file));
        return {};
    }
    if (MsgBox(question.arg(file), PromptButtons::OkCancel, PromptIcon::Question, QStringLiteral("确定"))
        != PromptAnswer::Ok)
        return {};
    return file;
}

void PackageManagerWindow::showInvalidPackage(const QString& message, const QString& reason)
{
    MsgBox(reason.isEmpty() ? message : message + u'\n' + reason, PromptButtons::Ok, PromptIcon::Error,
        QStringLiteral("错误提示"));
}

bool PackageManagerWindow::extractPackage(
    const QString& file, const PackageRules& rules, const PackageMessages& texts, QStringList& definitions)
{
    // Emptied first, so that a refused package leaves no paths of an earlier one with the caller.
    definitions.clear();
    m_unzip->setZipFile(file);
    // The listing must come before PlanPackage and the loop over FileCount, which both work on the
    // entries of the opened file.
    m_unzip->Directory();
    const PackagePlan plan = PlanPackage(*m_unzip, rules);
    if (plan.verdict != PackagePlan::Verdict::Accepted) {
        // The strip goes before the message box opens; otherwise it would keep moving behind the
        // box until the operator answers.
        HideProgress();
        if (plan.verdict == PackagePlan::Verdict::FolderExists)
            showInvalidPackage(texts.folderExists.arg(plan.folder));
        else if (plan.verdict == PackagePlan::Verdict::FolderMarkedForRemoval)
            showInvalidPackage(texts.folderMarkedForRemoval.arg(plan.folder, ApplicationTitle()));
        else
            showInvalidPackage(texts.invalid, plan.reason);
        return false;
    }
    // Only what lies in the package's accepted folders is extracted.
    for (qint32 i = 1; i <= m_unzip->FileCount(); ++i)
        m_unzip->setFileSelected(i, plan.folders.contains(m_unzip->FileDirectory(i).section(u'\\', 0, 0)));
    m_unzip->setUnzipFolder(rules.targetFolder);
    m_unzip->setUseFolderNames(true);
    const bool extracted = m_unzip->Unzip();
    HideProgress();
    if (!extracted) {
        // The reason is fetched before the clean-up, so that the message tells of the extraction
        // and not of the removal.
        const QString reason = m_unzip->LastError();
        m_unzip->RemoveExtracted();
        showInvalidPackage(texts.invalid, reason);
        return false;
    }
    for (const QString& definition : plan.definitions)
        definitions.append(FixTrailingSlash(rules.targetFolder, true) + definition);
    return true;
}

// Runs after the headers are read, when the files are already on disk. FirstTakenId gives an index
// into ids, negative when none is taken. A refusal removes the whole extraction, not just the
// folder with the taken id.
bool PackageManagerWindow::refuseTakenId(
    const QStringList& ids, const std::function<bool(const QString& id)>& installed, const PackageMessages& texts)
{
    const qsizetype taken = FirstTakenId(ids, installed);
    if (taken < 0)
        return false;
    m_unzip->RemoveExtracted();
    ReportRuntimeError(RuntimeErr::Refused, texts.idTaken.arg(ids[taken]), objectName() + QStringLiteral(".Install"));
    return true;
}

void PackageManagerWindow::discardPackageFolder(const QString& definition, const QString& targetFolder)
{
    // The folder to delete is the one that holds the definition file; other folders of the same
    // package stay.
    DeleteFolder(FixTrailingSlash(GetParentPath(definition), false), true, targetFolder);
}

void PackageManagerWindow::showPreview(const QPixmap& picture)
{
    imgShow->setPixmap(picture);
    // Paints at once instead of waiting for the event loop, so the picture appears even if the
    // caller goes on working.
    imgShow->repaint();
}

void PackageManagerWindow::openGetOther()
{
    const QUrl page = OstrelPageAddress(QStringLiteral("mnuOstrelWeb"));
    if (page.isValid())
        QDesktopServices::openUrl(page);
}

bool PackageManagerWindow::eventFilter(QObject* watched, QEvent* event)
{
    if (watched == lblGetOther && event->type() == QEvent::MouseButtonRelease)
        openGetOther();
    // The event is passed on after the page is opened, so the label still gets its release.
    return QDialog::eventFilter(watched, event);
}

void PackageManagerWindow::resizeEvent(QResizeEvent* event)
{
    QDialog::resizeEvent(event);
    // imgCorner belongs to no layout and is placed by hand: in a window of 491 by 307 its 12 pixel
    // square goes to 479, 295.
    imgCorner->move(width() - imgCorner->width(), height() - imgCorner->height());
}
