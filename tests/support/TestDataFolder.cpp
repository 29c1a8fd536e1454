/*
 * Gives the tests the folder path compiled in as OSTREL_TEST_DATA_DIR.
 */
#include "support/TestDataFolder.h"

QString TestDataFolder()
{
    return QStringLiteral(OSTREL_TEST_DATA_DIR);
}
