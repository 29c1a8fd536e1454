#pragma once

#include "addins/AddinObjects.h"

#include <QPointer>
#include <QString>
#include <QVariantList>
#include <QWidget>

#include <memory>

// The add-ins of the running program, keyed by ID without regard to letter case, in the order they
// were added; it loads them from the add-ins folder, finds their extension points by path and runs
// shortcut texts.
class cAddinsCollection
{
public:
    QString Path; // the add-ins folder, without a trailing "/"
    QPointer<QWidget> MainForm;
    QString ConfigFile;

    const QList<std::shared_ptr<cAddin>>& Addins() const { return m_addins; }
    // Adds under the add-in's ID; false (and nothing added) when the ID is taken in any letter case.
    bool add(std::shared_ptr<cAddin> addin);
    std::shared_ptr<cAddin> addin(const QString& id) const;
    void remove(const std::shared_ptr<cAddin>& addin);
    void Clear();

    // Loads an add-in from every direct sub-folder of strPath (in name order) that holds ConfigFile;
    // "" loads again from Path. Shows nothing itself.
    void LoadAddins(const QString& strPath);
    // Appends every extension point at or below the path: add-ins in order, then file order.
    void GetExtensByPath(const QString& path, QList<std::shared_ptr<cExtension>>& cols) const;
    // Runs a shortcut text: "[Interface(method,args...)]" calls the method of the first add-in
    // component of class sClass, "[Program(program,args...)]" starts the program.
    void ExcuteExtenShortcut(const QString& sClass, const QString& sShortcut);

    // The parts of a shortcut text: false when it is none. argv holds an empty element 0, then the
    // expanded arguments.
    bool ParseShortcut(const QString& text, QString& type, QString& name, QVariantList& argv) const;
    // The value of one argument. A program's command line can be read by every user of the machine,
    // so forProgram leaves the database password, the stored password hash and objects empty.
    QVariant ExpandShortcutArgument(const QString& argument, bool forProgram) const;

private:
    QList<std::shared_ptr<cAddin>> m_addins;
};

extern cAddinsCollection gAddins;
