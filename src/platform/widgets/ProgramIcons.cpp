/*
 * Turns a picture key into an icon: from the icon theme when it has one, else a coloured square
 * with a letter drawn on the spot. ProgramIcon makes sure the theme is chosen, translates the key
 * to a theme name and falls back to DrawnProgramIcon, so a caller gets an icon for any key.
 */
#include "platform/widgets/ProgramIcons.h"

#include "platform/widgets/ProgramLook.h"

#include <QColor>
#include <QHash>
#include <QPainter>
#include <QPixmap>

namespace {

// The hash picks the hue, 0 to 359, at fixed saturation and brightness: a hash of 725 gives hue 5.
// The remainder is taken before the cast, so a large hash cannot overflow int.
QColor KeyColor(const QString& key)
{
    return QColor::fromHsv(int(qHash(key) % 360), 150, 170);
}

} // namespace

QString ProgramIconThemeName(const QString& key)
{
    // Built at the first call and kept for later ones.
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
        { QStringLiteral("Library"), QStringLiteral("user-home") },
        { QStringLiteral("Branch"), QStringLiteral("folder") },
        { QStringLiteral("Location"), QStringLiteral("text-x-generic") },
        { QStringLiteral("Begin"), QStringLiteral("go-jump") },
        { QStringLiteral("End"), QStringLiteral("go-bottom") },
        { QStringLiteral("Error"), QStringLiteral("process-stop") },
        { QStringLiteral("BigIcon"), QStringLiteral("application-x-executable") },
        { QStringLiteral("BigIconOpen"), QStringLiteral("folder-open") },
        { QStringLiteral("List"), QStringLiteral("folder") },
        { QStringLiteral("ListOpen"), QStringLiteral("folder-open") },
        { QStringLiteral("Index"), QStringLiteral("text-html") },
        { QStringLiteral("Prev"), QStringLiteral("go-previous") },
        { QStringLiteral("Next"), QStringLiteral("go-next") },
        { QStringLiteral("Cata"), QStringLiteral("view-list-tree") },
        { QStringLiteral("Upgrade"), QStringLiteral("system-software-update") },
        { QStringLiteral("Send"), QStringLiteral("mail-message-new") },
        { QStringLiteral("View"), QStringLiteral("mail-read") },
    };
    // An unknown key gives an empty string, which sends ProgramIcon to the drawn picture; "Black"
    // has no entry and so ends up as the empty one.
    return names.value(key);
}

QIcon DrawnProgramIcon(const QString& key)
{
    QPixmap pixmap(24, 24);
    // A new pixmap's contents are undefined until filled, and the empty picture is returned just
    // as this leaves it.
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
    // Only the first letter is shown, so "Up" and "Upgrade" both read "U" and only KeyColor can
    // tell them apart.
    painter.drawText(QRect(0, 0, 24, 24), Qt::AlignCenter, key.left(1).toUpper());
    return QIcon(pixmap);
}

QIcon ProgramIcon(const QString& key)
{
    // Must come before the theme is asked, since it sets the search paths and the theme name.
    ApplyProgramLook();
    const QString name = ProgramIconThemeName(key);
    // Asked first because fromTheme gives a null icon for a missing name, which would show as
    // nothing.
    if (!name.isEmpty() && QIcon::hasThemeIcon(name))
        return QIcon::fromTheme(name);
    return DrawnProgramIcon(key);
}
