#include "platform/widgets/ProgramIcons.h"

#include <QColor>
#include <QDir>
#include <QHash>
#include <QPainter>
#include <QPixmap>
#include <QStandardPaths>

namespace {

// Offscreen and minimal desktops name no theme and search no system folder; the program then
// uses the theme that its packages install.
void EnsureIconTheme()
{
    static bool done = false;
    if (done)
        return;
    done = true;
    QStringList paths = QIcon::themeSearchPaths();
    const QStringList system = QStandardPaths::locateAll(
        QStandardPaths::GenericDataLocation, QStringLiteral("icons"), QStandardPaths::LocateDirectory);
    for (const QString& dir : system)
        if (!paths.contains(dir))
            paths.append(dir);
    QIcon::setThemeSearchPaths(paths);
    if (!QIcon::themeName().isEmpty())
        return;
    for (const QString& dir : system)
        if (QDir(dir).exists(QStringLiteral("Adwaita/index.theme"))) {
            QIcon::setThemeName(QStringLiteral("Adwaita"));
            return;
        }
}

QColor KeyColor(const QString& key)
{
    return QColor::fromHsv(int(qHash(key) % 360), 150, 170);
}

} // namespace

QString ProgramIconThemeName(const QString& key)
{
    static const QHash<QString, QString> names = {
        { QStringLiteral("New"), QStringLiteral("document-new") },
        { QStringLiteral("Copy"), QStringLiteral("edit-copy") },
        { QStringLiteral("Modify"), QStringLiteral("document-properties") },
        { QStringLiteral("Delete"), QStringLiteral("edit-delete") },
        { QStringLiteral("Save"), QStringLiteral("document-save") },
        { QStringLiteral("Cancel"), QStringLiteral("edit-undo") },
        { QStringLiteral("Print"), QStringLiteral("document-print") },
        { QStringLiteral("Search"), QStringLiteral("edit-find") },
        { QStringLiteral("Up"), QStringLiteral("go-up") },
        { QStringLiteral("Down"), QStringLiteral("go-down") },
        { QStringLiteral("Base"), QStringLiteral("preferences-system") },
        { QStringLiteral("Recycle"), QStringLiteral("system-users") },
        { QStringLiteral("Tool"), QStringLiteral("applications-system") },
        { QStringLiteral("Help"), QStringLiteral("help-browser") },
        { QStringLiteral("BigIcon"), QStringLiteral("application-x-executable") },
        { QStringLiteral("BigIconOpen"), QStringLiteral("folder-open") },
    };
    return names.value(key);
}

QIcon DrawnProgramIcon(const QString& key)
{
    QPixmap pixmap(24, 24);
    pixmap.fill(Qt::transparent);
    if (key == QLatin1String("Black") || key.isEmpty())
        return QIcon(pixmap);
    QPainter painter(&pixmap);
    painter.setRenderHint(QPainter::Antialiasing);
    painter.setPen(Qt::NoPen);
    painter.setBrush(KeyColor(key));
    painter.drawRoundedRect(QRectF(2, 2, 20, 20), 4, 4);
    painter.setPen(Qt::white);
    QFont font = painter.font();
    font.setBold(true);
    font.setPixelSize(14);
    painter.setFont(font);
    painter.drawText(QRect(0, 0, 24, 24), Qt::AlignCenter, key.left(1).toUpper());
    return QIcon(pixmap);
}

QIcon ProgramIcon(const QString& key)
{
    EnsureIconTheme();
    const QString name = ProgramIconThemeName(key);
    if (!name.isEmpty() && QIcon::hasThemeIcon(name))
        return QIcon::fromTheme(name);
    return DrawnProgramIcon(key);
}
