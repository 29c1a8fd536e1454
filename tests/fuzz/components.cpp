// Component metadata: the type library a component library carries in its plugin metadata, read as
// the add-in framework reads it before registering the library. The first byte chooses the input's
// form: even, the rest is the metadata (JSON, as a plugin's build embeds it); odd, the rest is the
// library file itself, whose metadata Qt finds without loading it. The type library read from
// metadata is held to what the JSON states (libraryOf). A type library read is registered
// and unregistered in an empty registry: registered, every class is found by its program id; taken
// away again, nothing of it is left.
#include "RegistryFuzzing.h"

#include "platform/components/ComponentInterface.h"
#include "platform/components/Components.h"

#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>

#include <optional>

namespace {

// The type library the metadata states, read here from its JSON: the component factory's interface,
// and a "typelib" object of MetaData with a non-empty "guid" and "name" (without "\\") and "major",
// "minor", "description"; each of its "classes" with a non-empty "name" and "guid" (without "\\"),
// no two of one name or one GUID (letter case aside). Anything else is no type library.
std::optional<TypeLibrary> libraryOf(const QJsonObject& meta)
{
    const QJsonObject typelib
        = meta.value(QStringLiteral("MetaData")).toObject().value(QStringLiteral("typelib")).toObject();
    TypeLibrary library;
    library.guid = typelib.value(QStringLiteral("guid")).toString();
    library.name = typelib.value(QStringLiteral("name")).toString();
    library.major = typelib.value(QStringLiteral("major")).toInt();
    library.minor = typelib.value(QStringLiteral("minor")).toInt();
    library.description = typelib.value(QStringLiteral("description")).toString();
    const auto plain = [](const QString& text) { return !text.isEmpty() && !text.contains(u'\\'); };
    if (meta.value(QStringLiteral("IID")).toString() != QLatin1String(OSTREL_COMPONENT_FACTORY_IID)
        || !plain(library.guid) || !plain(library.name))
        return std::nullopt;
    const auto same = [](const QString& a, const QString& b) { return a.compare(b, Qt::CaseInsensitive) == 0; };
    for (const QJsonValue& item : typelib.value(QStringLiteral("classes")).toArray()) {
        const QJsonObject object = item.toObject();
        const TypeLibClass cls { object.value(QStringLiteral("name")).toString(),
            object.value(QStringLiteral("guid")).toString(), object.value(QStringLiteral("major")).toInt(),
            object.value(QStringLiteral("minor")).toInt() };
        if (!plain(cls.name) || !plain(cls.guid))
            return std::nullopt;
        for (const TypeLibClass& earlier : std::as_const(library.classes))
            if (same(earlier.name, cls.name) || same(earlier.guid, cls.guid))
                return std::nullopt;
        library.classes.append(cls);
    }
    return library;
}

QString describe(const TypeLibrary& library)
{
    QStringList classes;
    for (const TypeLibClass& cls : library.classes)
        classes << QStringLiteral("%1 %2 %3.%4").arg(cls.name, cls.guid).arg(cls.major).arg(cls.minor);
    return QStringLiteral("%1 %2 %3.%4 \"%5\" [%6]")
        .arg(library.name, library.guid)
        .arg(library.major)
        .arg(library.minor)
        .arg(library.description, classes.join(QStringLiteral(", ")));
}

bool sameLibrary(const TypeLibrary& a, const TypeLibrary& b)
{
    if (a.classes.size() != b.classes.size())
        return false;
    for (qsizetype i = 0; i < a.classes.size(); ++i)
        if (a.classes[i].name != b.classes[i].name || a.classes[i].guid != b.classes[i].guid
            || a.classes[i].major != b.classes[i].major || a.classes[i].minor != b.classes[i].minor)
            return false;
    return a.guid == b.guid && a.name == b.name && a.major == b.major && a.minor == b.minor
        && a.description == b.description;
}

QString registered(const QString& section)
{
    cRegistry registry = fuzz::RegistryAt(section);
    registry.setValueType(cRegistry::REG_SZ);
    return registry.Value().toString();
}

void checkRegistration(const TypeLibrary& library)
{
    FUZZ_CHECK(!library.guid.isEmpty() && !library.name.isEmpty() && !library.guid.contains(u'\\')
            && !library.name.contains(u'\\'),
        library.name);
    for (const TypeLibClass& cls : library.classes)
        FUZZ_CHECK(!cls.name.isEmpty() && !cls.guid.isEmpty() && !cls.name.contains(u'\\') && !cls.guid.contains(u'\\'),
            cls.name);
    if (RegisterTypeLibrary(library, true) != -1)
        return;
    // A later class of the same program id takes its place, as it does when the library is registered.
    for (const TypeLibClass& cls : library.classes) {
        const QString programId = library.name + u'.' + cls.name;
        QString guid;
        for (const TypeLibClass& other : library.classes)
            if (other.name == cls.name)
                guid = other.guid;
        FUZZ_CHECK(registered(programId + QStringLiteral("\\Clsid")) == guid, programId);
    }
    FUZZ_CHECK(RegisterTypeLibrary(library, false) == -1, QStringLiteral("not unregistered: ") + library.name);
    const QList<fuzz::RegistryValue> left = fuzz::RegistryValues();
    FUZZ_CHECK(left.isEmpty(),
        QStringLiteral("left after unregistering: [%1] %2").arg(left.first().section, left.first().name));
}

} // namespace

// No window is ever made here.
fuzz::Application fuzz::TargetApplication()
{
    return fuzz::Application::Core;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    SetRegistryFolder(fuzz::FreshFolder(QStringLiteral("registry")));
    fuzz::Input input(data, size);
    const bool asFile = input.byte() & 1;
    TypeLibrary library;
    QString why;
    bool read = false;
    if (asFile) {
        const QString file = fuzz::WriteFile(QStringLiteral("components/libfuzz.so"), input.rest());
        read = ReadTypeLibrary(file, library, &why);
        if (read)
            FUZZ_CHECK(library.file == file, library.file);
    } else {
        const QJsonObject meta = QJsonDocument::fromJson(input.rest().toByteArray()).object();
        read = TypeLibraryFromMetaData(meta, QStringLiteral("/nowhere/libfuzz.so"), library, &why);
        const std::optional<TypeLibrary> expected = libraryOf(meta);
        FUZZ_CHECK(read == expected.has_value() && (!read || sameLibrary(library, *expected)),
            QStringLiteral("read as %1, the metadata states %2")
                .arg(read ? describe(library) : QStringLiteral("no type library"),
                    expected ? describe(*expected) : QStringLiteral("no type library")));
    }
    if (!read) {
        FUZZ_CHECK(!why.isEmpty(), QStringLiteral("refused without a reason"));
        return 0;
    }
    checkRegistration(library);
    return 0;
}
