#include "marctools/MarcToolWindows.h"

#include "marctools/frmMarcData.h"
#include "marctools/frmMarcFieldConversion.h"
#include "marctools/frmMarcIndex.h"
#include "marctools/frmMarcFieldOutput.h"
#include "marctools/frmMarcFileFieldOutput.h"
#include "marctools/frmRebuiltMarc.h"
#include "marctools/frmRebuiltMarcIDX.h"
#include "shell/WindowRegistry.h"

namespace {

// A tool dialog made afresh at every opening: its window loads (and reads the index parameters)
// each time, and goes when it closes.
template <class Window> void registerToolDialog(const QString& toolKey)
{
    RegisterToolDialog(toolKey, [] {
        auto* window = new Window;
        window->setAttribute(Qt::WA_DeleteOnClose);
        return window;
    });
}

} // namespace

void RegisterMarcToolWindows()
{
    RegisterModuleWindow(QStringLiteral("MarcIndex"), [] { return new frmMarcIndex; });
    registerToolDialog<frmRebuiltMarcIDX>(QStringLiteral("frmRebuiltMarcIDX"));
    registerToolDialog<frmRebuiltMarc>(QStringLiteral("frmRebuiltMarc"));
    registerToolDialog<frmMarcFieldConversion>(QStringLiteral("frmMarcFieldConversion"));
    registerToolDialog<frmMarcData>(QStringLiteral("frmMarcData"));
    registerToolDialog<frmMarcFieldOutput>(QStringLiteral("frmMarcFieldOutput"));
    registerToolDialog<frmMarcFileFieldOutput>(QStringLiteral("frmMarcFileFieldOutput"));
}
