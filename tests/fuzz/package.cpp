// Add-in packages (.qpz) and theme packages (.qtz) as the operator installs them: the input is the
// package, chosen in the add-in manager and in the theme manager and confirmed. Beside it stand an
// installed add-in and an installed theme. A package refused whole writes nothing; one accepted leaves
// exactly the folders of the add-ins or themes it added, each of a new name, holding exactly the files
// the package holds below them with the bytes it holds (read here with libzip itself); nothing
// installed before changes, and nothing is written anywhere else in the program folder: the registry
// stays as it was and the logs only grow. A package holding two files whose names differ only in
// letter case is never installed.
#include "FuzzSupport.h"
#include "ZipFuzzing.h"

#include "addins/cAddinsCollection.h"
#include "addins/cThemesCollection.h"
#include "addins/frmAddinManager.h"
#include "addins/frmThemeManager.h"
#include "shell/AddinFramework.h"

#include <zip.h>

#include <QAction>
#include <QDir>
#include <QFileInfo>
#include <QSet>

namespace {

const QByteArray kPresentAddin = R"(<addin id="present" name="已装插件" version="1.0"/>)";
const QByteArray kPresentTheme = R"(<theme id="present" name="已装主题" version="1.0"/>)";

// Every file below a folder with its bytes, so a change of any of them shows.
QStringList contentsBelow(const QString& folder)
{
    QStringList out;
    for (const QString& relative : fuzz::TreeBelow(folder)) {
        const QString path = folder + u'/' + relative;
        out.append(relative + u' ' + QString::fromLatin1(fuzz::ReadFile(path).toHex()));
    }
    return out;
}

QStringList topFolders(const QString& folder)
{
    QStringList names = QDir(folder).entryList(QDir::AllEntries | QDir::Hidden | QDir::System | QDir::NoDotAndDotDot);
    names.sort();
    return names;
}

// The top folders the installed items of a kind live in, but the one installed before.
template <typename Item>
QStringList foldersOf(const QList<std::shared_ptr<Item>>& items, QString (*folderOf)(const Item&))
{
    QStringList names;
    for (const auto& item : items) {
        const QString name = QFileInfo(folderOf(*item)).fileName();
        if (name != QLatin1String("present") && name != QLatin1String("qzui.ostrel.sys.present.1"))
            names.append(name);
    }
    names.sort();
    return names;
}

QString addinFolder(const cAddin& addin)
{
    return addin.AddinPath;
}

QString themeFolder(const cTheme& theme)
{
    return QDir::cleanPath(theme.ThemePath);
}

frmAddinManager& addinManager()
{
    static frmAddinManager* window = new frmAddinManager();
    return *window;
}

frmThemeManager& themeManager()
{
    static frmThemeManager* window = new frmThemeManager();
    return *window;
}

// The program folder but for the two folders a package may add to, each file with its bytes; the
// logs apart, as they may grow.
QStringList elsewhere()
{
    QStringList tree;
    for (const QString& relative : fuzz::TreeBelow(fuzz::ProgramFolder())) {
        if (relative.startsWith(QLatin1String("addins")) || relative.startsWith(QLatin1String("themes"))
            || relative.startsWith(QLatin1String("LOG/")))
            continue;
        tree << relative + u' ' + QString::fromLatin1(fuzz::ReadFile(fuzz::ProgramFolder() + u'/' + relative).toHex());
    }
    return tree;
}

// The logs, each file with its bytes.
QMap<QString, QByteArray> logs()
{
    QMap<QString, QByteArray> files;
    const QString folder = fuzz::ProgramFolder() + QStringLiteral("/LOG");
    for (const QString& relative : fuzz::TreeBelow(folder))
        files.insert(relative, fuzz::ReadFile(folder + u'/' + relative));
    return files;
}

void checkLogsOnlyGrew(const QMap<QString, QByteArray>& before)
{
    const QMap<QString, QByteArray> after = logs();
    for (auto it = before.cbegin(); it != before.cend(); ++it)
        FUZZ_CHECK(after.value(it.key()).startsWith(it.value()), QStringLiteral("a log changed: ") + it.key());
}

// The files of the package, "\\" as "/", with their bytes, read with libzip alone; empty (and known
// false) when a name is not plain ASCII, whose reading is the unpacker's to choose, or an entry
// cannot be read.
struct PackageFiles
{
    bool known = false;
    QMap<QString, QByteArray> files;
};

PackageFiles packageFiles(QByteArrayView bytes)
{
    PackageFiles result;
    zip_error_t error;
    zip_error_init(&error);
    zip_source_t* source = zip_source_buffer_create(bytes.data(), zip_uint64_t(bytes.size()), 0, &error);
    zip_t* archive = source ? zip_open_from_source(source, ZIP_RDONLY, &error) : nullptr;
    zip_error_fini(&error);
    if (!archive) {
        if (source)
            zip_source_free(source);
        return result;
    }
    result.known = true;
    const zip_int64_t count = zip_get_num_entries(archive, 0);
    for (zip_int64_t i = 0; i < count && result.known; ++i) {
        const char* raw = zip_get_name(archive, zip_uint64_t(i), ZIP_FL_ENC_RAW);
        zip_stat_t stat;
        zip_stat_init(&stat);
        if (!raw || zip_stat_index(archive, zip_uint64_t(i), 0, &stat) != 0 || stat.size > (zip_uint64_t(1) << 20)) {
            result.known = false;
            break;
        }
        const QByteArray name(raw);
        for (const char c : name)
            if (c < 0x20 || c > 0x7E)
                result.known = false;
        if (!result.known || name.endsWith('/') || name.endsWith('\\'))
            continue;
        QByteArray data(qsizetype(stat.size), '\0');
        zip_file_t* file = zip_fopen_index(archive, zip_uint64_t(i), 0);
        const bool read = file && zip_fread(file, data.data(), stat.size) == zip_int64_t(stat.size);
        if (file)
            zip_fclose(file);
        if (!read) {
            result.known = false;
            break;
        }
        result.files.insert(QString::fromLatin1(name).replace(u'\\', u'/'), data);
    }
    zip_discard(archive);
    return result;
}

// Two paths of files that a disk which ignores letter case takes for one file; empty when none are.
QString sameButForCase(const QStringList& paths)
{
    for (qsizetype i = 0; i < paths.size(); ++i)
        for (qsizetype j = i + 1; j < paths.size(); ++j)
            if (paths[i].compare(paths[j], Qt::CaseInsensitive) == 0)
                return paths[i] + QStringLiteral(" and ") + paths[j];
    return {};
}

// Each folder a package added holds exactly what the package holds below it, and never two files whose
// names differ only in letter case: installed on a disk that ignores case, one would be written over
// the other, which one depending on their order.
void checkAddedFolders(
    const QString& kind, const QString& folder, const QStringList& added, const PackageFiles& package)
{
    if (!package.known)
        return;
    for (const QString& top : added) {
        QMap<QString, QByteArray> expected;
        for (auto it = package.files.cbegin(); it != package.files.cend(); ++it)
            if (it.key().startsWith(top + u'/'))
                expected.insert(it.key(), it.value());
        const QString twins = sameButForCase(expected.keys());
        FUZZ_CHECK(twins.isEmpty(), kind + QStringLiteral(": installed with the files ") + twins);
        QMap<QString, QByteArray> written;
        for (const QString& relative : fuzz::TreeBelow(folder + u'/' + top)) {
            const QString path = folder + u'/' + top + u'/' + relative;
            if (QFileInfo(path).isFile())
                written.insert(top + u'/' + relative, fuzz::ReadFile(path));
        }
        FUZZ_CHECK(written == expected,
            kind
                + QStringLiteral(": %1 holds %2 files, the package %3 below it")
                      .arg(top)
                      .arg(written.size())
                      .arg(expected.size()));
    }
}

template <typename Item>
void checkInstall(const QString& kind, const QString& folder, const QStringList& presentBefore, const QString& present,
    const QList<std::shared_ptr<Item>>& installed, QString (*folderOf)(const Item&), const PackageFiles& package)
{
    FUZZ_CHECK(
        contentsBelow(folder + u'/' + present) == presentBefore, kind + QStringLiteral(": the installed one changed"));
    QStringList added = topFolders(folder);
    added.removeOne(present);
    const QStringList expected = foldersOf(installed, folderOf);
    FUZZ_CHECK(added == expected,
        kind + QStringLiteral(": folders left %1, items added in %2").arg(added.join(u' '), expected.join(u' ')));
    checkAddedFolders(kind, folder, added, package);
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    static const QString package = fuzz::WriteFile(QStringLiteral("TMP/package.qpz"), QByteArrayView());
    const QByteArrayView bytes(data, qsizetype(size));
    fuzz::RewriteFile(package, bytes);
    if (fuzz::UnpacksTooSlowly(package))
        return 0;
    const PackageFiles files = packageFiles(bytes);
    const QString addins = fuzz::FreshFolder(QStringLiteral("addins"));
    const QString themes = fuzz::FreshFolder(QStringLiteral("themes"));
    fuzz::WriteFile(QStringLiteral("addins/present/addin.xml"), kPresentAddin);
    fuzz::WriteFile(QStringLiteral("themes/qzui.ostrel.sys.present.1/theme.xml"), kPresentTheme);
    gAddins.ConfigFile = QStringLiteral("addin.xml");
    gAddins.LoadAddins(addins);
    gThemes.Module = kThemeModule;
    gThemes.ConfigFile = QStringLiteral("theme.xml");
    gThemes.LoadThemes(themes);
    const QStringList presentAddin = contentsBelow(addins + QStringLiteral("/present"));
    const QStringList presentTheme = contentsBelow(themes + QStringLiteral("/qzui.ostrel.sys.present.1"));
    const QStringList outside = elsewhere();
    const QMap<QString, QByteArray> logsBefore = logs();

    fuzz::AnswerFileBoxesWith(package);
    addinManager().button(QStringLiteral("Install"))->trigger();
    checkInstall(QStringLiteral("add-in package"), addins, presentAddin, QStringLiteral("present"), gAddins.Addins(),
        addinFolder, files);
    themeManager().button(QStringLiteral("Install"))->trigger();
    checkInstall(QStringLiteral("theme package"), themes, presentTheme, QStringLiteral("qzui.ostrel.sys.present.1"),
        gThemes.Themes(), themeFolder, files);
    FUZZ_CHECK(elsewhere() == outside, QStringLiteral("a package wrote outside the add-ins and themes folders"));
    checkLogsOnlyGrew(logsBefore);

    gAddins.Clear();
    gThemes.Clear();
    fuzz::TakeMessages();
    return 0;
}
