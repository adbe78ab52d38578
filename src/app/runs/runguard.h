#pragma once
// Shared by the filter runs and the image commands that change the image.

namespace sx {

class TMainForm;

// While a command changes the image: image commands refused, closing the
// window refused; Undo, Redo and the progress bar refreshed on every way out.
class TRunGuard {
public:
    explicit TRunGuard(TMainForm& form);
    ~TRunGuard();
    TRunGuard(const TRunGuard&) = delete;
    TRunGuard& operator=(const TRunGuard&) = delete;

private:
    TMainForm& FForm;
};

} // namespace sx
