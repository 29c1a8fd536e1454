#include "platform/widgets/FileListIcons.h"

#include <QAbstractFileIconProvider>
#include <QCoreApplication>
#include <QDateTime>
#include <QEvent>
#include <QFileDialog>
#include <QFileInfo>
#include <QFileSystemModel>
#include <QHeaderView>
#include <QIcon>
#include <QMimeDatabase>
#include <QStyledItemDelegate>
#include <QTreeView>

namespace {

const struct
{
    const char* suffixes; // blank-separated, lower case
    const char* name;
} kKnownTypes[] = {
    { "mrc iso marc", "MARC 文件" },
    { "txt", "文本文件" },
    { "log", "日志文件" },
    { "ini", "配置文件" },
    { "xml", "XML 文件" },
    { "htm html", "网页文件" },
    { "zip", "压缩文件" },
    { "pdf", "PDF 文件" },
    { "db sqlite sqlite3", "数据库文件" },
    { "png jpg jpeg gif bmp ico svg", "图片文件" },
    { "csv", "CSV 文件" },
    { "so dll", "程序库文件" },
    { "exe", "程序" },
    // The packages the add-in and theme managers install, named as their boxes' filters name them.
    { "qpz", "插件文件" },
    { "qtz", "主题文件" },
};

class NameOnlyIconProvider : public QAbstractFileIconProvider
{
public:
    using QAbstractFileIconProvider::icon;

    QIcon icon(const QFileInfo& info) const override
    {
        if (!info.isFile())
            return QAbstractFileIconProvider::icon(info); // a drive or folder: nothing of it is read
        const QMimeType type = m_types.mimeTypesForFileName(info.fileName()).value(0);
        const QIcon fallback = icon(QAbstractFileIconProvider::File);
        if (!type.isValid())
            return fallback;
        return QIcon::fromTheme(type.iconName(), QIcon::fromTheme(type.genericIconName(), fallback));
    }

    QString type(const QFileInfo& info) const override { return FileTypeName(info); }

private:
    QMimeDatabase m_types;
};

// A file list's date in the program's own form of a date and time, the one its other windows show:
// the system's locale may not be the operator's, and its short form leaves out the century.
class FileDateDelegate : public QStyledItemDelegate
{
public:
    using QStyledItemDelegate::QStyledItemDelegate;

protected:
    void initStyleOption(QStyleOptionViewItem* option, const QModelIndex& index) const override
    {
        QStyledItemDelegate::initStyleOption(option, index);
        // The model's own record of the file: nothing of it is opened or read.
        const auto* files = qobject_cast<const QFileSystemModel*>(index.model());
        const QDateTime time = files ? files->lastModified(index) : QDateTime();
        if (time.isValid())
            option->text = time.toString(QStringLiteral("yyyy-MM-dd hh:mm"));
    }
};

// Gives each file box, as it shows, the name-only icons and type names, dates and columns that fit.
class FileBoxLook : public QObject
{
public:
    using QObject::QObject;

protected:
    bool eventFilter(QObject* watched, QEvent* event) override
    {
        if (event->type() == QEvent::Show)
            if (auto* box = qobject_cast<QFileDialog*>(watched))
                fit(box);
        return QObject::eventFilter(watched, event);
    }

private:
    static constexpr int kDateColumn = 3; // the file system model's: name, size, type, date

    static void fit(QFileDialog* box)
    {
        if (box->iconProvider() != NameOnlyFileIcons()) {
            box->setIconProvider(NameOnlyFileIcons());
            // What the box listed before it showed keeps the types it was given: they are asked again.
            for (QFileSystemModel* model : box->findChildren<QFileSystemModel*>()) {
                QEvent retranslate(QEvent::LanguageChange);
                QCoreApplication::sendEvent(model, &retranslate);
            }
        }
        // The detail list: the size, type and date as wide as their texts, the name taking the rest.
        for (QTreeView* list : box->findChildren<QTreeView*>()) {
            QHeaderView* header = list->header();
            if (!header || header->count() < 2)
                continue;
            if (header->count() > kDateColumn
                && !dynamic_cast<FileDateDelegate*>(list->itemDelegateForColumn(kDateColumn)))
                list->setItemDelegateForColumn(kDateColumn, new FileDateDelegate(list));
            header->setStretchLastSection(false);
            header->setSectionResizeMode(0, QHeaderView::Stretch);
            for (int column = 1; column < header->count(); ++column)
                header->setSectionResizeMode(column, QHeaderView::ResizeToContents);
        }
    }
};

} // namespace

QString FileTypeName(const QFileInfo& info)
{
    if (info.isRoot())
        return QStringLiteral("驱动器");
    if (info.isDir())
        return QStringLiteral("文件夹");
    const QString suffix = info.suffix().toLower();
    if (suffix.isEmpty())
        return QStringLiteral("文件");
    for (const auto& known : kKnownTypes)
        if (QString::fromLatin1(known.suffixes).split(u' ').contains(suffix))
            return QString::fromUtf8(known.name);
    return info.suffix().toUpper() + QStringLiteral(" 文件");
}

QAbstractFileIconProvider* NameOnlyFileIcons()
{
    // Left alive to the end: models and dialogs may still ask while the program shuts down.
    static auto* provider = new NameOnlyIconProvider;
    return provider;
}

void InstallFileBoxLook()
{
    static bool installed = false;
    QCoreApplication* app = QCoreApplication::instance();
    if (installed || !app)
        return;
    installed = true;
    app->installEventFilter(new FileBoxLook(app));
}
