#pragma once

#include <QIcon>

#include "platform/DialogTemplate.h"

namespace res {

// The web address the main dialog's label shows and opens (a placeholder of ours).
inline constexpr const char* kWebAddress = "https://www.zelkor.example/";

const platform::DialogTemplate& MainDialogTemplate();      // 102
const platform::DialogTemplate& TransferDialogTemplate();  // 129
const platform::DialogTemplate& AboutDialogTemplate();     // 100
// nullptr for an unknown id.
const platform::DialogTemplate* FindDialogTemplate(int id);

// Makes the compiled-in resources (the icon) available; safe to call any number of times.
// Every template accessor calls it, since their icon items need it.
void InitResources();
// Icon 128, the application icon.
QIcon AppIcon();

}  // namespace res
