#pragma once

#include <QString>

// Keeps every test away from the user's real settings: all settings formats
// and scopes are redirected into a private temporary folder for the life of
// the test process, and QStandardPaths runs in test mode.
class TestEnvironment
{
public:
    // Call first thing, before any QSettings object exists (a static
    // initMain() of the test class is the right place).
    static void isolateSettings();
    // The private folder that holds this process's settings.
    static QString settingsFolder();
    // Removes every stored setting, for a test that needs a first start.
    static void clearSettings();
};
