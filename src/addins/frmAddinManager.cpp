/*
 * Shows the add-ins of gAddins as tree nodes and lets the user install one, mark one for removal
 * or run its option. Each node key is "K" plus the add-in's ID, and the handlers get back to the
 * add-in by cutting off that first character. An add-in's Status drives the display: 0 waits for
 * the next start, 2 waits for removal at exit, and other values count as running. Installing and
 * uninstalling here change Status, so a node's image and the buttons must be refreshed after a
 * change.
 */
#include "addins/frmAddinManager.h"

#include "addins/cAddinsCollection.h"
#include "core/MessagePrompt.h"
#include "core/WindowHelpers.h"
#include "platform/widgets/EmptyListWord.h"
#include "platform/widgets/ProgramIcons.h"

#include <QAction>
#include <QCoreApplication>
#include <QFileInfo>
#include <QGridLayout>
#include <QLabel>
#include <QPointer>
#include <QTreeWidget>

namespace {

// Must stay above kAddinPackageTexts, which uses it: objects at namespace scope in one source file
// are initialised in the order they are written.
const QString kInvalidAddin = QStringLiteral("插件文件无效！");
const PackageManagerWindow::PackageMessages kAddinPackageTexts { kInvalidAddin,
    QStringLiteral("插件文件夹 %1 已经存在，此插件包没有安装。"),
    QStringLiteral("插件文件夹 %1 中的插件将在您关闭 [%2] 时卸载，请重新启动 [%2] 后再安装此插件包。"),
    QStringLiteral("标识为 %1 的插件已经安装。") };

// An add-in waiting for removal shares the one "Uninstall" image; otherwise the key is the one
// storeIcon files the add-in's own icon under, such as "Kabc" for ID "abc".
QString imageKeyOf(const cAddin& addin)
{
    return addin.Status == 2 ? QStringLiteral("Uninstall") : QStringLiteral("K") + addin.ID;
}

} // namespace

frmAddinManager::frmAddinManager(QWidget* owner)
    : PackageManagerWindow(owner, QStringLiteral("插件管理器"), QStringLiteral("frmAddinManager"),
        { { QStringLiteral("安装插件"), QStringLiteral("Install"), QStringLiteral("New"), QKeySequence::New },
            { QStringLiteral("卸载插件"), QStringLiteral("UnInstall"), QStringLiteral("Delete"), QKeySequence::Delete },
            { QStringLiteral("检查更新"), QStringLiteral("Upgrade"), QStringLiteral("Search"), QKeySequence::Refresh },
            { QStringLiteral("插件选项"), QStringLiteral("Option"), QStringLiteral("Save"),
                QKeySequence(Qt::CTRL | Qt::Key_O) } },
        QStringLiteral("获取更多的插件"))
{
    QLabel* providerCaption = new QLabel(QStringLiteral("提供者："), picInfo);
    providerCaption->setObjectName(QStringLiteral("lblCap"));
    providerCaption->setProperty("index", 2);
    lblProvider = new QLabel(picInfo);
    lblProvider->setObjectName(QStringLiteral("lblProvider"));
    lblProvider->setFont(lblVersion->font());
    infoGrid->addWidget(providerCaption, 0, 2);
    infoGrid->addWidget(lblProvider, 0, 3);
    infoGrid->setColumnStretch(3, 1);
    // This image key is spelled "Uninstall", as in imageKeyOf and UninstallAddin, while the button
    // key is "UnInstall". The two are separate names, so keep each spelling as it is.
    setTreeImage(QStringLiteral("Uninstall"), ProgramIcon(QStringLiteral("Recycle")));
    for (const char* key : { "UnInstall", "Upgrade", "Option" })
        setButtonEnabled(QLatin1String(key), false);
    SayWhenEmpty(tvTree, QStringLiteral("没有安装插件：按“安装插件”（Ctrl+N）从插件包安装。"));
}

void frmAddinManager::storeIcon(const cAddin& addin)
{
    const QString key = QStringLiteral("K") + addin.ID;
    if (!addin.DemoIcon.isNull() && !hasTreeImage(key))
        setTreeImage(key, QIcon(addin.DemoIcon));
}

QTreeWidgetItem* frmAddinManager::addAddinNode(const cAddin& addin)
{
    return addNode(QStringLiteral("K") + addin.ID, addin.Name, imageKeyOf(addin));
}

void frmAddinManager::RefreshAddinList()
{
    const auto addins = gAddins.Addins();
    if (addins.isEmpty())
        return;
    clearTree();
    // Icons are stored in a pass of their own, so the image a node names is in place before the
    // node is added.
    for (const auto& addin : addins)
        storeIcon(*addin);
    for (const auto& addin : addins)
        addAddinNode(*addin);
    if (tvTree->topLevelItemCount() > 0) {
        selectNode(tvTree->topLevelItem(0));
    } else {
        for (const char* key : { "UnInstall", "Upgrade", "Option" })
            setButtonEnabled(QLatin1String(key), false);
    }
}

void frmAddinManager::nodeClicked(QTreeWidgetItem* node)
{
    // Cuts the one-letter prefix, so "Kabc" looks up "abc". An unknown ID gives null and ends in
    // the branch that only turns buttons off.
    const auto addin = gAddins.addin(nodeKey(node).mid(1));
    if (!addin || nodeKey(node) == QLatin1String("Default")) {
        setButtonEnabled(QStringLiteral("UnInstall"), false);
        setButtonEnabled(QStringLiteral("Option"), false);
        return;
    }
    lblVersion->setText(addin->Version);
    lblProvider->setText(addin->Provider);
    // The option button stays off for Status 0 and 2 even when the add-in has an option; in the
    // last branch it depends on whether AddinOption is set.
    if (addin->Status == 0) {
        lblDesc->setText(QStringLiteral("此插件将在您下次运行 [") + ApplicationTitle() + QStringLiteral("] 时启用"));
        setButtonEnabled(QStringLiteral("UnInstall"), true);
        setButtonEnabled(QStringLiteral("Option"), false);
    } else if (addin->Status == 2) {
        lblDesc->setText(QStringLiteral("此插件将在您关闭 [") + ApplicationTitle() + QStringLiteral("] 时卸载"));
        setButtonEnabled(QStringLiteral("UnInstall"), false);
        setButtonEnabled(QStringLiteral("Option"), false);
    } else {
        lblDesc->setText(addin->Description);
        setButtonEnabled(QStringLiteral("UnInstall"), true);
        setButtonEnabled(QStringLiteral("Option"), bool(addin->AddinOption));
    }
    showPreview(addin->DemoPic);
}

void frmAddinManager::buttonClicked(const QString& key)
{
    if (key == QLatin1String("Install"))
        InstallAddin();
    else if (key == QLatin1String("UnInstall"))
        UninstallAddin();
    else if (key == QLatin1String("Option"))
        RunAddinOption();
}

void frmAddinManager::InstallAddin()
{
    const QString file = choosePackage(QStringLiteral("选择要安装的插件"),
        QStringLiteral("插件文件 (*.qpz);;所有文件(*.*)"), QStringLiteral("是否确定从%1中安装插件？"));
    if (file.isEmpty())
        return;
    ShowProgress();
    // Lets pending paint events through, so that the progress display can appear before the
    // package is unpacked within this same call.
    QCoreApplication::processEvents();
    // A folder of an add-in marked for removal goes when the program closes.
    const auto markedForRemoval = [](const QString& folder) {
        // Both conditions are needed: a folder whose add-in is not marked must not count as
        // waiting for removal. QFileInfo compares file locations rather than strings, so two
        // spellings of one path can match.
        for (const auto& addin : gAddins.Addins())
            if (addin->Status == 2 && QFileInfo(addin->AddinPath) == QFileInfo(folder))
                return true;
        return false;
    };
    const PackageRules rules { gAddins.Path, gAddins.ConfigFile, {}, markedForRemoval };
    // The two callbacks adapt cAddin to the shared template: Initialize reports success as 0, so
    // it is turned into a bool, and the second tells whether an ID is already in gAddins.
    const auto addins = unpackPackage<cAddin>(
        file, rules, kAddinPackageTexts,
        [](cAddin& addin, const QString& definition) { return addin.Initialize(definition, false) == 0; },
        [](const QString& id) { return bool(gAddins.addin(id)); });
    for (const auto& addin : std::as_const(addins)) {
        // Set before the node is made and selected, because the image and the text shown both
        // depend on Status. With 0 the add-in is announced for the next start and its option stays
        // off.
        addin->Status = 0;
        gAddins.add(addin);
        storeIcon(*addin);
        selectNode(addAddinNode(*addin));
    }
}

void frmAddinManager::UninstallAddin()
{
    QTreeWidgetItem* node = selectedNode();
    if (!node)
        return;
    const QString name = node->text(0);
    if (MsgBox(QStringLiteral("如果您卸载 ") + name + QStringLiteral("，那就不能再使用它提供的功能，您确定要卸载 ")
                + name + QStringLiteral(" 吗？"),
            PromptButtons::OkCancel, PromptIcon::Question, QStringLiteral("卸载 ") + name)
        != PromptAnswer::Ok)
        return;
    const auto addin = gAddins.addin(nodeKey(node).mid(1));
    if (!addin)
        return;
    // Only the mark is set here; the add-in stays in gAddins and in the tree, and its folder is
    // left alone until the program closes.
    addin->Status = 2;
    setNodeImage(node, QStringLiteral("Uninstall"));
    // Shows the node again with its new Status, which replaces the description with the removal
    // notice and turns off both the uninstall and option buttons.
    nodeClicked(node);
}

void frmAddinManager::RunAddinOption()
{
    QTreeWidgetItem* node = selectedNode();
    if (!node)
        return;
    const auto addin = gAddins.addin(nodeKey(node).mid(1));
    // Status is not looked at here; nodeClicked decides by Status whether the button can be
    // pressed. AddinOption may be null, so it is tested before its fields are read.
    if (addin && addin->AddinOption)
        gAddins.ExcuteExtenShortcut(addin->AddinOption->ClassName, addin->AddinOption->ShortCut);
}

void ShowAddinManager(QWidget* mainWindow)
{
    // WA_DeleteOnClose destroys the window when it is closed, and QPointer then turns null by
    // itself, so the next call builds a new window. While one is open it is reused, and mainWindow
    // is ignored.
    static QPointer<frmAddinManager> window;
    if (!window) {
        window = new frmAddinManager(mainWindow);
        window->setAttribute(Qt::WA_DeleteOnClose);
    }
    window->RefreshAddinList();
    window->show();
    window->raise();
    window->activateWindow();
}
