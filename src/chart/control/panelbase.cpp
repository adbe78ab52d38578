/*
 * Holds a chart panel's canvas, view settings and listener list, and turns view changes into
 * redraw requests. SetView3D, Assign and the view options' change callback all end in Invalidate,
 * which marks the canvas only while RepaintEnabled is true. Events reach listeners in the order
 * they were added.
 */
#include "chart/control/panelbase.h"

#include <algorithm>

namespace sx {

SX_DEFINE_CLASS(TCustomPlotPanel, TComponent)
SX_DEFINE_CLASS(TCustomPlotPanelExtended, TCustomPlotPanel)

TCustomPlotPanel::TCustomPlotPanel(TComponent* owner) : TComponent(owner) {
    FCanvas = std::make_unique<TPlotCanvas3D>();
    FView3DOptions = std::make_unique<TView3DOptions>(this, [this](void*) { Invalidate(); });
}

TCustomPlotPanel::~TCustomPlotPanel() = default;

void TCustomPlotPanel::SetView3D(bool v) {
    if (FView3D == v) return;
    FView3D = v;
    Invalidate();
}

void TCustomPlotPanel::Invalidate() {
    if (RepaintEnabled) FCanvas->MarkForRedraw();
}

void TCustomPlotPanel::Assign(const TPersistent& source) {
    if (const auto* p = dynamic_cast<const TCustomPlotPanel*>(&source)) {
        FView3D = p->FView3D;
        FView3DOptions->Assign(*p->FView3DOptions);
        Invalidate();
        return;
    }
    TComponent::Assign(source);
}

int TCustomPlotPanel::AddListener(TPlotEventListener* listener) {
    auto it = std::find(FListeners.begin(), FListeners.end(), listener);
    if (it != FListeners.end()) return int(it - FListeners.begin());
    FListeners.push_back(listener);
    return int(FListeners.size()) - 1;
}

void TCustomPlotPanel::RemoveListener(TPlotEventListener* listener) {
    FListeners.erase(std::remove(FListeners.begin(), FListeners.end(), listener), FListeners.end());
}

void TCustomPlotPanel::BroadcastEvent(TPlotEvent& event) {
    if (Destroying()) return;
    event.Sender = this;
    // A listener may add or remove listeners while it handles the event, so the loop runs over a
    // copy. The search in the live list skips one removed meanwhile, whose pointer may already
    // dangle; one added meanwhile waits for the next event.
    const std::vector<TPlotEventListener*> listeners = FListeners;
    for (TPlotEventListener* l : listeners)
        if (std::find(FListeners.begin(), FListeners.end(), l) != FListeners.end()) l->PlotEvent(event);
}

} // namespace sx
