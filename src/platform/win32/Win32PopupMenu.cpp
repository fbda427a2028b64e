#include "platform/win32/Win32PopupMenu.h"

#include <windows.h>

#include <memory>
#include <string>
#include <type_traits>

#include "core/Format.h"
#include "core/Log.h"

namespace {

constexpr const char* kCategory = "TableMenu";

// DestroyMenu also destroys the sub-menus attached to the menu.
struct MenuDeleter {
    void operator()(HMENU menu) const { DestroyMenu(menu); }
};
using MenuHandle = std::unique_ptr<std::remove_pointer_t<HMENU>, MenuDeleter>;

bool append(HMENU menu, const std::vector<PopupMenuEntry>& entries)
{
    for (const PopupMenuEntry& entry : entries) {
        if (entry.label == "-" && entry.submenu.empty()) {
            if (!AppendMenuA(menu, MF_SEPARATOR, 0, nullptr))
                return false;
        } else if (!entry.submenu.empty()) {
            MenuHandle submenu(CreatePopupMenu());
            if (!submenu || !append(submenu.get(), entry.submenu))
                return false;
            if (!AppendMenuA(menu, MF_POPUP | MF_STRING, reinterpret_cast<UINT_PTR>(submenu.get()),
                             entry.label.c_str()))
                return false;
            submenu.release(); // the menu owns it now
        } else if (!AppendMenuA(menu, MF_STRING, static_cast<UINT_PTR>(entry.id), entry.label.c_str())) {
            return false;
        }
    }
    return true;
}

class Win32PopupMenu final : public PopupMenuPlatform {
public:
    int showPopupMenu(const std::vector<PopupMenuEntry>& entries, Point screen) override
    {
        HWND owner = reinterpret_cast<HWND>(popupMenuOwner());
        if (!owner) {
            writeLog(kCategory + std::string(" (Error)"), "No main frame to own the menu");
            return 0;
        }
        MenuHandle menu(CreatePopupMenu());
        if (!menu || !append(menu.get(), entries)) {
            writeLog(kCategory + std::string(" (Error)"),
                     formatText("Unable to build the menu (GetLastError: %d)", static_cast<int>(GetLastError())));
            return 0;
        }
        // A menu whose owner is not the foreground window does not close when
        // the user clicks elsewhere; the posted null message afterwards lets a
        // second menu open at once (both are the system's documented pattern).
        SetForegroundWindow(owner);
        const int chosen = static_cast<int>(TrackPopupMenu(
            menu.get(), TPM_RETURNCMD | TPM_NONOTIFY | TPM_LEFTALIGN | TPM_TOPALIGN | TPM_LEFTBUTTON, screen.x,
            screen.y, 0, owner, nullptr));
        PostMessageA(owner, WM_NULL, 0, 0);
        return chosen;
    }
};

} // namespace

PopupMenuPlatform& win32PopupMenu()
{
    static Win32PopupMenu platform;
    return platform;
}
