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
// A channel-select page over the channel groups ("Select Channel" of the context
// switching and of a remote display).
MenuPagePtr channelSelect(const QString &title);
} // namespace CellPages

// Page layouts: the layout string of the page being edited, as last computed, and the
// callback that recomputes it, rebuilds the "Variant" row and publishes the preview.
extern QString pageLayout;
extern int ActiveLayout;
void emitPageLayout(DataStore *store, MenuHandler *menu, Backend *backend);

// Channel selection: one row per channel group, rebuilt by the populate of every
// channel-select page; the choice goes to the cell, the switching channel or a remote
// display by which page is open.
extern MenuRows GroupChannels;
void populatesChannelGroups(DataStore *store, MenuHandler *menu, Backend *backend);
void setChannelActive(DataStore *store, MenuHandler *menu, Backend *backend, int channel);

// What the remote-display pages put in for their "Select Channel": the page record, the
// channel the remote display shows now, and what choosing a channel does there. Unset,
// the channel-select pages answer only for cells and the switching channel.
struct RemoteChannelChoice
{
    MenuPagePtr page;
    std::function<int()> currentChannel;
    std::function<void(DataStore *, MenuHandler *, int channel)> choose;
    // Channels above it are not offered there.
    int highestChannel = 0x7fffffff;
};
extern RemoteChannelChoice remoteChannelChoice;
