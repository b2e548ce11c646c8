// The tag catalogue's "Insert tag" menu as a pop-up menu of the window
// layer: entries and sub-menus in the catalogue's order, tracked at a
// point, the chosen entry's id returned.
#pragma once

#include "qorltools/services/tag_catalogue.h"

unsigned int TrackTagMenu(const TagMenuItem& menu, const POINT& at);
// Makes it the catalogue's menu tracker (false takes it back).
void InstallTagMenuTracker(bool install);
