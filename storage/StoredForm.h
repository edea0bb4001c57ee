// What the settings file sees of the settings dialog: its 21 values and its window
// placement. The dialog implements it; tests and the command line use plain fakes.
#pragma once

#include <cstdint>
#include <string>

#include "SettingsFields.h"

namespace xkt {

struct PlacementPoint {
    int32_t x = 0;
    int32_t y = 0;
    bool operator==(const PlacementPoint& o) const { return x == o.x && y == o.y; }
};

struct PlacementRect {
    int32_t left = 0, top = 0, right = 0, bottom = 0;
    bool operator==(const PlacementRect& o) const {
        return left == o.left && top == o.top && right == o.right && bottom == o.bottom;
    }
};

// A window's placement in the Windows form: show command 1 normal, 2 minimized,
// 3 maximized, 0 hidden; the normal rectangle is the frame's on the screen.
struct WindowPlacement {
    int32_t flags = 0;
    int32_t showCmd = 1;
    PlacementPoint minPosition{-1, -1};
    PlacementPoint maxPosition{-1, -1};
    PlacementRect normalPosition;
    bool operator==(const WindowPlacement& o) const {
        return flags == o.flags && showCmd == o.showCmd && minPosition == o.minPosition &&
               maxPosition == o.maxPosition && normalPosition == o.normalPosition;
    }
};

enum class WindowState { Normal, Minimized, Maximized };

class StoredForm {
public:
    virtual ~StoredForm() = default;

    // An edit's text (Windows-1250 bytes), as it stands.
    virtual std::string Text(const SettingsField& field) const = 0;
    virtual void SetText(const SettingsField& field, const std::string& text) = 0;
    // A spin edit's value: the integer its text holds, or its minimum when there is none.
    virtual int32_t Value(const SettingsField& field) const = 0;
    // Sets a spin edit's value through its own rules (a bounded one keeps its range).
    virtual void SetValue(const SettingsField& field, int32_t value) = 0;

    virtual WindowPlacement Placement() const = 0;
    virtual void SetPlacement(const WindowPlacement& placement) = 0;
    virtual void SetWindowState(WindowState state) = 0;
    // The frame's present place and size on the screen.
    virtual PlacementRect FrameRect() const = 0;
    // The width and height of a dialog frame's border (for the maximized position).
    virtual PlacementPoint DialogFrameSize() const = 0;
    virtual bool IsVisible() const = 0;
};

}  // namespace xkt
