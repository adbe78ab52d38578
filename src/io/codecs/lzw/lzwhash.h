#pragma once
// The dictionary of the hashed LZW encoders: 5003 open-addressed slots (a
// prime) probed by double hashing. A slot holds a key (the prefix code and
// the appended value packed by the caller) and the code given to it. Bit
// order, code widths and Clear limits stay each codec's own.
#include <array>
#include <cstdint>

namespace sx::codec {

class TLZWHashDict {
public:
    static constexpr int kSlots = 5003;

    TLZWHashDict() { Clear(); }
    void Clear() { FKeys.fill(-1); }

    // The code stored under key, probing from slot (below kSlots); -1 when the
    // key is absent, and Store then fills the empty slot the probe ended on.
    int Find(int32_t key, int slot) {
        if (FKeys[slot] != key && FKeys[slot] >= 0) {
            const int step = slot == 0 ? 1 : kSlots - slot;
            do {
                slot -= step;
                if (slot < 0) slot += kSlots;
            } while (FKeys[slot] != key && FKeys[slot] >= 0);
        }
        FSlot = slot;
        return FKeys[slot] == key ? FCodes[slot] : -1;
    }
    void Store(int32_t key, int code) {
        FKeys[FSlot] = key;
        FCodes[FSlot] = static_cast<uint16_t>(code);
    }

private:
    std::array<int32_t, kSlots> FKeys;
    std::array<uint16_t, kSlots> FCodes{};
    int FSlot = 0;
};

} // namespace sx::codec
