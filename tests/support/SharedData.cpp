#include "support/SharedData.h"

#include <QDir>
#include <QRegularExpression>

namespace {

// Every way to the shared data passes here: a test reading it must be one the run without the data
// finds by its name.
void expectFoundWithoutTheData()
{
    const testing::TestInfo* test = testing::UnitTest::GetInstance()->current_test_info();
    if (!test)
        return;
    static const QRegularExpression names(QString::fromLatin1(kSharedDataTestNames));
    const QString name = QString::fromLatin1(test->test_suite_name()) + u'.' + QString::fromLatin1(test->name());
    EXPECT_TRUE(names.match(name).hasMatch())
        << name.toStdString() << " reads the shared data: its name needs one of " << kSharedDataTestNames
        << " for the run without the data (scripts/test) to find it";
}

} // namespace

QString SharedDataFolder()
{
    expectFoundWithoutTheData();
    if (qEnvironmentVariableIsSet("OSTREL_SHARED_DATA") && !qEnvironmentVariableIsEmpty("OSTREL_SHARED_DATA"))
        return qEnvironmentVariable("OSTREL_SHARED_DATA");
    return QStringLiteral(OSTREL_SHARED_DATA_DIR);
}

bool HasSharedMarcFiles(const QString& folder)
{
    const QString root = SharedDataFolder();
    if (root.isEmpty())
        return false;
    return !QDir(root + QStringLiteral("/marc/") + folder)
                .entryList({ QStringLiteral("*.mrc") }, QDir::Files)
                .isEmpty();
}
