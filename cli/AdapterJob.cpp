#include "cli/AdapterJob.h"

#include <system_error>

#include "link/QtSerialDevice.h"
#include "link/TransferWorker.h"
#include "platform/Clock.h"

namespace cli {

namespace {
constexpr auto kRelease = std::memory_order_release;
}  // namespace

AdapterJob::AdapterJob(PortChoice port, char operation, const std::string& baudText, bool wpo,
                       const image::ImageBytes& image)
    : port_(std::move(port)),
      serialPort_(
          platform::SystemClock(), [] { return std::make_unique<devlink::QtSerialDevice>(); },
          // The device was chosen up front; every COM name the worker asks for leads there.
          [device = port_.device](const std::string&) { return device; }) {
    settings_.portNumber = port_.portNumber;
    settings_.baudRate = baudText;
    settings_.wpo = wpo ? 1 : 0;
    settings_.operation = operation;
    std::copy(image.begin(), image.end(), image_.data.begin());
    image_.validLength = image::EepromImage::kSize;
}

AdapterJob::~AdapterJob() {
    // A job given up early (the run ended by an exception) still lets its worker finish: the
    // worker waits in its posts until they are served.
    Cancel();
    while (thread_.joinable() && !Finished()) {
        Serve();
        std::this_thread::sleep_for(std::chrono::milliseconds(1));
    }
    Join();
}

void AdapterJob::Start(std::function<void()> wake) {
    mailbox_.onPosted = wake;
    // Nothing is pending yet: this only marks the serving side ready for the first request.
    mailbox_.ServeOnce(consumer_);
    // Raised before the thread exists, as the dialog does, so that it is never seen clear
    // while the worker is still to come.
    flags_.cancelRequested.store(0, kRelease);
    flags_.workerRunning.store(1, kRelease);
    start_ = std::chrono::steady_clock::now();
    devlink::TransferContext context{settings_,  image_,   serialPort_,
                                     mailbox_,   flags_,   platform::SystemClock(),
                                     &consumer_, &failure_};
    context.writtenBytes = &writtenBytes_;
    context.trace = trace_;
    auto finish = [this, wake](int32_t result) {
        result_ = result;
        end_ = std::chrono::steady_clock::now();
        finished_.store(true, kRelease);
        wake();
    };
    try {
        thread_ = std::thread([context, finish, this] {
            int32_t result = devlink::ResultFailed;
            try {
                result = devlink::TransferWorker(context);
            } catch (...) {
                // The port guard has closed the port on the way out.
                flags_.workerRunning.store(0, kRelease);
            }
            finish(result);
        });
    } catch (const std::system_error&) {
        flags_.workerRunning.store(0, kRelease);
        finish(devlink::ResultFailed);
    }
}

void AdapterJob::Serve() {
    mailbox_.ServeOnce(consumer_);
}

void AdapterJob::Cancel() {
    if (!Finished()) flags_.cancelRequested.store(1, kRelease);
}

void AdapterJob::Join() {
    if (thread_.joinable()) thread_.join();
}

double AdapterJob::DurationMs() const {
    return std::chrono::duration<double, std::milli>(end_ - start_).count();
}

}  // namespace cli
