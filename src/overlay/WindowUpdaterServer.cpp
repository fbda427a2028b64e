/*
 * Forwards each call for a table to its TableHud, which holds all the state; nothing is cached
 * here. Construction starts the HUD and destruction shuts it down, so this object's lifetime sets
 * the HUD's working life.
 */
#include "overlay/WindowUpdaterServer.h"

#include "overlay/TableHud.h"

WindowUpdaterServer::WindowUpdaterServer(const HudPorts& ports, int id, WindowHandle tableWindow,
                                         const std::string& clientName, const std::string& layout,
                                         const Rect& rectangle, int menuValue)
    : hud_(std::make_shared<TableHud>(ports, id, tableWindow, clientName, layout, rectangle, menuValue))
{
    // A separate step after construction, so hud_ already owns the complete object when it starts.
    hud_->start();
}

// Shut down explicitly, because queued work may still share ownership of the HUD; dropping this
// reference alone would then not end it.
WindowUpdaterServer::~WindowUpdaterServer() { hud_->destroy(); }

void WindowUpdaterServer::hideTableItem(const ItemRef& item) { hud_->hideTableItem(item); }
void WindowUpdaterServer::showTableItem(const ItemRef& item) { hud_->showTableItem(item); }
void WindowUpdaterServer::setLayout(const std::string& layout) { hud_->setLayout(layout); }
void WindowUpdaterServer::stop() { hud_->stop(); }
void WindowUpdaterServer::refresh() { hud_->refreshForClient(); }
void WindowUpdaterServer::setMenuItemPos(int x, int y) { hud_->setMenuItemPos(x, y); }
void WindowUpdaterServer::addTableItem(const ItemRef& item, int transparency) { hud_->addTableItem(item, transparency); }
void WindowUpdaterServer::removeTableItem(const ItemRef& item) { hud_->removeTableItem(item); }
void WindowUpdaterServer::removeAllTableItems() { hud_->removeAllTableItems(); }

void WindowUpdaterServer::hand(const std::string& handId, const std::string& board, const std::string& tag,
                               const std::string& players)
{
    hud_->hand(handId, board, tag, players);
}

int WindowUpdaterServer::getId() const { return hud_->getId(); }
WindowHandle WindowUpdaterServer::getTableWindow() const { return hud_->getTableWindow(); }
WindowHandle WindowUpdaterServer::getCoverWindow() const { return hud_->getCoverWindow(); }
std::string WindowUpdaterServer::getLayout() const { return hud_->getLayout(); }
void WindowUpdaterServer::update() { hud_->update(); }
// The point goes on by reference, so the result lands in the caller's own variable.
void WindowUpdaterServer::scalePoint(Point& p, bool toLayout) { hud_->scalePoint(p, toLayout); }
