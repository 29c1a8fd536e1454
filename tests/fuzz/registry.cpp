// The registry's root files (classes_root.reg, local_machine.reg), JSON kept under the user's
// configuration folder: the input is a root file. Walked key by key and value by value as the
// add-in framework reads it; a value written and taken away again leaves every value reading as
// before, a value written reads back as written, and a file that cannot be read is never replaced.
#include "RegistryFuzzing.h"

#include <QFile>

// No window is ever made here.
fuzz::Application fuzz::TargetApplication()
{
    return fuzz::Application::Core;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    const QString folder = fuzz::FreshFolder(QStringLiteral("registry"));
    SetRegistryFolder(folder);
    const QByteArray bytes(reinterpret_cast<const char*>(data), qsizetype(size));
    const QString file = fuzz::WriteFile(QStringLiteral("registry/classes_root.reg"), bytes);

    QStringList sections;
    const QList<fuzz::RegistryValue> before = fuzz::RegistryValues(&sections);
    const QString section = sections.value(qsizetype(size) % qMax<qsizetype>(sections.size(), 1));
    const QString written = QStringLiteral("模糊测试值%1").arg(size);
    cRegistry registry = fuzz::RegistryAt(section, QStringLiteral("FuzzValue"));
    registry.setValueType(cRegistry::REG_SZ);
    bool stored = true;
    try {
        registry.setValue(written);
    } catch (const RegistryError&) {
        stored = false;
    }
    if (!stored) {
        // A file that cannot be read is left as it is.
        FUZZ_CHECK(fuzz::ReadFile(file) == bytes, QStringLiteral("a root file that could not be written was changed"));
        return 0;
    }
    cRegistry reader = fuzz::RegistryAt(section, QStringLiteral("FuzzValue"));
    FUZZ_CHECK(reader.Value() == QVariant(written) && reader.ValueType() == cRegistry::REG_SZ,
        QStringLiteral("[%1] read back as %2").arg(section, reader.Value().toString()));
    try {
        reader.DeleteValue();
    } catch (const RegistryError& e) {
        FUZZ_CHECK(false, QStringLiteral("the value written cannot be deleted: ") + e.description);
    }
    // Every other value reads as before, though the file was written twice over.
    const auto isWrittenOne = [&](const fuzz::RegistryValue& v) {
        return v.section == section && v.name.compare(QLatin1String("FuzzValue"), Qt::CaseInsensitive) == 0;
    };
    QList<fuzz::RegistryValue> expected = before;
    expected.removeIf(isWrittenOne);
    QList<fuzz::RegistryValue> after = fuzz::RegistryValues();
    after.removeIf(isWrittenOne);
    FUZZ_CHECK(after == expected,
        QStringLiteral("written back, the values read otherwise (%1 values, %2 before)")
            .arg(after.size())
            .arg(expected.size()));
    return 0;
}
