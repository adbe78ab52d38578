#pragma once
// Helpers of the tests that run commands on an image window: random images,
// their bytes, a rectangular selection, and a dialog's state as text.
#include "app/childwin.h"
#include "app/radiogroup.h"
#include "core/pxbitmap.h"
#include "core/pxmask.h"
#include "platform/random.h"
#include "view/imagingview.h"

#include <QCheckBox>
#include <QComboBox>
#include <QDialog>
#include <QSpinBox>
#include <QVariant>

#include <algorithm>
#include <sstream>
#include <string>
#include <vector>

namespace sx::imagetest {

inline void FillRandom(TPxBitmap& b, int w, int h, uint32_t seed) {
    b.Allocate(w, h, Pixel24RGB);
    RandSeed = seed;
    for (int y = 0; y < h; ++y) {
        uint8_t* row = b.Scanline(y);
        for (int x = 0; x < 3 * w; ++x) row[x] = static_cast<uint8_t>(RandomInt(256));
    }
}

inline std::vector<uint8_t> Pixels(TPxBitmap& b) {
    std::vector<uint8_t> v;
    for (int y = 0; y < b.GetHeight(); ++y) {
        const uint8_t* row = b.Scanline(y);
        v.insert(v.end(), row, row + 3 * b.GetWidth());
    }
    return v;
}

inline void Select(TMDIChild* c, int x1, int y1, int x2, int y2) {
    TPxMask* m = c->ImagingView1->GetSelectionMask();
    m->Allocate(c->Bitmap().GetWidth(), c->Bitmap().GetHeight(), 1);
    m->Clear();
    for (int y = y1; y <= y2; ++y) m->DrawHorizLine(1, x1, x2, y);
    // The view keeps the box of what it selected, edges included.
    m->X1 = x1;
    m->Y1 = y1;
    m->X2 = x2;
    m->Y2 = y2;
    c->ImagingView1->SelectionPresent = true;
}

// Empty when equal, else where two images first differ.
inline std::string Difference(const std::vector<uint8_t>& a, const std::vector<uint8_t>& b) {
    if (a.size() != b.size()) return "sizes " + std::to_string(a.size()) + " and " + std::to_string(b.size());
    auto m = std::mismatch(a.begin(), a.end(), b.begin());
    if (m.first == a.end()) return {};
    return "byte " + std::to_string(m.first - a.begin()) + ": " + std::to_string(*m.first) + " vs " +
           std::to_string(*m.second);
}

// Everything a run may change of a dialog, as text, so that two states
// compare with a readable difference.
inline std::string Snapshot(QDialog& d) {
    std::ostringstream s;
    s << d.windowTitle().toStdString() << " width " << d.width() << "\n";
    for (QWidget* w : d.findChildren<QWidget*>()) {
        QString name = w->objectName();
        if (name.isEmpty() || name.startsWith("qt_")) continue;
        s << name.toStdString() << (w->isEnabledTo(&d) ? " on" : " off") << (w->isHidden() ? " hidden" : "");
        QVariant text = w->property("text");
        if (!text.isValid()) text = w->property("title");
        s << " '" << text.toString().toStdString() << "' hint '" << w->toolTip().toStdString() << "'";
        if (auto* sp = qobject_cast<QSpinBox*>(w)) s << " " << sp->minimum() << ".." << sp->maximum() << "=" << sp->value();
        if (auto* cb = qobject_cast<QComboBox*>(w)) {
            for (int i = 0; i < cb->count(); ++i) s << " [" << cb->itemText(i).toStdString() << "]";
            s << " #" << cb->currentIndex();
        }
        if (auto* rg = qobject_cast<TRadioGroup*>(w)) s << " #" << rg->ItemIndex();
        if (auto* ch = qobject_cast<QCheckBox*>(w)) s << (ch->isChecked() ? " ticked" : "");
        s << "\n";
    }
    return s.str();
}

} // namespace sx::imagetest
