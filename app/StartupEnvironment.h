#pragma once

// Prepares the process before the application object exists.
namespace StartupEnvironment {

// The board's display platform, where the variable is not set already (so that a
// developer's QT_QPA_PLATFORM=offscreen or xcb wins), then LANG and file reads by XHR.
void apply();

// Makes the home folder the working directory; false when it cannot be entered.
bool enterHome();

} // namespace StartupEnvironment
