#pragma once
// A canvas on a trace device drawing in 3D with view options of the test's
// choosing: unbuffered, so the calls reach the trace device directly.
#include "chart/canvas/plotcanvas3d.h"
#include "chart/canvas/tracedevice.h"
#include "chart/chartenv.h"

#include <string>
#include <vector>

namespace sx::test {

struct View3D {
    View3D() {
        EnsureChartLibrary();
        canvas.AttachDevice(&device);
        canvas.SetBufferedDisplay(false);
    }
    // Starts a drawing of rect with the depth and clears the log.
    void Begin(const TRect& rect = {0, 0, 200, 100}, int depth = 20, bool is3D = true) {
        canvas.BeginDrawing(device, &options, clWhite, is3D, rect);
        canvas.InitProjection(depth, rect);
        device.ClearLog();
    }
    void Oblique(int angle, int zoom = 100) {
        options.SetOrthogonal(true);
        options.SetOrthoAngle(angle);
        options.SetZoom(zoom);
    }
    void Rotated(int rotation, int elevation, int tilt, int perspective, int zoom = 100) {
        options.SetOrthogonal(false);
        options.SetRotation(rotation);
        options.SetElevation(elevation);
        options.SetTilt(tilt);
        options.SetPerspective(perspective);
        options.SetZoom(zoom);
    }
    // The calls named name.
    std::vector<std::string> Calls(const std::string& name) const { return device.Calls(name); }

    TTraceDevice device;
    TPlotCanvas3D canvas;
    TView3DOptions options;
};

} // namespace sx::test
