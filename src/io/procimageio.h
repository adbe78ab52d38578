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

// What a program without the workbench's window installs to read and write
// files as the workbench does (the command-line driver, the Python module):
// the processor's file component, the GIF and TIFF LZW codecs and the colour
// quantiser of the paletted writers.
void InstallHeadlessImageIO();

} // namespace sx
