#pragma once

#include <QList>
#include <QPixmap>
#include <QString>
#include <QStringList>

#include <memory>

class QWidget;

// One property assignment (Kind 1) or method call (Kind 2) of a theme.
struct ThemeParam
{
    short Kind = 0;
    QString Name;
    qint32 TypeCode = 0; // 1 CBool ... 9 LongColor; 0 none
    QStringList Values;
};

// The settings a theme makes on one window (ControlId empty) or one of its controls.
struct ThemeEntry
{
    QString FormId;
    QString ControlId;
    qint16 Index = -1;
    QList<ThemeParam> BeforeParams;
    QList<ThemeParam> ApplyParams;
    QList<ThemeParam> AfterParams;
};

// The value type code of a type name ("RGBColor" -> 7), letter case ignored; 0 when unknown.
qint32 ThemeTypeCode(const QString& typeName);
// A colour number from "r,g,b": red + 256 green + 65536 blue, each part at most 255; 0 unless
// three numbers are given.
qint32 RgbColorNumber(const QString& text);
// A colour number from "&Hxxxxxxxx": the first two characters are skipped, the rest read as a
// 32-bit hexadecimal value (system colours come out negative); 0 when it cannot be read.
qint32 HexColorNumber(const QString& text);

// A theme: the header of its theme.xml, and the settings it makes on the program's windows.
class cTheme
{
public:
    QString Name;
    QString ID;
    QString Description;
    QString Version;
    QPixmap DemoPic;
    QPixmap DemoIcon;
    QString UpgradeURL;
    QString ThemePath; // the theme's folder, ending with "/"
    QString ConfigFile;
    bool Selected = false;

    // Reads the header; false when the file is missing or not XML, the id is empty, or an icon or
    // preview picture cannot be loaded from inside the theme's folder.
    bool Initialize(const QString& strConfigFile);
    // Reads the settings list afresh from ConfigFile; false when reading stopped at an error (the
    // entries read before it stay).
    bool LoadTheme();
    // Carries the settings out on the windows open now. A setting that fails, or that a theme may
    // not make, is skipped.
    bool ApplyTheme();

    const QList<ThemeEntry>& Entries() const { return m_entries; }

private:
    QList<ThemeEntry> m_entries;
};

// Applies one setting to a window or control; false when it was skipped. A theme changes only the
// look: colours, font, pictures, caption, tool tip, size and place, and a few layout calls.
bool ApplyThemeParam(QWidget* target, const ThemeParam& param, const QString& themePath);

// The picture of a path inside a theme's folder ("\" or "/" separators); a null pixmap for an
// absolute path, one with "..", or a file that holds no picture.
QPixmap LoadThemePicture(const QString& themePath, const QString& relativePath);

extern std::shared_ptr<cTheme> gCurrentTheme;
