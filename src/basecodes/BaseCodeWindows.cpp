/*
 * Hands the window registry a factory for each window under its name; no window is built here,
 * since each lambda creates one when it is called.
 */
#include "basecodes/BaseCodeWindows.h"

#include "basecodes/frmBaseCode.h"
#include "basecodes/frmBaseParam.h"
#include "basecodes/frmCheckCode.h"
#include "shell/WindowRegistry.h"

void RegisterBaseCodeWindows()
{
    RegisterModuleWindow(QStringLiteral("BaseCode"), [] { return new frmBaseCode; });
    RegisterModuleWindow(QStringLiteral("BaseParam"), [] { return new frmBaseParam; });
    RegisterToolDialog(QStringLiteral("frmCheckCode"), [] { return new frmCheckCode; });
}
