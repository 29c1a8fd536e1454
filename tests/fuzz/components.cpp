// Component metadata: the type library a component library carries in its plugin metadata, read as
// the add-in framework reads it before registering the library. The first byte chooses the input's
// form: even, the rest is the metadata (JSON, as a plugin's build embeds it); odd, the rest is the
// library file itself, whose metadata Qt finds without loading it. A type library read is registered
// and unregistered in an empty registry: registered, every class is found by its program id; taken
// away again, nothing of it is left.
#include "RegistryFuzzing.h"

#include "platform/components/Components.h"

#include <QJsonDocument>

namespace {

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
    }
    if (!read) {
        FUZZ_CHECK(!why.isEmpty(), QStringLiteral("refused without a reason"));
        return 0;
    }
    checkRegistration(library);
    return 0;
}
