#include "core/colour/colourrows.h"

#include "platform/cpu.h"

namespace sx::colourrows {

const TColourRows& RowsBuild() { return HasAvx512Vbmi() ? avx512vbmi::Rows : baseline::Rows; }

} // namespace sx::colourrows
