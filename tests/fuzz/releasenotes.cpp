// Release-notes files (XML, UTF-8 or declared GBK) as the release-notes window reads its folder and
// shows the signed items in its three views.
#include "FuzzSupport.h"

#include "infocentre/frmLastUpdating.h"

#include <QAction>
#include <QTreeWidget>

namespace {

const QString kSignature = QStringLiteral("qz.ostrel.sys");

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    const QString folder = fuzz::FreshFolder(QStringLiteral("updates"));
    const QString path = fuzz::WriteFile(QStringLiteral("updates/notes.xml"), QByteArrayView(data, qsizetype(size)));

    QList<UpdatingItem> items;
    QString problem;
    if (LoadUpdatingFile(path, kSignature, items, &problem)) {
        for (const UpdatingItem& item : std::as_const(items))
            FUZZ_CHECK(!item.strIssueTime.isEmpty() && item.strFilePath == path, item.strFilePath);
    } else {
        FUZZ_CHECK(!problem.isEmpty() && items.isEmpty(), QStringLiteral("a file refused without a reason"));
    }

    frmLastUpdating window;
    window.m_Signature = kSignature;
    window.m_LoadPath = folder + u'/';
    window.show();
    FUZZ_CHECK(window.updatings().size() == items.size(),
        QStringLiteral("the window lists %1 items, the file holds %2")
            .arg(window.updatings().size())
            .arg(items.size()));
    window.mnuDisplayByCatalog->trigger();
    window.mnuDisplayByGroup->trigger();
    window.vsUpdating->sortByColumn(1, Qt::AscendingOrder);
    window.mnuDisplayByIssueID->trigger();
    window.close();
    return 0;
}
