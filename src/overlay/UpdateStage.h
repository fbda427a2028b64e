#pragma once

#include "platform/OverlayPlatform.h"

// Where a cover's update step is: an exception the step catches is logged with
// it ("(current: %d)"). The numbers are the ones the log has always shown, so
// logs of every version read alike; making the painting surface reports the
// platform's own steps in between (CoverPaintStage, 100-103).
namespace UpdateStage {

constexpr int Start = 0;
constexpr int FollowPosition = 1;
constexpr int FollowSize = 2;
constexpr int PendingTooltip = 3;
constexpr int TableClosed = 4;
constexpr int Minimised = 5;
constexpr int MenuIcon = 6;
constexpr int ShutDown = 7;

// The repaint.
constexpr int PaintSurface = CoverPaintStage::ScreenDc;
constexpr int Canvas = 104;
constexpr int Pen = 1041;
constexpr int HudLock = 1042;
constexpr int Reference = 1043;
constexpr int Items = 105;
constexpr int ItemCalculate = 106;
constexpr int ItemDraw = 107;
constexpr int ItemOpacity = 108;
constexpr int CoverRect = 109;
constexpr int Present = 110;
constexpr int Painted = 111;

} // namespace UpdateStage
