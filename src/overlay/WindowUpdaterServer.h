#pragma once

#include <memory>
#include <string>

#include "core/Geometry.h"
#include "core/SharedPtr.h"
#include "items/TableItemServer.h"
#include "overlay/HudPorts.h"

class TableHud;

// The HUD of one poker table, as the dispatcher holds it. The state lives in a
// TableHud that work queued for the GUI thread can find again through the HUD
// registry; when this object goes, the cover is shut down and that work finds
// nothing.
class WindowUpdaterServer {
public:
    // rectangle: the creation rectangle's four integers as x, y, width, height;
    // x is the width the menu icon centres on, width and height the reference size.
    WindowUpdaterServer(const HudPorts& ports, int id, WindowHandle tableWindow, const std::string& clientName,
                        const std::string& layout, const Rect& rectangle, int menuValue);
    ~WindowUpdaterServer();
    WindowUpdaterServer(const WindowUpdaterServer&) = delete;
    WindowUpdaterServer& operator=(const WindowUpdaterServer&) = delete;

    void hideTableItem(const ItemRef& item);
    void showTableItem(const ItemRef& item);
    void setLayout(const std::string& layout);
    void stop();
    void refresh();
    void setMenuItemPos(int x, int y);
    // Waits up to 10 s for the cover, but not once the cover can no longer come.
    void addTableItem(const ItemRef& item, int transparency);
    void removeTableItem(const ItemRef& item);
    void removeAllTableItems();
    void hand(const std::string& handId, const std::string& board, const std::string& tag,
              const std::string& players);

    int getId() const;
    WindowHandle getTableWindow() const;
    WindowHandle getCoverWindow() const;
    std::string getLayout() const;

    void update();
    void scalePoint(Point& p, bool toLayout);

    TableHud& hud() const { return *hud_; }

private:
    std::shared_ptr<TableHud> hud_;
};

using TableRef = SharedPtr<WindowUpdaterServer>;
