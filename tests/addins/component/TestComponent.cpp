// A component library for the tests: two classes whose methods record each call, with their
// arguments, in the application's "componentCalls" property, where the tests read them.
#include "platform/components/ComponentInterface.h"

#include <QCoreApplication>
#include <QObject>
#include <QStringList>

namespace {

// An invalid value and an empty string both become <>, so the tests cannot tell them apart. The
// database object is known by its type name alone, which spares this library its header.
QString describe(const QVariant& value)
{
    if (!value.isValid() || (value.typeId() == QMetaType::QString && value.toString().isEmpty()))
        return QStringLiteral("<>");
    if (value.typeId() == QMetaType::QObjectStar)
        return u'@' + value.value<QObject*>()->objectName();
    if (QByteArray(value.typeName()).contains("OraDatabase"))
        return QStringLiteral("@database");
    // The # keeps the number 0 apart from the text "0".
    if (value.typeId() == QMetaType::Int)
        return u'#' + QString::number(value.toInt());
    return value.toString();
}

void record(const QString& call)
{
    QStringList calls = qApp->property("componentCalls").toStringList();
    calls.append(call);
    qApp->setProperty("componentCalls", calls);
}

class TestObject : public ComponentObject
{
public:
    explicit TestObject(QString className)
        : m_className(std::move(className))
    {
    }

    // The arguments are described and recorded before Change alters them, so the record shows what
    // came in. Change writes into the caller's list through the reference. Fail gives a text with
    // its false, while Missing answers false with no text.
    bool invoke(const QString& method, QVariantList& args, QString& failure) override
    {
        QStringList described;
        for (const QVariant& arg : args)
            described << describe(arg);
        record(m_className + u'.' + method + u'(' + described.join(u'|') + u')');
        if (method == QLatin1String("Fail")) {
            failure = QStringLiteral("测试组件的方法失败");
            return false;
        }
        if (method == QLatin1String("Change") && !args.isEmpty())
            args[0] = QStringLiteral("changed");
        return method != QLatin1String("Missing");
    }

private:
    QString m_className;
};

} // namespace

class TestComponentFactory : public QObject, public ComponentFactory
{
    Q_OBJECT
    Q_PLUGIN_METADATA(IID OSTREL_COMPONENT_FACTORY_IID FILE "typelib.json")
    Q_INTERFACES(ComponentFactory)

public:
    // Class names come without the OstrelTest prefix, and an unknown one gives null and no record.
    // Each successful call makes a new object.
    ComponentObject* create(const QString& className) override
    {
        if (className != QLatin1String("Recorder") && className != QLatin1String("Counter"))
            return nullptr;
        record(QStringLiteral("create ") + className);
        return new TestObject(className);
    }
};

#include "TestComponent.moc"
