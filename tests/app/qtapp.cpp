// One QApplication for the whole test program, made when the tests start
// (not while they are only listed), on the offscreen platform.
#include "app/application.h"
#include "app/startup.h"

#include <QApplication>
#include <gtest/gtest.h>

namespace {
class QtEnvironment : public ::testing::Environment {
public:
    void SetUp() override {
        if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM")) qputenv("QT_QPA_PLATFORM", "offscreen");
        static int argc = 1;
        static char name[] = "test_app";
        static char* argv[] = {name, nullptr};
        app_ = new sx::TApplication(argc, argv);
        sx::InitLibraries();
    }
    void TearDown() override {
        delete app_;
        app_ = nullptr;
    }

private:
    QApplication* app_ = nullptr;
};

const auto* const env = ::testing::AddGlobalTestEnvironment(new QtEnvironment);
} // namespace
