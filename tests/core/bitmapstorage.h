#pragma once
// Bitmap tests that run in heap storage and in the mapped file.
#include "core/pxbitmap.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <optional>
#include <string>

enum class Storage { Heap, MappedChecked, MappedWindowed };

// Every bitmap test runs in heap storage and in the mapped file, the latter
// both with the stale-row check (a view per row access) and with the
// windowed mapping of release builds.
class BitmapStorageTest : public ::testing::TestWithParam<Storage> {
protected:
    void SetUp() override {
        savedCheck_ = sx::TPxBitmap::GetStaleRowCheck();
        sx::TPxBitmap::SetDefaultMemoryThreshold(GetParam() == Storage::Heap ? UINT64_MAX / 2 : 1);
        sx::TPxBitmap::SetStaleRowCheck(GetParam() == Storage::MappedChecked);
    }
    void TearDown() override {
        sx::TPxBitmap::SetDefaultMemoryThreshold(std::nullopt);
        sx::TPxBitmap::SetStorageFaultsForTest(false, false, false);
        sx::TPxBitmap::SetStaleRowCheck(savedCheck_);
    }
    bool Mapped() const { return GetParam() != Storage::Heap; }
    sx::TPxBitmapLocation Expected() const { return Mapped() ? sx::LocationMappedFile : sx::LocationMemory; }

private:
    bool savedCheck_ = false;
};

inline std::string StorageName(const ::testing::TestParamInfo<Storage>& info) {
    switch (info.param) {
    case Storage::Heap: return "Heap";
    case Storage::MappedChecked: return "MappedChecked";
    default: return "MappedWindowed";
    }
}

