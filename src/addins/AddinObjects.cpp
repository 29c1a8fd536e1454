/*
 * Turns an add-in's definition file into a cAddin and runs the components it names. Initialize
 * parses the file and fills the header; for a full load it then registers and creates the
 * components, and after them collects the start-up shortcuts, the option shortcut and the
 * extension points. A component that fails shows a message and does not stop the rest, so
 * Initialize can return 0 with components missing. A cAssembly either calls methods on the object
 * it holds or starts an outside program, and in both cases skips the first element of argv.
 */
#include "addins/AddinObjects.h"

#include "addins/PackageCheck.h"
#include "core/ErrorReporter.h"
#include "core/FileHelpers.h"
#include "core/MessagePrompt.h"
#include "infocentre/XmlFile.h"
#include "platform/components/Components.h"

#include <QDir>
#include <QDomDocument>
#include <QFile>
#include <QFileInfo>
#include <QProcess>
#include <QStandardPaths>
#include <QXmlStreamReader>

namespace {

// The child elements of parent with that local name, in any letter case.
QList<QDomElement> childElements(const QDomElement& parent, const QString& name)
{
    // Only direct children count: an Import that does not stand directly in a Runtime, itself
    // directly under the root, is not found.
    QList<QDomElement> found;
    for (QDomNode node = parent.firstChild(); !node.isNull(); node = node.nextSibling())
        if (node.isElement() && XmlLocalName(node).compare(name, Qt::CaseInsensitive) == 0)
            found.append(node.toElement());
    return found;
}

using AttributeTable = QList<std::pair<QString, QString>>;

// The attributes of every element in document order, by local name. The DOM keeps attributes in a
// hash, so the order the file gives them comes from a stream reader over the same bytes.
QList<AttributeTable> attributesInDocumentOrder(const QByteArray& bytes)
{
    QList<AttributeTable> tables;
    QXmlStreamReader reader(bytes);
    while (!reader.atEnd()) {
        if (reader.readNext() != QXmlStreamReader::StartElement)
            continue;
        AttributeTable table;
        for (const QXmlStreamAttribute& attribute : reader.attributes())
            table.append({ attribute.name().toString(), attribute.value().toString() });
        tables.append(table);
    }
    // After a read error the partial tables are dropped, and Initialize then takes each item's
    // attributes from the DOM instead.
    return reader.hasError() ? QList<AttributeTable> {} : tables;
}

// The position of each element in document order.
void numberElements(const QDomNode& parent, QList<QDomElement>& order)
{
    for (QDomNode node = parent.firstChild(); !node.isNull(); node = node.nextSibling())
        if (node.isElement()) {
            // An element is added before its children, which is the order of the start tags the
            // stream reader sees. A root with children b and d, where b holds c, gives root 0, b
            // 1, c 2, d 3 in both lists.
            order.append(node.toElement());
            numberElements(node, order);
        }
}

AttributeTable domAttributes(const QDomElement& element)
{
    AttributeTable table;
    const QDomNamedNodeMap map = element.attributes();
    for (int i = 0; i < map.count(); ++i)
        table.append({ XmlLocalName(map.item(i)), map.item(i).nodeValue() });
    return table;
}

// A picture named by the header, inside the add-in's folder; an empty picture otherwise.
QPixmap loadPicture(const QString& folder, const QString& name)
{
    // The path is cleaned before the folder test so that ".." steps are resolved first: "../y.png"
    // in /p/a becomes /p/y.png and is refused, while "img/../y.png" becomes /p/a/y.png and passes.
    const QString path = QDir::cleanPath(folder + u'/' + name);
    if (name.isEmpty() || QDir::isAbsolutePath(name) || !IsInsideFolder(path, folder))
        return {};
    QPixmap picture;
    picture.load(path);
    return picture;
}

void showRegistrationFailure(const QString& assembly)
{
    MsgBox(QStringLiteral("注册") + assembly + QStringLiteral("文件失败"), PromptButtons::Ok, PromptIcon::Error,
        QStringLiteral("提示"));
}

} // namespace

cAssembly::~cAssembly()
{
    Release();
}

bool cAssembly::LoadAssemblyLibrary(const QString& strFile)
{
    // ClassName must be set before this call. Registering is tried only when the first creation
    // fails, so a component that is already usable leaves the registration alone. An object held
    // from an earlier call is replaced.
    m_object = CreateComponent(ClassName, strFile);
    if (!m_object && RegisterComServer(strFile, true) != 0)
        m_object = CreateComponent(ClassName, strFile);
    if (m_object)
        return true;
    MsgBox(QStringLiteral("装载") + ClassName + QStringLiteral("对象失败！"), PromptButtons::Ok, PromptIcon::Error,
        QStringLiteral("错误提示"));
    return false;
}

bool cAssembly::UnRegisteLibrary()
{
    // Works from AssemblyFile alone and leaves the object in place; that goes with Release or the
    // destructor.
    return RegisterComServer(AssemblyFile, false) != 0;
}

void cAssembly::Release()
{
    m_object.reset();
}

void cAssembly::CallProcessByName(const QString& procName, QVariantList& argv)
{
    // Element 0 does not count: three elements give n = 2, an empty list gives -1 and seven give
    // 6, and the last two return without a call.
    const qsizetype n = argv.size() - 1;
    if (!m_object || n < 0 || n > 5)
        return;
    QVariantList args = argv.mid(1, n);
    QString failure;
    const bool done = m_object->invoke(procName, args, failure);
    // Written back even when the call failed, and before the error is reported. The second bound
    // covers a call that leaves args shorter than it was.
    for (qsizetype i = 0; i < n && i < args.size(); ++i)
        argv[i + 1] = args[i];
    if (!done)
        ReportRuntimeError(RuntimeErr::Automation,
            failure.isEmpty() ? QStringLiteral("调用") + ClassName + u'.' + procName + QStringLiteral("失败") : failure,
            ClassName);
}

void cAssembly::RunExecute(const QVariantList& argv)
{
    QStringList arguments;
    for (qsizetype i = 1; i < argv.size(); ++i) {
        const QVariant& value = argv[i];
        // A value that is not passed on still adds an empty argument, so the ones after it keep
        // their positions.
        const int type = value.typeId();
        // Only texts and numbers stand on a command line; an object passes as an empty argument.
        arguments << (type == QMetaType::QString || type == QMetaType::Int ? value.toString() : QString());
    }
    // A bare name is the program the search path finds, as the start itself would.
    const QString found = ProgName.contains(u'/') ? ProgName : QStandardPaths::findExecutable(ProgName);
    if (const QString why = found.isEmpty() ? QString() : CodeOthersCanChange(found); !why.isEmpty()) {
        MsgBox(QStringLiteral("外部调用 ") + why, PromptButtons::Ok, PromptIcon::Error, QStringLiteral("错误提示"));
        return;
    }
    // A detached start lets the program outlive this local object, whose destructor would end a
    // process started the ordinary way.
    QProcess process;
    process.setProgram(ProgName);
    process.setArguments(arguments);
    process.setProcessEnvironment(ChildProcessEnvironment());
    if (ProgName.isEmpty() || !process.startDetached())
        MsgBox(QStringLiteral("外部调用执行失败！"), PromptButtons::Ok, PromptIcon::Error, QStringLiteral("错误提示"));
}

ExtensionPointData cExtension::data() const
{
    ExtensionPointData point { m_path, {} };
    for (const auto& item : m_items)
        point.items.append(item->data());
    return point;
}

// Call this with bLoad true only once per object: shortcuts and extension points are appended, so
// a second call would double them.
short cAddin::Initialize(const QString& strFileName, bool bLoad)
{
    AddinFileName = strFileName;
    // "/p/addins/a/addin.xml" gives "/p/addins/a". This is set before parsing because the pictures
    // and components below are looked up relative to it.
    const qsizetype slash = strFileName.lastIndexOf(u'/');
    AddinPath = slash < 0 ? QString() : strFileName.left(slash);

    QByteArray raw;
    if (!ReadDefinitionFile(strFileName, raw))
        return -1;
    // A file declared GBK is read as the information centre reads its files; the bytes are those the
    // parser got, so that the attributes' order below comes from the same text.
    const QByteArray bytes = XmlParserBytes(raw);
    QDomDocument document;
    if (!ReadXmlBytes(bytes, document))
        return -1;
    const QDomElement root = document.documentElement();
    if (root.isNull())
        return -1;

    // Element names match in any letter case, but these attribute names must be spelled exactly
    // so; a missing one gives an empty text.
    ID = root.attribute(QStringLiteral("id"));
    Name = root.attribute(QStringLiteral("name"));
    Version = root.attribute(QStringLiteral("version"));
    Provider = root.attribute(QStringLiteral("provider"));
    UpgradeURL = root.attribute(QStringLiteral("url"));
    Description = root.attribute(QStringLiteral("description"));
    DemoIcon = loadPicture(AddinPath, root.attribute(QStringLiteral("icon")));
    DemoPic = loadPicture(AddinPath, root.attribute(QStringLiteral("pic")));
    // A header-only read ends here, with the pictures loaded but no component registered or
    // created.
    if (!bLoad)
        return 0;

    loadComponents(root);

    for (const QDomElement& initialize : childElements(root, QStringLiteral("Initialize")))
        for (const QDomElement& process : childElements(initialize, QStringLiteral("Process")))
            AddinInitProcess.append(
                { process.attribute(QStringLiteral("shortcut")), process.attribute(QStringLiteral("class")) });

    for (const QDomElement& option : childElements(root, QStringLiteral("Option"))) {
        // Several Option elements fill the same object, a later value replacing an earlier one.
        // AddinOption stays null when the file has no Option.
        if (!AddinOption)
            AddinOption = std::make_shared<cAddinShortCut>();
        for (const auto& [name, value] : domAttributes(option)) {
            if (name.compare(QStringLiteral("ShortCut"), Qt::CaseInsensitive) == 0)
                AddinOption->ShortCut = value;
            else if (name.compare(QStringLiteral("Class"), Qt::CaseInsensitive) == 0)
                AddinOption->ClassName = value;
        }
    }

    const QList<AttributeTable> ordered = attributesInDocumentOrder(bytes);
    QList<QDomElement> elements;
    numberElements(document, elements);
    for (const QDomElement& extensionElement : childElements(root, QStringLiteral("Extension"))) {
        auto extension = std::make_shared<cExtension>();
        extension->setPath(extensionElement.attribute(QStringLiteral("path")));
        // Comments and text between the items are no items.
        for (QDomElement element = extensionElement.firstChildElement(); !element.isNull();
             element = element.nextSiblingElement()) {
            auto item = std::make_shared<cExtenItem>();
            item->setItemKey(XmlLocalName(element));
            // QDom compares elements by the node they refer to, so two items with equal content
            // still find their own positions. That position picks the matching table from the
            // stream reader, which only works because both lists number the same bytes the same
            // way.
            const qsizetype position = elements.indexOf(element);
            item->SetAttributeValue(
                position >= 0 && position < ordered.size() ? ordered[position] : domAttributes(element));
            extension->addItem(item);
        }
        m_extensions.append(extension);
    }
    return 0;
}

void cAddin::loadComponents(const QDomElement& root)
{
    for (const QDomElement& runtime : childElements(root, QStringLiteral("Runtime")))
        for (const QDomElement& import : childElements(runtime, QStringLiteral("Import")))
            addComponent(import.attribute(QStringLiteral("assembly")), import.attribute(QStringLiteral("class")));
}

void cAddin::addComponent(const QString& assembly, const QString& className)
{
    // A component file lies inside the add-in's folder: a name that is absolute or leaves the
    // folder would load code the add-in does not hold.
    const QString relative = QString(assembly).replace(u'\\', u'/');
    // With /p/addins/a, "bin\x.so" becomes /p/addins/a/bin/x.so and passes, while "..\b\x.so"
    // becomes /p/addins/b/x.so and is refused. The colon test catches drive prefixes, which QDir
    // does not take as absolute on every platform.
    const QString componentFile = QDir::cleanPath(AddinPath + u'/' + relative);
    if (relative.isEmpty() || QDir::isAbsolutePath(relative) || relative.contains(u':')
        || !IsInsideFolder(componentFile, AddinPath)) {
        showRegistrationFailure(assembly);
        return;
    }
    // Comes before registering and creating, the first steps that put the file to use.
    if (const QString why = CodeOthersCanChange(componentFile); !why.isEmpty()) {
        MsgBox(QStringLiteral("插件的组件 ") + why, PromptButtons::Ok, PromptIcon::Error, QStringLiteral("错误提示"));
        return;
    }
    // A file whose type library is registered already skips registration; otherwise only the
    // result -1 lets the component go on.
    if (IsTypeLibRegistered(componentFile) != 1 && RegisterComServer(componentFile, true) != -1) {
        showRegistrationFailure(assembly);
        return;
    }
    // The first import of a class wins; a second one would never be found, since the lookup
    // returns the first match in any letter case.
    if (GetAssemblyByKey(className))
        return;
    auto component = std::make_shared<cAssembly>();
    component->ClassName = className;
    component->AssemblyFile = componentFile;
    // The component is kept even when no object could be created, so a later purge can still
    // unregister its file. Calls to it then return without doing anything.
    component->LoadAssemblyLibrary(componentFile);
    m_assemblys.append(component);
}

std::shared_ptr<cAssembly> cAddin::GetAssemblyByKey(const QString& sKey) const
{
    for (const auto& component : m_assemblys)
        if (component->ClassName.compare(sKey, Qt::CaseInsensitive) == 0)
            return component;
    return nullptr;
}
