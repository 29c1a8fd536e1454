/*
 * Gives the shell callbacks that open the information-centre windows, so registration has to come
 * before the first use of either.
 */
#include "infocentre/InfoCentreWindows.h"

#include "infocentre/frmLastUpdating.h"
#include "infocentre/frmNewsManager.h"
#include "shell/ShellHooks.h"
#include "shell/WindowRegistry.h"

#include <QApplication>

void RegisterInfoCentreWindows()
{
    SetReleaseNotesOpener([](const QString& signature, const QString& loadPath, QWidget* parent) {
        frmLastUpdating window(parent ? parent : QApplication::activeWindow());
        // Both fields are filled before exec(), which returns only once the window is closed.
        window.m_Signature = signature;
        window.m_LoadPath = loadPath;
        window.exec();
    });
    RegisterMenuCommand(QStringLiteral("mnuToolNews"), [](QWidget* mainWindow) { ShowNewsManager(mainWindow); });
}
