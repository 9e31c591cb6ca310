// Window tests need a display (they skip without one) and a scratch folder for saved progress.
#pragma once

#include <gtest/gtest.h>

#include <filesystem>
#include <optional>
#include <string>

#include "render/window.h"
#include "tests/support/program_run.h"

namespace stilts {

template <class Base = ::testing::Test>
class WindowFixture : public Base {
 protected:
  std::filesystem::path dir;
  void SetUp() override {
    std::string why;
    if (!render::DisplayAvailable(&why)) GTEST_SKIP() << "no display: " << why;
    scratch_.emplace("stilts-window");
    dir = scratch_->path;
  }
  /// A fixture that owns a window or a world releases them first, then calls this.
  void TearDown() override { scratch_.reset(); }

 private:
  std::optional<TempDir> scratch_;
};

}  // namespace stilts
