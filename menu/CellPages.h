#pragma once

// The pages that edit the display pages and their cells: layout, adding and deleting
// pages, a cell's channel and type, its colour rules and night settings, and the
// automatic page switching. Each call builds a new page record; the menu tree calls
// them once.

#include "menu/MenuDefines.h"

namespace CellPages {
MenuPagePtr addPage();
MenuPagePtr deletePage();
MenuPagePtr pageLayout();
MenuPagePtr dataChannel();
MenuPagePtr cellType();
// Day and night lists each get their own record over the same rows.
MenuPagePtr rules();
MenuPagePtr clearNightMode();
MenuPagePtr contextSwitching();
} // namespace CellPages
