#pragma once
// Shared by the filter runs and the image commands that change the image.
#include <memory>

class QObject;

namespace sx {

class TMainForm;

// While a command changes the image: image commands refused, closing the
// window refused; Undo, Redo and the progress bar refreshed on every way out.
// Esc pressed anywhere in the frame or an image window asks the run to stop,
// whichever widget holds the focus (one key filter on the application).
class TRunGuard {
public:
    explicit TRunGuard(TMainForm& form);
    ~TRunGuard();
    TRunGuard(const TRunGuard&) = delete;
    TRunGuard& operator=(const TRunGuard&) = delete;

private:
    TMainForm& FForm;
    std::unique_ptr<QObject> FEscFilter;
};

} // namespace sx
