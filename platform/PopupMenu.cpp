/*
 * Keeps menu items in the order appended; Find returns the first non-separator item with the given
 * command id, or nullptr.
 */
#include "platform/PopupMenu.h"

namespace platform {

void PopupMenu::AppendMenu(uint32_t flags, uint16_t id, const QString& text) {
    items_.push_back(Item{flags, id, text});
}

const PopupMenu::Item* PopupMenu::Find(uint16_t id) const {
    for (const Item& item : items_)
        if (!item.IsSeparator() && item.id == id) return &item;
    return nullptr;
}

}  // namespace platform
