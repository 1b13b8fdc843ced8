/*
 * Gathers a viewer's state into RenderInputs, in member order, and passes it with the console to
 * the two-argument redrawScreen.
 */
#include "app/draw.h"

#include "screen/render.h"

namespace dolv {

void redrawScreen(Viewer& viewer) {
  RenderInputs in{viewer.document, viewer.view,     viewer.marks,
                  viewer.search,   viewer.run,      viewer.settings.colours,
                  viewer.settings.documentTitle,    viewer.settings.documentDate};
  redrawScreen(viewer.console, in);
}

}  // namespace dolv
