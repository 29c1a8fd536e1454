/*
 * Reads the type library that a Qt plugin carries in its metadata, enters or removes it and its
 * classes in the registry, and creates objects through those entries. Registration and
 * unregistration both build their key paths with the same small helpers, so the two sides stay in
 * step. Object creation goes from program id to class GUID to library file, then reads that file's
 * metadata again and loads the plugin only once the checks have passed. Registry failures arrive
 * as RegistryError and are turned into return values by the public functions. The one state kept
 * between calls is the table of plugin loaders.
 */
#include "platform/components/Components.h"

#include "platform/registry/cRegistry.h"

#include <QFileInfo>
#include <QHash>
#include <QJsonArray>
#include <QJsonObject>
#include <QPluginLoader>

namespace {

const QString kCategory = QStringLiteral("{40FC6ED5-2438-11CF-A3DB-080036F12502}");

void setWhy(QString* why, const QString& text)
{
    if (why)
        *why = text;
}

// The version key of a type library: major and minor in lower-case hexadecimal.
QString typeLibVersionKey(const TypeLibrary& library)
{
    // Major 1 and minor 10 give a key ending in "\1.a", whereas the VERSION entry of a class is
    // written in decimal.
    return QStringLiteral("TypeLib\\") + library.guid + u'\\' + QString::number(library.major, 16) + u'.'
        + QString::number(library.minor, 16);
}

QString programId(const TypeLibrary& library, const TypeLibClass& cls)
{
    return library.name + u'.' + cls.name;
}

QString clsidKey(const TypeLibClass& cls, const QString& below = QString())
{
    return QStringLiteral("CLSID\\") + cls.guid + below;
}

cRegistry classesRoot()
{
    cRegistry registry;
    registry.setClassKey(cRegistry::HKEY_CLASSES_ROOT);
    return registry;
}

// Sets all four fields before CreateKey, because callers reuse one cRegistry for many writes and a
// field left out would carry over from the previous write.
void writeText(cRegistry& registry, const QString& section, const QString& valueName, const QString& value)
{
    registry.setSectionKey(section);
    registry.setValueKey(valueName);
    registry.setValueType(cRegistry::REG_SZ);
    registry.setValue(value);
    registry.CreateKey();
}

void deleteKey(cRegistry& registry, const QString& section)
{
    registry.setSectionKey(section);
    registry.DeleteKey();
}

// The system's type-library registration, as far as this program reads it: the version key holds
// the description.
void registerTypeLib(const TypeLibrary& library)
{
    cRegistry registry = classesRoot();
    writeText(registry, typeLibVersionKey(library), QString(), library.description);
}

// Removes this version's key, then the GUID key above it only when no other version is left below.
// With 1.0 and 2.0 entered, removing 1.0 leaves a count of 1 and the GUID key stays.
void unregisterTypeLib(const TypeLibrary& library)
{
    cRegistry registry = classesRoot();
    deleteKey(registry, typeLibVersionKey(library));
    registry.setSectionKey(QStringLiteral("TypeLib\\") + library.guid);
    QStringList versions;
    int count = 0;
    registry.EnumerateSections(versions, count);
    // A count of 0 does not by itself show that the key is there, so its existence is asked before
    // it is deleted.
    if (count == 0 && registry.KeyExists())
        registry.DeleteKey();
}

// Links the class both ways: the program id leads to the GUID, and the GUID to the program id and
// the library file. The program id entries come last, so a first registration that fails among the
// CLSID keys leaves no program id pointing at an unfinished class.
void registerClass(const TypeLibrary& library, const TypeLibClass& cls)
{
    const QString p = programId(library, cls);
    cRegistry registry = classesRoot();
    writeText(registry, clsidKey(cls), QString(), p);
    writeText(registry, clsidKey(cls, QStringLiteral("\\Implemented Categories")), QString(), QString());
    writeText(registry, clsidKey(cls, QStringLiteral("\\Implemented Categories\\") + kCategory), QString(), QString());
    writeText(registry, clsidKey(cls, QStringLiteral("\\InprocServer32")), QString(), library.file);
    writeText(registry, clsidKey(cls, QStringLiteral("\\InprocServer32")), QStringLiteral("ThreadingModel"),
        QStringLiteral("Apartment"));
    writeText(registry, clsidKey(cls, QStringLiteral("\\ProgID")), QString(), p);
    writeText(registry, clsidKey(cls, QStringLiteral("\\Programmable")), QString(), QString());
    writeText(registry, clsidKey(cls, QStringLiteral("\\TypeLib")), QString(), library.guid);
    writeText(registry, clsidKey(cls, QStringLiteral("\\VERSION")), QString(),
        QString::number(cls.major) + u'.' + QString::number(cls.minor));
    writeText(registry, p, QString(), p);
    writeText(registry, p + QStringLiteral("\\Clsid"), QString(), cls.guid);
}

// Undoes registerClass in exactly the reverse order, so subkeys go before the key that holds them.
// A key added to registerClass needs its deletion here, ahead of its parent's.
void unregisterClass(const TypeLibrary& library, const TypeLibClass& cls)
{
    const QString p = programId(library, cls);
    cRegistry registry = classesRoot();
    deleteKey(registry, p + QStringLiteral("\\Clsid"));
    deleteKey(registry, p);
    deleteKey(registry, clsidKey(cls, QStringLiteral("\\VERSION")));
    deleteKey(registry, clsidKey(cls, QStringLiteral("\\TypeLib")));
    deleteKey(registry, clsidKey(cls, QStringLiteral("\\Programmable")));
    deleteKey(registry, clsidKey(cls, QStringLiteral("\\ProgID")));
    registry.setSectionKey(clsidKey(cls, QStringLiteral("\\InprocServer32")));
    registry.setValueKey(QStringLiteral("ThreadingModel"));
    registry.DeleteValue();
    registry.DeleteKey();
    deleteKey(registry, clsidKey(cls, QStringLiteral("\\Implemented Categories\\") + kCategory));
    deleteKey(registry, clsidKey(cls, QStringLiteral("\\Implemented Categories")));
    deleteKey(registry, clsidKey(cls));
}

// Can throw RegistryError, so callers wrap it in a try block.
QString registeredText(const QString& section)
{
    cRegistry registry = classesRoot();
    registry.setSectionKey(section);
    registry.setValueType(cRegistry::REG_SZ);
    return registry.Value().toString();
}

// The loaders of the component libraries in use, by file; a library stays loaded for the run, as
// its objects may live until the program ends.
QPluginLoader* loaderFor(const QString& file)
{
    static QHash<QString, QPluginLoader*> loaders;
    // The reference points into the hash, so assigning the new loader below also stores it for
    // later calls.
    QPluginLoader*& loader = loaders[file];
    if (!loader)
        loader = new QPluginLoader(file);
    return loader;
}

} // namespace

bool ReadTypeLibrary(const QString& path, TypeLibrary& library, QString* why)
{
    const QFileInfo info(path);
    if (!info.isFile()) {
        setWhy(why, QStringLiteral("没有文件：") + path);
        return false;
    }
    // The absolute path ends up in the registry, where a relative one would depend on the working
    // directory of whichever process reads it.
    const QString file = info.absoluteFilePath();
    return TypeLibraryFromMetaData(QPluginLoader(file).metaData(), file, library, why);
}

bool TypeLibraryFromMetaData(const QJsonObject& meta, const QString& file, TypeLibrary& library, QString* why)
{
    // A missing level yields an empty object, so the single check below also covers files that are
    // not plugins.
    const QJsonObject typelib
        = meta.value(QStringLiteral("MetaData")).toObject().value(QStringLiteral("typelib")).toObject();
    if (meta.value(QStringLiteral("IID")).toString() != QLatin1String(OSTREL_COMPONENT_FACTORY_IID) || typelib.isEmpty()
        || typelib.value(QStringLiteral("guid")).toString().isEmpty()
        || typelib.value(QStringLiteral("name")).toString().isEmpty()) {
        setWhy(why, QStringLiteral("文件不是组件库：") + file);
        return false;
    }
    // Clears what an earlier call left, since the classes below are appended. From here on a false
    // return can leave the library partly filled, so callers use it only after true.
    library = TypeLibrary {};
    library.guid = typelib.value(QStringLiteral("guid")).toString();
    library.name = typelib.value(QStringLiteral("name")).toString();
    library.major = typelib.value(QStringLiteral("major")).toInt();
    library.minor = typelib.value(QStringLiteral("minor")).toInt();
    library.description = typelib.value(QStringLiteral("description")).toString();
    library.file = file;
    for (const QJsonValue& item : typelib.value(QStringLiteral("classes")).toArray()) {
        const QJsonObject cls = item.toObject();
        TypeLibClass entry { cls.value(QStringLiteral("name")).toString(), cls.value(QStringLiteral("guid")).toString(),
            cls.value(QStringLiteral("major")).toInt(), cls.value(QStringLiteral("minor")).toInt() };
        // A class without a name or GUID could only write keys under the library's own names.
        if (entry.name.isEmpty() || entry.guid.isEmpty() || entry.name.contains(u'\\') || entry.guid.contains(u'\\')) {
            setWhy(why, QStringLiteral("组件库的类型库不完整：") + file);
            return false;
        }
        // A class listed twice would be registered once, and unregistering would find the keys of its
        // second listing gone and stop there, leaving the library registered for good.
        for (const TypeLibClass& earlier : std::as_const(library.classes)) {
            // Case is ignored because registry key names ignore it: "Connect" and "CONNECT" would
            // share one program id key.
            if (earlier.name.compare(entry.name, Qt::CaseInsensitive) == 0
                || earlier.guid.compare(entry.guid, Qt::CaseInsensitive) == 0) {
                setWhy(why, QStringLiteral("组件库的类型库重复列出类%1：").arg(entry.name) + file);
                return false;
            }
        }
        library.classes.append(entry);
    }
    // A backslash separates registry keys, so one inside the GUID or name would move the entries
    // to a different level.
    if (library.guid.contains(u'\\') || library.name.contains(u'\\')) {
        setWhy(why, QStringLiteral("组件库的类型库不完整：") + file);
        return false;
    }
    return true;
}

short IsTypeLibRegistered(const QString& path)
{
    TypeLibrary library;
    if (!ReadTypeLibrary(path, library))
        return -1;
    try {
        // Compares the stored description instead of merely looking for the key, so the same
        // version entered with another description counts as not registered.
        return registeredText(typeLibVersionKey(library)) == library.description ? 1 : 0;
    } catch (const RegistryError&) {
        return -1;
    }
}

short RegisterComServer(const QString& path, bool doRegister)
{
    TypeLibrary library;
    if (!ReadTypeLibrary(path, library))
        return 0;
    return RegisterTypeLibrary(library, doRegister);
}

// Success is -1 and failure 0, the other way round from IsTypeLibRegistered, where -1 means the
// check failed. Classes are removed before the type library, the reverse of how they were entered.
short RegisterTypeLibrary(const TypeLibrary& library, bool doRegister)
{
    try {
        if (doRegister) {
            registerTypeLib(library);
            for (const TypeLibClass& cls : library.classes)
                registerClass(library, cls);
        } else {
            for (const TypeLibClass& cls : library.classes)
                unregisterClass(library, cls);
            unregisterTypeLib(library);
        }
    } catch (const RegistryError&) {
        return 0;
    }
    return -1;
}

std::shared_ptr<ComponentObject> CreateComponent(const QString& programId, const QString& expectedFile, QString* why)
{
    if (programId.isEmpty() || programId.contains(u'\\')) {
        setWhy(why, QStringLiteral("类名无效：") + programId);
        return nullptr;
    }
    QString clsid;
    QString file;
    // A registry error leaves the file empty, so it is reported below as a class that is not
    // registered.
    try {
        clsid = registeredText(programId + QStringLiteral("\\Clsid"));
        if (!clsid.isEmpty() && !clsid.contains(u'\\'))
            file = registeredText(QStringLiteral("CLSID\\") + clsid + QStringLiteral("\\InprocServer32"));
    } catch (const RegistryError&) {
    }
    if (file.isEmpty()) {
        setWhy(why, QStringLiteral("类没有注册：") + programId);
        return nullptr;
    }
    TypeLibrary library;
    if (!ReadTypeLibrary(file, library, why))
        return nullptr;
    // Canonical paths make links and different spellings of one file compare equal. An expected
    // file that does not exist gives an empty path and is refused.
    if (!expectedFile.isEmpty()
        && QFileInfo(library.file).canonicalFilePath() != QFileInfo(expectedFile).canonicalFilePath()) {
        setWhy(why, QStringLiteral("类注册在另一个文件：") + library.file);
        return nullptr;
    }
    // Points into library.classes, so library must stay unchanged until create has been called.
    // GUIDs are unique within a type library that was read successfully, so at most one class
    // matches.
    const TypeLibClass* found = nullptr;
    for (const TypeLibClass& cls : library.classes)
        if (cls.guid.compare(clsid, Qt::CaseInsensitive) == 0)
            found = &cls;
    if (!found) {
        setWhy(why, QStringLiteral("组件库没有这个类：") + programId);
        return nullptr;
    }
    QPluginLoader* loader = loaderFor(library.file);
    // The library's code first runs here, when instance() loads it. The cast also gives null when
    // loading failed or the plugin's object is not a factory.
    auto* factory = qobject_cast<ComponentFactory*>(loader->instance());
    if (!factory) {
        setWhy(why, loader->errorString());
        return nullptr;
    }
    // The class is created under the name in the type library, not the one in the program id. The
    // shared pointer takes over the new object, while the factory stays with the plugin.
    std::shared_ptr<ComponentObject> object(factory->create(found->name));
    if (!object)
        setWhy(why, QStringLiteral("组件库没有创建对象：") + programId);
    return object;
}
