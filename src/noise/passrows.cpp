/*
 * Keeps a copy of the last stored result until its row arrives; if none does, the next Stored or a
 * Flush measures that copy against the reference.
 */
#include "noise/passrows.h"

#include "core/pxbitmap.h"
#include "noise/measures.h"

namespace sx {

TPassRows::TPassRows(TPxBitmap& reference) : FReference(reference) {}

TPassRows::~TPassRows() = default;

void TPassRows::Stored(TPxBitmap& result) {
    // Must come before FPending is replaced, or a previous pass still waiting would lose its row.
    Flush();
    FPending = std::make_unique<TPxBitmap>();
    FPending->Assign(result);
}

void TPassRows::Row(const std::string& row) {
    FPending.reset();
    Add(row);
}

void TPassRows::Flush() {
    if (!FPending) return;
    // Different sizes: "Wrong Image Sizes" was shown, as the members show it.
    const std::unique_ptr<TPxBitmap> result = std::move(FPending);
    TQualityMeasures m;
    // The label counts this row in: with two rows held it is 3.
    if (MeasureImages(FReference, *result, false, {}, m)) Add(BatchStatRow(std::to_string(Rows.size() + 1), m));
}

void TPassRows::Add(const std::string& row) {
    Rows.push_back(row);
    if (OnRow) OnRow(row);
}

} // namespace sx
