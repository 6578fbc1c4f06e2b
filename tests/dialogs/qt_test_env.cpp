/*
 * Registers a GoogleTest global environment that builds one QApplication before any test and
 * destroys it after all of them; setenv with overwrite 0 keeps a platform the caller already
 * chose.
 */
#include "tests/dialogs/qt_test_env.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <memory>

namespace {

class QtEnvironment : public ::testing::Environment {
 public:
  void SetUp() override {
    setenv("QT_QPA_PLATFORM", "offscreen", 0);
    app_ = std::make_unique<QApplication>(argc_, argv_);
  }
  void TearDown() override { app_.reset(); }

 private:
  // QApplication keeps references to argc and argv, so they live as members for as long as app_.
  int argc_ = 1;
  char name_[8] = "lf_test";
  char* argv_[2] = {name_, nullptr};
  std::unique_ptr<QApplication> app_;
};

[[maybe_unused]] ::testing::Environment* const g_qt =
    ::testing::AddGlobalTestEnvironment(new QtEnvironment);

}  // namespace
