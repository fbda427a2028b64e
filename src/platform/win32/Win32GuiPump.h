#pragma once

// Installs the GUI thread's message pumping for GuiPump (yield and waits that
// dispatch sent messages).
void installWin32GuiPump();
