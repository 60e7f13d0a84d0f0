#pragma once

// The pages that set up the display itself: the colour pages shared by cells, page
// borders and the screensaver, lighting, alarms, screensaver, theme and orientation.
// Each call builds a new page record; the menu tree calls them once.

#include "menu/MenuDefines.h"

namespace DevicePages {
// A colour page of the given colour type (TitleColour .. ScreensaverColour); what it
// edits further depends on the editing context (nightmode, currentRule).
MenuPagePtr colourPage(const QString &title, MenuPageType type);
MenuPagePtr alarm();
MenuPagePtr lighting();
MenuPagePtr screensaver();
MenuPagePtr themeAndOrientation();
} // namespace DevicePages
