#pragma once
// The image file component as the processors use it (IPxImageIO of
// core/imagingintf.h): a TImagingIO behind the interface. The application
// installs it once at start-up, before the first processor is created, so
// that the noise processor's result files and reference images work.
#include "core/imagingintf.h"

#include <memory>

namespace sx {

std::unique_ptr<IPxImageIO> NewProcessorImageIO();
// SetImageIOFactory(NewProcessorImageIO).
void InstallProcessorImageIO();

} // namespace sx
