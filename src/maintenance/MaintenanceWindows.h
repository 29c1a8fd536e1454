#pragma once

// Registers the tool panel and the database tools with the main window: the table statistics tool,
// the session list, the lock breaker, the password tool and the yearly counter reset.
void RegisterMaintenanceWindows();
