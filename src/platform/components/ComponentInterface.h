#pragma once

#include <QString>
#include <QVariantList>
#include <QtPlugin>

// What a component library offers the program. A component library is a Qt plugin whose instance
// is a ComponentFactory and whose metadata (the "MetaData" of its Q_PLUGIN_METADATA file) is its
// type library, read without running any of the library's code:
//
//   { "typelib": { "guid": "{...}", "name": "Tools", "major": 1, "minor": 0, "description": "...",
//                  "classes": [ { "name": "Connect", "guid": "{...}", "major": 1, "minor": 0 } ] } }
//
// This header is the whole contract: a component library includes it and nothing else of the
// program.

// One object of a component class. invoke calls a method by name with 0 to 5 arguments, which the
// method may change in place; false, with the reason in failure, when the method does not exist,
// the arguments do not fit or the method failed.
class ComponentObject
{
public:
    virtual ~ComponentObject() = default;
    virtual bool invoke(const QString& method, QVariantList& args, QString& failure) = 0;
};

class ComponentFactory
{
public:
    virtual ~ComponentFactory() = default;
    // A new object of the class, owned by the caller; nullptr for a class the library does not have.
    virtual ComponentObject* create(const QString& className) = 0;
};

#define OSTREL_COMPONENT_FACTORY_IID "org.ostrel.ComponentFactory/1.0"
Q_DECLARE_INTERFACE(ComponentFactory, OSTREL_COMPONENT_FACTORY_IID)
