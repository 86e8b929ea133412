#pragma once
// The echocardiography steps driven by a script, with scripted image windows in place of real ones: the
// kx_echo probe and the step tests run the same scripts. One command a line ('#' starts a comment):
//   image NAME FRAMES UNITX UNITY   an image window opens and becomes the active one (the first one also
//                                   makes the echocardiography window, bound to it)
//   set NAME=VALUE ...              members of the active image, named without "DCM": tool, area, lineMM,
//                                   getX, getY, xBetween, yBetween, xMoreDistant, yMoreDistant, xFirstPoint,
//                                   xLastPoint, yMin, yMax, mmWid, mmHt, zoomPct, slice, volumeSimpson,
//                                   segSimpson (one radius for every disc, or 20 separated by commas);
//                                   line2Draw=X1,Y1,X2,Y2 draws the long axis and measures it as the image
//                                   window does
//   button NAME                     btnMModeSX, btnMModeVSN, btnMMode, btnBModeVTD, btnMModeVTS, btnBMode,
//                                   btnSimpson, btnDoppler, actStop, actTrash
//   check on|off                    the check box that draws the discs
//   down | up                       a mouse press or release on the active image
//   slider N                        the user moves the frame slider
//   frame N                         the active image shows frame N by its wheel or the player
//   activate NAME                   NAME becomes the active image window
//   close                           the active image window closes
// The images behave as the image window does where the steps can tell: the area and the contour's points
// read 0 unless the tool is the polygon or freehand one, clearing forgets the drawing, the long axis drawn
// makes the two-point line the tool, and the disc volume is 0 without a long axis.
#include "imageview/engine/EchoSteps.h"

#include <map>
#include <memory>
#include <string>
#include <vector>

namespace kxtest {

struct EchoScriptResult {
    std::vector<std::string> report; // bold lines after "* "
    std::vector<std::string> log;
    std::vector<std::string> events; // "front NAME" when the bound image is brought back
    std::string state;               // "kind K step S slider V/M on|off wheel on|off caption C scrolls N"
    std::string error;               // the first wrong line, when there was one
    // The report, "log:" and the log lines, "events:" and the events, then the state, one a line.
    std::string text() const;
};

EchoScriptResult RunEchoScript(const std::string& script, const EchoTexts& texts);

} // namespace kxtest
