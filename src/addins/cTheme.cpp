/*
 * Reads a theme's definition file and applies its settings to the widgets that exist at that
 * moment. Initialize takes the description from the root element and must come first, since it
 * sets the ConfigFile that LoadTheme reads and the ThemePath that pictures are found under.
 * LoadTheme turns the Form elements into a flat list of entries, each naming a window, perhaps a
 * control with an index, and three groups of settings. ApplyTheme finds the widget for each entry
 * and sends the settings through ApplyThemeParam, which converts the value by its type code and
 * passes it to setThemeProperty or callThemeMethod.
 */
#include "addins/cTheme.h"

#include "addins/PackageCheck.h"
#include "infocentre/XmlFile.h"

#include <QAbstractButton>
#include <QApplication>
#include <QDomDocument>
#include <QFile>
#include <QFileInfo>
#include <QGroupBox>
#include <QLabel>
#include <QMdiSubWindow>
#include <QTextDocument>
#include <QWidget>

std::shared_ptr<cTheme> gCurrentTheme;

namespace {

// A reading error that ends the reading of a theme file.
struct ThemeReadError
{
};

// Text and comment nodes between the elements fail the first test, so the loops over child nodes
// can pass each node in unchecked.
bool named(const QDomNode& node, const char* name)
{
    return node.isElement() && XmlLocalName(node).compare(QLatin1String(name), Qt::CaseInsensitive) == 0;
}

// Walks the attributes because QDom's own lookup regards letter case. The default serves only when
// the attribute is absent: one that is present but empty gives "".
QString attributeOf(const QDomElement& element, const char* name, const QString& defaultValue = QString())
{
    const QDomNamedNodeMap attributes = element.attributes();
    for (int i = 0; i < attributes.count(); ++i) {
        const QDomNode attribute = attributes.item(i);
        if (XmlLocalName(attribute).compare(QLatin1String(name), Qt::CaseInsensitive) == 0)
            return attribute.nodeValue();
    }
    return defaultValue;
}

bool loadDocument(const QString& file, QDomDocument& document)
{
    QByteArray bytes;
    if (!ReadDefinitionFile(file, bytes))
        return false;
    // A file declared GBK is decoded as the information centre decodes its files.
    return bool(document.setContent(XmlParserBytes(bytes))) && !document.documentElement().isNull();
}

// Keeps the settings in file order, which is also the order they are applied in. The Value
// elements of one setting pile up in order as its arguments, while a repeated Name or Type
// replaces the earlier one.
QList<ThemeParam> readSettings(const QDomElement& group)
{
    QList<ThemeParam> settings;
    for (QDomNode node = group.firstChild(); !node.isNull(); node = node.nextSibling()) {
        ThemeParam param;
        if (named(node, "Property"))
            param.Kind = 1;
        else if (named(node, "Method"))
            param.Kind = 2;
        else
            continue;
        for (QDomNode child = node.firstChild(); !child.isNull(); child = child.nextSibling()) {
            if (named(child, "Name"))
                param.Name = child.toElement().text();
            else if (named(child, "Type"))
                param.TypeCode = ThemeTypeCode(child.toElement().text());
            else if (named(child, "Value"))
                param.Values.append(child.toElement().text());
        }
        settings.append(param);
    }
    return settings;
}

void appendEntry(QList<ThemeEntry>& entries, const QDomElement& element, const QString& formId,
    const QString& controlId, qint16 index)
{
    // An element without children asks for nothing and gets no entry.
    if (!element.hasChildNodes())
        return;
    ThemeEntry entry { formId, controlId, index, {}, {}, {} };
    const std::pair<const char*, QList<ThemeParam>*> groups[] = { { "BeforeParam", &entry.BeforeParams },
        { "ApplyParam", &entry.ApplyParams }, { "AfterParam", &entry.AfterParams } };
    for (const auto& [name, list] : groups)
        for (QDomNode node = element.firstChild(); !node.isNull(); node = node.nextSibling())
            if (named(node, name)) {
                *list = readSettings(node.toElement());
                // Only the first group of each name counts; a second BeforeParam in the same
                // element is not read.
                break;
            }
    entries.append(entry);
}

// A control without the attribute gets -1, the number findTarget gives to widgets without an
// index. Text that is no number, an empty attribute included, or a number outside 16 bits throws,
// which ends the reading of the whole file in LoadTheme.
qint16 readIndex(const QDomElement& control)
{
    const QString text = attributeOf(control, "index", QStringLiteral("-1")).trimmed();
    bool ok = false;
    const int value = text.toInt(&ok);
    if (!ok || value < -32768 || value > 32767)
        throw ThemeReadError {};
    return qint16(value);
}

void readForm(QList<ThemeEntry>& entries, const QDomElement& form)
{
    const QString formId = attributeOf(form, "id");
    // A form without an id could match no window by name, so it is passed over without an error.
    // Controls without an id are treated alike below.
    if (formId.isEmpty())
        return;
    for (QDomNode node = form.firstChild(); !node.isNull(); node = node.nextSibling()) {
        if (named(node, "FormTheme")) {
            // The empty control id makes findTarget answer with the window itself.
            appendEntry(entries, node.toElement(), formId, QString(), -1);
        } else if (named(node, "Controls")) {
            for (QDomNode control = node.firstChild(); !control.isNull(); control = control.nextSibling()) {
                if (!named(control, "Control"))
                    continue;
                const QString controlId = attributeOf(control.toElement(), "id");
                if (controlId.isEmpty())
                    continue;
                appendEntry(entries, control.toElement(), formId, controlId, readIndex(control.toElement()));
            }
        }
    }
}

// ---- applying ----

QColor colourOfNumber(qint64 number)
{
    // Plain colours fill 24 bits, so a number outside that range is a system colour. -2147483643
    // has the bits 0x80000005: its low byte is 5, which gives the palette's Base colour.
    if (number < 0 || number > 0xFFFFFF) {
        // A system colour: the low byte chooses the colour of the program's palette.
        const QPalette palette = QApplication::palette();
        switch (number & 0xFF) {
        case 0x05:
            return palette.color(QPalette::Base);
        case 0x08:
            return palette.color(QPalette::Text);
        case 0x0D:
            return palette.color(QPalette::Highlight);
        case 0x0E:
            return palette.color(QPalette::HighlightedText);
        case 0x10:
            return palette.color(QPalette::Mid);
        case 0x11:
            return palette.color(QPalette::PlaceholderText);
        case 0x12:
            return palette.color(QPalette::ButtonText);
        case 0x14:
            return palette.color(QPalette::Light);
        case 0x17:
            return palette.color(QPalette::ToolTipText);
        case 0x18:
            return palette.color(QPalette::ToolTipBase);
        case 0x0F:
            return palette.color(QPalette::Button);
        default:
            return palette.color(QPalette::Window);
        }
    }
    // Red stands in the low byte and blue in the high one, the reverse of the usual RRGGBB: 255 is
    // pure red and 16711680 pure blue.
    return QColor(int(number & 0xFF), int((number >> 8) & 0xFF), int((number >> 16) & 0xFF));
}

// Numbers made by the colour conversions pass straight through; text is parsed as a decimal and
// its fraction dropped, so "1.5" gives 1. The range spans signed and unsigned 32 bits, so that a
// system colour can be written as -2147483643 or as 2147483653. On failure number is left as it
// was.
bool numberOf(const QVariant& value, qint64& number)
{
    if (value.typeId() == QMetaType::Int || value.typeId() == QMetaType::LongLong) {
        number = value.toLongLong();
        return true;
    }
    bool ok = false;
    const double parsed = value.toString().trimmed().toDouble(&ok);
    if (!ok || parsed < -2147483648.0 || parsed > 4294967295.0)
        return false;
    number = qint64(parsed);
    return true;
}

bool boolOf(const QString& text, bool& flag)
{
    const QString t = text.trimmed();
    if (t.compare(QLatin1String("True"), Qt::CaseInsensitive) == 0)
        flag = true;
    else if (t.compare(QLatin1String("False"), Qt::CaseInsensitive) == 0)
        flag = false;
    else {
        // Any number but 0 counts as true, so "-1" does too. Other words, such as "yes", are
        // refused and leave flag unchanged.
        bool ok = false;
        const double n = t.toDouble(&ok);
        if (!ok)
            return false;
        flag = n != 0;
    }
    return true;
}

void setColour(QWidget* target, const QList<QPalette::ColorRole>& roles, const QColor& colour, bool background)
{
    QPalette palette = target->palette();
    for (const QPalette::ColorRole role : roles)
        palette.setColor(role, colour);
    target->setPalette(palette);
    // A child widget does not normally fill its own background, so the new colour might not show
    // without this.
    if (background)
        target->setAutoFillBackground(true);
}

// Twips, the unit theme files give sizes and places in, at 15 to the pixel.
bool pixelsOf(const QVariant& value, int& pixels)
{
    // The division drops the remainder toward zero: 1500 twips make 100 pixels, and 20 make 1.
    qint64 twips = 0;
    if (!numberOf(value, twips))
        return false;
    pixels = int(twips / 15);
    return true;
}

// Answers false, with the widget unchanged, when the name is unknown, the value cannot be read or
// this sort of widget has no such property. Names are compared without regard to letter case.
bool setThemeProperty(QWidget* target, const QString& name, const QVariant& value)
{
    const auto is
        = [&name](const char* candidate) { return name.compare(QLatin1String(candidate), Qt::CaseInsensitive) == 0; };
    // A widget inside an MDI sub-window is no window to Qt, but a theme treats it as one: its
    // caption is a window title.
    const bool isWindow = target->isWindow() || qobject_cast<QMdiSubWindow*>(target->parentWidget());
    if (is("BackColor") || is("ForeColor")) {
        qint64 number = 0;
        if (!numberOf(value, number))
            return false;
        // Widgets paint their background from different palette roles, so the colour goes into
        // each of the three.
        if (is("BackColor"))
            setColour(target, { QPalette::Window, QPalette::Base, QPalette::Button }, colourOfNumber(number), true);
        else
            setColour(
                target, { QPalette::WindowText, QPalette::Text, QPalette::ButtonText }, colourOfNumber(number), false);
        return true;
    }
    if (is("Caption") || is("windowTitle")) {
        const QString text = value.toString();
        if (isWindow)
            target->setWindowTitle(text);
        else if (auto* group = qobject_cast<QGroupBox*>(target))
            group->setTitle(text);
        else if (auto* label = qobject_cast<QLabel*>(target)) {
            // A caption is text: as markup it could draw any picture of the disk.
            label->setTextFormat(Qt::PlainText);
            label->setText(text);
        } else if (auto* button = qobject_cast<QAbstractButton*>(target))
            button->setText(text);
        else
            return false;
        return true;
    }
    if (is("ToolTipText") || is("toolTip")) {
        // A tool tip is shown as markup whenever it looks like markup: the text goes escaped.
        const QString text = value.toString();
        target->setToolTip(text.isEmpty() ? QString() : Qt::convertFromPlainText(text, Qt::WhiteSpaceNormal));
        return true;
    }
    if (is("Picture") || is("Icon") || is("windowIcon")) {
        // Only type code 6 produces a pixmap in ApplyThemeParam; a path given as plain text is
        // refused here.
        if (value.typeId() != QMetaType::QPixmap)
            return false;
        const QPixmap picture = value.value<QPixmap>();
        // The order of the tests decides. A label shows "Picture" itself, a button takes the image
        // as its icon under any of the three names, and a window takes only the two icon names.
        // "Picture" on any other widget, windows included, becomes its background.
        if (auto* label = qobject_cast<QLabel*>(target); label && is("Picture"))
            label->setPixmap(picture);
        else if (auto* button = qobject_cast<QAbstractButton*>(target))
            button->setIcon(QIcon(picture));
        else if (isWindow && !is("Picture"))
            target->setWindowIcon(QIcon(picture));
        else if (is("Picture")) {
            QPalette palette = target->palette();
            // A pixmap used as a brush is repeated, so a small picture tiles the widget instead of
            // being stretched.
            palette.setBrush(QPalette::Window, QBrush(picture));
            target->setPalette(palette);
            target->setAutoFillBackground(true);
        } else
            return false;
        return true;
    }
    if (is("FontName") || is("FontSize") || is("FontBold") || is("FontItalic") || is("FontUnderline")) {
        // Starts from the widget's present font, so separate settings add up: a FontSize after a
        // FontName keeps the new family.
        QFont font = target->font();
        if (is("FontName")) {
            font.setFamily(value.toString());
        } else if (is("FontSize")) {
            bool ok = false;
            const double size = value.toString().toDouble(&ok);
            // Sizes are in points and must lie above 0 and at most at 200.
            if (!ok || size <= 0 || size > 200)
                return false;
            font.setPointSizeF(size);
        } else {
            bool flag = false;
            if (!boolOf(value.toString(), flag))
                return false;
            if (is("FontBold"))
                font.setBold(flag);
            else if (is("FontItalic"))
                font.setItalic(flag);
            else
                font.setUnderline(flag);
        }
        target->setFont(font);
        return true;
    }
    if (is("Left") || is("Top") || is("Width") || is("Height")) {
        int pixels = 0;
        if (!pixelsOf(value, pixels))
            return false;
        QWidget* placed = isWindow && target->parentWidget() ? target->parentWidget() : target;
        // Left and Top may be negative, which puts the widget partly out of view. Width and Height
        // may not, and are refused before anything is resized.
        if (is("Left"))
            placed->move(pixels, placed->y());
        else if (is("Top"))
            placed->move(placed->x(), pixels);
        else if (pixels < 0)
            return false;
        else if (is("Width"))
            placed->resize(pixels, placed->height());
        else
            placed->resize(placed->width(), pixels);
        return true;
    }
    return false;
}

// Methods get their arguments as the text from the file; the setting's type code plays no part, so
// each branch converts what it needs.
bool callThemeMethod(QWidget* target, const QString& name, const QStringList& arguments)
{
    const auto is
        = [&name](const char* candidate) { return name.compare(QLatin1String(candidate), Qt::CaseInsensitive) == 0; };
    if (is("Refresh")) {
        target->update();
        return true;
    }
    if (is("ZOrder")) {
        // Starts at 0 so that ZOrder without an argument raises the widget; any other number
        // lowers it.
        qint64 position = 0;
        if (!arguments.isEmpty() && !numberOf(arguments[0], position))
            return false;
        if (position == 0)
            target->raise();
        else
            target->lower();
        return true;
    }
    if (is("Move")) {
        QWidget* placed
            = (target->isWindow() || qobject_cast<QMdiSubWindow*>(target->parentWidget())) && target->parentWidget()
            ? target->parentWidget()
            : target;
        // The arguments are converted before anything moves, so one unreadable number leaves the
        // widget where it was.
        QList<int> pixels;
        for (const QString& argument : arguments) {
            int value = 0;
            if (!pixelsOf(argument, value))
                return false;
            pixels.append(value);
        }
        if (pixels.isEmpty())
            return false;
        // "1500" and "750" move to 100, 50. A missing top keeps the present one, and a negative
        // width is ignored. ApplyThemeParam lets at most three values through, so there is no
        // height to handle.
        placed->move(pixels[0], pixels.size() > 1 ? pixels[1] : placed->y());
        if (pixels.size() > 2 && pixels[2] >= 0)
            placed->resize(pixels[2], placed->height());
        return true;
    }
    return false;
}

// The windows a theme can address: top-level widgets and the windows inside MDI sub-windows.
QList<QWidget*> themeWindows()
{
    QList<QWidget*> windows;
    for (QWidget* top : QApplication::topLevelWidgets()) {
        windows.append(top);
        for (QMdiSubWindow* sub : top->findChildren<QMdiSubWindow*>()) {
            // The sub-window comes before the widget inside it, so when both have the same object
            // name, findTarget takes the sub-window.
            windows.append(sub);
            if (sub->widget())
                windows.append(sub->widget());
        }
    }
    return windows;
}

QWidget* findTarget(const ThemeEntry& entry)
{
    QWidget* window = nullptr;
    // The first window with the name is used and the search stops there, so a second open window
    // of the same name is not themed by this entry.
    for (QWidget* candidate : themeWindows())
        if (candidate->objectName().compare(entry.FormId, Qt::CaseInsensitive) == 0) {
            window = candidate;
            break;
        }
    if (!window || entry.ControlId.isEmpty())
        return window;
    for (QWidget* control : window->findChildren<QWidget*>()) {
        // Name and index must both match. The two lblCap labels of the package manager window
        // carry 0 and 1, so an entry for lblCap without an index finds neither. A property that is
        // no number counts as -1.
        const QVariant indexProperty = control->property("index");
        bool ok = false;
        int index = indexProperty.isValid() ? indexProperty.toInt(&ok) : -1;
        if (indexProperty.isValid() && !ok)
            index = -1;
        if (control->objectName().compare(entry.ControlId, Qt::CaseInsensitive) == 0 && index == entry.Index)
            return control;
    }
    return nullptr;
}

} // namespace

qint32 ThemeTypeCode(const QString& typeName)
{
    // The position decides the code: "CBool" is 1 and "LongColor" is 9. ApplyThemeParam switches
    // on these numbers, so a new name belongs at the end, with the loop's bound raised to match.
    static const char* const names[]
        = { "CBool", "Integer", "Long", "String", "Double", "Picture", "RGBColor", "StrColor", "LongColor" };
    for (int i = 0; i < 9; ++i)
        if (typeName.compare(QLatin1String(names[i]), Qt::CaseInsensitive) == 0)
            return i + 1;
    return 0;
}

// "255,128,0" gives 255 + 128 * 256 = 33023. Fewer than three parts, or one that is no number,
// gives 0, which is black and cannot be told from a real "0,0,0". Parts after the third are
// ignored.
qint32 RgbColorNumber(const QString& text)
{
    const QStringList parts = text.split(u',');
    if (parts.size() < 3)
        return 0;
    qint32 colour = 0;
    for (int i = 0; i < 3; ++i) {
        bool ok = false;
        const double value = parts[i].trimmed().toDouble(&ok);
        if (!ok || parts[i].trimmed().isEmpty())
            return 0;
        // Clamped to 0..255 and otherwise rounded to the nearest whole number, so that no part
        // spills into the next byte.
        const qint32 part = value > 255 ? 255 : value < 0 ? 0 : qint32(value + 0.5);
        colour += part << (8 * i);
    }
    return colour;
}

qint32 HexColorNumber(const QString& text)
{
    bool ok = false;
    // The first two characters are dropped unread as the prefix: both "&HFF" and "0xFF" give 255.
    const quint64 value = text.mid(2).trimmed().toULongLong(&ok, 16);
    if (!ok || value > 0xFFFFFFFFULL)
        return 0;
    // Goes through 32 unsigned bits, so "&H80000005" turns into -2147483643, which colourOfNumber
    // takes as a system colour.
    return qint32(quint32(value));
}

QPixmap LoadThemePicture(const QString& themePath, const QString& relativePath)
{
    QString path = relativePath;
    // Done before the tests: the split below looks only for "/", and a ".." between backslashes
    // would otherwise go unnoticed.
    path.replace(u'\\', u'/');
    if (path.isEmpty() || path.startsWith(u'/') || path.contains(u':'))
        return {};
    for (const QString& part : path.split(u'/'))
        if (part == QLatin1String(".."))
            return {};
    // The two are simply joined, so themePath must end in "/", as Initialize makes it.
    const QString file = themePath + path;
    if (!QFileInfo(file).isFile())
        return {};
    return QPixmap(file);
}

// Answers false without a readable file, without an id, or when a picture it names cannot be
// loaded. Members set up to that point keep their new values, so the object should be used only
// after true.
bool cTheme::Initialize(const QString& strConfigFile)
{
    if (!QFileInfo(strConfigFile).isFile())
        return false;
    QDomDocument document;
    if (!loadDocument(strConfigFile, document))
        return false;
    const QDomElement root = document.documentElement();
    ID = attributeOf(root, "id");
    ConfigFile = strConfigFile;
    ThemePath = QFileInfo(strConfigFile).absolutePath() + u'/';
    if (ID.isEmpty())
        return false;
    Name = attributeOf(root, "name");
    Description = attributeOf(root, "description");
    Version = attributeOf(root, "version");
    // A picture attribute that is absent or empty is no error and leaves a null pixmap. The reset
    // also removes a picture left from an earlier call.
    for (const auto& [attribute, picture] : { std::pair { "icon", &DemoIcon }, std::pair { "pic", &DemoPic } }) {
        const QString relative = attributeOf(root, attribute);
        *picture = QPixmap();
        if (relative.isEmpty())
            continue;
        *picture = LoadThemePicture(ThemePath, relative);
        if (picture->isNull())
            return false;
    }
    UpgradeURL = attributeOf(root, "url");
    return true;
}

// False means that readIndex met an index it could not read; entries gathered before it stay in
// the list. A file that cannot be loaded gives true with no entries, so applying it changes
// nothing.
bool cTheme::LoadTheme()
{
    m_entries.clear();
    QDomDocument document;
    if (!loadDocument(ConfigFile, document))
        return true;
    try {
        const QDomElement root = document.documentElement();
        for (QDomNode node = root.firstChild(); !node.isNull(); node = node.nextSibling())
            if (named(node, "Form"))
                readForm(m_entries, node.toElement());
    } catch (const ThemeReadError&) {
        return false;
    }
    return true;
}

bool ApplyThemeParam(QWidget* target, const ThemeParam& param, const QString& themePath)
{
    // At most three values are accepted, for methods as for properties; a property then needs
    // exactly one.
    if (param.Values.size() >= 4 || param.Name.isEmpty())
        return false;
    if (param.Kind == 2)
        return callThemeMethod(target, param.Name, param.Values);
    if (param.Kind != 1 || param.Values.isEmpty())
        return false;
    // No property a theme may set takes index arguments.
    if (param.Values.size() > 1)
        return false;
    const QString& text = param.Values.first();
    QVariant value;
    switch (param.TypeCode) {
    case 1:
    case 2:
    case 3:
    case 4:
    case 5:
    case 9:
        // These codes keep the text as it stands: setThemeProperty converts it by the property it
        // is meant for, so "1500" for Width becomes 100 pixels whichever of them was given.
        value = text;
        break;
    case 6: {
        const QPixmap picture = LoadThemePicture(themePath, text);
        if (picture.isNull())
            return false;
        value = picture;
        break;
    }
    case 7:
        // The value becomes an integer variant, which numberOf takes without parsing; so does the
        // one from HexColorNumber.
        value = RgbColorNumber(text);
        break;
    case 8:
        value = HexColorNumber(text);
        break;
    default:
        // Code 0 ends here, the answer of ThemeTypeCode for a name it does not know.
        return false;
    }
    return setThemeProperty(target, param.Name, value);
}

bool cTheme::ApplyTheme()
{
    // Works on a copy, so that a change to m_entries while widgets react to their new settings
    // cannot disturb the loop.
    const QList<ThemeEntry> entries = m_entries;
    for (const ThemeEntry& entry : entries) {
        QWidget* target = findTarget(entry);
        // Widgets are looked up afresh on each call, and an entry without one is skipped. A window
        // opened later gets its theme only from another call.
        if (!target)
            continue;
        // The three groups run one after the other for an entry before the next entry starts. A
        // setting that fails is passed over, and where two set the same property the later one
        // stays.
        for (const QList<ThemeParam>* list : { &entry.BeforeParams, &entry.ApplyParams, &entry.AfterParams })
            for (const ThemeParam& param : *list)
                ApplyThemeParam(target, param, ThemePath);
    }
    return true;
}
