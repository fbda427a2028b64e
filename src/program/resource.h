#pragma once

// The program's icon: the menu icon's round button (tools/assetgen --program-icon).
#define IDR_MAINFRAME 128
