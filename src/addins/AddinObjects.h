#pragma once

#include "shell/AddinFramework.h"

#include <QList>
#include <QPixmap>
#include <QString>
#include <QStringList>
#include <QVariantList>

#include <memory>

class ComponentObject;
class QDomElement;

// A shortcut text and the class name of the component it addresses ("" for a program).
struct cAddinShortCut
{
    QString ShortCut;
    QString ClassName;
};

// One component of an add-in: a class of a component library, created by its class name and
// called by method name; or, for a "Program" shortcut, an outside program to start.
class cAssembly
{
public:
    cAssembly() = default;
    ~cAssembly();
    cAssembly(const cAssembly&) = delete;
    cAssembly& operator=(const cAssembly&) = delete;

    QString AssemblyFile;
    QString ClassName;
    QString ProgName;
    qint32 AssemblyType = 0;
    qint32 RunPoint = 0;

    // Creates the object; when that fails, registers the file and creates it once more. False,
    // after "装载<class>对象失败！", when there is still no object.
    bool LoadAssemblyLibrary(const QString& strFile);
    bool UnRegisteLibrary();
    void Release();
    bool hasObject() const { return bool(m_object); }
    // argv: element 0 unused, elements 1 to n the arguments (n from 0 to 5, else nothing is
    // called); the method may change them in place. A failure goes to the central error reporter.
    void CallProcessByName(const QString& procName, QVariantList& argv);
    // Starts ProgName with elements 1 to n of argv as its arguments, each one argument as text
    // (empty ones included); no shell is involved and nothing is waited for.
    void RunExecute(const QVariantList& argv);

private:
    std::shared_ptr<ComponentObject> m_object;
};

// One item of an extension point.
class cExtenItem
{
public:
    QString ItemKey() const { return m_data.key; }
    void setItemKey(const QString& key) { m_data.key = key; }
    void SetAttributeValue(const QList<std::pair<QString, QString>>& attributes) { m_data.attributes = attributes; }
    QString GetAttributeValue(const QString& name, const QString& defaultValue = QString()) const
    {
        return m_data.attribute(name, defaultValue);
    }
    const ExtensionItemData& data() const { return m_data; }

private:
    ExtensionItemData m_data;
};

// An extension point: a path of names separated by backslashes and its items in file order.
class cExtension
{
public:
    const QList<std::shared_ptr<cExtenItem>>& Items() const { return m_items; }
    void addItem(std::shared_ptr<cExtenItem> item) { m_items.append(std::move(item)); }
    QString Path() const { return m_path; }
    void setPath(const QString& path)
    {
        m_path = path;
        m_names = path.split(u'\\');
    }
    QStringList names() const { return m_names; }
    bool ValidPath(const QString& path) const { return ExtensionPathLiesUnder(m_path, path); }
    QString GetChildPathKey(const QString& name) const { return ChildPathKey(m_path, name); }
    ExtensionPointData data() const;

private:
    QList<std::shared_ptr<cExtenItem>> m_items;
    QString m_path;
    QStringList m_names { QString() };
};

// One add-in: the header of its addin.xml and, when loaded for use, its components, start-up
// shortcuts, option shortcut and extension points.
class cAddin
{
public:
    QString ID;
    QString Name;
    QString Version;
    QString Provider;
    QPixmap DemoIcon;
    QPixmap DemoPic;
    QString UpgradeURL;
    QString Description;
    QString AddinFileName;
    QString AddinPath;
    qint32 Status = 0; // 0 installed this run, 1 loaded at start-up, 2 marked for removal
    std::shared_ptr<cAddinShortCut> AddinOption;
    QList<cAddinShortCut> AddinInitProcess;

    const QList<std::shared_ptr<cAssembly>>& Assemblys() const { return m_assemblys; }
    const QList<std::shared_ptr<cExtension>>& Extensions() const { return m_extensions; }

    // 0, or -1 when the file is no well-formed XML. bLoad false reads the header only.
    short Initialize(const QString& strFileName, bool bLoad);
    std::shared_ptr<cAssembly> GetAssemblyByKey(const QString& sKey) const;

private:
    void loadComponents(const QDomElement& root);
    void addComponent(const QString& assembly, const QString& className);

    QList<std::shared_ptr<cAssembly>> m_assemblys;
    QList<std::shared_ptr<cExtension>> m_extensions;
};
