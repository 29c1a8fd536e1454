#pragma once

#include "addins/PackageCheck.h"

#include <QDialog>
#include <QHash>
#include <QIcon>
#include <QKeySequence>
#include <QString>
#include <QStringList>

#include <functional>
#include <memory>

class QAction;
class QFrame;
class QGridLayout;
class QLabel;
class QTimer;
class QToolBar;
class QTreeWidget;
class QTreeWidgetItem;
class cUnzip;

// What the add-in manager and the theme manager share: the tree of installed packages with its
// pictures, the information labels and the preview, the toolbar, the "get more" link, the moving
// progress strip shown while a package is read, and the reading and extracting of a package.
class PackageManagerWindow : public QDialog
{
    Q_OBJECT

public:
    // The manager's own texts for a refused package.
    struct PackageMessages
    {
        QString invalid; // followed by the reason on a line of its own when there is one
        QString folderExists; // %1 the folder
        QString folderMarkedForRemoval; // %1 the folder, %2 the application title
        QString idTaken; // %1 the id
    };

    struct Button
    {
        QString caption;
        QString key;
        QString picture;
        QKeySequence shortcut; // the key that runs it (GiveCommandKey)
    };

    QTreeWidget* tvTree = nullptr;
    QFrame* picInfo = nullptr;
    // The information pane's captions and values: a manager adds its own beside the version.
    QGridLayout* infoGrid = nullptr;
    QLabel* lblVersion = nullptr;
    QLabel* lblDesc = nullptr;
    QFrame* picShow = nullptr;
    QLabel* imgShow = nullptr;
    QToolBar* tbStandard = nullptr;
    QLabel* lblGetOther = nullptr;
    QLabel* imgCorner = nullptr;
    QFrame* picProcess = nullptr;
    QLabel* imgProcessLeft = nullptr;
    QLabel* imgProcessRight = nullptr;
    QLabel* imgProcess = nullptr;
    QTimer* tmProcess = nullptr;

    QAction* button(const QString& key) const;
    // The node's key ("K" and the id, "A" and the id, "Default").
    static QString nodeKey(const QTreeWidgetItem* node);
    QTreeWidgetItem* nodeByKey(const QString& key) const;
    QTreeWidgetItem* selectedNode() const;
    // The picture stored under a key of the tree's image list (null icon when none).
    QIcon treeImage(const QString& key) const { return m_images.value(key); }
    bool hasTreeImage(const QString& key) const { return m_images.contains(key); }
    cUnzip* unzip() const { return m_unzip; }

    // One step of the progress strip: the block moves right and starts again from the left.
    void tmProcess_Timer();

protected:
    PackageManagerWindow(QWidget* owner, const QString& caption, const QString& objectName,
        const QList<Button>& buttons, const QString& getOtherText);

    virtual void nodeClicked(QTreeWidgetItem* node) = 0;
    virtual void buttonClicked(const QString& key) = 0;

    void setButtonEnabled(const QString& key, bool enabled);
    void clearTree();
    void setTreeImage(const QString& key, const QIcon& image) { m_images.insert(key, image); }
    void clearTreeImages() { m_images.clear(); }
    QTreeWidgetItem* addNode(const QString& key, const QString& text, const QString& imageKey, bool atTop = false);
    void setNodeImage(QTreeWidgetItem* node, const QString& imageKey);
    void selectNode(QTreeWidgetItem* node);

    void ShowProgress();
    void HideProgress();

    // Asks for a package file and for confirmation; "" when either is cancelled.
    QString choosePackage(const QString& title, const QString& filter, const QString& question);

    // Extracts the package and reads the header of each definition file it brought: a folder whose
    // header is refused is removed, with the invalid message, and the others go on. An id that is
    // installed already, or stands twice in the package, refuses the whole package and removes what
    // it unpacked: left behind, its folder would load at the next start in place of the installed
    // one. Answers the headers to install; none when the package was refused.
    template <typename Header>
    QList<std::shared_ptr<Header>> unpackPackage(const QString& file, const PackageRules& rules,
        const PackageMessages& texts, const std::function<bool(Header&, const QString& definition)>& readHeader,
        const std::function<bool(const QString& id)>& installed)
    {
        QStringList definitions;
        if (!extractPackage(file, rules, texts, definitions))
            return {};
        QList<std::shared_ptr<Header>> headers;
        QStringList ids;
        for (const QString& definition : std::as_const(definitions)) {
            auto header = std::make_shared<Header>();
            if (!readHeader(*header, definition)) {
                discardPackageFolder(definition, rules.targetFolder);
                showInvalidPackage(texts.invalid);
                continue;
            }
            headers.append(header);
            ids.append(header->ID);
        }
        if (refuseTakenId(ids, installed, texts))
            return {};
        return headers;
    }
    void showInvalidPackage(const QString& message, const QString& reason = QString());
    // Shows the picture stretched over the preview area (empty for a null one).
    void showPreview(const QPixmap& picture);
    void openGetOther();

    void resizeEvent(QResizeEvent* event) override;
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    // Reads the package, judges it whole (PlanPackage) and extracts its accepted folders into
    // rules.targetFolder. Answers true with the paths of the definition files extracted, spelled as
    // the package spells them; or shows why and answers false, with nothing of the package written.
    bool extractPackage(
        const QString& file, const PackageRules& rules, const PackageMessages& texts, QStringList& definitions);
    // Whether an id of the package is taken; then what the package unpacked is removed (its folders
    // did not exist before) and the refusal reported.
    bool refuseTakenId(
        const QStringList& ids, const std::function<bool(const QString& id)>& installed, const PackageMessages& texts);
    static void discardPackageFolder(const QString& definition, const QString& targetFolder);

    cUnzip* m_unzip = nullptr;
    QHash<QString, QIcon> m_images;
    QHash<QString, QAction*> m_buttons;
};
