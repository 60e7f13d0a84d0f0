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

// The two lighting rows of the hidden menu ("Overdrive Lighting", "Sensitivity"). Built
// on first use, so another unit may take them during its own static initialisation.
QSharedPointer<MenuPageItemDropdown> lightingOverdriveRow();
QSharedPointer<MenuPageItemDropdown> sensitivityRow();

// The menu was left while a brightness was being previewed and not saved: the lighting
// level gets back the percent it had before the preview began.
void dropLightingPreview(DataStore *store);
} // namespace DevicePages
