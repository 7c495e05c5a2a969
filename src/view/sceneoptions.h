#pragma once

// What the map view shows and which layer it edits; the view's option slots
// set these and every paint reads them.
struct SceneOptions {
    bool showStatics = true;
    bool showTerrain = true;
    bool flat = false; // altitudes ignored, never-drawn ids drawn
    bool editTerrain = true;
    bool editStatics = false;
    bool clipOn = false;
    int clipTop = 127;
    int clipBottom = -128;
};
