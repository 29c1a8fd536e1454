/*
 * Keeps the loaded add-ins in one ordered list and turns shortcut texts into calls. LoadAddins
 * empties the list and fills it from the sub-folders, passing each add-in through checks before
 * add takes it. A shortcut goes from ExcuteExtenShortcut to ParseShortcut, which expands each
 * argument through ExpandShortcutArgument, and back to be run as a component method or as a
 * program. The kind of shortcut matters during expansion already, because a program receives fewer
 * values than a method inside the process.
 */
#include "addins/cAddinsCollection.h"

#include "addins/PackageCheck.h"
#include "core/FileHelpers.h"
#include "core/LibDb.h"
#include "core/LogFile.h"
#include "core/MessagePrompt.h"
#include "core/OperatorSession.h"
#include "core/SysEnvironment.h"
#include "core/SysParams.h"
#include "platform/db/PgConnection.h"
#include "shell/ProgramInfo.h"

#include <QCoreApplication>
#include <QDir>
#include <QFileInfo>

cAddinsCollection gAddins;

namespace {

bool isType(const QString& type, const char* name)
{
    return type.compare(QLatin1String(name), Qt::CaseInsensitive) == 0;
}

} // namespace

// Refuses a null add-in as well as a taken ID, so code that walks the list can use each element
// without a null test.
bool cAddinsCollection::add(std::shared_ptr<cAddin> addin)
{
    if (!addin || this->addin(addin->ID))
        return false;
    m_addins.append(std::move(addin));
    return true;
}

std::shared_ptr<cAddin> cAddinsCollection::addin(const QString& id) const
{
    for (const auto& addin : m_addins)
        if (addin->ID.compare(id, Qt::CaseInsensitive) == 0)
            return addin;
    return nullptr;
}

void cAddinsCollection::remove(const std::shared_ptr<cAddin>& addin)
{
    m_addins.removeOne(addin);
}

// Drops only the list's own references: an add-in that someone else still holds lives on until
// that holder lets go.
void cAddinsCollection::Clear()
{
    m_addins.clear();
}

void cAddinsCollection::LoadAddins(const QString& strPath)
{
    // The old list goes before the path is checked, so the collection ends up empty when neither
    // strPath nor Path names a folder.
    Clear();
    if (!strPath.isEmpty())
        Path = strPath.endsWith(u'/') ? strPath.chopped(1) : strPath;
    if (Path.isEmpty())
        return;
    const QDir folder(Path);
    const QStringList names = folder.entryList(QDir::Dirs | QDir::NoDotAndDotDot, QDir::Name);
    QStringList refused;
    for (const QString& name : names) {
        const QString file = FindDefinitionFile(folder.absoluteFilePath(name), ConfigFile);
        if (file.isEmpty())
            continue;
        // The definition names the libraries loaded and the programs started: one that others can
        // change is read no further.
        if (const QString why = CodeOthersCanChange(file); !why.isEmpty()) {
            refused << QStringLiteral("插件 ") + why;
            continue;
        }
        auto addin = std::make_shared<cAddin>();
        // A folder whose definition does not initialise is passed over, and the remaining folders
        // still load.
        if (addin->Initialize(file, true) != 0)
            continue;
        addin->Status = 1;
        // The first folder keeps the id; the later one is named, so that the operator can tell why
        // it does not run.
        if (const auto first = this->addin(addin->ID)) {
            LIB_WriteLogFile(QStringLiteral("加载插件"),
                QStringLiteral("插件 %1 的标识 %2 已由插件 %3 使用，没有加载。")
                    .arg(addin->AddinPath, addin->ID, first->AddinPath));
            continue;
        }
        add(addin);
    }
    if (!refused.isEmpty()) {
        // Refusals are gathered over the whole loop and shown in one message, so that the operator
        // does not have to answer a box for each folder.
        const QString text = refused.join(u'\n');
        LIB_WriteLogFile(QStringLiteral("加载插件"), text, 0);
        MsgBox(text, PromptButtons::Ok, PromptIcon::Warning, QStringLiteral("加载插件"));
    }
}

// Adds to cols without clearing it, so a caller can collect several paths in one list.
void cAddinsCollection::GetExtensByPath(const QString& path, QList<std::shared_ptr<cExtension>>& cols) const
{
    for (const auto& addin : m_addins)
        for (const auto& extension : addin->Extensions())
            if (extension->ValidPath(path))
                cols.append(extension);
}

// "[Program(calc,%C001%)]" gives type "Program", name "calc" and argv with an empty element 0 and
// the operator at 1. The type is not checked here; the caller ignores those it does not know.
bool cAddinsCollection::ParseShortcut(const QString& text, QString& type, QString& name, QVariantList& argv) const
{
    const qsizetype open = text.indexOf(u'[');
    const qsizetype close = text.indexOf(u']');
    if (open < 0 || close <= open)
        return false;
    const QString inner = text.mid(open + 1, close - open - 1);
    const qsizetype p = inner.indexOf(u'(');
    const qsizetype q = inner.indexOf(u')');
    if (p < 0 || q <= p)
        return false;
    const QString list = inner.mid(p + 1, q - p - 1);
    // "[Program()]" ends here: without a name there is nothing to run.
    if (list.isEmpty())
        return false;
    type = inner.left(p);
    const QStringList parts = list.split(u',');
    name = parts.first();
    const bool forProgram = isType(type, "Program");
    // Element 0 is a placeholder, so that the arguments keep the same positions in argv as in
    // parts, starting at 1.
    argv = QVariantList { QVariant() };
    for (qsizetype i = 1; i < parts.size(); ++i)
        argv.append(ExpandShortcutArgument(parts[i], forProgram));
    return true;
}

// Only placeholders yield a value: an argument that matches none of them comes back empty, not as
// its own text.
QVariant cAddinsCollection::ExpandShortcutArgument(const QString& argument, bool forProgram) const
{
    const auto is = [&argument](const char* placeholder) {
        return argument.compare(QLatin1String(placeholder), Qt::CaseInsensitive) == 0;
    };
    if (is("%A001%"))
        return gPaths.value(PathIndex::Program);
    if (is("%B001%"))
        return forProgram || !gOraDatabase ? QVariant() : QVariant::fromValue(gOraDatabase);
    if (is("%B002%")) // a password written into the DSN stays inside the program too
        return forProgram ? db::dsnWithoutPassword(gDbName) : gDbName;
    if (is("%B003%"))
        return gDbUser;
    if (is("%B004%"))
        return forProgram ? QString() : gDbPassword;
    if (is("%C001%"))
        return gOperator;
    if (is("%C002%"))
        return forProgram ? QString() : gOperatorPwd;
    if (is("%D001%"))
        return QStringLiteral("%1.%2.%3").arg(kProgramMajorVersion).arg(kProgramMinorVersion).arg(kProgramRevision);
    if (is("%D003%"))
        return GetSysPara(1);
    if (is("%D004%"))
        return GetSysPara(99);
    if (is("%E001%"))
        return QStringLiteral("OSTREL 3.5");
    if (is("%E002%"))
        return QFileInfo(QCoreApplication::applicationFilePath()).completeBaseName();
    // Unlike the other placeholders, this prefix must be in capitals. Its 8 characters are cut
    // off, so "%OBJECT%tbMain" looks for a descendant of MainForm named tbMain, in any letter
    // case. Without a main window the value is the number 0.
    if (argument.startsWith(QLatin1String("%OBJECT%"), Qt::CaseSensitive)) {
        if (forProgram)
            return QVariant();
        if (!MainForm)
            return 0;
        const QString controlName = argument.mid(8);
        if (controlName.isEmpty())
            return QVariant();
        for (QObject* control : MainForm->findChildren<QObject*>())
            if (control->objectName().compare(controlName, Qt::CaseInsensitive) == 0)
                return QVariant::fromValue(control);
        return QVariant();
    }
    return QVariant();
}

void cAddinsCollection::ExcuteExtenShortcut(const QString& sClass, const QString& sShortcut)
{
    QString type;
    QString name;
    QVariantList argv;
    if (!ParseShortcut(sShortcut, type, name, argv))
        return;
    if (isType(type, "Interface")) {
        const auto addins = m_addins; // a method may change the collection while it runs
        for (const auto& addin : addins) {
            // Only the first add-in that has a component for sClass is used. The copied list also
            // keeps each add-in alive until the loop ends.
            if (const auto component = addin->GetAssemblyByKey(sClass)) {
                component->CallProcessByName(name, argv);
                return;
            }
        }
    } else if (isType(type, "Program")) {
        // A temporary component carries the program name, so starting a program needs no loaded
        // add-in.
        cAssembly program;
        program.ProgName = name;
        program.RunExecute(argv);
    }
}
