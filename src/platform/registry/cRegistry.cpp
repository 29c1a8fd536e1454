/*
 * Keeps a registry in files: each of two roots is one JSON file holding a tree of keys with typed
 * values. Reads load the root's whole tree and walk it by section path, while changes go through
 * RootChange, which locks, loads, lets the caller edit and writes back. The object's class key,
 * section, value key and value type choose what a call works on, so they are set before it, and
 * the association methods overwrite them as they go. Reads fall back to a default or an empty
 * list, where changes report failure by throwing RegistryError.
 */
#include "platform/registry/cRegistry.h"

#include "platform/files/OwnerOnlyFiles.h"
#include "platform/files/SharedFileLock.h"
#include "platform/files/WholeFiles.h"
#include "platform/text/Gbk.h"

#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QSettings>
#include <QtEndian>

#include <optional>
#include <vector>

namespace {

// The setter and the getter share this one text through the reference. Being local to the
// function, it is built on first use, whatever order other static objects start in. Empty means no
// override.
QString& registryFolderOverride()
{
    static QString folder;
    return folder;
}

// The data is raw bytes: setValue stores a text as GBK with a closing zero byte, and a number as
// four bytes, lowest first.
struct RegValue
{
    QString name;
    qint32 type = 0;
    QByteArray data;
};

// Names are matched without regard to case, and both vectors keep the order of creation. The
// pointers child and value return lead into these vectors, so adding or erasing an entry beside
// them makes them invalid.
struct RegKey
{
    QString name;
    std::vector<RegValue> values;
    std::vector<RegKey> keys;

    RegKey* child(const QString& keyName)
    {
        for (RegKey& key : keys)
            if (key.name.compare(keyName, Qt::CaseInsensitive) == 0)
                return &key;
        return nullptr;
    }
    RegValue* value(const QString& valueName)
    {
        for (RegValue& value : values)
            if (value.name.compare(valueName, Qt::CaseInsensitive) == 0)
                return &value;
        return nullptr;
    }
};

// The bytes are stored as Base64 because a JSON string cannot carry arbitrary bytes. Sub-keys are
// written by recursion, so the JSON nests as the tree does.
QJsonObject toJson(const RegKey& key)
{
    QJsonArray values;
    for (const RegValue& value : key.values)
        values.append(QJsonObject { { QStringLiteral("name"), value.name }, { QStringLiteral("type"), value.type },
            { QStringLiteral("data"), QString::fromLatin1(value.data.toBase64()) } });
    QJsonArray keys;
    for (const RegKey& child : key.keys)
        keys.append(toJson(child));
    return { { QStringLiteral("name"), key.name }, { QStringLiteral("values"), values },
        { QStringLiteral("keys"), keys } };
}

// One malformed key or value fails the whole tree, since a partial tree written back would lose
// the rest. On false the key may be half filled and must be dropped. A value without data is
// accepted with no bytes.
bool fromJson(const QJsonObject& object, RegKey& key)
{
    if (!object.value(QStringLiteral("name")).isString() || !object.value(QStringLiteral("values")).isArray()
        || !object.value(QStringLiteral("keys")).isArray())
        return false;
    key.name = object.value(QStringLiteral("name")).toString();
    for (const QJsonValue& item : object.value(QStringLiteral("values")).toArray()) {
        const QJsonObject v = item.toObject();
        if (!v.value(QStringLiteral("name")).isString() || !v.value(QStringLiteral("type")).isDouble())
            return false;
        key.values.push_back({ v.value(QStringLiteral("name")).toString(), v.value(QStringLiteral("type")).toInt(),
            QByteArray::fromBase64(v.value(QStringLiteral("data")).toString().toLatin1()) });
    }
    for (const QJsonValue& item : object.value(QStringLiteral("keys")).toArray()) {
        RegKey child;
        if (!item.isObject() || !fromJson(item.toObject(), child))
            return false;
        key.keys.push_back(std::move(child));
    }
    return true;
}

// A root other than these two gives an empty path, which loadRoot and RootChange both treat as a
// failure.
QString rootFile(qint32 classKey)
{
    if (classKey == cRegistry::HKEY_CLASSES_ROOT)
        return RegistryFolder() + QStringLiteral("/classes_root.reg");
    if (classKey == cRegistry::HKEY_LOCAL_MACHINE)
        return RegistryFolder() + QStringLiteral("/local_machine.reg");
    return {};
}

// One root's tree as its file holds it. A root without a file is an empty tree; a file that cannot
// be read or is damaged opens nothing, so a write never replaces what it holds.
std::optional<RegKey> loadRoot(qint32 classKey)
{
    const QString path = rootFile(classKey);
    if (path.isEmpty())
        return std::nullopt;
    if (!QFileInfo::exists(path))
        return RegKey {};
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly))
        return std::nullopt;
    const QJsonDocument document = QJsonDocument::fromJson(file.readAll());
    RegKey root;
    if (!document.isObject() || !fromJson(document.object(), root))
        return std::nullopt;
    return root;
}

// One change of a root's file: the file's lock is taken, the tree read as the file holds it then,
// changed, and written back whole before the lock goes. Another program (an add-in registering its
// libraries as it loads) changes the same file between two changes of this one, never inside one, so
// neither writes back a tree read before the other's change.
class RootChange
{
public:
    // Any step that fails leaves m_root empty, so root() gives nullptr and save() false without
    // further checks. The object must stay alive until save() has run, because the lock ends with
    // it.
    explicit RootChange(qint32 classKey)
        : m_path(rootFile(classKey))
    {
        if (m_path.isEmpty() || !MakeFoldersForOwner(QFileInfo(m_path).absolutePath()))
            return;
        m_lock.emplace(m_path);
        if (m_lock->held())
            m_root = loadRoot(classKey);
    }

    // The tree to change; nullptr when the lock was not had or the file could not be read.
    RegKey* root() { return m_root ? &*m_root : nullptr; }
    bool save()
    {
        return m_root && WriteWholeFile(m_path, QJsonDocument(toJson(*m_root)).toJson(QJsonDocument::Compact));
    }
    // The failure's description, with the lock's refusal when that was the reason.
    QString failure(const QString& description) const
    {
        const QString why = refusal();
        return why.isEmpty() ? description : description + QStringLiteral(" - ") + why;
    }
    // There is no lock object when the root has no file name or its folder could not be made; the
    // reason is then empty and failure() adds nothing.
    QString refusal() const { return m_lock ? m_lock->refusal() : QString(); }

private:
    QString m_path;
    std::optional<SharedFileLock> m_lock;
    std::optional<RegKey> m_root;
};

// The names of a section path; nullopt for a path with an empty name inside it.
std::optional<QStringList> sectionNames(const QString& section)
{
    // An empty path means the root itself, so it gives an empty list and not a failure. One
    // backslash at the end is allowed, while one at the start or two in a row leave an empty name
    // and fail.
    if (section.isEmpty())
        return QStringList {};
    QStringList names = section.split(u'\\');
    if (names.size() > 1 && names.last().isEmpty())
        names.removeLast();
    for (const QString& name : names)
        if (name.isEmpty())
            return std::nullopt;
    return names;
}

// The result is nullptr both for a malformed path and for a missing key; callers do not tell them
// apart.
RegKey* openKey(RegKey& root, const QString& section)
{
    const auto names = sectionNames(section);
    if (!names)
        return nullptr;
    RegKey* key = &root;
    for (const QString& name : *names) {
        key = key->child(name);
        if (!key)
            return nullptr;
    }
    return key;
}

// Levels that exist are reused with their stored spelling, and the missing ones are added in
// memory only, until the tree is saved.
RegKey* createKey(RegKey& root, const QString& section)
{
    const auto names = sectionNames(section);
    if (!names)
        return nullptr;
    RegKey* key = &root;
    for (const QString& name : *names) {
        RegKey* child = key->child(name);
        if (!child) {
            key->keys.push_back(RegKey { name, {}, {} });
            // The pointer is taken after the push, which may move the sibling keys. The parent
            // sits in another vector and does not move.
            child = &key->keys.back();
        }
        key = child;
    }
    return key;
}

// A text holds an environment reference when a second "%" follows the first one with at least one
// character between them.
bool holdsEnvironmentReference(const QString& text)
{
    // The search resumes two characters on, so "%%" holds no reference, while "%A%" finds its
    // second "%" at index 2.
    const qsizetype first = text.indexOf(u'%');
    return first >= 0 && text.indexOf(u'%', first + 2) >= 0;
}

QString registrySource()
{
    // Only the last suffix is dropped: a program file "my.app.exe" gives "my.app.cRegistry".
    return QFileInfo(QCoreApplication::applicationFilePath()).completeBaseName() + QStringLiteral(".cRegistry");
}

} // namespace

// The parameter has been moved from by the time m_what is built, so the text is read from the
// member through this->. That needs description to be declared before m_what, as members are
// initialised in declaration order.
RegistryError::RegistryError(qint64 number, QString description)
    : number(number)
    , source(registrySource())
    , description(std::move(description))
    , m_what(this->description.toUtf8())
{
}

// The folder is looked up anew for each load or change, so this takes effect at the next one. An
// empty text brings back the default folder.
void SetRegistryFolder(const QString& folder)
{
    registryFolderOverride() = folder;
}

QString RegistryFolder()
{
    if (!registryFolderOverride().isEmpty())
        return registryFolderOverride();
    // Beside the settings store's files, so the registry follows the user as the settings do.
    const QSettings settings(
        QSettings::IniFormat, QSettings::UserScope, QStringLiteral("ostrel"), QStringLiteral("registry"));
    // The settings object serves only to give its file's folder; nothing is stored through it.
    return QFileInfo(settings.fileName()).absolutePath() + QStringLiteral("/registry");
}

// Swapping twice gives the number back: 1 becomes 16777216, and that becomes 1 again.
qint32 SwapDwordBytes(qint32 n)
{
    return qbswap(n);
}

// With HOME set to "/h" and no variable named " of ", "100% of %HOME%" first tries " of ", copies
// "100% of " and goes on from the second "%", giving "100% of /h". A value put in is not itself
// expanded, and "%%" stays as it is.
QString ExpandEnvText(const QString& text)
{
    QString result;
    qsizetype at = 0;
    while (at < text.size()) {
        const qsizetype open = text.indexOf(u'%', at);
        const qsizetype close = open < 0 ? -1 : text.indexOf(u'%', open + 1);
        if (close < 0) {
            result += text.mid(at);
            break;
        }
        const QString name = text.mid(open + 1, close - open - 1);
        result += text.mid(at, open - at);
        if (!name.isEmpty() && qEnvironmentVariableIsSet(name.toLocal8Bit().constData())) {
            result += qEnvironmentVariable(name.toLocal8Bit().constData());
            at = close + 1;
        } else {
            // Not a variable: the first "%" stays, and the second may begin the next reference.
            result += text.mid(open, close - open);
            at = close;
        }
    }
    return result;
}

QString cRegistry::rootText() const
{
    return QString::number(m_classKey);
}

// No lock is taken. False can also mean an unreadable file or a malformed path. An empty section
// is the root, which exists even before its file does.
bool cRegistry::KeyExists() const
{
    std::optional<RegKey> root = loadRoot(m_classKey);
    return root && openKey(*root, m_section);
}

// A key that is already there is no error: the tree is written back with it unchanged.
bool cRegistry::CreateKey()
{
    RootChange change(m_classKey);
    RegKey* root = change.root();
    if (!root || !createKey(*root, m_section) || !change.save())
        throw RegistryError(kErrRegistry, change.failure(QStringLiteral("Failed to create registry Key: '") + m_section));
    return true;
}

bool cRegistry::DeleteKey()
{
    RootChange change(m_classKey);
    // The message is built before any check, so each throw below carries the lock's refusal if
    // there was one.
    const QString failure = change.failure(
        QStringLiteral("Failed to delete registry Key: '") + rootText() + QStringLiteral("',Section: '") + m_section);
    RegKey* root = change.root();
    const auto names = sectionNames(m_section);
    // An empty list of names means the root itself, which cannot be deleted.
    if (!root || !names || names->isEmpty())
        throw RegistryError(kErrRegistry, failure);
    // For "A\B\C" this opens "A\B" and looks for "C" in it. A single name leaves an empty path,
    // which opens the root.
    RegKey* parent = openKey(*root, QStringList(names->mid(0, names->size() - 1)).join(u'\\'));
    RegKey* key = parent ? parent->child(names->last()) : nullptr;
    if (!key || !key->keys.empty()) // a key that still has sub-keys is refused, as the registry does
        throw RegistryError(kErrRegistry, failure);
    // The key points into this vector, so subtracting its start gives the index to erase. Neither
    // pointer to the erased key nor to its later siblings may be used after this.
    parent->keys.erase(parent->keys.begin() + (key - parent->keys.data()));
    if (!change.save())
        throw RegistryError(kErrRegistry, failure);
    return true;
}

// The key stays even when its last value goes. A missing key and a missing value both throw, with
// different messages.
bool cRegistry::DeleteValue()
{
    RootChange change(m_classKey);
    RegKey* root = change.root();
    RegKey* key = root ? openKey(*root, m_section) : nullptr;
    if (!key)
        throw RegistryError(kErrRegistry,
            change.failure(QStringLiteral("Failed to open key '") + rootText() + QStringLiteral("',Section: '")
                + m_section + QStringLiteral("' for delete access")));
    const QString failure = QStringLiteral("Failed to delete registry Key: '") + rootText()
        + QStringLiteral("',Section: '") + m_section + QStringLiteral("',Key: '") + m_valueKey;
    RegValue* value = key->value(m_valueKey);
    if (!value)
        throw RegistryError(kErrRegistry, failure);
    key->values.erase(key->values.begin() + (value - key->values.data()));
    if (!change.save())
        throw RegistryError(kErrRegistry, failure);
    return true;
}

// An unreadable file, a missing key and a missing value all give m_default, and m_valueType then
// keeps what it held.
QVariant cRegistry::Value()
{
    std::optional<RegKey> root = loadRoot(m_classKey);
    RegKey* key = root ? openKey(*root, m_section) : nullptr;
    const RegValue* value = key ? key->value(m_valueKey) : nullptr;
    if (!value)
        return m_default;
    // The stored type stays in the object, and setValue goes by it: a write after this read takes
    // the branch of the type just read.
    m_valueType = value->type;
    switch (value->type) {
    case REG_SZ:
    case REG_MULTI_SZ:
    case REG_EXPAND_SZ: {
        // The last byte is the closing zero, so "ab" is stored as three bytes and decoded from
        // two. Data without any bytes gives a length of 0, not -1.
        const QString text = gbk::decode(value->data.left(qMax<qsizetype>(0, value->data.size() - 1)));
        return value->type == REG_EXPAND_SZ ? ExpandEnvText(text) : text;
    }
    case REG_DWORD:
    case REG_DWORD_BIG_ENDIAN: {
        // Data of another length is handed back raw, as the read below needs exactly four bytes.
        if (value->data.size() != 4)
            return value->data;
        // The bytes are read lowest first, and a big-endian value is then turned round: 00 00 00
        // 05 reads as 83886080 and swaps to 5.
        const qint32 stored = qFromLittleEndian<qint32>(value->data.constData());
        return value->type == REG_DWORD ? stored : SwapDwordBytes(stored);
    }
    default:
        return value->data;
    }
}

// This never returns normally. setValue relies on that: past its first check the key is known to
// exist.
void cRegistry::raiseSetValue(qint64 number, const QVariant& value, const QString& reason) const
{
    const QString description = QStringLiteral("Failed to set registry value Key: '") + rootText()
        + QStringLiteral("',Section: '") + m_section + QStringLiteral("',Key: '") + m_valueKey
        + QStringLiteral("' to value: '") + value.toString() + u'\'';
    throw RegistryError(number, reason.isEmpty() ? description : description + QStringLiteral(" - ") + reason);
}

// The key is created in the loaded tree before the value is checked, but only the save at the end
// writes the file. A value refused on the way therefore leaves no new key behind.
void cRegistry::setValue(const QVariant& value)
{
    RootChange change(m_classKey);
    RegKey* root = change.root();
    RegKey* key = root ? createKey(*root, m_section) : nullptr;
    if (!key)
        raiseSetValue(kErrRegistry, value, change.refusal());

    RegValue written { m_valueKey, 0, {} };
    switch (m_valueType) {
    case REG_SZ:
    case REG_EXPAND_SZ: {
        const QString text = value.toString();
        // The registry's 8-bit texts are GBK here; a character GBK lacks is refused rather than
        // stored as "?", which would name another file than the one written.
        if (!gbk::encodeExact(text, written.data))
            raiseSetValue(kErrSetValue, value);
        written.data.append('\0');
        // The text decides between the two types, not the type asked for: "%TEMP%\a" is stored as
        // expandable and "50%" as plain.
        written.type = holdsEnvironmentReference(text) ? REG_EXPAND_SZ : REG_SZ;
        break;
    }
    case REG_BINARY:
        // Only a byte array is taken; a text is not converted to bytes.
        if (value.typeId() != QMetaType::QByteArray)
            throw RegistryError(kErrRegistry, QString());
        written.type = REG_BINARY;
        written.data = value.toByteArray();
        break;
    case REG_DWORD:
    case REG_DWORD_BIG_ENDIAN: {
        const int type = value.typeId();
        if (type != QMetaType::Int && type != QMetaType::Short && type != QMetaType::UShort && type != QMetaType::UInt)
            return; // not an integer: nothing is written and nothing reported
        // Both number types are stored as REG_DWORD, lowest byte first, so the number reads back
        // without a swap.
        written.type = REG_DWORD;
        written.data.resize(4);
        // The low 32 bits are kept: an unsigned 4294967295 is stored as four FF bytes and reads
        // back as -1.
        qToLittleEndian<qint32>(qint32(value.toLongLong()), written.data.data());
        break;
    }
    default:
        raiseSetValue(kErrSetValue, value);
    }
    // A value already there keeps its place and the spelling of its name; only its type and data
    // change.
    if (RegValue* existing = key->value(m_valueKey)) {
        existing->type = written.type;
        existing->data = written.data;
    } else {
        key->values.push_back(written);
    }
    if (!change.save())
        raiseSetValue(kErrSetValue, value);
}

namespace {

// The names of a key's values or of its sub-keys, in the order they were created; none when the key
// cannot be opened.
QStringList namesBelow(qint32 classKey, const QString& section, bool subKeys)
{
    QStringList names;
    std::optional<RegKey> root = loadRoot(classKey);
    if (RegKey* key = root ? openKey(*root, section) : nullptr) {
        if (subKeys)
            for (const RegKey& child : key->keys)
                names.append(child.name);
        else
            for (const RegValue& value : key->values)
                names.append(value.name);
    }
    return names;
}

} // namespace

// The result is true even when the key cannot be opened, which shows only as a count of 0. The
// caller's list is replaced, not added to.
bool cRegistry::EnumerateValues(QStringList& names, int& count) const
{
    names = namesBelow(m_classKey, m_section, false);
    count = int(names.size());
    return true;
}

// Only the keys directly below the section are listed, not those nested deeper.
bool cRegistry::EnumerateSections(QStringList& names, int& count) const
{
    names = namesBelow(m_classKey, m_section, true);
    count = int(names.size());
    return true;
}

// Windows shows the machine's SOFTWARE\Classes keys under HKEY_CLASSES_ROOT as well. The two roots
// are separate files here, so the text is written to both. The section is put back afterwards,
// while the class key stays at HKEY_LOCAL_MACHINE.
void cRegistry::SetClassesValue(const QString& text)
{
    const QString section = m_section;
    m_classKey = HKEY_CLASSES_ROOT;
    setValue(text);
    m_classKey = HKEY_LOCAL_MACHINE;
    m_section = QStringLiteral("SOFTWARE\\Classes\\") + section;
    setValue(text);
    m_section = section;
}

// Each write is a change of its own, so an error part way throws and leaves the earlier entries in
// place. Afterwards m_section names the last key written.
void cRegistry::CreateEXEAssociation(const QString& programPath, const QString& className, const QString& description,
    const QString& extension, const QString& openText, bool printSupported, const QString& printText, bool newSupported,
    const QString& newText, bool installSupported, const QString& installText, int iconIndex)
{
    QString exe = programPath.trimmed();
    if (!exe.startsWith(u'"'))
        exe.prepend(u'"');
    // The size test matters for an empty path: the quote just put in front is then also the last
    // character, and a closing one is still needed.
    if (!exe.endsWith(u'"') || exe.size() == 1)
        exe.append(u'"');
    // The shell puts the file's path in place of %1, and the quotes keep a path with blanks as one
    // argument. A single "%" does not make the text an expandable one.
    const QString file = QStringLiteral("\"%1\"");
    m_valueType = REG_SZ;
    // With an empty value name, each text becomes its key's unnamed default value, which is where
    // the shell looks for captions and commands.
    m_valueKey.clear();
    auto write = [this](const QString& section, const QString& text) {
        m_section = section;
        SetClassesValue(text);
    };
    write(QStringLiteral(".") + extension, className);
    write(className, description);
    write(className + QStringLiteral("\\shell\\open"), openText.isEmpty() ? QStringLiteral("&Open") : openText);
    write(className + QStringLiteral("\\shell\\open\\command"), exe + u' ' + file);
    if (printSupported) {
        write(className + QStringLiteral("\\shell\\print"), printText.isEmpty() ? QStringLiteral("&Print") : printText);
        write(className + QStringLiteral("\\shell\\print\\command"), exe + QStringLiteral(" /p ") + file);
    }
    if (installSupported) {
        write(className + QStringLiteral("\\shell\\add"),
            installText.isEmpty() ? QStringLiteral("&Install ") + extension : installText);
        write(className + QStringLiteral("\\shell\\add\\command"), exe + QStringLiteral(" /a ") + file);
    }
    if (newSupported) {
        write(className + QStringLiteral("\\shell\\new"), newText.isEmpty() ? QStringLiteral("&New") : newText);
        write(className + QStringLiteral("\\shell\\new\\command"), exe + QStringLiteral(" /n ") + file);
    }
    // A negative index means no icon entry; 0 gives the quoted program path followed by ",0".
    if (iconIndex >= 0)
        write(className + QStringLiteral("\\DefaultIcon"), exe + u',' + QString::number(iconIndex));
}

void cRegistry::CreateAdditionalEXEAssociations(const QString& className, const QVariant& items)
{
    const QVariantList list = items.toList();
    // The type is checked on its own because a variant that is no list can convert to an empty
    // one, which would pass the count check below.
    if (items.typeId() != QMetaType::QVariantList && items.typeId() != QMetaType::QStringList)
        throw RegistryError(kErrItemList,
            QStringLiteral(
                "Invalid parameter list passed to CreateAdditionalEXEAssociations - expected Name/Text/Command"));
    // Seven items are refused, as they leave one over. An empty list passes and writes nothing.
    if (list.size() % 3 != 0)
        throw RegistryError(kErrItemList,
            QStringLiteral(
                "Invalid parameter list passed to CreateAdditionalEXEAssociations - expected Name/Text/Command"));
    const QString section = m_section;
    // KeyExists looks at m_section, so the class name is lent to it and the old section put back
    // before anything can throw.
    m_section = className;
    const bool defined = KeyExists();
    m_section = section;
    if (!defined)
        throw RegistryError(
            kErrNoClass, QStringLiteral("Error - attempt to create additional associations before class defined."));
    m_valueType = REG_SZ;
    m_valueKey.clear();
    // The items "edit", "&Edit" and a command line write the caption to the class's shell\edit key
    // and the command to the command key below it.
    for (qsizetype i = 0; i + 2 < list.size(); i += 3) {
        const QString verb = className + QStringLiteral("\\shell\\") + list[i].toString();
        for (const auto& [sectionKey, text] : { std::pair { verb, list[i + 1].toString() },
                 std::pair { verb + QStringLiteral("\\command"), list[i + 2].toString() } }) {
            // Each write has its own try, so a caption that fails does not keep its command from
            // being written.
            try {
                m_section = sectionKey;
                SetClassesValue(text);
            } catch (const RegistryError&) {
                // a write that fails is skipped; the next one goes on
            }
        }
    }
    m_section = section;
}
