#pragma once
// A frame with one noisy image for the tests of the single runs, and the
// values the runs' tables fill the filter parameter dialog with.
#include "../imagetest.h"
#include "app/mainform.h"
#include "app/radiogroup.h"
#include "app/runs/tempdialog.h"
#include "messagecheck.h"
#include "platform/messages.h"

#include <QLineEdit>
#include <functional>
#include <memory>
#include <string>
#include <vector>
#include <gtest/gtest.h>

namespace sx::imagetest {

class RunTest : public ::testing::Test {
protected:
    void SetUp() override { NewForm(); }
    void TearDown() override {
        child->Modified = false;
        delete form;
    }
    // A frame as after start-up, with one noisy image.
    void NewForm(int w = 24, int h = 18) {
        if (form) {
            child->Modified = false;
            delete form;
        }
        form = new TMainForm;
        form->show();
        child = form->OpenImageWindow("noisy.bmp", true);
        FillRandom(child->Bitmap(), w, h, 7);
    }
    // Answers the next dialogs with `result` after letting fill() set them up.
    void Answer(std::function<void(QDialog*)> fill, int result = QDialog::Accepted) {
        form->ExecDialog = [fill, result](QDialog* d) {
            if (fill) fill(d);
            return result;
        };
    }
    TMainForm* form = nullptr;
    TMDIChild* child = nullptr;
};

// Collects the messages shown while it lives: news and failures' error boxes.
struct Shown {
    std::vector<std::string> texts;
    std::unique_ptr<ScopedMessageHooks> scoped;
    Shown() { scoped = std::make_unique<ScopedMessageHooks>(messagecheck::NewsAndErrors(texts)); }
};

// The values the table's runs are given: distinct, so that two arguments
// passed in each other's place change the result.
inline void FillTemp(QDialog* d) {
    auto* t = static_cast<TFTemp*>(d);
    t->SENPass->setValue(2);
    t->SEMask_Size->setValue(1);
    t->EAlpha->setText("0.6");
    t->EBeta1->setText("1.4");
    t->CB_Norm->setCurrentIndex(0);
    t->AlphaModeRG->SetItemIndex(1);
    t->SEkappa->setValue(3);
    t->SEthr->setValue(60);
}

// The path and diffusion runs: every value of its own, the passes apart from
// the steps, the norm apart from the alpha mode.
inline void FillPath(QDialog* d) {
    FillTemp(d);
    auto* t = static_cast<TFTemp*>(d);
    t->SENPass->setValue(3);
    t->SESteps->setValue(2);
    t->CB_Norm->setCurrentIndex(2);
    t->ELambda->setText("0.3");
    t->EBeta2->setText("1.3");
    t->SEkappa->setValue(4);
    t->CB_DiffCoef->setCurrentIndex(3);
    t->RGDiffDirection->SetItemIndex(2);
}

} // namespace sx::imagetest
