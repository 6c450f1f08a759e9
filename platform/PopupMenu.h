#pragma once

#include <QString>
#include <cstdint>
#include <vector>

#include "platform/WinTypes.h"

namespace platform {

// A popup menu as a control builds it before showing it with Window::TrackPopupMenu: items
// with a command id, a text and MF_ flags (MF_GRAYED | MF_DISABLED for an item that cannot be
// chosen, MF_SEPARATOR for a line).
class PopupMenu {
  public:
    struct Item {
        uint32_t flags = MF_STRING;
        uint16_t id = 0;
        QString text;

        bool IsSeparator() const { return (flags & MF_SEPARATOR) != 0; }
        bool IsEnabled() const { return (flags & (MF_GRAYED | MF_DISABLED)) == 0; }
    };

    void AppendMenu(uint32_t flags, uint16_t id, const QString& text);
    const std::vector<Item>& Items() const { return items_; }
    // The item with this command id, or nullptr.
    const Item* Find(uint16_t id) const;

  private:
    std::vector<Item> items_;
};

}  // namespace platform
