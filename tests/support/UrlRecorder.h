#pragma once

#include <QUrl>
#include <vector>

#include "platform/OpenTarget.h"

namespace testsupport {

// Stands in for the desktop's own opener while it exists: every address the program opens
// through the desktop lands here, and the desktop answers that it opened it (or, with
// desktopFails, that it could not, so the program goes on to its fallback).
class UrlRecorder {
  public:
    UrlRecorder() {
        previous_ =
            platform::SetDesktopOpener([this](const QUrl& url, std::function<void(bool)> opened) {
                this->opened.push_back(url);
                opened(!desktopFails);
            });
    }
    ~UrlRecorder() { platform::SetDesktopOpener(std::move(previous_)); }
    UrlRecorder(const UrlRecorder&) = delete;
    UrlRecorder& operator=(const UrlRecorder&) = delete;

    std::vector<QUrl> opened;
    bool desktopFails = false;

  private:
    platform::DesktopOpener previous_;
};

}  // namespace testsupport
