#pragma once
// The statistics rows of a run against a reference, one per stored pass, as
// the sweeps of the Python package and the driver's --stat give them. The
// members that write batch rows send them to the sink right after the pass
// is stored; the result of a pass is kept until then, and measured into a
// row the same way (labelled with the pass number) when its member wrote
// none.
#include <functional>
#include <memory>
#include <string>
#include <vector>

namespace sx {

class TPxBitmap;

class TPassRows {
public:
    // reference must outlive the rows.
    explicit TPassRows(TPxBitmap& reference);
    ~TPassRows();
    TPassRows(const TPassRows&) = delete;
    TPassRows& operator=(const TPassRows&) = delete;

    std::vector<std::string> Rows;
    std::function<void(const std::string& row)> OnRow; // each row as it is added, when set

    // A pass was stored with this result (the view's update).
    void Stored(TPxBitmap& result);
    // The member wrote this row for the pass it stored last.
    void Row(const std::string& row);
    // After the run: the last pass's row, when it had none.
    void Flush();

private:
    void Add(const std::string& row);
    TPxBitmap& FReference;
    std::unique_ptr<TPxBitmap> FPending;
};

} // namespace sx
