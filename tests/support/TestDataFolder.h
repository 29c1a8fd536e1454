#pragma once

#include <QString>

// The folder of the project's own test files (tests/data in the checkout), without a closing slash.
QString TestDataFolder();
