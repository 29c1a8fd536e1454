#pragma once

#include <QString>
#include <QStringList>
#include <QVariant>

#include <exception>

// The registry as the add-in framework uses it: a tree of keys under two roots, each root a file
// of its own under the user's configuration folder (classes_root.reg and local_machine.reg). Key
// and value names compare without regard to letter case and keep the case they were created
// with; values keep their type and bytes, texts in GBK. Every operation reads the root's file
// afresh and writes it back whole through a temporary file, so nothing is cached between
// operations and a write is never half done; an operation that writes holds the file's lock
// (SharedFileLock.h) from its reading to its writing, so two programs changing one root at the same
// time keep each other's changes. A lock not had within its wait fails the operation, its error
// saying so.

// A run-time error of the registry wrapper: number, source ("<program>.cRegistry") and description.
class RegistryError : public std::exception
{
public:
    RegistryError(qint64 number, QString description);
    const char* what() const noexcept override { return m_what.constData(); }

    qint64 number;
    QString source;
    QString description;

private:
    QByteArray m_what;
};

// The folder that holds the root files; a test points it at its own folder ("" brings back the
// user's configuration folder).
void SetRegistryFolder(const QString& folder);
QString RegistryFolder();

class cRegistry
{
public:
    static constexpr qint32 HKEY_CLASSES_ROOT = qint32(0x80000000);
    static constexpr qint32 HKEY_LOCAL_MACHINE = qint32(0x80000002);

    static constexpr qint32 REG_SZ = 1;
    static constexpr qint32 REG_EXPAND_SZ = 2;
    static constexpr qint32 REG_BINARY = 3;
    static constexpr qint32 REG_DWORD = 4;
    static constexpr qint32 REG_DWORD_BIG_ENDIAN = 5;
    static constexpr qint32 REG_MULTI_SZ = 7;

    static constexpr qint64 kErrRegistry = 26001;
    static constexpr qint64 kErrSetValue = 0x800469A9;
    static constexpr qint64 kErrEnumerate = 0x800469AA;
    static constexpr qint64 kErrItemList = 0x800469AC;
    static constexpr qint64 kErrNoClass = 0x800469AD;

    bool KeyExists() const;
    bool CreateKey();
    bool DeleteKey();
    bool DeleteValue();
    // Reading: Default when the value cannot be read; sets ValueType to the stored type.
    QVariant Value();
    void setValue(const QVariant& value);
    bool EnumerateValues(QStringList& names, int& count) const;
    bool EnumerateSections(QStringList& names, int& count) const;

    void CreateEXEAssociation(const QString& programPath, const QString& className, const QString& description,
        const QString& extension, const QString& openText, bool printSupported, const QString& printText,
        bool newSupported, const QString& newText, bool installSupported, const QString& installText, int iconIndex);
    void CreateAdditionalEXEAssociations(const QString& className, const QVariant& items);

    qint32 ClassKey() const { return m_classKey; }
    void setClassKey(qint32 key) { m_classKey = key; }
    QString SectionKey() const { return m_section; }
    void setSectionKey(const QString& key) { m_section = key; }
    QString ValueKey() const { return m_valueKey; }
    void setValueKey(const QString& key) { m_valueKey = key; }
    qint32 ValueType() const { return m_valueType; }
    void setValueType(qint32 type) { m_valueType = type; }
    QVariant Default() const { return m_default; }
    void setDefault(const QVariant& value) { m_default = value; }

private:
    void SetClassesValue(const QString& text);
    QString rootText() const;
    [[noreturn]] void raiseSetValue(qint64 number, const QVariant& value, const QString& reason = QString()) const;

    qint32 m_classKey = 0;
    QString m_section;
    QString m_valueKey;
    qint32 m_valueType = 0;
    QVariant m_default;
};

// The 32-bit integer with the four bytes of n in reverse order.
qint32 SwapDwordBytes(qint32 n);
// Replaces each %NAME% by the environment variable's value; a name that is not set stays as written.
QString ExpandEnvText(const QString& text);
