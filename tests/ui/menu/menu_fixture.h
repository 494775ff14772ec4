// A clean program for each menu test (headless backend, fresh screen, windows, keyboard, help
// stack and menu engine) and a few ways to read the screen back.
#pragma once

#include <gtest/gtest.h>

#include <cstdint>
#include <string>
#include <vector>

#include "platform/headless_backend.h"
#include "support/reset.h"
#include "support/screen_text.h"
#include "ui/screen/screen.h"

namespace mirtal::test {

class MenuFixture : public ::testing::Test {
  protected:
    void SetUp() override { start_screen(); }

    // A fresh program with the screen model set up from the backend.
    void start_screen(bool mono = false, bool mouse = false) {
        backend = &reset_program_state(25, mono, mouse);
        screen_init();
    }

    static std::string text_at(int row, int col, int len) { return screen_text(row, col, len); }
    static int attr_at(int row, int col) { return screen_attr(row, col); }
    static std::vector<std::uint16_t> snapshot() { return screen_cells(); }

    platform::HeadlessBackend* backend = nullptr;
};

}  // namespace mirtal::test
