#pragma once
// The clipboard as a replaceable hook that carries packed device-independent
// bitmaps (header, colour table, rows), plain text and metafiles. The headless default has no
// clipboard: opening fails, so clipboard operations do nothing. The
// application installs the Qt clipboard (qtglue/qtclipboard.h); tests install
// a byte buffer.
#include <cstddef>
#include <cstdint>
#include <optional>
#include <string>
#include <vector>

namespace sx {

// A packed DIB taken from the clipboard. BitsOffset, when set, is where the
// pixel rows start inside Dib (a file-style block names its own offset);
// otherwise they follow the header and the colour table.
struct TClipboardDib {
    std::vector<uint8_t> Dib;
    std::optional<size_t> BitsOffset;
};

class TClipboard {
public:
    virtual ~TClipboard() = default;
    // False when the clipboard cannot be had; nothing else is called then.
    virtual bool Open() = 0;
    virtual void Close() = 0;
    // Empties the clipboard and puts the packed DIB there.
    virtual void PutDib(const std::vector<uint8_t>& dib) = 0;
    // The clipboard's picture as a packed DIB; nullopt when it holds none.
    virtual std::optional<TClipboardDib> GetDib() = 0;
    // Empties the clipboard and puts the text (UTF-8) there.
    virtual void PutText(const std::string& text) = 0;
    // Empties the clipboard and puts the metafile there: an enhanced
    // metafile (EMF) or a placeable Windows metafile (WMF), whole files.
    virtual void PutMetafile(bool enhanced, const std::vector<uint8_t>& bytes) = 0;
};

// nullptr restores the headless default (no clipboard). The hook is not owned.
void SetClipboard(TClipboard* clipboard);
TClipboard* GetClipboard();

// The clipboard opened for one operation and closed at the end of the scope.
class TClipboardSession {
public:
    TClipboardSession();
    ~TClipboardSession();
    TClipboardSession(const TClipboardSession&) = delete;
    TClipboardSession& operator=(const TClipboardSession&) = delete;
    // nullptr when the clipboard could not be opened.
    TClipboard* Get() const { return FOpen; }

private:
    TClipboard* FOpen = nullptr;
};

} // namespace sx
