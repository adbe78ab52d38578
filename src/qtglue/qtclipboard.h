#pragma once
// The system clipboard behind the clipboard hook (platform/clipboard.h).
// A copy offers the packed DIB as "image/bmp" (with its 14-byte file header)
// and as a picture, so that other programs also get PNG; a metafile goes as
// "image/x-wmf" or "image/x-emf", with a PNG of it drawn at its own size. A paste takes
// "image/bmp" when offered (its file header checked and dropped, its pixel
// offset kept), else the clipboard's picture as a 24-bit or 1-bit packed DIB.
#include "platform/clipboard.h"

#include <QImage>

#include <cstdint>
#include <vector>

namespace sx {

class TQtClipboard : public TClipboard {
public:
    // False without a running Qt application.
    bool Open() override;
    void Close() override {}
    void PutDib(const std::vector<uint8_t>& dib) override;
    // Throws EDibError for an "image/bmp" block without a sound file header.
    std::optional<TClipboardDib> GetDib() override;
    // Offered as plain text.
    void PutText(const std::string& text) override;
    // Raises EPxImageError for bytes that are no metafile the players read.
    void PutMetafile(bool enhanced, const std::vector<uint8_t>& bytes) override;
};

// The metafile drawn at its size at 96 dpi on white (null for an empty
// picture). Raises EPxImageError for bytes the players do not read.
QImage MetafileImage(const std::vector<uint8_t>& bytes);

// Installs one TQtClipboard for the whole program.
void InstallQtClipboard();

// A picture as a packed DIB: 1 bit with its two colours for a two-colour
// image, 24 bits otherwise; empty for a null image.
std::vector<uint8_t> QImageToPackedDib(const QImage& image);

} // namespace sx
