/*
 * Connects the 2D viewer's print command to a modal setup sheet; each print builds its own
 * handler, page and sheet on the stack.
 */
#include "bitmapqorl/print/viewer2d_printing.h"

#include "bitmapqorl/print/bitmap_print.h"
#include "bitmapqorl/print/bitmap_print_page.h"
#include "bitmapqorl/print/print_setup_sheet.h"
#include "bitmapqorl/viewer2d/two_d_commands.h"

bool IsViewer2DPrintPossible() { return CPrintGenericHandler::IsPrintPossible() != 0; }

void PrintViewer2DLayers(CLayerBitmap& layers, CWnd* owner) {
  CPrintBitmapHandler handler(&layers);
  CPrintBitmapPage page(&layers, &handler, nullptr);
  CGenericPrintSetupSheet sheet(0, &handler, owner);
  sheet.AddPage(&page);
  if (sheet.DoModal() == IDOK) sheet.DoPrint(0);
}

void InstallViewer2DPrinting() {
  // Static, because SetViewer2DPrintHooks is given its address and a plain local would be gone
  // after the return.
  static const Viewer2DPrintHooks hooks = {&IsViewer2DPrintPossible, &PrintViewer2DLayers};
  SetViewer2DPrintHooks(&hooks);
}
