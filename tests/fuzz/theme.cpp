// theme.xml, the definition of a theme as packages from anywhere bring it: its header read as the
// theme manager reads it, its settings read and carried out on a small window with an MDI child, as
// the main window applies a theme. A theme changes the look only: no widget appears, goes, changes
// its name or its enabled or visible state; captions stay plain text; every picture comes from inside
// the theme's folder.
#include "FuzzSupport.h"

#include "addins/cTheme.h"

#include <QDir>
#include <QFileInfo>
#include <QGroupBox>
#include <QImage>
#include <QLabel>
#include <QLineEdit>
#include <QMdiArea>
#include <QMdiSubWindow>
#include <QPushButton>
#include <QVBoxLayout>

#include <memory>

namespace {

// The main window stand-in: what a theme may address by name, with two controls of an index array.
std::unique_ptr<QWidget> makeWindow()
{
    auto window = std::make_unique<QWidget>();
    window->setObjectName(QStringLiteral("frmMain"));
    auto* layout = new QVBoxLayout(window.get());
    auto* caption = new QLabel(QStringLiteral("标题"));
    caption->setObjectName(QStringLiteral("lblCaption"));
    layout->addWidget(caption);
    auto* box = new QGroupBox(QStringLiteral("框"));
    box->setObjectName(QStringLiteral("fraBox"));
    layout->addWidget(box);
    auto* text = new QLineEdit;
    text->setObjectName(QStringLiteral("txtName"));
    layout->addWidget(text);
    for (int i = 0; i < 2; ++i) {
        auto* button = new QPushButton(QStringLiteral("按钮"));
        button->setObjectName(QStringLiteral("cmdTool"));
        button->setProperty("index", i);
        layout->addWidget(button);
    }
    auto* disabled = new QPushButton(QStringLiteral("停用"));
    disabled->setObjectName(QStringLiteral("cmdOff"));
    disabled->setEnabled(false);
    layout->addWidget(disabled);
    auto* area = new QMdiArea;
    area->setObjectName(QStringLiteral("mdiMain"));
    layout->addWidget(area);
    auto* child = new QWidget;
    child->setObjectName(QStringLiteral("frmChild"));
    auto* childLabel = new QLabel(QStringLiteral("子窗口"), child);
    childLabel->setObjectName(QStringLiteral("lblChild"));
    area->addSubWindow(child)->setObjectName(QStringLiteral("subChild"));
    window->resize(400, 300);
    return window;
}

struct WidgetState
{
    QWidget* widget;
    QString name;
    bool enabled;
    bool hidden;
    bool operator==(const WidgetState&) const = default;
};

QList<WidgetState> stateOf(QWidget* window)
{
    QList<WidgetState> states { { window, window->objectName(), window->isEnabled(), window->isHidden() } };
    // The widgets of the window, not the scroll bars and corner pieces the MDI area shows as needed.
    for (QWidget* w : window->findChildren<QWidget*>())
        if (!w->objectName().isEmpty() && !w->objectName().startsWith(QLatin1String("qt_")))
            states.append({ w, w->objectName(), w->isEnabled(), w->isHidden() });
    return states;
}

bool insideTheme(const QString& themePath, const QString& relative)
{
    const QString folder = QFileInfo(themePath).canonicalFilePath();
    const QString file = QFileInfo(themePath + QString(relative).replace(u'\\', u'/')).canonicalFilePath();
    return !folder.isEmpty() && file.startsWith(folder + u'/');
}

void checkPictures(const cTheme& theme)
{
    for (const ThemeEntry& entry : theme.Entries())
        for (const QList<ThemeParam>* list : { &entry.BeforeParams, &entry.ApplyParams, &entry.AfterParams })
            for (const ThemeParam& param : *list)
                for (const QString& value : param.Values)
                    if (!LoadThemePicture(theme.ThemePath, value).isNull())
                        FUZZ_CHECK(
                            insideTheme(theme.ThemePath, value), QStringLiteral("a picture from outside: ") + value);
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    fuzz::FreshFolder(QStringLiteral("themes"));
    const QString folder = fuzz::FreshFolder(QStringLiteral("themes/qzui.ostrel.sys.fuzz.1"));
    const QString file = fuzz::WriteFile(
        QStringLiteral("themes/qzui.ostrel.sys.fuzz.1/theme.xml"), QByteArrayView(data, qsizetype(size)));
    QDir().mkpath(folder + QStringLiteral("/pics"));
    QImage(2, 2, QImage::Format_RGB32).save(folder + QStringLiteral("/pics/back.png"));
    QImage(2, 2, QImage::Format_RGB32).save(fuzz::ProgramFolder() + QStringLiteral("/themes/outside.png"));

    cTheme theme;
    const bool header = theme.Initialize(file);
    if (header)
        FUZZ_CHECK(!theme.ID.isEmpty() && theme.ThemePath == folder + u'/', theme.ThemePath);
    theme.ConfigFile = file;
    theme.ThemePath = folder + u'/';
    theme.LoadTheme();
    checkPictures(theme);

    const std::unique_ptr<QWidget> window = makeWindow();
    const QList<WidgetState> before = stateOf(window.get());
    QStringList captionsBefore;
    for (QLabel* label : window->findChildren<QLabel*>())
        captionsBefore.append(label->text());
    theme.ApplyTheme();
    FUZZ_CHECK(stateOf(window.get()) == before, QStringLiteral("a theme changed more than the look"));
    const QList<QLabel*> labels = window->findChildren<QLabel*>();
    for (qsizetype i = 0; i < labels.size(); ++i)
        if (labels[i]->text() != captionsBefore.value(i))
            FUZZ_CHECK(labels[i]->textFormat() == Qt::PlainText, QStringLiteral("a caption shown as markup"));
    fuzz::TakeMessages();
    return 0;
}
