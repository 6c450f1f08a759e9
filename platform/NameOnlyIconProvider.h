#pragma once

#include <QFileIconProvider>

namespace platform {

// Icons and type names for the file dialogs, taken from a file's name alone. Qt's own provider
// reads a file's first bytes to tell its type, and a file whose read blocks (a kernel log in
// /proc, a device) would then freeze the dialog; browsing must never open a file.
class NameOnlyIconProvider : public QFileIconProvider {
  public:
    using QFileIconProvider::icon;
    QIcon icon(const QFileInfo& info) const override;
    QString type(const QFileInfo& info) const override;
};

}  // namespace platform
