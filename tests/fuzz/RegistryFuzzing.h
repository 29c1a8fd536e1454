#pragma once

// The walk over the registry's HKEY_CLASSES_ROOT the registry targets share: every value reachable
// by name, as the add-in framework and the component registration read them.

#include "FuzzSupport.h"

#include "platform/registry/cRegistry.h"

#include <QVariant>

namespace fuzz {

inline constexpr int kMaxRegistryEntries = 400;

struct RegistryValue
{
    QString section;
    QString name;
    qint32 type = 0;
    QVariant value;
    bool operator==(const RegistryValue&) const = default;
};

inline cRegistry RegistryAt(const QString& section, const QString& valueName = QString())
{
    cRegistry registry;
    registry.setClassKey(cRegistry::HKEY_CLASSES_ROOT);
    registry.setSectionKey(section);
    registry.setValueKey(valueName);
    return registry;
}

// Every value reachable by name, depth first, keys and values in their order.
inline void WalkRegistry(const QString& section, int depth, QList<RegistryValue>& out, QStringList& sections)
{
    if (out.size() + sections.size() > kMaxRegistryEntries || depth > 12)
        return;
    sections.append(section);
    QStringList names;
    int count = 0;
    RegistryAt(section).EnumerateValues(names, count);
    FUZZ_CHECK(count == names.size(), section);
    for (const QString& name : names) {
        cRegistry registry = RegistryAt(section, name);
        registry.setDefault(QStringLiteral("(default)"));
        const QVariant value = registry.Value();
        out.append({ section, name, registry.ValueType(), value });
    }
    RegistryAt(section).EnumerateSections(names, count);
    FUZZ_CHECK(count == names.size(), section);
    for (const QString& name : names)
        if (!name.isEmpty() && !name.contains(u'\\'))
            WalkRegistry(section.isEmpty() ? name : section + u'\\' + name, depth + 1, out, sections);
}

inline QList<RegistryValue> RegistryValues(QStringList* sections = nullptr)
{
    QList<RegistryValue> values;
    QStringList found;
    WalkRegistry(QString(), 0, values, found);
    if (sections)
        *sections = found;
    return values;
}

} // namespace fuzz
