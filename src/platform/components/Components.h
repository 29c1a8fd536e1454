#pragma once

#include "platform/components/ComponentInterface.h"

#include <QJsonObject>
#include <QList>
#include <QString>

#include <memory>

// The stand-in for component creation by class name and for type-library registration: a
// component library's type library is the metadata of its plugin file, its classes are entered in
// the registry's HKEY_CLASSES_ROOT (cRegistry) under their program ids, and an object is created by
// program id through those entries.

struct TypeLibClass
{
    QString name;
    QString guid;
    int major = 0;
    int minor = 0;
};

struct TypeLibrary
{
    QString guid;
    QString name;
    int major = 0;
    int minor = 0;
    QString description;
    QString file; // the absolute path it was read from
    QList<TypeLibClass> classes;
};

// Reads the type library of a component library file from its plugin metadata; runs none of the
// library's code. False, with the reason, for a file that is missing or carries no type library.
bool ReadTypeLibrary(const QString& path, TypeLibrary& library, QString* why = nullptr);
// The type library a plugin's metadata (as QPluginLoader::metaData gives it) describes, for the
// library file given; false, with the reason, when the metadata holds none or an incomplete one.
bool TypeLibraryFromMetaData(
    const QJsonObject& meta, const QString& file, TypeLibrary& library, QString* why = nullptr);

// 1 registered, 0 not registered, -1 the check failed (no type library).
short IsTypeLibRegistered(const QString& path);
// Registers (or unregisters) the type library and every class of the file: -1 when every step
// succeeded, 0 at the first failing step (what was done before it stays done).
short RegisterComServer(const QString& path, bool doRegister);
// The same for a type library already read.
short RegisterTypeLibrary(const TypeLibrary& library, bool doRegister);

// Creates an object by program id ("Library.Class") through the registry: "<id>\Clsid" gives the
// class GUID, "CLSID\<guid>\InprocServer32" the library file. Only a file that carries a type
// library listing that class GUID, and whose plugin is a component factory, is loaded. When
// expectedFile is given, the registered file must be that file. nullptr, with the reason, when the
// object cannot be created.
std::shared_ptr<ComponentObject> CreateComponent(
    const QString& programId, const QString& expectedFile = QString(), QString* why = nullptr);
