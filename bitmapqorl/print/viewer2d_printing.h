// Printing for the 2D viewer's print command. The viewer lives in the core
// library, which never links the print library (so the program starts
// without CUPS); a program that shows the viewer installs these hooks.
#pragma once

class CLayerBitmap;
class CWnd;

// True while a printer can be used.
bool IsViewer2DPrintPossible();
// The image page on the print setup sheet, run modally over the owner; on
// OK the image is printed.
void PrintViewer2DLayers(CLayerBitmap& layers, CWnd* owner);
// Gives the viewer's print command the two functions above.
void InstallViewer2DPrinting();
