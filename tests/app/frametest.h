#pragma once
// A shown frame for the tests that drive its image windows. The windows are
// left unmodified at the end, so that closing them asks nothing.
#include "app/childwin.h"
#include "app/mainform.h"

#include <QMdiArea>
#include <QMdiSubWindow>
#include <gtest/gtest.h>

class FrameTest : public ::testing::Test {
protected:
    void SetUp() override {
        form = new sx::TMainForm;
        form->resize(1000, 800);
        form->show();
    }
    void TearDown() override {
        for (auto* s : form->MdiArea()->subWindowList())
            if (auto* c = qobject_cast<sx::TMDIChild*>(s->widget())) c->Modified = false;
        delete form;
    }
    sx::TMainForm* form = nullptr;
};
