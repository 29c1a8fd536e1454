/*
 * Shows the themes of gThemes as tree nodes and installs, removes or applies them at once, without
 * waiting for a restart. The first letter of a node key carries state: "A" marks the theme whose
 * ID equals gStyleID and "K" marks the others, with the ID following. That mark is set when
 * RefreshThemeList builds the nodes, so the list must be rebuilt whenever gStyleID changes.
 * Applying a theme updates both gStyleID and gCurrentTheme. RegisterAddinWindows ties this window
 * and the add-in manager to their menu commands.
 */
#include "addins/frmThemeManager.h"

#include "addins/cThemesCollection.h"
#include "addins/frmAddinManager.h"
#include "core/FileHelpers.h"
#include "core/MessagePrompt.h"
#include "platform/widgets/EmptyListWord.h"
#include "platform/widgets/ProgramIcons.h"
#include "shell/AddinFramework.h"
#include "shell/WindowRegistry.h"

#include <QAction>
#include <QCoreApplication>
#include <QLabel>
#include <QPointer>
#include <QTreeWidget>

namespace {

const QString kInvalidTheme = QStringLiteral("界面主题文件无效！");
// The third text, which the add-in manager uses for folders awaiting removal, is empty because
// InstallTheme passes no rule for that case.
const PackageManagerWindow::PackageMessages kThemePackageTexts { kInvalidTheme,
    QStringLiteral("界面主题文件夹 %1 已经存在，此主题包没有安装。"), QString(),
    QStringLiteral("标识为 %1 的界面主题已经安装。") };

// Works for both prefixes: "Ablue" and "Kblue" give "blue".
QString themeIdOf(const QTreeWidgetItem* node)
{
    return PackageManagerWindow::nodeKey(node).mid(1);
}

// Reads the mark made when the node was built, not gStyleID itself.
bool isCurrentNode(const QTreeWidgetItem* node)
{
    return PackageManagerWindow::nodeKey(node).startsWith(u'A');
}

} // namespace

frmThemeManager::frmThemeManager(QWidget* owner)
    : PackageManagerWindow(owner, QStringLiteral("主题管理器"), QStringLiteral("frmThemeManager"),
        { { QStringLiteral("安装主题"), QStringLiteral("Install"), QStringLiteral("New"), QKeySequence::New },
            { QStringLiteral("卸载主题"), QStringLiteral("UnInstall"), QStringLiteral("Delete"), QKeySequence::Delete },
            { QStringLiteral("检查更新"), QStringLiteral("Upgrade"), QStringLiteral("Search"), QKeySequence::Refresh },
            { QStringLiteral("应用主题"), QStringLiteral("Apply"), QStringLiteral("Save"), QKeySequence::Save } },
        QStringLiteral("获取更多的主题"))
{
    // Never shown: the hidden label only keeps the 16 by 16 picture that RefreshThemeList
    // registers again as "Default" after clearing the images.
    imgDefault = new QLabel(this);
    imgDefault->setObjectName(QStringLiteral("imgDefault"));
    imgDefault->setPixmap(ProgramIcon(QStringLiteral("Tool")).pixmap(16, 16));
    imgDefault->hide();
    SayWhenEmpty(tvTree, QStringLiteral("没有安装界面主题：按“安装主题”（Ctrl+N）从主题包安装。"));
    for (const char* key : { "UnInstall", "Upgrade", "Apply" })
        setButtonEnabled(QLatin1String(key), false);
    // Puts the middle of this window on the middle of the owner. With an owner centred on (500,
    // 400) and a window whose own centre is (200, 150), the top left corner goes to (300, 250).
    if (owner)
        move(owner->geometry().center() - rect().center());
}

void frmThemeManager::RefreshThemeList()
{
    clearTree();
    clearTreeImages();
    setTreeImage(QStringLiteral("Default"), QIcon(imgDefault->pixmap()));
    const auto themes = gThemes.Themes();
    for (const auto& theme : themes)
        if (!theme->DemoIcon.isNull())
            setTreeImage(QStringLiteral("K") + theme->ID, QIcon(theme->DemoIcon));
    for (const auto& theme : themes) {
        // This comparison minds letter case although gThemes.theme does not, so gStyleID has to
        // hold the ID exactly as the theme spells it; ApplySelectedTheme sees to that.
        const bool current = theme->ID == gStyleID;
        // Only the node key changes its prefix. The image key keeps "K", so the current theme
        // "blue" has node key "Ablue" but still finds its icon under "Kblue".
        addNode((current ? QStringLiteral("A") : QStringLiteral("K")) + theme->ID,
            current ? theme->Name + QStringLiteral("(当前应用主题)") : theme->Name, QStringLiteral("K") + theme->ID);
    }
    if (tvTree->topLevelItemCount() == 0) {
        for (const char* key : { "UnInstall", "Upgrade", "Apply" })
            setButtonEnabled(QLatin1String(key), false);
        return;
    }
    selectNode(tvTree->topLevelItem(0));
}

void frmThemeManager::nodeClicked(QTreeWidgetItem* node)
{
    const auto theme = nodeKey(node) == QLatin1String("Default") ? nullptr : gThemes.theme(themeIdOf(node));
    if (!theme) {
        for (const char* key : { "UnInstall", "Upgrade", "Apply" })
            setButtonEnabled(QLatin1String(key), false);
        return;
    }
    lblVersion->setText(theme->Version);
    lblDesc->setText(theme->Description);
    showPreview(theme->DemoPic);
    const bool current = isCurrentNode(node);
    // Neither the theme in use nor the last one left can be removed: at least two nodes must be
    // listed.
    setButtonEnabled(QStringLiteral("UnInstall"), tvTree->topLevelItemCount() >= 2 && !current);
    setButtonEnabled(QStringLiteral("Apply"), !current);
    const QString url = theme->UpgradeURL.trimmed();
    bool isNumber = false;
    const double number = url.toDouble(&isNumber);
    // UpgradeURL is read as a yes or no value here. "True" in any letter case or a number other
    // than zero, such as "-1", turns the button on; "False" or "0" turns it off. Other text, an
    // empty one included, leaves the button as it was.
    if (url.compare(QLatin1String("True"), Qt::CaseInsensitive) == 0 || (isNumber && number != 0))
        setButtonEnabled(QStringLiteral("Upgrade"), true);
    else if (url.compare(QLatin1String("False"), Qt::CaseInsensitive) == 0 || (isNumber && number == 0))
        setButtonEnabled(QStringLiteral("Upgrade"), false);
}

void frmThemeManager::buttonClicked(const QString& key)
{
    if (key == QLatin1String("Install"))
        InstallTheme();
    else if (key == QLatin1String("UnInstall"))
        UninstallTheme();
    else if (key == QLatin1String("Apply"))
        ApplySelectedTheme();
}

void frmThemeManager::InstallTheme()
{
    const QString file = choosePackage(QStringLiteral("选择要安装的界面主题"),
        QStringLiteral("主题文件 (*.qtz);;所有文件(*.*)"), QStringLiteral("是否确定从 %1 中安装界面主题？"));
    if (file.isEmpty())
        return;
    ShowProgress();
    // A theme folder lies directly in the themes folder and is named for this program, or the next
    // start would not load it again. A theme is removed at once, so none waits for the close.
    const auto keep
        = [](const QString& folder) { return cThemesCollection::IsThemeFolderName(folder, gThemes.Module); };
    // The third rule is the folder name test and the fourth, for folders awaiting removal, is left
    // empty.
    const PackageRules rules { gThemes.Path, gThemes.ConfigFile, keep, {} };
    const auto themes = unpackPackage<cTheme>(
        file, rules, kThemePackageTexts,
        [](cTheme& theme, const QString& definition) { return theme.Initialize(definition); },
        [](const QString& id) { return bool(gThemes.theme(id)); });
    for (const auto& theme : std::as_const(themes)) {
        gThemes.add(theme);
        if (!theme->DemoIcon.isNull())
            setTreeImage(QStringLiteral("K") + theme->ID, QIcon(theme->DemoIcon));
        // A newly installed theme gets the "K" prefix because installing does not apply it, so
        // nodeClicked offers the apply button for it.
        selectNode(addNode(QStringLiteral("K") + theme->ID, theme->Name, QStringLiteral("K") + theme->ID));
    }
}

void frmThemeManager::UninstallTheme()
{
    QTreeWidgetItem* node = selectedNode();
    if (!node)
        return;
    // Checked before the question is asked, so the user is never asked to confirm a removal that
    // will be refused.
    if (isCurrentNode(node)) {
        MsgBox(QStringLiteral("不能卸载当前应用主题！"), PromptButtons::Ok, PromptIcon::Error, QStringLiteral("提示"));
        setButtonEnabled(QStringLiteral("UnInstall"), false);
        return;
    }
    const QString name = node->text(0);
    if (MsgBox(QStringLiteral("您确定要卸载界面主题 ") + name + QStringLiteral(" 吗？"), PromptButtons::OkCancel,
            PromptIcon::Question, QStringLiteral("卸载 ") + name)
        != PromptAnswer::Ok)
        return;
    const auto theme = gThemes.theme(themeIdOf(node));
    if (!theme)
        return;
    // The local shared pointer keeps the theme alive after the collection lets go of it, so
    // ThemePath can still be read for the deletion below.
    gThemes.remove(theme->ID);
    DeleteFolder(FixTrailingSlash(theme->ThemePath, false), true, gThemes.Path);
    // Clears the tree, so node must not be used after this call.
    RefreshThemeList();
}

void frmThemeManager::ApplySelectedTheme()
{
    QTreeWidgetItem* node = selectedNode();
    if (!node)
        return;
    gStyleID = themeIdOf(node);
    auto theme = gThemes.theme(gStyleID);
    if (!theme) {
        MsgBox(QStringLiteral("选定主题应用失败！"), PromptButtons::Ok, PromptIcon::Error, QStringLiteral("提示"));
        // Falls back to the first theme in the collection, as Item counts from 1; it is null when
        // no theme is left.
        theme = gThemes.Item(1);
        if (!theme)
            return;
    }
    // Needed after the fallback, when the theme differs from the one selected, and it also takes
    // over the theme's own spelling of the ID.
    gStyleID = theme->ID;
    gCurrentTheme = theme;
    // Has to come before ApplyTheme, which carries out the settings that this call reads.
    theme->LoadTheme();
    theme->ApplyTheme();
    // Moves the "A" prefix and the caption suffix to the applied theme; the selection goes back to
    // the first node.
    RefreshThemeList();
}

void ShowThemeManager(QWidget* mainWindow)
{
    static QPointer<frmThemeManager> window;
    if (!window) {
        window = new frmThemeManager(mainWindow);
        window->setAttribute(Qt::WA_DeleteOnClose);
    }
    window->RefreshThemeList();
    window->show();
    window->raise();
    window->activateWindow();
}

// Hands over the functions rather than windows, so neither manager is built until its command is
// first chosen.
void RegisterAddinWindows()
{
    RegisterMenuCommand(QStringLiteral("mnuToolAddins"), ShowAddinManager);
    RegisterMenuCommand(QStringLiteral("mnuToolTheme"), ShowThemeManager);
}
