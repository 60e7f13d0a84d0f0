#pragma once

// The rows and callbacks behind the device pages, shared between the units that build
// them (ColourRows.cpp, LightingRows.cpp, DevicePages.cpp). Every row is built once,
// during static initialisation of its own unit, and lives for the whole run.

#include "menu/MenuDefines.h"
#include "menu/MenuRowBuilders.h"

namespace DevicePages {

using MenuRowBuilders::choiceRow;
using MenuRowBuilders::kOff;
using MenuRowBuilders::kOn;
using MenuRowBuilders::onOffRow;

// Colour pages: the colour dropdown and the hue, saturation and value rows.
extern QSharedPointer<MenuPageItemDropdown> Colour;
extern QSharedPointer<MenuPageItemDropdown> Hue;
extern QSharedPointer<MenuPageItemDropdown> Saturation;
extern QSharedPointer<MenuPageItemDropdown> Value;
extern MenuRows ColourEntries;
extern MenuRows BorderColourEntries;
// The colour being edited: hue as an option index (degrees / 10), saturation and value
// in percent.
extern int lastHue;
extern int lastSaturation;
extern int lastValue;

void UpdateHSV(DataStore *store, MenuHandler *menu, Backend *backend);
void ExitHSV(DataStore *store, MenuHandler *menu, Backend *backend);

// Lighting.
extern MenuRows LightingEntries;
extern MenuRows ButtonLightingEntries;
extern int CurrentLightingLevel;
extern int LastLightingPercent;
// The Lighting page's exit: an unsaved preview is taken back.
void ExitLighting(DataStore *store, MenuHandler *menu, Backend *backend);

} // namespace DevicePages
