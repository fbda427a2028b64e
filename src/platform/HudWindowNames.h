#pragma once

// The class names and titles of the HUD's top-level windows. A tracker's own
// tests find tooltips, popups and menus by them, so they are part of what the
// client may rely on and stay as they are.
namespace hudWindowNames {

struct Name {
    const char* className;
    const char* title;
};

constexpr Name frame{"GlimmerstackHudFrame", "GlimmerstackHud"};
constexpr Name cover{"Glimmerstack3TableCoverClass", "Glimmerstack3TableCover"};
constexpr Name tooltip{"Glimmerstack3TableTooltipClass", "Glimmerstack3TableTooltip"};
constexpr Name popup{"Glimmerstack3TablePopupClass", "Glimmerstack3TablePopup"};
constexpr Name menu{"Glimmerstack3TableMenuClass", "Glimmerstack3TableMenu"};

constexpr Name all[] = {frame, cover, tooltip, popup, menu};

} // namespace hudWindowNames
