// The registry's root files (classes_root.reg, local_machine.reg), JSON kept under the user's
// configuration folder: the input is a root file. Walked key by key and value by value as the add-in
// framework reads it, and held to a reading of the file's format made here (Tree): an object of a
// "name" text, a "values" array of objects (a "name" text, a "type" number and the "data" bytes in
// Base64) and a "keys" array of objects of the same form; anything else is a damaged file, which reads
// as holding nothing. Names are found without regard to letter case, the first of a name answering;
// a text value is its GBK bytes less the last (an expanding one with each "%NAME%" of a variable of the
// environment replaced, read here: expanded), a double word its four bytes (little-endian, or
// big-endian for its own type) or, of another length, the bytes as they are. A value written and
// taken away again leaves every value reading as before, a value written reads back as written, and a
// damaged file is never replaced. Every value is read again by its names in another letter case.
#include "RegistryFuzzing.h"

#include "platform/text/Gbk.h"

#include <QFile>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QProcessEnvironment>
#include <QtEndian>

#include <optional>

namespace {

struct Tree
{
    QString name;
    QList<fuzz::RegistryValue> values; // section left empty; the value as Value() gives it
    QList<Tree> keys;

    const Tree* child(const QString& wanted) const
    {
        for (const Tree& key : keys)
            if (key.name.compare(wanted, Qt::CaseInsensitive) == 0)
                return &key;
        return nullptr;
    }
    const fuzz::RegistryValue* value(const QString& wanted) const
    {
        for (const fuzz::RegistryValue& v : values)
            if (v.name.compare(wanted, Qt::CaseInsensitive) == 0)
                return &v;
        return nullptr;
    }
};

// An expanding text as the environment makes it, read from its start: "%NAME%" where the environment
// holds a variable NAME (as the process's environment lists it) is its value; any other "%" stays as it
// is, and the "%" that closed a name no variable has may open the next.
QString expanded(const QString& text)
{
    const QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
    QString out;
    qsizetype open = -1; // the "%" a name may begin after
    for (qsizetype i = 0; i < text.size(); ++i) {
        if (text[i] != u'%') {
            if (open < 0)
                out += text[i];
            continue;
        }
        if (open < 0) {
            open = i;
            continue;
        }
        const QString name = text.sliced(open + 1, i - open - 1);
        if (!name.isEmpty() && environment.contains(name)) {
            out += environment.value(name);
            open = -1;
        } else {
            out += u'%' + name;
            open = i;
        }
    }
    if (open >= 0)
        out += text.sliced(open);
    return out;
}

QVariant valueOf(qint32 type, const QByteArray& data)
{
    switch (type) {
    case cRegistry::REG_SZ:
    case cRegistry::REG_MULTI_SZ:
        return gbk::decode(data.chopped(qMin<qsizetype>(1, data.size())));
    case cRegistry::REG_EXPAND_SZ:
        return expanded(gbk::decode(data.chopped(qMin<qsizetype>(1, data.size()))));
    case cRegistry::REG_DWORD:
        return data.size() == 4 ? QVariant(qFromLittleEndian<qint32>(data.constData())) : QVariant(data);
    case cRegistry::REG_DWORD_BIG_ENDIAN:
        return data.size() == 4 ? QVariant(qFromBigEndian<qint32>(data.constData())) : QVariant(data);
    default:
        return data;
    }
}

std::optional<Tree> treeOf(const QJsonObject& object)
{
    const QJsonValue name = object.value(QStringLiteral("name"));
    const QJsonValue values = object.value(QStringLiteral("values"));
    const QJsonValue keys = object.value(QStringLiteral("keys"));
    if (!name.isString() || !values.isArray() || !keys.isArray())
        return std::nullopt;
    Tree tree;
    tree.name = name.toString();
    for (const QJsonValue& item : values.toArray()) {
        const QJsonObject v = item.toObject();
        if (!v.value(QStringLiteral("name")).isString() || !v.value(QStringLiteral("type")).isDouble())
            return std::nullopt;
        const qint32 type = v.value(QStringLiteral("type")).toInt();
        const QByteArray data = QByteArray::fromBase64(v.value(QStringLiteral("data")).toString().toLatin1());
        tree.values.append({ QString(), v.value(QStringLiteral("name")).toString(), type, valueOf(type, data) });
    }
    for (const QJsonValue& item : keys.toArray()) {
        if (!item.isObject())
            return std::nullopt;
        std::optional<Tree> key = treeOf(item.toObject());
        if (!key)
            return std::nullopt;
        tree.keys.append(std::move(*key));
    }
    return tree;
}

// The walk of RegistryFuzzing.h over the tree: every name reachable, depth first, each value by its
// name.
void walk(const Tree& key, const QString& section, int depth, QList<fuzz::RegistryValue>& out, QStringList& sections)
{
    if (out.size() + sections.size() > fuzz::kMaxRegistryEntries || depth > 12)
        return;
    sections.append(section);
    for (const fuzz::RegistryValue& v : key.values) {
        fuzz::RegistryValue found = *key.value(v.name);
        found.section = section;
        found.name = v.name;
        out.append(found);
    }
    for (const Tree& child : key.keys)
        if (!child.name.isEmpty() && !child.name.contains(u'\\'))
            walk(*key.child(child.name), section.isEmpty() ? child.name : section + u'\\' + child.name, depth + 1, out,
                sections);
}

// The value a section and name find, each name in any letter case answered by the first of it; a
// type of -1 where none is found.
fuzz::RegistryValue lookUp(const Tree& root, const QString& section, const QString& name)
{
    const Tree* key = &root;
    for (const QString& part : section.isEmpty() ? QStringList() : section.split(u'\\'))
        if (!(key = key->child(part)))
            return { section, name, -1, QVariant() };
    const fuzz::RegistryValue* value = key->value(name);
    return value ? fuzz::RegistryValue { section, name, value->type, value->value }
                 : fuzz::RegistryValue { section, name, -1, QVariant() };
}

// A name as another caller might spell it.
QString otherCase(const QString& name)
{
    const QString upper = name.toUpper();
    return upper != name ? upper : name.toLower();
}

QString describe(const QList<fuzz::RegistryValue>& values)
{
    QStringList lines;
    for (const fuzz::RegistryValue& v : values.first(qMin<qsizetype>(values.size(), 8)))
        lines << QStringLiteral("[%1] %2 (%3) %4").arg(v.section, v.name).arg(v.type).arg(v.value.toString());
    return lines.join(QStringLiteral("\n    "));
}

} // namespace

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
    const QJsonDocument document = QJsonDocument::fromJson(bytes);
    const std::optional<Tree> tree = document.isObject() ? treeOf(document.object()) : std::nullopt;
    QList<fuzz::RegistryValue> expected;
    QStringList expectedSections;
    if (tree)
        walk(*tree, QString(), 0, expected, expectedSections);
    else
        expectedSections << QString(); // the root, holding nothing
    FUZZ_CHECK(before == expected && sections == expectedSections,
        QStringLiteral("the registry reads (%1 values, %2 keys)\n    %3\n  the file says (%4 values, %5 keys)\n    %6")
            .arg(before.size())
            .arg(sections.size())
            .arg(describe(before))
            .arg(expected.size())
            .arg(expectedSections.size())
            .arg(describe(expected)));
    // Every value found again by its names in another letter case.
    if (tree) {
        for (const fuzz::RegistryValue& v : before) {
            const fuzz::RegistryValue wanted = lookUp(*tree, otherCase(v.section), otherCase(v.name));
            cRegistry registry = fuzz::RegistryAt(otherCase(v.section), otherCase(v.name));
            registry.setValueType(-1);
            const QVariant value = registry.Value();
            FUZZ_CHECK(value == wanted.value && registry.ValueType() == wanted.type,
                QStringLiteral("[%1] %2 reads \"%3\" (%4), the file says \"%5\" (%6)")
                    .arg(wanted.section, wanted.name, value.toString())
                    .arg(registry.ValueType())
                    .arg(wanted.value.toString())
                    .arg(wanted.type));
        }
    }
    // A root file someone gave a mode of their own keeps it when a write replaces it.
    const fuzz::KeptMode mode(file, size / 5);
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
    FUZZ_CHECK(stored == tree.has_value(), QStringLiteral("a value %1 written").arg(stored ? "was" : "was not"));
    if (!stored) {
        // A file that cannot be read is left as it is.
        FUZZ_CHECK(fuzz::ReadFile(file) == bytes, QStringLiteral("a root file that could not be written was changed"));
        return 0;
    }
    mode.check("with a value written");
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
    mode.check("with the value taken away");
    QList<fuzz::RegistryValue> unchanged = before;
    unchanged.removeIf(isWrittenOne);
    QStringList sectionsAfter;
    QList<fuzz::RegistryValue> after = fuzz::RegistryValues(&sectionsAfter);
    after.removeIf(isWrittenOne);
    FUZZ_CHECK(after == unchanged,
        QStringLiteral("written back, the values read otherwise (%1 values, %2 before)")
            .arg(after.size())
            .arg(unchanged.size()));
    // Every key is still there, one that holds neither values nor keys too.
    FUZZ_CHECK(sectionsAfter == sections,
        QStringLiteral("written back, the keys are\n    %1\n  where they were\n    %2")
            .arg(sectionsAfter.join(QStringLiteral("\n    ")), sections.join(QStringLiteral("\n    "))));
    return 0;
}
