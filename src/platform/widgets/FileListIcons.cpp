#include "platform/widgets/FileListIcons.h"

#include <QAbstractFileIconProvider>
#include <QFileInfo>
#include <QIcon>
#include <QMimeDatabase>

namespace {

class NameOnlyIconProvider : public QAbstractFileIconProvider
{
public:
    using QAbstractFileIconProvider::icon;

    QIcon icon(const QFileInfo& info) const override
    {
        if (!info.isFile())
            return QAbstractFileIconProvider::icon(info); // a drive or folder: nothing of it is read
        const QMimeType type = typeOf(info);
        const QIcon fallback = icon(QAbstractFileIconProvider::File);
        if (!type.isValid())
            return fallback;
        return QIcon::fromTheme(type.iconName(), QIcon::fromTheme(type.genericIconName(), fallback));
    }

    QString type(const QFileInfo& info) const override
    {
        if (!info.isFile())
            return QAbstractFileIconProvider::type(info);
        const QMimeType type = typeOf(info);
        if (!type.isValid() || type.isDefault())
            return info.suffix().isEmpty() ? QStringLiteral("文件") : info.suffix().toUpper() + QStringLiteral(" 文件");
        return type.comment().isEmpty() ? type.name() : type.comment();
    }

private:
    QMimeType typeOf(const QFileInfo& info) const { return m_types.mimeTypesForFileName(info.fileName()).value(0); }

    QMimeDatabase m_types;
};

} // namespace

QAbstractFileIconProvider* NameOnlyFileIcons()
{
    // Left alive to the end: models and dialogs may still ask while the program shuts down.
    static auto* provider = new NameOnlyIconProvider;
    return provider;
}
